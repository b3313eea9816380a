//===- HostNode.cpp - Data nodes, ports and input FIFOs -------------------===//
#include <algorithm>
#include <cstring>

#include "engine/RunState.h"

namespace zol::engine {

// --- PropertyList ---

void PropertyList::Set(const char* name, const double* values, int32_t count) {
  if (!name) {
    complete = true;
    return;
  }
  std::vector<double> v;
  if (values && count > 0) v.assign(values, values + count);
  for (Entry& e : entries)
    if (e.name == name) {
      e.values = std::move(v);
      return;
    }
  entries.push_back({name, std::move(v)});
}

const PropertyList::Entry* PropertyList::Find(const char* name) const {
  for (const Entry& e : entries)
    if (e.name == name) return &e;
  return nullptr;
}

// --- SampleFifo ---
//
// m_data holds samples [0, Size()); m_next is the next sample (or block
// start) to become current. At least m_past samples are kept before the
// current one; the front is dropped once it is large enough to be worth
// moving, so a long run keeps its memory bounded by the limit.

void SampleFifo::Configure(int width, int32_t pastGuard, int32_t futureGuard,
                           int32_t blockSize, size_t limit) {
  m_width = width < 1 ? 1 : width;
  m_past = std::max<int32_t>(pastGuard, 0);
  m_future = std::max<int32_t>(futureGuard, 0);
  m_blockSize = std::max<int32_t>(blockSize, 0);
  m_limit = std::max<size_t>(limit, static_cast<size_t>(m_blockSize + m_future) + 1);
  Reset();
}

void SampleFifo::Reset() {
  m_data.assign(static_cast<size_t>(m_past) * m_width, 0.0);
  m_count = static_cast<size_t>(m_past);
  m_next = static_cast<size_t>(m_past);
  m_hasCurrent = false;
  m_current = 0;
  m_dropped = 0;
}

size_t SampleFifo::Append(const double* samples, size_t count) {
  size_t room = Waiting() >= m_limit ? 0 : m_limit - Waiting();
  size_t take = std::min(room, count);
  Compact();
  m_data.insert(m_data.end(), samples, samples + take * m_width);
  m_count += take;
  m_dropped += count - take;
  return take;
}

int32_t SampleFifo::Available() const {
  size_t w = Waiting();
  size_t f = static_cast<size_t>(m_future);
  size_t a = w > f ? w - f : 0;
  return static_cast<int32_t>(std::min<size_t>(a, INT32_MAX));
}

size_t SampleFifo::Take(double* out, size_t max) {
  size_t n = std::min(static_cast<size_t>(Available()), max);
  if (n == 0) return 0;
  std::copy(m_data.begin() + m_next * m_width,
            m_data.begin() + (m_next + n) * m_width, out);
  m_next += n;
  m_current = m_next - 1;
  m_hasCurrent = true;
  return n;
}

bool SampleFifo::BlockReady() const {
  return Waiting() >= static_cast<size_t>(m_blockSize + m_future);
}

bool SampleFifo::AdvanceBlock() {
  if (!BlockReady()) return false;
  m_current = m_next;
  m_next += static_cast<size_t>(m_blockSize);
  m_hasCurrent = true;
  return true;
}

const double* SampleFifo::Block() const {
  if (!m_hasCurrent) return nullptr;
  return m_data.data() + m_current * m_width;
}

void SampleFifo::Discard() {
  // The waiting samples go; the current sample and its past stay readable.
  m_data.resize(m_next * m_width);
  m_count = m_next;
}

void SampleFifo::Compact() {
  // Keep the current sample (or block) and its past guard.
  size_t keepFrom = m_hasCurrent ? m_current : m_next;
  keepFrom = keepFrom > static_cast<size_t>(m_past) ? keepFrom - m_past : 0;
  if (keepFrom < 4096 || keepFrom * 2 < Size()) return;
  m_data.erase(m_data.begin(), m_data.begin() + keepFrom * m_width);
  m_count -= keepFrom;
  m_next -= keepFrom;
  m_current -= m_hasCurrent ? keepFrom : 0;
}

// --- HostNode ---

HostNode::HostNode(HostBlock& b, int idx, int32_t k, int32_t io)
    : block(b), index(idx), kind(k), ioIndex(io) {}

HRESULT HostNode::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid == IID_IUnknown || iid == IID_IKSysDataNode) {
    *out = static_cast<IKSysDataNode*>(this);
  } else if (iid == IID_IKSysInputPort && kind == NodeKind::Input) {
    *out = static_cast<IKSysInputPort*>(&inPort);
  } else if (iid == IID_IKSysOutputPort && kind == NodeKind::Output) {
    *out = static_cast<IKSysOutputPort*>(&outPort);
  } else {
    return E_NOINTERFACE;
  }
  static_cast<IUnknown*>(*out)->AddRef();
  return S_OK;
}

HRESULT HostNode::GetDataType(int32_t* type) {
  if (!type) return E_POINTER;
  *type = dataType;
  return S_OK;
}

HRESULT HostNode::GetUnitKind(int32_t* k) {
  if (!k) return E_POINTER;
  *k = unitKind;
  return S_OK;
}

HRESULT HostNode::DiscardInput() {
  if (IsInput()) fifo.Discard();
  return S_OK;
}

HRESULT HostNode::GetPropertyCount(int32_t* count) {
  if (!count) return E_POINTER;
  size_t n = 0;
  if (IsInput()) {
    if (source) n = source->own.entries.size();
  } else {
    for (const HostNode* s : sinks) n += s->own.entries.size();
  }
  *count = static_cast<int32_t>(n);
  return S_OK;
}

HRESULT HostNode::GetPropertyAt(int32_t i, const char** name, int32_t* count,
                                const double** values) {
  if (i < 0) return E_FAIL;
  const PropertyList::Entry* e = nullptr;
  size_t k = static_cast<size_t>(i);
  if (IsInput()) {
    if (source && k < source->own.entries.size()) e = &source->own.entries[k];
  } else {
    for (const HostNode* s : sinks) {
      if (k < s->own.entries.size()) {
        e = &s->own.entries[k];
        break;
      }
      k -= s->own.entries.size();
    }
  }
  if (!e) return E_FAIL;
  if (name) *name = e->name.c_str();
  if (count) *count = static_cast<int32_t>(e->values.size());
  if (values) *values = e->values.data();
  return S_OK;
}

HRESULT HostNode::SetProperty(const char* name, const double* values,
                              int32_t count) {
  if (name && count > 0 && !values) return E_POINTER;
  own.Set(name, values, count);
  return S_OK;
}

HRESULT HostNode::PropertiesUnavailable() {
  // A feedback loop would wait on itself for ever: from the second round
  // of a propagation phase on, its loop-closing connection counts as
  // available even while its lists are incomplete.
  if (!Connected()) return 1;
  bool relax = block.run.LoopsRelaxed();
  if (IsInput())
    return source->own.complete || (loopClosing && relax) ? 0 : 1;
  for (const HostNode* s : sinks)
    if (!s->own.complete && !(s->loopClosing && relax)) return 1;
  return 0;
}

HRESULT HostNode::GetLink(IKSysNodeLink** link) {
  if (link) *link = nullptr;
  return E_NOTIMPL;
}

HRESULT HostNode::GetLoadImpedances(const double** impedances, int32_t* count,
                                    const double** frequencies) {
  if (impedances) *impedances = nullptr;
  if (count) *count = 0;
  if (frequencies) *frequencies = nullptr;
  return E_NOTIMPL;
}

HRESULT HostNode::LookupProperty(const char* name, const double** values,
                                 int32_t* count) {
  if (!name) return E_POINTER;
  const PropertyList::Entry* e = nullptr;
  if (IsInput()) {
    if (source) e = source->own.Find(name);
  } else {
    for (const HostNode* s : sinks)
      if ((e = s->own.Find(name))) break;
  }
  if (!e) return E_FAIL;
  if (values) *values = e->values.data();
  if (count) *count = static_cast<int32_t>(e->values.size());
  return S_OK;
}

HRESULT HostNode::LookupOwnProperty(const char* name, const double** values,
                                    int32_t* count) {
  if (!name) return E_POINTER;
  const PropertyList::Entry* e = own.Find(name);
  if (!e) return E_FAIL;
  if (values) *values = e->values.data();
  if (count) *count = static_cast<int32_t>(e->values.size());
  return S_OK;
}

HRESULT HostNode::GetAlias(IKSysNodeAlias** alias) {
  if (alias) *alias = nullptr;
  return E_NOTIMPL;
}

void HostNode::Deliver(const double* samples, size_t count) {
  for (HostNode* in : sinks) {
    size_t taken = in->fifo.Append(samples, count);
    if (taken < count && !in->overflowReported) {
      in->overflowReported = true;
      block.run.AddMessage(
          in->block.id, true,
          "input " + std::to_string(in->index) + " holds " +
              std::to_string(in->fifo.Limit()) +
              " samples and is full; further samples are dropped");
    }
  }
  block.run.NoteSamples(*this, count);
}

// --- ports ---

HRESULT HostInputPort::QueryInterface(REFIID iid, void** out) {
  return m_node.QueryInterface(iid, out);
}

HRESULT HostInputPort::SetupFIFOBuffering(int32_t pastGuard,
                                          int32_t futureGuard, int32_t) {
  if (pastGuard < 0 || futureGuard < 0) return E_FAIL;
  m_node.fifo.Configure(m_node.Width(), pastGuard, futureGuard, 0,
                        m_node.block.run.FifoLimit());
  return S_OK;
}

HRESULT HostInputPort::SetupBlockBuffering(int32_t samplesPerPass,
                                           int32_t pastGuard,
                                           int32_t futureGuard, int32_t,
                                           int32_t) {
  if (samplesPerPass < 1 || pastGuard < 0 || futureGuard < 0) return E_FAIL;
  m_node.fifo.Configure(m_node.Width(), pastGuard, futureGuard, samplesPerPass,
                        m_node.block.run.FifoLimit());
  return S_OK;
}

HRESULT HostInputPort::GetAvailableCount(int32_t* count) {
  if (!count) return E_POINTER;
  *count = m_node.fifo.Available();
  return S_OK;
}

HRESULT HostInputPort::GetSample(double* sample, int32_t offset) {
  if (!sample) return E_POINTER;
  const double* s = m_node.fifo.Current(offset);
  if (!s) return E_FAIL;
  sample[0] = s[0];
  if (m_node.fifo.Width() == 2) sample[1] = s[1];
  return S_OK;
}

HRESULT HostInputPort::GetBlock(const double** block) {
  if (!block) return E_POINTER;
  *block = m_node.fifo.BlockMode() ? m_node.fifo.Block() : nullptr;
  return *block ? S_OK : E_FAIL;
}

HRESULT HostInputPort::Advance() { return m_node.fifo.Advance() ? S_OK : S_FALSE; }

HRESULT HostInputPort::ReadSamples(double* out, int32_t maxCount,
                                   int32_t* count) {
  if (!count || (maxCount > 0 && !out)) return E_POINTER;
  *count = 0;
  if (maxCount < 0) return E_FAIL;
  *count = static_cast<int32_t>(
      m_node.fifo.Take(out, static_cast<size_t>(maxCount)));
  return S_OK;
}

HRESULT HostInputPort::GetInputIndex(int32_t* index) {
  if (!index) return E_POINTER;
  *index = m_node.ioIndex;
  return S_OK;
}

HRESULT HostOutputPort::QueryInterface(REFIID iid, void** out) {
  return m_node.QueryInterface(iid, out);
}

HRESULT HostOutputPort::SetupFIFOBuffering() {
  m_node.outFifoMode = true;
  m_node.outBlockSize = 0;
  m_node.outBlock.clear();
  return S_OK;
}

HRESULT HostOutputPort::SetupBlockBuffering(int32_t samplesPerPass,
                                            int32_t pastGuard,
                                            int32_t futureGuard) {
  if (samplesPerPass < 1 || pastGuard < 0 || futureGuard < 0) return E_FAIL;
  m_node.outFifoMode = false;
  m_node.outBlockSize = samplesPerPass;
  m_node.outBlock.assign(static_cast<size_t>(samplesPerPass) * m_node.Width(),
                         0.0);
  return S_OK;
}

HRESULT HostOutputPort::Put(const double* sample, int32_t) {
  if (!sample) return E_POINTER;
  if (!m_node.outFifoMode) return E_FAIL;
  if (IsFull() != S_OK) return S_FALSE;
  m_node.Deliver(sample, 1);
  return S_OK;
}

HRESULT HostOutputPort::GetBlock(double** block) {
  if (!block) return E_POINTER;
  if (m_node.outBlockSize < 1) {
    *block = nullptr;
    return E_FAIL;
  }
  *block = m_node.outBlock.data();
  return S_OK;
}

HRESULT HostOutputPort::IsFull() {
  for (const HostNode* in : m_node.sinks)
    if (in->fifo.Full()) return S_FALSE;
  return S_OK;
}

HRESULT HostOutputPort::PutSamples(const double* samples, int32_t count,
                                   int32_t* taken) {
  if (taken) *taken = 0;
  if (count < 0) return E_FAIL;
  if (count > 0 && !samples) return E_POINTER;
  if (!m_node.outFifoMode) return E_FAIL;
  size_t room = static_cast<size_t>(count);
  for (const HostNode* in : m_node.sinks) room = std::min(room, in->fifo.Room());
  m_node.Deliver(samples, room);
  if (taken) *taken = static_cast<int32_t>(room);
  return room == static_cast<size_t>(count) ? S_OK : S_FALSE;
}

HRESULT HostOutputPort::GetOutputIndex(int32_t* index) {
  if (!index) return E_POINTER;
  *index = m_node.ioIndex;
  return S_OK;
}

}  // namespace zol::engine
