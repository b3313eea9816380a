//===- KSysQueuePublisherTest.cpp - The data-queue handshake ------------===//
//
// Digital sources with a KSysQueuePublisher (SQPUB), meters with a
// KSysQueueSubscriber (SQSUB) and a two-input pass-through (SQMRG) run
// through the engine: the queue names agreed by propagation and the
// symbols that travel through the queues next to the signal.
//
//===----------------------------------------------------------------------===//
#include "model/KSysQueuePublisher.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <map>
#include <string>
#include <vector>

#include "engine/Simulator.h"
#include "model/KBaseOutputBlock.h"
#include "model/KInputFIFO.h"
#include "model/KOutputFIFO.h"
#include "model/KPropertySet.h"
#include "model/KSysQueueSubscriber.h"
#include "model/KSysSourceModel.h"
#include "registry/KSysBlockEleRecord.h"

namespace queuetest {

// What a block saw during the last run, keyed by block name in Blocks(). One struct serves
// publishers and meters; fields that do not apply keep their defaults.
struct Seen {
  std::string publisherId;
  int32_t subscribers = 0;  // of a publisher, at its last pass
  std::string queueName;    // of a subscriber
  std::vector<double> signal, queued;
  bool shortQueue = false;  // the queue held fewer values than the input
};
// References into a std::map survive later insertions, so a block can hold one while others add
// theirs. Looking up an unknown name adds an empty record.
std::map<std::string, Seen>& Blocks() {
  static std::map<std::string, Seen> seen;
  return seen;
}

/// RATE symbols/s, N symbols per pass counting up from START; ALT
/// advertises under "_QUE.DSRC.B" instead of "_QUE.DSRC"; PUBLISH 0
/// advertises nothing.
class SQPUB : public KSysSourceModel {
 public:
  // Indexes into s_params below: the order must match the table row by row.
  enum Param { kId, kRate, kN, kStart, kAlt, kPublish };
  SQPUB() : KSysSourceModel("SQPUB") {}
  bool OnForwardProperties(KPropertySet& set) override {
    // DBL_MAX stands for a value that is not given. The call returns false for a given rate that
    // is not above zero and leaves the error text to the block.
    if (!SetSourceRate(m_out, GetParamReal(kRate, DBL_MAX), true, nullptr,
                       DBL_MAX))
      ThrowError("RATE must be > 0.0");
    // Noted before the PUBLISH test, so the id is known even for a source that advertises nothing.
    Blocks()[GetBlockName(1)].publisherId = Publisher().PublisherId();
    if (GetParamInt(kPublish, 1) == 0) return true;
    return Publisher().PublishForward(*this, set);
  }
  // The publisher's backward step runs only if the base class returns true, and it runs with
  // PUBLISH 0 as well.
  bool OnBackwardProperties(KPropertySet& set) override {
    return KSysSourceModel::OnBackwardProperties(set) &&
           Publisher().PublishBackward(*this, set);
  }
  void OnStartSimulation() override {
    m_n = GetParamInt(kN, 4);
    // Set here and not in OnInitParameters, which runs again at each sweep point: the two-point
    // test expects the count to go on from 12 to 13.
    m_next = GetParamReal(kStart, 1.0);
    m_out.SetupBlockBuffering(m_n);
  }
  void OnInitParameters() override {}
  bool OnSimulationPass() override {
    double* block = m_out.BlockBuffer();
    if (!block) ThrowError("no block buffer");
    for (int32_t i = 0; i < m_n; ++i) block[i] = m_next++;
    // The queue gets the very values of the output block, and gets them before the block is handed
    // on, so a meter that receives the signal finds as many values queued. Write must succeed even
    // with no subscriber; the tests with an unheard source run through here.
    if (!Publisher().Write(block, m_n)) ThrowError("queue write failed");
    Blocks()[GetBlockName(1)].subscribers = Publisher().SubscriberCount();
    AdvanceBlockOutputs();
    return true;
  }

 private:
  // Both publishers exist in each block, but ALT picks one for all calls. The parameter has to
  // stay fixed during a run, or the id, the advertisement and the writes would come from different
  // ones.
  KSysQueuePublisher& Publisher() {
    return GetParamInt(kAlt, 0) ? m_altPublisher : m_publisher;
  }
  KBaseOutputBlock m_out{0, m_firstNode};
  KSysQueuePublisher m_publisher{"_QUE.DSRC"};
  KSysQueuePublisher m_altPublisher{"_QUE.DSRC.B"};
  int32_t m_n = 4;
  double m_next = 1.0;
};

/// Reads its input and as many values from the queue each pass.
class SQSUB : public KSystemModelBasic {
 public:
  bool OnForwardProperties(KPropertySet& set) override {
    bool ok = m_subscriber.SubscribeForward(*this, set);
    Blocks()[GetBlockName(1)].queueName = m_subscriber.QueueName();
    return ok;
  }
  bool OnBackwardProperties(KPropertySet& set) override {
    return m_subscriber.SubscribeBackward(*this, set);
  }
  void OnInitParameters() override {}
  bool OnSimulationPass() override {
    Seen& seen = Blocks()[GetBlockName(1)];
    double v;
    while (m_in.Read(v)) {
      // Stored before the queue is read, because the queue's Read below reuses v.
      seen.signal.push_back(v);
      // Without a queue only the signal is recorded, and that is not counted as a short queue.
      if (!m_subscriber.IsConnected()) continue;
      if (m_subscriber.Read(&v, 1))
        seen.queued.push_back(v);
      else
        seen.shortQueue = true;
    }
    return true;
  }

 private:
  KInputFIFO<double> m_in{0, m_firstNode};
  KSysQueueSubscriber m_subscriber{"_QUE.DSRC"};
};

/// Y = A; B is read and dropped.
class SQMRG : public KSystemModelBasic {
 public:
  void OnInitParameters() override {}
  bool OnSimulationPass() override {
    double a, b;
    while (m_a.Read(a)) m_y.Write(a);
    // B has to be emptied too, or its values would pile up in the FIFO.
    while (m_b.Read(b)) {
    }
    return true;
  }

 private:
  KInputFIFO<double> m_a{0, m_firstNode};
  KInputFIFO<double> m_b{1, m_firstNode};
  KOutputFIFO<double> m_y{2, m_firstNode};
};

}  // namespace queuetest

using queuetest::SQMRG;
using queuetest::SQPUB;
using queuetest::SQSUB;

// Registers a block class T and defines the static tables that are the same for each block here. T
// is both pasted into a variable name and turned into a string, so it must be a plain name; the
// using declarations above provide that. NODES and NPARAMS count the rows of s_nodes and s_params
// without the terminator, e.g. 1 and 6 for SQPUB.
#define SQ_RECORD(T, NODES, NPARAMS)                                         \
  static KSysBlockEleRecord<T, NODES> s_record_##T(                          \
      NPARAMS, 3, L"PRE_RELEASE\\TESTONLY\\" L## #T, L"basic@sys_block.SYF", \
      L## #T, L"ZOL", 1, 0xC00, L"");                                        \
  template <>                                                                \
  const KOpPointEntry KConcreteEleRecord<T>::s_opPoints[] = {                \
      KOpPointEntry::End()};                                                 \
  template <>                                                                \
  const int32_t KConcreteEleRecord<T>::s_infoId = 0;

// The defaults give 1e3 symbols per second, 1 ms each, and 4 per pass: 4 ms of signal a pass. The
// stop times in the tests are multiples of that.
SQ_RECORD(SQPUB, 1, 6)
template <>
const KParamDef KConcreteEleRecord<SQPUB>::s_params[] = {
    {L"ID", 4, 16, 0, L"P", L"Element ID"},
    {L"RATE", 0, 0, 0, L"1e3", L"Symbol rate"},
    {L"N", 2, 15, 0, L"4", L"Symbols per pass"},
    {L"START", 0, 15, 0, L"1", L"First symbol"},
    {L"ALT", 2, 15, 0, L"0", L"Advertise under _QUE.DSRC.B"},
    {L"PUBLISH", 2, 15, 0, L"1", L"Advertise a queue"},
    KParamDef::Terminator(),
};
template <>
const KNodeDefRec KConcreteEleRecord<SQPUB>::s_nodes[] = {
    {L"Output", L"", 2, 2, 15, 0, 0},
    KNodeDefRec::Terminator(),
};

SQ_RECORD(SQSUB, 1, 1)
template <>
const KParamDef KConcreteEleRecord<SQSUB>::s_params[] = {
    {L"ID", 4, 16, 0, L"M", L"Element ID"},
    KParamDef::Terminator(),
};
template <>
const KNodeDefRec KConcreteEleRecord<SQSUB>::s_nodes[] = {
    {L"Input", L"", 1, 2, 15, 0, 0},
    KNodeDefRec::Terminator(),
};

SQ_RECORD(SQMRG, 3, 1)
template <>
const KParamDef KConcreteEleRecord<SQMRG>::s_params[] = {
    {L"ID", 4, 16, 0, L"G", L"Element ID"},
    KParamDef::Terminator(),
};
// The row order gives the node indices that the FIFO members of SQMRG use: A is 0, B is 1, Y is 2.
template <>
const KNodeDefRec KConcreteEleRecord<SQMRG>::s_nodes[] = {
    {L"A", L"", 1, 2, 15, 0, 0},
    {L"B", L"", 1, 2, 15, 0, 0},
    {L"Y", L"", 2, 2, 15, 0, 0},
    KNodeDefRec::Terminator(),
};

namespace {

using queuetest::Blocks;
using zol::engine::DiagramBuilder;
using zol::engine::RunResult;
using zol::engine::RunStatus;
using zol::engine::Simulator;

RunResult RunDiagram(DiagramBuilder& b, std::string& all) {
  // The map is static and would otherwise carry records over from the previous test.
  Blocks().clear();
  Simulator sim(b.Build());
  RunResult r = sim.Run();
  all = r.error;
  for (const auto& m : r.messages) all += "\n" + m.Line();
  return r;
}

// Both ends are included; whole numbers of this size are exact in a double, so the vectors can be
// compared for equality.
std::vector<double> Count(double from, double to) {
  std::vector<double> v;
  for (double x = from; x <= to; x += 1.0) v.push_back(x);
  return v;
}

bool IsHexId(const std::string& s) {
  if (s.size() != 8) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

TEST(KSysQueuePublisher, EverySymbolReachesEveryMeter) {
  // 1 ms per symbol, 4 per pass, 12 ms per sweep point: three passes at
  // each of two sweep points, whose parameter initialisation renews the
  // subscriptions.
  DiagramBuilder b;
  b.Option("STOP_TIME", "12e-3").Variable("t", "1").Sweep("t", "{1, 2}");
  b.Block("P", "SQPUB").Block("M1", "SQSUB").Block("M2", "SQSUB");
  b.Connect("P", "Output", "M1", "Input").Connect("P", "Output", "M2", "Input");
  std::string all;
  RunResult r = RunDiagram(b, all);
  ASSERT_EQ(r.status, RunStatus::Ok) << all;

  const std::string id = Blocks()["P"].publisherId;
  EXPECT_TRUE(IsHexId(id)) << id;
  EXPECT_EQ(Blocks()["P"].subscribers, 2);
  std::string subscriberIds[2];
  int i = 0;
  for (const char* m : {"M1", "M2"}) {
    const auto& seen = Blocks()[m];
    // 2 sweep points * 3 passes * 4 symbols = 24, with the queue matching the signal across the
    // change of sweep point.
    EXPECT_EQ(seen.signal, Count(1, 24)) << m;
    EXPECT_EQ(seen.queued, seen.signal) << m;
    EXPECT_FALSE(seen.shortQueue) << m;
    // _QUE.DSRC.#<publisher>.#<subscriber>
    const std::string head = "_QUE.DSRC.#" + id + ".#";
    ASSERT_EQ(seen.queueName.compare(0, head.size(), head), 0)
        << seen.queueName;
    subscriberIds[i] = seen.queueName.substr(head.size());
    EXPECT_TRUE(IsHexId(subscriberIds[i++])) << seen.queueName;
  }
  EXPECT_NE(subscriberIds[0], subscriberIds[1]);
}

TEST(KSysQueueSubscriber, MergedSourcesLeaveTheLaterAdvertisement) {
  // The pass-through merges B first and A last (node-list order), so A's
  // advertisement replaces B's and the meter hears A only.
  DiagramBuilder b;
  b.Option("STOP_TIME", "8e-3");
  // The start values 1 and 101 show in the data which source the meter heard.
  b.Block("PA", "SQPUB", {{"START", "1"}});
  b.Block("PB", "SQPUB", {{"START", "101"}});
  b.Block("G", "SQMRG").Block("M", "SQSUB");
  b.Connect("PA", "Output", "G", "A").Connect("PB", "Output", "G", "B");
  b.Connect("G", "Y", "M", "Input");
  std::string all;
  RunResult r = RunDiagram(b, all);
  ASSERT_EQ(r.status, RunStatus::Ok) << all;
  const auto& m = Blocks()["M"];
  EXPECT_NE(m.queueName.find(".#" + Blocks()["PA"].publisherId + ".#"),
            std::string::npos)
      << m.queueName;
  EXPECT_EQ(m.queued, Count(1, 8));
  EXPECT_EQ(Blocks()["PA"].subscribers, 1);
  EXPECT_EQ(Blocks()["PB"].subscribers, 0);
}

TEST(KSysQueueSubscriber, TwoAdvertisementsFail) {
  DiagramBuilder b;
  b.Option("STOP_TIME", "8e-3");
  // ALT puts PB's advertisement under another property name, so merging keeps both, and the meter,
  // looking for _QUE.DSRC, meets the two.
  b.Block("PA", "SQPUB").Block("PB", "SQPUB", {{"ALT", "1"}});
  b.Block("G", "SQMRG").Block("M", "SQSUB");
  b.Connect("PA", "Output", "G", "A").Connect("PB", "Output", "G", "B");
  b.Connect("G", "Y", "M", "Input");
  std::string all;
  RunResult r = RunDiagram(b, all);
  EXPECT_EQ(r.status, RunStatus::Failed);
  // "_QUE.DSRC" sorts before "_QUE.DSRC.B": A's queue is the stored one.
  const std::string expected =
      "M: Multiple data queue publishers found! : _QUE.DSRC.#" +
      Blocks()["PA"].publisherId + ".#";
  // The publisher ids are read from the records, and the part after each closing .# is left open,
  // so the text is checked in two pieces.
  EXPECT_NE(all.find(expected), std::string::npos) << all;
  EXPECT_NE(all.find(", _QUE.DSRC.B.#" + Blocks()["PB"].publisherId + ".#"),
            std::string::npos)
      << all;
}

TEST(KSysQueueSubscriber, NoAdvertisementLeavesTheMeterUnconnected) {
  DiagramBuilder b;
  b.Option("STOP_TIME", "4e-3");
  // The source still calls Write in each pass; the run must end Ok although the queue has no
  // reader.
  b.Block("P", "SQPUB", {{"PUBLISH", "0"}}).Block("M", "SQSUB");
  b.Connect("P", "Output", "M", "Input");
  std::string all;
  RunResult r = RunDiagram(b, all);
  ASSERT_EQ(r.status, RunStatus::Ok) << all;
  EXPECT_EQ(Blocks()["M"].queueName, "");
  EXPECT_EQ(Blocks()["M"].signal, Count(1, 4));
  EXPECT_TRUE(Blocks()["M"].queued.empty());
  EXPECT_EQ(Blocks()["P"].subscribers, 0);
}

}  // namespace
