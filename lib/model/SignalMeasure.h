//===- SignalMeasure.h - Reading and writing signal descriptions -*- C++
//-*-===//
//
// Free functions that read and write the propagated signal-description
// properties of a node in one consistent way: the timing of an incoming
// signal, whether it is a modulated complex envelope, its power and
// constellation, its bandwidth as a share of the sampling band and the
// period of a tone in samples. Sources use them to describe what they
// emit; meters and sinks use them to interpret what they receive.
//
// Node reads see the host list the node reads (the other side's list);
// node writes go to the node's own list. Frequencies are in Hz, times in
// s, powers in W, impedances in ohms.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <complex>
#include <cstdint>
#include <string>
#include <vector>

class KBaseSysNode;
class KPropertySet;
class KSystemModel;

/// A one-value property.
void SetDoubleProperty(KBaseSysNode& node, const char* name, double value);
/// A one-value property holding the integer as a double.
void SetIntegerProperty(KBaseSysNode& node, const char* name, int32_t value);
/// `_PHSROT` = radians.
void SetPhaseRotation(KSystemModel* model, KBaseSysNode& node, double radians);

/// Timing of the signal arriving at `node`; each output may be null.
///   rate              1 / `_TSTEP` in Hz; 1.0 without `_TSTEP`; a time step
///                     below 1e-30 throws "Input signal's time step is near
///                     zero (=%lgs)."
///   centerFrequency   `_BSFRQ` when present and defined, else 0.0
///   samplesPerSymbol  integer `_SMPSYM` (a non-integer throws); absent or
///                     below 1 gives 1
/// Returns whether `_TSTEP` was present.
bool GetSignalTiming(const KBaseSysNode& node, double* rate,
                     double* centerFrequency, int32_t* samplesPerSymbol);
/// GetSignalTiming with the centre frequency forced to 0.0 on a node that
/// is not complex.
bool GetBasebandSignalTiming(const KBaseSysNode& node, double* rate,
                             double* centerFrequency,
                             int32_t* samplesPerSymbol);

/// 2 when the data type is not complex; on complex data 1 for a zero
/// centre frequency (below 1e-30 in size), else 0.
int32_t ModulationState(int32_t dataType, double centerFrequency);
/// ModulationState of the node's data type and `_BSFRQ` (0.0 when absent).
int32_t NodeModulationState(const KBaseSysNode& node);
/// Complex data and (forced or a non-zero centre frequency).
bool IsModulated(int32_t dataType, double centerFrequency, bool forced);
/// 1 when the text property `_MOD` is present; else `_SIGPRIO` when it is a
/// positive integer (a non-integer throws); else 0.
int32_t SignalPriority(const KBaseSysNode& node);

/// `e` when 1 < e and e is defined, else the default excess bandwidth
/// factor 1.5.
double ExcessFactor(double e);
/// The share of the sampling band, in percent, occupied by a signal
/// spanning f1 ... f2 around f0 (Hz) with excess factor `e`:
/// 2 * max(|f1 - f0|, |f2 - f0|) * ExcessFactor(e) / fs * 100, limited to
/// [1, 100]. A sampling frequency not above zero is reported and gives 100.
double BandwidthPercent(double f1, double f2, double f0,
                        double samplingFrequency, double e);
/// The common period, in samples, of tones at `frequencies` (Hz) mixed down
/// by f0 and sampled at `samplingFrequency`: every non-zero offset must be
/// a rational p/q of the sampling frequency with q <= maxPeriod, and the
/// denominators must divide one another. No non-zero offset gives 1024.
/// False (period 1024) for count 0 or when no common period is found.
bool TonePeriod(const double* frequencies, int32_t count, double f0,
                double samplingFrequency, int32_t& period, int32_t maxPeriod);
/// Integers p/q close to a/b from a continued fraction of at most 10 terms
/// (expansion stops once the remainder is within |tolerance|); false when a
/// or b is zero, q exceeds maxDenominator in size, or q*a and p*b differ.
bool RationalApprox(double a, double b, int32_t& p, int32_t& q,
                    int32_t maxDenominator, double tolerance);

/// The first of `_SCNST`, `_SCNSTI`, `_SCNSTQ` holding at least one complex
/// value (pairs of doubles); `name` (may be null) receives which.
bool GetConstellation(const KBaseSysNode& node,
                      std::vector<std::complex<double>>& points,
                      std::string* name);
void SetConstellation(KBaseSysNode& node, const char* name,
                      const std::vector<std::complex<double>>& points);
/// Scales constellation points to carry `power` (W) into `z0` (ohms):
/// mean = sum |c|^2 / (N * z0 * 2); the points are multiplied by
/// sqrt(power / mean), or by sqrt(power * z0 * 2) when mean is 0, and by
/// e^(j * phaseRotation) when the rotation is not 0.
void ScaleConstellation(std::vector<std::complex<double>>& points, double power,
                        double z0, double phaseRotation);
/// Writes `_SPWR` = `_RSPWR` = power, `_RF` = 1 and `_PHSROT` on `node`;
/// rescales the constellation of `constellationNode` (may be null) to the
/// power; `_MASPWR` = maxPower / power when the power is above zero and
/// maxPower is defined.
void SetSignalPower(KSystemModel* model, KBaseSysNode* constellationNode,
                    KBaseSysNode& node, double power, double maxPower,
                    double z0, double phaseRotation);
/// The resistance that dissipates the power of impedance `z`:
/// |Z| / |cos(arg Z)| for a non-zero defined imaginary part (DBL_MAX when
/// the cosine is zero), else |Re Z|, or |fallback| when Re Z is 0.
double EffectiveResistance(std::complex<double> z, double fallback);
/// 0.5 / EffectiveResistance(z, 0): watts per squared volt of a peak
/// phasor. z = 0 is reported and gives 0.0.
double PowerToVoltageFactor(std::complex<double> z);
/// Signal power in W: with a set, its `_SPWR`; without, the node's `_SPWR`.
/// False when the property is absent.
bool GetSignalPower(const KBaseSysNode& node, const KPropertySet* set,
                    double& power);
