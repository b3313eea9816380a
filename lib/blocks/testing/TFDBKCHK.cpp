//===- TFDBKCHK.cpp - Feedback loop detection tester ----------------------===//
#include "registry/Catalogue.h"
#include "registry/KSysBlockEleRecord.h"

namespace zol::blocks {
class TFDBKCHK;  // the block class comes with its own change
}
using zol::blocks::TFDBKCHK;

using Record = KSysBlockEleRecord<TFDBKCHK, 6, BlockClass::Pending>;
using Tables = KConcreteEleRecord<TFDBKCHK, BlockClass::Pending>;

static Record s_record ZOL_INIT_ORDER(TFDBKCHK, Record)(
    5, 3, L"PRE_RELEASE\\TESTONLY\\TFDBKCHK", L"basic_3_3@sys_block.SYF",
    L"Feedback Loop Detection Tester", L"ZOL", 1, 0xC00, L"");

template <>
const KOpPointEntry Tables::s_opPoints[] = {KOpPointEntry::End()};

template <>
const int32_t Tables::s_infoId = 0;

// name, type, unit kind, attributes, default, description
template <>
const KParamDef Tables::s_params[] = {
    {L"ID", 4, 16, 0, L"A", L"Element ID"},
    {L"O4", 2, 15, 0x800, L"0", L"Input nodes connected to output 4"},
    {L"O5", 2, 15, 0x800, L"0", L"Input nodes connected to output 5"},
    {L"O6", 2, 15, 0x800, L"0", L"Input nodes connected to output 6"},
    {L"NFDBK", 2, 15, 0x800, L"0", L"0-Normal, 1-Set no feedback loop flag"},
    KParamDef::Terminator(),
};

// Channel k joins input k to output k + 3 (link group k).
// clang-format off
// name, description, kind, data type, unit kind, link group, attributes
template <>
const KNodeDefRec Tables::s_nodes[] ZOL_INIT_ORDER(TFDBKCHK, Nodes) = {
    {L"Node 1", L"", 1, 0, 15, 1, 0},
    {L"Node 2", L"", 1, 0, 15, 2, 0},
    {L"Node 3", L"", 1, 0, 15, 3, 0},
    {L"Node 4", L"", 2, 0, 15, 1, 0},
    {L"Node 5", L"", 2, 0, 15, 2, 0},
    {L"Node 6", L"", 2, 0, 15, 3, 0},
    KNodeDefRec::Terminator(),
};
// clang-format on
