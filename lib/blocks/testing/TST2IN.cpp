//===- TST2IN.cpp - Tests if two inputs are within a specified tolerance --===//
#include "registry/Catalogue.h"
#include "registry/KSysBlockEleRecord.h"

namespace zol::blocks {
class TST2IN;  // the block class comes with its own change
}
using zol::blocks::TST2IN;

using Record = KSysBlockEleRecord<TST2IN, 3, BlockClass::Pending>;
using Tables = KConcreteEleRecord<TST2IN, BlockClass::Pending>;

static Record s_record ZOL_INIT_ORDER(TST2IN, Record)(
    7, 3, L"Testing\\TST2IN", L"TESTER_2_1@sys_block.syf",
    L"Tests if Two Inputs are Within a Specified Tolerance", L"ZOL", 1, 0x400,
    L"");

template <>
const KOpPointEntry Tables::s_opPoints[] = {KOpPointEntry::End()};

template <>
const int32_t Tables::s_infoId = 7233;

namespace {
const wchar_t* const kTolTypChoices[] = {L"Absolute", L"Percent of A",
                                         L"Percent of B", L"Percent of Larger",
                                         L"Percent of Smaller"};
const wchar_t* const kChkCfrqChoices[] = {L"No", L"Yes"};
}  // namespace

// name, type, unit kind, attributes, default, description
template <>
const KParamDef Tables::s_params[] = {
    {L"ID", 4, 16, 0, L"T", L"Element ID"},
    {L"TOL", 0, 15, 0x800, L"1e-10", L"Maximum tolerance between inputs"},
    {L"TOLTYP", 8, 15, 0x800, L"0", L"Tolerance type", 5, kTolTypChoices},
    {L"MXSMP", 2, 15, 0x820, L"",
     L"Maximum samples to collect\nLeave empty to continually test samples"},
    {L"SKIPA", 2, 15, 0x800, L"0", L"Input A initial samples to skip"},
    {L"SKIPB", 2, 15, 0x800, L"0", L"Input B initial Samples to skip"},
    {L"CHKCFRQ", 8, 15, 0x800, L"0", L"Check center frequencies", 2,
     kChkCfrqChoices},
    KParamDef::Terminator(),
};

// name, description, kind, data type, unit kind, link group, attributes
template <>
const KNodeDefRec Tables::s_nodes[] ZOL_INIT_ORDER(TST2IN, Nodes) = {
    {L"Input A", L"", 1, 0, 15, 1, 0},
    {L"Input B", L"", 1, 0, 15, 1, 0},
    {L"Test Result",
     L"Test Result. No error messages are generated if this is connected.", 2,
     1, 15, 0, 1},
    KNodeDefRec::Terminator(),
};
