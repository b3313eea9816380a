//===- SRC_C.cpp - Complex values from a vector or data file --------------===//
#include "registry/Catalogue.h"
#include "registry/KSysBlockEleRecord.h"

namespace zol::blocks {
class SRC_C;  // the block class comes with its own change
}
using zol::blocks::SRC_C;

using Record = KSysBlockEleRecord<SRC_C, 1, BlockClass::Pending>;
using Tables = KConcreteEleRecord<SRC_C, BlockClass::Pending>;

static Record s_record ZOL_INIT_ORDER(SRC_C, Record)(
    7, 3, L"Sources\\SRC_C", L"SRC_R@sys_block.syf",
    L"Complex Source", L"ZOL", 1, 0x640, L"TDF");

template <>
const KOpPointEntry Tables::s_opPoints[] = {KOpPointEntry::End()};

template <>
const int32_t Tables::s_infoId = 7208;

// name, type, unit kind, attributes, default, description
template <>
const KParamDef Tables::s_params[] = {
    {L"ID", 4, 16, 0, L"A", L"Element ID"},
    {L"VAL", 3, 15, 0x2800, L"1+j",
     L"Values to output (vectors and data files okay)"},
    {L"COL", 2, 15, 0x800, L"1", L"Data file column to use"},
    {L"CTRFRQ", 0, 0, 0x820, L"", L"Center frequency"},
    {L"SMPFRQ", 0, 0, 0x820, L"", L"Sampling frequency"},
    {L"SMPSYM", 0, 15, 0x920, L"", L"Samples per symbol"},
    {L"BLKSZ", 2, 15, 0x900, L"_BLKSZ*_SMPSYM", L"Samples per pass"},
    KParamDef::Terminator(),
};

// name, description, kind, data type, unit kind, link group, attributes
template <>
const KNodeDefRec Tables::s_nodes[] ZOL_INIT_ORDER(SRC_C, Nodes) = {
    {L"Output", L"", 2, 3, 15, 0, 0},
    KNodeDefRec::Terminator(),
};
