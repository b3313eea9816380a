//===- KDataConverter.cpp - Column values to base units -------------------===//
#include "datafile/KDataConverter.h"

#include <cmath>
#include <stdexcept>

#include "datafile/DataFileUnits.h"
#include "datafile/KDataColInfo.h"

using namespace zol::units;

// Applies a column's conversion to single values and builds the converter that leads from a unit
// and multiplier to base units.
double KDataConverter::Convert(double x) const {
  switch (m_scaleType) {
    case kIdentity:
      return x;
    case kLinear:
      return (x + m_offset) * m_scale + m_add;
    case kDecibel:
      return std::pow(10.0, (x + m_offset) * m_scale) + m_add;
    case kSquare:
      return (x + m_offset) * (x + m_offset) * m_scale + m_add;
    case kSqrt:
      return std::sqrt((x + m_offset) * m_scale) + m_add;
    default:
      throw std::runtime_error("KDataConverter::Convert() Invalid scale type!");
  }
}

bool MakeUnitConverter(int32_t unitType, int32_t mult, KDataConverter& conv,
                       double dbFactor, double offset, double add) {
  bool decibel = false;
  if (unitType != DFU_Decibel && (mult == UMT_dbm || mult == UMT_dbw)) {
    // Replaces the caller's dbFactor, which therefore counts only for DFU_Decibel columns.
    dbFactor = unitType == DFU_Voltage ? 20.0 : 10.0;
    decibel = true;
  } else if (unitType == DFU_Decibel) {
    // Anything but dBm is read as dBW here, so a decibel column without multiplier is accepted.
    mult = mult == UMT_dbm ? UMT_dbm : UMT_dbw;
    decibel = true;
  }
  if (decibel) {
    // 30 dBm becomes 10^((30 - 30) * 0.1) = 1 W.
    conv = KDataConverter(KDataConverter::kDecibel, 1.0 / dbFactor,
                          (mult == UMT_dbm ? -30.0 : 0.0) + offset, add);
    return true;
  }
  if (!IsMultCode(mult)) return false;
  UnitType type = DataFileUnitType(unitType);
  UnitMult m = static_cast<UnitMult>(mult);
  if (!IsValidUnitMult(type, m)) return false;
  double factor = UnitFactor(type, m);
  // Identity ignores offset and add, so it may stand in only when both are zero and the factor is
  // one.
  if (factor == 1.0 && offset == 0.0 && add == 0.0)
    conv = KDataConverter();
  else
    conv = KDataConverter(KDataConverter::kLinear, factor, offset, add);
  return true;
}
