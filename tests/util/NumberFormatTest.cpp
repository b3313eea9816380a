//===- NumberFormatTest.cpp - The number formatter ------------------------===//
#include "util/NumberFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "factory/common/AssertionLog.h"
#include "util/StringUtil.h"

namespace zol::util {
namespace {

class NumberFormatTest : public ::testing::Test {
 protected:
  void SetUp() override { common::ClearAssertions(); }
  void ExpectAssertions(const std::vector<std::string>& expressions) {
    std::vector<common::Assertion> a = common::TakeAssertions();
    ASSERT_EQ(a.size(), expressions.size());
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].expression, expressions[i]);
      EXPECT_EQ(a[i].code, "PF");
    }
  }
};

struct GeneralCase {
  double value;
  int maxExp;
  const char* text;
};

TEST_F(NumberFormatTest, GeneralIsPlainInTheMiddleAndEngineeringOutside) {
  const GeneralCase cases[] = {
      {0.0, 3, "0"},
      {-0.0, 3, "0"},
      {0.5, 3, "0.5"},
      {0.01, 3, "0.01"},
      {999, 3, "999"},
      {1000, 3, "1.0e3"},
      {12345, 3, "12.345e3"},
      {0.001, 3, "1.0e-3"},
      {1e-4, 3, "100.0e-6"},
      {1e-9, 3, "1.0e-9"},
      {-2.5e-5, 3, "-25.0e-6"},
      {999999, 6, "999999"},
      {1e6, 6, "1.0e6"},
      {123456789, 3, "123.456789e6"},
      // 15 significant digits, the last one rounded.
      {1.0 / 3.0, 3, "0.333333333333333"},
      {2.0 / 3.0, 3, "0.666666666666667"},
      // 0.1 is 0.1000000000000000055...: 15 digits drop the tail.
      {0.1, 3, "0.1"},
      {-7.25, 3, "-7.25"},
      {1e300, 3, "1.0e300"},
      {5e-324, 3, "4.94065645841247e-324"},  // the smallest subnormal
  };
  for (const GeneralCase& c : cases)
    EXPECT_EQ(FormatGeneral(c.value, c.maxExp, -3), c.text) << c.value;
}

struct NumberCase {
  double value;
  int digits, step, maxExp, minExp, expDigits;
  const char* text;
};

TEST_F(NumberFormatTest, NumberLayouts) {
  const NumberCase cases[] = {
      {1, 4, 1, 0, 0, 0, "1.000e0"},
      {12346, 4, 3, 0, 0, 3, "12.35e+003"},
      {1.5e-11, 3, 3, 0, 0, 3, "15.0e-012"},
      {-1234.5, 5, 1, 0, 0, 0, "-1.2345e3"},
      {0.5, 4, 3, 0, 0, 3, "500.0e-003"},
      {0.5, 4, 1, 0, 0, 0, "5.000e-1"},
      {123000, 3, 3, 0, 0, 0, "123.e3"},   // all digits used, exponent shown
      {12345, 2, 1, 14, -14, 0, "12000"},  // plain, padded with zeros
      {0.00012, 2, 1, 14, -14, 0, "0.00012"},
      {7.7, 0, 1, 14, -14, 0, "8"},  // 0 digits count as 1
      {1.0 / 3.0, 20, 1, 14, -14, 0, "0.333333333333333"},  // 15 at most
      {42, -1, 1, 0, 0, 2, "4.2e+01"},
      // Zero: digits - 1 zeros after the point, exponent when always shown.
      {0, 4, 1, 0, 0, 0, "0.000e0"},
      {0, 4, 3, 0, 0, 3, "0.000e+000"},
      {0, 1, 3, 3, -3, 0, "0"},
      {0, -1, 3, 3, -3, 0, "0"},
      {std::numeric_limits<double>::infinity(), 4, 1, 0, 0, 0, "inf"},
      {-std::numeric_limits<double>::infinity(), 4, 1, 0, 0, 0, "-inf"},
      {std::nan(""), 4, 1, 0, 0, 0, "nan"},
  };
  for (const NumberCase& c : cases)
    EXPECT_EQ(FormatNumber(c.value, c.digits, c.step, c.maxExp, c.minExp,
                           c.expDigits),
              c.text)
        << c.value << " with " << c.digits << " digits";
}

TEST_F(NumberFormatTest, RoundsHalfAwayFromZeroLikeEcvt) {
  // Exact binary ties round up (a correctly rounding printf gives
  // 0.12, 2 and 0.38 here); values just below a tie round down.
  const NumberCase cases[] = {
      {0.125, 2, 1, 14, -14, 0, "0.13"},
      {0.375, 2, 1, 14, -14, 0, "0.38"},
      {2.5, 1, 1, 14, -14, 0, "3"},
      {1.5, 1, 1, 14, -14, 0, "2"},
      {-2.5, 1, 1, 14, -14, 0, "-3"},
      {9.5, 1, 1, 14, -14, 0, "10"},  // carry adds a digit
      {999.5, 3, 1, 14, -14, 0, "1000"},
      {0.15, 1, 1, 14, -14, 0, "0.1"},    // 0.1499999999999999944...
      {2.675, 3, 1, 14, -14, 0, "2.67"},  // 2.67499999999999982...
      {1.0000000000000002, -1, 1, 14, -14, 0, "1"},
  };
  for (const NumberCase& c : cases)
    EXPECT_EQ(FormatNumber(c.value, c.digits, c.step, c.maxExp, c.minExp,
                           c.expDigits),
              c.text)
        << c.value;

  int point = 0;
  EXPECT_EQ(EcvtDigits(0.125, 2, point), "13");
  EXPECT_EQ(point, 0);
  EXPECT_EQ(EcvtDigits(99.96, 3, point), "100");
  EXPECT_EQ(point, 3);
  // Beyond 17 significant digits the digits are zeros.
  EXPECT_EQ(EcvtDigits(0.1, 20, point), "10000000000000001000");
  EXPECT_EQ(point, 0);
}

TEST_F(NumberFormatTest, LimitsAreReportedAndClamped) {
  // maxPlainExp 20 -> 14: 1e20 has 21 integer digits and gets an exponent.
  EXPECT_EQ(FormatNumber(1e20, -1, 3, 20, -3, 0), "100.0e18");
  ExpectAssertions({"maxPlainExp <= 14"});
  // minPlainExp -20 -> -14: 1e-15 is below the plain range.
  EXPECT_EQ(FormatNumber(1e-15, -1, 3, 3, -20, 0), "1.0e-15");
  ExpectAssertions({"minPlainExp >= -14"});
  EXPECT_EQ(FormatNumber(1234, 3, 0, 0, 0, 0), "1.23e3");  // step 0 -> 1
  ExpectAssertions({"expStep >= 1"});
}

struct FixedCase {
  double value;
  int decimals;
  const char* text;
};

TEST_F(NumberFormatTest, Fixed) {
  const FixedCase cases[] = {
      {3.14159, 2, "3.14"},
      {0.0006, 3, "0.001"},
      {2.4, 0, "2"},
      {1.5, -1, "1.5"},
      {-0.0001, 2, "0.00"},  // rounds to zero: no sign
      {-0.004, 2, "0.00"},
      {0.0, 3, "0.000"},
      {0.0, 0, "0"},
      {0.0, -1, "0"},
      {2.5, 0, "3"},  // a tie rounds away from zero
      {-2.5, 0, "-3"},
      {0.125, 2, "0.13"},
      {0.5, 0, "1"},
      {0.4, 0, "0"},
      {9.999, 2, "10.00"},
      {-0.005, 2, "-0.01"},  // 0.005000000000000000104...
      {2.0, -1, "2"},
      {7.0, 3, "7.000"},
      {1e20, 2, "100000000000000000000.00"},
      // 17 significant digits, then zeros, cut at 30 decimals.
      {0.1, -1, "0.10000000000000001"},
      {123.456, 40, "123.456000000000000000000000000000"},
      {std::nan(""), 2, "nan"},
  };
  for (const FixedCase& c : cases)
    EXPECT_EQ(FormatFixed(c.value, c.decimals), c.text)
        << c.value << " with " << c.decimals;
}

TEST_F(NumberFormatTest, ColumnStyles) {
  struct Case {
    double value;
    int style, digits;
    char letter;
    const char* text;
  };
  const Case cases[] = {
      {1234567, 0, 6, 'e', "1.234567e6"},  // general, plain up to 6 digits
      {123456, 0, 6, 'e', "123456"},
      {1234.5, 1, 3, 'e', "1.23e3"},  // scientific
      {1e4, 1, 2, 'E', "1.0E4"},
      {0.5, 2, 4, 'e', "500.0e-003"},  // engineering, 3 exponent digits
      {2.5, 3, 2, 'e', "2.50"},        // fixed
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatStyled(c.value, c.style, c.digits, c.letter), c.text)
        << c.value << " style " << c.style;
  ExpectAssertions({});
  // An unknown style is general with the default range and letter.
  EXPECT_EQ(FormatStyled(1e4, 7, 2, 'E'), "10.0e3");
  ExpectAssertions({"style >= 0 && style <= 3"});
}

TEST_F(NumberFormatTest, ValuesWithUnits) {
  struct Case {
    double value;
    bool frequency;
    const char* text;
  };
  const Case cases[] = {
      {2.5e6, true, "2.5 MHz"},
      {-2.5e6, true, "-2.5 MHz"},
      {0.5, true, "0.5 Hz"},
      {999.9, true, "999.9 Hz"},
      {5e15, true, "5.0e3 THz"},  // beyond the last entry
      {0.0, true, "0 Hz"},
      // Within ApproxEqual of the next scale: that entry is taken.
      {999.999999999, true, "0.999999999999 kHz"},
      {1e-9, false, "1 ns"},
      {1.5e-3, false, "1.5 ms"},
      {1e-18, false, "1.0e-3 fs"},
      {3600, false, "3.6 ks"},
      {1.0, false, "1 s"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(c.frequency ? FrequencyText(c.value) : TimeText(c.value),
                 c.text);
    EXPECT_EQ(
        FormatWithUnits(c.value, c.frequency ? kFrequencyScale : kTimeScale),
        c.text);
  }
  ExpectAssertions({});
  EXPECT_EQ(FormatWithUnits(2e4, nullptr), "20.0e3");
  ExpectAssertions({"unitsInfo!=0"});
}

TEST_F(NumberFormatTest, UnitTextsServeAsFormatArguments) {
  std::string msg;
  FormatString(msg, "Sampling frequency %s, time step %s", FrequencyText(2e6),
               TimeText(5e-7));
  EXPECT_EQ(msg, "Sampling frequency 2 MHz, time step 500 ns");
  // Many texts before one FormatString all stay valid.
  std::vector<const char*> texts;
  for (int i = 1; i <= 200; ++i) texts.push_back(FrequencyText(i * 1e3));
  EXPECT_STREQ(texts.front(), "1 kHz");
  EXPECT_STREQ(texts[99], "100 kHz");
  EXPECT_STREQ(texts.back(), "200 kHz");
  FormatString(msg, "%s", texts.back());
  EXPECT_EQ(msg, "200 kHz");
}

}  // namespace
}  // namespace zol::util
