//===- SIN_R.cpp - Real sinusoid ------------------------------------------===//
#include "blocks/sources/SINBase.h"
#include "registry/Catalogue.h"
#include "registry/KSysBlockEleRecord.h"

namespace zol::blocks {

// Registers the real-output counterpart of SIN_C, again with all signal work left to SINBase. The
// class passes only its name and a flag, while the record and tables below give the symbol,
// parameter defaults and single output node. Here the default 1e9 sits in OFFFRQ and CTRFRQ is 0,
// so an untouched block has its whole frequency in the offset.
class SIN_R : public SINBase {
 public:
  // False selects the other variant of the shared base; the node row below differs to match, with
  // data type 0 and attribute 8.
  SIN_R() : SINBase("SIN_R", false) {}
};

}  // namespace zol::blocks
using zol::blocks::SIN_R;

using Record = KSysBlockEleRecord<SIN_R, 1>;
using Tables = KConcreteEleRecord<SIN_R>;

// Uses the same symbol as SIN_C; the path and description are what tell the two apart here.
static Record s_record ZOL_INIT_ORDER(SIN_R, Record)(
    8, 3, L"_Obsolete\\Sources\\Waveforms\\SIN_R", L"SIN_1@sys_block.syf",
    L"Real Sinusoid (Complex Envelope)", L"ZOL", 1, 0x600, L"");

template <>
const KOpPointEntry Tables::s_opPoints[] = {KOpPointEntry::End()};

template <>
const int32_t Tables::s_infoId = 7228;

// name, type, unit kind, attributes, default, description
template <>
const KParamDef Tables::s_params[] = {
    {L"ID", 4, 16, 0, L"A", L"Element ID"},
    {L"AMPL", 0, 15, 0x800, L"1", L"Amplitude"},
    {L"PHSOFF", 0, 7, 0x800, L"0", L"Phase offset"},
    {L"OFFFRQ", 0, 0, 0x800, L"1e9", L"Offset frequency"},
    {L"CTRFRQ", 0, 0, 0x800, L"0", L"Center frequency"},
    {L"SMPFRQ", 0, 0, 0x920, L"", L"Sampling frequency"},
    {L"SMPSYM", 0, 15, 0x920, L"_SMPSYM",
     L"Samples per symbol\nIf empty will be set to SMPFRQ/FRQ"},
    {L"BLKSZ", 2, 15, 0x900, L"_BLKSZ*_SMPSYM", L"Samples per pass"},
    KParamDef::Terminator(),
};

// name, description, kind, data type, unit kind, link group, attributes
template <>
const KNodeDefRec Tables::s_nodes[] ZOL_INIT_ORDER(SIN_R, Nodes) = {
    {L"Real Sinusoid Waveform", L"", 2, 0, 15, 0, 8},
    KNodeDefRec::Terminator(),
};
