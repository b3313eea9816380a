//===- CaptureWindow.h - Sample arithmetic of the capture sinks -*- C++ -*-===//
//
// The capture sinks turn times (s) and counts into sample numbers with the
// same two roundings, so that a window of T = 1 ns, START 10 ns and DUR
// 5 ns means samples 10 to 14 in every sink.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cmath>
#include <cstdint>

#include "util/StringUtil.h"

namespace zol::blocks::capture {

/// Half away from zero, saturating at the int32 range: x + 0.5 >=
/// 2147483647 gives 2147483647, x - 0.5 <= -2147483648 gives -2147483648.
inline int32_t RoundToInt(double x) {
  if (x + 0.5 >= 2147483647.0) return 2147483647;
  if (x - 0.5 <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(x < 0 ? std::ceil(x - 0.5) : std::floor(x + 0.5));
}

/// floor(x) when it equals x within the normalised-mantissa tolerance
/// (1e-10), else ceil(x): 2.0000000000001 counts as 2.
inline double CeilTolerant(double x) {
  double f = std::floor(x);
  return zol::util::ApproxEqual(f, x, 0.0) ? f : std::ceil(x);
}

}  // namespace zol::blocks::capture
