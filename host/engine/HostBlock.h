//===- HostBlock.h - The simulator model of one block -----------*- C++ -*-===//
//
// Internal to the engine; owned by the run (see RunOwned.h).
//
//===----------------------------------------------------------------------===//
#pragma once

#include <memory>
#include <string>
#include <vector>
#include "engine/HostElement.h"
#include "engine/HostNode.h"
#include "engine/HostParamList.h"
#include "engine/RunOwned.h"
#include "zol/IKElectModel.h"
#include "zol/IKSysSimModel.h"
#include "zol/IKSysSimulatorModel.h"

namespace zol::engine {

class RunState;
class HostBlock;

/// The node collection of a block (a facet of HostBlock).
class HostNodeCollection final : public IKSysNodeCollection, RunOwned {
 public:
  explicit HostNodeCollection(HostBlock& block) : m_block(block) {}
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ZOL_RUN_OWNED_REFS
  HRESULT GetCount(int32_t* count) override;
  HRESULT GetNode(int32_t index, IKSysDataNode** node) override;

 private:
  HostBlock& m_block;
};

/// The simulator model of one block instance.
class HostBlock final : public IKSysSimulatorModel, RunOwned {
 public:
  HostBlock(RunState& run, size_t diagramIndex);
  ~HostBlock();

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ZOL_RUN_OWNED_REFS
  HRESULT GetNodes(IKSysNodeCollection** nodes) override;
  HRESULT AdvanceInputBlocks() override;
  HRESULT MinAvailableSamples(int32_t, int32_t, int32_t,
                              int32_t* count) override;
  HRESULT AdvanceBlockOutputs() override;
  HRESULT AreNodesConnected(int32_t from, int32_t to) override;
  HRESULT SetFlag(int32_t flag, int32_t value) override;
  HRESULT Reserved9() override { return E_NOTIMPL; }
  HRESULT SetPendingMessage(const wchar_t* text, int32_t kind) override;
  HRESULT GetBlockName(const char** name, int32_t kind) override;

  RunState& run;
  const size_t diagramIndex;
  std::string id, type;
  std::vector<std::unique_ptr<HostNode>> nodes;
  HostParamList paramList;
  HostElement element{*this};
  HostNodeCollection collection{*this};
  IKElectModel* model = nullptr;      // one reference, released by the run
  IKSysSimModel* simModel = nullptr;  // one reference
  bool noFeedbackLoop = false;
  /// The block answers IKSimControlModel (the error-rate meters): it may
  /// end the run itself (SweepControl code 1 or a pass returning 1)
  /// without taking control of the sweep.
  bool controlModel = false;
  std::string pendingMessage;
  std::string lastError;
  bool setUp = false;
};

}  // namespace zol::engine
