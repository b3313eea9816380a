//===- TPRPGSRC.cpp - Test property propagation source --------------------===//
#include "registry/Catalogue.h"
#include "registry/KSysBlockEleRecord.h"

namespace zol::blocks {
class TPRPGSRC;  // the block class comes with its own change
}
using zol::blocks::TPRPGSRC;

using Record = KSysBlockEleRecord<TPRPGSRC, 2, BlockClass::Pending>;
using Tables = KConcreteEleRecord<TPRPGSRC, BlockClass::Pending>;

static Record s_record ZOL_INIT_ORDER(TPRPGSRC, Record)(
    8, 3, L"PRE_RELEASE\\TESTONLY\\TPRPGSRC", L"BASIC_1_1@Sys_block.SYF",
    L"Test Property Propagation Source", L"ZOL", 1, 0xC00, L"");

template <>
const KOpPointEntry Tables::s_opPoints[] = {KOpPointEntry::End()};

template <>
const int32_t Tables::s_infoId = 0;

// name, type, unit kind, attributes, default, description
template <>
const KParamDef Tables::s_params[] = {
    {L"ID", 4, 16, 0, L"A", L"Element ID"},
    {L"FNAM", 3, 15, 0x20, L"\"FWD\"", L"Forward propagation name"},
    {L"FVAL", 0, 15, 0x20, L"", L"Forward Propagation Value"},
    {L"BNAM", 3, 15, 0x20, L"\"BK\"", L"Backward propagation name"},
    {L"BVAL", 0, 15, 0x20, L"", L"Backward propagation value"},
    {L"BSCL", 0, 15, 0x20, L"2", L"Backward propagation scale"},
    {L"RNAM", 3, 15, 0x20, L"\"RFL\"", L"Reflection propagation name"},
    {L"RSCL", 0, 15, 0x20, L"2", L"Reflection propagation scale"},
    KParamDef::Terminator(),
};

// name, description, kind, data type, unit kind, link group, attributes
template <>
const KNodeDefRec Tables::s_nodes[] ZOL_INIT_ORDER(TPRPGSRC, Nodes) = {
    {L"Input", L"", 1, 1, 15, 0, 0},
    {L"Output", L"", 2, 1, 15, 0, 0},
    KNodeDefRec::Terminator(),
};
