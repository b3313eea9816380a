//===- Units.cpp - Units of measure ---------------------------------------===//
#include "units/Units.h"

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "registry/ZolAssert.h"

namespace zol::units {

namespace {

// Converts values between units and translates units to and from names, storage keys, typed text
// and numeric kinds. A unit is a pair of type and multiplier, and constant tables indexed by those
// enums supply the factors and texts. Linear units go through a base unit by two factors, while
// temperatures and decibel powers have their own formulas in ConvertUnits. ToBaseUnits and
// FromBaseUnits choose the base pair and then rely on ConvertUnits. Most invalid pairs are
// reported to the host and answered with a neutral value, so callers carry on.
struct TypeInfo {
  const char* word;  // null: no entry (English length)
  const char* key;
  int32_t kind;  // -1: no kind
};

// Indexed by UnitType, so the rows must keep the order of that enum. The kind column must agree
// with the table in UnitKindToType.
const TypeInfo kTypes[UT_End] = {
    {"scalar", "", 15},     {"frequency", "Hz", 0},   {"capacitance", "F", 1},
    {"inductance", "H", 2}, {"resistance", "Ohm", 3}, {"conductance", "S", 4},
    {"length", "m", 5},     {nullptr, "Eng", -1},     {"temperature", "Deg", 6},
    {"angle", "", 7},       {"time", "s", 8},         {"voltage", "V", 9},
    {"current", "A", 10},   {"power in dB", "", 12},  {"power", "W", 11},
    {"dB", "dB", 14},       {"text", "", 16},
};

struct MultInfo {
  const char* key;
  double factor;
};

// Indexed by UnitMult. A factor turns a value into the base unit, for example 1 mil into 2.54e-5
// m. Temperatures and decibel powers carry 1.0 because an offset or a logarithm cannot be
// expressed as a factor; ConvertUnits handles them before it reaches the factors.
const MultInfo kMults[UMT_dbw + 1] = {
    {"f", 1e-15},     {"p", 1e-12},
    {"n", 1e-9},      {"u", 1e-6},
    {"m", 1e-3},      {"c", 1e-2},
    {"", 1.0},        {"k", 1e3},
    {"M", 1e6},       {"G", 1e9},
    {"T", 1e12},      {"mil", 2.54e-5},
    {"in", 0.0254},   {"ft", 0.3048},
    {"mi", 1609.344}, {"C", 1.0},
    {"K", 1.0},       {"F", 1.0},
    {"Rad", 1.0},     {"Deg", 0.017453292519943295},
    {"dBm", 1.0},     {"dBW", 1.0},
};

// Display names by type and SI multiplier f ... T; "" where there is none.
using SiNames = const char * [UMT_T + 1];
const SiNames kNoNames = {"", "", "", "", "", "", "", "", "", "", ""};
const SiNames kFrequencyNames = {"",   "",    "",    "",    "",   "",
                                 "Hz", "kHz", "MHz", "GHz", "THz"};
const SiNames kCapacitanceNames = {"fF", "pF", "nF", "uF", "mF", "",
                                   "F",  "",   "",   "",   ""};
const SiNames kInductanceNames = {"fH", "pH", "nH", "uH", "mH", "",
                                  "H",  "kH", "MH", "GH", "TH"};
const SiNames kResistanceNames = {"fOhm", "pOhm", "nOhm", "uOhm", "mOhm", "",
                                  "Ohm",  "kOhm", "MOhm", "GOhm", "TOhm"};
const SiNames kConductanceNames = {"fS", "pS", "nS", "uS", "mS", "",
                                   "S",  "",   "",   "",   ""};
const SiNames kLengthNames = {"fm", "pm", "nm", "um", "mm", "cm",
                              "m",  "km", "",   "",   ""};
const SiNames kTimeNames = {"fs", "ps", "ns", "us", "ms", "",
                            "s",  "ks", "Ms", "Gs", "Ts"};
const SiNames kVoltageNames = {"fV", "pV", "nV", "uV", "mV", "",
                               "V",  "kV", "MV", "GV", "TV"};
const SiNames kCurrentNames = {"fA", "pA", "nA", "uA", "mA", "",
                               "A",  "kA", "MA", "GA", "TA"};
const SiNames kPowerNames = {"fW", "pW", "nW", "uW", "mW", "",
                             "W",  "kW", "MW", "GW", "TW"};
const SiNames kDecibelNames = {"", "", "", "", "", "", "dB", "", "", "", ""};

// Names of the special multipliers mil ... dBW.
const char* const kSpecialNames[UMT_dbw - UMT_mil + 1] = {
    "mil",  "inch", "foot", "mile", "DegC", "DegK",
    "DegF", "Rad",  "Deg",  "dBm",  "dBW"};

bool ValidType(UnitType type) { return type > UT_Begin && type < UT_End; }
// Both ends are included. The test depends on the enum order, so a new multiplier must be placed
// inside the group it belongs to.
bool InRange(UnitMult m, UnitMult lo, UnitMult hi) {
  return m >= lo && m <= hi;
}

// The multiplier that UnitFactor and UnitName use: none stands for the
// default of four types. Reports and answers false when `mult` is outside
// the set these accept for `type` (which must be valid).
bool EffectiveMult(UnitType type, UnitMult& mult) {
  switch (type) {
    case UT_Length:
      if (InRange(mult, UMT_f, UMT_T) || InRange(mult, UMT_mil, UMT_mile))
        return true;
      ZOL_REPORT_CF("mult >= UMT_mil && mult <= UMT_mile");
      return false;
    case UT_LengthEng:
      // English lengths default to mil, so a missing multiplier gives the factor 2.54e-5 here, not
      // 1.
      if (mult == UMT_None) mult = UMT_mil;
      if (InRange(mult, UMT_mil, UMT_mile)) return true;
      ZOL_REPORT_CF("mult >= UMT_mil && mult <= UMT_mile");
      return false;
    case UT_Temperature:
      if (mult == UMT_None) mult = UMT_DegK;
      if (InRange(mult, UMT_DegC, UMT_DegF)) return true;
      ZOL_REPORT_CF("mult >= UMT_DegC && mult <= UMT_DegF");
      return false;
    case UT_Angle:
      if (mult == UMT_None) mult = UMT_Rad;
      if (InRange(mult, UMT_Rad, UMT_Deg)) return true;
      ZOL_REPORT_CF("mult >= UMT_Rad && mult <= UMT_Deg");
      return false;
    case UT_PowerLog:
      if (mult == UMT_None) mult = UMT_dbw;
      if (InRange(mult, UMT_dbm, UMT_dbw)) return true;
      ZOL_REPORT_CF("mult >= UMT_dbm && mult <= UMT_dbw");
      return false;
    default:
      // The remaining types take the plain decimal multipliers and get no substitute for none.
      if (InRange(mult, UMT_f, UMT_T)) return true;
      ZOL_REPORT_CF("mult >= UMT_f && mult <= UMT_T");
      return false;
  }
}

// Types without symbols of their own, such as scalar, share the table of empty names. The other
// types with special multipliers also land there, but UnitName takes their names from
// kSpecialNames first.
const SiNames& NamesOf(UnitType type) {
  switch (type) {
    case UT_Frequency:
      return kFrequencyNames;
    case UT_Capacitance:
      return kCapacitanceNames;
    case UT_Inductance:
      return kInductanceNames;
    case UT_Resistance:
      return kResistanceNames;
    case UT_Conductance:
      return kConductanceNames;
    case UT_Length:
      return kLengthNames;
    case UT_Time:
      return kTimeNames;
    case UT_Voltage:
      return kVoltageNames;
    case UT_Current:
      return kCurrentNames;
    case UT_Power:
      return kPowerNames;
    case UT_Decibel:
      return kDecibelNames;
    default:
      return kNoNames;
  }
}

bool EqualNoCase(const char* a, const char* b) {
  // The casts matter: toupper is undefined for negative char values other than EOF.
  for (; *a && *b; ++a, ++b)
    if (std::toupper(static_cast<unsigned char>(*a)) !=
        std::toupper(static_cast<unsigned char>(*b)))
      return false;
  // The loop stops when either text ends, so this is true only if both ended together; "DB" does
  // not equal "DBW".
  return *a == *b;
}

// One accepted spelling of a unit. anyCase relaxes the comparison for that word alone, because
// case separates units elsewhere: "S" is conductance and "s" is time. A multiplier of none means
// that the word implies no scale.
struct UnitWord {
  const char* word;
  bool anyCase;
  UnitType type;
  UnitMult mult;
};

// Tried in this order; the first match wins.
const UnitWord kUnitWords[] = {
    {"Hz", false, UT_Frequency, UMT_None},
    {"HZ", false, UT_Frequency, UMT_None},
    {"F", false, UT_Capacitance, UMT_None},
    {"H", false, UT_Inductance, UMT_None},
    {"Ohms", true, UT_Resistance, UMT_None},
    {"S", false, UT_Conductance, UMT_None},
    {"MHOS", true, UT_Conductance, UMT_None},
    {"m", false, UT_Length, UMT_None},
    {"mil", false, UT_Length, UMT_mil},
    {"in", false, UT_Length, UMT_inch},
    {"inch", false, UT_Length, UMT_inch},
    {"inches", false, UT_Length, UMT_inch},
    {"ft", false, UT_Length, UMT_feet},
    {"feet", false, UT_Length, UMT_feet},
    {"foot", false, UT_Length, UMT_feet},
    {"mi", false, UT_Length, UMT_mile},
    {"mile", false, UT_Length, UMT_mile},
    {"miles", false, UT_Length, UMT_mile},
    {"K", false, UT_Temperature, UMT_DegK},
    {"C", false, UT_Temperature, UMT_DegC},
    {"RAD", true, UT_Angle, UMT_Rad},
    {"DEG", true, UT_Angle, UMT_Deg},
    {"s", false, UT_Time, UMT_None},
    {"V", false, UT_Voltage, UMT_None},
    {"A", false, UT_Current, UMT_None},
    {"W", false, UT_Power, UMT_None},
    {"DB", true, UT_Decibel, UMT_None},
    {"DBC", true, UT_Decibel, UMT_None},
    {"DBW", true, UT_PowerLog, UMT_dbw},
    {"DBM", true, UT_Decibel, UMT_dbm},
    {"DBV", true, UT_Voltage, UMT_dbw},
};

// Steps 1-2 of ParseUnitText: white space, a word of 1 ... 9 letters that
// names a unit. `word`/`end` delimit the word whether or not it matched.
bool MatchUnitWord(const char* text, const char*& word, const char*& end,
                   const UnitWord*& match) {
  const char* p = text;
  while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
  word = p;
  while (*p && std::isalpha(static_cast<unsigned char>(*p))) ++p;
  end = p;
  size_t n = static_cast<size_t>(end - word);
  match = nullptr;
  // Nine letters and the terminator fill buf exactly. An empty or longer word returns false, which
  // differs from true with a null match: the latter may still be a prefixed unit.
  if (n == 0 || n >= 10) return false;
  char buf[10];
  std::memcpy(buf, word, n);
  buf[n] = '\0';
  for (const UnitWord& w : kUnitWords) {
    if (w.anyCase ? EqualNoCase(buf, w.word) : std::strcmp(buf, w.word) == 0) {
      match = &w;
      return true;
    }
  }
  return true;  // a word, but no unit
}

// Returns int rather than UnitMult so that -1 can mean no prefix. Case matters: 'm' is 1e-3 and
// 'M' is 1e6.
int PrefixOf(char c) {
  switch (c) {
    case 'f':
      return UMT_f;
    case 'p':
      return UMT_p;
    case 'n':
      return UMT_n;
    case 'u':
      return UMT_u;
    case 'm':
      return UMT_m;
    case 'c':
      return UMT_c;
    case 'k':
      return UMT_k;
    case 'M':
      return UMT_M;
    case 'G':
      return UMT_G;
    case 'T':
      return UMT_T;
    default:
      return -1;
  }
}

bool IsTemperatureMult(UnitMult m) { return InRange(m, UMT_DegC, UMT_DegF); }

// Celsius is the pivot for temperatures, so each scale needs one formula in and one out. For
// example, 212 DegF becomes (212 - 32) * 5 / 9 = 100, and CelsiusTo turns that into 373.15 DegK.
double CelsiusFrom(UnitMult m, double v) {
  if (m == UMT_DegK) return v - 273.15;
  if (m == UMT_DegF) return (v - 32.0) * 5.0 / 9.0;
  return v;
}

double CelsiusTo(UnitMult m, double c) {
  if (m == UMT_DegK) return c + 273.15;
  if (m == UMT_DegF) return c * 9.0 / 5.0 + 32.0;
  return c;
}

// Step 7 of ConvertUnits: through the base unit by the two factors.
double ByFactors(UnitType fromType, UnitMult fromMult, UnitType toType,
                 UnitMult toMult, double value) {
  return value * UnitFactor(fromType, fromMult) / UnitFactor(toType, toMult);
}

bool IsLengthType(UnitType t) { return t == UT_Length || t == UT_LengthEng; }

// The base is the same type with multiplier none unless listed here. Temperature, angle and
// decibel power need an explicit multiplier, and English length changes type so that its base is
// the metre.
void BaseOf(UnitType type, UnitType& baseType, UnitMult& baseMult) {
  baseType = type;
  baseMult = UMT_None;
  switch (type) {
    case UT_PowerLog:
      baseMult = UMT_dbw;
      break;
    case UT_Temperature:
      baseMult = UMT_DegK;
      break;
    case UT_Angle:
      baseMult = UMT_Rad;
      break;
    case UT_LengthEng:
      baseType = UT_Length;
      break;
    default:
      break;
  }
}

}  // namespace

double UnitFactor(UnitType type, UnitMult mult) {
  if (!ValidType(type)) {
    ZOL_REPORT_PF("type > UT_Begin && type < UT_End");
    return 1.0;
  }
  // Text has no scale of its own and is treated as a scalar.
  if (type == UT_String) type = UT_Scalar;
  // May replace none in the local copy of mult, so the table lookup below must come after it.
  if (!EffectiveMult(type, mult)) return 1.0;
  return kMults[mult].factor;
}

const char* UnitName(UnitType type, UnitMult mult) {
  if (!ValidType(type)) {
    ZOL_REPORT_PF("type > UT_Begin && type < UT_End");
    return "";
  }
  if (type == UT_String) type = UT_Scalar;
  if (!EffectiveMult(type, mult)) return "";
  // Special multipliers name the whole unit whatever the type, so they are looked up before the
  // type's table. Frequency with G falls through to "GHz", while a combination without a symbol
  // gives an empty string.
  if (mult >= UMT_mil) return kSpecialNames[mult - UMT_mil];
  return NamesOf(type)[mult];
}

bool ConvertUnits(UnitType fromType, UnitMult fromMult, UnitType toType,
                  UnitMult toMult, double value, double& out) {
  // Set first so that the failure paths, and the branches that assign nothing, hand back the input
  // value.
  out = value;
  if (fromType == toType && fromMult == toMult) return true;
  // Different types convert only between the two length types or between power and power in dB.
  // UT_Decibel is not included, since a plain ratio has no reference power.
  bool convertible = fromType == toType ||
                     (IsLengthType(fromType) && IsLengthType(toType)) ||
                     (fromType == UT_PowerLog && toType == UT_Power) ||
                     (fromType == UT_Power && toType == UT_PowerLog);
  if (!convertible) return false;
  // DBL_MAX passes through unscaled and counts as success; multiplying it by a factor above 1
  // would overflow to infinity.
  if (value == DBL_MAX) return true;

  // Must come before the factor path, which would ignore the offsets between the scales.
  if (fromType == UT_Temperature) {
    if (!IsTemperatureMult(fromMult)) return false;
    if (IsTemperatureMult(toMult))
      out = CelsiusTo(toMult, CelsiusFrom(fromMult, value));
    return true;
  }
  if (fromType == UT_PowerLog && toType == UT_Power) {
    // dBm is referred to 1 mW, which lies 30 dB below 1 W. Thus 30 dBm is 0 dBW, or 1 W, and the
    // last step gives 1000 when the target is mW.
    double dbw = fromMult == UMT_dbm ? value - 30.0 : value;
    double watts = std::pow(10.0, dbw * 0.1);
    out = ByFactors(UT_Power, UMT_None, UT_Power, toMult, watts);
    return true;
  }
  if (fromType == UT_PowerLog) {  // to power in dB
    if (fromMult == UMT_dbm && toMult == UMT_dbw) {
      out = value - 30.0;
    } else if (fromMult == UMT_dbw && toMult == UMT_dbm) {
      out = value + 30.0;
    } else {
      // A pair other than the two above is reported, but the conversion still goes on. For
      // example, 10 dBm to none is reported and gives -20, because none is read as dBW.
      ZOL_REPORT_CF("fromMult == UMT_dbw && toMult == UMT_dbm");
      // Multiplier none means dBW in this type.
      UnitMult f = fromMult == UMT_None ? UMT_dbw : fromMult;
      UnitMult t = toMult == UMT_None ? UMT_dbw : toMult;
      if (f == UMT_dbm && t == UMT_dbw) out = value - 30.0;
      if (f == UMT_dbw && t == UMT_dbm) out = value + 30.0;
    }
    return true;
  }
  if (fromType == UT_Power && toType == UT_PowerLog) {
    double watts = ByFactors(UT_Power, fromMult, UT_Power, UMT_None, value);
    // Zero power has no logarithm, so it becomes -100 dBW, or -70 dBm after the shift below. The
    // sign of a negative power is lost: -10 W and 10 W both give 10 dBW.
    double dbw = watts == 0.0 ? -100.0 : 10.0 * std::log10(std::fabs(watts));
    if (toMult == UMT_dbm) {
      out = dbw + 30.0;
    } else {
      // Any target multiplier but dBm yields dBW; one that is not dBW is also reported.
      if (toMult != UMT_dbw) ZOL_REPORT_CF("toMult==UMT_dbw");
      out = dbw;
    }
    return true;
  }
  // Divides by the target's factor after multiplying by the source's: 25.4 mm to mil is 25.4 *
  // 1e-3 / 2.54e-5 = 1000.
  out = ByFactors(fromType, fromMult, toType, toMult, value);
  return true;
}

// The base of a decibel power is dBW, not watts, so 30 dBm gives 0. The result of ConvertUnits is
// ignored: if it refuses, as for a temperature with multiplier none, the value comes back
// unchanged.
double ToBaseUnits(UnitType type, UnitMult mult, double value) {
  UnitType baseType;
  UnitMult baseMult;
  BaseOf(type, baseType, baseMult);
  double out = value;
  ConvertUnits(type, mult, baseType, baseMult, value, out);
  return out;
}

// The inverse of ToBaseUnits, with the same base pair and the same fallback: 0.0254 to English
// length in mil gives 1000.
double FromBaseUnits(UnitType type, UnitMult mult, double value) {
  UnitType baseType;
  UnitMult baseMult;
  BaseOf(type, baseType, baseMult);
  double out = value;
  ConvertUnits(baseType, baseMult, type, mult, value, out);
  return out;
}

bool IsValidUnitMult(UnitType type, UnitMult mult) {
  if (!ValidType(type)) {
    ZOL_REPORT_PF("type > UT_Begin && type < UT_End");
    return false;
  }
  // Stands before the switch, so none is accepted for every valid type, including text, which
  // refuses all other multipliers.
  if (mult == UMT_None) return true;
  switch (type) {
    case UT_Length:
    case UT_LengthEng:
      return InRange(mult, UMT_f, UMT_T) || InRange(mult, UMT_mil, UMT_mile);
    case UT_Temperature:
      return IsTemperatureMult(mult);
    case UT_Angle:
      return InRange(mult, UMT_Rad, UMT_Deg);
    case UT_Voltage:
    case UT_Power:
      return InRange(mult, UMT_f, UMT_T) || InRange(mult, UMT_dbm, UMT_dbw);
    case UT_PowerLog:
    case UT_Decibel:
      return InRange(mult, UMT_dbm, UMT_dbw);
    case UT_String:
      return false;
    default:
      return InRange(mult, UMT_f, UMT_T);
  }
}

const char* UnitTypeKey(UnitType type) {
  if (!ValidType(type)) {
    ZOL_REPORT_CF("(type>UT_Begin) && (type<UT_End)");
    return "";
  }
  return kTypes[type].key;
}

const char* UnitMultKey(UnitMult mult) {
  if (!InRange(mult, UMT_f, UMT_dbw)) {
    ZOL_REPORT_CF("(mult>=UMT_f) && (mult<=UMT_dbw)");
    return "";
  }
  return kMults[mult].key;
}

// Null keys count as empty, and two empty keys mean a scalar. The outputs are written only on
// success, so callers can preset defaults. With an empty type key the multiplier decides: "mil"
// gives English length and "K" gives temperature.
bool ParseUnitKeys(const char* typeKey, const char* multKey, UnitType& type,
                   UnitMult& mult) {
  if (!typeKey) typeKey = "";
  if (!multKey) multKey = "";
  if (!*typeKey && !*multKey) {
    type = UT_Scalar;
    mult = UMT_None;
    return true;
  }
  UnitType t = UT_Begin;  // undetermined
  // Empty keys are kept out of the search because several types have one and the first would
  // match. A type key that is not found leaves the type undetermined, to be deduced from the
  // multiplier below.
  if (*typeKey) {
    for (int i = 0; i < UT_End; ++i)
      if (std::strcmp(typeKey, kTypes[i].key) == 0) {
        t = static_cast<UnitType>(i);
        break;
      }
  }
  UnitMult m = UMT_None;
  // An empty multiplier key keeps none. The comparison is case-sensitive, which separates "c" for
  // 1e-2 from "C" for Celsius and "f" from "F".
  if (*multKey) {
    int found = -1;
    for (int i = 0; i <= UMT_dbw; ++i)
      if (std::strcmp(multKey, kMults[i].key) == 0) {
        found = i;
        break;
      }
    if (found < 0) return false;
    m = static_cast<UnitMult>(found);
  }
  if (t == UT_Begin) {
    if (InRange(m, UMT_f, UMT_T))
      t = UT_Scalar;
    else if (InRange(m, UMT_mil, UMT_mile))
      t = UT_LengthEng;
    else if (IsTemperatureMult(m))
      t = UT_Temperature;
    else if (InRange(m, UMT_Rad, UMT_Deg))
      t = UT_Angle;
    else
      t = UT_Decibel;
  }
  if (!IsValidUnitMult(t, m)) return false;
  // "dB" stored with "dBm" or "dBW" is an absolute power, so it moves to the type that
  // ConvertUnits can relate to watts. Without a multiplier it stays a plain ratio.
  if (t == UT_Decibel && InRange(m, UMT_dbm, UMT_dbw)) t = UT_PowerLog;
  type = t;
  mult = m;
  return true;
}

// Reads one unit word at the start of the text, after white space, and ignores what follows; `end`
// lets the caller continue from there. Outputs are written only on success. A null `mult`
// restricts the match to whole unit words without a prefix.
bool ParseUnitText(const char* text, const char** end, UnitType& type,
                   UnitMult* mult) {
  if (!text) return false;
  const char* word;
  const char* wordEnd;
  const UnitWord* match;
  if (!MatchUnitWord(text, word, wordEnd, match)) return false;
  UnitType t;
  UnitMult m;
  // Whole words go before prefixes, so "mil" is the length unit and not milli with a remainder,
  // whereas "ms" matches no word and is split into milli and seconds.
  if (match) {
    t = match->type;
    m = match->mult;
  } else {
    if (!mult) return false;
    int prefix = PrefixOf(*word);
    if (prefix < 0) return false;
    // One prefix only: the rest must name a unit by itself; a special
    // multiplier that it carries is dropped.
    const char* restWord;
    const char* restEnd;
    const UnitWord* rest;
    char buf[10];
    // The word has at most nine letters, so the rest and its terminator fit in buf. A lone prefix
    // such as "k" leaves an empty rest, which MatchUnitWord rejects.
    size_t n = static_cast<size_t>(wordEnd - word - 1);
    std::memcpy(buf, word + 1, n);
    buf[n] = '\0';
    if (!MatchUnitWord(buf, restWord, restEnd, rest) || !rest) return false;
    t = rest->type;
    m = static_cast<UnitMult>(prefix);
  }
  if (end) *end = wordEnd;
  type = t;
  if (mult) *mult = m;
  return true;
}

const char* UnitTypeWord(UnitType type) {
  // English length is a valid type but has no word, so it is reported too and answered with
  // "scalar".
  if (!ValidType(type) || !kTypes[type].word) {
    ZOL_REPORT("Unit not recognized");
    return "scalar";
  }
  return kTypes[type].word;
}

UnitType UnitKindToType(int32_t kind) {
  // Kinds 11 and 13 both mean power, so this is not one-to-one: 13 becomes UT_Power, which
  // UnitTypeToKind turns into 11. No kind yields English length.
  static const UnitType kByKind[17] = {
      UT_Frequency,   UT_Capacitance, UT_Inductance,  UT_Resistance,
      UT_Conductance, UT_Length,      UT_Temperature, UT_Angle,
      UT_Time,        UT_Voltage,     UT_Current,     UT_Power,
      UT_PowerLog,    UT_Power,       UT_Decibel,     UT_Scalar,
      UT_String};
  if (kind < 0 || kind > 16) {
    ZOL_REPORT("Unit not recognized");
    return UT_Scalar;
  }
  return kByKind[kind];
}

int32_t UnitTypeToKind(UnitType type) {
  if (!ValidType(type) || kTypes[type].kind < 0) {
    ZOL_REPORT("Unit not recognized");
    // 15 is the scalar kind, matching the fallback of UnitKindToType. English length ends here
    // because its kind is -1.
    return 15;
  }
  return kTypes[type].kind;
}

}  // namespace zol::units
