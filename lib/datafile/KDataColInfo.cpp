//===- KDataColInfo.cpp - One column of a data file block -----------------===//
#include "datafile/KDataColInfo.h"

#include "registry/ZolAssert.h"

// Maps column format codes to their texts and copies column descriptions.
const char* ColumnFormatText(int32_t format) {
  static const char* const kTexts[NUM_COLUMN_FORMATS] = {
      "", "RE", "IM", "MAG", "PHS", "SCALAR"};
  if (!(format >= 0 && format < NUM_COLUMN_FORMATS)) {
    ZOL_REPORT_CF("(colFormat>=0) && (colFormat<NUM_COLUMN_FORMATS)");
    return "";
  }
  return kTexts[format];
}

// The value vectors stay empty, so Size() is 0 although dataType is kept. A new descriptive field
// must be added here too.
KDataColInfo KDataColInfo::Description() const {
  KDataColInfo d;
  d.name = name;
  d.dataType = dataType;
  d.isDb = isDb;
  d.unitType = unitType;
  d.unitMult = unitMult;
  d.format = format;
  d.hasFormat = hasFormat;
  return d;
}
