//===- ColumnReadersTest.cpp - Columns to real and complex samples --------===//
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "datafile/ColumnReaders.h"
#include "datafile/KDataConverter.h"
#include "datafile/KDataFileInfo.h"

namespace {

using C = std::complex<double>;

// Checks how table columns become real or complex samples, and how values are scaled on the way.
// Most tests describe columns as Col values, let Fill turn them into an in-memory table, and pass
// that table to a reader function. The readers return a bool and give their message in an error
// string, so the tests compare both, along with the samples and, for signals, the index of the
// next unread column. The last test calls the scale converter directly, without a table.
struct Col {
  int32_t format;
  int32_t unit;
  int32_t mult;
  std::vector<double> values;
};

// A one-block table of real columns.
void Fill(KDataFileInfo& t, const std::vector<Col>& cols) {
  // Columns are appended to whatever the table already holds, so each case starts with a new
  // KDataFileInfo.
  for (const Col& c : cols) {
    KDataColInfo k;
    k.dataType = DCT_Real;
    k.format = c.format;
    k.unitType = c.unit;
    k.unitMult = c.mult;
    k.realValues = c.values;
    t.CurrentColumns().push_back(k);
  }
  // The row count comes from the first column alone, so all columns of a case must have the same
  // number of values. An empty list gives 0 rows.
  t.SetRowCount(cols.empty() ? 0 : static_cast<int32_t>(cols[0].values.size()));
}

// Codes for unitMult. The effect of one depends on the unit type it is paired with: 21 on a
// voltage column means dBV, so 20 reads as 10 V.
constexpr int32_t kNone = 6, kMilli = 4, kDeg = 19, kDbm = 20, kDbw = 21;

TEST(ColumnReaders, ComplexSignalsFromColumnPairs) {
  // The field next is the index of the column after the signal: 2 when a pair was used, 1 when the
  // first column stood alone.
  struct Case {
    const char* what;
    std::vector<Col> cols;
    int32_t options;
    std::vector<C> expected;
    int32_t next;
  };
  // The formats decide the roles, not the column order: im before re gives the same samples as re
  // before im. Each column is scaled by its own unit before the two are joined, so 180 degrees
  // followed by 3 mV gives -3e-3, and 30 dBm beside an imaginary 1 in milli gives 1 + j0.001.
  const Case cases[] = {
      {"re, im",
       {{DCF_Re, DFU_Scalar, kNone, {1, 3}},
        {DCF_Im, DFU_Scalar, kNone, {2, 4}}},
       0,
       {{1, 2}, {3, 4}},
       2},
      {"im, re",
       {{DCF_Im, DFU_Scalar, kNone, {2, 4}},
        {DCF_Re, DFU_Scalar, kNone, {1, 3}}},
       0,
       {{1, 2}, {3, 4}},
       2},
      {"two unformatted: re, im",
       {{DCF_None, DFU_Scalar, kNone, {1}}, {DCF_None, DFU_Scalar, kNone, {2}}},
       0,
       {{1, 2}},
       2},
      {"unformatted next to im is re",
       {{DCF_None, DFU_Scalar, kNone, {1}}, {DCF_Im, DFU_Scalar, kNone, {2}}},
       0,
       {{1, 2}},
       2},
      // 2 V at 90 degrees is j2.
      {"mag V, phs Deg",
       {{DCF_Mag, DFU_Voltage, kNone, {2}}, {DCF_Phs, DFU_Angle, kDeg, {90}}},
       0,
       {{0, 2}},
       2},
      {"phs, mag",
       {{DCF_Phs, DFU_Angle, kDeg, {180}}, {DCF_Mag, DFU_Voltage, kMilli, {3}}},
       0,
       {{-3e-3, 0}},
       2},
      {"unformatted then phase is a magnitude",
       {{DCF_None, DFU_Scalar, kNone, {2}}, {DCF_None, DFU_Angle, kDeg, {-90}}},
       0,
       {{0, -2}},
       2},
      {"lone unformatted is real",
       {{DCF_None, DFU_Scalar, kNone, {5}}},
       0,
       {{5, 0}},
       1},
      {"lone unformatted, option 2: scalar",
       {{DCF_None, DFU_Scalar, kNone, {5}}},
       CCO_UnformattedScalar,
       {{5, 0}},
       1},
      {"option 2 keeps the pair of a phase",
       {{DCF_None, DFU_Scalar, kNone, {2}}, {DCF_Phs, DFU_Angle, kDeg, {90}}},
       CCO_UnformattedScalar,
       {{0, 2}},
       2},
      {"scalar stands alone",
       {{DCF_Scalar, DFU_Scalar, kNone, {5}}, {DCF_Im, DFU_Scalar, kNone, {1}}},
       0,
       {{5, 0}},
       1},
      {"a scalar second column is not used",
       {{DCF_None, DFU_Scalar, kNone, {5}},
        {DCF_Scalar, DFU_Scalar, kNone, {1}}},
       0,
       {{5, 0}},
       1},
      {"lone magnitude, option 1",
       {{DCF_Mag, DFU_Scalar, kNone, {4}}},
       CCO_MagnitudeAlone,
       {{4, 0}},
       1},
      // 10^((x - 30) / 10) W for dBm; 10^(x / 20) V for dBV.
      {"dBm powers in watts",
       {{DCF_Re, DFU_Power, kDbm, {30, 0}},
        {DCF_Im, DFU_Scalar, kMilli, {1, 2}}},
       0,
       {{1, 1e-3}, {1e-3, 2e-3}},
       2},
      {"dBV voltage", {{DCF_None, DFU_Voltage, kDbw, {20}}}, 0, {{10, 0}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KDataFileInfo t;
    Fill(t, c.cols);
    std::vector<C> out;
    // No valid index is -1, so a reader that failed to set next would be noticed.
    int32_t next = -1;
    std::string error;
    ASSERT_TRUE(ReadComplexColumns(&t, 0, DFU_Scalar, 1.0, out, &next,
                                   c.options, error))
        << error;
    EXPECT_EQ(error, "");
    // The sizes must agree before the loop indexes expected by the positions of out.
    ASSERT_EQ(out.size(), c.expected.size());
    for (size_t i = 0; i < out.size(); ++i) {
      // A tolerance is needed because the cosine of 90 degrees, computed in floating point, is
      // about 6e-17 and not 0.
      EXPECT_NEAR(out[i].real(), c.expected[i].real(), 1e-12);
      EXPECT_NEAR(out[i].imag(), c.expected[i].imag(), 1e-12);
    }
    EXPECT_EQ(next, c.next);
  }
}

TEST(ColumnReaders, ComplexPairsThatDoNotFitAreRefused) {
  struct Case {
    std::vector<int32_t> formats;
    int32_t col;
    int32_t options;
    const char* message;
  };
  // Messages count columns from 1 while col counts from 0, so reading at col 1 complains about
  // "Column 2". CCO_MagnitudeAlone does not help a magnitude that has a scalar column after it,
  // though it accepts one that is the last column. In the final case col 1 lies past the end of a
  // table with one column.
  const Case cases[] = {
      {{DCF_Re, DCF_Mag}, 0, 0, "Column 1 is real, column 2 must be imag"},
      {{DCF_Re}, 0, 0, "Column 1 is real, column 2 must be imag"},
      {{DCF_Im, DCF_Im}, 0, 0, "Column 1 is imag, column 2 must be real"},
      {{DCF_Scalar, DCF_Mag, DCF_Re},
       1,
       0,
       "Column 2 is mag, column 3 must be phase"},
      {{DCF_Mag}, 0, 0, "Column 1 is mag, column 2 must be phase"},
      {{DCF_Mag, DCF_Scalar},
       0,
       CCO_MagnitudeAlone,
       "Column 1 is mag, column 2 must be phase"},
      {{DCF_Phs, DCF_Re}, 0, 0, "Column 1 is phase, column 2 must be mag"},
      {{DCF_None, DCF_Mag},
       0,
       0,
       "Column 2 is mag, column 1 must be phase or scalar"},
      {{DCF_Re}, 1, 0, "Need at least 1 data columns"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    KDataFileInfo t;
    std::vector<Col> cols;
    for (int32_t f : c.formats) cols.push_back({f, DFU_Scalar, kNone, {1}});
    Fill(t, cols);
    // The vector starts with one sample in it, so finding it empty afterwards proves that a
    // refused read clears its output.
    std::vector<C> out{{9, 9}};
    std::string error;
    EXPECT_FALSE(ReadComplexColumns(&t, c.col, DFU_Scalar, 1.0, out, nullptr,
                                    c.options, error));
    EXPECT_EQ(error, c.message);
    EXPECT_TRUE(out.empty());
  }

  // A phase column in units that are no angle.
  KDataFileInfo t;
  // The formats make a valid magnitude and phase pair here, so only the time unit of the second
  // column can cause the refusal.
  Fill(t,
       {{DCF_Mag, DFU_Scalar, kNone, {1}}, {DCF_Phs, DFU_Time, kMilli, {1}}});
  std::vector<C> out;
  std::string error;
  EXPECT_FALSE(
      ReadComplexColumns(&t, 0, DFU_Scalar, 1.0, out, nullptr, 0, error));
  EXPECT_EQ(error, "Column 2 angle values required, units incompatible");
}

TEST(ColumnReaders, RealColumnsInBaseAndTargetUnits) {
  struct Case {
    const char* what;
    Col col;
    int32_t target;
    double refZ;
    double expected;
  };
  const double z = 50.0;
  // Values are first brought to base units and then, if the target asks for it, converted through
  // refZ. For instance 20 dBV is 10^(20 / 20) = 10 V, and 10^2 / 50 = 2 W. A plain decibel column
  // counts as a power ratio, so 20 dB gives 10^(20 / 10) = 100 and not 10.
  const Case cases[] = {
      {"mV", {DCF_None, DFU_Voltage, kMilli, {5}}, DFU_Scalar, 1.0, 5e-3},
      {"dBm in W", {DCF_None, DFU_Power, kDbm, {10}}, DFU_Scalar, 1.0, 1e-2},
      {"dB to a ratio",
       {DCF_None, DFU_Decibel, kNone, {20}},
       DFU_Scalar,
       1.0,
       100},
      {"Deg as angle", {DCF_Phs, DFU_Angle, kDeg, {180}}, DFU_Angle, 1.0, M_PI},
      // V = sqrt(P Z): 0 dBm into 50 Ohm.
      {"dBm as voltage",
       {DCF_None, DFU_Power, kDbm, {0}},
       DFU_Voltage,
       z,
       std::sqrt(1e-3 * z)},
      {"mW as voltage",
       {DCF_None, DFU_Power, kMilli, {1}},
       DFU_Voltage,
       z,
       std::sqrt(1e-3 * z)},
      // P = V^2 / Z.
      {"V as power", {DCF_None, DFU_Voltage, kNone, {10}}, DFU_Power, z, 2.0},
      {"dBW voltage as power",
       {DCF_None, DFU_Voltage, kDbw, {20}},
       DFU_Power,
       z,
       100.0 / z},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KDataFileInfo t;
    Fill(t, {c.col});
    std::vector<double> out;
    std::string error;
    ASSERT_TRUE(ReadRealColumn(&t, 0, c.target, c.refZ, out, error)) << error;
    ASSERT_EQ(out.size(), 1u);
    // The tolerance is relative, since the expected values range from 5e-3 to 100.
    EXPECT_NEAR(out[0], c.expected, 1e-12 * std::abs(c.expected));
  }
}

TEST(ColumnReaders, RealColumnFailures) {
  KDataFileInfo t;
  // Multiplier 7 is kilo, as the "(Hz,k)" in the messages below shows.
  Fill(t, {{DCF_None, DFU_Frequency, 7, {1, 2}}});
  std::vector<double> out;
  std::string error;
  // The table has one column, so index 1 is already past the end.
  EXPECT_FALSE(ReadColumnValues(&t, 1, out, error));
  EXPECT_EQ(error, "Need at least 1 data columns");
  EXPECT_TRUE(ReadColumnValues(&t, 0, out, error));
  EXPECT_EQ(out, std::vector<double>({1, 2}));  // raw: no kHz factor
  EXPECT_FALSE(ReadRealColumn(&t, 0, DFU_Voltage, 1.0, out, error));
  EXPECT_EQ(error, "Column 1 units (Hz,k) incompatible with voltage");
  EXPECT_FALSE(ReadRealColumn(&t, 0, DFU_Power, 1.0, out, error));
  EXPECT_EQ(error, "Column 1 units (Hz,k) incompatible with power");
  // An angle target reads on with a message.
  EXPECT_TRUE(ReadRealColumn(&t, 0, DFU_Angle, 1.0, out, error));
  EXPECT_EQ(error, "Column 1 must be angles");
  EXPECT_EQ(out, std::vector<double>({1, 2}));
}

TEST(ColumnReaders, NextSignalColumnAndFormats) {
  KDataFileInfo t;
  Fill(t, {{DCF_Re, DFU_Scalar, kNone, {1}},
           {DCF_Im, DFU_Scalar, kNone, {1}},
           {DCF_Scalar, DFU_Scalar, kNone, {1}},
           {DCF_None, DFU_Angle, kDeg, {1}}});
  int32_t next = -1;
  // Calling this repeatedly walks the table signal by signal: the re and im pair takes columns 0
  // and 1, then the scalar and the angle take one column each. The walk ends at 4, the number of
  // columns, and a call from there returns false.
  ASSERT_TRUE(NextSignalColumn(&t, 0, next));
  EXPECT_EQ(next, 2);
  ASSERT_TRUE(NextSignalColumn(&t, 2, next));
  EXPECT_EQ(next, 3);
  ASSERT_TRUE(NextSignalColumn(&t, 3, next));
  EXPECT_EQ(next, 4);
  EXPECT_FALSE(NextSignalColumn(&t, 4, next));
  int32_t format, unit, mult;
  ASSERT_TRUE(GetColumnFormat(&t, 3, format, unit, mult));
  EXPECT_EQ(format, DCF_Phs);  // an unformatted angle is a phase
  EXPECT_EQ(unit, DFU_Angle);
  EXPECT_EQ(mult, kDeg);
}

TEST(DataConverter, ScaleTypes) {
  // The expected numbers fix where each parameter enters: 2 * (4 + 1) + 3 = 13 for linear, and
  // 10^(0.1 * (50 - 30)) = 100 for decibel, so the offset is added before the scale is applied.
  // For the square the scale stays outside, 2 * 3^2 = 18, but for the root it goes inside, sqrt(4
  // * 4) = 4.
  EXPECT_EQ(KDataConverter(KDataConverter::kLinear, 2, 1, 3).Convert(4), 13);
  EXPECT_EQ(KDataConverter(KDataConverter::kDecibel, 0.1, -30).Convert(50),
            100);
  EXPECT_EQ(KDataConverter(KDataConverter::kSquare, 2).Convert(3), 18);
  EXPECT_EQ(KDataConverter(KDataConverter::kSqrt, 4).Convert(4), 4);
  try {
    // Type 9 is none of the scale types. The message names Convert, so the type is checked when a
    // value is converted and not when the converter is built.
    KDataConverter(9, 1).Convert(1);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "KDataConverter::Convert() Invalid scale type!");
  }
}

}  // namespace
