//===- HostPipe.h - One side of a data queue, or a data register ----------===//
//
// Internal to the engine; owned by the run (see RunOwned.h).
//
//===----------------------------------------------------------------------===//
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "engine/RunOwned.h"
#include "engine/Simulator.h"
#include "zol/IKSysDataPipe.h"

namespace zol::engine {

class RunState;

/// First-in first-out values that keep their storage: a pass that writes
/// and reads the same number of values allocates nothing.
class ValueQueue {
 public:
  size_t size() const { return m_values.size() - m_head; }
  void clear() {
    m_values.clear();
    m_head = 0;
  }
  void Append(const double* values, size_t count) {
    if (m_head > 0 && m_head >= m_values.size() / 2) {
      // Move the unread values down rather than grow past them.
      m_values.erase(m_values.begin(),
                     m_values.begin() + static_cast<std::ptrdiff_t>(m_head));
      m_head = 0;
    }
    m_values.insert(m_values.end(), values, values + count);
  }
  /// Copies the first `count` values (count <= size()) and drops them.
  void Take(double* out, size_t count) { std::copy_n(View(count), count, out); }
  /// Drops the first `count` values (count <= size()) and points at them:
  /// valid until the next Append (clearing keeps the storage).
  const double* View(size_t count) {
    const double* first = m_values.data() + m_head;
    m_head += count;
    if (m_head == m_values.size()) clear();
    return first;
  }

 private:
  std::vector<double> m_values;
  size_t m_head = 0;
};

/// A data queue: values written by one block and read by another.
struct QueueData {
  std::string name;
  ValueQueue values;
  size_t dropped = 0;
  bool overflowReported = false;
  /// Values written or read so far: shows that the queue is in use.
  uint64_t traffic = 0;
};

/// One side of a queue, or a register.
class HostPipe final : public IKSysDataPipe, RunOwned {
 public:
  enum class Role { QueueWriter, QueueReader, Register };
  HostPipe(RunState& run, Role role, size_t target)
      : m_run(run), m_role(role), m_target(target) {}
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ZOL_RUN_OWNED_REFS
  HRESULT SetFormat(int32_t format) override;
  HRESULT SetUnitKind(int32_t unitKind) override;
  HRESULT Begin() override;
  HRESULT Write(int32_t count, const double* values,
                int32_t* available) override;
  HRESULT Read(int32_t count, double* out, int32_t reserved) override;
  HRESULT WriteNamed(const char* name, const double* values,
                     int32_t count) override;
  /// 9: as Read, pointing into the queue instead of copying.
  HRESULT ViewValues(int32_t count, const double** values) override;
  HRESULT Reserved10() override { return E_NOTIMPL; }
  HRESULT Reserved11() override { return E_NOTIMPL; }
  HRESULT Reserved12() override { return E_NOTIMPL; }
  HRESULT Reserved13() override { return E_NOTIMPL; }
  HRESULT SetValue(int32_t index, double value) override;
  HRESULT SetValues(int32_t index, const double* values,
                    int32_t count) override;
  HRESULT Reserved16() override { return E_NOTIMPL; }
  HRESULT Reserved17() override { return E_NOTIMPL; }
  HRESULT SelectDataSet(const int32_t* position) override;

 private:
  /// The selected data set of the register, created when new.
  RegisterData::DataSet& Set();
  RegisterData::DataSet& FindSet(RegisterData& r, int index);

  RunState& m_run;
  Role m_role;
  size_t m_target;  // queue or register index
  int m_selected = -1;
  size_t m_lastSet = 0;  // position of the register's set found last
};

}  // namespace zol::engine
