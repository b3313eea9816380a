//===- RandomSourceBase.cpp - The base of the random sources --------------===//
#include "blocks/sources/RandomSourceBase.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <locale>
#include <vector>

#include "model/PropertyNames.h"
#include "model/SignalMeasure.h"
#include "random/KLCGRandomGenerator.h"
#include "random/KShuffledMSLCGRandomGenerator.h"
#include "random/KWHRandomGenerator.h"

namespace zol::blocks {

using zol::model::IsAboveZero;
using zol::model::IsDefined;
using zol::model::kUndefined;

namespace {
constexpr int32_t kDigital = 2;
constexpr int32_t kDefaultSamplesPerPass = 100;

/// out[i] = map(u) for the next `count` draws u of generator g, whose final
/// type makes each draw a direct call.
template <class G, class Map>
void Draw(G& g, double* out, int32_t count, Map map) {
  for (int32_t i = 0; i < count; ++i) out[i] = map(g.Next());
}

template <class Map>
void DrawFrom(KRandomGenerator& g, double* out, int32_t count, Map map) {
  if (auto* wh = dynamic_cast<KWHRandomGenerator*>(&g))
    Draw(*wh, out, count, map);
  else if (auto* lcg = dynamic_cast<KLCGRandomGenerator*>(&g))
    Draw(*lcg, out, count, map);
  else if (auto* shuffled = dynamic_cast<KShuffledMSLCGRandomGenerator*>(&g))
    Draw(*shuffled, out, count, map);
  else
    Draw(g, out, count, map);
}
}  // namespace

RandomSourceBase::RandomSourceBase(const char* sourceName)
    : KSysSourceModel(sourceName) {}

RandomSourceBase::~RandomSourceBase() = default;

int32_t RandomSourceBase::IdentifierSeed(const char* identifier) {
  // The hash's value depends on the C++ library and on the locale; the
  // classic locale keeps it the same from run to run whatever the
  // environment says.
  const std::collate<char>& collate =
      std::use_facet<std::collate<char>>(std::locale::classic());
  const char* end = identifier + std::strlen(identifier);
  const long hash = collate.hash(identifier, end);
  return static_cast<int32_t>(static_cast<uint32_t>(hash));
}

std::string RandomSourceBase::SourceProperty(const char* suffix) const {
  std::string name = SourceName() ? SourceName() : "";
  return name + "." + suffix;
}

bool RandomSourceBase::OnForwardProperties(KPropertySet&) {
  const ParamIndices& p = ParameterIndices();
  if (p.seeds > 0) {
    std::vector<int32_t> seeds(GetParamIntVector(p.seeds, nullptr, 0));
    if (!seeds.empty())
      GetParamIntVector(p.seeds, seeds.data(),
                        static_cast<int32_t>(seeds.size()));
    else
      seeds.push_back(IdentifierSeed(GetBlockName(1)));
    m_random.SetSeeds(seeds.data(), static_cast<int>(seeds.size()));
    const std::string name = m_output.DataType() == kDigital
                                 ? SourceProperty("_RNDSD")
                                 : std::string("_RNDSD");
    m_output.SetIntProperties(name.c_str(), seeds.data(),
                              static_cast<int32_t>(seeds.size()));
  }
  if (p.algorithm > 0 && !m_random.SelectGenerator(GetParamInt(p.algorithm, 0)))
    ThrowError("RNG parameter invalid");
  SetupValueRange();
  SetupRate();
  if (p.blockSize > 0) {
    m_samplesPerPass = GetBlockSize(*this, p.blockSize, 0);
    if (m_samplesPerPass < 1) m_samplesPerPass = kDefaultSamplesPerPass;
  }
  const std::string src =
      std::string(zol::prop::kSrc) + "." + (SourceName() ? SourceName() : "");
  m_output.SetProperty(src.c_str(), 0.0);
  m_output.SetStringProperty(zol::prop::kSrcId, GetBlockName(1));
  return true;
}

void RandomSourceBase::SetupValueRange() {
  const ParamIndices& p = ParameterIndices();
  double lower = kUndefined, upper = kUndefined;
  if (p.lowerBound > 0) {
    lower = GetParamReal(p.lowerBound, kUndefined);
    if (IsDefined(lower))
      m_output.SetProperty(SourceProperty("LB").c_str(), lower);
  }
  if (p.upperBound > 0) {
    upper = GetParamReal(p.upperBound, kUndefined);
    if (IsDefined(upper))
      m_output.SetProperty(SourceProperty("UB").c_str(), upper);
  }
  if (!IsDefined(lower)) lower = -DBL_MAX;
  if (lower == upper) ThrowError("LB must not equal UB");
  m_random.SetRange(lower, upper, 0);
}

void RandomSourceBase::SetupRate() {
  const ParamIndices& p = ParameterIndices();
  if (p.rate > 0) {
    const double rate = GetParamReal(p.rate, kUndefined);
    if (!SetSourceRate(m_output, rate, m_output.DataType() == kDigital, nullptr,
                       kUndefined))
      ThrowError("SMPFRQ must be > 0.0");
  }
  if (p.samplesPerSymbol > 0) {
    // An empty value is DBL_MAX, which counts as above zero.
    const double s = GetParamReal(p.samplesPerSymbol, kUndefined);
    if (!IsAboveZero(s)) ThrowError("SMPSYM must be > 0.0");
    // Empty leaves the samples per symbol unset rather than set to the
    // undefined value, which blocks downstream would read as a number.
    if (IsDefined(s)) m_output.SetProperty(zol::prop::kSmpSym, s);
  }
  if (p.centerFrequency > 0) {
    const double f = GetParamReal(p.centerFrequency, kUndefined);
    if (IsDefined(f)) {
      if (f < 0.0) ThrowError("CTRFRQ must be >= 0.");
      m_output.SetCenterFrequency(f);
    }
  }
}

void RandomSourceBase::OnInitParameters() {
  m_output.SetupBlockBuffering(m_samplesPerPass, 0, 0);
  m_bufferedSamples = m_samplesPerPass;
  m_random.Reseed();
}

void RandomSourceBase::DrawUniform(double* out, int32_t count) {
  // The three forms of KRandomNumberSource::NextValue without levels.
  KRandomGenerator& g = ActiveGenerator();
  const double lower = m_random.LowerBound(), upper = m_random.UpperBound();
  const double span = upper - lower;
  if (upper == DBL_MAX && lower == -DBL_MAX)
    DrawFrom(g, out, count, [](double u) { return (2.0 * u - 1.0) * DBL_MAX; });
  else if (std::isfinite(span))
    DrawFrom(g, out, count,
             [lower, span](double u) { return lower + u * span; });
  else
    DrawFrom(g, out, count, [lower, upper](double u) {
      return lower * (1.0 - u) + upper * u;
    });
}

double* RandomSourceBase::PassBuffer() {
  // A block size that changed at a sweep point gets a buffer of its own
  // size rather than an overrun of the old one.
  if (m_samplesPerPass != m_bufferedSamples) {
    m_output.SetupBlockBuffering(m_samplesPerPass, 0, 0);
    m_bufferedSamples = m_samplesPerPass;
  }
  double* buffer = m_output.BlockBuffer();
  if (!buffer) ThrowError("Could not get the output block buffer");
  return buffer;
}

}  // namespace zol::blocks
