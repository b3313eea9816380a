//===- KSafeArray.h - A safe array of one element type -----------*- C++
//-*-===//
//
// Element (r, c), 0-based, is the element at position r x columns + c of
// the locked data. An automation server reads that data down the first
// dimension fastest, so a matrix filled in (r, c) order holds its samples
// column by column.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "matlab/KSafeArrayBase.h"
#include "registry/ZolAssert.h"

template <class T, VARTYPE VT>
class KSafeArray : public KSafeArrayBase {
 public:
  ~KSafeArray() override { Unlock(); }

  /// A two-dimensional rows x columns array with lower bound 1.
  void CreateMatrix(int32_t rows, int32_t columns) {
    Create(VT, 1, {rows, columns});
  }
  /// Accesses the data and reads the number of dimensions and the extents
  /// of dimensions 1 and 2; a failed lock leaves the data pointer null.
  void Lock() {
    if (m_data || !m_array) return;
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(m_array, &data))) return;
    m_data = static_cast<T*>(data);
    m_dims = static_cast<int32_t>(SafeArrayGetDim(m_array));
    m_rows = Extent(1);
    m_columns = m_dims >= 2 ? Extent(2) : 1;
  }
  void Unlock() {
    if (!m_data) return;
    SafeArrayUnaccessData(m_array);
    m_data = nullptr;
  }
  bool IsLocked() const { return m_data != nullptr; }
  int32_t Rows() const { return m_data ? m_rows : Extent(1); }
  int32_t Columns() const {
    if (m_data) return m_columns;
    return m_array && SafeArrayGetDim(m_array) >= 2 ? Extent(2)
                                                    : (m_array ? 1 : 0);
  }
  /// An index outside the locked matrix is a failed internal check and
  /// lands on a scratch element.
  T& At(int32_t r, int32_t c) {
    const bool inside =
        m_data && r >= 0 && r < m_rows && c >= 0 && c < m_columns;
    ZOL_ASSERT_CF(inside);
    if (!inside) return m_scratch = T{};
    return m_data[static_cast<size_t>(r) * m_columns + c];
  }
  T* Data() { return m_data; }

 protected:
  void OnRelease() override { Unlock(); }

 private:
  T* m_data = nullptr;
  int32_t m_dims = 0;
  int32_t m_rows = 0;
  int32_t m_columns = 0;
  T m_scratch{};
};
