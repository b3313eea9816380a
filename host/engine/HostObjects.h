//===- HostObjects.h - The engine's objects behind the host interfaces -*- C++ -*-===//
//
// Internal to the engine. Every object here is owned by the run (RunState)
// and lives until the run is torn down, after the blocks are released:
// AddRef and Release count references for the blocks' sake but never free.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/Expression.h"
#include "zol/IKElectModel.h"
#include "zol/IKParamDef.h"
#include "zol/IKSimControlModel.h"
#include "zol/IKSysDataNode.h"
#include "zol/IKSysDataPipe.h"
#include "zol/IKSysElement.h"
#include "zol/IKSysParamList.h"
#include "zol/IKSysSimModel.h"
#include "zol/IKSysSimulator.h"
#include "zol/IKSysSimulatorModel.h"

namespace zol::engine {

class RunState;
class HostBlock;

/// Reference counting of run-owned objects.
class RunOwned {
 protected:
  ULONG Add() { return static_cast<ULONG>(++m_refs); }
  ULONG Drop() { return static_cast<ULONG>(m_refs > 0 ? --m_refs : 0); }

 private:
  int32_t m_refs = 1;
};

#define ZOL_RUN_OWNED_REFS                      \
  ULONG AddRef() override { return Add(); }     \
  ULONG Release() override { return Drop(); }

/// One property list of a connection end.
struct PropertyList {
  struct Entry {
    std::string name;
    std::vector<double> values;
  };
  std::vector<Entry> entries;
  bool complete = false;

  void Clear() {
    entries.clear();
    complete = false;
  }
  void Set(const char* name, const double* values, int32_t count);
  const Entry* Find(const char* name) const;
};

/// Waiting samples of one input, with past and future guards. Samples are
/// `width` doubles. FIFO mode makes one sample current per Advance; block
/// mode one block of `blockSize` samples per AdvanceBlock.
class SampleFifo {
 public:
  void Configure(int width, int32_t pastGuard, int32_t futureGuard,
                 int32_t blockSize, size_t limit);
  void Reset();
  /// Appends `count` samples; returns how many were taken (the rest is
  /// dropped at the bound).
  size_t Append(const double* samples, size_t count);
  bool Full() const { return Waiting() >= m_limit; }
  size_t Waiting() const { return Size() - m_next; }
  int32_t Available() const;
  /// Makes the oldest waiting sample current (inline: once per sample).
  bool Advance() {
    if (m_count - m_next < static_cast<size_t>(m_future) + 1) return false;
    m_current = m_next++;
    m_hasCurrent = true;
    return true;
  }
  /// Up to `max` samples as that many Advance calls would make them
  /// current, copied to `out`; returns how many.
  size_t Take(double* out, size_t max);
  /// Samples Append would take now before the bound.
  size_t Room() const { return Waiting() >= m_limit ? 0 : m_limit - Waiting(); }
  bool AdvanceBlock();
  bool BlockReady() const;
  /// The sample `offset` before the current one (negative: after), or null.
  const double* Current(int32_t offset) const {
    if (!m_hasCurrent || offset > m_past || -offset > m_future) return nullptr;
    size_t idx = m_current - static_cast<size_t>(static_cast<int64_t>(offset));
    if (idx >= m_count) return nullptr;
    return m_data.data() + idx * m_width;
  }
  const double* Block() const;
  void Discard();
  bool BlockMode() const { return m_blockSize > 0; }
  int Width() const { return m_width; }
  size_t Dropped() const { return m_dropped; }
  size_t Limit() const { return m_limit; }
  /// Samples the buffer holds room for.
  size_t Capacity() const { return m_data.capacity() / static_cast<size_t>(m_width); }

 private:
  size_t Size() const { return m_count; }
  void Compact();

  int m_width = 1;
  int32_t m_past = 0, m_future = 0, m_blockSize = 0;
  size_t m_limit = 1 << 20;
  std::vector<double> m_data;
  size_t m_count = 0;  // samples in m_data (kept to spare a division)
  size_t m_next = 0;  // the sample (or block start) Advance makes current
  bool m_hasCurrent = false;
  size_t m_current = 0;
  size_t m_dropped = 0;
};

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
  HRESULT ReadSamples(double* out, int32_t maxCount, int32_t* count);
  HRESULT Reserved13() { return E_NOTIMPL; }
  HRESULT Reserved14() override { return E_NOTIMPL; }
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
  HRESULT PutSamples(const double* samples, int32_t count, int32_t* taken);
  HRESULT Reserved8() { return E_NOTIMPL; }
  HRESULT Reserved9() override { return E_NOTIMPL; }
  HRESULT GetOutputIndex(int32_t* index) override;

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
  int Width() const { return dataType == DataType::Complex || dataType == 4 ? 2 : 1; }
  /// Hands `count` samples to every connected input.
  void Deliver(const double* samples, size_t count);

  HostBlock& block;
  const int index;
  const int32_t kind;
  const int32_t ioIndex;
  int32_t dataType = 0;
  int32_t unitKind = 15;
  /// Input: the output feeding it. Output: the inputs it feeds.
  HostNode* source = nullptr;
  std::vector<HostNode*> sinks;
  /// This node's own list: forward on an output, backward on an input.
  PropertyList own;
  SampleFifo fifo;             // inputs
  int32_t outBlockSize = 0;    // outputs in block mode: samples per pass
  bool outFifoMode = false;    // outputs set up for Put
  std::vector<double> outBlock;
  uint64_t delivered = 0;      // samples handed on in this sweep point
  bool overflowReported = false;
  /// Input fed by a block that runs later in a pass (a feedback loop).
  bool loopClosing = false;
  HostInputPort inPort{*this};
  HostOutputPort outPort{*this};
};

/// One parameter evaluated at the current sweep point.
class HostParameter final : public IKSysParameter, RunOwned {
 public:
  HostParameter(IKParamDef* def, std::string name, int32_t type,
                std::vector<std::wstring> choices);
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ZOL_RUN_OWNED_REFS
  HRESULT Reserved3() override { return E_NOTIMPL; }
  HRESULT GetValueKind(int32_t* kind) override;
  HRESULT GetName(const wchar_t** name) override;
  HRESULT GetValueCount(int32_t* count) override;
  HRESULT GetSweepCount(int32_t* count) override;
  HRESULT GetRealValue(int32_t valueIndex, int32_t sweepIndex,
                       double* value) override;
  HRESULT GetComplexValue(int32_t valueIndex, int32_t sweepIndex,
                          double* value) override;
  HRESULT GetIntValue(int32_t valueIndex, int32_t sweepIndex,
                      int32_t* value) override;
  HRESULT GetText(const char** text) override;

  /// Sets the value for the current sweep point.
  void Set(const std::string& expression, Value value, bool dataFile);
  const Value& Current() const { return m_value; }
  size_t ChoiceCount() const { return m_choices.size(); }

  const std::string name;
  const int32_t type;

 private:
  const std::complex<double>* At(int32_t valueIndex) const;

  IKParamDef* m_def;
  std::wstring m_wideName;
  std::vector<std::wstring> m_choices;
  std::string m_expression;
  Value m_value;
  bool m_dataFile = false;
  std::string m_text;
};

class HostParamList final : public IKSysParamList, RunOwned {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ZOL_RUN_OWNED_REFS
  HRESULT GetParameter(int32_t index, IKSysParameter** out) override;
  HRESULT GetCount(int32_t* count) override;

  std::vector<std::unique_ptr<HostParameter>> params;
};

/// The schematic element of a block: name, messages, data files.
class HostElement final : public IKSysElement3, RunOwned {
 public:
  explicit HostElement(HostBlock& block) : m_block(block) {}
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ZOL_RUN_OWNED_REFS
  HRESULT GetName(const char** name) override;
  HRESULT Warning(const wchar_t* text) override;
  HRESULT Error(const wchar_t* text, int32_t fatal) override;
  HRESULT Reserved6() override { return E_NOTIMPL; }
  HRESULT Reserved7() override { return E_NOTIMPL; }
  HRESULT Reserved8() override { return E_NOTIMPL; }
  HRESULT Reserved9() override { return E_NOTIMPL; }
  HRESULT GetIntValue(const char* name, int32_t* value) override;
  HRESULT GetParamDataObject(IUnknown** out, int32_t index) override;
  HRESULT Reserved12() override { return E_NOTIMPL; }
  HRESULT Message(int32_t kind, int32_t code, const wchar_t* text) override;

 private:
  HostBlock& m_block;
};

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
  HRESULT MinAvailableSamples(int32_t, int32_t, int32_t, int32_t* count) override;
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
  IKElectModel* model = nullptr;       // one reference, released by the run
  IKSysSimModel* simModel = nullptr;   // one reference
  bool noFeedbackLoop = false;
  std::string pendingMessage;
  std::string lastError;
  bool setUp = false;
};

}  // namespace zol::engine
