//===- HostCktDescription.h - System options and data-file paths ----------===//
//
// Internal to the engine; owned by the run (see RunOwned.h).
//
//===----------------------------------------------------------------------===//
#pragma once

#include <string>
#include "engine/RunOwned.h"
#include "zol/IKSysSimulator.h"

namespace zol::engine {

class RunState;

/// A data file's name taken from the project folder `folder` unless it is
/// absolute; "\\" separators and a leading "$PRJ" are understood.
std::string ResolveDataFilePath(const std::string& folder, std::string path);

/// The circuit description of a run: its system options and paths.
class HostCktDescription final : public IKCktDescription, RunOwned {
 public:
  explicit HostCktDescription(RunState& run) : m_run(run) {}
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ZOL_RUN_OWNED_REFS
  HRESULT GetSystemOption(const char* name, double* value,
                          int32_t flags) override;
  HRESULT Reserved4() override { return E_NOTIMPL; }
  HRESULT Reserved5() override { return E_NOTIMPL; }
  HRESULT Reserved6() override { return E_NOTIMPL; }
  HRESULT GetDataFilePath(const wchar_t* path, wchar_t* buffer,
                          int32_t size) override;

 private:
  RunState& m_run;
};

}  // namespace zol::engine
