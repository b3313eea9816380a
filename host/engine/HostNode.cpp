//===- HostNode.cpp - Data nodes and their ports --------------------------===//
#include "engine/RunState.h"

namespace zol::engine {

HostNode::HostNode(HostBlock& b, int idx, int32_t k, int32_t io)
    : block(b), index(idx), kind(k), ioIndex(io) {}

// The ports forward their queries here, so node and port give the same answers. A port is handed
// out only if it matches the node's kind: asking an input for IKSysOutputPort gives E_NOINTERFACE.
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
  // Each branch stored a COM interface pointer, which can be used as IUnknown to count the
  // reference.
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

// On an output this does nothing and still succeeds.
HRESULT HostNode::DiscardInput() {
  if (IsInput()) fifo.Discard();
  return S_OK;
}

// Properties are read from the far end of the connection: an input counts those its source has
// set, an output the sum over all its sinks. Without a connection the count is 0.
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

// Uses the same order as GetPropertyCount. The name and values point into the other node's list
// and are not copies.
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
      // The index runs on across the sinks. With 2 and 3 entries, index 3 skips the first sink,
      // becomes 1 and picks the second entry of the second sink.
      k -= s->own.entries.size();
    }
  }
  if (!e) return E_FAIL;
  if (name) *name = e->name.c_str();
  if (count) *count = static_cast<int32_t>(e->values.size());
  if (values) *values = e->values.data();
  return S_OK;
}

// Writes to this node's own list, which the nodes at the other end read through GetPropertyAt and
// LookupProperty.
HRESULT HostNode::SetProperty(const char* name, const double* values,
                              int32_t count) {
  if (name && count > 0 && !values) return E_POINTER;
  own.Set(name, values, count);
  return S_OK;
}

// Answers 0 when the far end's lists can be read and 1 when the caller must wait; an unconnected
// node gives 1.
HRESULT HostNode::PropertiesUnavailable() {
  // A feedback loop would wait on itself for ever: from the second round
  // of a propagation phase on, its loop-closing connection counts as
  // available even while its lists are incomplete.
  if (!Connected()) return 1;
  bool relax = block.run.LoopsRelaxed();
  if (IsInput()) return source->own.complete || (loopClosing && relax) ? 0 : 1;
  // A single incomplete sink makes an output wait, because its properties are the combined lists
  // of all sinks.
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

// Searches the far end by name. On an output the first sink that has the name wins; an entry of
// the same name at a later sink is reached only through GetPropertyAt.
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

// Searches what this node itself has set, not what its connection offers.
HRESULT HostNode::LookupOwnProperty(const char* name, const double** values,
                                    int32_t* count) {
  if (!name) return E_POINTER;
  const PropertyList::Entry* e = own.Find(name);
  if (!e) return E_FAIL;
  if (values) *values = e->values.data();
  if (count) *count = static_cast<int32_t>(e->values.size());
  return S_OK;
}

HRESULT HostNode::GetAlias(IKSysNodeAlias** out) {
  if (!out) return E_POINTER;
  *out = &alias;  // no reference added
  return S_OK;
}

// A negative id is written to the output as well, but the call then returns E_FAIL.
HRESULT HostNodeAlias::GetAliasId(int32_t* id) {
  if (!id) return E_POINTER;
  *id = m_node.ConnectionId();
  return *id >= 0 ? S_OK : E_FAIL;
}

namespace {
/// Warns once per input that its FIFO dropped samples.
void ReportFull(HostNode& in) {
  // Without this flag a full input would add a message for each delivery that loses samples.
  if (in.overflowReported) return;
  in.overflowReported = true;
  in.block.run.AddMessage(
      in.block.id, true,
      "input '" + in.name + "' holds " + std::to_string(in.fifo.Limit()) +
          " samples and is full; further samples are dropped");
}
}  // namespace

// Each sink takes what it has room for and loses the rest, so sinks may end up with different
// counts. The delivered total grows by the full count regardless. A caller that must not lose
// samples trims the count first, as PutSamples does.
void HostNode::Deliver(const double* samples, size_t count) {
  for (HostNode* in : sinks)
    if (in->fifo.Append(samples, count) < count) ReportFull(*in);
  delivered += count;
}

// Lends space for samples to be written in place: inside the input's FIFO when there is a direct
// sink, otherwise in this node's own buffer. The new reservation replaces the previous one.
double* HostNode::Reserve(size_t count) {
  HostNode* first = DirectSink();
  reservedInSink = first != nullptr;
  if (first) {
    reserved = first->fifo.Reserve(count);
  } else {
    // The count is in samples but the buffer holds doubles: 64 samples of width 2 need 128. The
    // buffer only grows here, so a smaller request reuses it.
    const size_t values = count * static_cast<size_t>(Width());
    if (outBlock.size() < values) outBlock.resize(values);
    reserved = outBlock.data();
  }
  reservedCount = count;
  return reserved;
}

// Hands on what was written to the reserved space and ends the reservation, whatever the outcome.
// With equal set, the count is cut to the smallest room among the sinks, so none loses samples;
// otherwise a full sink drops its excess.
size_t HostNode::DeliverReserved(size_t count, bool equal) {
  // Asked while the reservation is still recorded, since it is cleared just below.
  const bool holds = ReservationHolds();
  const double* samples = reserved;
  reserved = nullptr;
  // No more than the reserved count can be handed on, as the space beyond it was never lent.
  count = std::min(count, reservedCount);
  if (equal)
    for (const HostNode* in : sinks) count = std::min(count, in->fifo.Room());
  if (!holds) return 0;  // the port or the input was used meanwhile
  if (!reservedInSink) {
    Deliver(samples, count);
    return count;
  }
  // The first input holds the samples already; the others get copies.
  for (size_t i = 1; i < sinks.size(); ++i)
    if (sinks[i]->fifo.Append(samples, count) < count) ReportFull(*sinks[i]);
  // The commit comes last because the samples lie in this FIFO's memory and the other sinks copy
  // from there.
  if (sinks.front()->fifo.Commit(count) < count) ReportFull(*sinks.front());
  delivered += count;
  return count;
}

// --- ports ---

HRESULT HostInputPort::QueryInterface(REFIID iid, void** out) {
  return m_node.QueryInterface(iid, out);
}

// The block size of 0 passed to the FIFO selects sample-by-sample reading; SetupBlockBuffering
// passes at least 1 instead.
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
  // Called once per sample read: the current sample (offset 0) skips the
  // guard checks, which it always passes.
  const SampleFifo& f = m_node.fifo;
  const double* s = offset == 0 ? f.CurrentSample() : f.Current(offset);
  // An offset outside the readable range gives E_FAIL, even if the destination is null too.
  if (!s || !sample) return s ? E_POINTER : E_FAIL;
  sample[0] = s[0];
  // A sample of width 2 fills two doubles, so the caller's buffer must have room for both.
  if (f.Width() == 2) sample[1] = s[1];
  return S_OK;
}

HRESULT HostInputPort::GetBlock(const double** block) {
  if (!block) return E_POINTER;
  *block = m_node.fifo.BlockMode() ? m_node.fifo.Block() : nullptr;
  return *block ? S_OK : E_FAIL;
}

// S_FALSE reports that the FIFO could not advance. It is a success code, so a plain test for
// failure misses it.
HRESULT HostInputPort::Advance() {
  return m_node.fifo.Advance() ? S_OK : S_FALSE;
}

// Copies up to maxCount samples into the caller's buffer, which may be null only when maxCount is
// 0. Getting fewer is not an error; the count tells how many.
HRESULT HostInputPort::ReadSamples(double* out, int32_t maxCount,
                                   int32_t* count) {
  if (!count || (maxCount > 0 && !out)) return E_POINTER;
  *count = 0;
  if (maxCount < 0) return E_FAIL;
  *count = static_cast<int32_t>(
      m_node.fifo.Take(out, static_cast<size_t>(maxCount)));
  return S_OK;
}

// Gives a pointer obtained from the FIFO where ReadSamples copies. Both outputs are cleared first,
// so a negative maxCount leaves null and 0.
HRESULT HostInputPort::ViewSamples(const double** samples, int32_t maxCount,
                                   int32_t* count) {
  if (!count || !samples) return E_POINTER;
  *count = 0;
  *samples = nullptr;
  if (maxCount < 0) return E_FAIL;
  size_t n = 0;
  *samples = m_node.fifo.View(static_cast<size_t>(maxCount), &n);
  *count = static_cast<int32_t>(n);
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
  // Size 0 makes GetBlock fail and AdvanceBlockOutputs pass over this output.
  m_node.outBlockSize = 0;
  m_node.outBlock.clear();
  m_node.reserved = nullptr;
  return S_OK;
}

HRESULT HostOutputPort::SetupBlockBuffering(int32_t samplesPerPass,
                                            int32_t pastGuard,
                                            int32_t futureGuard) {
  if (samplesPerPass < 1 || pastGuard < 0 || futureGuard < 0) return E_FAIL;
  m_node.outFifoMode = false;
  m_node.outBlockSize = samplesPerPass;
  // The buffer starts at zero and holds doubles: 256 samples of width 2 take 512.
  m_node.outBlock.assign(static_cast<size_t>(samplesPerPass) * m_node.Width(),
                         0.0);
  // The assignment may move the buffer, which would leave an earlier reservation pointing at freed
  // memory.
  m_node.reserved = nullptr;
  return S_OK;
}

// Delivers one sample to all sinks or to none. Every sink is checked for room before the first
// append, so on S_FALSE nothing was stored and the same sample can be put again. An output without
// sinks accepts and counts every sample.
HRESULT HostOutputPort::Put(const double* sample, int32_t) {
  if (!sample) return E_POINTER;
  if (!m_node.outFifoMode) return E_FAIL;
  // Appending uses the space that a reservation in a sink had lent, so the reservation ends here.
  m_node.reserved = nullptr;
  for (const HostNode* in : m_node.sinks)
    if (in->fifo.Full()) return S_FALSE;
  for (HostNode* in : m_node.sinks) in->fifo.AppendOne(sample);
  ++m_node.delivered;
  return S_OK;
}

// Repeated calls return the same block as long as the reservation holds, so a block can be filled
// in several steps.
HRESULT HostOutputPort::GetBlock(double** block) {
  if (!block) return E_POINTER;
  if (m_node.outBlockSize < 1) {
    *block = nullptr;
    return E_FAIL;
  }
  // The block is written where its samples go; AdvanceBlockOutputs hands
  // it on.
  if (!m_node.ReservationHolds())
    m_node.Reserve(static_cast<size_t>(m_node.outBlockSize));
  *block = m_node.reserved;
  return S_OK;
}

// S_FALSE means that at least one sink is full, S_OK that all have room; this is the same test
// that Put makes.
HRESULT HostOutputPort::IsFull() {
  for (const HostNode* in : m_node.sinks)
    if (in->fifo.Full()) return S_FALSE;
  return S_OK;
}

// Takes as many samples as every sink can hold and reports that number. For 100 samples and rooms
// of 70 and 40 it takes 40 and returns S_FALSE; the caller keeps the other 60.
HRESULT HostOutputPort::PutSamples(const double* samples, int32_t count,
                                   int32_t* taken) {
  if (taken) *taken = 0;
  if (count < 0) return E_FAIL;
  if (count > 0 && !samples) return E_POINTER;
  if (!m_node.outFifoMode) return E_FAIL;
  size_t room = static_cast<size_t>(count);
  // The pointer from ReserveSamples marks samples written in place, which need no copy into a
  // direct sink. Any other pointer gives up the reservation.
  if (samples == m_node.reserved) {
    room = m_node.DeliverReserved(room, true);
  } else {
    m_node.reserved = nullptr;
    for (const HostNode* in : m_node.sinks)
      room = std::min(room, in->fifo.Room());
    m_node.Deliver(samples, room);
  }
  if (taken) *taken = static_cast<int32_t>(room);
  return room == static_cast<size_t>(count) ? S_OK : S_FALSE;
}

// The space stays lent until PutSamples is called with this same pointer. Put, a new reservation
// or a new buffering setup ends it earlier.
HRESULT HostOutputPort::ReserveSamples(int32_t count, double** space) {
  if (!space) return E_POINTER;
  *space = nullptr;
  if (count < 0 || !m_node.outFifoMode) return E_FAIL;
  *space = m_node.Reserve(static_cast<size_t>(count));
  return S_OK;
}

HRESULT HostOutputPort::GetOutputIndex(int32_t* index) {
  if (!index) return E_POINTER;
  *index = m_node.ioIndex;
  return S_OK;
}

}  // namespace zol::engine
