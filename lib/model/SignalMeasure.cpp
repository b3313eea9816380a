//===- SignalMeasure.cpp - Reading and writing signal descriptions --------===//
#include "model/SignalMeasure.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

#include "model/KBaseSysNode.h"
#include "model/KPropertySet.h"
#include "model/KRFBudgetUtil.h"
#include "model/KSystemModel.h"
#include "model/ModelError.h"
#include "model/PropertyNames.h"
#include "registry/ZolAssert.h"
#include "util/StringUtil.h"

using zol::model::IsAboveZero;
using zol::model::kAboveZero;
using zol::model::kUndefined;
namespace prop = zol::prop;

namespace {

constexpr char kRSPwr[] = "_RSPWR";
// Holds a ratio, the maximum power divided by the signal power, and not a power in watts.
constexpr char kMaSPwr[] = "_MASPWR";
constexpr char kSigPrio[] = "_SIGPRIO";
constexpr char kMod[] = "_MOD";
// The order is the search order of GetConstellation(): the first property that has points wins.
constexpr const char* kConstellationNames[] = {"_SCNST", "_SCNSTI", "_SCNSTQ"};

constexpr int32_t kDataTypeComplex = 3;
/// Period of a signal without tone offsets, in samples.
constexpr int32_t kDefaultTonePeriod = 1024;
/// Continued fractions are cut after this many terms.
constexpr int kMaxFractionTerms = 10;

// The limit is absolute, 1e-30, with no relation to the size of the values compared. NaN does not
// count as zero.
bool IsZero(double v) { return std::fabs(v) < kAboveZero; }

/// Rounds half away from zero to int32, saturating at the range ends.
int32_t Round32(double x) {
  // NaN and values beyond the range are handled before the cast, because converting a double that
  // does not fit into int32 is undefined behaviour.
  if (std::isnan(x)) return 0;
  double r = std::round(x);
  if (r >= 2147483647.0) return 2147483647;
  if (r <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(r);
}

// The negated range test also rejects NaN. For ordinary values the tolerance amounts to exact
// equality, as doubles near 1 lie about 2e-16 apart; a quotient that is off by one rounding step
// is not whole.
bool IsWholeNumber(double x) {
  if (!(x >= -2147483648.0 && x <= 2147483647.0)) return false;
  return IsZero(x - Round32(x));
}

}  // namespace

void SetDoubleProperty(KBaseSysNode& node, const char* name, double value) {
  node.SetProperty(name, &value, 1);
}

void SetIntegerProperty(KBaseSysNode& node, const char* name, int32_t value) {
  SetDoubleProperty(node, name, static_cast<double>(value));
}

void SetPhaseRotation(KSystemModel* /*model*/, KBaseSysNode& node,
                      double radians) {
  SetDoubleProperty(node, prop::kPhsRot, radians);
}

// Each output pointer may be null. The return value tells whether the node has a time step;
// without one the rate is 1.0. A time step of 1e-6 gives a rate of 1e6.
bool GetSignalTiming(const KBaseSysNode& node, double* rate,
                     double* centerFrequency, int32_t* samplesPerSymbol) {
  double timeStep = 0.0;
  bool hasTimeStep = node.GetProperty(prop::kTStep, timeStep);
  if (rate) {
    if (!hasTimeStep) {
      *rate = 1.0;
    } else if (!IsAboveZero(timeStep)) {
      char text[128];
      std::snprintf(text, sizeof text,
                    "Input signal's time step is near zero (=%lgs).", timeStep);
      zol::model::Throw(text);
    } else {
      *rate = 1.0 / timeStep;
    }
  }
  if (centerFrequency) {
    double f;
    *centerFrequency =
        node.GetProperty(prop::kBsFrq, f) && f != kUndefined ? f : 0.0;
  }
  if (samplesPerSymbol) {
    int32_t s = 0;
    // A missing value and one below 1 both become 1, so callers can divide by the result.
    if (!node.GetIntProperty(prop::kSmpSym, s, true) || s < 1) s = 1;
    *samplesPerSymbol = s;
  }
  return hasTimeStep;
}

// Same as GetSignalTiming(), except that a centre frequency is kept only for complex data. Other
// types report 0 even if the property is set.
bool GetBasebandSignalTiming(const KBaseSysNode& node, double* rate,
                             double* centerFrequency,
                             int32_t* samplesPerSymbol) {
  bool hasTimeStep =
      GetSignalTiming(node, rate, centerFrequency, samplesPerSymbol);
  if (centerFrequency && node.DataType() != kDataTypeComplex)
    *centerFrequency = 0.0;
  return hasTimeStep;
}

// Yields 2 for data that is not complex, 1 for complex data centred at 0 Hz and 0 for complex data
// on a carrier.
int32_t ModulationState(int32_t dataType, double centerFrequency) {
  if (dataType != kDataTypeComplex) return 2;
  return IsZero(centerFrequency) ? 1 : 0;
}

int32_t NodeModulationState(const KBaseSysNode& node) {
  double f;
  if (!node.GetProperty(prop::kBsFrq, f)) f = 0.0;
  return ModulationState(node.DataType(), f);
}

// `forced` lets a complex signal at 0 Hz count as modulated, but it cannot make another data type
// modulated.
bool IsModulated(int32_t dataType, double centerFrequency, bool forced) {
  return dataType == kDataTypeComplex && (forced || !IsZero(centerFrequency));
}

// A _MOD text settles the priority at 1, even if _SIGPRIO holds a larger number. Zero and negative
// priorities count as none.
int32_t SignalPriority(const KBaseSysNode& node) {
  std::string text;
  if (node.GetStringProperty(kMod, text)) return 1;
  int32_t priority = 0;
  if (node.GetIntProperty(kSigPrio, priority, true) && priority > 0)
    return priority;
  return 0;
}

// Factors of 1 or less, NaN and the undefined value are replaced by 1.5.
double ExcessFactor(double e) { return (1.0 < e && e != kUndefined) ? e : 1.5; }

// Gives the share of the sampling band needed around f0, widened by the excess factor and limited
// to 1 to 100 percent. Edges 100 kHz either side of f0, a factor of 1.25 and 1 MHz sampling give 2
// * 1e5 * 1.25 / 1e6 = 25 percent.
double BandwidthPercent(double f1, double f2, double f0,
                        double samplingFrequency, double e) {
  if (!IsAboveZero(samplingFrequency)) {
    ZOL_REPORT_PF("KMathUtil::IsAboveZero(freqSampling)");
    return 100.0;
  }
  double deviation = std::fmax(std::fabs(f1 - f0), std::fabs(f2 - f0));
  double percent =
      2.0 * deviation * ExcessFactor(e) / samplingFrequency * 100.0;
  // Written as a negated comparison so that NaN also ends up at 1.
  if (!(percent >= 1.0)) return 1.0;
  return percent > 100.0 ? 100.0 : percent;
}

// Finds the number of samples after which all tones repeat. Each offset from f0 is written as a
// fraction of the sampling frequency, and its denominator is that tone's period. Offsets of 250
// kHz and 125 kHz at 1 MHz give 4 and 8, so the period is 8. On false, `period` holds the default.
bool TonePeriod(const double* frequencies, int32_t count, double f0,
                double samplingFrequency, int32_t& period, int32_t maxPeriod) {
  period = kDefaultTonePeriod;
  if (count <= 0 || !frequencies) return false;
  int32_t common = 0;
  for (int32_t i = 0; i < count; ++i) {
    double offset = frequencies[i] - f0;
    // A tone at f0 is constant and sets no period. If all tones are there, the result is true with
    // the default period.
    if (IsZero(offset)) continue;
    int32_t p, q;
    if (!RationalApprox(offset, samplingFrequency, p, q, maxPeriod, 1e-8))
      return false;
    // |INT32_MIN| does not fit; RationalApprox never returns a denominator
    // beyond maxPeriod, so q is well inside the range here.
    int32_t denominator = q < 0 ? -q : q;
    if (common == 0) {
      common = denominator;
    } else if (IsWholeNumber(static_cast<double>(common) / denominator)) {
      // denominator divides the period
    } else if (IsWholeNumber(static_cast<double>(denominator) / common)) {
      common = denominator;
    } else {
      // No common multiple is formed: one period has to divide the other. Periods 3 and 4 fail
      // here, although both would repeat after 12 samples.
      return false;
    }
  }
  if (common != 0) period = common;
  return true;
}

// Approximates a / b by p / q with a continued fraction whose terms are rounded to the nearest
// integer. For 0.3 the terms are 0, 3, 3, which fold back to 3 / 10. `p` and `q` are written only
// on success.
bool RationalApprox(double a, double b, int32_t& p, int32_t& q,
                    int32_t maxDenominator, double tolerance) {
  if (!std::isfinite(a) || !std::isfinite(b)) return false;
  if (IsZero(a) || IsZero(b)) return false;
  double x = a / b;
  int32_t rp, rq;
  if (IsWholeNumber(x)) {
    rp = Round32(x);
    rq = 1;
  } else {
    int32_t terms[kMaxFractionTerms];
    int k = 0;
    terms[0] = Round32(x);
    double r = x - terms[0];
    double tol = std::fabs(tolerance);
    // Checking the remainder first keeps the reciprocal finite. Rounding to nearest leaves a
    // remainder of at most one half, so each new term has a magnitude of at least 2.
    while (std::fabs(r) > tol && k + 1 < kMaxFractionTerms) {
      x = 1.0 / r;
      terms[++k] = Round32(x);
      r = x - terms[k];
    }
    if (k == 0) {
      rp = terms[0];
      rq = 1;
    } else {
      // Evaluated from the last term inward, holding the reciprocal of
      // the tail: 1 / (c_j + p/q) = q / (c_j q + p).
      double np = 1.0, nq = terms[k];
      for (int j = k - 1; j >= 1; --j) {
        // Round32 saturates here, so very large terms cannot overflow the integers. A fraction
        // spoiled that way has to get past the product check at the end.
        double next = Round32(nq * terms[j] + np);
        np = nq;
        nq = next;
      }
      rp = Round32(nq * terms[0] + np);
      rq = static_cast<int32_t>(nq);
    }
  }
  // Terms can be negative, so both parts may come out with the wrong sign. When a and b share a
  // sign, p and q are given that sign: -1 and -4 yield -1 / -4, not 1 / 4.
  if ((a > 0 && b > 0 && rp < 0 && rq < 0) ||
      (a < 0 && b < 0 && rp > 0 && rq > 0)) {
    rp = -rp;
    rq = -rq;
  }
  if (rq == 0) return false;
  if (std::fabs(static_cast<double>(rq)) > maxDenominator) return false;
  // Compares cross products instead of quotients, which catches a fraction that was cut off too
  // early.
  if (!zol::util::ApproxEqual(rq * a, rp * b)) return false;
  p = rp;
  q = rq;
  return true;
}

// Takes the first constellation property with at least one point and reports its name, which a
// caller needs to write the points back to the same place. On failure the points are cleared and
// `name` is left alone.
bool GetConstellation(const KBaseSysNode& node,
                      std::vector<std::complex<double>>& points,
                      std::string* name) {
  for (const char* candidate : kConstellationNames) {
    if (node.GetComplexPropertyValues(candidate, points) && !points.empty()) {
      if (name) *name = candidate;
      return true;
    }
  }
  points.clear();
  return false;
}

void SetConstellation(KBaseSysNode& node, const char* name,
                      const std::vector<std::complex<double>>& points) {
  node.SetComplexProperty(name, points.data(),
                          static_cast<int32_t>(points.size()));
}

// Scales the points so that their mean power, the mean of |c|^2 / (2 z0), equals `power`, then
// rotates them. Points 1 and -1 at 50 ohms have a mean of 0.01 W, so a target of 0.04 W doubles
// them. z0 must not be zero.
void ScaleConstellation(std::vector<std::complex<double>>& points, double power,
                        double z0, double phaseRotation) {
  if (points.empty()) return;
  double sum = 0.0;
  for (const auto& c : points) sum += std::norm(c);
  double mean = sum / (static_cast<double>(points.size()) * z0 * 2.0);
  double scale =
      mean > 0.0 ? std::sqrt(power / mean) : std::sqrt(power * z0 * 2.0);
  std::complex<double> factor = scale;
  if (phaseRotation != 0.0) factor *= std::polar(1.0, phaseRotation);
  for (auto& c : points) c *= factor;
}

// Writes the power, the RF mark and the phase rotation to `node`, and rescales the constellation
// on `constellationNode` to match. That node may be null, which leaves out the rescaling.
void SetSignalPower(KSystemModel* model, KBaseSysNode* constellationNode,
                    KBaseSysNode& node, double power, double maxPower,
                    double z0, double phaseRotation) {
  SetDoubleProperty(node, prop::kSPwr, power);
  SetDoubleProperty(node, kRSPwr, power);
  SetDoubleProperty(node, prop::kRF, 1.0);
  SetPhaseRotation(model, node, phaseRotation);
  if (constellationNode) {
    std::vector<std::complex<double>> points;
    std::string name;
    if (GetConstellation(*constellationNode, points, &name)) {
      ScaleConstellation(points, power, z0, phaseRotation);
      SetConstellation(*constellationNode, name.c_str(), points);
    }
  }
  // The ratio is written only for a power that can be divided by and a defined maximum. Otherwise
  // an earlier _MASPWR value stays in place.
  if (IsAboveZero(power) && maxPower != kUndefined)
    SetDoubleProperty(node, kMaSPwr, maxPower / power);
}

// For a complex impedance this is |z| / |cos(arg z)|, which equals |z|^2 / |R|, the resistance of
// the equivalent parallel circuit. 3 + 4j gives 5 / 0.6, about 8.33. An undefined imaginary part
// is treated as absent, and `fallback` is used when the real part is then zero.
double EffectiveResistance(std::complex<double> z, double fallback) {
  if (z.imag() != 0.0 && z.imag() != kUndefined) {
    double c = std::cos(std::arg(z));
    if (IsZero(c)) return DBL_MAX;
    return std::abs(z) / std::fabs(c);
  }
  if (z.real() == 0.0) return std::fabs(fallback);
  return std::fabs(z.real());
}

// The factor turns a squared peak voltage into power, P = V^2 / (2 R): 50 ohms gives 0.01. A zero
// impedance is reported and yields 0 instead of a division by zero.
double PowerToVoltageFactor(std::complex<double> z) {
  if (z == std::complex<double>(0.0, 0.0)) {
    ZOL_REPORT_PF("Z0!=0.0");
    return 0.0;
  }
  return 0.5 / EffectiveResistance(z, 0.0);
}

bool GetSignalPower(const KBaseSysNode& node, const KPropertySet* set,
                    double& power) {
  // A given property set is the sole source: if it lacks the power, the node is not consulted.
  if (set) return GetValue(*set, prop::kSPwr, power);
  // In the RF budget modes the budget's estimate, when it has one.
  if (const KSystemModel* model = node.Model()) {
    const uint32_t mode = model->ModelFlags() & zol::model::flag::kRFModeMask;
    double estimate = 0.0;
    if ((mode == zol::model::flag::kRFMode1 ||
         mode == zol::model::flag::kRFModeMask) &&
        KRFBudgetUtil::EstimateRFBudgetPower(node, estimate) &&
        estimate != 0.0) {
      // An estimate of exactly 0 counts as no estimate, and the node's own property is read
      // instead.
      power = estimate;
      return true;
    }
  }
  return node.GetProperty(prop::kSPwr, power);
}
