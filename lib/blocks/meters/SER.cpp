//===- SER.cpp - Symbol error rate meter, internal reference --------------===//
#include "blocks/meters/BER.h"
#include "registry/Catalogue.h"
#include "registry/KSysBlockEleRecord.h"

namespace zol::blocks {
/// BER counting symbols: one error per differing symbol (or per symbol
/// group of two-level data).
class SER : public BER {
 public:
  SER() { m_symbolMode = 1; }
};
}  // namespace zol::blocks
using zol::blocks::SER;

using Record = KSysBlockEleRecord<SER, 1>;
using Tables = KConcreteEleRecord<SER>;

static Record s_record ZOL_INIT_ORDER(SER, Record)(
    18, 11, L"Meters\\BER\\SER", L"SER_1@SYS_BLOCK.SYF",
    L"SER (Symbol Error Rate) Meter, Internal Reference Source",
    L"ZOL", 1, 0x800400, L"");

template <>
const KOpPointEntry Tables::s_opPoints[] = {KOpPointEntry::End()};

template <>
const int32_t Tables::s_infoId = 7126;

namespace {
const wchar_t* const kSwpTypChoices[] = {L"Auto", L"Es/N0", L"Eb/N0"};
const wchar_t* const kOflFmtChoices[] = {L"Trial blocks, counts",
                                         L"Sweeps, counts",
                                         L"Sweeps, error rate"};
const wchar_t* const kExistsChoices[] = {L"Replace", L"Archive and replace",
                                         L"Safe archive and replace"};
const wchar_t* const kNErrActChoices[] = {
    L"Stop simulation", L"Start next sweep", L"Stop simulation, no warning",
    L"Start next sweep, no warning"};
const wchar_t* const kDetActChoices[] = {
    L"Complete current block", L"Start next sweep", L"Do not sweep"};
const wchar_t* const kTimeActChoices[] = {
    L"Ignore sim. stop time", L"Start next sweep", L"Stop simulation"};
const wchar_t* const kTxtOutChoices[] = {L"No output", L"Sweep statistics",
                                         L"Trial statistics"};
}  // namespace

// name, type, unit kind, attributes, default, description[, choices]
template <>
const KParamDef Tables::s_params[] = {
    {L"ID", 4, 16, 0, L"SER", L"Element ID"},
    {L"VARNAME", 3, 15, 0x1020, L"", L"Name of variable to sweep"},
    {L"VALUES", 9, 15, 0x1020, L"", L"Vector of swept values (in MKS units)"},
    {L"SWPVAR", 0, 15, 0x1120, L"", L"Swept variable"},
    {L"SWPTYP", 8, 15, 0x1100, L"0", L"Swept parameter type", 3,
     kSwpTypChoices},
    {L"OUTFL", 3, 15, 0x1020, L"", L"Name for optional output file"},
    {L"OFLFMT", 8, 15, 0x1100, L"0", L"Format for optional output file", 3,
     kOflFmtChoices},
    {L"EXISTS", 8, 15, 0x1100, L"1",
     L"Action to perform if the output file already exists", 3,
     kExistsChoices},
    {L"MNERR", 2, 15, 0x900, L"10", L"Minimum errors per pass"},
    {L"TBLKSZ", 2, 15, 0x900, L"5000", L"Trial block size"},
    {L"MXTRL", 2, 15, 0x900, L"100", L"Maximum trial blocks per sweep"},
    {L"IGNR", 2, 15, 0x900, L"0", L"Initial samples to ignore"},
    {L"DLY", 2, 15, 0x920, L"", L"Samples to delay"},
    {L"NERRACT", 8, 15, 0x900, L"0", L"Not enough errors detected action", 4,
     kNErrActChoices},
    {L"DETACT", 8, 15, 0x1100, L"0", L"Action when minimum errors detected",
     3, kDetActChoices},
    {L"TIMEACT", 8, 15, 0x1100, L"0",
     L"Action when simulation stop time reached", 3, kTimeActChoices},
    {L"RPTERR", 2, 15, 0x920, L"",
     L"Number of errors required before error rate is output"},
    {L"TXTOUT", 8, 15, 0x1100, L"0", L"Output to text window", 3,
     kTxtOutChoices},
    KParamDef::Terminator(),
};

// name, description, kind, data type, unit kind, link group, attributes
template <>
const KNodeDefRec Tables::s_nodes[] ZOL_INIT_ORDER(SER, Nodes) = {
    {L"Input Data", L"Digital Data to be Error Counted", 1, 0, 15, 0, 0},
    KNodeDefRec::Terminator(),
};
