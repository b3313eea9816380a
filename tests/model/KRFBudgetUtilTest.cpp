//===- KRFBudgetUtilTest.cpp - Signal power from RF budget results --------===//
#include "model/KRFBudgetUtil.h"

#include <gtest/gtest.h>

#include <complex>
#include <stdexcept>
#include <vector>

namespace {

using Complex = std::complex<double>;
using U = KRFBudgetUtil;

// Stand-ins for the host's budget objects; they live on the stack, so the
// reference counts do nothing.
#define ZOL_FAKE_UNKNOWN                                                    \
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; } \
  ULONG AddRef() override { return 1; }                                     \
  ULONG Release() override { return 1; }
// Answers one reserved interface slot with E_NOTIMPL, so code that strays into a slot the test
// does not serve gets a failure code.
#define ZOL_NOT(n) \
  HRESULT Reserved##n() override { return E_NOTIMPL; }

// One budget entry backed by vectors. The pointers it hands out lead straight into those vectors,
// so they hold only until a vector is changed or the entry goes out of scope.
struct FakeEntry : IKSysRFBudgetData {
  ZOL_FAKE_UNKNOWN
  ZOL_NOT(3)
  ZOL_NOT(4) ZOL_NOT(5) ZOL_NOT(6) ZOL_NOT(8) HRESULT
      GetDescriptor(const ZolRFBudgetDescriptor** d) override {
    // Rebuilt on every call, so the vectors may be filled at any time before the code under test
    // asks. The point count comes from the frequencies alone; the other vectors must be as long.
    descriptor.pointCount = static_cast<int32_t>(frequencies.size());
    descriptor.frequencies = frequencies.data();
    *d = &descriptor;
    return S_OK;
  }
  HRESULT GetVoltages(int32_t, const double** v) override {
    *v = reinterpret_cast<const double*>(voltages.data());
    // The pointer is filled in even when voltageResult is a failure, so the result code is the one
    // sign of trouble the caller gets.
    return voltageResult;
  }
  HRESULT GetCurrents(int32_t, int32_t, const double** i) override {
    *i = reinterpret_cast<const double*>(currents.data());
    // S_FALSE still passes SUCCEEDED, so an entry without currents reports their absence as a
    // success; FakeComponent reports it as E_FAIL.
    return currents.empty() ? S_FALSE : S_OK;
  }
  std::vector<double> frequencies;
  std::vector<Complex> voltages, currents;
  HRESULT voltageResult = S_OK;
  ZolRFBudgetDescriptor descriptor{};
};

struct FakeNode;

struct FakeComponent : IKSysRFComponent {
  ZOL_FAKE_UNKNOWN
  ZOL_NOT(4)
  ZOL_NOT(5) ZOL_NOT(6) ZOL_NOT(7) ZOL_NOT(8) ZOL_NOT(9) ZOL_NOT(10) ZOL_NOT(12)
      ZOL_NOT(13) HRESULT GetNodeBudget(IKSysRFNodeBudget** b) override;
  HRESULT GetComponentKind(int32_t* k) override {
    *k = kind;
    return S_OK;
  }
  HRESULT GetVoltages(int32_t* n, const double** f, const double** v) override {
    *n = static_cast<int32_t>(frequencies.size());
    *f = frequencies.data();
    *v = reinterpret_cast<const double*>(voltages.data());
    return S_OK;
  }
  HRESULT GetCurrents(int32_t, int32_t, int32_t, const double** i) override {
    // Returns before *i is written: the caller must go by the result, not by the pointer.
    if (currents.empty()) return E_FAIL;
    *i = reinterpret_cast<const double*>(currents.data());
    return S_OK;
  }
  FakeNode* node = nullptr;
  int32_t kind = 0;
  std::vector<double> frequencies;
  std::vector<Complex> voltages, currents;
};

struct FakeEnum : IKSysRFComponentEnum {
  ZOL_FAKE_UNKNOWN
  ZOL_NOT(3) ZOL_NOT(6) HRESULT Reset(int32_t) override {
    next = 0;
    return S_OK;
  }
  HRESULT GetCount(int32_t* n) override {
    *n = static_cast<int32_t>(items.size());
    return S_OK;
  }
  // Hands out one component per call, whatever number is asked for, and does not write the third
  // argument. At the end it returns S_FALSE and leaves *out as it was.
  HRESULT Next(int32_t, IKSysRFComponent** out, int32_t*) override {
    if (next >= items.size()) return S_FALSE;
    *out = items[next++];
    return S_OK;
  }
  std::vector<FakeComponent*> items;
  // The cursor lives as long as the node, so a second walk over the same node finds nothing unless
  // Reset comes first.
  size_t next = 0;
};

struct FakeNode : IKSysRFNodeBudget {
  ZOL_FAKE_UNKNOWN
  ZOL_NOT(3)
  ZOL_NOT(4) ZOL_NOT(7) ZOL_NOT(8) ZOL_NOT(9) ZOL_NOT(10) ZOL_NOT(13)
      ZOL_NOT(14) ZOL_NOT(15) ZOL_NOT(17) HRESULT
      GetBudgetFlags(uint32_t* f) override {
    *f = flags;
    return S_OK;
  }
  HRESULT GetComponents(IKSysRFComponentEnum** e) override {
    *e = &components;
    return S_OK;
  }
  HRESULT GetPortCount(int32_t* n) override {
    *n = static_cast<int32_t>(ports.size());
    return S_OK;
  }
  HRESULT GetPortAt(int32_t i, ZolRFPortId* p) override {
    *p = ports[i];
    return S_OK;
  }
  HRESULT GetEntryCount(int32_t* n) override {
    *n = static_cast<int32_t>(entries.size());
    return S_OK;
  }
  HRESULT GetEntry(int32_t i, IKSysRFBudgetData** e) override {
    *e = entries[i];
    return S_OK;
  }
  uint32_t flags = 0;
  FakeEnum components;
  std::vector<ZolRFPortId> ports;
  std::vector<FakeEntry*> entries;
};

HRESULT FakeComponent::GetNodeBudget(IKSysRFNodeBudget** b) {
  *b = node;
  return S_OK;
}

// Its address, not its value, identifies the block in a port id.
const int kBlock = 0;
const ZolRFPortId kPort{&kBlock, 1};
const Complex kZ0(50.0, 0.0);

TEST(KRFBudgetUtil, PointArithmetic) {
  EXPECT_EQ(U::IncidentVoltage({1, 0}, {0.02, 0}, kZ0), Complex(1, 0));
  // With v = 0 there is no phase to take, so the result is 0 although |v + Z0 i| / 2 would be 25.
  EXPECT_EQ(U::IncidentVoltage({0, 0}, {1, 0}, kZ0), Complex(0, 0));
  // The phase of v, the magnitude of (v + Z0 i) / 2: (2j + 50 * 0.04j) / 2.
  const Complex a = U::IncidentVoltage({0, 2}, {0, 0.04}, kZ0);
  EXPECT_NEAR(a.real(), 0.0, 1e-15);
  EXPECT_NEAR(a.imag(), 2.0, 1e-15);
  const Complex i(0.5, 0.5);
  // |v|^2 = 4 counts in full at 0 Hz and by half at 1 GHz.
  EXPECT_EQ(U::PointPower({2, 0}, nullptr, 0.0), 4.0);
  EXPECT_EQ(U::PointPower({2, 0}, nullptr, 1e9), 2.0);
  // With a current the power is |v conj(i)|: 2 * (0.5 - 0.5j) = 1 - 1j, magnitude sqrt(2), in full
  // at 0 Hz.
  EXPECT_DOUBLE_EQ(U::PointPower({2, 0}, &i, 0.0), std::abs(Complex(1, -1)));
}

TEST(KRFBudgetUtil, IntegratePower) {
  const double f[] = {0.0, 10.0, 20.0};
  const Complex v[] = {std::sqrt(2.0), 2.0, 0.0};
  EXPECT_EQ(U::IntegratePower(0, f, v, nullptr), 0.0);
  // Trapezoids over |v|^2 = 2, 4, 0: (2 + 4) / 2 * 10 = 30, then (4 + 0) / 2 * 10 = 20. Here the
  // values above 0 Hz are not halved, unlike in the single-point case.
  EXPECT_DOUBLE_EQ(U::IntegratePower(2, f, v, nullptr), 30.0);
  EXPECT_DOUBLE_EQ(U::IntegratePower(3, f, v, nullptr), 30.0 + 20.0);
  // One point at a non-zero frequency is halved; at 0 Hz it is not.
  const double f1[] = {1e9};
  EXPECT_DOUBLE_EQ(U::IntegratePower(1, f1, v + 1, nullptr), 2.0);
  EXPECT_DOUBLE_EQ(U::IntegratePower(1, f, v + 1, nullptr), 4.0);
}

TEST(KRFBudgetUtil, FindPortIndex) {
  FakeNode node;
  EXPECT_EQ(U::FindPortIndex(nullptr, kPort), -1);
  EXPECT_EQ(U::FindPortIndex(&node, kPort), -1);
  // Near misses first: the same block with another number, then another address with the same
  // number. Both fields have to match.
  node.ports = {{&kBlock, 0}, {&kPort, 1}, kPort};
  EXPECT_EQ(U::FindPortIndex(&node, kPort), 2);
}

// Each point gives |incident voltage|^2 / Z0, halved above 0 Hz, and the points are summed, not
// integrated over frequency: 1 / 50 / 2 = 0.01 for a 1 V point, twice that for two such points.
TEST(KRFBudgetUtil, EntriesOfModeOne) {
  struct Case {
    const char* what;
    std::vector<double> f;
    std::vector<Complex> v, i;
    double power;
  };
  const Case cases[] = {
      {"1 GHz, no currents", {1e9}, {{1, 0}}, {}, 0.01},
      {"0 Hz, no currents", {0.0}, {{1, 0}}, {}, 0.02},
      // A zero current: that point from the voltage alone.
      {"zero current",
       {1e9, 2e9},
       {{1, 0}, {1, 0}},
       {{0, 0}, {0.02, 0}},
       0.01 + 0.01},
      // Incident voltage 2 (V 1, Z0 I 3): 4 / 50, halved.
      {"current", {1e9}, {{1, 0}}, {{0.06, 0}}, 0.04},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeEntry entry;
    entry.frequencies = c.f;
    entry.voltages = c.v;
    entry.currents = c.i;
    FakeNode node;
    node.ports = {kPort};
    node.entries = {&entry};
    double power = -1;
    ASSERT_TRUE(U::EntryBudgetPower(&node, kPort, kZ0, power));
    EXPECT_DOUBLE_EQ(power, c.power);
  }
}

TEST(KRFBudgetUtil, EntryVoltagesThatFailThrow) {
  FakeEntry entry;
  entry.frequencies = {1e9};
  entry.voltages = {{1, 0}};
  entry.voltageResult = E_FAIL;
  // The node lists no ports, so the exception has to come whether or not kPort is found.
  FakeNode node;
  node.entries = {&entry};
  double power = 0;
  try {
    U::EntryBudgetPower(&node, kPort, kZ0, power);
    ADD_FAILURE() << "no exception";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Could not obtain the RF Budget core voltages!");
  }
}

TEST(KRFBudgetUtil, ComponentsOfModeTwo) {
  FakeNode node;
  node.ports = {kPort};
  FakeComponent dc;
  dc.node = &node;
  dc.frequencies = {0.0};
  dc.voltages = {{1, 0}};
  dc.currents = {{0.02, 0}};
  node.components.items = {&dc};
  // Incident voltage 1, B = 1/50: one point at 0 Hz, doubled.
  double power = 0;
  ASSERT_TRUE(U::ComponentBudgetPower(&node, kPort, kZ0, power));
  EXPECT_DOUBLE_EQ(power, 2 * 0.02);

  // Flag 2 selects the entries instead.
  FakeEntry entry;
  entry.frequencies = {1e9};
  entry.voltages = {{1, 0}};
  node.entries = {&entry};
  node.flags = 2;
  // The component is still on the node and would give 0.04; 0.01 = 1 / 50 / 2 shows that the entry
  // replaces it rather than adding to it.
  ASSERT_TRUE(U::ComponentBudgetPower(&node, kPort, kZ0, power));
  EXPECT_DOUBLE_EQ(power, 0.01);
}

TEST(KRFBudgetUtil, ModeTwoFallsBackToTheComponentSum) {
  // No component has currents: a voltage-only component at 1 GHz with
  // |V|^2 = 1 adds 1 x 0.5 x (1/50) x 0.5; a kind-3 component nothing; a
  // DC-only one |V|^2 / 50 unhalved.
  FakeNode node;
  node.ports = {kPort};
  FakeComponent rf, none, dc;
  for (FakeComponent* c : {&rf, &none, &dc}) c->node = &node;
  rf.frequencies = {1e9};
  rf.voltages = {{0, 1}};
  none.kind = 3;
  none.frequencies = {1e9};
  none.voltages = {{5, 0}};
  dc.kind = 2;
  dc.frequencies = {0.0};
  dc.voltages = {{2, 0}};
  node.components.items = {&rf, &none};
  double power = 0;
  ASSERT_TRUE(U::ComponentBudgetPower(&node, kPort, kZ0, power));
  EXPECT_DOUBLE_EQ(power, 0.005);
  node.components.items = {&rf, &none, &dc};
  // ComponentPowerSum is called directly this time, on a node already walked once: 0.005 + 0.08 =
  // 0.085.
  ASSERT_TRUE(U::ComponentPowerSum(&node, kPort, kZ0, power));
  EXPECT_DOUBLE_EQ(power, 0.005 + 4.0 / 50.0);
  node.components.items = {};
  // Without components there is nothing to sum: both calls report false, and power is not looked
  // at.
  EXPECT_FALSE(U::ComponentBudgetPower(&node, kPort, kZ0, power));
  EXPECT_FALSE(U::ComponentPowerSum(&node, kPort, kZ0, power));
}

}  // namespace
