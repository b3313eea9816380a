//===- IMPLS_C.cpp - Complex impulse source -------------------------------===//
//
// Complex impulse train with a centre frequency. KImpulseModelBasic has the
// algorithm.
//
//===----------------------------------------------------------------------===//
#include <complex>
#include <cstdint>

#include "blocks/sources/KImpulseModelBasic.h"
#include "registry/Catalogue.h"
#include "registry/KSysBlockEleRecord.h"

namespace zol::blocks {

// Provides the complex variant of the impulse train by telling the shared algorithm where its
// parameters are and what amplitude to use. The base asks for both in its forward step, and for
// the parameter positions again at the start of each sweep point. The simulation passes then work
// from the stored values alone.
class IMPLS_C : public KImpulseModelBasic<std::complex<double>> {
 public:
  // The values are positions in s_params below, so both lists must keep the same order; a row
  // inserted before SMPFRQ, for example, would shift it from 5 to 6 and everything after it too.
  enum Param : int32_t {
    kId,
    kAmplitude,
    kFrequency,
    kDelay,
    kCenterFrequency,
    kSamplingFrequency,
    kSamplesPerSymbol,
    kBlockSize
  };

  IMPLS_C() : KImpulseModelBasic("IMPLS_C") {}

 protected:
  const ParamMap& Parameters() const override {
    // Filled by position in the field order of ParamMap. All fields are int32_t, so two swapped
    // entries would still compile and read the wrong parameter. The map is static because the
    // caller receives a reference to it.
    static constexpr ParamMap kMap = {kFrequency,        kDelay,
                                      kCenterFrequency,  kSamplingFrequency,
                                      kSamplesPerSymbol, kBlockSize};
    return kMap;
  }
  // Real and imaginary parts go unchanged into the two doubles of each impulse sample.
  std::complex<double> Amplitude() override {
    return GetParamComplex(kAmplitude, 0.0);
  }
};

}  // namespace zol::blocks
using zol::blocks::IMPLS_C;

using Record = KSysBlockEleRecord<IMPLS_C, 1>;
using Tables = KConcreteEleRecord<IMPLS_C>;

static Record s_record ZOL_INIT_ORDER(IMPLS_C,
                                      Record)(8, 3, L"Sources\\Pulse\\IMPLS_C",
                                              L"IMPULSE_1@sys_block.syf",
                                              L"Complex Impulse Source", L"ZOL",
                                              1, 0x600, L"");

// Holds the end entry alone, so the block lists no operating points.
template <>
const KOpPointEntry Tables::s_opPoints[] = {KOpPointEntry::End()};

template <>
const int32_t Tables::s_infoId = 7218;

// name, type, unit kind, attributes, default, description
template <>
const KParamDef Tables::s_params[] = {
    {L"ID", 4, 16, 0, L"A", L"Element ID"},
    {L"AMPL", 1, 15, 0x800, L"1", L"Amplitude"},
    {L"FRQ", 0, 0, 0x820, L"",
     L"Frequency\nIf empty a single impulse is generated"},
    {L"DLY", 0, 8, 0x800, L"0", L"Initial pulse delay"},
    {L"CTRFRQ", 0, 0, 0x800, L"0", L"Center frequency"},
    {L"SMPFRQ", 0, 0, 0x920, L"", L"Sampling frequency"},
    {L"SMPSYM", 0, 15, 0x920, L"_SMPSYM",
     L"Samples per symbol\nIf empty will be set to SMPFRQ/FRQ"},
    {L"BLKSZ", 2, 15, 0x900, L"_BLKSZ*_SMPSYM", L"Samples per pass"},
    KParamDef::Terminator(),
};

// name, description, kind, data type, unit kind, link group, attributes
template <>
const KNodeDefRec Tables::s_nodes[] ZOL_INIT_ORDER(IMPLS_C, Nodes) = {
    {L"Output Waveform", L"", 2, 3, 15, 0, 0},
    KNodeDefRec::Terminator(),
};
