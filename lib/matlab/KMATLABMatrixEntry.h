//===- KMATLABMatrixEntry.h - One matrix moved to or from MATLAB -*- C++
//-*-===//
#pragma once

#include <complex>
#include <cstdint>
#include <string>

#include "matlab/KDoubleSafeArray.h"

class KMatLabApp;

class KMATLABMatrixEntry {
 public:
  KMATLABMatrixEntry() = default;
  KMATLABMatrixEntry(const KMATLABMatrixEntry&) = delete;
  KMATLABMatrixEntry& operator=(const KMATLABMatrixEntry&) = delete;
  ~KMATLABMatrixEntry();

  /// Names the variable and makes a rows x columns matrix of `type` (1
  /// real, 2 digital, 3 complex; raises "Unsupported data type" for any
  /// other). An empty workspace means "base".
  void Init(const std::wstring& name, const std::wstring& workspace,
            int32_t type, int32_t rows, int32_t columns);
  /// Writes the matrix to MATLAB; raises "Failed to update MATLAB matrix
  /// %ls. ..." on failure.
  void Put(KMatLabApp* app);
  /// Reads the matrix back, taking MATLAB's size; raises "Failed to read
  /// MATLAB matrix %ls. ..." on failure.
  void Get(KMatLabApp* app);

  /// Element (r, c) of the locked parts; the imaginary part is written for
  /// complex matrices only.
  void Write(int32_t r, int32_t c, std::complex<double> value);
  std::complex<double> Read(int32_t r, int32_t c);
  /// Element (r, c) as MATLAB returned it: its imaginary part whatever the
  /// matrix type, 0 when MATLAB sent none.
  std::complex<double> ReadReturned(int32_t r, int32_t c);
  void Lock();
  void Unlock();

  int32_t Type() const { return m_type; }
  int32_t Rows() { return m_real.Rows(); }
  int32_t Columns() { return m_real.Columns(); }
  int32_t Count() const { return m_count; }
  BSTR Name() const { return m_name; }

 private:
  [[noreturn]] void Fail(const char* action, HRESULT hr, KMatLabApp* app);

  BSTR m_name = nullptr;
  BSTR m_workspace = nullptr;
  int32_t m_type = 0;
  int32_t m_rows = 0;
  int32_t m_columns = 0;
  int32_t m_count = 0;
  KDoubleSafeArray m_real;
  KDoubleSafeArray m_imaginary;
};
