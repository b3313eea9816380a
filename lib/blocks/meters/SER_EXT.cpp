//===- SER_EXT.cpp - Symbol error rate meter, external reference ----------===//
#include "blocks/meters/BER_EXT.h"
#include "blocks/meters/MeterParams.h"
#include "registry/Catalogue.h"
#include "registry/KSysBlockEleRecord.h"

namespace zol::blocks {
/// BER_EXT counting symbols: one error per differing symbol (or per symbol
/// group of two-level data).
class SER_EXT : public BER_EXT {
 public:
  SER_EXT() { m_symbolMode = 1; }
};
}  // namespace zol::blocks
using zol::blocks::SER_EXT;

using Record = KSysBlockEleRecord<SER_EXT, 2>;
using Tables = KConcreteEleRecord<SER_EXT>;

static Record s_record ZOL_INIT_ORDER(SER_EXT, Record)(
    17, 11, L"Meters\\BER\\SER_EXT", L"SER_2@SYS_BLOCK.SYF",
    L"SER (Symbol Error Rate) Meter, External Reference Source",
    L"ZOL", 1, 0x800400, L"");

template <>
const KOpPointEntry Tables::s_opPoints[] = {KOpPointEntry::End()};

template <>
const int32_t Tables::s_infoId = 7127;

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
    zol::blocks::meter::IGNR(0x920, L""),
    zol::blocks::meter::NERRACT(),
    zol::blocks::meter::DETACT(),
    zol::blocks::meter::TIMEACT(),
    zol::blocks::meter::RPTERR(L""),
    zol::blocks::meter::TXTOUT(),
    KParamDef::Terminator(),
};

// name, description, kind, data type, unit kind, link group, attributes
template <>
const KNodeDefRec Tables::s_nodes[] ZOL_INIT_ORDER(SER_EXT, Nodes) = {
    {L"Input A", L"", 1, 0, 15, 0, 0},
    {L"Input B", L"", 1, 0, 15, 0, 0},
    KNodeDefRec::Terminator(),
};
