//===- HostParamList.h - The evaluated parameters of a block ----*- C++ -*-===//
//
// Internal to the engine; owned by the run (see RunOwned.h).
//
//===----------------------------------------------------------------------===//
#pragma once

#include <memory>
#include <vector>
#include "engine/HostParameter.h"

namespace zol::engine {

/// The parameters of one block, in the record's order.
class HostParamList final : public IKSysParamList, RunOwned {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ZOL_RUN_OWNED_REFS
  HRESULT GetParameter(int32_t index, IKSysParameter** out) override;
  HRESULT GetCount(int32_t* count) override;

  std::vector<std::unique_ptr<HostParameter>> params;
};

}  // namespace zol::engine
