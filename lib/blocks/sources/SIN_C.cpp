//===- SIN_C.cpp - Complex sinusoid (complex envelope) --------------------===//
#include "blocks/sources/SINBase.h"
#include "registry/Catalogue.h"
#include "registry/KSysBlockEleRecord.h"

namespace zol::blocks {

// Registers a sinusoid source whose signal work is left wholly to SINBase; the class supplies only
// a name and a flag. The registry record and tables below tie it to a symbol, its parameters with
// their defaults, and one output node. By default the carrier is in CTRFRQ (1e9) and OFFFRQ is 0,
// the reverse of SIN_R, which shares the same base and parameter order.
class SIN_C : public SINBase {
 public:
  // The flag is the only constructor argument besides the name that differs from SIN_R, which
  // passes false.
  SIN_C() : SINBase("SIN_C", true) {}
};

}  // namespace zol::blocks
using zol::blocks::SIN_C;

using Record = KSysBlockEleRecord<SIN_C, 1>;
using Tables = KConcreteEleRecord<SIN_C>;

// The 1 in Record equals the single row in s_nodes, so adding a node means changing both.
static Record s_record ZOL_INIT_ORDER(SIN_C, Record)(
    8, 3, L"_Obsolete\\Sources\\Waveforms\\SIN_C", L"SIN_1@sys_block.syf",
    L"Complex Sinusoid (Complex Envelope Sinusoid)", L"ZOL", 1, 0x600, L"");

// Holds the end marker alone, so the block offers no operating point entries.
template <>
const KOpPointEntry Tables::s_opPoints[] = {KOpPointEntry::End()};

template <>
const int32_t Tables::s_infoId = 7225;

// name, type, unit kind, attributes, default, description
template <>
const KParamDef Tables::s_params[] = {
    {L"ID", 4, 16, 0, L"A", L"Element ID"},
    {L"AMPL", 0, 15, 0x800, L"1", L"Amplitude"},
    {L"PHSOFF", 0, 7, 0x800, L"0", L"Phase offset"},
    {L"OFFFRQ", 0, 0, 0x800, L"0", L"Offset frequency"},
    {L"CTRFRQ", 0, 0, 0x800, L"1e9", L"Center frequency"},
    {L"SMPFRQ", 0, 0, 0x920, L"", L"Sampling frequency"},
    {L"SMPSYM", 0, 15, 0x920, L"_SMPSYM",
     L"Samples per symbol\nIf empty will be set to SMPFRQ/FRQ"},
    {L"BLKSZ", 2, 15, 0x900, L"_BLKSZ*_SMPSYM", L"Samples per pass"},
    KParamDef::Terminator(),
};

// name, description, kind, data type, unit kind, link group, attributes
template <>
const KNodeDefRec Tables::s_nodes[] ZOL_INIT_ORDER(SIN_C, Nodes) = {
    {L"Complex Exponential Waveform", L"", 2, 3, 15, 0, 0},
    KNodeDefRec::Terminator(),
};
