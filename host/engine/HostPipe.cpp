//===- HostPipe.cpp - One side of a data queue, or a data register --------===//
#include <algorithm>

#include <cfloat>
#include <climits>

#include "engine/RunState.h"

namespace zol::engine {

namespace {
/// Queues hold at most this many values; a reader that never reads must
/// not make a long run grow without bound.
constexpr size_t kQueueLimit = size_t{1} << 24;
}  // namespace

HRESULT HostPipe::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IKSysDataPipe) {
    *out = static_cast<IKSysDataPipe*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

RegisterData::DataSet& HostPipe::Set() {
  RegisterData& r = m_run.Registers()[m_target];
  // Without a selection, writes follow the run's current sweep point; once SelectDataSet has
  // chosen an index, that index wins.
  const int index = m_selected >= 0 ? m_selected : m_run.CurrentSweepPoint();
  // The set found last time, while it is still there (meters write a few
  // values every pass).
  if (m_lastSet < r.sets.size() && r.sets[m_lastSet].index == index)
    return r.sets[m_lastSet];
  return FindSet(r, index);
}

// Keeps r.sets sorted by index, which the binary search depends on. With sets 0, 2 and 5, index 3
// lands at position 2 and is inserted before 5.
RegisterData::DataSet& HostPipe::FindSet(RegisterData& r, int index) {
  auto it = std::lower_bound(
      r.sets.begin(), r.sets.end(), index,
      [](const RegisterData::DataSet& s, int i) { return s.index < i; });
  // The position is right whether the set is found here or inserted below. Set compares the index
  // again before using it, as other insertions can shift the sets.
  m_lastSet = static_cast<size_t>(it - r.sets.begin());
  if (it != r.sets.end() && it->index == index) return *it;
  RegisterData::DataSet s;
  s.index = index;
  // The sweep values belong to the set's own index, which may be a selected one rather than the
  // running point.
  s.sweep = m_run.SweepAt(index);
  return *r.sets.insert(it, std::move(s));
}

HRESULT HostPipe::SetFormat(int32_t format) {
  if (m_role == Role::Register) m_run.Registers()[m_target].format = format;
  return S_OK;
}

HRESULT HostPipe::SetUnitKind(int32_t unitKind) {
  if (m_role == Role::Register) m_run.Registers()[m_target].unitKind = unitKind;
  return S_OK;
}

// Empties the register's current set but keeps its index and sweep values; for a queue it does
// nothing.
HRESULT HostPipe::Begin() {
  if (m_role == Role::Register) {
    RegisterData::DataSet& s = Set();
    s.values.clear();
    s.row.clear();
    s.named.clear();
  }
  return S_OK;
}

HRESULT HostPipe::Write(int32_t count, const double* values,
                        int32_t* available) {
  // On the reading side Write only reports how many values are waiting; count and values are
  // ignored.
  if (m_role == Role::QueueReader) {
    if (!available) return E_POINTER;
    size_t n = m_run.Queues()[m_target].values.size();
    *available = static_cast<int32_t>(std::min<size_t>(n, INT32_MAX));
    return S_OK;
  }
  if (count < 0) return E_FAIL;
  if (count > 0 && !values) return E_POINTER;
  if (m_role == Role::Register) {
    auto& v = Set().values;
    v.insert(v.end(), values, values + count);
    return S_OK;
  }
  QueueData& q = m_run.Queues()[m_target];
  // The test for a full queue keeps the unsigned subtraction from wrapping. With 16777210 values
  // queued and 10 offered, room is 6, so 6 are appended and 4 dropped.
  size_t room =
      q.values.size() >= kQueueLimit ? 0 : kQueueLimit - q.values.size();
  size_t take = std::min(room, static_cast<size_t>(count));
  q.values.Append(values, take);
  q.traffic += take;
  if (take < static_cast<size_t>(count)) {
    q.dropped += static_cast<size_t>(count) - take;
    // The flag sits in the queue, not the pipe, so a full queue adds one message while it stays
    // set. The writer still gets S_OK.
    if (!q.overflowReported) {
      q.overflowReported = true;
      m_run.AddMessage("", true,
                       "data queue " + q.name +
                           " is full (nobody reads it); further "
                           "values are dropped");
    }
  }
  return S_OK;
}

HRESULT HostPipe::Read(int32_t count, double* out, int32_t) {
  if (m_role != Role::QueueReader) return E_NOTIMPL;
  if (count < 0) return E_FAIL;
  if (count > 0 && !out) return E_POINTER;
  auto& v = m_run.Queues()[m_target].values;
  // All or nothing: with 3 values queued, a request for 5 returns S_FALSE and consumes none.
  if (v.size() < static_cast<size_t>(count)) return S_FALSE;
  v.Take(out, static_cast<size_t>(count));
  m_run.Queues()[m_target].traffic += static_cast<uint64_t>(count);
  return S_OK;
}

// Consumes the values just as Read does, so the caller must finish with the pointer before
// anything is appended to the queue.
HRESULT HostPipe::ViewValues(int32_t count, const double** values) {
  if (!values) return E_POINTER;
  *values = nullptr;
  if (m_role != Role::QueueReader) return E_NOTIMPL;
  if (count < 0) return E_FAIL;
  QueueData& q = m_run.Queues()[m_target];
  if (q.values.size() < static_cast<size_t>(count)) return S_FALSE;
  *values = q.values.View(static_cast<size_t>(count));
  q.traffic += static_cast<uint64_t>(count);
  return S_OK;
}

HRESULT HostPipe::WriteNamed(const char* name, const double* values,
                             int32_t count) {
  if (m_role != Role::Register) return E_NOTIMPL;
  if (!name || (count > 0 && !values)) return E_POINTER;
  if (count < 0) return E_FAIL;
  auto& named = Set().named;
  std::vector<double> v(values, values + count);
  // A name occurs once per set: writing it again replaces the earlier values in place and keeps
  // their position.
  for (auto& [n, vals] : named)
    if (n == name) {
      vals = std::move(v);
      return S_OK;
    }
  named.emplace_back(name, std::move(v));
  return S_OK;
}

HRESULT HostPipe::SetValue(int32_t index, double value) {
  if (m_role != Role::Register) return E_NOTIMPL;
  if (index < 0) return E_FAIL;
  auto& row = Set().row;
  // Skipped columns are filled with DBL_MAX: setting index 2 in an empty row leaves 0 and 1 at
  // that value.
  if (static_cast<size_t>(index) >= row.size())
    row.resize(static_cast<size_t>(index) + 1, DBL_MAX);
  row[index] = value;
  return S_OK;
}

HRESULT HostPipe::SetValues(int32_t index, const double* values,
                            int32_t count) {
  if (m_role != Role::Register) return E_NOTIMPL;
  if (index < 0 || count < 0) return E_FAIL;
  if (count > 0 && !values) return E_POINTER;
  auto& row = Set().row;
  // Adding as size_t avoids int32_t overflow. Index 2 with 3 values needs a row of 5; a longer row
  // keeps its tail.
  const size_t end = static_cast<size_t>(index) + static_cast<size_t>(count);
  if (end > row.size()) row.resize(end, DBL_MAX);
  std::copy(values, values + count, row.begin() + index);
  return S_OK;
}

HRESULT HostPipe::SelectDataSet(const int32_t* position) {
  if (!position) return E_POINTER;
  if (m_role != Role::Register) return E_NOTIMPL;
  if (position[1] < 0) return E_FAIL;
  // Only the second element is used. The selection stays for later writes through this pipe, even
  // when the sweep point changes.
  m_selected = position[1];
  // Called for its side effect: the selected set exists even if nothing is written to it.
  Set();
  return S_OK;
}

}  // namespace zol::engine
