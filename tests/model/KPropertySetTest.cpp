//===- KPropertySetTest.cpp - Property sets -----------------------------===//
#include "model/KPropertySet.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "factory/common/AssertionLog.h"
#include "model/KSysModelMergeResolver.h"

namespace {

// Checks property sets, in which a name holds either numbers or a text, and the free functions
// that read and write typed values in them. Indexed names such as "_P.<2>." reach values kept
// under a base property, and the push and pop calls use those same values as their stack, so the
// two features share state. Merging passes through a resolver that may keep the existing value.
// ValuesOf and TextOf are the readers for the comparisons; ValuesOf returns a copy, and an empty
// vector when the name is absent or holds text.
std::vector<double> ValuesOf(const KPropertySet& set, const char* name) {
  const double* v = nullptr;
  int32_t n = 0;
  if (!set.GetValues(name, &v, &n)) return {};
  return {v, v + n};
}

std::string TextOf(const KPropertySet& set, const char* name) {
  const char* t = nullptr;
  return set.GetString(name, &t) ? t : "<none>";
}

TEST(KPropertySet, TextAndValuesReplaceEachOther) {
  KPropertySet set;
  double v[] = {1.0, 2.0};
  set.SetValues("_A", v, 2);
  EXPECT_FALSE(set.IsString("_A"));
  set.SetString("_A", "text");
  EXPECT_TRUE(set.IsString("_A"));
  EXPECT_TRUE(ValuesOf(set, "_A").empty());
  set.SetValues("_A", v, 1);
  EXPECT_EQ(TextOf(set, "_A"), "<none>");
  EXPECT_EQ(ValuesOf(set, "_A"), std::vector<double>{1.0});
  // A property set with no values is an (empty) text property.
  set.SetValues("_B", nullptr, 0);
  EXPECT_TRUE(set.IsString("_B"));
  EXPECT_EQ(TextOf(set, "_B"), "");
}

TEST(KPropertySet, NamesIterateInByteOrder) {
  KPropertySet set;
  double one = 1.0;
  for (const char* n : {"_b", "_B", "_a", "Z", "_AB"})
    set.SetValues(n, &one, 1);
  // In byte order 'Z' comes before '_', and capitals come before small letters, so "_B" precedes
  // "_a".
  EXPECT_EQ(set.Names(),
            (std::vector<std::string>{"Z", "_AB", "_B", "_a", "_b"}));
}

TEST(KPropertySet, IndexedNames) {
  struct Case {
    const char* name;
    bool indexed;
    const char* base;
    int32_t index;
  };
  // The digits are read as decimal even with leading zeros, and whatever follows ">." does not
  // affect the result.
  const Case cases[] = {
      {"_P.<12>.", true, "_P", 12},
      {"_P.<12>.rest", true, "_P", 12},
      {"_P.<007>.", true, "_P", 7},
      {"_P.<12>", false, "", 0},  // must continue with ">."
      {"_P.<>.", false, "", 0},   // digits required
      {"_P.<1a>.", false, "", 0},
      {"_P.12.", false, "", 0},
  };
  for (const Case& c : cases) {
    std::string base;
    int32_t index = -1;
    EXPECT_EQ(KPropertySet::ParseIndexedName(c.name, base, index), c.indexed)
        << c.name;
    if (c.indexed) {
      EXPECT_EQ(base, c.base) << c.name;
      EXPECT_EQ(index, c.index) << c.name;
    }
  }
}

TEST(KPropertySet, IndexedValuesAreFoundThroughTheirBase) {
  KPropertySet set;
  double a = 3.0, b = 4.0;
  // Index 2 is stored before index 1 exists, so the indexes need not arrive in order.
  set.SetValues("_P.<2>.", &b, 1);
  set.SetValues("_P.<1>.", &a, 1);
  // The base is created empty; the indexed values are reached by name.
  EXPECT_TRUE(set.IsString("_P"));
  EXPECT_EQ(ValuesOf(set, "_P.<1>."), std::vector<double>{3.0});
  // The text after ">." is ignored in the lookup, so this finds the value stored as "_P.<2>.".
  EXPECT_EQ(ValuesOf(set, "_P.<2>.x"), std::vector<double>{4.0});
  EXPECT_FALSE(set.Has("_P.<3>."));
  // Indexed values belong to their base and are not counted as properties of their own.
  EXPECT_EQ(set.Count(), 1);
  set.SetString("_P.<2>.", "two");
  EXPECT_EQ(TextOf(set, "_P.<2>."), "two");
}

TEST(KPropertySet, PushAndPopRestoreInOrder) {
  KPropertySet set;
  double v1 = 1.0, v2 = 2.0;
  set.PushValues("_X", &v1, 1);  // absent: just set
  set.PushValues("_X", &v2, 1);
  set.PushString("_X", "three");
  // Three pushes leave "three" as the current value, with 2.0 and 1.0 saved beneath it.
  EXPECT_EQ(TextOf(set, "_X"), "three");
  // The stack doubles as indexed values: 1 the most recent save.
  EXPECT_EQ(ValuesOf(set, "_X.<1>."), std::vector<double>{2.0});
  EXPECT_EQ(ValuesOf(set, "_X.<2>."), std::vector<double>{1.0});
  EXPECT_TRUE(set.Pop("_X"));
  EXPECT_EQ(ValuesOf(set, "_X"), std::vector<double>{2.0});
  // The pop took the save at index 1, so the older one moves up from index 2 to index 1.
  EXPECT_EQ(ValuesOf(set, "_X.<1>."), std::vector<double>{1.0});
  EXPECT_TRUE(set.Pop("_X"));
  EXPECT_EQ(ValuesOf(set, "_X"), std::vector<double>{1.0});
  EXPECT_TRUE(set.Pop("_X"));  // nothing saved: removes the property
  EXPECT_FALSE(set.Has("_X"));
  // The property is gone already, which is why this pop reports false where the one before
  // reported true.
  EXPECT_FALSE(set.Pop("_X"));
}

TEST(KPropertySet, PopMatchingUsesWildcards) {
  KPropertySet set;
  double v = 1.0, w = 2.0;
  for (const char* n : {"_BER.A", "_BER.B", "_SRC"}) {
    // Every name starts at 1.0 with 2.0 pushed on top, so a value back at 1.0 shows which names
    // were popped.
    set.SetValues(n, &v, 1);
    set.PushValues(n, &w, 1);
  }
  set.PopMatching("_BER.*");
  EXPECT_EQ(ValuesOf(set, "_BER.A"), std::vector<double>{1.0});
  EXPECT_EQ(ValuesOf(set, "_BER.B"), std::vector<double>{1.0});
  EXPECT_EQ(ValuesOf(set, "_SRC"), std::vector<double>{2.0});
}

TEST(KPropertySet, MergeFromTakesLaterValuesButChecksTimeSteps) {
  KSysModelMergeResolver resolver;
  KPropertySet a, b;
  // The two time steps differ by one part in 10^11, which the resolver treats as equal, though the
  // exact comparison below can still tell them apart.
  double t1 = 1e-9, t2 = 1.00000000001e-9, m4 = 4, m8 = 8;
  a.SetValues("_TSTEP", &t1, 1);
  a.SetValues("_ALPHSZ", &m4, 1);
  a.SetString("_SRC", "first");
  b.SetValues("_TSTEP", &t2, 1);
  b.SetValues("_ALPHSZ", &m8, 1);
  b.SetString("_SRC", "second");
  a.MergeFrom(b, &resolver);
  // Equal time steps keep the first value; other numbers and texts take
  // the later one (default options 8).
  EXPECT_EQ(ValuesOf(a, "_TSTEP"), std::vector<double>{1e-9});
  EXPECT_EQ(ValuesOf(a, "_ALPHSZ"), std::vector<double>{8.0});
  EXPECT_EQ(TextOf(a, "_SRC"), "second");
  // Without a resolver every value is replaced.
  KPropertySet c;
  c.MergeFrom(b, nullptr);
  EXPECT_EQ(ValuesOf(c, "_TSTEP"), std::vector<double>{t2});
}

TEST(KPropertySet, FreeGetters) {
  KPropertySet set;
  struct Case {
    double value;
    bool ok;
    int32_t expected;
  };
  // Half away from zero; the int32 range bounds the value.
  const Case cases[] = {{2.5, true, 3},
                        {-2.5, true, -3},
                        {2147483647.0, true, INT32_MAX},
                        {-2147483648.0, true, INT32_MIN},
                        {2147483648.0, false, 0},
                        {3e9, false, 0}};
  for (const Case& c : cases) {
    // The same name is reused, so each value replaces the one from the previous case.
    set.SetValues("_N", &c.value, 1);
    int32_t out = 0;
    EXPECT_EQ(GetIntValue(set, "_N", out), c.ok) << c.value;
    if (c.ok) {
      EXPECT_EQ(out, c.expected) << c.value;
    }
  }
  std::string text;
  set.SetString("_T", "abc");
  EXPECT_TRUE(GetStringValue(set, "_T", text));
  EXPECT_EQ(text, "abc");
  // "_N" holds a number, and the getter does not convert it to text.
  EXPECT_FALSE(GetStringValue(set, "_N", text));
}

TEST(KPropertySet, GetValueOfATextIsReported) {
  zol::common::ClearAssertions();
  KPropertySet set;
  set.SetString("_T", "x");
  // Any start value other than 0 would do; it has to survive the failed read unchanged.
  double v = 7.0;
  EXPECT_FALSE(GetValue(set, "_T", v));
  EXPECT_EQ(v, 7.0);
  auto log = zol::common::TakeAssertions();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].expression, "valuesCount > 0");
  // GetString needs somewhere to store its result; a null place is reported and refused, even
  // though the text exists.
  const char** none = nullptr;
  EXPECT_FALSE(set.GetString("_T", none));
  log = zol::common::TakeAssertions();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].expression, "str_prop != 0");
}

TEST(KPropertySet, AlphabetSizeAndBitWidth) {
  struct Case {
    int32_t m;
    double bits;
  };
  // Smallest b >= 1 with 2^b >= M.
  const Case cases[] = {{2, 1}, {3, 2}, {4, 2}, {5, 3}, {2147483647, 31}};
  // For M = 5, two bits give 4 and are too few, so 3 is stored. For 2147483647, 30 bits reach only
  // 1073741824, which makes it 31.
  for (const Case& c : cases) {
    KPropertySet set;
    SetAlphabetSize(set, c.m);
    EXPECT_EQ(ValuesOf(set, "_BITW"), std::vector<double>{c.bits}) << c.m;
    int32_t m = 0;
    EXPECT_TRUE(GetAlphabetSize(set, m));
    EXPECT_EQ(m, c.m);
  }
  KPropertySet set;
  // The inner handler checks the text and then throws again, because EXPECT_THROW must still see
  // the exception to check its type.
  EXPECT_THROW(
      {
        try {
          SetAlphabetSize(set, 1);
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "Alphabet size must be >= 2 and <= 2^31");
          throw;
        }
      },
      std::runtime_error);
  SetBitWidth(set, 30);
  int32_t m = 0;
  // With the stored size removed, it has to be worked out from the bit width: 2^30 = 1073741824.
  set.Remove("_ALPHSZ");
  EXPECT_TRUE(GetAlphabetSize(set, m));
  EXPECT_EQ(m, 1073741824);
  double zero = 0;
  // A width of 0 gives no valid size, since 2^0 = 1 is below the minimum of 2. The getter returns
  // false, or throws when its last argument is true.
  set.SetValues("_BITW", &zero, 1);
  EXPECT_FALSE(GetAlphabetSize(set, m));
  EXPECT_THROW(GetAlphabetSize(set, m, true), std::runtime_error);
  // 0 bits would mean an alphabet of one symbol, and 2^32 does not fit an int32.
  for (int32_t b : {0, 32})
    EXPECT_THROW(SetBitWidth(set, b), std::runtime_error) << b;
}

}  // namespace
