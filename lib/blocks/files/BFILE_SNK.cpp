//===- BFILE_SNK.cpp - Capture a signal into a huge binary file -----------===//
#include "registry/Catalogue.h"
#include "registry/KSysBlockEleRecord.h"

namespace zol::blocks {
class BFILE_SNK;  // the block class comes with its own change
}
using zol::blocks::BFILE_SNK;

using Record = KSysBlockEleRecord<BFILE_SNK, 1, BlockClass::Pending>;
using Tables = KConcreteEleRecord<BFILE_SNK, BlockClass::Pending>;

static Record s_record ZOL_INIT_ORDER(BFILE_SNK, Record)(
    5, 3, L"Miscellaneous\\Files\\BFILE_SNK", L"BFILE_SNK_1@sys_block.syf",
    L"Huge Binary File Capture", L"ZOL", 1, 0x400, L"");

template <>
const KOpPointEntry Tables::s_opPoints[] = {KOpPointEntry::End()};

template <>
const int32_t Tables::s_infoId = 7198;

namespace {
const wchar_t* const kTimeTypChoices[] = {L"Seconds", L"Samples", L"Symbols"};
}  // namespace

// name, type, unit kind, attributes, default, description[, choices]
template <>
const KParamDef Tables::s_params[] = {
    {L"ID", 4, 16, 0, L"A", L"Element ID"},
    {L"FILEN", 10, 15, 0x1000, L"", L"Name of file to create"},
    {L"START", 0, 15, 0x1100, L"0", L"Capture start time"},
    {L"DUR", 0, 15, 0x1120, L"", L"Capture duration"},
    {L"TIMETYP", 8, 15, 0x1100, L"0", L"Interpretaton of START and DUR", 3,
     kTimeTypChoices},
    KParamDef::Terminator(),
};

// name, description, kind, data type, unit kind, link group, attributes
template <>
const KNodeDefRec Tables::s_nodes[] ZOL_INIT_ORDER(BFILE_SNK, Nodes) = {
    {L"", L"Signal to Capture", 1, 0, 15, 0, 0},
    KNodeDefRec::Terminator(),
};
