//===- RND_D.cpp - Random digital source ----------------------------------===//
#include "registry/Catalogue.h"
#include "registry/KSysBlockEleRecord.h"

namespace zol::blocks {
class RND_D;  // the block class comes with its own change
}
using zol::blocks::RND_D;

using Record = KSysBlockEleRecord<RND_D, 1, BlockClass::Pending>;
using Tables = KConcreteEleRecord<RND_D, BlockClass::Pending>;

static Record s_record ZOL_INIT_ORDER(RND_D, Record)(
    7, 7, L"Sources\\Random\\RND_D", L"RND_D@SYS_BLOCK.SYF",
    L"Random Digital Source", L"ZOL", 1, 0x400, L"");

template <>
const KOpPointEntry Tables::s_opPoints[] = {KOpPointEntry::End()};

template <>
const int32_t Tables::s_infoId = 7221;

namespace {
const wchar_t* const kRngChoices[] = {L"Auto", L"Wichmann-Hill, Shuffling",
                                      L"Minimal Standard LCG",
                                      L"Shuffled Minimal Standard LCG"};
}  // namespace

// name, type, unit kind, attributes, default, description[, choices]
template <>
const KParamDef Tables::s_params[] = {
    {L"ID", 4, 16, 0, L"A", L"Element ID"},
    {L"M", 2, 15, 0x800, L"2", L"Alphabet size"},
    {L"RATE", 0, 15, 0x820, L"", L"Symbol rate"},
    {L"FRMSZ", 2, 15, 0x920, L"",
     L"Frame size\nIf empty the frame size is undefined"},
    {L"RSEED", 2, 15, 0x920, L"",
     L"Random number generator seeds\nUp to 4 seeds allowed"},
    {L"RNG", 8, 15, 0x900, L"0", L"Random number generator algorithm", 4,
     kRngChoices},
    {L"BLKSZ", 2, 15, 0x900, L"_BLKSZ", L"Symbols per pass"},
    KParamDef::Terminator(),
};

// name, description, kind, data type, unit kind, link group, attributes
template <>
const KNodeDefRec Tables::s_nodes[] ZOL_INIT_ORDER(RND_D, Nodes) = {
    {L"Random Digital Values", L"", 2, 2, 15, 0, 0},
    KNodeDefRec::Terminator(),
};
