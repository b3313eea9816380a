//===- HostBlock.cpp - The simulator model of one block -------------------===//
#include "engine/RunState.h"
#include "zol/platform/text.h"

namespace zol::engine {

// --- HostBlock ---

HostBlock::HostBlock(RunState& r, size_t index) : run(r), diagramIndex(index) {}

// The destructor is defined here, not in the header, though it has no work of its own; the model
// pointers are released by the run.
HostBlock::~HostBlock() = default;

HRESULT HostBlock::QueryInterface(REFIID iid, void** out) {
  return AnswerQuery<IKSysSimulatorModel>(this, iid, IID_IKSysSimulatorModel,
                                          out);
}

// The collection is part of this block and is handed out without AddRef, so the pointer lives as
// long as the block does.
HRESULT HostBlock::GetNodes(IKSysNodeCollection** out) {
  if (!out) return E_POINTER;
  *out = &collection;
  return S_OK;
}

// Returns 1 while some block-mode input still waits for its block. The readiness of all such
// inputs is checked before the first one moves, so either all advance or none does and the inputs
// stay in step.
HRESULT HostBlock::AdvanceInputBlocks() {
  for (const auto& n : nodes)
    if (n->IsInput() && n->fifo.BlockMode() && !n->fifo.BlockReady()) return 1;
  for (const auto& n : nodes)
    if (n->IsInput() && n->fifo.BlockMode()) n->fifo.AdvanceBlock();
  return S_OK;
}

HRESULT HostBlock::MinAvailableSamples(int32_t, int32_t, int32_t,
                                       int32_t* count) {
  if (!count) return E_POINTER;
  bool any = false;
  int32_t least = 0;
  for (const auto& n : nodes) {
    // Block-mode inputs are left out because AdvanceInputBlocks paces them, and unconnected ones
    // because they would hold the minimum down.
    if (!n->IsInput() || !n->Connected() || n->fifo.BlockMode()) continue;
    int32_t a = n->fifo.Available();
    // The first counted input sets the minimum, since the starting 0 would otherwise win: 5 and 3
    // give 3. With no counted input the answer stays 0.
    least = any ? std::min(least, a) : a;
    any = true;
  }
  *count = least;
  return S_OK;
}

HRESULT HostBlock::AdvanceBlockOutputs() {
  for (const auto& n : nodes) {
    // An output in FIFO mode has block size 0; its samples were already passed on by Put or
    // PutSamples.
    if (n->IsInput() || n->outBlockSize < 1) continue;
    const size_t size = static_cast<size_t>(n->outBlockSize);
    // A block taken with GetBlock this pass was written in place.
    if (n->reserved)
      n->DeliverReserved(size, false);
    else
      n->Deliver(n->outBlock.data(), size);
  }
  return S_OK;
}

// Answers 0 for a path and 1 for none. Both are success codes, so a caller must compare the value;
// only an index out of range gives E_FAIL.
HRESULT HostBlock::AreNodesConnected(int32_t from, int32_t to) {
  if (from < 0 || to < 0 || from >= static_cast<int32_t>(nodes.size()) ||
      to >= static_cast<int32_t>(nodes.size()))
    return E_FAIL;
  return run.PathBack(*this, from, to) ? 0 : 1;
}

HRESULT HostBlock::SetFlag(int32_t flag, int32_t value) {
  if (flag == 1) noFeedbackLoop = value != 0;
  return S_OK;
}

HRESULT HostBlock::SetPendingMessage(const wchar_t* text, int32_t) {
  pendingMessage = text ? platform::ToUtf8(text) : "";
  return S_OK;
}

// The name points into the block's own id and is not a copy.
HRESULT HostBlock::GetBlockName(const char** name, int32_t kind) {
  if (!name) return E_POINTER;
  if (kind != 1) return E_FAIL;
  *name = id.c_str();
  return S_OK;
}

// --- HostNodeCollection ---

HRESULT HostNodeCollection::QueryInterface(REFIID iid, void** out) {
  return AnswerQuery<IKSysNodeCollection>(this, iid, IID_IKSysNodeCollection,
                                          out);
}

HRESULT HostNodeCollection::GetCount(int32_t* count) {
  if (!count) return E_POINTER;
  *count = static_cast<int32_t>(m_block.nodes.size());
  return S_OK;
}

HRESULT HostNodeCollection::GetNode(int32_t index, IKSysDataNode** node) {
  if (!node) return E_POINTER;
  if (index < 0 || index >= static_cast<int32_t>(m_block.nodes.size())) {
    *node = nullptr;
    return E_FAIL;
  }
  *node = m_block.nodes[index].get();
  return S_OK;
}

}  // namespace zol::engine
