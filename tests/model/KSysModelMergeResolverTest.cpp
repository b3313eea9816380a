//===- KSysModelMergeResolverTest.cpp - The merge policy ----------------===//
#include "model/KSysModelMergeResolver.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "model/KBaseSysNode.h"
#include "model/KPropertySet.h"

namespace {

/// Two nodes of a block: node list head, indices 0 and 1 (printed 1, 2).
struct TwoNodes {
  // Must stay the first member: both nodes are constructed with it, and members are initialised in
  // declaration order.
  KBaseSysNode* head = nullptr;
  KBaseSysNode first{0, head};
  KBaseSysNode second{1, head};
};

/// Merges `a` from the first node, then `b` from the second; returns the
/// error text ("" when none).
std::string MergeTwo(KSysModelMergeResolver& r, KPropertySet& set,
                     const char* name, double a, double b) {
  TwoNodes nodes;
  // Reset has to leave the options alone: the time-step cases set them beforehand and rely on them
  // here.
  r.Reset();
  try {
    // The node has to be set before its merge, because the report pairs each value with the node
    // it came from. The first merge only fills the empty set; a mismatch can arise in the second
    // alone.
    r.SetCurrentNode(&nodes.first);
    set.MergeValues(name, &a, 1, &r);
    r.SetCurrentNode(&nodes.second);
    set.MergeValues(name, &b, 1, &r);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

// Option 1 or 4 turns the time-step check off, and then the later value wins unless 16 keeps the
// first; option 2 leaves the check on. In the tolerance case the values differ by 1e-11 of their
// size, below 1e-10.
TEST(KSysModelMergeResolver, TimeStepAgreement) {
  struct Case {
    uint32_t options;
    double a, b;
    const char* error;
    double kept;
  };
  const Case cases[] = {
      // Within the mantissa tolerance 1e-10: silent, first value kept.
      {8, 1e-9, 1.00000000001e-9, "", 1e-9},
      // Second node and its value first, then the first node (time text
      // of the shared number formatter).
      {8, 1e-9, 2e-9, "Time steps do not match: node 2=2 ns, node 1=1 ns",
       1e-9},
      {8 | 1, 1e-9, 2e-9, "", 2e-9},  // no time-step check: later wins
      {8 | 4, 1e-9, 2e-9, "", 2e-9},
      {8 | 2, 1e-9, 2e-9, "Time steps do not match: node 2=2 ns, node 1=1 ns",
       1e-9},
      {8 | 1 | 16, 1e-9, 2e-9, "", 1e-9},  // keep the first value
  };
  for (const Case& c : cases) {
    KSysModelMergeResolver r;
    r.SetOptions(c.options);
    KPropertySet set;
    EXPECT_EQ(MergeTwo(r, set, "_TSTEP", c.a, c.b), c.error) << c.options;
    // Read after a throw too: a refused value must not have replaced the first one.
    double v = 0;
    ASSERT_TRUE(GetValue(set, "_TSTEP", v));
    EXPECT_EQ(v, c.kept) << c.options;
  }
}

TEST(KSysModelMergeResolver, CenterFrequencyAgreement) {
  KSysModelMergeResolver r;
  KPropertySet set;
  // No SetOptions call: this check is on by default. Option 2, which does not affect time steps,
  // turns it off below.
  EXPECT_EQ(MergeTwo(r, set, "_BSFRQ", 1e9, 2e9),
            "Center frequencies do not match: node 2=2 GHz, node 1=1 GHz");
  r.SetOptions(8 | 2);
  // A new set, so that the second run starts with no stored frequency.
  KPropertySet set2;
  EXPECT_EQ(MergeTwo(r, set2, "_BSFRQ", 1e9, 2e9), "");
}

TEST(KSysModelMergeResolver, StringMismatchNeedsOptionsWithoutTextBits) {
  TwoNodes nodes;
  KSysModelMergeResolver r;
  r.SetOptions(0);
  KPropertySet set;
  r.SetCurrentNode(&nodes.first);
  set.MergeString("_SRC", "A", &r);
  r.SetCurrentNode(&nodes.second);
  set.MergeString("_SRC", "A", &r);  // equal texts are fine
  try {
    // The message gives the stored text first, the node part the incoming one first.
    set.MergeString("_SRC", "B", &r);
    FAIL() << "no mismatch reported";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(),
                 "String values mismatched: 'A', 'B': node 2=B, node 1=A");
  }
  const char* t = nullptr;
  ASSERT_TRUE(set.GetString("_SRC", &t));
  EXPECT_STREQ(t, "A");
}

// An empty message is replaced by a default text. The node part follows directly after a full
// stop, exclamation mark, colon or space; otherwise a colon and a space go between, as in the
// time-step message.
TEST(KSysModelMergeResolver, MismatchTextSeparators) {
  TwoNodes nodes;
  struct Case {
    const char* message;
    const char* expected;
  };
  const Case cases[] = {
      {"", "Propagated property mismatch: node 2=b, node 1=a"},
      {"Bad.", "Bad.node 2=b, node 1=a"},
      {"Bad!", "Bad!node 2=b, node 1=a"},
      {"Bad:", "Bad:node 2=b, node 1=a"},
      {"Bad ", "Bad node 2=b, node 1=a"},
  };
  for (const Case& c : cases) {
    KSysModelMergeResolver r;
    // No merge is needed: the report names the two nodes set, the current one with the second
    // value.
    r.SetCurrentNode(&nodes.first);
    r.SetCurrentNode(&nodes.second);
    try {
      r.ReportMismatch(c.message, "a", "b");
      ADD_FAILURE() << "nothing thrown for '" << c.message << "'";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.expected);
    }
  }
  // One node only: no node part.
  KSysModelMergeResolver r;
  r.SetCurrentNode(&nodes.first);
  try {
    // The values 1.5 and 2.0 would appear only in a node part, so the text does not show them
    // here.
    r.ReportValueMismatch("Values differ", 1.5, 2.0);
    ADD_FAILURE() << "nothing thrown";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Values differ");
  }
}

/// A policy that only records mismatches instead of throwing.
class RecordingResolver : public KSysModelMergeResolver {
 public:
  // Returns instead of throwing, which the merging code has to cope with.
  void ReportMismatch(const char* message, const char*, const char*) override {
    reported.push_back(message);
  }
  std::vector<std::string> reported;
};

TEST(KSysModelMergeResolver, AReturningMismatchReportStillEndsTheMerge) {
  struct Case {
    const char* name;
    const char* error;
  };
  const Case cases[] = {
      {"_TSTEP", "Time steps do not match"},
      {"_BSFRQ", "Center frequencies do not match"},
      {"_SRC", "String values mismatched: 'A', 'B'"},
  };
  for (const Case& c : cases) {
    // No node is ever set on this resolver, so the text thrown is the bare message.
    RecordingResolver r;
    r.SetOptions(0);
    KPropertySet set;
    std::string thrown;
    try {
      if (std::string(c.name) == "_SRC") {
        set.MergeString(c.name, "A", &r);
        set.MergeString(c.name, "B", &r);
      } else {
        const double a = 1.0, b = 2.0;
        set.MergeValues(c.name, &a, 1, &r);
        set.MergeValues(c.name, &b, 1, &r);
      }
    } catch (const std::runtime_error& e) {
      thrown = e.what();
    }
    // Comparing whole vectors also checks that the override was called exactly once.
    EXPECT_EQ(r.reported, std::vector<std::string>{c.error}) << c.name;
    EXPECT_EQ(thrown, c.error) << c.name;
  }
  RecordingResolver r;
  // The same holds for the numeric report called directly, even with an empty message.
  EXPECT_THROW(r.ReportValueMismatch("", 1.0, 2.0), std::runtime_error);
}

}  // namespace
