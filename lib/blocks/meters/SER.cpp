//===- SER.cpp - Symbol error rate meter, internal reference --------------===//
#include "blocks/meters/BER.h"
#include "blocks/meters/MeterParams.h"
#include "registry/Catalogue.h"
#include "registry/KSysBlockEleRecord.h"

namespace zol::blocks {
/// BER counting symbols: one error per differing symbol (or per symbol
/// group of two-level data).
class SER : public BER {
 public:
  SER() { m_symbolMode = 1; }
};
}  // namespace zol::blocks
using zol::blocks::SER;

using Record = KSysBlockEleRecord<SER, 1>;
using Tables = KConcreteEleRecord<SER>;

static Record s_record ZOL_INIT_ORDER(SER, Record)(
    18, 11, L"Meters\\BER\\SER", L"SER_1@SYS_BLOCK.SYF",
    L"SER (Symbol Error Rate) Meter, Internal Reference Source",
    L"ZOL", 1, 0x800400, L"");

template <>
const KOpPointEntry Tables::s_opPoints[] = {KOpPointEntry::End()};

template <>
const int32_t Tables::s_infoId = 7126;

// name, type, unit kind, attributes, default, description[, choices]
template <>
const KParamDef Tables::s_params[] = {
    zol::blocks::meter::ID(L"SER"),
    zol::blocks::meter::VARNAME(),
    zol::blocks::meter::VALUES(),
    zol::blocks::meter::SWPVAR(),
    zol::blocks::meter::SWPTYP(),
    zol::blocks::meter::OUTFL(),
    zol::blocks::meter::OFLFMT(),
    zol::blocks::meter::EXISTS(),
    zol::blocks::meter::MNERR(),
    zol::blocks::meter::TBLKSZ(L"5000"),
    zol::blocks::meter::MXTRL(),
    zol::blocks::meter::IGNR(0x900, L"0"),
    zol::blocks::meter::DLY(),
    zol::blocks::meter::NERRACT(),
    zol::blocks::meter::DETACT(),
    zol::blocks::meter::TIMEACT(),
    zol::blocks::meter::RPTERR(L""),
    zol::blocks::meter::TXTOUT(),
    KParamDef::Terminator(),
};

// name, description, kind, data type, unit kind, link group, attributes
template <>
const KNodeDefRec Tables::s_nodes[] ZOL_INIT_ORDER(SER, Nodes) = {
    {L"Input Data", L"Digital Data to be Error Counted", 1, 0, 15, 0, 0},
    KNodeDefRec::Terminator(),
};
