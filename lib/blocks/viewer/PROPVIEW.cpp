//===- PROPVIEW.cpp - Node property viewer --------------------------------===//
#include "registry/Catalogue.h"
#include "registry/KSysBlockEleRecord.h"

namespace zol::blocks {
class PROPVIEW;  // the block class comes with its own change
}
using zol::blocks::PROPVIEW;

using Record = KSysBlockEleRecord<PROPVIEW, 2, BlockClass::Pending>;
using Tables = KConcreteEleRecord<PROPVIEW, BlockClass::Pending>;

static Record s_record ZOL_INIT_ORDER(PROPVIEW, Record)(
    6, 3, L"PRE_RELEASE\\TESTONLY\\PROPVIEW", L"PROPVIEW@sys_block.syf",
    L"Node Property Viewer", L"ZOL", 1, 0xC00, L"");

template <>
const KOpPointEntry Tables::s_opPoints[] = {KOpPointEntry::End()};

template <>
const int32_t Tables::s_infoId = 0;

namespace {
const wchar_t* const kYesNoChoices[] = {L"Yes", L"No"};
}  // namespace

// name, type, unit kind, attributes, default, description[, choices]
template <>
const KParamDef Tables::s_params[] = {
    {L"ID", 4, 16, 0, L"T", L"Element ID"},
    {L"FWDPROP", 3, 15, 0x800, L"",
     L"Lists of forward properties to display (';' separated)"},
    {L"BKPROP", 3, 15, 0x800, L"-",
     L"Lists of backward properties to display (';' separated)"},
    {L"ENABLE", 8, 15, 0x800, L"0", L"Master enable", 2, kYesNoChoices},
    {L"STARTUP", 8, 15, 0x800, L"0", L"Display properties for startup", 2,
     kYesNoChoices},
    {L"SWEEP", 8, 15, 0x800, L"0", L"Display properties for parameter sweeps",
     2, kYesNoChoices},
    KParamDef::Terminator(),
};

// name, description, kind, data type, unit kind, link group, attributes
template <>
const KNodeDefRec Tables::s_nodes[] ZOL_INIT_ORDER(PROPVIEW, Nodes) = {
    {L"Input Signal", L"", 1, 0, 15, 1, 0},
    {L"Output Signal", L"", 2, 0, 15, 1, 0},
    KNodeDefRec::Terminator(),
};
