//===- UnitsTest.cpp - Units of measure -----------------------------------===//
#include "units/Units.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "factory/common/AssertionLog.h"

namespace zol::units {
namespace {

// Runs the unit functions over tables of cases and checks both their results and the assertions
// they log. The log is shared state: it is emptied before a test starts, and the fixture's helpers
// take what has gathered since. A call expected to report therefore needs its own check before the
// next call, while quiet calls can share one check at the end. The tables begin with factors and
// names, go on to conversions between types, and end with the parsers that turn keys or free text
// back into a type and a multiplier.
constexpr double kPi = 3.14159265358979323846;

class UnitsTest : public ::testing::Test {
 protected:
  // Without this, assertions left over from an earlier test in the same process would be counted
  // by the first helper call.
  void SetUp() override { common::ClearAssertions(); }
  // The one assertion the call under test reported.
  void ExpectOneAssertion(const std::string& expression,
                          const std::string& code) {
    // Taking the log also empties it, which is what lets a test call this helper after one
    // reporting call and again after the next.
    std::vector<common::Assertion> a = common::TakeAssertions();
    // A wrong count has to leave the helper here, because the lines below read a[0]. The return
    // ends the helper alone; the calling test goes on with its next line.
    ASSERT_EQ(a.size(), 1u) << "expected: " << expression;
    EXPECT_EQ(a[0].expression, expression);
    EXPECT_EQ(a[0].code, code);
    // Looking for the file name within the path keeps the check independent of the folder the
    // sources are built from. In the same way the line number has to be positive, not exact, so
    // that edits to the source don't break the tests.
    EXPECT_NE(a[0].file.find("Units.cpp"), std::string::npos) << a[0].file;
    EXPECT_GT(a[0].line, 0);
  }
  void ExpectNoAssertion() {
    std::vector<common::Assertion> a = common::TakeAssertions();
    // The message after << is evaluated on failure alone, when the log holds at least one entry,
    // so front() has something to return.
    EXPECT_TRUE(a.empty()) << a.front().expression;
  }
};

struct FactorCase {
  UnitType type;
  UnitMult mult;
  // Multiplying a value by this gives the base unit: 1000 mil * 2.54e-5 = 0.0254 m. The
  // temperature and power-in-dB rows expect 1.0, since those scales differ by an offset that no
  // factor can express.
  double factor;
  // Empty when the pair has a factor but no text of its own, as for UT_Length with UMT_M, where
  // the factor is still 1e6.
  const char* name;
};

TEST_F(UnitsTest, FactorAndNameOfAcceptedPairs) {
  const FactorCase cases[] = {
      {UT_Scalar, UMT_k, 1e3, ""},
      {UT_String, UMT_None, 1.0, ""},
      {UT_Frequency, UMT_M, 1e6, "MHz"},
      {UT_Frequency, UMT_m, 1e-3, ""},
      {UT_Capacitance, UMT_p, 1e-12, "pF"},
      {UT_Capacitance, UMT_k, 1e3, ""},
      {UT_Inductance, UMT_T, 1e12, "TH"},
      {UT_Resistance, UMT_k, 1e3, "kOhm"},
      {UT_Conductance, UMT_m, 1e-3, "mS"},
      {UT_Length, UMT_c, 1e-2, "cm"},
      {UT_Length, UMT_M, 1e6, ""},
      {UT_Length, UMT_mil, 2.54e-5, "mil"},
      {UT_Length, UMT_feet, 0.3048, "foot"},
      {UT_LengthEng, UMT_None, 2.54e-5, "mil"},  // none stands for mil
      {UT_LengthEng, UMT_mile, 1609.344, "mile"},
      {UT_LengthEng, UMT_inch, 0.0254, "inch"},
      {UT_Temperature, UMT_None, 1.0, "DegK"},  // none stands for K
      {UT_Temperature, UMT_DegF, 1.0, "DegF"},
      {UT_Angle, UMT_None, 1.0, "Rad"},
      {UT_Angle, UMT_Deg, kPi / 180, "Deg"},
      {UT_Time, UMT_u, 1e-6, "us"},
      {UT_Time, UMT_c, 1e-2, ""},
      {UT_Voltage, UMT_n, 1e-9, "nV"},
      {UT_Current, UMT_f, 1e-15, "fA"},
      {UT_PowerLog, UMT_None, 1.0, "dBW"},  // none stands for dBW
      {UT_PowerLog, UMT_dbm, 1.0, "dBm"},
      {UT_Power, UMT_G, 1e9, "GW"},
      {UT_Decibel, UMT_None, 1.0, "dB"},
      {UT_Decibel, UMT_k, 1e3, ""},
  };
  for (const FactorCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " mult " << c.mult);
    // This comparison allows a few units in the last place, which leaves room for a factor such as
    // kPi / 180 to be computed in another order.
    EXPECT_DOUBLE_EQ(UnitFactor(c.type, c.mult), c.factor);
    // Compares the characters; EXPECT_EQ on two const char* would compare the addresses.
    EXPECT_STREQ(UnitName(c.type, c.mult), c.name);
    ExpectNoAssertion();
  }
}

// The expression is the logged text of the failed condition, so a row also pins down which range
// of multipliers was tested for its type. UT_Length with UMT_DegC reports the mil to mile range,
// although that type takes the metric prefixes too.
struct RejectedCase {
  UnitType type;
  UnitMult mult;
  const char* expression;
};

TEST_F(UnitsTest, MultiplierOutsideTheTypeIsReported) {
  const RejectedCase cases[] = {
      {UT_LengthEng, UMT_k, "mult >= UMT_mil && mult <= UMT_mile"},
      {UT_Length, UMT_DegC, "mult >= UMT_mil && mult <= UMT_mile"},
      {UT_Temperature, UMT_k, "mult >= UMT_DegC && mult <= UMT_DegF"},
      {UT_Angle, UMT_m, "mult >= UMT_Rad && mult <= UMT_Deg"},
      {UT_PowerLog, UMT_k, "mult >= UMT_dbm && mult <= UMT_dbw"},
      {UT_Voltage, UMT_dbm, "mult >= UMT_f && mult <= UMT_T"},
      {UT_Power, UMT_dbw, "mult >= UMT_f && mult <= UMT_T"},
      {UT_String, UMT_mil, "mult >= UMT_f && mult <= UMT_T"},
  };
  for (const RejectedCase& c : cases) {
    SCOPED_TRACE(c.expression);
    // The fallback factor of 1.0 leaves a value as it was when a caller multiplies by it.
    EXPECT_DOUBLE_EQ(UnitFactor(c.type, c.mult), 1.0);
    // The log has to be taken between the two calls. Both report the same condition, and a single
    // check after them would find two entries.
    ExpectOneAssertion(c.expression, "CF");
    EXPECT_STREQ(UnitName(c.type, c.mult), "");
    ExpectOneAssertion(c.expression, "CF");
  }
}

TEST_F(UnitsTest, CodesOutsideTheTablesAreReported) {
  // UT_Begin and UT_End are markers outside the range they enclose, so both edges are tried along
  // with a code that lies beyond them.
  const UnitType badTypes[] = {UT_Begin, UT_End, static_cast<UnitType>(99)};
  for (UnitType t : badTypes) {
    SCOPED_TRACE(t);
    EXPECT_DOUBLE_EQ(UnitFactor(t, UMT_None), 1.0);
    ExpectOneAssertion("type > UT_Begin && type < UT_End", "PF");
    EXPECT_STREQ(UnitName(t, UMT_None), "");
    ExpectOneAssertion("type > UT_Begin && type < UT_End", "PF");
    // A bad type is reported here, whereas a bad multiplier for a good type is a plain false
    // without a report, as ValidMultipliers shows.
    EXPECT_FALSE(IsValidUnitMult(t, UMT_None));
    ExpectOneAssertion("type > UT_Begin && type < UT_End", "PF");
    EXPECT_STREQ(UnitTypeKey(t), "");
    ExpectOneAssertion("(type>UT_Begin) && (type<UT_End)", "CF");
    // The word and the kind have usable fallbacks, "scalar" and 15, where the name and the key
    // fall back to an empty string.
    EXPECT_STREQ(UnitTypeWord(t), "scalar");
    ExpectOneAssertion("Unit not recognized", "");
    EXPECT_EQ(UnitTypeToKind(t), 15);
    ExpectOneAssertion("Unit not recognized", "");
  }
  // One code from each side of the range in the asserted condition.
  for (UnitMult m : {static_cast<UnitMult>(-1), static_cast<UnitMult>(22)}) {
    EXPECT_STREQ(UnitMultKey(m), "");
    ExpectOneAssertion("(mult>=UMT_f) && (mult<=UMT_dbw)", "CF");
  }
  // An unknown kind, below or above the range, is reported and read as UT_Scalar.
  for (int kind : {-1, 17}) {
    EXPECT_EQ(UnitKindToType(kind), UT_Scalar);
    ExpectOneAssertion("Unit not recognized", "");
  }
  // English length has a key but neither a word nor a kind.
  EXPECT_STREQ(UnitTypeKey(UT_LengthEng), "Eng");
  EXPECT_STREQ(UnitTypeWord(UT_LengthEng), "scalar");
  ExpectOneAssertion("Unit not recognized", "");
  EXPECT_EQ(UnitTypeToKind(UT_LengthEng), 15);
  ExpectOneAssertion("Unit not recognized", "");
}

// Validity is a separate rule from what UnitFactor accepts, and neither contains the other.
// UT_Voltage with UMT_dbm is valid here yet reported by UnitFactor, while UT_Decibel with UMT_k is
// invalid here yet has the factor 1e3. A change to one set of rules should not be copied blindly
// to the other.
TEST_F(UnitsTest, ValidMultipliers) {
  struct Case {
    UnitType type;
    UnitMult mult;
    bool valid;
  };
  const Case cases[] = {
      {UT_String, UMT_None, true},
      {UT_String, UMT_k, false},
      {UT_Voltage, UMT_dbm, true},
      {UT_Power, UMT_dbw, true},
      {UT_Current, UMT_dbm, false},
      {UT_Length, UMT_mil, true},
      {UT_LengthEng, UMT_k, true},
      {UT_Frequency, UMT_mil, false},
      {UT_Temperature, UMT_DegF, true},
      {UT_Temperature, UMT_k, false},
      {UT_Angle, UMT_Deg, true},
      {UT_Angle, UMT_DegC, false},
      {UT_PowerLog, UMT_dbm, true},
      {UT_PowerLog, UMT_m, false},
      {UT_Decibel, UMT_dbw, true},
      {UT_Decibel, UMT_k, false},
      {UT_Scalar, UMT_T, true},
      {UT_Scalar, UMT_Rad, false},
      {UT_Time, static_cast<UnitMult>(22), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsValidUnitMult(c.type, c.mult), c.valid)
        << "type " << c.type << " mult " << c.mult;
  // One check covers the whole table, since no row may report, not even the one with multiplier
  // code 22.
  ExpectNoAssertion();
}

struct ConvertCase {
  UnitType fromType;
  UnitMult fromMult;
  UnitType toType;
  UnitMult toMult;
  double value;
  bool ok;
  // For a refused conversion this equals the input, because the value is handed through to the
  // output even when the result is false.
  double expected;
};

TEST_F(UnitsTest, Conversions) {
  // Worked rows: 0 K is -273.15 C, and -273.15 * 9/5 + 32 = -459.67 F. 0 W counts as -100 dBW, and
  // adding 30 gives -70 dBm. 1 foot is 0.3048 m, divided by 0.01 for cm gives 30.48. DBL_MAX has
  // to come back unchanged; scaling it from k to none would multiply by 1e3 and overflow to
  // infinity.
  const ConvertCase cases[] = {
      // Temperatures: F = C * 9/5 + 32, K = C + 273.15.
      {UT_Temperature, UMT_DegC, UT_Temperature, UMT_DegF, 100, true, 212},
      {UT_Temperature, UMT_DegF, UT_Temperature, UMT_DegC, 212, true, 100},
      {UT_Temperature, UMT_DegK, UT_Temperature, UMT_DegF, 0, true, -459.67},
      {UT_Temperature, UMT_DegF, UT_Temperature, UMT_DegK, 32, true, 273.15},
      {UT_Temperature, UMT_DegC, UT_Temperature, UMT_DegK, 0, true, 273.15},
      // fromMult none is refused, a foreign toMult keeps the value.
      {UT_Temperature, UMT_None, UT_Temperature, UMT_DegC, 300, false, 300},
      {UT_Temperature, UMT_DegC, UT_Temperature, UMT_None, 25, true, 25},
      // 0 dBm = 1 mW; 30 dBW = 1 kW.
      {UT_PowerLog, UMT_dbm, UT_Power, UMT_m, 0, true, 1.0},
      {UT_PowerLog, UMT_dbw, UT_Power, UMT_k, 30, true, 1.0},
      {UT_PowerLog, UMT_None, UT_Power, UMT_None, 10, true, 10.0},
      // 10*log10(1 W) = 0 dBW = 30 dBm; 0 W is taken as -100 dBW.
      {UT_Power, UMT_None, UT_PowerLog, UMT_dbm, 1.0, true, 30},
      {UT_Power, UMT_m, UT_PowerLog, UMT_dbw, 1.0, true, -30},
      {UT_Power, UMT_None, UT_PowerLog, UMT_dbm, 0.0, true, -70},
      {UT_PowerLog, UMT_dbm, UT_PowerLog, UMT_dbw, 0, true, -30},
      {UT_PowerLog, UMT_dbw, UT_PowerLog, UMT_dbm, 0, true, 30},
      // Through the factors.
      {UT_Frequency, UMT_k, UT_Frequency, UMT_M, 2500, true, 2.5},
      {UT_Length, UMT_None, UT_LengthEng, UMT_inch, 0.0254, true, 1.0},
      {UT_LengthEng, UMT_feet, UT_Length, UMT_c, 1.0, true, 30.48},
      {UT_LengthEng, UMT_None, UT_LengthEng, UMT_inch, 1000, true, 1.0},
      {UT_Angle, UMT_Deg, UT_Angle, UMT_Rad, 180, true, kPi},
      {UT_Angle, UMT_None, UT_Angle, UMT_Deg, kPi / 2, true, 90},
      // Same pair; undefined marker; unrelated types.
      {UT_Time, UMT_m, UT_Time, UMT_m, 7, true, 7},
      {UT_Frequency, UMT_k, UT_Frequency, UMT_None, DBL_MAX, true, DBL_MAX},
      {UT_Power, UMT_None, UT_PowerLog, UMT_dbm, DBL_MAX, true, DBL_MAX},
      {UT_Frequency, UMT_None, UT_Time, UMT_None, 5, false, 5},
      {UT_Decibel, UMT_None, UT_PowerLog, UMT_dbw, 3, false, 3},
  };
  for (const ConvertCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.fromType << "/" << c.fromMult << " -> " << c.toType << "/"
                 << c.toMult << " of " << c.value);
    // No row expects -1, so a call that fails to write its output is caught, on the refused rows
    // as well.
    double out = -1;
    EXPECT_EQ(
        ConvertUnits(c.fromType, c.fromMult, c.toType, c.toMult, c.value, out),
        c.ok);
    // The relative part grows with the expected value, so it also suits DBL_MAX, and the fixed
    // part keeps the tolerance above zero should a row expect 0.
    EXPECT_NEAR(out, c.expected, std::fabs(c.expected) * 1e-12 + 1e-12);
    ExpectNoAssertion();
  }
}

// Both calls succeed and deliver a value in spite of the report, so the return value alone doesn't
// tell a caller that the multiplier was unexpected.
TEST_F(UnitsTest, DecibelPowerPairsOutsideDbmAndDbwAreReported) {
  double out = 0;
  // Power in dB with none counts as dBW.
  EXPECT_TRUE(
      ConvertUnits(UT_PowerLog, UMT_None, UT_PowerLog, UMT_dbm, 10, out));
  ExpectOneAssertion("fromMult == UMT_dbw && toMult == UMT_dbm", "CF");
  // The source value 10 is read as dBW, and 10 + 30 = 40 dBm.
  EXPECT_DOUBLE_EQ(out, 40);
  // A power-in-dB target other than dBm or dBW gets the dBW value.
  EXPECT_TRUE(
      ConvertUnits(UT_Power, UMT_None, UT_PowerLog, UMT_None, 100, out));
  // The logged text is compared exactly, so the missing spaces around == matter.
  ExpectOneAssertion("toMult==UMT_dbw", "CF");
  EXPECT_DOUBLE_EQ(out, 20);  // 10*log10(100 W)
}

TEST_F(UnitsTest, BaseUnits) {
  struct Case {
    UnitType type;
    UnitMult mult;
    double value;
    double base;  // value in the type's base unit
  };
  const Case cases[] = {
      {UT_Frequency, UMT_k, 2.5, 2500},
      {UT_Temperature, UMT_DegC, 0, 273.15},
      {UT_Temperature, UMT_DegF, 32, 273.15},
      {UT_Angle, UMT_Deg, 180, kPi},
      {UT_LengthEng, UMT_inch, 1, 0.0254},
      {UT_PowerLog, UMT_dbm, 30, 0},  // 30 dBm = 1 W = 0 dBW
      {UT_Time, UMT_None, 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << "/" << c.mult);
    // Each row serves both directions: 32 F gives 273.15 K, and 273.15 K gives 32 F again. The
    // tolerance is absolute, so rows with much larger values would need a wider one; neighbouring
    // doubles near 2500 are already about 4.5e-13 apart.
    EXPECT_NEAR(ToBaseUnits(c.type, c.mult, c.value), c.base, 1e-12);
    EXPECT_NEAR(FromBaseUnits(c.type, c.mult, c.base), c.value, 1e-12);
  }
  // A refused conversion leaves the value.
  EXPECT_DOUBLE_EQ(ToBaseUnits(UT_Temperature, UMT_None, 300), 300);
  ExpectNoAssertion();
}

TEST_F(UnitsTest, KeysParseBackToTheirPair) {
  // Every valid pair of a type with its own key comes back from its keys;
  // dB with dBm or dBW comes back as power in dB.
  for (int t = UT_Scalar; t < UT_End; ++t) {
    UnitType type = static_cast<UnitType>(t);
    // UT_Angle, for one, has an empty key. Without a type key the parser goes by the multiplier,
    // so such a pair need not come back as the type it started from.
    if (!*UnitTypeKey(type)) continue;
    for (int m = UMT_f; m <= UMT_dbw; ++m) {
      UnitMult mult = static_cast<UnitMult>(m);
      if (!IsValidUnitMult(type, mult)) continue;
      SCOPED_TRACE(testing::Message() << "type " << t << " mult " << m);
      // UT_Begin is not a real type, so a parser that reports success without setting the type is
      // noticed.
      UnitType gotType = UT_Begin;
      UnitMult gotMult = UMT_None;
      ASSERT_TRUE(ParseUnitKeys(UnitTypeKey(type), UnitMultKey(mult), gotType,
                                gotMult));
      // Plain dB, with UMT_None, is the exception and stays UT_Decibel.
      bool dbPower = type == UT_Decibel && mult != UMT_None;
      EXPECT_EQ(gotType, dbPower ? UT_PowerLog : type);
      EXPECT_EQ(gotMult, mult);
    }
  }
  ExpectNoAssertion();
}

TEST_F(UnitsTest, ParseUnitKeys) {
  // In rows with ok false the type and multiplier are fillers; the loop compares the outputs with
  // their starting values instead.
  struct Case {
    const char* typeKey;
    const char* multKey;
    bool ok;
    UnitType type;
    UnitMult mult;
  };
  // An unknown type key is not an error by itself: "Unknown" with "M" gives a scalar in M, and
  // "hz" with no multiplier gives a plain scalar. The failing rows combine the known key "Hz" with
  // a multiplier that is unknown or belongs to another type.
  const Case cases[] = {
      {"", "", true, UT_Scalar, UMT_None},
      {nullptr, nullptr, true, UT_Scalar, UMT_None},
      {"", "Deg", true, UT_Angle, UMT_Deg},
      {"Deg", "C", true, UT_Temperature, UMT_DegC},
      {"", "dBm", true, UT_PowerLog, UMT_dbm},
      {"dB", "dBW", true, UT_PowerLog, UMT_dbw},
      {"", "k", true, UT_Scalar, UMT_k},
      {"", "ft", true, UT_LengthEng, UMT_feet},
      {"", "K", true, UT_Temperature, UMT_DegK},
      {"Hz", "", true, UT_Frequency, UMT_None},
      {"Unknown", "M", true, UT_Scalar, UMT_M},  // type from the multiplier
      {"Hz", "mil", false, UT_Scalar, UMT_None},
      {"Hz", "K", false, UT_Scalar, UMT_None},
      {"Hz", "x", false, UT_Scalar, UMT_None},
      {"hz", "", true, UT_Scalar, UMT_None},  // keys compare exactly
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << (c.typeKey ? c.typeKey : "(null)") << " / "
                 << (c.multKey ? c.multKey : "(null)"));
    // No row expects this pair of values, so a successful call must have written its outputs and a
    // failed one must have left them alone.
    UnitType type = UT_String;
    UnitMult mult = UMT_dbw;
    bool ok = ParseUnitKeys(c.typeKey, c.multKey, type, mult);
    EXPECT_EQ(ok, c.ok);
    if (c.ok) {
      EXPECT_EQ(type, c.type);
      EXPECT_EQ(mult, c.mult);
    } else {  // outputs untouched
      EXPECT_EQ(type, UT_String);
      EXPECT_EQ(mult, UMT_dbw);
    }
  }
  ExpectNoAssertion();
}

// The text parser and the key parser disagree on purpose-built cases: "dBm" is UT_Decibel here but
// UT_PowerLog from the keys, and feet are UT_Length here but UT_LengthEng from the key "ft".
TEST_F(UnitsTest, ParseUnitText) {
  struct Case {
    const char* text;
    bool withMult;
    bool ok;
    UnitType type;
    UnitMult mult;
    // Counted from the start of the text, leading blanks included: "  kHz," ends at 2 + 3 = 5,
    // which leaves the comma to the caller.
    int end;  // offset of the end position
  };
  const Case cases[] = {
      {"  kHz,", true, true, UT_Frequency, UMT_k, 5},
      {"Hz", true, true, UT_Frequency, UMT_None, 2},
      {"HZ", true, true, UT_Frequency, UMT_None, 2},
      {"Ohm", true, false, UT_Scalar, UMT_None, 0},
      {"ohms", true, true, UT_Resistance, UMT_None, 4},
      {"kohms", true, true, UT_Resistance, UMT_k, 5},
      {"mm", true, true, UT_Length, UMT_m, 2},
      {"m", true, true, UT_Length, UMT_None, 1},
      {"mil", true, true, UT_Length, UMT_mil, 3},
      {"inches", true, true, UT_Length, UMT_inch, 6},
      {"foot", true, true, UT_Length, UMT_feet, 4},
      {"miles", true, true, UT_Length, UMT_mile, 5},
      {"mhos", true, true, UT_Conductance, UMT_None, 4},
      {"C", true, true, UT_Temperature, UMT_DegC, 1},
      {"deg", true, true, UT_Angle, UMT_Deg, 3},
      {"Rad", true, true, UT_Angle, UMT_Rad, 3},
      {"dBm", true, true, UT_Decibel, UMT_dbm, 3},
      {"dBW", true, true, UT_PowerLog, UMT_dbw, 3},
      {"dBV", true, true, UT_Voltage, UMT_dbw, 3},
      {"dBc", true, true, UT_Decibel, UMT_None, 3},
      {"us)", true, true, UT_Time, UMT_u, 2},
      {"GW", true, true, UT_Power, UMT_G, 2},
      {"kmil", true, true, UT_Length, UMT_k, 4},  // the rest's mil is dropped
      {"kHz", false, false, UT_Scalar, UMT_None, 0},  // no prefix without out
      {"Hz", false, true, UT_Frequency, UMT_None, 2},
      {"kkHz", true, false, UT_Scalar, UMT_None, 0},  // one prefix only
      {"xHz", true, false, UT_Scalar, UMT_None, 0},
      {"k", true, false, UT_Scalar, UMT_None, 0},
      {",", true, false, UT_Scalar, UMT_None, 0},
      {"", true, false, UT_Scalar, UMT_None, 0},
      {"Abcdefghij", true, false, UT_Scalar, UMT_None, 0},  // ten letters
      {"kOhmsxxxxxx", true, false, UT_Scalar, UMT_None, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const char* end = nullptr;
    UnitType type = UT_Scalar;
    // When no multiplier is asked for, this keeps its start value, and the rows with withMult
    // false expect just that.
    UnitMult mult = UMT_None;
    // A null multiplier pointer means that a prefix can't be returned, so "kHz" is refused while
    // "Hz" still parses.
    bool ok = ParseUnitText(c.text, &end, type, c.withMult ? &mult : nullptr);
    // This has to stop the test on a mismatch, because after an unexpected failure end could still
    // be null in the subtraction below.
    ASSERT_EQ(ok, c.ok);
    if (!ok) continue;
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(mult, c.mult);
    EXPECT_EQ(end - c.text, c.end);
  }
  ExpectNoAssertion();
}

TEST_F(UnitsTest, WordsKeysAndKinds) {
  EXPECT_STREQ(UnitTypeWord(UT_PowerLog), "power in dB");
  EXPECT_STREQ(UnitTypeWord(UT_String), "text");
  EXPECT_STREQ(UnitTypeKey(UT_Resistance), "Ohm");
  EXPECT_STREQ(UnitTypeKey(UT_Angle), "");
  EXPECT_STREQ(UnitMultKey(UMT_inch), "in");
  EXPECT_STREQ(UnitMultKey(UMT_None), "");
  // Every type with a kind maps back to itself.
  for (int t = UT_Scalar; t < UT_End; ++t) {
    // This type has no kind. Asking for it would log an assertion and break the check at the end
    // of the test.
    if (t == UT_LengthEng) continue;
    UnitType type = static_cast<UnitType>(t);
    EXPECT_EQ(UnitKindToType(UnitTypeToKind(type)), type) << t;
  }
  EXPECT_EQ(UnitTypeToKind(UT_Power), 11);
  EXPECT_EQ(UnitTypeToKind(UT_PowerLog), 12);
  // Two kinds lead to UT_Power, so going from kind to type and back is not lossless: 13 gives
  // UT_Power, and UT_Power gives 11.
  EXPECT_EQ(UnitKindToType(13), UT_Power);  // kind 13 has no type of its own
  ExpectNoAssertion();
}

}  // namespace
}  // namespace zol::units
