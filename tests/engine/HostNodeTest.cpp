//===- HostNodeTest.cpp - Outputs writing into the inputs they feed -------===//
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/HostBlock.h"
#include "engine/RunState.h"

namespace zol::engine {
namespace {

/// One output of block S feeding inputs of blocks A and B, each FIFO
/// holding at most `limit` samples; messages are kept.
class HostOutputs : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* id : {"S", "A", "B"}) {
      m_blocks.push_back(std::make_unique<HostBlock>(m_run, m_blocks.size()));
      m_blocks.back()->id = id;
    }
    out = Node(*m_blocks[0], NodeKind::Output);
  }
  HostNode* Node(HostBlock& b, int32_t kind) {
    b.nodes.push_back(std::make_unique<HostNode>(
        b, static_cast<int>(b.nodes.size()), kind, 0));
    HostNode* n = b.nodes.back().get();
    n->dataType = DataType::Real;
    n->name = kind == NodeKind::Input ? "In" : "Out";
    return n;
  }
  /// An input of block `b` fed by `out`, holding at most `limit` samples.
  HostNode* Feed(HostBlock& b, size_t limit) {
    HostNode* in = Node(b, NodeKind::Input);
    in->source = out;
    out->sinks.push_back(in);
    in->fifo.Configure(1, 0, 0, 0, limit);
    return in;
  }
  static std::vector<double> Waiting(HostNode& in) {
    std::vector<double> v(in.fifo.Waiting());
    in.fifo.Take(v.data(), v.size());
    return v;
  }

  std::vector<std::string> messages;
  diagram::Diagram m_d;
  RunOptions m_o = [this] {
    RunOptions o;
    o.onMessage = [this](const Message& m) { messages.push_back(m.Line()); };
    return o;
  }();
  RunState m_run{m_d, m_o};
  std::vector<std::unique_ptr<HostBlock>> m_blocks;
  HostNode* out = nullptr;
};

TEST_F(HostOutputs, ReservedRoomArrivesInPlaceAndAsCopies) {
  // FIFO mode: every input takes as many as the fullest has room for; the
  // first holds the samples where they were written.
  HostNode* a = Feed(*m_blocks[1], 100);
  HostNode* b = Feed(*m_blocks[2], 3);
  IKSysOutputPort& port = out->outPort;
  ASSERT_EQ(port.SetupFIFOBuffering(), S_OK);
  double* room = nullptr;
  ASSERT_EQ(port.ReserveSamples(5, &room), S_OK);
  for (int i = 0; i < 5; ++i) room[i] = 1.0 + i;
  int32_t taken = -1;
  EXPECT_EQ(port.PutSamples(room, 5, &taken), S_FALSE);
  EXPECT_EQ(taken, 3);
  size_t n = 0;
  EXPECT_EQ(a->fifo.View(10, &n), room);
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(Waiting(*b), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(out->delivered, 3u);
  EXPECT_TRUE(messages.empty());
  // A write that does not come from the room ends the reservation.
  ASSERT_EQ(port.ReserveSamples(2, &room), S_OK);
  const double other[] = {9.0};
  EXPECT_EQ(port.PutSamples(other, 1, &taken), S_OK);
  EXPECT_EQ(port.PutSamples(room, 2, &taken), S_OK);  // a plain copy now
  EXPECT_EQ(Waiting(*a), (std::vector<double>{9, room[0], room[1]}));
  EXPECT_EQ(port.ReserveSamples(-1, &room), E_FAIL);
  ASSERT_EQ(port.SetupBlockBuffering(2, 0, 0), S_OK);
  EXPECT_EQ(port.ReserveSamples(1, &room), E_FAIL);  // not in FIFO mode
}

TEST_F(HostOutputs, BlocksAreWrittenWhereTheyGo) {
  // Block mode: each input takes up to its own bound, and a full one says
  // so once.
  HostNode* a = Feed(*m_blocks[1], 100);
  HostNode* b = Feed(*m_blocks[2], 6);
  IKSysOutputPort& port = out->outPort;
  ASSERT_EQ(port.SetupBlockBuffering(4, 0, 0), S_OK);
  for (int pass = 0; pass < 2; ++pass) {
    double* block = nullptr;
    ASSERT_EQ(port.GetBlock(&block), S_OK);
    double* again = nullptr;
    ASSERT_EQ(port.GetBlock(&again), S_OK);
    EXPECT_EQ(again, block);
    for (int i = 0; i < 4; ++i) block[i] = 10.0 * pass + i;
    ASSERT_EQ(m_blocks[0]->AdvanceBlockOutputs(), S_OK);
  }
  EXPECT_EQ(Waiting(*a), (std::vector<double>{0, 1, 2, 3, 10, 11, 12, 13}));
  EXPECT_EQ(Waiting(*b), (std::vector<double>{0, 1, 2, 3, 10, 11}));
  EXPECT_EQ(out->delivered, 8u);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0],
            "B: input 'In' holds 6 samples and is full; further samples are "
            "dropped");
}

TEST_F(HostOutputs, ABlockReadingItsOwnOutputKeepsItsViews) {
  // The output feeds an input of its own block: its room lies outside the
  // FIFO, whose waiting samples a view of the block may still point at.
  HostNode* self = Feed(*m_blocks[0], 100);
  const double first[] = {1, 2};
  self->fifo.Append(first, 2);
  size_t n = 0;
  const double* view = self->fifo.View(2, &n);
  IKSysOutputPort& port = out->outPort;
  ASSERT_EQ(port.SetupFIFOBuffering(), S_OK);
  double* room = nullptr;
  ASSERT_EQ(port.ReserveSamples(1000, &room), S_OK);
  EXPECT_FALSE(self->fifo.Holds(room));
  room[0] = 3.0;
  EXPECT_EQ(std::vector<double>(view, view + 2), (std::vector<double>{1, 2}));
  int32_t taken = 0;
  EXPECT_EQ(port.PutSamples(room, 1, &taken), S_OK);
  EXPECT_EQ(Waiting(*self), (std::vector<double>{3}));
}

}  // namespace
}  // namespace zol::engine
