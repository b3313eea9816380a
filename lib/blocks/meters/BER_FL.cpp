//===- BER_FL.cpp - Error rate curve from a data file ---------------------===//
#include "registry/Catalogue.h"
#include "registry/KSysBlockEleRecord.h"

namespace zol::blocks {
class BER_FL;  // the block class comes with its own change
}
using zol::blocks::BER_FL;

using Record = KSysBlockEleRecord<BER_FL, 0, BlockClass::Pending>;
using Tables = KConcreteEleRecord<BER_FL, BlockClass::Pending>;

static Record s_record ZOL_INIT_ORDER(BER_FL, Record)(
    3, 11, L"Meters\\BER\\BER_FL", L"BER_FL@SYS_BLOCK.SYF",
    L"BER From Data File", L"ZOL", 1, 0x440, L"TDF");

template <>
const KOpPointEntry Tables::s_opPoints[] = {KOpPointEntry::End()};

template <>
const int32_t Tables::s_infoId = 7186;

namespace {
const wchar_t* const kSwpTypChoices[] = {L"Auto", L"Es/N0", L"Eb/N0"};
}  // namespace

// name, type, unit kind, attributes, default, description[, choices]
template <>
const KParamDef Tables::s_params[] = {
    {L"ID", 4, 16, 0, L"S", L"Element ID"},
    {L"FILE", 3, 15, 0x2800, L"", L"BER Data File"},
    {L"SWPTYP", 8, 15, 0x1000, L"0", L"Swept parameter type", 3,
     kSwpTypChoices},
    KParamDef::Terminator(),
};

// No nodes: the block reads a stored curve and drives sweeps only.
