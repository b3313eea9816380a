//===- TPFGRD_RD.cpp - Past & future guard tester -------------------------===//
#include "registry/Catalogue.h"
#include "registry/KSysBlockEleRecord.h"

namespace zol::blocks {
class TPFGRD_RD;  // the block class comes with its own change
}
using zol::blocks::TPFGRD_RD;

using Record = KSysBlockEleRecord<TPFGRD_RD, 2, BlockClass::Pending>;
using Tables = KConcreteEleRecord<TPFGRD_RD, BlockClass::Pending>;

static Record s_record ZOL_INIT_ORDER(TPFGRD_RD, Record)(
    5, 3, L"PRE_RELEASE\\TESTONLY\\TPFGRD_RD", L"basic_1_1@sys_block.SYF",
    L"Past & Future Guard Tester", L"ZOL", 1, 0xC00, L"");

template <>
const KOpPointEntry Tables::s_opPoints[] = {KOpPointEntry::End()};

template <>
const int32_t Tables::s_infoId = 0;

// name, type, unit kind, attributes, default, description
template <>
const KParamDef Tables::s_params[] = {
    {L"ID", 4, 16, 0, L"A", L"Element ID"},
    {L"PAST", 2, 15, 0x800, L"1", L"Past guard samples"},
    {L"PRSNT", 2, 15, 0x800, L"0", L"Present block samples (0=FIFO)"},
    {L"FUTR", 2, 15, 0x800, L"1", L"Future guard samples"},
    {L"TSCL", 0, 15, 0x820, L"", L"Time scale (Out=In/TSCL)"},
    KParamDef::Terminator(),
};

// name, description, kind, data type, unit kind, link group, attributes
template <>
const KNodeDefRec Tables::s_nodes[] ZOL_INIT_ORDER(TPFGRD_RD, Nodes) = {
    {L"Input", L"", 1, 0, 15, 1, 0},
    {L"Output", L"", 2, 0, 15, 1, 0},
    KNodeDefRec::Terminator(),
};
