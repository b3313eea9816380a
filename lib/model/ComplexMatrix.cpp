//===- ComplexMatrix.cpp - 1-based matrices handed to the host --*- C++ -*-===//
#include "model/ComplexMatrix.h"

#include "registry/ZolAssert.h"

// Keeps the values in one contiguous vector plus a table of row pointers into it, so Resize and
// assignment both end in Link, which rebuilds the pointers. Assigning to a matrix that was never
// sized takes the source's dimensions. Otherwise a mismatch is reported and the target stays
// unchanged.
template <class T>
KMatrix<T>& KMatrix<T>::operator=(const KMatrix& other) {
  if (this == &other) return *this;
  if (m_rows == 0 && m_cols == 0 && m_storage.empty()) {
    Resize(other.m_rows, other.m_cols);
  } else {
    bool ok = true;
    if (m_rows != other.m_rows) {
      ZOL_REPORT_PF("rCount==other.rCount");
      ok = false;
    }
    if (m_cols != other.m_cols) {
      ZOL_REPORT_PF("cCount==other.cCount");
      ok = false;
    }
    if (!ok) return *this;
  }
  m_storage = other.m_storage;
  Link();
  return *this;
}

template <class T>
void KMatrix<T>::Resize(int32_t rows, int32_t cols) {
  if (rows < 0) rows = 0;
  if (cols < 0) cols = 0;
  if (rows == m_rows && cols == m_cols && !m_storage.empty()) return;
  m_rows = rows;
  m_cols = cols;
  m_storage.assign(static_cast<size_t>(rows) * cols + 1, T{});
  Link();
}

template <class T>
void KMatrix<T>::Fill(const T& value) {
  for (size_t k = 1; k < m_storage.size(); ++k) m_storage[k] = value;
}

template <class T>
void KMatrix<T>::Link() {
  m_rowTable.assign(static_cast<size_t>(m_rows) + 1, nullptr);
  T* base = m_storage.data();
  m_rowTable[0] = base;
  // Storage position 0 is unused, so j counts from 1: with 3 columns, row 2 points at base + 3 and
  // (2, 1) is m_storage[4].
  for (int32_t i = 1; i <= m_rows; ++i)
    m_rowTable[i] = base + static_cast<size_t>(i - 1) * m_cols;
}

template class KMatrix<std::complex<double>>;
template class KMatrix<double>;
