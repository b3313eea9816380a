//===- DataFileUnits.cpp - Data file unit codes and the unit module -------===//
#include "datafile/DataFileUnits.h"

#include "datafile/KDataColInfo.h"

using namespace zol::units;

// Translates between data file unit codes and the unit module, checking ranges before each lookup.
UnitType DataFileUnitType(int32_t code) {
  if (code < DFU_Frequency || code > DFU_Text) return UT_Scalar;
  return UnitKindToType(code);
}

int32_t DataFileUnitCode(UnitType type) {
  // Both length types share one code, so the code alone cannot tell which of them a column had.
  if (type == UT_LengthEng) return DFU_Length;
  if (type <= UT_Begin || type >= UT_End) return DFU_Scalar;
  return UnitTypeToKind(type);
}

const char* DataFileUnitKey(int32_t code) {
  if (code < DFU_Frequency || code > DFU_Text) return "";
  return UnitTypeKey(UnitKindToType(code));
}

const char* DataFileMultKey(int32_t mult) {
  if (!IsMultCode(mult)) return "";
  return UnitMultKey(static_cast<UnitMult>(mult));
}
