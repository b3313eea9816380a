//===- KBaseSysNodeTest.cpp - Nodes on their own and on fake data nodes -===//
#include "model/KBaseSysNode.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <complex>
#include <functional>
#include <stdexcept>

#include "FakeHost.h"
#include "factory/common/AssertionLog.h"
#include "model/KBaseInputFIFO.h"
#include "model/KBaseOutputFIFO.h"
#include "model/KInputSysNode.h"
#include "model/KOutputSysNode.h"
#include "model/KPropertySet.h"

namespace {

// Checks nodes on their own and attached to a fake data node, whose `read` entries, `unitKind` and
// ports supply what a host would. An attached test fills the fake first, constructs the node on a
// local list head, calls Attach, sets the scales if the case needs them, and then compares
// results, thrown texts or logged assertions. The assertion log outlives a single test, so tests
// that count its entries clear it first and take it afterwards. ThrownText turns an exception into
// a comparable string: the text of a std::runtime_error, or "" if the callable returns normally,
// while other exception types pass through.
std::string ThrownText(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

TEST(KBaseSysNode, ConstructionPushesOnTheFrontOfTheList) {
  KBaseSysNode* head = nullptr;
  // The three are initialised from left to right, and each constructor moves `head` to its own
  // node, so the list reads c, b, a.
  KBaseSysNode a(0, head), b(1, head), c(2, head);
  ASSERT_EQ(head, &c);
  EXPECT_EQ(c.Next(), &b);
  EXPECT_EQ(b.Next(), &a);
  EXPECT_EQ(a.Next(), nullptr);
}

TEST(KBaseSysNode, UnitCompatibility) {
  struct Case {
    int32_t a, b;
    bool compatible;
  };
  // Equal, either scalar (15), or power (11) with power in dB (12) or the
  // second power code (13).
  const Case cases[] = {{8, 8, true},   {8, 15, true},  {15, 3, true},
                        {11, 12, true}, {13, 11, true}, {12, 13, false},
                        {0, 8, false},  {16, 9, false}};
  // The relation is not transitive: 12 and 13 each match 11 but not each other, so two units
  // cannot be compared by way of a third.
  for (const Case& c : cases)
    EXPECT_EQ(KBaseSysNode::UnitsCompatible(c.a, c.b), c.compatible)
        << c.a << " " << c.b;
}

TEST(KBaseSysNode, UnitMismatchTexts) {
  struct Case {
    int32_t direction, own, connected;
    const char* text;
  };
  // The direction picks the verb: 1 gives "expects", 2 "outputs" and 0 "requires". The second code
  // names the node's own unit and the third that of the connected signal.
  const Case cases[] = {
      {1, 8, 0, "The node expects time, but is connected to frequency signal."},
      {2, 12, 9,
       "The node outputs power in dB, but is connected to voltage "
       "signal."},
      {0, 7, 16,
       "The node requires angle, but is connected to a text "
       "signal."},
  };
  for (const Case& c : cases) {
    // Without a model the mismatch is thrown instead of warned.
    try {
      KBaseSysNode::CheckSignalUnits(c.direction, c.own, c.connected, nullptr);
      // Reached only if the call returns normally; without this line a missing exception would let
      // the case pass unnoticed.
      ADD_FAILURE() << "no mismatch for " << c.text;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.text);
    }
  }
  // Power against the second power code is compatible, so the call returns quietly even though
  // there is no model to take a warning.
  EXPECT_NO_THROW(KBaseSysNode::CheckSignalUnits(1, 11, 13, nullptr));
}

TEST(KBaseSysNode, TextPropertiesSplitAtTheLastMarker) {
  // A single value of -DBL_MAX marks a property as text; the text itself travels inside the stored
  // name, after ".#".
  const double text = -DBL_MAX, number = 1.0;
  struct Case {
    const char* stored;
    const double* value;
    bool isText;
    const char* name;
    const char* content;
  };
  const Case cases[] = {
      {"_SRC.#A", &text, true, "_SRC", "A"},
      {"_SRC.#", &text, true, "_SRC", ""},
      // A queue name: the text is after the last ".#".
      {"_QUE.DSRC.#0A1B2C3D.#00FF1234.#", &text, true,
       "_QUE.DSRC.#0A1B2C3D.#00FF1234", ""},
      {"_SRC.#A", &number, false, "", ""},  // no text marker
      {"_SRC#A", &text, false, "", ""},     // no ".#"
  };
  for (const Case& c : cases) {
    std::string name, content;
    EXPECT_EQ(
        KBaseSysNode::SplitTextProperty(c.stored, 1, c.value, name, content),
        c.isText)
        << c.stored;
    // The two outputs are compared only after a successful split; what they hold after a refusal
    // is left open here.
    if (c.isText) {
      EXPECT_EQ(name, c.name);
      EXPECT_EQ(content, c.content);
    }
  }
}

TEST(KBaseSysNode, ScalesMustBeAboveZero) {
  KBaseSysNode* head = nullptr;
  KBaseSysNode n(0, head);
  n.SetTimeScale(2.0);
  n.SetSampleRateScale(0.5);
  EXPECT_EQ(n.TimeScale(), 2.0);
  EXPECT_EQ(n.SampleRateScale(), 0.5);
  // 1e-31 is positive but still refused, so the lower limit lies slightly above zero rather than
  // at it.
  for (double bad : {0.0, 1e-31, -1.0}) {
    EXPECT_THROW(n.SetTimeScale(bad), std::runtime_error) << bad;
    EXPECT_THROW(n.SetSampleRateScale(bad), std::runtime_error) << bad;
  }
  // The refused calls must leave the earlier scale in place.
  EXPECT_EQ(n.TimeScale(), 2.0);
}

TEST(KBaseSysNode, IntPropertiesRoundHalfAwayFromZero) {
  struct Case {
    double value;
    bool ok;
    int32_t rounded;
  };
  // The lowest int32, -2147483648, is refused here, whereas the free GetIntValue for property sets
  // accepts it.
  const Case cases[] = {{2.5, true, 3},
                        {-2.5, true, -3},
                        {2.49, true, 2},
                        {-0.4, true, 0},
                        {2147483647.0, true, 2147483647},
                        {3e9, false, 0},
                        {-2147483648.0, false, 0}};
  for (const Case& c : cases) {
    fakehost::DataNode data;
    data.read = {{"_SIGPRIO", 1, &c.value}};
    KBaseSysNode* head = nullptr;
    KBaseSysNode node(0, head);
    node.Attach(nullptr, &data);
    // The odd start value proves that a result of 0, as for -0.4, was really written.
    int32_t v = -99;
    EXPECT_EQ(node.GetIntProperty("_SIGPRIO", v, false), c.ok) << c.value;
    if (c.ok) {
      EXPECT_EQ(v, c.rounded) << c.value;
    } else {
      // The last argument chooses how a bad value is reported: false returns false, true throws.
      EXPECT_EQ(ThrownText([&] { node.GetIntProperty("_SIGPRIO", v, true); }),
                "Propagated property _SIGPRIO is not a integer");
    }
  }
}

TEST(KBaseSysNode, NullDataNodeIsAHostFault) {
  zol::common::ClearAssertions();
  KBaseSysNode* head = nullptr;
  KBaseSysNode base(0, head);
  KInputSysNode in(1, head);
  KOutputSysNode out(2, head);
  KBaseInputFIFO inFifo(3, head);
  KBaseOutputFIFO outFifo(4, head);
  // Attach answers true even without a data node; the fault shows up only in the assertion log.
  EXPECT_TRUE(base.Attach(nullptr, nullptr));
  EXPECT_TRUE(in.Attach(nullptr, nullptr));
  EXPECT_TRUE(out.Attach(nullptr, nullptr));
  EXPECT_TRUE(inFifo.Attach(nullptr, nullptr));
  EXPECT_TRUE(outFifo.Attach(nullptr, nullptr));
  // After the failed attach the nodes still have to answer queries, with a null port and an index
  // of -1.
  EXPECT_EQ(in.Port(), nullptr);
  EXPECT_EQ(in.GetInputNodeIndex(), -1);
  EXPECT_EQ(out.GetOutputNodeIndex(), -1);
  EXPECT_EQ(inFifo.Port(), nullptr);
  auto log = zol::common::TakeAssertions();
  ASSERT_EQ(log.size(), 5u);
  // "CF" comes with bad data from the host side; the next test sees "PF" for a null pointer passed
  // in by the calling code.
  for (const auto& a : log) {
    EXPECT_EQ(a.expression, "data_node");
    EXPECT_EQ(a.code, "CF");
  }
}

TEST(KBaseSysNode, NullValuesWithACountAreReportedNotRead) {
  zol::common::ClearAssertions();
  fakehost::DataNode data;
  KBaseSysNode* head = nullptr;
  KBaseSysNode node(0, head);
  node.Attach(nullptr, &data);
  node.SetComplexProperty("_C", nullptr, 2);
  node.SetIntProperties("_I", nullptr, 3);
  // Both calls must stop before anything reaches the data node.
  EXPECT_TRUE(data.written.empty());
  auto log = zol::common::TakeAssertions();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].expression, "(count==0) || (values != 0)");
  EXPECT_EQ(log[0].code, "PF");
  // Zero values with a null pointer are an empty property.
  node.SetIntProperties("_I", nullptr, 0);
  // `written` holds just this one name, so the empty property was written and the two refused
  // calls left nothing behind.
  EXPECT_EQ(data.written, std::vector<std::string>{"_I"});
  EXPECT_TRUE(zol::common::TakeAssertions().empty());
}

TEST(KBaseSysNode, MergeSkipsHostEntriesWithoutValues) {
  // A host entry with a count but no values is skipped on each special
  // path (_PTYPE, scaled time steps, scaled samples per symbol); the rest
  // is merged.
  zol::common::ClearAssertions();
  fakehost::InputPort port;
  fakehost::DataNode data;
  data.input = &port;
  const double one = 1.0, step = 1e-6;
  // _TSTEP appears twice on purpose: skipping the entry without values must not keep the later,
  // valid one from being merged.
  data.read = {{"_PTYPE", 1, nullptr},  {"_TSTEP", 1, nullptr},
               {"_STSTEP", 1, nullptr}, {"_SMPSYM", 1, nullptr},
               {"_OTHER", 2, nullptr},  {"_KEEP", 1, &one},
               {"_TSTEP", 1, &step}};
  KBaseSysNode* head = nullptr;
  KInputSysNode node(0, head);
  node.Attach(nullptr, &data);
  // Factors other than 1, so that the time step and sample rate entries have real scaling to go
  // through.
  node.SetTimeScale(2.0);
  node.SetSampleRateScale(4.0);
  KPropertySet set;
  EXPECT_TRUE(node.MergePropertySet(set, nullptr));
  auto log = zol::common::TakeAssertions();
  // One report for each of the five null entries above; the two valid entries add none.
  ASSERT_EQ(log.size(), 5u);
  for (const auto& a : log) {
    EXPECT_EQ(a.expression, "(count==0) || (values != 0)");
    EXPECT_EQ(a.code, "CF");
  }
  double v = 0;
  EXPECT_TRUE(GetValue(set, "_KEEP", v));
  EXPECT_TRUE(GetValue(set, "_TSTEP", v));
  EXPECT_DOUBLE_EQ(v, 2e-6);  // 1 us x time scale 2
  // With null output pointers GetValues serves as a plain test for presence.
  EXPECT_FALSE(set.GetValues("_STSTEP", nullptr, nullptr));
  EXPECT_FALSE(set.GetValues("_OTHER", nullptr, nullptr));
}

TEST(KBaseSysNode, MalformedPropagatedPropertiesThrow) {
  const double two[] = {1e-6, 2e-6}, negative = -1.0, huge = 3e9;
  struct Case {
    const char* name;
    int32_t count;
    const double* values;
    const char* error;
  };
  // The two types fail on their value, -1 being negative and 3e9 beyond int32; the other three
  // fail on having two elements where one is allowed.
  const Case cases[] = {
      {"_PTYPE", 1, &negative, "Propagated parameter type invalid"},
      {"_PTYPE", 1, &huge, "Propagated parameter type invalid"},
      {"_TSTEP", 2, two,
       "Node::MergePropertySet(): Time Step property must be 1 element"},
      {"_STSTEP", 2, two,
       "Node::MergePropertySet(): Secondary Time Step property must be 1 "
       "element"},
      {"_SMPSYM", 2, two,
       "Node::MergePropertySet(): Sample Rate property must be 1 element"},
  };
  for (const Case& c : cases) {
    fakehost::InputPort port;
    fakehost::DataNode data;
    data.input = &port;
    data.read = {{c.name, c.count, c.values}};
    KBaseSysNode* head = nullptr;
    KInputSysNode node(0, head);
    node.Attach(nullptr, &data);
    node.SetTimeScale(2.0);
    node.SetSampleRateScale(2.0);
    KPropertySet set;
    EXPECT_EQ(ThrownText([&] { node.MergePropertySet(set, nullptr); }), c.error)
        << c.name;
  }
  // Writing: the same checks on an output's scaled properties.
  const Case writes[] = {
      {"_TSTEP", 2, two,
       "Node::SetProperties(): Time Step property must be 1 element"},
      {"_STSTEP", 2, two,
       "Node::SetProperties(): Secondary Time Step property must be 1 "
       "element"},
      {"_SMPSYM", 2, two,
       "Node::SetProperties(): Sample Rate property must be 1 element"},
  };
  for (const Case& c : writes) {
    fakehost::OutputPort port;
    fakehost::DataNode data;
    data.output = &port;
    KBaseSysNode* head = nullptr;
    KOutputSysNode node(0, head);
    node.Attach(nullptr, &data);
    node.SetTimeScale(2.0);
    node.SetSampleRateScale(2.0);
    KPropertySet set;
    // The set itself accepts two values under these names; the element count is checked only when
    // the node writes them.
    set.SetValues(c.name, c.values, c.count);
    EXPECT_EQ(ThrownText([&] { node.SetProperties(set); }), c.error) << c.name;
  }
}

TEST(KBaseSysNode, PropagatedTypeIsCheckedAgainstTheUnitKind) {
  // No model: the mismatch text is thrown. The type is never merged.
  struct Case {
    int32_t ownUnit;
    double type;
    const char* error;  // "" when compatible
  };
  const Case cases[] = {
      {8, 9.0, "The node expects time, but is connected to voltage signal."},
      {8, 8.4, ""},    // rounds to 8
      {11, 12.0, ""},  // power and power in dB
      {15, 9.0, ""},   // a scalar node takes any signal
  };
  for (const Case& c : cases) {
    fakehost::InputPort port;
    fakehost::DataNode data;
    data.input = &port;
    // The data node supplies the node's own unit, against which the incoming _PTYPE is checked.
    data.unitKind = c.ownUnit;
    data.read = {{"_PTYPE", 1, &c.type}};
    KBaseSysNode* head = nullptr;
    KInputSysNode node(0, head);
    node.Attach(nullptr, &data);
    KPropertySet set;
    // An empty string from ThrownText means that nothing was thrown, so one comparison covers both
    // matching and mismatching cases.
    EXPECT_EQ(ThrownText([&] { node.MergePropertySet(set, nullptr); }), c.error)
        << c.ownUnit << " " << c.type;
    EXPECT_FALSE(set.GetValues("_PTYPE", nullptr, nullptr));
  }
}

}  // namespace
