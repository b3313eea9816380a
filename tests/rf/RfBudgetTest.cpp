//===- RfBudgetTest.cpp - The RF budget analysis against hand results -----===//
#include "rf/RfBudget.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Simulator.h"
#include "model/KInputFIFO.h"
#include "model/KSystemModelBasic.h"
#include "model/SignalMeasure.h"
#include "plugin/Plugin.h"
#include "registry/KSysBlockEleRecord.h"
#include "rf/RfBudgetTable.h"

namespace zol::rf {
namespace {

/// Powers RFPWR blocks read with GetSignalPower, by block id.
std::map<std::string, double>& SeenPowers() {
  static std::map<std::string, double> seen;
  return seen;
}

/// A sink that asks for the signal power at its input on every pass, as a
/// meter does, and drops its samples.
class RFPWR : public KSystemModelBasic {
  void OnInitParameters() override {}
  bool OnSimulationPass() override {
    double p = 0.0;
    if (GetSignalPower(m_in, nullptr, p)) SeenPowers()[GetBlockName(1)] = p;
    m_in.DiscardInput();
    return true;
  }
  KInputFIFO<double> m_in{0, m_firstNode};
};

void LoadBlockLibrary() {
  static std::unique_ptr<host::Plugin> plugin = std::make_unique<host::Plugin>(
      std::string(ZOL_BIN_DIR) + "/libzolblocks.so");
}

struct Outcome {
  engine::RunResult result;
  std::vector<RfBudgetRow> rows;
  std::map<std::string, double> announced;  // _SPWR by source block
};

/// Runs (or only checks) `b` in RF budget mode with the analysis attached.
Outcome Analyse(engine::DiagramBuilder& b, bool run) {
  LoadBlockLibrary();
  SeenPowers().clear();
  RfBudget budget;
  engine::RunOptions o;
  o.rfMode = 1;
  o.rfBudget = &budget;
  o.onPropagated = [&](const std::vector<engine::RfBlockView>& blocks) {
    budget.Analyse(blocks);
  };
  engine::Simulator sim(b.Build(), o);
  Outcome out;
  out.result = run ? sim.Run() : sim.Check();
  out.rows = budget.Rows();
  for (const auto& c : sim.Connections())
    for (const auto& p : c.forward)
      if (p.name == "_SPWR" && !p.values.empty())
        out.announced[c.from] = p.values[0];
  return out;
}

const RfBudgetRow* Row(const Outcome& o, const std::string& node, double f) {
  for (const auto& r : o.rows)
    if (r.node == node && r.frequency == f) return &r;
  return nullptr;
}

TEST(RfBudget, SourceIntoATermination) {
  // 1 V into 50 ohm at 1 GHz: 10 mW, as the source announced, within
  // rounding; a real source at 0 Hz carries its power unhalved.
  struct Case {
    const char* type;
    const char* ctrfrq;  // "" for none
    double frequency, watts;
  };
  const Case cases[] = {{"SRC_C", "1e9", 1e9, 0.01}, {"SRC_R", "", 0.0, 0.02}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    engine::DiagramBuilder b;
    b.Option("STOP_TIME", "1e-5");
    std::vector<std::pair<std::string, std::string>> p = {{"VAL", "1"},
                                                          {"SMPFRQ", "1e6"}};
    if (*c.ctrfrq) p.push_back({"CTRFRQ", c.ctrfrq});
    b.Block("S", c.type, p);
    b.Block("T", "TST1IN", {{"REF", "1"}, {"CNTRL", "1"}});
    b.Connect("S", "Output", "T", "Data To Test");
    Outcome o = Analyse(b, false);
    ASSERT_EQ(o.result.status, engine::RunStatus::Ok) << o.result.error;
    ASSERT_EQ(o.rows.size(), 1u);
    const RfBudgetRow* r = Row(o, "S.Output", c.frequency);
    ASSERT_NE(r, nullptr);
    EXPECT_NEAR(std::abs(r->voltage), 1.0, 1e-12);
    EXPECT_NEAR(r->power, c.watts, 1e-9 * c.watts);
    EXPECT_NEAR(r->power, o.announced["S"], 1e-9 * c.watts);
  }
}

TEST(RfBudget, ChainThroughATransparentViewer) {
  // S -> PROPVIEW -> T: S = 0.9999999 between the viewer's ports, so the
  // power reaching T is the source's times 0.9999999^2 (to first order).
  engine::DiagramBuilder b;
  b.Option("STOP_TIME", "1e-5");
  b.Block("S", "SRC_C", {{"VAL", "2"}, {"SMPFRQ", "1e6"}, {"CTRFRQ", "2e9"}});
  b.Block("V", "PROPVIEW", {{"ENABLE", "1"}});
  b.Block("T", "TST1IN", {{"REF", "2"}, {"CNTRL", "1"}});
  b.Connect("S", "Output", "V", "Input Signal");
  b.Connect("V", "Output Signal", "T", "Data To Test");
  Outcome o = Analyse(b, false);
  ASSERT_EQ(o.result.status, engine::RunStatus::Ok) << o.result.error;
  const RfBudgetRow* in = Row(o, "S.Output", 2e9);
  const RfBudgetRow* out = Row(o, "V.Output Signal", 2e9);
  ASSERT_TRUE(in && out);
  const double source = 4.0 / 100.0;  // |V|^2 / (2 Z0)
  EXPECT_NEAR(in->power, source, 1e-6 * source);
  EXPECT_NEAR(out->power, source, 1e-6 * source);
  EXPECT_LE(out->power, in->power);
}

TEST(RfBudget, TwoSourcesAtDifferentFrequencies) {
  // Each chain carries its own source's power at its frequency and none at
  // the other's.
  engine::DiagramBuilder b;
  b.Option("STOP_TIME", "1e-5");
  b.Block("A", "SRC_C", {{"VAL", "1"}, {"SMPFRQ", "1e6"}, {"CTRFRQ", "1e9"}});
  b.Block("B", "SRC_C", {{"VAL", "3"}, {"SMPFRQ", "1e6"}, {"CTRFRQ", "3e9"}});
  b.Block("TA", "TST1IN", {{"REF", "1"}, {"CNTRL", "1"}});
  b.Block("TB", "TST1IN", {{"REF", "3"}, {"CNTRL", "1"}});
  b.Connect("A", "Output", "TA", "Data To Test");
  b.Connect("B", "Output", "TB", "Data To Test");
  Outcome o = Analyse(b, false);
  ASSERT_EQ(o.result.status, engine::RunStatus::Ok) << o.result.error;
  ASSERT_EQ(o.rows.size(), 4u);
  struct Expect {
    const char* node;
    double f, watts;
  };
  for (const Expect& e :
       {Expect{"A.Output", 1e9, 0.01}, Expect{"A.Output", 3e9, 0.0},
        Expect{"B.Output", 1e9, 0.0}, Expect{"B.Output", 3e9, 0.09}}) {
    SCOPED_TRACE(std::string(e.node) + " at " + std::to_string(e.f));
    const RfBudgetRow* r = Row(o, e.node, e.f);
    ASSERT_NE(r, nullptr);
    EXPECT_NEAR(r->power, e.watts, 1e-9 * 0.09);
  }
}

TEST(RfBudget, BlocksAskingForThePowerGetTheBudgetsValue) {
  // Behind a transparent viewer the budget's power is a little below the
  // propagated _SPWR (S = 0.9999999): the block that asks gets the
  // budget's value, not the property.
  engine::DiagramBuilder b;
  b.Option("STOP_TIME", "1e-5");
  b.Block("S", "SRC_C", {{"VAL", "1.5"}, {"SMPFRQ", "1e6"}, {"CTRFRQ", "1e9"}});
  b.Block("V", "PROPVIEW", {{"ENABLE", "1"}});
  b.Block("P", "RFPWR");
  b.Connect("S", "Output", "V", "Input Signal");
  b.Connect("V", "Output Signal", "P", "Input");
  Outcome o = Analyse(b, true);
  ASSERT_EQ(o.result.status, engine::RunStatus::Ok) << o.result.error;
  ASSERT_EQ(SeenPowers().count("P"), 1u);
  const RfBudgetRow* r = Row(o, "V.Output Signal", 1e9);
  ASSERT_NE(r, nullptr);
  const double announced = 1.5 * 1.5 / 100.0;
  EXPECT_NEAR(SeenPowers()["P"], r->power, 1e-12 * announced);
  EXPECT_LT(SeenPowers()["P"], announced * (1 - 1e-8));
}

TEST(RfBudget, ASourceWithoutPowerGetsTheSubstituteVoltage) {
  // VAL 0 announces no power: the source drives sqrt(2e-23 x 50) V instead
  // and warns.
  engine::DiagramBuilder b;
  b.Option("STOP_TIME", "1e-5");
  b.Block("S", "SRC_R", {{"VAL", "0"}, {"SMPFRQ", "1e6"}});
  b.Block("T", "TST1IN", {{"REF", "0"}, {"CNTRL", "1"}});
  b.Connect("S", "Output", "T", "Data To Test");
  Outcome o = Analyse(b, false);
  ASSERT_EQ(o.result.status, engine::RunStatus::Ok) << o.result.error;
  ASSERT_EQ(o.rows.size(), 1u);
  EXPECT_NEAR(std::abs(o.rows[0].voltage), std::sqrt(1e-21), 1e-20);
  std::vector<std::string> warnings;
  for (const auto& m : o.result.messages)
    if (m.block == "S" && m.warning) warnings.push_back(m.text);
  ASSERT_FALSE(warnings.empty());
  EXPECT_EQ(warnings.back().rfind("The output voltage is 0. RF Budget Analysis "
                                  "simulations will use 3.16228e-11 instead.",
                                  0),
            0u)
      << warnings.back();
}

TEST(RfBudget, TableAndCsv) {
  std::vector<RfBudgetRow> rows(1);
  rows[0].node = "S.Out, A";
  rows[0].frequency = 1e9;
  rows[0].voltage = {1, 0};
  rows[0].current = {0.02, 0};
  rows[0].power = 0.01;
  EXPECT_EQ(BudgetCsv(rows),
            "node,frequency_hz,voltage_v,current_a,power_w,power_dbm\n"
            "\"S.Out, A\",1000000000,1,0.02,0.01,10\n");
  // The CSV's dBm reads back exactly; the table rounds it.
  std::vector<RfBudgetRow> quarter = rows;
  quarter[0].power = 2.5e-3;
  const std::string csv = BudgetCsv(quarter);
  EXPECT_EQ(std::strtod(csv.substr(csv.rfind(',') + 1).c_str(), nullptr),
            PowerDbm(2.5e-3))
      << csv;
  EXPECT_NE(BudgetTable(quarter).find(" 3.9794\n"), std::string::npos);
  EXPECT_EQ(PowerDbm(1e-3), 0.0);
  EXPECT_TRUE(std::isinf(PowerDbm(0.0)));
  const std::string table = BudgetTable(rows);
  EXPECT_NE(table.find("POWER (dBm)"), std::string::npos);
  EXPECT_NE(table.find("10.0000"), std::string::npos);
}

}  // namespace
}  // namespace zol::rf

using zol::rf::RFPWR;

template <>
const KParamDef KConcreteEleRecord<RFPWR>::s_params[] = {
    {L"ID", 4, 16, 0, L"P", L"Element ID"},
    KParamDef::Terminator(),
};
template <>
const KNodeDefRec KConcreteEleRecord<RFPWR>::s_nodes[] = {
    {L"Input", L"", 1, 0, 15, 0, 0},
    KNodeDefRec::Terminator(),
};
template <>
const KOpPointEntry KConcreteEleRecord<RFPWR>::s_opPoints[] = {
    KOpPointEntry::End()};
template <>
const int32_t KConcreteEleRecord<RFPWR>::s_infoId = 0;

namespace {
KSysBlockEleRecord<RFPWR, 1> s_power(1, 0, L"TEST\\RFPWR", L"", L"Power probe",
                                     L"ZOL", 1, 0, L"");
}  // namespace
