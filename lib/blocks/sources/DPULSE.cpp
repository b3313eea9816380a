//===- DPULSE.cpp - Digital pulse train -----------------------------------===//
#include "registry/Catalogue.h"
#include "registry/KSysBlockEleRecord.h"

namespace zol::blocks {
class DPULSE;  // the block class comes with its own change
}
using zol::blocks::DPULSE;

using Record = KSysBlockEleRecord<DPULSE, 1, BlockClass::Pending>;
using Tables = KConcreteEleRecord<DPULSE, BlockClass::Pending>;

static Record s_record ZOL_INIT_ORDER(DPULSE, Record)(
    10, 3, L"PRE_RELEASE\\Sources\\Waveforms\\DPULSE", L"RND_D@sys_block.syf",
    L"Digital Pulse", L"ZOL", 1, 0x400, L"");

template <>
const KOpPointEntry Tables::s_opPoints[] = {KOpPointEntry::End()};

template <>
const int32_t Tables::s_infoId = 0;

// name, type, unit kind, attributes, default, description
template <>
const KParamDef Tables::s_params[] = {
    {L"ID", 4, 16, 0, L"A", L"Element ID"},
    {L"VAL1", 2, 15, 0x800, L"1", L"Value for first symbols in pulse train"},
    {L"NVAL1", 2, 15, 0x800, L"1", L"Number of VAL1 symbols"},
    {L"VAL2", 2, 15, 0x800, L"0", L"Value for second symbols in pulse train"},
    {L"NVAL2", 2, 15, 0x800, L"1", L"Number of VAL2 symbols"},
    {L"NIVAL", 2, 15, 0x800, L"0", L"Number of initial symbols"},
    {L"IVAL", 2, 15, 0x800, L"0", L"Initial off symbols"},
    {L"M", 2, 15, 0x820, L"",
     L"Alphabet size\nIf empty will be set to max(VAL1,VAL2)+1"},
    {L"RATE", 0, 15, 0x920, L"", L"Symbol rate"},
    {L"BLKSZ", 2, 15, 0x900, L"_BLKSZ", L"Symbols per pass"},
    KParamDef::Terminator(),
};

// name, description, kind, data type, unit kind, link group, attributes
template <>
const KNodeDefRec Tables::s_nodes[] ZOL_INIT_ORDER(DPULSE, Nodes) = {
    {L"Output", L"Repeating Pulse Output", 2, 2, 15, 0, 2},
    KNodeDefRec::Terminator(),
};
