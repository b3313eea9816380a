//===- SRC_D.cpp - Digital symbols from a vector or data file -------------===//
#include "registry/Catalogue.h"
#include "registry/KSysBlockEleRecord.h"

namespace zol::blocks {
class SRC_D;  // the block class comes with its own change
}
using zol::blocks::SRC_D;

using Record = KSysBlockEleRecord<SRC_D, 1, BlockClass::Pending>;
using Tables = KConcreteEleRecord<SRC_D, BlockClass::Pending>;

static Record s_record ZOL_INIT_ORDER(SRC_D, Record)(
    7, 3, L"Sources\\SRC_D", L"SRC_D@sys_block.syf",
    L"Digital Source", L"ZOL", 1, 0x440, L"TDF");

template <>
const KOpPointEntry Tables::s_opPoints[] = {KOpPointEntry::End()};

template <>
const int32_t Tables::s_infoId = 7209;

// name, type, unit kind, attributes, default, description
template <>
const KParamDef Tables::s_params[] = {
    {L"ID", 4, 16, 0, L"A", L"Element ID"},
    {L"VAL", 3, 15, 0x2800, L"1",
     L"Values to output (vectors and data files okay)"},
    {L"COL", 2, 15, 0x800, L"1", L"Data file column to use"},
    {L"ALPHSZ", 2, 15, 0x820, L"",
     L"Alphabet size\nIf empty alphabet size is calculated as 1 + max. value "
     L"in VAL"},
    {L"RATE", 0, 15, 0x820, L"", L"Symbol rate"},
    {L"FRMSZ", 2, 15, 0x920, L"",
     L"Frame size\nIf empty the frame size is undefined"},
    {L"BLKSZ", 2, 15, 0x900, L"_BLKSZ", L"Symbols per pass"},
    KParamDef::Terminator(),
};

// name, description, kind, data type, unit kind, link group, attributes
template <>
const KNodeDefRec Tables::s_nodes[] ZOL_INIT_ORDER(SRC_D, Nodes) = {
    {L"Output", L"", 2, 2, 15, 0, 0},
    KNodeDefRec::Terminator(),
};
