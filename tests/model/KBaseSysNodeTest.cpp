//===- KBaseSysNodeTest.cpp - Node helpers that need no host ------------===//
#include "model/KBaseSysNode.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <stdexcept>

namespace {

TEST(KBaseSysNode, ConstructionPushesOnTheFrontOfTheList) {
  KBaseSysNode* head = nullptr;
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
  for (const Case& c : cases)
    EXPECT_EQ(KBaseSysNode::UnitsCompatible(c.a, c.b), c.compatible)
        << c.a << " " << c.b;
}

TEST(KBaseSysNode, UnitMismatchTexts) {
  struct Case {
    int32_t direction, own, connected;
    const char* text;
  };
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
      ADD_FAILURE() << "no mismatch for " << c.text;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.text);
    }
  }
  EXPECT_NO_THROW(KBaseSysNode::CheckSignalUnits(1, 11, 13, nullptr));
}

TEST(KBaseSysNode, TextPropertiesSplitAtTheLastMarker) {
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
  for (double bad : {0.0, 1e-31, -1.0}) {
    EXPECT_THROW(n.SetTimeScale(bad), std::runtime_error) << bad;
    EXPECT_THROW(n.SetSampleRateScale(bad), std::runtime_error) << bad;
  }
  EXPECT_EQ(n.TimeScale(), 2.0);
}

}  // namespace
