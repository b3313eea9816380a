//===- HostNode.h - The data node of one node of a block --------*- C++ -*-===//
//
// Internal to the engine; owned by the run (see RunOwned.h).
//
//===----------------------------------------------------------------------===//
#pragma once

#include <string>
#include <vector>
#include "engine/PropertyList.h"
#include "engine/RunOwned.h"
#include "engine/SampleFifo.h"
#include "zol/IKParamDef.h"
#include "zol/IKSysDataNode.h"

namespace zol::engine {

class HostBlock;

class HostNode;

class HostInputPort final : public IKSysInputPort, RunOwned {
 public:
  explicit HostInputPort(HostNode& node) : m_node(node) {}
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ZOL_RUN_OWNED_REFS
  HRESULT SetupFIFOBuffering(int32_t pastGuard, int32_t futureGuard,
                             int32_t reserved) override;
  HRESULT SetupBlockBuffering(int32_t samplesPerPass, int32_t pastGuard,
                              int32_t futureGuard, int32_t, int32_t) override;
  HRESULT Reserved5() override { return E_NOTIMPL; }
  HRESULT Reserved6() override { return E_NOTIMPL; }
  HRESULT GetAvailableCount(int32_t* count) override;
  HRESULT Reserved8() override { return E_NOTIMPL; }
  HRESULT GetSample(double* sample, int32_t offset) override;
  HRESULT Reserved10() override { return E_NOTIMPL; }
  HRESULT GetBlock(const double** block) override;
  HRESULT Advance() override;
  /// 13: bulk read, as up to `maxCount` Advance + GetSample(0) calls; the
  /// last sample read stays current. 0, with *count the samples copied.
  HRESULT ReadSamples(double* out, int32_t maxCount, int32_t* count) override;
  /// 14: as ReadSamples, pointing into the FIFO instead of copying.
  HRESULT ViewSamples(const double** samples, int32_t maxCount,
                      int32_t* count) override;
  HRESULT Reserved15() override { return E_NOTIMPL; }
  HRESULT Reserved16() override { return E_NOTIMPL; }
  HRESULT GetInputIndex(int32_t* index) override;

 private:
  HostNode& m_node;
};

class HostOutputPort final : public IKSysOutputPort, RunOwned {
 public:
  explicit HostOutputPort(HostNode& node) : m_node(node) {}
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ZOL_RUN_OWNED_REFS
  HRESULT SetupFIFOBuffering() override;
  HRESULT SetupBlockBuffering(int32_t samplesPerPass, int32_t pastGuard,
                              int32_t futureGuard) override;
  HRESULT Put(const double* sample, int32_t reserved) override;
  HRESULT GetBlock(double** block) override;
  HRESULT IsFull() override;
  /// 8: bulk write, as `count` Put calls: the samples every connected
  /// input has room for are taken (*taken), the rest dropped; 0 when all
  /// were taken, S_FALSE otherwise.
  HRESULT PutSamples(const double* samples, int32_t count,
                     int32_t* taken) override;
  /// 9: room for `count` samples where PutSamples takes them without a
  /// copy (see HostNode::Reserve).
  HRESULT ReserveSamples(int32_t count, double** space) override;
  HRESULT GetOutputIndex(int32_t* index) override;

 private:
  HostNode& m_node;
};

/// The alias of a node for the RF budget: the id of its connection.
class HostNodeAlias final : public IKSysNodeAlias, RunOwned {
 public:
  explicit HostNodeAlias(HostNode& node) : m_node(node) {}
  HRESULT QueryInterface(REFIID iid, void** out) override {
    return AnswerQuery(static_cast<IKSysNodeAlias*>(this), iid,
                       IID_IKSysNodeAlias, out);
  }
  ZOL_RUN_OWNED_REFS
  HRESULT GetAliasId(int32_t* id) override;

 private:
  HostNode& m_node;
};

/// The data node of one node of one block, and its port.
class HostNode final : public IKSysDataNode, RunOwned {
 public:
  HostNode(HostBlock& block, int index, int32_t kind, int32_t ioIndex);

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ZOL_RUN_OWNED_REFS
  HRESULT GetConnectionState() override { return Connected() ? 0 : 1; }
  HRESULT IsConnected() override { return Connected() ? 0 : 1; }
  HRESULT Reserved5() override { return E_NOTIMPL; }
  HRESULT Reserved6() override { return E_NOTIMPL; }
  HRESULT GetDataType(int32_t* type) override;
  HRESULT GetUnitKind(int32_t* kind) override;
  HRESULT Reserved9() override { return E_NOTIMPL; }
  HRESULT Reserved10() override { return E_NOTIMPL; }
  HRESULT Reserved11() override { return E_NOTIMPL; }
  HRESULT Reserved12() override { return E_NOTIMPL; }
  HRESULT Reserved13() override { return E_NOTIMPL; }
  HRESULT DiscardInput() override;
  HRESULT GetPropertyCount(int32_t* count) override;
  HRESULT GetPropertyAt(int32_t i, const char** name, int32_t* count,
                        const double** values) override;
  HRESULT SetProperty(const char* name, const double* values,
                      int32_t count) override;
  HRESULT PropertiesUnavailable() override;
  HRESULT Reserved19() override { return E_NOTIMPL; }
  HRESULT Reserved20() override { return E_NOTIMPL; }
  HRESULT Reserved21() override { return E_NOTIMPL; }
  HRESULT Reserved22() override { return E_NOTIMPL; }
  HRESULT Reserved23() override { return E_NOTIMPL; }
  HRESULT GetLink(IKSysNodeLink** link) override;
  HRESULT GetLoadImpedances(const double**, int32_t*, const double**) override;
  HRESULT Reserved26() override { return E_NOTIMPL; }
  HRESULT Reserved27() override { return E_NOTIMPL; }
  HRESULT LookupProperty(const char* name, const double** values,
                         int32_t* count) override;
  HRESULT LookupOwnProperty(const char* name, const double** values,
                            int32_t* count) override;
  HRESULT Reserved30() override { return E_NOTIMPL; }
  HRESULT Reserved31() override { return E_NOTIMPL; }
  HRESULT GetAlias(IKSysNodeAlias** alias) override;

  bool Connected() const { return source != nullptr || !sinks.empty(); }
  bool IsInput() const { return kind == NodeKind::Input; }
  int Width() const {
    return dataType == DataType::Complex || dataType == 4 ? 2 : 1;
  }
  /// Hands `count` samples to every connected input.
  void Deliver(const double* samples, size_t count);
  /// Outputs: room for the next `count` samples. With an input connected
  /// (of another block: a block reading its own output keeps its views),
  /// it lies in the first input's FIFO, so that they arrive there without
  /// a copy; else in outBlock.
  double* Reserve(size_t count);
  /// Hands on the first `count` reserved samples (see Deliver); `equal`:
  /// every input takes the same number, the least room among them (as
  /// PutSamples), else each up to its own bound. Returns the samples
  /// taken by every input.
  size_t DeliverReserved(size_t count, bool equal);
  /// A reservation is pending and its room still where it was handed out.
  bool ReservationHolds() const;
  /// The room Reserve handed out, null when none is pending.
  double* reserved = nullptr;
  size_t reservedCount = 0;
  bool reservedInSink = false;
  /// The input whose FIFO Reserve writes into, or null.
  HostNode* DirectSink() const;

  HostBlock& block;
  const int index;
  const int32_t kind;
  const int32_t ioIndex;
  std::string name;  // the record's node name
  int32_t dataType = 0;
  int32_t unitKind = 15;
  /// Input: the output feeding it. Output: the inputs it feeds.
  HostNode* source = nullptr;
  std::vector<HostNode*> sinks;
  /// This node's own list: forward on an output, backward on an input.
  PropertyList own;
  SampleFifo fifo;           // inputs
  int32_t outBlockSize = 0;  // outputs in block mode: samples per pass
  bool outFifoMode = false;  // outputs set up for Put
  /// Outputs: the room Reserve hands out when no other block's input is
  /// connected.
  std::vector<double> outBlock;
  uint64_t delivered = 0;  // samples handed on in this sweep point
  bool overflowReported = false;
  /// Input fed by a block that runs later in a pass (a feedback loop).
  bool loopClosing = false;
  /// The connection's id (on the output that feeds it); -1 unconnected.
  int32_t connectionId = -1;
  int32_t ConnectionId() const {
    return IsInput() ? (source ? source->connectionId : -1) : connectionId;
  }
  HostNodeAlias alias{*this};
  HostInputPort inPort{*this};
  HostOutputPort outPort{*this};
};

inline HostNode* HostNode::DirectSink() const {
  if (sinks.empty()) return nullptr;
  HostNode* first = sinks.front();
  if (&first->block == &block || first->fifo.Width() != Width()) return nullptr;
  return first;
}

inline bool HostNode::ReservationHolds() const {
  if (!reserved) return false;
  return reservedInSink ? sinks.front()->fifo.Holds(reserved)
                        : reserved == outBlock.data();
}

}  // namespace zol::engine
