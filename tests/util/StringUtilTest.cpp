//===- StringUtilTest.cpp - Formatting, trimming and parsing of text ------===//
#include "util/StringUtil.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "factory/common/AssertionLog.h"

namespace zol::util {
namespace {

// Runs the text helpers mostly over tables of inputs and expected results, covering formatting,
// number conversion, trimming, quoting, parsing, tolerant comparison and list splitting. The tests
// share one assertion log, which SetUp clears so that entries from an earlier test cannot leak in.
// A test that breaks a precondition on purpose first calls ExpectAssertions with an empty list,
// proving the ordinary cases silent, then makes the bad call and names the one expression it must
// log. Output arguments often start with a marker value, so a result that was appended to, or
// wrongly written on failure, shows up.
class StringUtilTest : public ::testing::Test {
 protected:
  void SetUp() override { common::ClearAssertions(); }
  // Compares in logged order. The size check is an ASSERT because the loop indexes both vectors by
  // the same i; on a mismatch it leaves this helper only, and the calling test goes on.
  void ExpectAssertions(const std::vector<std::string>& expressions) {
    std::vector<common::Assertion> a = common::TakeAssertions();
    ASSERT_EQ(a.size(), expressions.size());
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].expression, expressions[i]);
      EXPECT_EQ(a[i].code, "PF");
    }
  }
};

TEST_F(StringUtilTest, FormatStringGrowsBeyondItsFirstBuffer) {
  // The old content proves that the result replaces the string rather than being added to it.
  std::string out = "old";
  FormatString(out, "%d-%s", 7, "x");
  EXPECT_EQ(out, "7-x");
  // Around and beyond the 1024-byte first buffer.
  for (size_t n : {1022u, 1023u, 1024u, 1025u, 5000u}) {
    // The brackets add two characters, so n = 1022 gives 1024 characters, or 1025 bytes with the
    // terminator: one more than the first buffer holds.
    std::string big(n, 'a');
    FormatString(out, "<%s>", big.c_str());
    EXPECT_EQ(out, "<" + big + ">") << n;
  }
  EXPECT_EQ(FormatString("%.3f|%5s", 1.5, "ab"), "1.500|   ab");
  FormatString(out, "%s", "");
  EXPECT_EQ(out, "");
}

TEST_F(StringUtilTest, IntToString) {
  struct Case {
    int32_t value;
    int radix;
    const char* text;
  };
  // INT_MIN is listed because its magnitude does not fit in an int32_t, so plain negation would
  // overflow. Only radix 10 writes a sign here; -1 in radix 16 shows all 32 bits.
  const Case cases[] = {
      {0, 10, "0"},
      {-42, 10, "-42"},
      {INT_MIN, 10, "-2147483648"},
      {INT_MAX, 10, "2147483647"},
      {255, 16, "ff"},
      {-1, 16, "ffffffff"},  // unsigned pattern
      {5, 2, "101"},
      {35, 36, "z"},
      {8, 8, "10"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IntToString(c.value, c.radix), c.text)
        << c.value << " radix " << c.radix;
  ExpectAssertions({});
  // Radix 1 is outside 2 to 36: the call logs the failed condition and still returns the decimal
  // text.
  EXPECT_EQ(IntToString(-12, 1), "-12");
  ExpectAssertions({"radix >= 2 && radix <= 36"});
}

TEST_F(StringUtilTest, WideToNarrow) {
  EXPECT_EQ(WideToNarrow(L"abc"), "abc");
  EXPECT_EQ(WideToNarrow(L"abcdef", 3), "abc");
  EXPECT_EQ(WideToNarrow(nullptr), "");
  EXPECT_EQ(WideToNarrow(L""), "");
  EXPECT_EQ(WideToNarrow(L"abc", 0), "");
  // One wide character becomes two bytes. The hex escape ends at the s because s is not a hex
  // digit.
  EXPECT_EQ(WideToNarrow(L"\u00b5s"), "\xc2\xb5s");  // UTF-8 of "µs"
}

TEST_F(StringUtilTest, BlanksAndTrimming) {
  const char* text = " \t\n x y";
  // Compares addresses: the result points into the same text, past space, tab, newline and space.
  EXPECT_EQ(SkipBlanks(text), text + 4);
  // The std::string operand forces a comparison of content instead of pointers.
  EXPECT_EQ(SkipBlanks(""), std::string(""));
  EXPECT_EQ(SkipBlanks(nullptr), nullptr);

  struct TrimCase {
    const char* in;
    const char* out;
  };
  for (const TrimCase& c : std::vector<TrimCase>{
           {"  a b \t", "a b"}, {"", ""}, {" \r\n", ""}, {"ab", "ab"}}) {
    std::string s = c.in;
    Trim(s);
    EXPECT_EQ(s, c.out) << "[" << c.in << "]";
  }

  struct CharsCase {
    const char* in;
    const char* chars;
    int side;
    bool once;
    const char* out;
  };
  // The characters form a set, so "{}" strips either brace, not the pair as a unit. With once set,
  // each chosen end loses at most one character.
  const CharsCase cases[] = {
      {"\"\"ab\"\"", "\"", kTrimStart, false, "ab\"\""},
      {"\"\"ab\"\"", "\"", kTrimEnd, false, "\"\"ab"},
      {"\"\"ab\"\"", "\"", kTrimBoth, false, "ab"},
      {"\"\"ab\"\"", "\"", kTrimBoth, true, "\"ab\""},
      {"{x}", "{}", kTrimBoth, false, "x"},
      {"{}", "{}", kTrimBoth, true, ""},
      {"abc", "", kTrimBoth, false, "abc"},
  };
  for (const CharsCase& c : cases) {
    std::string s = c.in;
    TrimChars(s, c.chars, c.side, c.once);
    EXPECT_EQ(s, c.out) << c.in << " side " << c.side << " once " << c.once;
  }
  ExpectAssertions({});
  // An empty set was accepted silently above; a null one is logged and leaves the text as it was.
  std::string s = "xx";
  TrimChars(s, nullptr, kTrimBoth, false);
  EXPECT_EQ(s, "xx");
  ExpectAssertions({"chars!=0"});
}

TEST_F(StringUtilTest, EnsureQuoted) {
  struct Case {
    const char* in;
    bool force;
    const char* out;
  };
  // Outer blanks go first, then only the missing quote is added at each end. With force, a pair is
  // added even around text already quoted.
  const Case cases[] = {
      {"  a b ", false, "\"a b\""}, {"\"a\"", false, "\"a\""},
      {"\"a", false, "\"a\""},      {"a\"", false, "\"a\""},
      {"\"", false, "\"\""},  // one quote is not a closed text
      {"", false, "\"\""},          {"   ", false, "\"\""},
      {"\"a\"", true, "\"\"a\"\""},
  };
  for (const Case& c : cases) {
    std::string s = c.in;
    EnsureQuoted(s, c.force);
    EXPECT_EQ(s, c.out) << "[" << c.in << "] force " << c.force;
  }
}

TEST_F(StringUtilTest, ParseLong) {
  struct Case {
    const char* text;
    int base;
    bool ok;
    long value;
    // On success this lies just after the digits, before trailing blanks: 3 for " 42 ". On failure
    // it marks where reading stopped, as 2 in "12abc".
    int end;  // offset of the end position
  };
  const Case cases[] = {
      {" 42 ", 10, true, 42, 3},
      {"-7\t\n", 10, true, -7, 2},
      {"+9", 10, true, 9, 2},
      {"0x1F", 16, true, 31, 4},
      {"0x1F", 0, true, 31, 4},
      {"017", 0, true, 15, 3},  // octal by its prefix
      {"017", 10, true, 17, 3},
      {"12abc", 10, false, 0, 2},
      {"1 2", 10, false, 0, 1},
      {"", 10, false, 0, 0},
      {"   ", 10, false, 0, 3},
      {"+", 10, false, 0, 0},
      {"abc", 10, false, 0, 0},
  };
  for (const Case& c : cases) {
    // A failed parse must leave this value alone; the 0 in the failing rows is never compared.
    long value = -999;
    // The subtraction below needs a valid pointer, so the end must be set on failure too.
    const char* end = nullptr;
    EXPECT_EQ(ParseLong(c.text, value, c.base, &end), c.ok) << c.text;
    EXPECT_EQ(value, c.ok ? c.value : -999) << c.text;
    EXPECT_EQ(end - c.text, c.end) << c.text;
  }
  long v = 0;
  EXPECT_FALSE(ParseLong(nullptr, v));
}

TEST_F(StringUtilTest, ParseDouble) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  };
  // In "0x1p3" the decimal reading stops at x and the integer one at p, so neither takes the whole
  // text.
  const Case cases[] = {
      {"1.5e3", true, 1500},
      {" -0.25 \t", true, -0.25},
      {".5", true, 0.5},
      {"5.", true, 5},
      {"1E-3", true, 1e-3},
      {"0x10", true, 16},  // by ParseLong with base 0
      {"0X1f ", true, 31},
      {"010", true, 10},  // decimal first: a leading zero is not octal
      {"1e", false, 0},
      {"12abc", false, 0},
      {"1.5.2", false, 0},
      {"", false, 0},
      {"  ", false, 0},
      {".", false, 0},
      {"-", false, 0},
      {"inf", false, 0},
      {"nan", false, 0},
      {"0x1p3", false, 0},  // no hexadecimal fractions
  };
  for (const Case& c : cases) {
    double value = -999;
    EXPECT_EQ(ParseDouble(c.text, value), c.ok) << c.text;
    EXPECT_DOUBLE_EQ(value, c.ok ? c.value : -999) << c.text;
  }
  const char* text = "2.5  ";
  const char* end = nullptr;
  double value = 0;
  EXPECT_TRUE(ParseDouble(text, value, &end));
  EXPECT_EQ(end, text + 3);
}

TEST_F(StringUtilTest, ApproxEqual) {
  struct Case {
    double a, b, tolerance;
    bool equal;
  };
  // Equal mantissas are not enough: 2 is 0.5*2^2 and 4 is 0.5*2^3, yet they differ. Comparing
  // mantissas makes the tolerance relative, so the pair near 1e-6 behaves like the one near 1.
  const Case cases[] = {
      {1, 1, 0, true},
      {1, 1 + 1e-11, 0, true},  // mantissas differ by 5e-12 < 1e-10
      {1, 1 + 1e-9, 0, false},  // by 5e-10
      {1e-6, 1e-6 * (1 + 1e-11), 0, true},
      // Exponents one apart: 1.0 = 0.5*2^1 against 0.99999999999990*2^0.
      {1.0, 0.9999999999999, 0, true},
      {0.9999999999999, 1.0, 0, true},
      {2, 4, 0, false},
      {-1, 1, 0, false},
      {0, 1e-310, 0, true},  // both below DBL_MIN
      {0, 1e-300, 0, false},
      {1, 1.001, 0.01, true},  // mantissas 0.5 and 0.5005
      {1, 1.1, 0.01, false},
      {1, 1 + 1e-9, -1, false},  // tolerance <= 0 is 1e-10
  };
  for (const Case& c : cases)
    EXPECT_EQ(ApproxEqual(c.a, c.b, c.tolerance), c.equal)
        << c.a << " vs " << c.b << " within " << c.tolerance;
}

TEST_F(StringUtilTest, SplitList) {
  using Items = std::vector<std::string>;
  struct Case {
    const char* text;
    bool quoted;
    Items items;
  };
  // An empty item between commas is kept, but a trailing comma adds none. A closing brace ends the
  // list, which drops the b of "a}b".
  const std::vector<Case> cases = {
      {"Time, Re ,Im", false, {"Time", "Re", "Im"}},
      {"\"Time, Re ,Im\"", true, {"Time", "Re", "Im"}},
      {"Time, Re ,Im", true, {"Time", "Re", "Im"}},
      {"  {  1, 2 ,3 }  ", false, {"1", "2", "3"}},
      {"", false, {}},
      {"{}", false, {}},
      {"\"\"", true, {}},
      {"a,,b", false, {"a", "", "b"}},
      {"a,", false, {"a"}},
      {"a}b", false, {"a"}},
      {"\"a\\,b, c\\\"d\"", true, {"a,b", "c\"d"}},  // escapes when quoted
      {"a\\,b", false, {"a\\", "b"}},                // not when unquoted
  };
  for (const Case& c : cases) {
    Items items = {"stale"};
    SplitList(c.text, c.quoted, items);
    EXPECT_EQ(items, c.items) << c.text << (c.quoted ? " quoted" : "");
  }
  Items items = {"stale"};
  SplitList(std::string("x, y"), false, items);
  EXPECT_EQ(items, (Items{"x", "y"}));
  // Null text empties the list instead of leaving x and y from the call before.
  SplitList(nullptr, false, items);
  EXPECT_TRUE(items.empty());
}

}  // namespace
}  // namespace zol::util
