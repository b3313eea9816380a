//===- TestParams.h - Parameter reading shared by the test blocks -*- C++
//-*-===//
#pragma once

#include <cfloat>
#include <cstdint>
#include <string>
#include <vector>

#include "model/KSystemModel.h"

namespace zol::blocks {

/// What an empty real parameter reads as.
inline constexpr double kNotGiven = DBL_MAX;
/// What an empty integer parameter reads as.
inline constexpr int32_t kNotGivenInt = 0x7FFFFFFF;

/// A text parameter as a property name: at most 255 bytes.
inline std::string TextParam(KSystemModel& model, int32_t param) {
  std::string text = model.GetParamString(param);
  if (text.size() > 255) text.resize(255);
  return text;
}

/// The values of a real vector parameter (none when it is empty).
inline std::vector<double> RealValues(KSystemModel& model, int32_t param) {
  const int32_t n = model.GetParamRealVector(param, nullptr, 0);
  std::vector<double> values(n > 0 ? n : 0);
  if (n > 0) model.GetParamRealVector(param, values.data(), n);
  return values;
}

/// The values of an integer vector parameter (none when it is empty).
inline std::vector<int32_t> IntValues(KSystemModel& model, int32_t param) {
  const int32_t n = model.GetParamIntVector(param, nullptr, 0);
  std::vector<int32_t> values(n > 0 ? n : 0);
  if (n > 0) model.GetParamIntVector(param, values.data(), n);
  return values;
}

}  // namespace zol::blocks
