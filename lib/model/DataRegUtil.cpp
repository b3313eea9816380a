//===- DataRegUtil.cpp - Helpers shared by data-register users ------------===//
#include "model/DataRegUtil.h"

int32_t BitsForLevels(int64_t n) {
  if (n < 3) return 1;
  int32_t bits = 1;
  const auto levels = static_cast<uint64_t>(n);
  while (bits < 63 && (uint64_t{1} << bits) < levels) ++bits;
  return bits;
}
