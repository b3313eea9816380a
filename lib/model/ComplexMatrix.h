//===- ComplexMatrix.h - 1-based matrices handed to the host ----*- C++ -*-===//
//
// rows x columns values indexed from 1. The row table has rows + 1
// entries: entry 0 is the start of the storage (rows x columns + 1 values,
// position 0 unused), entry i points so that RowTable()[i][j] is value
// (i, j). A matrix is handed to the host as its row table.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <complex>
#include <cstdint>
#include <vector>

template <class T>
class KMatrix {
 public:
  KMatrix() = default;
  KMatrix(int32_t rows, int32_t cols) { Resize(rows, cols); }
  KMatrix(const KMatrix& other) { *this = other; }
  /// Requires equal dimensions (reported otherwise) and copies the values;
  /// an empty matrix takes the other's dimensions.
  KMatrix& operator=(const KMatrix& other);

  /// Reallocates (zero-filled) only when the dimensions differ.
  void Resize(int32_t rows, int32_t cols);
  void Fill(const T& value);
  int32_t Rows() const { return m_rows; }
  int32_t Cols() const { return m_cols; }
  T& operator()(int32_t i, int32_t j) { return m_rowTable[i][j]; }
  const T& operator()(int32_t i, int32_t j) const { return m_rowTable[i][j]; }
  T** RowTable() { return m_rowTable.data(); }

 private:
  void Link();

  int32_t m_rows = 0;
  int32_t m_cols = 0;
  std::vector<T> m_storage;
  std::vector<T*> m_rowTable;
};

using ComplexMatrix = KMatrix<std::complex<double>>;
using RealMatrix = KMatrix<double>;

extern template class KMatrix<std::complex<double>>;
extern template class KMatrix<double>;
