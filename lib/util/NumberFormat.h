//===- NumberFormat.h - The number formatter --------------------*- C++ -*-===//
//
// Every message, data file and text window writes numbers through these.
// Digits are generated like the C library's ecvt of the original platform:
// the value correctly rounded to 17 significant digits (zeros beyond),
// then rounded half away from zero to the digits asked for, so 0.125 to
// two digits is 0.13 and 2.5 to one digit is 3. Infinities and NaNs are
// written "inf", "-inf" and "nan".
//
//===----------------------------------------------------------------------===//
#pragma once

#include <string>

namespace zol::util {

/// Decimal digits of |value| (finite, non-zero) rounded to `count`
/// significant digits: value = 0.digits x 10^decimalPoint. `count` is at
/// least 1. A carry past the first digit gives "1000..." and moves the
/// point.
std::string EcvtDigits(double value, int count, int& decimalPoint);

/// The general number writer.
///   digits       significant digits, 1 ... 15 (0 counts as 1, more as
///                15); negative: up to 15 with trailing zeros removed
///   expStep      exponents are multiples of it (3: engineering form)
///   maxPlainExp  numbers of up to this many integer digits are plain
///   minPlainExp  numbers with fewer leading zeros after the point than
///                -minPlainExp are plain; maxPlainExp <= minPlainExp
///                always shows the exponent
///   expDigits    < 2: plain exponent (e3, e-9); else signed and padded
///                (e+003, e-012)
/// maxPlainExp above 14, minPlainExp below -14 and expStep below 1 are
/// reported and clamped.
std::string FormatNumber(double value, int digits, int expStep, int maxPlainExp,
                         int minPlainExp, int expDigits, char letter = 'e');

/// "0" for zero, else FormatNumber(value, -1, 3, max, min, 0, letter):
/// with the defaults 0.01 <= |v| < 1000 is plain, anything else is in
/// engineering form (1000 -> 1.0e3, 1e-4 -> 100.0e-6).
std::string FormatGeneral(double value, int maxPlainExp = 3,
                          int minPlainExp = -3, char letter = 'e');

/// Without exponent, rounded and padded to exactly `decimals` (at most 30)
/// digits after the point; 0 writes no point. Negative: up to 30 decimals
/// with trailing zeros (and a bare point) removed. A value that rounds to
/// zero has no sign.
std::string FormatFixed(double value, int decimals);

/// The column styles of the data file writer: 0 general, 1 scientific,
/// 2 engineering with three exponent digits, 3 fixed with `digits`
/// decimals. Another style is reported and written as FormatGeneral.
std::string FormatStyled(double value, int style, int digits,
                         char letter = 'e');

/// One entry of a unit scale table; a table ends with a null suffix.
struct UnitScale {
  const char* suffix;  // with its leading blank: " kHz"
  double scale;
};
/// Hz ... THz.
extern const UnitScale kFrequencyScale[];
/// fs ... Ts.
extern const UnitScale kTimeScale[];

/// FormatGeneral(value / scale) and the suffix of the largest entry whose
/// scale does not exceed |value| (or equals it within ApproxEqual); the
/// first entry for smaller values. 2.5e6 with kFrequencyScale gives
/// "2.5 MHz".
std::string FormatWithUnits(double value, const UnitScale* unitsInfo);

/// FormatWithUnits with the frequency (Hz) or time (s) table. The text
/// lives in a scratch pool and stays valid until the next FormatString
/// call, so it is meant to be passed straight to one:
///   FormatString(msg, "at %s", FrequencyText(f));
const char* FrequencyText(double hertz);
const char* TimeText(double seconds);

}  // namespace zol::util
