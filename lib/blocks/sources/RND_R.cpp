//===- RND_R.cpp - Random real source -------------------------------------===//
//
// Uniform random reals in [LB, UB) on a real output, one block per pass.
// Seeds, algorithm, bounds, rate and block size are settled by
// RandomSourceBase.
//
//===----------------------------------------------------------------------===//
#include <cstdint>

#include "blocks/sources/RandomSourceBase.h"
#include "registry/Catalogue.h"
#include "registry/KSysBlockEleRecord.h"

namespace zol::blocks {

// Supplies only what differs from the other random sources: which parameter plays which part, and
// how a pass is filled. The range and rate steps stay those of the base class.
class RND_R : public RandomSourceBase {
 public:
  // Each value is the position of its row in s_params below, from ID at 0 to BLKSZ at 7, so a row
  // that moves there must move here too.
  enum Param : int32_t {
    kId,
    kLowerBound,
    kUpperBound,
    kSeeds,
    kRng,
    kSamplingFrequency,
    kSamplesPerSymbol,
    kBlockSize
  };

  RND_R() : RandomSourceBase("RND_R") {}

 protected:
  const ParamIndices& ParameterIndices() const override {
    // The order is that of ParamIndices, not of the enum: the block size comes before the rate.
    // The final 0 says there is no centre frequency parameter, so SetupRate skips that part.
    static constexpr ParamIndices kIndices = {
        kLowerBound,        kUpperBound,       kSeeds, kRng, kBlockSize,
        kSamplingFrequency, kSamplesPerSymbol, 0};
    return kIndices;
  }
  bool OnSimulationPass() override {
    // PassBuffer first fits the buffer to the current block size, so the count matches it. With LB
    // = -1 and UB = 1 the span is 2, and a draw of 0.25 becomes -1 + 0.25 * 2 = -0.5.
    DrawUniform(PassBuffer(), m_samplesPerPass);
    AdvanceBlockOutputs();
    return true;
  }
};

}  // namespace zol::blocks
using zol::blocks::RND_R;

using Record = KSysBlockEleRecord<RND_R, 1>;
using Tables = KConcreteEleRecord<RND_R>;

static Record s_record ZOL_INIT_ORDER(RND_R, Record)(8, 3,
                                                     L"Sources\\Random\\RND_R",
                                                     L"NOISE_1@sys_block.syf",
                                                     L"Random Real Source",
                                                     L"ZOL", 1, 0x400, L"");

template <>
const KOpPointEntry Tables::s_opPoints[] = {KOpPointEntry::End()};

template <>
const int32_t Tables::s_infoId = 7224;

namespace {
// The RNG row of s_params states the number of choices, 4, separately, so a change to this list
// needs the same change there.
const wchar_t* const kRngChoices[] = {L"Auto", L"Wichmann-Hill, Shuffling",
                                      L"Minimal Standard LCG",
                                      L"Shuffled Minimal Standard LCG"};
}  // namespace

// name, type, unit kind, attributes, default, description[, choices]
template <>
const KParamDef Tables::s_params[] = {
    {L"ID", 4, 16, 0x800, L"A", L"Element ID"},
    {L"LB", 0, 15, 0x820, L"-1.0",
     L"Lower bound (inclusive)\nIf empty the lower bound is the most negative "
     L"real number supported"},
    {L"UB", 0, 15, 0x820, L"1.0",
     L"Upper bound (exclusive)\nIf empty the upper bound is the most positive "
     L"real number allowed"},
    {L"RSEED", 2, 15, 0x920, L"",
     L"Random number generator seeds\nUp to 4 seeds allowed"},
    {L"RNG", 8, 15, 0x900, L"0", L"Random number generator algorithm", 4,
     kRngChoices},
    {L"SMPFRQ", 0, 0, 0x920, L"", L"Sampling frequency"},
    {L"SMPSYM", 0, 15, 0x900, L"_SMPSYM", L"Samples per symbol"},
    {L"BLKSZ", 2, 15, 0x900, L"_BLKSZ*_SMPSYM", L"Samples per pass"},
    KParamDef::Terminator(),
};

// name, description, kind, data type, unit kind, link group, attributes
template <>
const KNodeDefRec Tables::s_nodes[] ZOL_INIT_ORDER(RND_R, Nodes) = {
    {L"Random Values", L"", 2, 1, 15, 0, 2},
    KNodeDefRec::Terminator(),
};
