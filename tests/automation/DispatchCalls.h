//===- DispatchCalls.h - Late-bound calls on a dispatch object ---*- C++
//-*-===//
#pragma once

#include <string>
#include <vector>

#include "zol/platform/automation.h"

namespace zol::test {

/// A matrix as it travels: rows x columns, data column by column.
struct Matrix {
  ULONG rows = 0, cols = 0;
  std::vector<double> re, im;  // im empty for a real matrix
};

/// Invokes a method by name; `args` in call order (reversed here).
HRESULT Call(IDispatch* d, const wchar_t* name, std::vector<VARIANT> args,
             VARIANT* result = nullptr, std::wstring* exception = nullptr);
/// Execute(command): the result text; "<failed HRESULT>" when the call
/// fails.
std::string Execute(IDispatch* d, const std::string& command);
HRESULT Put(IDispatch* d, const std::wstring& name, const Matrix& m,
            std::wstring* exception = nullptr);
HRESULT Get(IDispatch* d, const std::wstring& name, Matrix& m,
            std::wstring* exception = nullptr);

}  // namespace zol::test
