//===- RND_D.cpp - Random digital source ----------------------------------===//
//
// Uniform random symbols 0 ... M-1 on a digital output, one block per pass,
// also written to the data queue of every subscribed meter ("_QUE.DSRC").
//
//===----------------------------------------------------------------------===//
#include <cstdint>
#include <typeinfo>

#include "blocks/sources/RandomSourceBase.h"
#include "model/KPropertySet.h"
#include "model/KSysQueuePublisher.h"
#include "model/PropertyNames.h"
#include "random/KLCGRandomGenerator.h"
#include "random/KShuffledMSLCGRandomGenerator.h"
#include "random/KWHRandomGenerator.h"
#include "registry/Catalogue.h"
#include "registry/KSysBlockEleRecord.h"

namespace zol::blocks {

class RND_D : public RandomSourceBase {
 public:
  enum Param : int32_t { kId, kM, kRate, kFrameSize, kSeeds, kRng, kBlockSize };

  RND_D() : RandomSourceBase("RND_D") {}

 protected:
  const ParamIndices& ParameterIndices() const override {
    static constexpr ParamIndices kIndices = {0,          0, kSeeds, kRng,
                                              kBlockSize, 0, 0,      0};
    return kIndices;
  }

  /// Levels 0 ... M-1 from M (empty: 2^31 - 1); "M must be >= 2".
  void SetupValueRange() override {
    const int32_t m = GetParamInt(kM, zol::model::kUndefinedInt);
    if (m < 2) ThrowError("M must be >= 2");
    m_random.SetRange(0.0, m, m);
    m_alphabetSize = m;
    m_output.SetProperty(SourceProperty("M").c_str(), m);
    m_output.SetAlphabetSize(m);
  }

  /// RATE as a symbol rate; FRMSZ as `_FRMSZ` (and `_BFRM` for bits).
  void SetupRate() override {
    const double rate = GetParamReal(kRate, zol::model::kUndefined);
    if (!SetSourceRate(m_output, rate, true, nullptr, zol::model::kUndefined))
      ThrowError("RATE must be > 0.0");
    const int32_t frame = GetParamInt(kFrameSize, zol::model::kUndefinedInt);
    if (frame != zol::model::kUndefinedInt) {
      if (m_alphabetSize == 2) m_output.SetProperty("_BFRM", frame);
      m_output.SetProperty(zol::prop::kFrmSz, frame);
    }
  }

  bool OnForwardProperties(KPropertySet& set) override {
    const bool source = RandomSourceBase::OnForwardProperties(set);
    const bool queue = m_publisher.PublishForward(*this, set);
    return source && queue;
  }
  bool OnBackwardProperties(KPropertySet& set) override {
    const bool source = RandomSourceBase::OnBackwardProperties(set);
    const bool queue = m_publisher.PublishBackward(*this, set);
    return source && queue;
  }

  bool OnSimulationPass() override;

 private:
  int32_t m_alphabetSize = 2;
  KSysQueuePublisher m_publisher{zol::prop::kQueDSrc};
};

}  // namespace zol::blocks
using zol::blocks::RND_D;

using Record = KSysBlockEleRecord<RND_D, 1>;
using Tables = KConcreteEleRecord<RND_D>;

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

namespace zol::blocks {

namespace {

/// symbols[i] = floor(u M) for the next n values u of generator g, whose
/// final type makes each draw a direct call. This is bit for bit what
/// NextValue gives for the range [0, M) with M levels, rounded: it forms
/// floor(u M) = k the same way and returns k / M * M, within far less than
/// one half of k.
template <class G>
void DrawSymbols(G& g, double* symbols, int32_t n, double m) {
  for (int32_t i = 0; i < n; ++i)
    symbols[i] = static_cast<double>(static_cast<int64_t>(g.Next() * m));
}

}  // namespace

bool RND_D::OnSimulationPass() {
  double* symbols = PassBuffer();
  const int32_t n = m_samplesPerPass;
  const double m = m_alphabetSize;
  KRandomGenerator& g = ActiveGenerator();
  // The exact type (a comparison, where a cast would search the class
  // tree every pass); any other generator takes the general path.
  const std::type_info& type = typeid(g);
  if (type == typeid(KWHRandomGenerator)) {
    DrawSymbols(static_cast<KWHRandomGenerator&>(g), symbols, n, m);
  } else if (type == typeid(KLCGRandomGenerator)) {
    DrawSymbols(static_cast<KLCGRandomGenerator&>(g), symbols, n, m);
  } else if (type == typeid(KShuffledMSLCGRandomGenerator)) {
    DrawSymbols(static_cast<KShuffledMSLCGRandomGenerator&>(g), symbols, n,
                m);
  } else {
    for (int32_t i = 0; i < n; ++i) {
      // Non-negative and within far less than one half of the symbol:
      // truncating v + 0.5 rounds half away from zero.
      const double v = m_random.NextValue();
      symbols[i] = static_cast<double>(static_cast<int64_t>(v + 0.5));
    }
  }
  m_publisher.Write(symbols, n);
  AdvanceBlockOutputs();
  return true;
}

}  // namespace zol::blocks
