//===- HostSweepCollector.h - Sweeps declared by blocks ---------*- C++ -*-===//
//
// Internal to the engine; owned by the run (see RunOwned.h).
//
//===----------------------------------------------------------------------===//
#pragma once

#include "engine/RunOwned.h"
#include "zol/IKSimControlModel.h"

namespace zol::engine {

class RunState;

/// Hands the sweeps blocks declare to the run.
class HostSweepCollector final : public IKSysSweepCollector, RunOwned {
 public:
  explicit HostSweepCollector(RunState& run) : m_run(run) {}
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ZOL_RUN_OWNED_REFS
  HRESULT BeginSweep(const char* variable, int32_t kind, int32_t flags,
                     const char* blockId, const char* qualifiedName) override;
  HRESULT AddValue(double value) override;
  HRESULT EndSweep() override;

 private:
  RunState& m_run;
};

}  // namespace zol::engine
