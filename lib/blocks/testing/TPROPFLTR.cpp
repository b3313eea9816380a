//===- TPROPFLTR.cpp - Propagated property filter -------------------------===//
#include "registry/Catalogue.h"
#include "registry/KSysBlockEleRecord.h"

namespace zol::blocks {
class TPROPFLTR;  // the block class comes with its own change
}
using zol::blocks::TPROPFLTR;

using Record = KSysBlockEleRecord<TPROPFLTR, 2, BlockClass::Pending>;
using Tables = KConcreteEleRecord<TPROPFLTR, BlockClass::Pending>;

static Record s_record ZOL_INIT_ORDER(TPROPFLTR, Record)(
    7, 3, L"PRE_RELEASE\\TESTONLY\\TPROPFLTR", L"basic_1_1@sys_block.SYF",
    L"Propagated Property Filter", L"ZOL", 1, 0xC00, L"");

template <>
const KOpPointEntry Tables::s_opPoints[] = {KOpPointEntry::End()};

template <>
const int32_t Tables::s_infoId = 0;

// name, type, unit kind, attributes, default, description
template <>
const KParamDef Tables::s_params[] = {
    {L"ID", 4, 16, 0, L"A", L"Element ID"},
    {L"FLTFW", 2, 15, 0x800, L"1", L"Filter forward propagation"},
    {L"FLTBK", 2, 15, 0x800, L"1", L"Filter back propagation"},
    {L"TSCL", 0, 15, 0x800, L"1", L"Time scale (Out=In/TSCL)"},
    {L"SRSCL", 0, 15, 0x800, L"1", L"Sample rate scale (Out=In/SRSCL)"},
    {L"ALLOW", 3, 15, 0x800, L"",
     L"Forward properties to allow (';' separates)"},
    {L"ALLOWBK", 3, 15, 0x800, L"",
     L"Backward properties to allow (';' separates)"},
    KParamDef::Terminator(),
};

// name, description, kind, data type, unit kind, link group, attributes
template <>
const KNodeDefRec Tables::s_nodes[] ZOL_INIT_ORDER(TPROPFLTR, Nodes) = {
    {L"Input", L"", 1, 0, 15, 1, 0},
    {L"Output", L"", 2, 0, 15, 1, 0},
    KNodeDefRec::Terminator(),
};
