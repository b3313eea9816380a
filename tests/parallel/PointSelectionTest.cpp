//===- PointSelectionTest.cpp - --points texts ----------------------------===//
#include "parallel/PointSelection.h"

#include <gtest/gtest.h>

namespace zol::parallel {
namespace {

// Checks how a --points text becomes a list of sweep points. Parse reads the text without knowing
// the sweep, and Resolve then applies the result to a number of points: 2/3 of 7 points gives 2
// and 5, as 8 is past the end. Both report through the same error string, which must stay empty on
// success.
TEST(PointSelection, ResolvesAgainstTheSweep) {
  struct Case {
    const char* text;
    int points;
    std::vector<int> want;
  } cases[] = {
      {"0-3", 10, {0, 1, 2, 3}},
      {"7", 10, {7}},
      {"3,1-2, 2", 4, {1, 2, 3}},  // sorted, each once
      {"0/3", 7, {0, 3, 6}},       // shards take every K-th point
      {"2/3", 7, {2, 5}},
      {"5/8", 3, {}},  // more shards than points: an empty shard
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    auto s = PointSelection::Parse(c.text, &error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->Resolve(c.points, &error), c.want);
    EXPECT_EQ(error, "");
  }
}

TEST(PointSelection, RefusesWhatDoesNotRead) {
  struct Case {
    const char* text;
    const char* says;
  } cases[] = {
      {"8/8", "numbered from 0 to K-1"},
      {"1/0", "the number of shards, must be 1 or more"},
      {"0/0", "the number of shards, must be 1 or more"},
      {"a/b", "I/K"},
      {"5-2", "runs backwards"},
      {"", "point numbers from 0"},
      {"1,,2", "point numbers from 0"},
      {"-3", "point numbers from 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    // Refused by Parse alone, before any sweep size is given.
    EXPECT_FALSE(PointSelection::Parse(c.text, &error));
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

TEST(PointSelection, PointsOutsideTheSweepAreNamed) {
  std::string error;
  auto s = PointSelection::Parse("0-9", &error);
  ASSERT_TRUE(s);
  // The text is well formed, so only Resolve can find that 5 to 9 are outside. It gives no points
  // at all, not even the valid 0 to 4.
  EXPECT_TRUE(s->Resolve(5, &error).empty());
  EXPECT_EQ(error, "--points 0-9: the sweep has 5 points (0-4)");
}

TEST(PointSelection, ListsPointsAsRanges) {
  // Neighbours join into a range, even just two as in 7-8, while a lone 5 stands by itself.
  EXPECT_EQ(PointListText({0, 1, 2, 5, 7, 8}), "0-2, 5, 7-8");
  EXPECT_EQ(PointListText({}), "");
}

}  // namespace
}  // namespace zol::parallel
