//===- MatlabCommand.cpp - Names and command texts of the MATLAB blocks ---===//
#include "matlab/MatlabCommand.h"

#include <cstdio>
#include <cwchar>
#include <cwctype>

#include "model/ModelError.h"

namespace zol::matlab {

// Builds the variable names the MATLAB blocks use and puts parameter names into their command
// text. SubstituteCommand takes its names from AssignableName, so both must be given the same
// instance number.
std::wstring AssignableName(uint32_t instance, int32_t k) {
  wchar_t buf[40];
  std::swprintf(buf, 40, L"ZOLPLX%u_P%d", instance, k);
  return buf;
}

std::wstring InputName(int32_t i, int32_t inputs) {
  return inputs == 1 ? L"in" : L"in" + std::to_wstring(i + 1);
}

std::wstring OutputName(int32_t j, int32_t inputs, int32_t outputs) {
  // Outputs are numbered on from the inputs: with 2 inputs and 2 outputs they are "out3" and
  // "out4".
  return outputs == 1 ? L"out" : L"out" + std::to_wstring(j + inputs + 1);
}

std::wstring SubstituteCommand(const std::wstring& command, uint32_t instance,
                               std::vector<bool>& used) {
  if (used.empty()) return command + L";";
  std::wstring out;
  size_t pos = 0;
  for (;;) {
    const size_t pct = command.find(L'%', pos);
    // A reference is exactly four characters with one digit. Anything else at a '%' copies the
    // rest unchanged, later references included.
    if (pct == std::wstring::npos || pct + 3 >= command.size() ||
        command[pct + 1] != L'P' || !std::iswdigit(command[pct + 2]) ||
        command[pct + 3] != L'%') {
      out += command.substr(pos);
      break;
    }
    out += command.substr(pos, pct - pos);
    // With instance 7, "y=%P1%*2" becomes "y= ZOLPLX7_P1*2;".
    if (!out.empty() && !std::iswspace(out.back())) out += L' ';
    const int32_t d = command[pct + 2] - L'0';
    if (d < 1 || d > static_cast<int32_t>(used.size())) {
      char text[120];
      std::snprintf(text, sizeof text,
                    "Invalid MATLAB command string, assignable parameter "
                    "indices must be >=1 and <=%d",
                    static_cast<int>(used.size()));
      zol::model::Throw(text);
    }
    out += AssignableName(instance, d);
    used[static_cast<size_t>(d - 1)] = true;
    pos = pct + 4;
  }
  return out + L";";
}

}  // namespace zol::matlab
