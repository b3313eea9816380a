//===- TSIMTIME.cpp - Reports the wall-clock duration of a simulation -----===//
#include "registry/Catalogue.h"
#include "registry/KSysBlockEleRecord.h"

namespace zol::blocks {
class TSIMTIME;  // the block class comes with its own change
}
using zol::blocks::TSIMTIME;

// No nodes, so no node table.
using Record = KSysBlockEleRecord<TSIMTIME, 0, BlockClass::Pending>;
using Tables = KConcreteEleRecord<TSIMTIME, BlockClass::Pending>;

static Record s_record ZOL_INIT_ORDER(TSIMTIME, Record)(
    1, 3, L"PRE_RELEASE\\TESTONLY\\TSIMTIME", L"BER_FL@sys_block.SYF",
    L"Simulation Time", L"ZOL", 1, 0xC00, L"");

template <>
const KOpPointEntry Tables::s_opPoints[] = {KOpPointEntry::End()};

template <>
const int32_t Tables::s_infoId = 0;

// name, type, unit kind, attributes, default, description
template <>
const KParamDef Tables::s_params[] = {
    {L"ID", 4, 16, 0, L"A", L"Element ID"},
    KParamDef::Terminator(),
};
