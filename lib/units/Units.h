//===- Units.h - Units of measure -------------------------------*- C++ -*-===//
//
// One vocabulary for physical units: a unit type (the quantity) and a
// multiplier (an SI prefix or a special scale), their display names, the
// short keys that tabular data reports for a column, the parsing of free
// unit text, factors and conversions between multipliers of one quantity,
// and the mapping to the unit kinds that nodes and parameters carry.
//
// Constant tables and pure functions; callable from any thread. Violated
// preconditions are reported through the assertion channel and the call
// returns a harmless value (factor 1.0, empty text, value unchanged).
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

namespace zol::units {

/// The quantity. Valid codes are 0 ... 16.
enum UnitType : int32_t {
  UT_Begin = -1,
  UT_Scalar = 0,
  UT_Frequency = 1,    // base Hz
  UT_Capacitance = 2,  // base F
  UT_Inductance = 3,   // base H
  UT_Resistance = 4,   // base Ohm
  UT_Conductance = 5,  // base S
  UT_Length = 6,       // base m
  UT_LengthEng = 7,    // English lengths; base m (as UT_Length)
  UT_Temperature = 8,  // base K
  UT_Angle = 9,        // base Rad
  UT_Time = 10,        // base s
  UT_Voltage = 11,     // base V
  UT_Current = 12,     // base A
  UT_PowerLog = 13,    // power in dB; base dBW
  UT_Power = 14,       // base W
  UT_Decibel = 15,     // base dB
  UT_String = 16,      // text; no multipliers
  UT_End = 17,
};

/// The multiplier. Valid codes are 0 ... 21.
enum UnitMult : int32_t {
  UMT_f = 0,  // 1e-15
  UMT_p,      // 1e-12
  UMT_n,      // 1e-9
  UMT_u,      // 1e-6
  UMT_m,      // 1e-3
  UMT_c,      // 1e-2
  UMT_None,   // 1; the default (mil, K, Rad, dBW) in four types
  UMT_k,      // 1e3
  UMT_M,      // 1e6
  UMT_G,      // 1e9
  UMT_T,      // 1e12
  UMT_mil,    // 2.54e-5 m
  UMT_inch,   // 0.0254 m
  UMT_feet,   // 0.3048 m
  UMT_mile,   // 1609.344 m
  UMT_DegC,   // Celsius (converted by formula)
  UMT_DegK,   // Kelvin
  UMT_DegF,   // Fahrenheit (converted by formula)
  UMT_Rad,    // 1
  UMT_Deg,    // pi/180 rad
  UMT_dbm,    // dB relative to 1 mW (converted by formula)
  UMT_dbw,    // dB relative to 1 W
};

/// The factor that takes a value in `mult` to the type's base unit. For
/// temperature and dB power the factor is 1.0 (their conversions are
/// formulas, see ConvertUnits).
double UnitFactor(UnitType type, UnitMult mult);

/// The display name ("kHz", "uF", "DegC", "dBm"); "" where the pair has
/// none (scalar, text, "MF"). Static text.
const char* UnitName(UnitType type, UnitMult mult);

/// Converts `value` from (fromType, fromMult) to (toType, toMult) into
/// `out`. Convertible: equal types; length and English length; power in
/// dB to power in dB, to power and back. False (out = value) otherwise, and
/// for temperatures in a multiplier other than C, K or F. The undefined
/// marker DBL_MAX passes unchanged. 0 W in dB is -100 dBW.
bool ConvertUnits(UnitType fromType, UnitMult fromMult, UnitType toType,
                  UnitMult toMult, double value, double& out);

/// Into and out of the type's base unit (dBW, K, Rad, m, else the type
/// with multiplier none); a refused conversion gives `value` unchanged.
double ToBaseUnits(UnitType type, UnitMult mult, double value);
double FromBaseUnits(UnitType type, UnitMult mult, double value);

/// Whether `mult` belongs to `type`; multiplier none belongs to every type.
bool IsValidUnitMult(UnitType type, UnitMult mult);

/// The key that tabular data reports for a column's unit type ("Hz",
/// "Ohm", "Eng", "Deg", ...; "" for scalar, angle, power in dB and text).
const char* UnitTypeKey(UnitType type);
/// The key of a multiplier ("k", "mil", "in", "C", "dBm", ...; "" for none).
const char* UnitMultKey(UnitMult mult);

/// The inverse of UnitTypeKey/UnitMultKey (exact comparison; a null key
/// counts as empty). An unknown or empty type key takes the type from the
/// multiplier; the pair must be valid. (dB, dBm|dBW) becomes power in dB.
/// The outputs are written only on success.
bool ParseUnitKeys(const char* typeKey, const char* multKey, UnitType& type,
                   UnitMult& mult);

/// Parses free unit text such as "  kHz," or "Ohms": white space, then a
/// word of fewer than ten letters naming a unit, optionally after one SI
/// prefix letter (only when `mult` is given). On success `*end` (when not
/// null) points just past the word, `type` and `*mult` are set.
bool ParseUnitText(const char* text, const char** end, UnitType& type,
                   UnitMult* mult);

/// The quantity's word ("frequency", "power in dB", "text").
const char* UnitTypeWord(UnitType type);
/// Unit kind (0 frequency ... 15 scalar, 16 text) to unit type and back.
UnitType UnitKindToType(int32_t kind);
int32_t UnitTypeToKind(UnitType type);

}  // namespace zol::units
