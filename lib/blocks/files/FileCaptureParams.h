//===- FileCaptureParams.h - Parameters of the capture sinks ---*- C++ -*-===//
//
// FILE_SNK and FILE_SNK4 share every parameter but the column layout.
// Each function builds one table row in place, so the tables that list
// them stay constant-initialised.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "registry/KParamDef.h"

namespace zol::blocks::capture {

// Holds the choice texts and the table rows that both capture sinks list in their s_params. The
// position of a text in its array is the number the engine reads, so reordering an array changes
// the meaning of stored values. The number passed before an array has to equal its length. The
// order of the rows is set by each block's own table and by its GetParamMap, not here.
inline constexpr const wchar_t* kExistsChoices[] = {
    L"Replace", L"Archive and replace", L"Safe archive and replace"};
inline constexpr const wchar_t* kFormatChoices[] = {
    L"Text Data File", L"Text Data File, V5.53", L"Quellmark Signal File"};
inline constexpr const wchar_t* kTimeTypChoices[] = {L"Time", L"Samples",
                                                     L"Symbols"};
// Value 1 makes the engine add the signal delay to the capture start; 0 leaves the start alone.
inline constexpr const wchar_t* kSigDlyChoices[] = {L"Ignore",
                                                    L"Skip signal delay"};
inline constexpr const wchar_t* kSmpFrqTChoices[] = {
    L"None", L"Sampling frequency", L"Time step"};
// Values 1 and 2 store the same frequency from the signal properties, once as the center and once
// as the measurement frequency.
inline constexpr const wchar_t* kCtrFrqTChoices[] = {
    L"None", L"Center frequency", L"Measurement frequency"};
inline constexpr const wchar_t* kSmpSymTChoices[] = {L"None",
                                                     L"Samples per symbol"};
inline constexpr const wchar_t* kZ0TChoices[] = {L"None", L"Z0"};
inline constexpr const wchar_t* kTimeTChoices[] = {L"None", L"Start time"};
inline constexpr const wchar_t* kStopSimChoices[] = {L"No", L"Yes"};
// With value 0 the engine drops a folder named in FILEN; value 1 keeps the whole name.
inline constexpr const wchar_t* kWrtOptChoices[] = {
    L"Write file to project tree", L"Write file to disk"};

constexpr KParamDef FILEN() {
  return KParamDef(L"FILEN", 10, 15, 0x1000, L"\"Data.txt\"",
                   L"Name of file to create");
}
// These texts describe a file on disk. In the project tree the default 1 means append.
constexpr KParamDef EXISTS() {
  return KParamDef(L"EXISTS", 8, 15, 0x1100, L"1",
                   L"Action to perform if file exists", 3, kExistsChoices);
}
constexpr KParamDef FORMAT() {
  return KParamDef(L"FORMAT", 8, 15, 0x1100, L"0", L"File format", 3,
                   kFormatChoices);
}
constexpr KParamDef START() {
  return KParamDef(L"START", 0, 15, 0x1100, L"0", L"Capture start time");
}
// Blank by default: the engine then takes the window to the stop time, or leaves it without an end
// if there is none.
constexpr KParamDef DUR() {
  return KParamDef(L"DUR", 0, 15, 0x1120, L"", L"Capture duration");
}
constexpr KParamDef TIMETYP() {
  return KParamDef(L"TIMETYP", 8, 15, 0x1100, L"0",
                   L"Interpretaton of START and DUR", 3, kTimeTypChoices);
}
constexpr KParamDef SIGDLY() {
  return KParamDef(L"SIGDLY", 8, 15, 0x1100, L"0", L"Handling of signal delay",
                   2, kSigDlyChoices);
}
// A list that the engine splits; a column beyond its end gets an empty name.
constexpr KParamDef COLNAME() {
  return KParamDef(L"COLNAME", 3, 15, 0x1100, L"", L"Column names");
}
constexpr KParamDef COLUNITS() {
  return KParamDef(L"COLUNITS", 2, 15, 0x1120, L"", L"Column units");
}
constexpr KParamDef COLFMT() {
  return KParamDef(L"COLFMT", 2, 15, 0x1120, L"", L"Column formatting");
}
// An entry of 0 has the same effect as no entry; the engine accepts 0 to 16.
constexpr KParamDef COLDIG() {
  return KParamDef(L"COLDIG", 2, 15, 0x1120, L"", L"Column digits");
}
constexpr KParamDef SMPFRQT() {
  return KParamDef(L"SMPFRQT", 8, 15, 0x1100, L"1", L"Sampling frequency tag",
                   3, kSmpFrqTChoices);
}
constexpr KParamDef CTRFRQT() {
  return KParamDef(L"CTRFRQT", 8, 15, 0x1100, L"1", L"Center frequency tag", 3,
                   kCtrFrqTChoices);
}
constexpr KParamDef SMPSYMT() {
  return KParamDef(L"SMPSYMT", 8, 15, 0x1100, L"1", L"Samples per symbol tag",
                   2, kSmpSymTChoices);
}
constexpr KParamDef Z0T() {
  return KParamDef(L"Z0T", 8, 15, 0x1100, L"1", L"Impedance tag", 2,
                   kZ0TChoices);
}
constexpr KParamDef TIMET() {
  return KParamDef(L"TIMET", 8, 15, 0x1100, L"0", L"Start time tag", 2,
                   kTimeTChoices);
}
constexpr KParamDef STOPSIM() {
  return KParamDef(L"STOPSIM", 8, 15, 0x1100, L"0",
                   L"Stop simulation after data capture?", 2, kStopSimChoices);
}
constexpr KParamDef WRTOPT() {
  return KParamDef(L"WRTOPT", 8, 15, 0x1100, L"0", L"File write option", 2,
                   kWrtOptChoices);
}

}  // namespace zol::blocks::capture
