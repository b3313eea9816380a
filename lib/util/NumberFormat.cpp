//===- NumberFormat.cpp - The number formatter ----------------------------===//
#include "util/NumberFormat.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "registry/ZolAssert.h"
#include "util/ScratchText.h"
#include "util/StringUtil.h"

namespace zol::util {

namespace {

// Turns doubles into decimal text by working on digit strings instead of on the number.
// SeventeenDigits has the C library print 17 significant digits and RoundDigits shortens that
// string, while the position of the point travels beside it as an int, in the form 0.digits x
// 10^point. FormatNumber places the point and picks the exponent, FormatFixed lays out a fixed
// number of decimals, and the general, styled and unit writers choose the parameters for these
// two.
constexpr int kExactDigits = 17;  // digits the conversion computes
constexpr int kMaxFixedDecimals = 30;

// |value| to 17 significant digits, correctly rounded.
std::string SeventeenDigits(double value, int& decimalPoint) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*e", kExactDigits - 1, std::fabs(value));
  // "d.dddddddddddddddde[+-]xx"
  std::string digits;
  digits.push_back(buf[0]);
  const char* p = buf + 2;
  while (*p && *p != 'e') digits.push_back(*p++);
  // The printed form has one digit before its point and the 0.digits form has none, hence the + 1:
  // 1500 prints as 1.5...e+03 and gives 4.
  decimalPoint = std::atoi(p + 1) + 1;
  return digits;
}

// Rounds the digit string to its first `count` digits (count >= 0), half
// away from zero; a carry past the first digit gives "1" and moves the
// point. With count beyond the string, zeros are appended.
std::string RoundDigits(std::string digits, int count, int& decimalPoint) {
  size_t n = static_cast<size_t>(count);
  if (n >= digits.size()) {
    digits.append(n - digits.size(), '0');
    return digits;
  }
  bool up = digits[n] >= '5';
  digits.resize(n);
  if (!up) return digits;
  for (size_t i = n; i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return digits;
    }
    digits[i] = '0';
  }
  digits.insert(digits.begin(), '1');  // 99.9 -> 100
  // Dropping the last zero keeps the length at `count`. With count 0 the new "1" is the sole digit
  // and must stay, which is how 0.6 without decimals becomes 1.
  if (count > 0) digits.pop_back();
  ++decimalPoint;
  return digits;
}

// NaN must be tested first: comparing it with 0 is false, so it would come out as "inf".
const char* NonFinite(double value) {
  if (std::isnan(value)) return "nan";
  return value < 0 ? "-inf" : "inf";
}

void AppendExponent(std::string& out, char letter, int e, int expDigits) {
  out.push_back(letter);
  if (expDigits < 2) {
    out += std::to_string(e);
    return;
  }
  out.push_back(e < 0 ? '-' : '+');
  std::string mag = std::to_string(std::abs(e));
  if (mag.size() < static_cast<size_t>(expDigits))
    out.append(static_cast<size_t>(expDigits) - mag.size(), '0');
  out += mag;
}

}  // namespace

std::string EcvtDigits(double value, int count, int& decimalPoint) {
  if (count < 1) count = 1;
  std::string digits = SeventeenDigits(value, decimalPoint);
  return RoundDigits(std::move(digits), count, decimalPoint);
}

std::string FormatNumber(double value, int digits, int expStep, int maxPlainExp,
                         int minPlainExp, int expDigits, char letter) {
  if (maxPlainExp > 14) {
    ZOL_REPORT_PF("maxPlainExp <= 14");
    maxPlainExp = 14;
  }
  if (minPlainExp < -14) {
    ZOL_REPORT_PF("minPlainExp >= -14");
    minPlainExp = -14;
  }
  if (expStep < 1) {
    ZOL_REPORT_PF("expStep >= 1");
    expStep = 1;
  }
  if (digits >= 16) digits = 15;
  if (digits == 0) digits = 1;
  const bool allDigits = digits < 0;
  const bool alwaysExp = maxPlainExp <= minPlainExp;

  if (!std::isfinite(value)) return NonFinite(value);
  // Zero has no leading digit from which to derive an exponent. Three digits give "0.00", or
  // "0.00e+000" when the exponent is forced with expDigits 3.
  if (value == 0.0) {
    std::string out = digits >= 2 ? "0." + std::string(digits - 1, '0') : "0";
    if (alwaysExp) {
      out.push_back(letter);
      if (expDigits >= 2)
        out += "+" + std::string(static_cast<size_t>(expDigits), '0');
      else
        out.push_back('0');
    }
    return out;
  }

  int d;
  std::string ds = EcvtDigits(value, allDigits ? 15 : digits, d);
  if (allDigits)
    while (ds.size() > 1 && ds.back() == '0') ds.pop_back();

  int e = 0;
  // d is the number of integer digits, zero or negative below 0.1 or 1. With limits 3 and -3, 0.01
  // has d = -1 and is plain, while 0.001 has d = -2 and is not.
  if (!(d <= maxPlainExp && d - 1 > minPlainExp)) {
    // C division truncates toward zero.
    int q = d <= maxPlainExp ? d / expStep - 1 : (d - 1) / expStep;
    // With step 3 and limits 3 and -3, 1e-4 has d = -3, so q = -2, e = -6 and d becomes 3, which
    // prints as 100.0e-6.
    e = q * expStep;
    d -= e;
  }
  const bool showExp = e != 0 || alwaysExp;

  std::string out;
  if (value < 0) out.push_back('-');
  const int n = static_cast<int>(ds.size());
  if (d >= 1) {
    if (d >= n) {
      out += ds;
      out.append(static_cast<size_t>(d - n), '0');
    } else {
      out.append(ds, 0, static_cast<size_t>(d));
    }
    // A plain whole number gets no point, but one with an exponent keeps it, and a zero follows
    // only in all-digits mode: 1000 becomes 1.0e3, while 5 to one digit in style 1 becomes 5.e0.
    if (!(d >= n && !showExp)) {
      out.push_back('.');
      if (d < n)
        out.append(ds, static_cast<size_t>(d), std::string::npos);
      else if (allDigits)
        out.push_back('0');
    }
  } else {
    out += "0.";
    out.append(static_cast<size_t>(-d), '0');
    out += ds;
  }
  if (showExp) AppendExponent(out, letter, e, expDigits);
  return out;
}

std::string FormatGeneral(double value, int maxPlainExp, int minPlainExp,
                          char letter) {
  // Returning here keeps zero free of an exponent even when the limits force one.
  if (value == 0.0) return "0";
  return FormatNumber(value, -1, 3, maxPlainExp, minPlainExp, 0, letter);
}

// Digits beyond the 17th are zeros, so a negative `decimals` shows 0.1 as 0.10000000000000001.
std::string FormatFixed(double value, int decimals) {
  if (!std::isfinite(value)) return NonFinite(value);
  const bool trimZeros = decimals < 0;
  int n = decimals < 0 || decimals > kMaxFixedDecimals ? kMaxFixedDecimals
                                                       : decimals;
  // Digits up to the n-th decimal: decimalPoint + n of them.
  int point = 0;
  std::string ds;
  if (value != 0.0) {
    ds = SeventeenDigits(value, point);
    int keep = point + n;
    // RoundDigits needs a count of at least 0. 0.004 to one decimal has point -2 and keep -1, so
    // it is zero without rounding.
    if (keep < 0) {
      ds.clear();  // below half a unit of the last decimal
    } else {
      // A carry also moves `point`: 9.99 to one decimal turns into the digits "10" with point 2
      // and prints as 10.0.
      ds = RoundDigits(std::move(ds), keep, point);
      if (ds.find_first_not_of('0') == std::string::npos) ds.clear();
    }
  }
  // ds holds the digits of 0.ds x 10^point; empty means zero.
  std::string intPart, fracPart;
  if (ds.empty()) {
    intPart = "0";
    fracPart.assign(static_cast<size_t>(n), '0');
  } else {
    // Digit at position i (from the first) has weight 10^(point-1-i).
    auto digitAt = [&](int i) {
      // Positions outside the string read as zero. 0.005 to three decimals has point -2, so two
      // zeros come before the 5.
      return i >= 0 && i < static_cast<int>(ds.size()) ? ds[i] : '0';
    };
    if (point > 0)
      for (int i = 0; i < point; ++i) intPart.push_back(digitAt(i));
    else
      intPart = "0";
    for (int k = 0; k < n; ++k) fracPart.push_back(digitAt(point + k));
  }
  if (trimZeros)
    while (!fracPart.empty() && fracPart.back() == '0') fracPart.pop_back();
  std::string out;
  if (!ds.empty() && value < 0) out.push_back('-');
  out += intPart;
  if (!fracPart.empty()) out += "." + fracPart;
  return out;
}

std::string FormatStyled(double value, int style, int digits, char letter) {
  switch (style) {
    case 0:
      return FormatGeneral(value, 6, -3, letter);
    case 1:
      // Equal limits force the exponent: 12345 to four digits is 1.235e4 here and 12.35e+003 in
      // style 2.
      return FormatNumber(value, digits, 1, 0, 0, 0, letter);
    case 2:
      return FormatNumber(value, digits, 3, 0, 0, 3, letter);
    case 3:
      return FormatFixed(value, digits);
    default:
      ZOL_REPORT_PF("style >= 0 && style <= 3");
      return FormatGeneral(value, 3, -3, 'e');
  }
}

// Scales must ascend and the null suffix must close the table, because FormatWithUnits stops at
// the first scale that is too large.
const UnitScale kFrequencyScale[] = {
    {" Hz", 1.0},  {" kHz", 1e3},  {" MHz", 1e6},
    {" GHz", 1e9}, {" THz", 1e12}, {nullptr, 0.0},
};

const UnitScale kTimeScale[] = {
    {" fs", 1e-15}, {" ps", 1e-12}, {" ns", 1e-9},  {" us", 1e-6},
    {" ms", 1e-3},  {" s", 1.0},    {" ks", 1e3},   {" Ms", 1e6},
    {" Gs", 1e9},   {" Ts", 1e12},  {nullptr, 0.0},
};

std::string FormatWithUnits(double value, const UnitScale* unitsInfo) {
  if (!unitsInfo || !unitsInfo[0].suffix) {
    ZOL_REPORT_PF("unitsInfo!=0");
    return FormatGeneral(value, 3, -3, 'e');
  }
  const double mag = std::fabs(value);
  const UnitScale* entry = unitsInfo;
  // Looking one entry ahead keeps `entry` on a real row, even at the end of the table or below its
  // first scale. 5e5 Hz stops at kHz and gives "500 kHz".
  while (entry[1].suffix &&
         (entry[1].scale <= mag || ApproxEqual(entry[1].scale, mag, 0.0)))
    ++entry;
  return FormatGeneral(value / entry->scale, 3, -3, 'e') + entry->suffix;
}

const char* FrequencyText(double hertz) {
  return KeepScratchText(FormatWithUnits(hertz, kFrequencyScale));
}

const char* TimeText(double seconds) {
  return KeepScratchText(FormatWithUnits(seconds, kTimeScale));
}

}  // namespace zol::util
