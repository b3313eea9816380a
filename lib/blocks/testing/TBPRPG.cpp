//===- TBPRPG.cpp - Test back property propagation ------------------------===//
#include "registry/Catalogue.h"
#include "registry/KSysBlockEleRecord.h"

namespace zol::blocks {
class TBPRPG;  // the block class comes with its own change
}
using zol::blocks::TBPRPG;

using Record = KSysBlockEleRecord<TBPRPG, 3, BlockClass::Pending>;
using Tables = KConcreteEleRecord<TBPRPG, BlockClass::Pending>;

static Record s_record ZOL_INIT_ORDER(TBPRPG, Record)(
    5, 3, L"PRE_RELEASE\\TESTONLY\\TBPRPG", L"BASIC_3_0@sys_block.SYF",
    L"Test Back Property Propagation", L"ZOL", 1, 0xC00, L"");

template <>
const KOpPointEntry Tables::s_opPoints[] = {KOpPointEntry::End()};

template <>
const int32_t Tables::s_infoId = 0;

// name, type, unit kind, attributes, default, description
template <>
const KParamDef Tables::s_params[] = {
    {L"ID", 4, 16, 0, L"A", L"Element ID"},
    {L"MAP", 2, 15, 0, L"{1,2,3}", L"Back propagation mapping"},
    {L"SCL", 0, 15, 0, L"{2,2,2}", L"Back propagation scaling"},
    {L"PNAME", 3, 15, 0, L"\"FWD\"", L"Property name"},
    {L"RNAME", 3, 15, 0, L"\"RFL\"", L"Reflected property name"},
    KParamDef::Terminator(),
};

// name, description, kind, data type, unit kind, link group, attributes
template <>
const KNodeDefRec Tables::s_nodes[] ZOL_INIT_ORDER(TBPRPG, Nodes) = {
    {L"Input1", L"", 1, 1, 15, 0, 0},
    {L"Input2", L"", 1, 1, 15, 0, 0},
    {L"Input3", L"", 1, 1, 15, 0, 0},
    KNodeDefRec::Terminator(),
};
