//===- SampleFifoTest.cpp - Input FIFOs with guards and bounds ------------===//
#include <gtest/gtest.h>

#include <vector>

#include "engine/PropertyList.h"
#include "engine/SampleFifo.h"

namespace zol::engine {
namespace {

std::vector<double> Ramp(int from, int count) {
  std::vector<double> v;
  for (int i = 0; i < count; ++i) v.push_back(from + i);
  return v;
}

TEST(SampleFifo, GuardsReachBackAndAhead) {
  SampleFifo f;
  f.Configure(1, 2, 1, 0, 1000);  // past 2, future 1
  std::vector<double> s = Ramp(1, 5);
  f.Append(s.data(), s.size());
  // The future guard keeps one sample back from Advance.
  EXPECT_EQ(f.Available(), 4);
  ASSERT_TRUE(f.Advance());
  EXPECT_EQ(*f.Current(0), 1.0);
  EXPECT_EQ(*f.Current(-1), 2.0);  // one ahead
  EXPECT_EQ(*f.Current(1), 0.0);   // before the first sample: zeros
  EXPECT_EQ(*f.Current(2), 0.0);
  EXPECT_EQ(f.Current(3), nullptr);   // beyond the past guard
  EXPECT_EQ(f.Current(-2), nullptr);  // beyond the future guard
  f.Advance();
  f.Advance();
  EXPECT_EQ(*f.Current(0), 3.0);
  EXPECT_EQ(*f.Current(2), 1.0);
  f.Advance();  // 4 current, 5 is the future guard
  EXPECT_FALSE(f.Advance());
  EXPECT_EQ(*f.Current(0), 4.0);
}

TEST(SampleFifo, NoCurrentSampleBeforeTheFirstAdvance) {
  SampleFifo f;
  f.Configure(2, 0, 0, 0, 1000);
  EXPECT_EQ(f.Current(0), nullptr);
  EXPECT_FALSE(f.Advance());
  double c[2] = {1.5, -2.5};  // one complex sample
  f.Append(c, 1);
  ASSERT_TRUE(f.Advance());
  EXPECT_EQ(f.Current(0)[0], 1.5);
  EXPECT_EQ(f.Current(0)[1], -2.5);
}

TEST(SampleFifo, BlocksComeWithTheirGuards) {
  SampleFifo f;
  f.Configure(1, 1, 2, 3, 1000);  // blocks of 3, past 1, future 2
  std::vector<double> s = Ramp(1, 4);
  f.Append(s.data(), s.size());
  EXPECT_FALSE(f.AdvanceBlock());  // 3 + 2 future needed, 4 waiting
  s = Ramp(5, 4);
  f.Append(s.data(), s.size());
  ASSERT_TRUE(f.AdvanceBlock());
  const double* b = f.Block();
  EXPECT_EQ(b[-1], 0.0);
  EXPECT_EQ(b[0], 1.0);
  EXPECT_EQ(b[2], 3.0);
  EXPECT_EQ(b[4], 5.0);  // end of the future guard
  ASSERT_TRUE(f.AdvanceBlock());
  b = f.Block();
  EXPECT_EQ(b[-1], 3.0);
  EXPECT_EQ(b[0], 4.0);
  EXPECT_EQ(b[4], 8.0);
  EXPECT_FALSE(f.AdvanceBlock());
}

TEST(SampleFifo, FullFifoDropsAndCountsTheRest) {
  SampleFifo f;
  f.Configure(1, 0, 0, 0, 10);
  std::vector<double> s = Ramp(0, 25);
  EXPECT_EQ(f.Append(s.data(), s.size()), 10u);
  EXPECT_TRUE(f.Full());
  EXPECT_EQ(f.Dropped(), 15u);
  f.Advance();
  EXPECT_FALSE(f.Full());
  EXPECT_EQ(f.Append(s.data(), 5), 1u);
}

TEST(SampleFifo, LongStreamsKeepMemoryBounded) {
  // 10^7 samples through a FIFO read as they come must not accumulate.
  SampleFifo f;
  f.Configure(1, 4, 0, 0, 1 << 20);
  std::vector<double> block = Ramp(0, 1000);
  for (int pass = 0; pass < 10000; ++pass) {
    f.Append(block.data(), block.size());
    while (f.Advance()) {
    }
    EXPECT_LE(f.Waiting(), 0u);
  }
  EXPECT_EQ(*f.Current(0), 999.0);
  EXPECT_EQ(*f.Current(4), 995.0);
  EXPECT_LE(f.Capacity(), size_t{64} << 10);
}

TEST(SampleFifo, TakeReadsLikeRepeatedAdvances) {
  SampleFifo f;
  f.Configure(1, 1, 1, 0, 100);  // past 1, future 1
  std::vector<double> s = Ramp(1, 5);
  f.Append(s.data(), s.size());
  double out[8] = {};
  // Five waiting, one held back as the future guard.
  EXPECT_EQ(f.Take(out, 8), 4u);
  EXPECT_EQ(out[0], 1.0);
  EXPECT_EQ(out[3], 4.0);
  EXPECT_EQ(*f.Current(0), 4.0);
  EXPECT_EQ(*f.Current(1), 3.0);
  EXPECT_EQ(*f.Current(-1), 5.0);
  EXPECT_EQ(f.Take(out, 8), 0u);
}

TEST(SampleFifo, DiscardDropsOnlyTheWaitingSamples) {
  SampleFifo f;
  f.Configure(1, 1, 0, 0, 100);
  std::vector<double> s = Ramp(1, 5);
  f.Append(s.data(), s.size());
  f.Advance();
  f.Advance();
  f.Discard();
  EXPECT_EQ(f.Waiting(), 0u);
  EXPECT_EQ(*f.Current(0), 2.0);
  EXPECT_EQ(*f.Current(1), 1.0);
}

TEST(SampleFifo, CommittedRoomFollowsTheWaitingSamplesUpToTheBound) {
  SampleFifo f;
  f.Configure(1, 1, 0, 0, 6);  // past 1, at most 6 waiting
  std::vector<double> s = Ramp(1, 2);
  f.Append(s.data(), s.size());
  f.Advance();  // 1 current, 2 waiting
  double* room = f.Reserve(8);
  for (int i = 0; i < 8; ++i) room[i] = 10 + i;
  EXPECT_EQ(f.Waiting(), 1u);  // reserved room is not waiting yet
  // Seven of the eight committed; the bound takes five of them.
  EXPECT_EQ(f.Commit(7), 5u);
  EXPECT_EQ(f.Dropped(), 2u);
  double out[8] = {};
  ASSERT_EQ(f.Take(out, 8), 6u);
  EXPECT_EQ(std::vector<double>(out, out + 6),
            (std::vector<double>{2, 10, 11, 12, 13, 14}));
  EXPECT_EQ(*f.Current(1), 13.0);  // the past guard reaches into it
}

TEST(SampleFifo, AnyOtherWriteEndsAReservation) {
  const double one = 1.0;
  struct Case {
    const char* write;
    void (*run)(SampleFifo&, const double*);
    size_t waiting;
  } cases[] = {
      {"Append", [](SampleFifo& f, const double* v) { f.Append(v, 1); }, 1},
      {"AppendOne", [](SampleFifo& f, const double* v) { f.AppendOne(v); }, 1},
      {"Discard", [](SampleFifo& f, const double*) { f.Discard(); }, 0},
      {"Reset", [](SampleFifo& f, const double*) { f.Reset(); }, 0},
  };
  for (const Case& c : cases) {
    SampleFifo f;
    f.Configure(1, 0, 0, 0, 100);
    double* room = f.Reserve(3);
    room[0] = room[1] = room[2] = 7.0;
    EXPECT_TRUE(f.Holds(room)) << c.write;
    c.run(f, &one);
    EXPECT_FALSE(f.Holds(room)) << c.write;
    EXPECT_EQ(f.Commit(3), 0u) << c.write;
    EXPECT_EQ(f.Waiting(), c.waiting) << c.write;
  }
}

TEST(PropertyListTest, RewritesReplaceAndTheEndMarkerCompletes) {
  PropertyList l;
  double a = 1.0, b = 2.0;
  l.Set("_TSTEP", &a, 1);
  l.Set("_ALPHSZ", &a, 1);
  l.Set("_TSTEP", &b, 1);
  EXPECT_FALSE(l.complete);
  double end = 0.0;
  l.Set(nullptr, &end, 1);
  EXPECT_TRUE(l.complete);
  ASSERT_EQ(l.entries.size(), 2u);
  EXPECT_EQ(l.Find("_TSTEP")->values, std::vector<double>{2.0});
  EXPECT_EQ(l.Find("_X"), nullptr);
}

}  // namespace
}  // namespace zol::engine
