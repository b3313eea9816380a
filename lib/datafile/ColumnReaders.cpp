//===- ColumnReaders.cpp - Table columns as sample vectors ----------------===//
#include "datafile/ColumnReaders.h"

#include <strings.h>

#include <cmath>
#include <new>

#include "datafile/DataFileUnits.h"
#include "datafile/KDataColInfo.h"
#include "datafile/KDataConverter.h"
#include "util/StringUtil.h"

using namespace zol::units;
using zol::util::FormatString;

namespace {

// Turns columns of an IKTabularData into real or complex sample vectors. A read checks the column
// index, looks up the column's format and units, builds a KDataConverter from them, then fetches
// the raw values and converts them one by one. ReadComplexColumns also decides from the formats
// whether the next column belongs to the same signal and which of the two is the real or magnitude
// part. No state is kept between calls; failures travel back as false plus a message.
constexpr double kDegToRad = 0.017453292519943295;  // pi/180

// Leaves the column count in n so that a caller can also look ahead to col + 1. A null table gives
// the same message as a failing GetNumberCols().
bool ColumnCount(IKTabularData* table, int32_t col, int32_t& n,
                 std::string& errorText) {
  if (!table || FAILED(table->GetNumberCols(&n))) {
    errorText = "IKTabularData::GetNumberCols() failed!";
    return false;
  }
  if (col < 0 || col >= n) {
    FormatString(errorText, "Need at least %d data columns", col);
    return false;
  }
  return true;
}

// Uses the table without a null check, so callers run ColumnCount() first, which rejects a null
// table.
bool RowCount(IKTabularData* table, int32_t& rows, std::string& errorText) {
  if (FAILED(table->GetNumberRows(&rows))) {
    errorText = "IKTabularData::GetNumberRows() failed!";
    return false;
  }
  // A negative count becomes an empty column; cast to size_t in ColumnValues() it would ask for a
  // huge vector.
  if (rows < 0) rows = 0;
  return true;
}

// Raw values of one column; a failing GetValue leaves 0.0.
void ColumnValues(IKTabularData* table, int32_t col, int32_t rows,
                  std::vector<double>& v) {
  v.assign(static_cast<size_t>(rows), 0.0);
  for (int32_t r = 0; r < rows; ++r) {
    double x = 0.0;
    // A cell that cannot be read keeps its 0.0, so one bad cell neither fails the column nor
    // shifts the rows after it.
    if (SUCCEEDED(table->GetValue(r, col, &x))) v[static_cast<size_t>(r)] = x;
  }
}

// Why a converter could not be made.
enum class ConvFail { kNone, kVoltage, kPower, kUnits };

// Relies on the codes 11 to 14 (power, log power, second power, decibel) being adjacent in
// DataFileUnit.
bool IsPowerCode(int32_t u) { return u >= DFU_Power && u <= DFU_Decibel; }

// The converter from (unit, mult) to the target; power and voltage targets
// go through the reference impedance refZ (Ohm).
ConvFail MakeTargetConverter(int32_t target, int32_t unit, int32_t mult,
                             double refZ, KDataConverter& conv) {
  using C = KDataConverter;
  const bool dbm = mult == UMT_dbm, dbw = mult == UMT_dbw;
  auto factor = [&](double& f) {
    // The range check has to come before the cast to UnitMult; a multiplier that does not belong
    // to the unit is refused as well, and f then keeps its value.
    if (!IsMultCode(mult)) return false;
    UnitType t = DataFileUnitType(unit);
    if (!IsValidUnitMult(t, static_cast<UnitMult>(mult))) return false;
    f = UnitFactor(t, static_cast<UnitMult>(mult));
    return true;
  };
  // The reference impedance in decibels, which turns a product with refZ into a sum in the
  // exponent: 50 Ohm gives 16.99, 1 Ohm gives 0. refZ must be positive for this and for the
  // division below.
  const double zdb = 10.0 * std::log10(refZ);
  double f = 1.0;
  if (target == DFU_Voltage) {
    if (unit == DFU_Power || unit == DFU_Power2 || unit == DFU_PowerLog) {
      if (dbm) {
        // V = sqrt(P * refZ), so the exponent is halved from 0.1 to 0.05, and -30 takes milliwatts
        // to watts. 0 dBm at 50 Ohm: 10^((0 + 16.99 - 30) * 0.05) = 0.224 V.
        conv = C(C::kDecibel, 0.05, zdb - 30.0);
      } else if (dbw || (unit == DFU_PowerLog && mult == UMT_None)) {
        conv = C(C::kDecibel, 0.05, zdb);
      } else {
        if (!factor(f)) return ConvFail::kVoltage;
        // The factor scales to watts before the root is taken: 20 mW at 50 Ohm gives sqrt(20 *
        // 0.001 * 50) = 1 V.
        conv = C(C::kSqrt, f * refZ);
      }
      return ConvFail::kNone;
    }
    // Scalars and plain decibels count as voltages already, so refZ plays no part here.
    if (unit == DFU_Voltage || unit == DFU_Scalar || unit == DFU_Decibel) {
      if (dbm) {
        conv = C(C::kDecibel, 0.05, -30.0);
      } else if (dbw) {
        conv = C(C::kDecibel, 0.05);
      } else {
        if (!factor(f)) return ConvFail::kVoltage;
        conv = C(C::kLinear, f);
      }
      return ConvFail::kNone;
    }
    return ConvFail::kVoltage;
  }
  if (IsPowerCode(target)) {
    if (unit == DFU_Voltage) {
      if (dbm) {
        // P = V^2 / refZ: squaring doubles the voltage exponent from 0.05 to 0.1, and dividing by
        // refZ subtracts zdb.
        conv = C(C::kDecibel, 0.1, -30.0 - zdb);
      } else if (dbw) {
        conv = C(C::kDecibel, 0.1, -zdb);
      } else {
        if (!factor(f)) return ConvFail::kPower;
        // The value is squared before scaling, so the unit factor has to be squared too: 10 V at
        // 50 Ohm gives 100 * 1 / 50 = 2 W.
        conv = C(C::kSquare, f * f / refZ);
      }
      return ConvFail::kNone;
    }
    if (IsPowerCode(unit)) {
      if (dbm) {
        conv = C(C::kDecibel, 0.1, -30.0);
      } else if (dbw || ((unit == DFU_PowerLog || unit == DFU_Decibel) &&
                         mult == UMT_None)) {
        conv = C(C::kDecibel, 0.1);
      } else {
        if (!factor(f)) return ConvFail::kPower;
        conv = C(C::kLinear, f);
      }
      return ConvFail::kNone;
    }
    return ConvFail::kPower;
  }
  // Base units need no impedance, so refZ is ignored for this target.
  if (target == DFU_Scalar)
    return MakeUnitConverter(unit, mult, conv) ? ConvFail::kNone
                                               : ConvFail::kUnits;
  return ConvFail::kUnits;
}

// The message for a failed converter of column `col1` (1-based).
void ConverterMessage(ConvFail why, int32_t col1, IKTabularData* table,
                      int32_t col, bool realColumn, std::string& errorText) {
  const char* m = "";
  const char* u = "";
  // Only the multiplier and unit texts are asked for. The result is not checked, because the empty
  // defaults still give a usable message.
  table->GetColumnInfo(col, nullptr, nullptr, &m, &u);
  if (!m) m = "";
  if (!u) u = "";
  switch (why) {
    case ConvFail::kVoltage:
      FormatString(errorText,
                   "Column %d units (%s,%s) incompatible with voltage", col1, u,
                   m);
      break;
    case ConvFail::kPower:
      FormatString(errorText, "Column %d units (%s,%s) incompatible with power",
                   col1, u, m);
      break;
    default:
      if (realColumn)
        FormatString(errorText, "Column %d data units could not be interpreted",
                     col1);
      else
        FormatString(errorText,
                     "Data units could not be interpreted for column %d", col1);
  }
}

// An angle without a multiplier is taken as radians; 180 with UMT_Deg becomes 3.14159. On failure
// conv is left as it was, so a fresh converter still passes values through unchanged.
bool AngleConverter(int32_t mult, KDataConverter& conv) {
  if (mult == UMT_None || mult == UMT_Rad) {
    conv = KDataConverter();
    return true;
  }
  if (mult == UMT_Deg) {
    conv = KDataConverter(KDataConverter::kLinear, kDegToRad);
    return true;
  }
  return false;
}

}  // namespace

// Writes the output codes only once the column information has been read. An unreadable unit is no
// failure: the column then counts as scalar without multiplier.
bool GetColumnFormat(IKTabularData* table, int32_t col, int32_t& format,
                     int32_t& unitType, int32_t& mult) {
  int32_t n = 0;
  if (!table || FAILED(table->GetNumberCols(&n)) || col < 0 || col >= n)
    return false;
  const char* name = nullptr;
  const char* fmt = nullptr;
  const char* m = nullptr;
  const char* u = nullptr;
  if (FAILED(table->GetColumnInfo(col, &name, &fmt, &m, &u))) return false;
  if (!fmt) fmt = "";
  // The match ignores case, and an unknown text gives DCF_None just as an empty one does.
  // strcasecmp() may not be given null, hence the default above.
  format = strcasecmp(fmt, "MAG") == 0      ? DCF_Mag
           : strcasecmp(fmt, "PHS") == 0    ? DCF_Phs
           : strcasecmp(fmt, "RE") == 0     ? DCF_Re
           : strcasecmp(fmt, "IM") == 0     ? DCF_Im
           : strcasecmp(fmt, "SCALAR") == 0 ? DCF_Scalar
                                            : DCF_None;
  UnitType ut;
  UnitMult um;
  if (ParseUnitKeys(u ? u : "", m ? m : "", ut, um)) {
    unitType = DataFileUnitCode(ut);
    mult = um;
  } else {
    unitType = DFU_Scalar;
    mult = UMT_None;
  }
  // Lets an unformatted angle column act as the phase of a neighbouring magnitude column in
  // ReadComplexColumns().
  if (format == DCF_None && unitType == DFU_Angle) format = DCF_Phs;
  return true;
}

// Does no unit conversion, and cells that cannot be read come back as 0.0.
bool ReadColumnValues(IKTabularData* table, int32_t col,
                      std::vector<double>& values, std::string& errorText) {
  errorText.clear();
  values.clear();
  int32_t n = 0, rows = 0;
  if (!ColumnCount(table, col, n, errorText) ||
      !RowCount(table, rows, errorText))
    return false;
  // The row count comes from the table, so the allocation can fail; the exception is caught here
  // to keep the promise that readers do not throw.
  try {
    ColumnValues(table, col, rows, values);
  } catch (const std::bad_alloc&) {
    FormatString(errorText, "Not enough memory to read column %d", col + 1);
    values.clear();
    return false;
  }
  return true;
}

bool ReadRealColumn(IKTabularData* table, int32_t col, int32_t targetUnit,
                    double refZ, std::vector<double>& values,
                    std::string& errorText) {
  errorText.clear();
  values.clear();
  int32_t n = 0, rows = 0;
  if (!ColumnCount(table, col, n, errorText)) return false;
  int32_t format = 0, unit = 0, mult = 0;
  if (!GetColumnFormat(table, col, format, unit, mult)) {
    FormatString(errorText, "Could not determine column %d information",
                 col + 1);
    return false;
  }
  if (!RowCount(table, rows, errorText)) return false;
  KDataConverter conv;
  if (targetUnit == DFU_Angle) {
    // Values stay as they are when the column is no angle.
    if (!AngleConverter(mult, conv))
      FormatString(errorText, "Column %d must be angles", col + 1);
  } else {
    // For power and voltage targets refZ enters through the converter; a unit that does not fit
    // the target stops the read before any value is fetched.
    ConvFail why = MakeTargetConverter(targetUnit, unit, mult, refZ, conv);
    if (why != ConvFail::kNone) {
      ConverterMessage(why, col + 1, table, col, true, errorText);
      return false;
    }
  }
  try {
    ColumnValues(table, col, rows, values);
    // Converts in place. The converters built here use known scale types only, so Convert() does
    // not throw for them.
    for (double& v : values) v = conv.Convert(v);
  } catch (const std::bad_alloc&) {
    FormatString(errorText, "Not enough memory to read column %d", col + 1);
    values.clear();
    return false;
  }
  return true;
}

// Works in three stages: settle the roles of one or two columns from their formats, put the real
// or magnitude column first, then convert and combine. nextCol is written only on success.
bool ReadComplexColumns(IKTabularData* table, int32_t col, int32_t targetUnit,
                        double refZ, std::vector<std::complex<double>>& values,
                        int32_t* nextCol, int32_t options,
                        std::string& errorText) {
  errorText.clear();
  values.clear();
  int32_t n = 0;
  if (!ColumnCount(table, col, n, errorText)) return false;
  const int32_t c1 = col + 1, c2 = col + 2;  // 1-based, for messages
  const bool has2 = col + 1 < n;
  int32_t f1 = 0, u1 = 0, m1 = 0, f2 = DCF_None, u2 = DFU_Scalar, m2 = UMT_None;
  if (!GetColumnFormat(table, col, f1, u1, m1)) {
    FormatString(errorText,
                 "Could not determine column information for column %d", c1);
    return false;
  }
  // The next column's format is needed to decide on pairing, so failing to read it fails the call
  // even if that column would not be used.
  if (has2 && !GetColumnFormat(table, col + 1, f2, u2, m2)) {
    FormatString(errorText,
                 "Could not determine column information for column %d", c2);
    return false;
  }

  bool use2 = has2;
  // A scalar is a complete signal by itself, whatever follows it.
  if (f1 == DCF_Scalar) use2 = false;
  // With this option an unformatted column stays alone, except before a phase column, where it is
  // needed as the magnitude.
  if ((options & CCO_UnformattedScalar) && f1 == DCF_None &&
      !(use2 && f2 == DCF_Phs)) {
    f1 = DCF_Scalar;
    use2 = false;
  }
  if (use2 && f2 == DCF_Scalar) use2 = false;
  if (f1 == DCF_None && use2 && f2 == DCF_Phs) f1 = DCF_Mag;
  if (use2) {
    // Fills in a missing role from the known one: two unformatted columns become (RE, IM), and an
    // unformatted column beside IM becomes RE. This must precede the checks below, which accept
    // complete pairs.
    if (f1 == DCF_None && f2 == DCF_None) {
      f1 = DCF_Re;
      f2 = DCF_Im;
    } else if (f1 == DCF_None && (f2 == DCF_Re || f2 == DCF_Im)) {
      f1 = f2 == DCF_Re ? DCF_Im : DCF_Re;
    } else if (f2 == DCF_None && (f1 == DCF_Re || f1 == DCF_Im)) {
      f2 = f1 == DCF_Re ? DCF_Im : DCF_Re;
    }
  }
  const int32_t g2 = use2 ? f2 : DCF_None;  // the second column's role
  // Each of these texts takes exactly two numbers, the first column and then the second.
  const char* fault = nullptr;
  if (f1 == DCF_Re && g2 != DCF_Im) {
    fault = "Column %d is real, column %d must be imag";
  } else if (f1 == DCF_Im && g2 != DCF_Re) {
    // A magnitude without phase passes only if the option is set and no column follows at all; a
    // following column that is not phase is still a fault.
    fault = "Column %d is imag, column %d must be real";
  } else if (f1 == DCF_Mag && g2 != DCF_Phs &&
             !((options & CCO_MagnitudeAlone) && !has2)) {
    fault = "Column %d is mag, column %d must be phase";
  } else if (f1 == DCF_Phs && g2 != DCF_Mag) {
    fault = "Column %d is phase, column %d must be mag";
  } else if (f1 == DCF_None && g2 == DCF_Mag) {
    // The second column is the one named as magnitude here, so the numbers go in reverse order and
    // the shared fault text cannot be used.
    FormatString(errorText,
                 "Column %d is mag, column %d must be phase or scalar", c2, c1);
    return false;
  }
  if (fault) {
    FormatString(errorText, fault, c1, c2);
    return false;
  }
  // Lone or scalar-neighboured columns read as real values.
  if (f1 == DCF_None || f1 == DCF_Scalar) use2 = false;

  // The real or magnitude column is read first.
  int32_t first = col, second = col + 1;
  int32_t uf = u1, mf = m1, us = u2, ms = m2;
  // For (PHS, MAG) in columns 0 and 1, first becomes 1 and second 0. Units and multipliers must be
  // swapped along with the indices, or each converter would be built for the other column.
  if (use2 && (f1 == DCF_Im || f1 == DCF_Phs)) {
    std::swap(first, second);
    std::swap(uf, us);
    std::swap(mf, ms);
    f1 = f1 == DCF_Im ? DCF_Re : DCF_Mag;
  }
  const bool polar = f1 == DCF_Mag;

  int32_t rows = 0;
  if (!RowCount(table, rows, errorText)) return false;
  KDataConverter conv1, conv2;
  ConvFail why = MakeTargetConverter(targetUnit, uf, mf, refZ, conv1);
  if (why != ConvFail::kNone) {
    ConverterMessage(why, first + 1, table, first, false, errorText);
    return false;
  }
  // The imaginary column gets its own converter, so the two parts may carry different multipliers,
  // such as mV and V.
  if (use2 && !polar) {
    why = MakeTargetConverter(targetUnit, us, ms, refZ, conv2);
    if (why != ConvFail::kNone) {
      ConverterMessage(why, second + 1, table, second, false, errorText);
      return false;
    }
  }
  // The phase is checked against angle multipliers instead of targetUnit, which applies to the
  // magnitude only.
  if (use2 && polar && !AngleConverter(ms, conv2)) {
    FormatString(errorText,
                 "Column %d angle values required, units incompatible",
                 second + 1);
    return false;
  }
  try {
    std::vector<double> a, b;
    ColumnValues(table, first, rows, a);
    if (use2) ColumnValues(table, second, rows, b);
    values.resize(static_cast<size_t>(rows));
    for (size_t r = 0; r < a.size(); ++r) {
      double x = conv1.Convert(a[r]);
      double y = use2 ? conv2.Convert(b[r]) : 0.0;
      // std::polar() requires a non-negative magnitude, and x may be negative, so a unit phasor is
      // scaled instead. Magnitude 2 at 90 degrees gives about (0, 2); a lone magnitude has y = 0
      // and stays real.
      values[r] = polar ? std::polar(1.0, y) * x : std::complex<double>(x, y);
    }
  } catch (const std::bad_alloc&) {
    FormatString(errorText, "Not enough memory to read column %d", col + 1);
    values.clear();
    return false;
  }
  // Counts from col and not from first, which may be the later column after the swap.
  if (nextCol) *nextCol = use2 ? col + 2 : col + 1;
  return true;
}

// Goes by formats alone: two neighbours count as one signal unless one of them is SCALAR, without
// checking that their roles match. After the last signal nextCol equals the column count, and a
// call with that value returns false, which ends a loop.
bool NextSignalColumn(IKTabularData* table, int32_t col, int32_t& nextCol) {
  int32_t n = 0;
  if (!table || FAILED(table->GetNumberCols(&n)) || col < 0 || col >= n)
    return false;
  int32_t f1 = 0, f2 = 0, u = 0, m = 0;
  // The bound on col + 1 is tested first; a last column or an unreadable format advances by one.
  if (col + 1 < n && GetColumnFormat(table, col, f1, u, m) &&
      GetColumnFormat(table, col + 1, f2, u, m) && f1 != DCF_Scalar &&
      f2 != DCF_Scalar) {
    nextCol = col + 2;
  } else {
    nextCol = col + 1;
  }
  return true;
}
