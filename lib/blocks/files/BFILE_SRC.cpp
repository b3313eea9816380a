//===- BFILE_SRC.cpp - Play a huge binary capture file back ---------------===//
#include "registry/Catalogue.h"
#include "registry/KSysBlockEleRecord.h"

namespace zol::blocks {
class BFILE_SRC;  // the block class comes with its own change
}
using zol::blocks::BFILE_SRC;

using Record = KSysBlockEleRecord<BFILE_SRC, 1, BlockClass::Pending>;
using Tables = KConcreteEleRecord<BFILE_SRC, BlockClass::Pending>;

static Record s_record ZOL_INIT_ORDER(BFILE_SRC, Record)(
    6, 3, L"Miscellaneous\\Files\\BFILE_SRC", L"BFILE_SRC_1@sys_block.syf",
    L"Huge Binary File Source", L"ZOL", 1, 0x400, L"");

template <>
const KOpPointEntry Tables::s_opPoints[] = {KOpPointEntry::End()};

template <>
const int32_t Tables::s_infoId = 7197;

// name, type, unit kind, attributes, default, description
template <>
const KParamDef Tables::s_params[] = {
    {L"ID", 4, 16, 0, L"A", L"Element ID"},
    {L"FILEN", 10, 15, 0x1000, L"", L"Name of file to read"},
    {L"CTRFRQ", 0, 0, 0x920, L"", L"Center frequency"},
    {L"SMPFRQ", 0, 0, 0x920, L"", L"Sampling frequency"},
    {L"SMPSYM", 0, 15, 0x920, L"", L"Samples per symbol"},
    {L"BLKSZ", 2, 15, 0x900, L"_BLKSZ*_SMPSYM", L"Samples per pass"},
    KParamDef::Terminator(),
};

// name, description, kind, data type, unit kind, link group, attributes
template <>
const KNodeDefRec Tables::s_nodes[] ZOL_INIT_ORDER(BFILE_SRC, Nodes) = {
    {L"Output", L"", 2, 0, 15, 0, 0},
    KNodeDefRec::Terminator(),
};
