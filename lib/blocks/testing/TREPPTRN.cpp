//===- TREPPTRN.cpp - Repeated pattern checker ----------------------------===//
#include "registry/Catalogue.h"
#include "registry/KSysBlockEleRecord.h"

namespace zol::blocks {
class TREPPTRN;  // the block class comes with its own change
}
using zol::blocks::TREPPTRN;

using Record = KSysBlockEleRecord<TREPPTRN, 1, BlockClass::Pending>;
using Tables = KConcreteEleRecord<TREPPTRN, BlockClass::Pending>;

static Record s_record ZOL_INIT_ORDER(TREPPTRN, Record)(
    3, 3, L"PRE_RELEASE\\TESTONLY\\TREPPTRN", L"basic_1_1@sys_block.SYF",
    L"Repeated Pattern Checker", L"ZOL", 1, 0xC00, L"");

template <>
const KOpPointEntry Tables::s_opPoints[] = {KOpPointEntry::End()};

template <>
const int32_t Tables::s_infoId = 0;

// name, type, unit kind, attributes, default, description
template <>
const KParamDef Tables::s_params[] = {
    {L"ID", 4, 16, 0, L"A", L"Element ID"},
    {L"PTRN", 0, 15, 0x800, L"4", L"Pattern"},
    {L"PRD", 2, 15, 0x820, L"", L"Period"},
    KParamDef::Terminator(),
};

// name, description, kind, data type, unit kind, link group, attributes
template <>
const KNodeDefRec Tables::s_nodes[] ZOL_INIT_ORDER(TREPPTRN, Nodes) = {
    {L"Input", L"", 1, 0, 15, 0, 0},
    KNodeDefRec::Terminator(),
};
