//===- DataFileUnits.h - Data file unit codes and the unit module -*- C++
//-*-===//
//
// Columns carry unit kinds (0 frequency ... 15 scalar, 16 text) and unit
// multiplier codes; these helpers bridge them to units/Units.h.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

#include "units/Units.h"

/// The unit type of a data file unit code (scalar for a code out of range).
zol::units::UnitType DataFileUnitType(int32_t code);
/// The data file unit code of a unit type (scalar for English length).
int32_t DataFileUnitCode(zol::units::UnitType type);
/// The key of a column's unit type and multiplier ("" out of range).
const char* DataFileUnitKey(int32_t code);
const char* DataFileMultKey(int32_t mult);
/// Whether `mult` is a valid multiplier code (0 ... 21).
inline bool IsMultCode(int32_t mult) {
  return mult >= zol::units::UMT_f && mult <= zol::units::UMT_dbw;
}
