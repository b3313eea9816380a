//===- TPPROPCHK.cpp - Propagated property checker ------------------------===//
#include "registry/Catalogue.h"
#include "registry/KSysBlockEleRecord.h"

namespace zol::blocks {
class TPPROPCHK;  // the block class comes with its own change
}
using zol::blocks::TPPROPCHK;

using Record = KSysBlockEleRecord<TPPROPCHK, 1, BlockClass::Pending>;
using Tables = KConcreteEleRecord<TPPROPCHK, BlockClass::Pending>;

static Record s_record ZOL_INIT_ORDER(TPPROPCHK, Record)(
    13, 3, L"PRE_RELEASE\\TESTONLY\\TPPROPCHK", L"basic_1_1@sys_block.SYF",
    L"Propagated Property Checker", L"ZOL", 1, 0xC00, L"");

template <>
const KOpPointEntry Tables::s_opPoints[] = {KOpPointEntry::End()};

template <>
const int32_t Tables::s_infoId = 0;

// Every expected value is empty by default: an empty one is not compared.
// name, type, unit kind, attributes, default, description
template <>
const KParamDef Tables::s_params[] = {
    {L"ID", 4, 16, 0, L"A", L"Element ID"},
    {L"TSTEP", 0, 8, 0x820, L"", L"Time step"},
    {L"SMPSYM", 0, 15, 0x820, L"", L"Samples per symbol"},
    {L"M", 2, 15, 0x820, L"", L"Alphabet size"},
    {L"BITW", 2, 15, 0x820, L"", L"Bit width"},
    {L"SIGDLY", 0, 8, 0x820, L"", L"Signal delay"},
    {L"FLTDLY", 0, 8, 0x820, L"", L"Filter delay"},
    {L"STRTTIME", 0, 8, 0x820, L"", L"Start time"},
    {L"CTRFRQ", 0, 0, 0x820, L"", L"Center frequency"},
    {L"ISMOD", 2, 15, 0x820, L"", L"Is Modulated (0=No,1=Yes,2=None)"},
    {L"NAME", 3, 15, 0x820, L"", L"Named property name"},
    {L"VAL", 0, 15, 0x820, L"", L"Named property value"},
    {L"SVAL", 3, 15, 0x820, L"", L"Named property value, string"},
    KParamDef::Terminator(),
};

// name, description, kind, data type, unit kind, link group, attributes
template <>
const KNodeDefRec Tables::s_nodes[] ZOL_INIT_ORDER(TPPROPCHK, Nodes) = {
    {L"Input", L"", 1, 0, 15, 0, 0},
    KNodeDefRec::Terminator(),
};
