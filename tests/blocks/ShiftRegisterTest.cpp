//===- ShiftRegisterTest.cpp - The window of most recent values -----------===//
#include "blocks/testing/ShiftRegister.h"

#include <gtest/gtest.h>

#include <vector>

namespace zol::blocks {
namespace {

std::vector<int> Window(const ShiftRegister<int>& r) {
  std::vector<int> w;
  for (int32_t i = 0; i < r.Size(); ++i) w.push_back(r.At(i));
  return w;
}

TEST(ShiftRegister, PushBackKeepsTheNewestAcrossWraps) {
  // Size 3 wraps its storage of 5 cells every 3 pushes; the window must
  // not notice.
  ShiftRegister<int> r;
  r.Resize(3);
  const std::vector<std::vector<int>> expected = {
      {0, 0, 1}, {0, 1, 2}, {1, 2, 3}, {2, 3, 4},
      {3, 4, 5}, {4, 5, 6}, {5, 6, 7}, {6, 7, 8}};
  for (int v = 1; v <= 8; ++v) {
    r.PushBack(v);
    EXPECT_EQ(Window(r), expected[v - 1]) << "after pushing " << v;
  }
}

TEST(ShiftRegister, PushFrontAndBackMix) {
  ShiftRegister<int> r;
  r.Resize(3);
  for (int v : {1, 2, 3}) r.PushBack(v);
  r.PushFront(9);  // oldest: the newest drops out
  EXPECT_EQ(Window(r), (std::vector<int>{9, 1, 2}));
  for (int v : {7, 8}) r.PushFront(v);
  EXPECT_EQ(Window(r), (std::vector<int>{8, 7, 9}));
  r.PushBack(4);
  EXPECT_EQ(Window(r), (std::vector<int>{7, 9, 4}));
}

TEST(ShiftRegister, SizeOneHoldsTheLastValue) {
  ShiftRegister<int> r;
  r.Resize(1);
  for (int v : {5, 6, 7}) {
    r.PushBack(v);
    EXPECT_EQ(Window(r), std::vector<int>{v});
  }
  r.PushFront(1);
  EXPECT_EQ(Window(r), std::vector<int>{1});
}

}  // namespace
}  // namespace zol::blocks
