//===- MatlabCommand.h - Names and command texts of the MATLAB blocks -*- C++
//-*-===//
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zol::matlab {

/// Replaces %P1%..%P9% references by the assignable parameters' MATLAB
/// names (a space before each unless the text so far is empty or ends in
/// white space) and appends ";". `used` has one mark per assignable
/// parameter and is set for each one referred to; with no assignable
/// parameters the command only gets its ";". A '%' that does not start a
/// reference ends the substitution. Raises "Invalid MATLAB command string,
/// assignable parameter indices must be >=1 and <=%d" for a number outside
/// 1..used.size().
std::wstring SubstituteCommand(const std::wstring& command, uint32_t instance,
                               std::vector<bool>& used);
/// "ZOLPLX<instance>_P<k>".
std::wstring AssignableName(uint32_t instance, int32_t k);
/// Input i of n: "in" when n = 1, else "in<i + 1>".
std::wstring InputName(int32_t i, int32_t inputs);
/// Output j of m: "out" when m = 1, else "out<j + inputs + 1>".
std::wstring OutputName(int32_t j, int32_t inputs, int32_t outputs);

}  // namespace zol::matlab
