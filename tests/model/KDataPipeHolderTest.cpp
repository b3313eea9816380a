//===- KDataPipeHolderTest.cpp - A block's data register ----------------===//
#include "model/KDataPipeHolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/Simulator.h"
#include "factory/common/AssertionLog.h"
#include "model/KInputFIFO.h"
#include "model/KOutputFIFO.h"
#include "model/KPropertySet.h"
#include "model/KSystemModelBasic.h"
#include "registry/KSysBlockEleRecord.h"
#include "zol/IKSysDataPipe.h"

namespace registertest {

/// Opens its register at the start of the run; at each sweep point writes
/// a property set and one value row.
class SQREG : public KSystemModelBasic {
 public:
  // Opening once per run, while OnInitParameters writes at every sweep point, is what puts two
  // data sets into one register.
  void OnStartSimulation() override { m_register.OpenRegister(*this, 1); }
  void OnInitParameters() override {
    KPropertySet set;
    const double unitKind = 11.0, levels[] = {2.0, 4.0};
    set.SetValues("_PTYPE", &unitKind, 1);
    set.SetValues("_BER.M", levels, 2);
    set.SetString("_SRC", "text properties are not written");
    m_register.WriteProperties(set);
    m_register.WriteValue("_INTLV", 3.0);
    // Writes column 1 of the value row directly through the pipe. Column 0 is not set here, yet
    // the finished row has two entries.
    m_register.Pipe()->SetValue(1, 0.25);
  }
  bool OnSimulationPass() override {
    double v;
    // Empties the input on each pass and discards the values; the register content does not depend
    // on them.
    while (m_in.Read(v)) {
    }
    return true;
  }

 private:
  KInputFIFO<double> m_in{0, m_firstNode};
  KDataPipeHolder m_register;
};

/// A FIFO source of zeros at 1 ms per sample, 4 per pass.
class SQZERO : public KSystemModelBasic {
 public:
  // The source has no input to take a time step from, so it puts its own into the set.
  bool OnForwardProperties(KPropertySet& set) override {
    const double t = 1e-3;
    set.SetValues("_TSTEP", &t, 1);
    return true;
  }
  void OnInitParameters() override {}
  bool OnSimulationPass() override {
    // Four samples of 1 ms cover 4 ms, the stop time that the test below sets.
    for (int i = 0; i < 4; ++i) m_out.Write(0.0);
    return true;
  }

 private:
  KOutputFIFO<double> m_out{0, m_firstNode};
};

}  // namespace registertest

using registertest::SQREG;
using registertest::SQZERO;

// Defines the record of block T together with its empty operating point list and info id. The
// parameter and node tables differ from block to block, so each use must be followed by
// specialisations of `s_params` and `s_nodes`. `L## #T` yields the class name as a wide string,
// such as L"SQREG", and the diagram refers to the block by that name.
#define SQ_RECORD(T, NODES, NPARAMS)                                         \
  static KSysBlockEleRecord<T, NODES> s_record_##T(                          \
      NPARAMS, 3, L"PRE_RELEASE\\TESTONLY\\" L## #T, L"basic@sys_block.SYF", \
      L## #T, L"ZOL", 1, 0xC00, L"");                                        \
  template <>                                                                \
  const KOpPointEntry KConcreteEleRecord<T>::s_opPoints[] = {                \
      KOpPointEntry::End()};                                                 \
  template <>                                                                \
  const int32_t KConcreteEleRecord<T>::s_infoId = 0;

SQ_RECORD(SQREG, 1, 1)
template <>
const KParamDef KConcreteEleRecord<SQREG>::s_params[] = {
    {L"ID", 4, 16, 0, L"R", L"Element ID"},
    KParamDef::Terminator(),
};
// Connect refers to the node by the name given here, so the two spellings must agree.
template <>
const KNodeDefRec KConcreteEleRecord<SQREG>::s_nodes[] = {
    {L"Input", L"", 1, 1, 15, 0, 0},
    KNodeDefRec::Terminator(),
};

SQ_RECORD(SQZERO, 1, 1)
template <>
const KParamDef KConcreteEleRecord<SQZERO>::s_params[] = {
    {L"ID", 4, 16, 0, L"Z", L"Element ID"},
    KParamDef::Terminator(),
};
template <>
const KNodeDefRec KConcreteEleRecord<SQZERO>::s_nodes[] = {
    {L"Output", L"", 2, 1, 15, 0, 0},
    KNodeDefRec::Terminator(),
};

namespace {

using zol::engine::DiagramBuilder;
using zol::engine::RegisterData;
using zol::engine::RunResult;
using zol::engine::RunStatus;
using zol::engine::Simulator;

// Finds the first entry called `name`, or returns null. The loop binds by reference, so the
// returned pointer leads into `set` and is good only as long as the set is; with a copy it would
// dangle.
const std::vector<double>* Named(const RegisterData::DataSet& set,
                                 const std::string& name) {
  for (const auto& [n, values] : set.named)
    if (n == name) return &values;
  return nullptr;
}

TEST(KDataPipeHolder, RegisterOfTheBlockIdentifier) {
  DiagramBuilder b;
  // No block parameter uses x; sweeping it over two values just makes the run visit two points.
  b.Option("STOP_TIME", "4e-3").Variable("x", "1").Sweep("x", "{1, 2}");
  b.Block("Z", "SQZERO").Block("BER7", "SQREG");
  b.Connect("Z", "Output", "BER7", "Input");
  Simulator sim(b.Build());
  RunResult r = sim.Run();
  // Collects the error and all messages, so that a failed run explains itself in the assertion
  // output.
  std::string all = r.error;
  for (const auto& m : r.messages) all += "\n" + m.Line();
  ASSERT_EQ(r.status, RunStatus::Ok) << all;

  ASSERT_EQ(sim.Registers().size(), 1u);
  const RegisterData& reg = sim.Registers()[0];
  EXPECT_EQ(reg.id, "BER7");
  EXPECT_EQ(reg.format, 1);
  EXPECT_EQ(reg.unitKind, 11);     // from the one-value _PTYPE
  ASSERT_EQ(reg.sets.size(), 2u);  // one data set per sweep point
  for (const auto& set : reg.sets) {
    const auto* levels = Named(set, "_BER.M");
    // The ASSERT leaves the test on a missing entry, before the pointer is dereferenced.
    ASSERT_NE(levels, nullptr);
    EXPECT_EQ(*levels, (std::vector<double>{2.0, 4.0}));
    ASSERT_NE(Named(set, "_PTYPE"), nullptr);
    EXPECT_EQ(*Named(set, "_PTYPE"), std::vector<double>{11.0});
    ASSERT_NE(Named(set, "_INTLV"), nullptr);
    EXPECT_EQ(*Named(set, "_INTLV"), std::vector<double>{3.0});
    // The text property was in the set passed to WriteProperties but must not arrive in the
    // register.
    EXPECT_EQ(Named(set, "_SRC"), nullptr);
    ASSERT_EQ(set.row.size(), 2u);
    EXPECT_EQ(set.row[1], 0.25);
  }
}

TEST(KDataPipeHolder, WritingWithoutARegisterIsReported) {
  zol::common::ClearAssertions();
  KDataPipeHolder holder;
  // No register was opened, so the write must end in one logged assertion rather than a crash or
  // an exception.
  holder.WriteValue("_INTLV", 3.0);
  auto log = zol::common::TakeAssertions();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].expression, "m_dataPipeInput != 0");
  EXPECT_EQ(log[0].code, "PF");
}

}  // namespace
