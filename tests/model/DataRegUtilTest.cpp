//===- DataRegUtilTest.cpp - Helpers of data-register users -------------===//
#include "model/DataRegUtil.h"

#include <gtest/gtest.h>

namespace {

TEST(BitsForLevels, SmallestWidthHoldingTheLevels) {
  // 1 bit below 3 levels, else the smallest b with 2^b >= n.
  const struct {
    int64_t levels;
    int32_t bits;
  } cases[] = {{0, 1},
               {1, 1},
               {2, 1},
               {3, 2},
               {4, 2},
               {5, 3},
               {1024, 10},
               {1025, 11},
               {2147483647, 31},
               {2147483648LL, 31},
               {2147483649LL, 32}};
  for (const auto& c : cases)
    EXPECT_EQ(BitsForLevels(c.levels), c.bits) << c.levels;
}

}  // namespace
