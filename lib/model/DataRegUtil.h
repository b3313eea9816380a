//===- DataRegUtil.h - Helpers shared by data-register users ----*- C++ -*-===//
#pragma once

#include <cstdint>

/// Bits that hold `n` levels: 1 for n < 3, else the smallest b with
/// 2^b >= n.
int32_t BitsForLevels(int64_t n);
