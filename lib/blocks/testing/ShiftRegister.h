//===- ShiftRegister.h - The n most recent values ---------------*- C++ -*-===//
//
// A window of n values, index 0 the oldest and n-1 the newest. The storage
// holds 2n-1 cells and every value is written twice, into the window and n
// cells away, so the window stays contiguous and moving it is a pointer
// step.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <vector>

#include "registry/ZolAssert.h"

namespace zol::blocks {

template <class T>
class ShiftRegister {
 public:
  /// n values, placed at the end of the storage; 0 empties the register.
  void Resize(int32_t n) {
    m_size = n > 0 ? n : 0;
    m_cells.assign(m_size > 0 ? 2 * static_cast<size_t>(m_size) - 1 : 0, T());
    m_start = End() - m_size;
    m_write = End();
  }
  int32_t Size() const { return m_size; }

  /// `x` becomes the newest value; the oldest drops out.
  void PushBack(const T& x) {
    ZOL_ASSERT_PF(m_size > 0);
    if (m_size <= 0) return;
    if (m_write == End()) {
      m_start = 0;
      m_write = m_size;
      m_cells[m_size - 1] = x;
      return;
    }
    m_cells[m_start++] = x;
    m_cells[m_write++] = x;
  }

  /// `x` becomes the oldest value; the newest drops out.
  void PushFront(const T& x) {
    ZOL_ASSERT_PF(m_size > 0);
    if (m_size <= 0) return;
    if (m_start == 0) {
      m_write = End();
      m_start = End() - m_size;
    } else {
      --m_start;
      --m_write;
      m_cells[m_write] = x;
    }
    m_cells[m_start] = x;
  }

  T At(int32_t i) const {
    if (!(i < m_size) || i < 0) {
      ZOL_REPORT_PF("i<m_size");
      return T();
    }
    return m_cells[m_start + i];
  }

 private:
  int32_t End() const { return static_cast<int32_t>(m_cells.size()); }

  std::vector<T> m_cells;
  int32_t m_size = 0;
  int32_t m_start = 0;  // window start
  int32_t m_write = 0;  // window start + n
};

}  // namespace zol::blocks
