//===- TGRAYCHK.cpp - Gray coding checker ---------------------------------===//
#include "registry/Catalogue.h"
#include "registry/KSysBlockEleRecord.h"

namespace zol::blocks {
class TGRAYCHK;  // the block class comes with its own change
}
using zol::blocks::TGRAYCHK;

using Record = KSysBlockEleRecord<TGRAYCHK, 2, BlockClass::Pending>;
using Tables = KConcreteEleRecord<TGRAYCHK, BlockClass::Pending>;

static Record s_record ZOL_INIT_ORDER(TGRAYCHK, Record)(
    2, 3, L"PRE_RELEASE\\TESTONLY\\TGRAYCHK", L"basic_1_1@sys_block.SYF",
    L"Gray Coding Checker", L"ZOL", 1, 0xC00, L"");

template <>
const KOpPointEntry Tables::s_opPoints[] = {KOpPointEntry::End()};

template <>
const int32_t Tables::s_infoId = 0;

// name, type, unit kind, attributes, default, description
template <>
const KParamDef Tables::s_params[] = {
    {L"ID", 4, 16, 0, L"A", L"Element ID"},
    {L"M", 2, 15, 0x820, L"", L"Alphabet size"},
    KParamDef::Terminator(),
};

// name, description, kind, data type, unit kind, link group, attributes
template <>
const KNodeDefRec Tables::s_nodes[] ZOL_INIT_ORDER(TGRAYCHK, Nodes) = {
    {L"Input", L"", 1, 2, 15, 0, 0},
    {L"Output", L"", 2, 2, 15, 0, 0},
    KNodeDefRec::Terminator(),
};
