//===- SWEEP.cpp - Generic simulation sweeper -----------------------------===//
#include "registry/Catalogue.h"
#include "registry/KSysBlockEleRecord.h"

namespace zol::blocks {
class SWEEP;  // the block class comes with its own change
}
using zol::blocks::SWEEP;

using Record = KSysBlockEleRecord<SWEEP, 1, BlockClass::Pending>;
using Tables = KConcreteEleRecord<SWEEP, BlockClass::Pending>;

static Record s_record ZOL_INIT_ORDER(SWEEP, Record)(
    4, 3, L"_Obsolete\\Meters\\SWEEP", L"SWEEP_1@SYS_BLOCK.SYF",
    L"Generic Simulation Sweeper", L"ZOL", 1, 0x400, L"");

template <>
const KOpPointEntry Tables::s_opPoints[] = {KOpPointEntry::End()};

template <>
const int32_t Tables::s_infoId = 7211;

namespace {
const wchar_t* const kTypeChoices[] = {L"Sample Count", L"Threshold",
                                       L"Threshold, Magnitude Only"};
}  // namespace

// name, type, unit kind, attributes, default, description[, choices]
template <>
const KParamDef Tables::s_params[] = {
    {L"ID", 4, 16, 0, L"S", L"Element ID"},
    {L"TYPE", 8, 15, 0x1000, L"0", L"Sweep trigger type", 3, kTypeChoices},
    {L"VAL", 1, 15, 0x20, L"1e6", L"Control value"},
    {L"VAL2", 1, 15, 0x20, L"-1e6", L"Second control value"},
    KParamDef::Terminator(),
};

// name, description, kind, data type, unit kind, link group, attributes
template <>
const KNodeDefRec Tables::s_nodes[] ZOL_INIT_ORDER(SWEEP, Nodes) = {
    {L"Monitored Signal", L"", 1, 0, 15, 0, 0},
    KNodeDefRec::Terminator(),
};
