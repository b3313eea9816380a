//===- KMATLABExecuter.h - Put matrices, run a command, get matrices -*- C++
//-*-===//
//
// One block's exchange with MATLAB per pass: every input matrix is put in
// the order it was added, the command runs, and every output matrix is
// read back in its order.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <complex>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "matlab/KMATLABMatrixEntry.h"

class KMatLabApp;

class KMATLABExecuter {
 public:
  KMATLABExecuter() = default;
  KMATLABExecuter(const KMATLABExecuter&) = delete;
  KMATLABExecuter& operator=(const KMATLABExecuter&) = delete;
  virtual ~KMATLABExecuter();

  /// Keeps the command and the flag, empties both lists and gets the
  /// shared client when none is held yet; false with `errorText` when
  /// MATLAB cannot be reached.
  virtual bool Setup(const std::wstring& command, int32_t flag,
                     std::string& errorText);
  /// Puts the inputs, runs the command (when not empty) and gets the
  /// outputs. False with MATLAB's "???" text when the command fails;
  /// matrix failures are raised.
  virtual bool Execute(std::string& errorText);

  /// Adds an input rows x columns matrix of `type`, or a 1 x 1 output one.
  KMATLABMatrixEntry* AddInput(const std::wstring& name,
                               const std::wstring& workspace, int32_t type,
                               int32_t rows, int32_t columns);
  KMATLABMatrixEntry* AddOutput(const std::wstring& name,
                                const std::wstring& workspace, int32_t type);
  /// Writes a 1 x n row vector to `name` at once.
  void PutRealRow(const std::wstring& name, const std::vector<double>& values);
  void PutComplexRow(const std::wstring& name,
                     const std::vector<std::complex<double>>& values);
  /// Runs `command` as it stands; the result text (empty when the call
  /// fails).
  std::string Run(const std::wstring& command);

  KMatLabApp* Client() const { return m_app; }

 private:
  int32_t m_flag = 0;
  KMatLabApp* m_app = nullptr;
  BSTR m_command = nullptr;
  std::vector<std::unique_ptr<KMATLABMatrixEntry>> m_inputs;
  std::vector<std::unique_ptr<KMATLABMatrixEntry>> m_outputs;
};
