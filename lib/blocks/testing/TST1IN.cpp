//===- TST1IN.cpp - Tests the input versus a specified vector -------------===//
#include "registry/Catalogue.h"
#include "registry/KSysBlockEleRecord.h"

namespace zol::blocks {
class TST1IN;  // the block class comes with its own change
}
using zol::blocks::TST1IN;

using Record = KSysBlockEleRecord<TST1IN, 2, BlockClass::Pending>;
using Tables = KConcreteEleRecord<TST1IN, BlockClass::Pending>;

static Record s_record ZOL_INIT_ORDER(TST1IN, Record)(
    7, 3, L"Testing\\TST1IN", L"TESTER_1_1@sys_block.syf",
    L"Tests the Input versus a Specified Vector", L"ZOL", 1, 0x440, L"TDF");

template <>
const KOpPointEntry Tables::s_opPoints[] = {KOpPointEntry::End()};

template <>
const int32_t Tables::s_infoId = 7232;

namespace {
const wchar_t* const kTolTypChoices[] = {
    L"Absolute", L"Percent of REF", L"Percent of Input", L"Percent of Larger",
    L"Percent of Smaller"};
const wchar_t* const kCntrlChoices[] = {L"Stop", L"Repeat", L"New Sweep",
                                        L"Ignore Inputs"};
}  // namespace

// REF may name a data file (attribute bit 0x2000).
// name, type, unit kind, attributes, default, description
template <>
const KParamDef Tables::s_params[] = {
    {L"ID", 4, 16, 0, L"T", L"Element ID"},
    {L"REF", 3, 15, 0x2800, L"1+j", L"Reference values to compare against"},
    {L"REFCOL", 2, 15, 0x800, L"1",
     L"Data file column for reference (1 based)"},
    {L"TOL", 0, 15, 0x800, L"1e-10",
     L"Maximum tolerance between input and reference values"},
    {L"TOLTYP", 8, 15, 0x800, L"1", L"Tolerance type", 5, kTolTypChoices},
    {L"CNTRL", 8, 15, 0x800, L"0",
     L"End of REF action\nAction to perform when all REF values have been "
     L"checked",
     4, kCntrlChoices},
    {L"SKIPIN", 2, 15, 0x800, L"0", L"Initial input samples to skip"},
    KParamDef::Terminator(),
};

// name, description, kind, data type, unit kind, link group, attributes
template <>
const KNodeDefRec Tables::s_nodes[] ZOL_INIT_ORDER(TST1IN, Nodes) = {
    {L"Data To Test", L"", 1, 0, 15, 0, 0},
    {L"Test Result",
     L"Test Result. No error message is generated if this is connected.", 2, 1,
     15, 0, 1},
    KNodeDefRec::Terminator(),
};
