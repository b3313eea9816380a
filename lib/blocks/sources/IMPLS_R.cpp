//===- IMPLS_R.cpp - Real impulse source ----------------------------------===//
//
// Real impulse train. KImpulseModelBasic has the algorithm.
//
//===----------------------------------------------------------------------===//
#include <complex>
#include <cstdint>

#include "blocks/sources/KImpulseModelBasic.h"
#include "registry/Catalogue.h"
#include "registry/KSysBlockEleRecord.h"

namespace zol::blocks {

// Provides the real variant of the impulse train, leaving timing, block size and output to the
// base class. With DLY 0, FRQ 250 Hz and SMPFRQ 1000 Hz, the base puts the amplitude on samples 0,
// 4, 8 and so on, and 0 on those between.
class IMPLS_R : public KImpulseModelBasic<double> {
 public:
  // Must follow the row order of s_params below. There is no CTRFRQ row here, so SMPFRQ is 4, one
  // less than in the complex block.
  enum Param : int32_t {
    kId,
    kAmplitude,
    kFrequency,
    kDelay,
    kSamplingFrequency,
    kSamplesPerSymbol,
    kBlockSize
  };

  IMPLS_R() : KImpulseModelBasic("IMPLS_R") {}

 protected:
  const ParamMap& Parameters() const override {
    // The 0 in third place stands for the absent CTRFRQ: the base reads that parameter only for an
    // index above 0, and so sets no center frequency on the output. Dropping the 0 would move the
    // later indices into the wrong fields.
    static constexpr ParamMap kMap = {
        kFrequency,        kDelay,    0, kSamplingFrequency,
        kSamplesPerSymbol, kBlockSize};
    return kMap;
  }
  // Called once per forward step; the base keeps the result for the passes that follow.
  double Amplitude() override {
    return GetParamReal(kAmplitude, zol::model::kUndefined);
  }
};

}  // namespace zol::blocks
using zol::blocks::IMPLS_R;

using Record = KSysBlockEleRecord<IMPLS_R, 1>;
using Tables = KConcreteEleRecord<IMPLS_R>;

static Record s_record ZOL_INIT_ORDER(IMPLS_R,
                                      Record)(7, 3, L"Sources\\Pulse\\IMPLS_R",
                                              L"IMPULSE_1@sys_block.syf",
                                              L"Real Impulse Source", L"ZOL", 1,
                                              0x600, L"");

// No operating points are listed, only the end entry.
template <>
const KOpPointEntry Tables::s_opPoints[] = {KOpPointEntry::End()};

template <>
const int32_t Tables::s_infoId = 7220;

// name, type, unit kind, attributes, default, description
template <>
const KParamDef Tables::s_params[] = {
    {L"ID", 4, 16, 0, L"A", L"Element ID"},
    {L"AMPL", 0, 15, 0x800, L"1", L"Amplitude"},
    {L"FRQ", 0, 0, 0x820, L"",
     L"Frequency\nIf empty a single impulse is generated"},
    {L"DLY", 0, 8, 0x800, L"0", L"Initial pulse delay"},
    {L"SMPFRQ", 0, 0, 0x920, L"", L"Sampling frequency"},
    {L"SMPSYM", 0, 15, 0x920, L"_SMPSYM",
     L"Samples per symbol\nIf empty will be set to SMPFRQ/FRQ"},
    {L"BLKSZ", 2, 15, 0x900, L"_BLKSZ*_SMPSYM", L"Samples per pass"},
    KParamDef::Terminator(),
};

// name, description, kind, data type, unit kind, link group, attributes
template <>
const KNodeDefRec Tables::s_nodes[] ZOL_INIT_ORDER(IMPLS_R, Nodes) = {
    {L"Output Waveform", L"", 2, 1, 15, 0, 0},
    KNodeDefRec::Terminator(),
};
