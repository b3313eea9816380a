//===- MeterParams.h - Parameters of the error-rate meters ------*- C++ -*-===//
//
// BER, SER, BER_EXT, SER_EXT and FER_EXT share their parameters but for the
// ID default, the IGNR attributes, DLY (internal reference only), FRMLN
// (FER_EXT only) and the TBLKSZ and RPTERR defaults. Each function builds
// one table row in place, so the tables that list them stay
// constant-initialised; rows that differ take the differing fields as
// arguments.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

#include "registry/KParamDef.h"

namespace zol::blocks::meter {

// The texts live in inline constexpr arrays so that the constexpr row functions below can point at
// them and including sources share one copy. Stored defaults are numbers such as 0 or 1, so
// reordering the texts changes what an existing setting selects.
inline constexpr const wchar_t* kSwpTypChoices[] = {L"Auto", L"Es/N0",
                                                    L"Eb/N0"};
inline constexpr const wchar_t* kOflFmtChoices[] = {
    L"Trial blocks, counts", L"Sweeps, counts", L"Sweeps, error rate"};
inline constexpr const wchar_t* kExistsChoices[] = {
    L"Replace", L"Archive and replace", L"Safe archive and replace"};
inline constexpr const wchar_t* kNErrActChoices[] = {
    L"Stop simulation", L"Start next sweep", L"Stop simulation, no warning",
    L"Start next sweep, no warning"};
inline constexpr const wchar_t* kDetActChoices[] = {
    L"Complete current block", L"Start next sweep", L"Do not sweep"};
inline constexpr const wchar_t* kTimeActChoices[] = {
    L"Ignore sim. stop time", L"Start next sweep", L"Stop simulation"};
inline constexpr const wchar_t* kTxtOutChoices[] = {
    L"No output", L"Sweep statistics", L"Trial statistics"};

// name, type, unit kind, attributes, default, description[, choices]

constexpr KParamDef ID(const wchar_t* defaultText) {
  // Differs from the other rows here in both its type, 4, and its unit kind, 16.
  return KParamDef(L"ID", 4, 16, 0, defaultText, L"Element ID");
}
// None of these functions fixes a row's position; the listing table does. VARNAME is row 1 in SER
// but row 2 in FER_EXT, where FRMLN comes first, so moving a row in FER_EXT also means updating
// its kParamMap.
constexpr KParamDef VARNAME() {
  return KParamDef(L"VARNAME", 3, 15, 0x1020, L"",
                   L"Name of variable to sweep");
}
constexpr KParamDef VALUES() {
  return KParamDef(L"VALUES", 9, 15, 0x1020, L"",
                   L"Vector of swept values (in MKS units)");
}
constexpr KParamDef SWPVAR() {
  return KParamDef(L"SWPVAR", 0, 15, 0x1120, L"", L"Swept variable");
}
constexpr KParamDef SWPTYP() {
  // The count 3 is passed beside the array and is not derived from it, so a new choice needs both
  // changed. The same holds for the other choice rows.
  return KParamDef(L"SWPTYP", 8, 15, 0x1100, L"0", L"Swept parameter type", 3,
                   kSwpTypChoices);
}
constexpr KParamDef OUTFL() {
  return KParamDef(L"OUTFL", 3, 15, 0x1020, L"",
                   L"Name for optional output file");
}
constexpr KParamDef OFLFMT() {
  return KParamDef(L"OFLFMT", 8, 15, 0x1100, L"0",
                   L"Format for optional output file", 3, kOflFmtChoices);
}
constexpr KParamDef EXISTS() {
  // Default 1 selects the second text, Archive and replace, as numbering starts at 0.
  return KParamDef(L"EXISTS", 8, 15, 0x1100, L"1",
                   L"Action to perform if the output file already exists", 3,
                   kExistsChoices);
}
constexpr KParamDef MNERR() {
  // Reaching this count is not enough to end a sweep in ErrorTally: detectEndsSweep must be set
  // and one block completed, so ten errors inside the first block leave it running.
  return KParamDef(L"MNERR", 2, 15, 0x900, L"10", L"Minimum errors per pass");
}
constexpr KParamDef TBLKSZ(const wchar_t* defaultText) {
  // The size is in counted units, not always samples. FER_EXT counts 1 per frame and defaults to
  // 1, so each counted frame fills a block; SER starts from 5000.
  return KParamDef(L"TBLKSZ", 2, 15, 0x900, defaultText, L"Trial block size");
}
constexpr KParamDef MXTRL() {
  return KParamDef(L"MXTRL", 2, 15, 0x900, L"100",
                   L"Maximum trial blocks per sweep");
}
constexpr KParamDef IGNR(uint32_t attributes, const wchar_t* defaultText) {
  // SER and the external reference meters pass different attributes and defaults, hence the two
  // arguments.
  return KParamDef(L"IGNR", 2, 15, attributes, defaultText,
                   L"Initial samples to ignore");
}
constexpr KParamDef DLY() {
  // FER_EXT has no such row, and its kParamMap holds 0 in the DLY place.
  return KParamDef(L"DLY", 2, 15, 0x920, L"", L"Samples to delay");
}
constexpr KParamDef NERRACT() {
  // The one row here with four choices, so its count is 4 rather than 3.
  return KParamDef(L"NERRACT", 8, 15, 0x900, L"0",
                   L"Not enough errors detected action", 4, kNErrActChoices);
}
constexpr KParamDef DETACT() {
  // Start next sweep is the choice behind ErrorTally's detectEndsSweep.
  return KParamDef(L"DETACT", 8, 15, 0x1100, L"0",
                   L"Action when minimum errors detected", 3, kDetActChoices);
}
constexpr KParamDef TIMEACT() {
  return KParamDef(L"TIMEACT", 8, 15, 0x1100, L"0",
                   L"Action when simulation stop time reached", 3,
                   kTimeActChoices);
}
constexpr KParamDef RPTERR(const wchar_t* defaultText) {
  // With 1, the first error already meets ErrorTally's publication rule. A value of 0 or less
  // switches that count test off there and leaves only the rate threshold.
  return KParamDef(L"RPTERR", 2, 15, 0x920, defaultText,
                   L"Number of errors required before error rate is output");
}
constexpr KParamDef TXTOUT() {
  return KParamDef(L"TXTOUT", 8, 15, 0x1100, L"0", L"Output to text window", 3,
                   kTxtOutChoices);
}

}  // namespace zol::blocks::meter
