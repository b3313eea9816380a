//===- ErrorCounterBase.cpp - Error counting engine of the meters ---------===//
#include "blocks/meters/ErrorCounterBase.h"

#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

#include "blocks/meters/MeterText.h"
#include "model/KPropertySet.h"
#include "model/PropertyNames.h"
#include "model/SignalMeasure.h"
#include "util/NumberFormat.h"
#include "util/StringUtil.h"
#include "zol/IKSysDataPipe.h"
#include "zol/IKSysSimulator.h"

namespace zol::blocks {

namespace {

using zol::model::kUndefined;
using zol::model::kUndefinedInt;

// Warning codes: each kind is reported once per simulation set-up, and one
// kind does not hide another.
enum WarningCode : int32_t {
  kWarnStopTimeIgnored = 1,
  kWarnStopTimeTooLarge,
  kWarnSweepWithStopTime,
  kWarnNextSweepAtStopTime,
  kWarnStopAtStopTime,
  kWarnFewErrorsNextSweep,
  kWarnFewErrorsStop,
  kWarnCannotCapture,
  kWarnCloseFailed,
};

// Rounds half away from zero into int32, saturating.
int32_t RoundSaturated(double v) {
  // NaN is the one value unequal to itself. It would pass both limit tests below, and casting it
  // to an integer is undefined, so it becomes 0.
  if (!(v == v)) return 0;
  double r = std::round(v);
  // The limits are tested before the cast, since converting an out-of-range double to int32 is
  // undefined. Examples: 2.5 gives 3, -2.5 gives -3, 1e12 gives 2147483647.
  if (r >= 2147483647.0) return 2147483647;
  if (r <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(r);
}

}  // namespace

ErrorCounterBase::ErrorCounterBase() = default;
ErrorCounterBase::~ErrorCounterBase() = default;

void ErrorCounterBase::ReportWarningCoded(int32_t code, const char* format,
                                          ...) {
  va_list args;
  va_start(args, format);
  std::string text;
  zol::util::FormatStringV(text, format, args);
  va_end(args);
  ReportWarning(text.c_str(), code);
}

const char* ErrorCounterBase::SweepTypeLabel(int32_t type) {
  switch (type) {
    case kEbN0:
      return "Eb/N0";
    case kSnr:
      return "SNR";
    // Covers kEsN0 and also every value outside the enum, so the label is never null.
    default:
      return "Es/N0";
  }
}

// The cast matters: with two base classes, the IKSimControlModel part sits at its own address.
// AddRef gives the caller its own reference. Other interfaces, and a null `out`, go to the model
// base.
HRESULT ErrorCounterBase::QueryInterface(REFIID iid, void** out) {
  if (out && iid == IID_IKSimControlModel) {
    *out = static_cast<IKSimControlModel*>(this);
    AddRef();
    return S_OK;
  }
  return KSystemModelBasic::QueryInterface(iid, out);
}

HRESULT ErrorCounterBase::DeclareSweeps(IKSysSweepCollector* collector) {
  // A block without a complete sweep definition is not an error: a missing role, an empty variable
  // name or an empty value list returns S_OK and nothing is declared.
  if (!collector || !HasParam(kVarName) || !HasParam(kValues)) return S_OK;
  std::string id = GetParamString(0);
  std::string qualified = std::string(GetElementName()) + "." + id;
  std::string variable = GetParamString(Param(kVarName));
  if (variable.empty()) return S_OK;
  // The first call passes no buffer and serves to learn the length; the second fills a vector of
  // that size.
  int32_t n = GetParamRealVector(Param(kValues), nullptr, 0);
  if (n <= 0) return S_OK;
  std::vector<double> values(static_cast<size_t>(n));
  GetParamRealVector(Param(kValues), values.data(), n);
  collector->BeginSweep(variable.c_str(), 3, 0, id.c_str(), qualified.c_str());
  for (double v : values) collector->AddValue(v);
  collector->EndSweep();
  return S_OK;
}

HRESULT ErrorCounterBase::Reserved4(void*, void*) { return S_OK; }

// --- property setup ---

double ErrorCounterBase::EstimateSnrDb(const KPropertySet& set) {
  // Works in linear units and converts to dB at the end. With power 2, _N0 0.5 and _SYMP 1, linear
  // is 2 / (0.5 / 1) = 4, or 6.02 dB; for Eb/N0 with 2 bits per symbol it is 4 / 2 = 2, or 3.01
  // dB.
  double linear = 0.0;
  // An _RXSNR property is taken as a linear ratio and replaces the whole calculation, so power,
  // noise density and symbol period are not needed then.
  if (!GetValue(set, "_RXSNR", linear)) {
    const char* hint = " SWPVAR parameter must be specified.";
    if (HasParam(kVarName) && !GetParamString(Param(kVarName)).empty())
      hint =
          " Either SWPVAR must be specified (PLX 6.5x style) or both VARNAME "
          "and VALUES.";
    double power = 0.0;
    KBaseSysNode* primary = GetPrimaryInput();
    if (!primary || !GetSignalPower(*primary, nullptr, power))
      ThrowError("Could not determine signal power from the input signal.%s",
                 hint);
    double n0 = 0.0;
    if (!GetValue(set, "_N0", n0))
      ThrowError("Could not determine noise level from the input signal.%s",
                 hint);
    // n0 ends up as a divisor below, so a value too close to zero is refused here.
    if (!zol::model::IsAboveZero(n0))
      ThrowError("Noise level in input signal is too close to zero.");
    double symbolPeriod = 0.0;
    if (!GetValue(set, "_SYMP", symbolPeriod))
      ThrowError("Could not determine symbol period from the input signal.%s",
                 hint);
    // Es/N0 = P T / N0 (signal power W, symbol period s, density W/Hz).
    linear = power / (n0 / symbolPeriod);
  }
  double iq = 0.0;
  // The doubling applies to a ratio taken from _RXSNR as well as to a computed one.
  if (GetValue(set, zol::prop::kIqCh, iq) && iq != 0.0) linear *= 2.0;
  double bits = 1.0;
  // A missing or non-positive bit count falls back to 1, which keeps the division below defined
  // and makes Eb/N0 equal to Es/N0.
  if (!GetValue(set, "_BTSYM", bits) || !zol::model::IsAboveZero(bits))
    bits = 1.0;
  double factor = m_sweepType == kEbN0 ? 1.0 / bits : 1.0;
  double product = factor * linear;
  // log10 has no finite result for zero or negative input, so such a product returns a fixed, very
  // low dB value instead of an infinity or NaN.
  return product > 0.0 ? 10.0 * std::log10(product) : -3070.0;
}

// Tries the sources in order: SWPVAR, the host's current value of the VARNAME variable, the entry
// of VALUES for this sweep, and last the estimate from the signal. Each step runs only if those
// before it gave nothing, so the errors thrown by the estimate appear only when no swept value was
// configured.
double ErrorCounterBase::ComputeSweepValue(const KPropertySet& set) {
  double value = GetParamReal(Param(kSwpVar), kUndefined);
  if (value == kUndefined && HasParam(kValues) && HasParam(kVarName)) {
    int32_t n = GetParamRealVector(Param(kValues), nullptr, 0);
    if (n > 0 && !GetParamString(Param(kVarName)).empty()) {
      std::vector<double> values(static_cast<size_t>(n));
      GetParamRealVector(Param(kValues), values.data(), n);
      // The host re-evaluates parameters per sweep point and answers the
      // swept variable's value at the current point, which is the value of
      // this point of the block's own sweep also when another sweep encloses
      // it. A host that does not answer it: the number of sweeps started.
      double current = 0.0;
      if (GetSystemOption(GetParamString(Param(kVarName)).c_str(), current)) {
        value = current;
      } else {
        // m_sweepCount is 1 in the first sweep, hence the minus one; before any sweep the first
        // value is used. With VALUES 0, 2, 4 the third sweep gets index 2, value 4, and a fourth
        // sweep stays on 4.
        int32_t i = m_sweepCount > 0 ? m_sweepCount - 1 : 0;
        value = values[static_cast<size_t>(std::min(i, n - 1))];
      }
    }
  }
  if (value == kUndefined) value = EstimateSnrDb(set);
  return value;
}

void ErrorCounterBase::SetupStopSample(const KPropertySet& set,
                                       double timeStep) {
  // Starts from "no stop time", so every path below that finds no usable time leaves the sweep
  // unlimited.
  m_tally.stopSample = kNoStopSample;
  double t = 0.0;
  // A stop time in the input set wins over the simulator's own, which is asked only when the
  // property is absent.
  if (!GetValue(set, "_SIMSTOP", t)) {
    IKSysSimulator* sim = GetSimulator();
    if (!sim || sim->GetStopTime(&t) != 0) t = 0.0;
  }
  if (t > 0.0 && m_timeAct == kTimeIgnore) {
    ReportWarningCoded(kWarnStopTimeIgnored,
                       "Simulation stop time was set in the system options, "
                       "but TIMEACT is set to '%ls'. The stop time will be "
                       "ignored.",
                       L"Ignore sim. stop time");
    t = 0.0;
    // The simulator's stop time is cleared too, so that it does not end the run behind the block's
    // back.
    if (IKSysSimulator* sim = GetSimulator()) sim->SetStopTime(0.0);
  }
  if (t > 0.0) {
    // Adding 1.5 and truncating rounds to the nearest step and adds one: t = 10 with a step of 1
    // gives 11.5, so stop sample 11. A time below half a step gives less than 2 and sets no stop
    // sample.
    double n = t / timeStep + 1.5;
    if (n >= 2.0) {
      if (n > 4294967295.0)
        ReportWarningCoded(kWarnStopTimeTooLarge,
                           "Stop time too large: Stop Time: %lg Time Step: %lg",
                           t, timeStep);
      else
        m_tally.stopSample = static_cast<uint64_t>(n);
    }
  }
}

// Runs on every propagation, before and after the simulation start. The order counts: the estimate
// needs the sweep type, and the report threshold and error floor need MNERR, MXTRL and TBLKSZ.
bool ErrorCounterBase::OnForwardProperties(KPropertySet& set) {
  // 1. Sweep type.
  int32_t swpTyp = HasParam(kSwpTyp)
                       ? GetParamInt(Param(kSwpTyp), kUndefinedInt)
                       : kUndefinedInt;
  // SWPTYP 0 or undefined means "take it from the input"; a missing or out-of-range property there
  // falls back to Es/N0.
  if (swpTyp == kUndefinedInt || swpTyp == 0) {
    int32_t fromInput = 0;
    m_sweepType = GetIntValue(set, "_BER.SWPTYP", fromInput) &&
                          fromInput >= 0 && fromInput <= 2
                      ? fromInput
                      : kEsN0;
  } else if (swpTyp == 1) {
    // The parameter's choices are numbered one above the internal enum: choice 1 is kEsN0 (0),
    // choice 2 is kEbN0 (1).
    m_sweepType = kEsN0;
  } else if (swpTyp == 2) {
    m_sweepType = kEbN0;
  } else {
    ThrowError("SWPTYP parameter invalid");
  }
  // 2-4. Swept value, or the estimate in dB.
  m_computedSweepValue = ComputeSweepValue(set);
  // The propagation that follows a sweep start is the first to see this
  // point's parameters and signal: the point takes its value from it.
  if (m_sweepCount > 0 && m_tally.sampleIndex == 0 && !m_done) {
    m_sweepValue = m_computedSweepValue;
    // Slot 0 holds the sweep value of the first triple, so it is corrected only while that triple
    // is still the current one.
    if (RegisterOpen() && m_registerIndex == 0 && !m_blockEnded)
      Register().Pipe()->SetValue(0, m_sweepValue);
  }
  // 5. Timing.
  double timeStep = 0.0;
  if (!GetValue(set, zol::prop::kTStep, timeStep)) return false;
  // Delays and the stop sample are counted in time steps.
  if (!zol::model::IsAboveZero(timeStep))
    ThrowError("Input signal's time step is near zero (=%lgs).", timeStep);
  double delay = 0.0;
  if (!GetValue(set, zol::prop::kSDly, delay)) delay = 0.0;
  // A delay of 5 s with a step of 2 s is 2.5 steps and gives 3 samples. This is the default for
  // both DLY and IGNR below.
  int32_t delaySamples = RoundSaturated(delay / timeStep);
  // 6-7. DLY and IGNR.
  if (HasParam(kDly)) {
    int32_t dly = GetParamInt(Param(kDly), kUndefinedInt);
    m_delay = dly == kUndefinedInt ? delaySamples : dly;
  }
  if (HasParam(kIgnr)) {
    int32_t ignr = GetParamInt(Param(kIgnr), kUndefinedInt);
    if (ignr == kUndefinedInt) ignr = delaySamples;
    // Each propagation restarts the number of samples to ignore. A negative IGNR counts as 0,
    // whereas a negative DLY is kept as given.
    m_tally.ignoreRemaining = ignr < 0 ? 0 : ignr;
  }
  // 8. Stop criteria.
  if (HasParam(kMnErr)) {
    m_tally.mnErr = GetParamInt(Param(kMnErr), kUndefinedInt);
    if (m_tally.mnErr <= 0) ThrowError("MNERR must be > 0");
  }
  if (HasParam(kTBlkSz)) {
    m_tally.tBlkSz = GetParamInt(Param(kTBlkSz), kUndefinedInt);
    if (m_tally.tBlkSz <= 0) ThrowError("TBLKSZ must be > 0");
  }
  if (HasParam(kMxTrl)) {
    m_mxTrl = GetParamInt(Param(kMxTrl), kUndefinedInt);
    if (m_mxTrl < 1) ThrowError("MXTRL must be > 0");
  }
  // 9-10. Report threshold and error floor.
  int32_t rptErr = HasParam(kRptErr)
                       ? GetParamInt(Param(kRptErr), kUndefinedInt)
                       : kUndefinedInt;
  // The threshold may not exceed MNERR, or a sweep that ended with enough errors could still count
  // as unreportable. With MNERR 10, an RPTERR of 25 becomes 10.
  m_tally.rptErr = rptErr == kUndefinedInt || rptErr > m_tally.mnErr
                       ? m_tally.mnErr
                       : rptErr;
  double errFlr =
      HasParam(kErrFlr) ? GetParamReal(Param(kErrFlr), kUndefined) : 0.0;
  // The default floor is one error in the longest possible sweep: MXTRL 100 and TBLKSZ 1000 give 1
  // / 100000 = 1e-5. The cast makes the product a double, so large settings do not overflow int32.
  if (errFlr == kUndefined)
    errFlr = 1.0 / (static_cast<double>(m_mxTrl) * m_tally.tBlkSz);
  else if (errFlr < 0.0)
    ThrowError("ERRFLR must be >= 0.");
  m_errFlr = errFlr;
  // 11. Alphabet size.
  int32_t m = 0;
  m_alphabetSize = GetAlphabetSize(set, m) ? m : -1;
  // 12. Register description.
  if (RegisterOpen()) {
    Register().WriteProperties(set);
    Register().WriteValue("_INTLV", 3.0);
    Register().WriteValue("_DREGFMT.BER", 1.0);
    Register().WriteValue("_BER.SWPTYP", m_sweepType);
    Register().WriteValue("_BER.RPTERR", m_tally.rptErr);
    Register().WriteValue("_BER.ERRFLR", m_errFlr);
  }
  // 13. Stop sample, once TIMEACT has been read by the simulation start:
  // before it, the default "Ignore sim. stop time" would cancel a stop
  // time the block is set to act on.
  if (m_started) SetupStopSample(set, timeStep);
  return true;
}

// --- simulation start ---

int32_t ErrorCounterBase::ReadOption(Role r, int32_t count,
                                     const char* message) {
  // A block without this parameter gets choice 0, the first value of each option enum.
  if (!HasParam(r)) return 0;
  int32_t v = GetParamInt(Param(r), kUndefinedInt);
  if (v < 0 || v >= count) ThrowError("%s", message);
  return v;
}

void ErrorCounterBase::OpenOutputFile() {
  std::string path = GetParamString(Param(kOutFl));
  // The cut to 255 characters comes before trimming, so surrounding blanks and quotes count
  // towards the limit.
  if (path.size() > 255) path.resize(255);
  zol::util::Trim(path);
  // Strips quotes at both ends, then trims again for blanks that stood inside them. A path made up
  // of quotes alone finds no other character and becomes empty, which means no output file.
  size_t first = path.find_first_not_of('"');
  size_t last = path.find_last_not_of('"');
  path = first == std::string::npos ? std::string()
                                    : path.substr(first, last - first + 1);
  zol::util::Trim(path);
  if (path.empty()) return;
  int32_t format =
      HasParam(kOflFmt) ? GetParamInt(Param(kOflFmt), kUndefinedInt) : 0;
  if (format < 0 || format > 2) ThrowError("OFLFMT parameter invalid.");
  // Format 0 writes a row of counts per trial block, format 1 one row of counts per sweep, format
  // 2 one row per sweep with the rate.
  m_perTrialRows = format == 0;
  m_rateRows = format == 2;
  int32_t exists =
      HasParam(kExists) ? GetParamInt(Param(kExists), kUndefinedInt) : 1;
  CheckExistsOption(exists);
  m_writer = std::make_unique<KSysDataFileWriter>();
  if (!m_writer->Open(path, exists, FORMAT_TextDataFile, WRTOPT_Disk)) {
    // Without a free name no later run writes the file either: an error,
    // not a run that ends well with a stale file.
    if (m_writer->OutOfNames())
      ThrowError("Cannot capture to '%s': %s", path.c_str(),
                 m_writer->ErrorText().c_str());
    ReportWarningCoded(kWarnCannotCapture, "Cannot capture to '%s': %s",
                       path.c_str(), m_writer->ErrorText().c_str());
    // The run goes on without a file. m_fileOpen stays false, and the code that uses m_writer
    // later checks that flag first.
    m_writer.reset();
    return;
  }
  m_fileOpen = true;
  m_headerWritten = false;
  const char* label = SweepTypeLabel(m_sweepType);
  m_writer->SetStringProperty("SWPTYP", label);
  if (m_errFlr != kUndefined && m_errFlr > 0.0)
    m_writer->SetNumericProperty("ERRFLR", m_errFlr);
  if (m_tally.rptErr < m_tally.mnErr)
    m_writer->SetNumericProperty("RPTERR", m_tally.rptErr);
  if (m_alphabetSize > 2) m_writer->SetNumericProperty("M_ARY", m_alphabetSize);
  // The column count must match the rows of WriteStatistics: two values for rates, three for
  // counts.
  KDataFileInfo::ColumnList columns(m_rateRows ? 2 : 3);
  auto it = columns.begin();
  (it++)->name = label;
  if (m_rateRows) {
    it->name = "Rate";
  } else {
    (it++)->name = "Errors";
    it->name = "Totals";
  }
  m_writer->SetColumns(columns);
  // Properties and columns have to be set before this point. If the header fails,
  // FlushIncompleteBlock tries it again.
  m_headerWritten = m_writer->WriteHeader();
}

void ErrorCounterBase::OnStartSimulation() {
  m_detAct = ReadOption(kDetAct, 3, "DETACT parameter invalid.");
  // The tally applies the MNERR rule itself, so it needs to know whether reaching MNERR ends the
  // sweep at once or at the block end.
  m_tally.detectEndsSweep = m_detAct == kDetNextSweep;
  m_timeAct = ReadOption(kTimeAct, 3, "TIMEACT parameter invalid.");
  m_txtOut = ReadOption(kTxtOut, 3, "TXTOUT parameter is invalid.");
  m_started = true;
  m_sweepCount = 0;
  m_register.OpenRegister(*this, 1);
  m_setValuesSlot = true;
  // A negative index makes WriteTriple drop its data, so nothing is published until
  // OnInitParameters sets the index to 0.
  m_registerIndex = -3;
  m_fileOpen = false;
  m_perTrialRows = m_rateRows = false;
  m_writer.reset();
  if (HasParam(kOutFl)) OpenOutputFile();
  if (m_txtOut != kTxtNone) {
    std::string text = zol::util::FormatString("\n%s\n", GetBlockName(1));
    text += m_txtOut == kTxtSweep ? "SWPVAR\tRate\t#Errors\tTotal\n"
                                  : "SWPVAR\tTrial#\tRate\t#Errors\tTotal\n";
    PrintText(text.c_str());
  }
  // Keeps the first sweep start from reporting leftovers of an earlier run as an incomplete block.
  m_tally.counted = false;
}

// --- sweep start ---

void ErrorCounterBase::OnInitParameters() {
  // Must come first: it reports the previous sweep with its counters and m_sweepValue, which are
  // all overwritten below.
  FlushIncompleteBlock();
  m_nErrAct = ReadOption(kNErrAct, 4, "NERRACT parameter invalid.");
  ++m_sweepCount;
  m_tally.sweepErrors = m_tally.blockSamples = m_tally.completedBlocks =
      m_tally.sweepSamples = 0;
  // With the index at 0, the next OnForwardProperties may still replace the sweep value; once
  // samples are counted it no longer does.
  m_tally.sampleIndex = 0;
  m_registerIndex = 0;
  m_done = false;
  m_tally.pendingPublish = false;
  // The error rate at which a full-length sweep holds exactly MNERR errors: MNERR 10, MXTRL 100
  // and TBLKSZ 1000 give 1e-4.
  m_tally.publishThreshold = static_cast<double>(m_tally.mnErr) /
                             (static_cast<double>(m_mxTrl) * m_tally.tBlkSz);
  // Provisional, since it comes from the last propagation, which may belong to the previous point.
  m_sweepValue = m_computedSweepValue;
  if (IKSysDataPipe* pipe = m_register.Pipe()) {
    pipe->SetValue(0, m_sweepValue);
    // Both counts hold DBL_MAX until the first triple of the sweep overwrites them.
    pipe->SetValue(1, DBL_MAX);
    pipe->SetValue(2, DBL_MAX);
  }
  m_blockEnded = false;
  if (m_timeAct == kTimeIgnore) m_tally.stopSample = kNoStopSample;
  IKSysSimulator* sim = GetSimulator();
  bool stopSet = m_tally.stopSample != kNoStopSample;
  // A stop sample makes the block announce that it ends the sweep even when DETACT says not to
  // sweep.
  if (stopSet && sim) sim->SweepControl(this, zol::SweepCode::BlockEndsSweep);
  if (m_detAct != kDetDoNotSweep) {
    if (sim) sim->SweepControl(this, zol::SweepCode::BlockEndsSweep);
    if (stopSet)
      ReportWarningCoded(
          kWarnSweepWithStopTime,
          "The block has been configured for sweeping, but a simulation stop "
          "time has been set in the system options. The simulation will stop "
          "if the simulation stop time is reached before the next sweep is "
          "started.");
  }
}

// --- passes ---

bool ErrorCounterBase::OnSimulationPass() {
  // After the sweep end the block keeps consuming its input without counting, until
  // OnInitParameters clears m_done.
  if (m_done) {
    DiscardInput();
    return true;
  }
  for (;;) {
    int32_t errors = 0, count = 1;
    if (!CompareNext(m_tally.ignoreRemaining > 0, errors, count)) break;
    // No flush is needed on this path: both ways to end a sweep have already called PublishPoint
    // with the final totals.
    if (CountUnit(errors, count)) return EndSweep();
  }
  // Running totals are written once per pass rather than once per unit.
  FlushPublish();
  return true;
}

bool ErrorCounterBase::EndBlock() {
  // Has to precede setting m_blockEnded; otherwise this block's final totals would land in the
  // next block's triple.
  PublishPoint();
  ++m_tally.completedBlocks;
  m_blockEnded = true;
  // Any one of the three limits ends the sweep. With MNERR 10 and MXTRL 3, blocks of 4, 4 and 1
  // errors go on after 8 errors and end after the third block with 9.
  if (m_tally.sweepErrors >= m_tally.mnErr ||
      m_tally.completedBlocks >= m_mxTrl ||
      m_tally.sampleIndex >= m_tally.stopSample) {
    WriteStatistics(true);
    return true;
  }
  m_tally.blockSamples = 0;
  WriteStatistics(false);
  return false;
}

// The stop time is tested first, so it takes priority over the other two reasons when several hold
// at once. The return value becomes the pass result, where false ends the run.
bool ErrorCounterBase::EndSweep() {
  IKSysSimulator* sim = GetSimulator();
  if (RegisterOpen())
    Register().WriteValue(kStopReasonName,
                          m_tally.sampleIndex >= m_tally.stopSample ? kStopTime
                          : m_tally.sweepErrors >= m_tally.mnErr
                              ? kStopEnoughErrors
                              : kStopTrialLimit);
  if (m_tally.sampleIndex >= m_tally.stopSample) {
    if (m_done) return true;
    if (m_timeAct == kTimeNextSweep) {
      if (sim) sim->SweepControl(this, zol::SweepCode::NextSweep);
      ReportWarningCoded(kWarnNextSweepAtStopTime,
                         "Starting new sweep due to simulation stop time "
                         "setting in system options.");
    } else if (m_timeAct == kTimeStop) {
      if (sim) sim->SweepControl(this, zol::SweepCode::Stop);
      ReportWarningCoded(kWarnStopAtStopTime,
                         "Stopping error counting due to simulation stop time "
                         "setting in system options.");
    }
    m_done = true;
    return true;
  }
  if (m_tally.sweepErrors < m_tally.mnErr) {
    // Samples of a sweep that ended by reaching MXTRL blocks; up to
    // (2^31 - 1)^2, so both counts are printed as 64-bit values.
    const long long total = static_cast<long long>(m_mxTrl) *
                            static_cast<long long>(m_tally.tBlkSz);
    const long long errors = static_cast<long long>(m_tally.sweepErrors);
    switch (m_nErrAct) {
      case kNErrStop:
        ReportWarningCoded(
            kWarnFewErrorsStop,
            "Stopping simulation, fewer than MNERR(=%d) errors detected after "
            "MXTRL(=%d) passes: %lld errors/%lld total samples.",
            m_tally.mnErr, m_mxTrl, errors, total);
        // Ends the run through the false result instead of a SweepControl call.
        m_done = true;
        return false;
      case kNErrNextSweep:
        ReportWarningCoded(
            kWarnFewErrorsNextSweep,
            "Fewer than MNERR(=%d) errors detected after MXTRL(=%d) passes: "
            "Sweep=%lg, %lld errors/%lld total samples.",
            m_tally.mnErr, m_mxTrl, m_sweepValue, errors, total);
        break;
      case kNErrStopQuiet:
        m_done = true;
        return false;
      // The quiet next-sweep choice goes on to the common ending below without a warning.
      default:
        break;
    }
  }
  m_done = true;
  // Reached after enough errors, or after too few when NERRACT allows another sweep. DETACT then
  // decides between stopping and asking for the next point.
  if (sim)
    sim->SweepControl(this, m_detAct == kDetDoNotSweep
                                ? zol::SweepCode::Stop
                                : zol::SweepCode::NextSweep);
  return true;
}

void ErrorCounterBase::WriteTriple(int64_t errors, int64_t samples) {
  IKSysDataPipe* pipe = m_register.Pipe();
  // The triple takes slots index to index + 2, so 2147483645 is the last start that fits in int32.
  // Anything beyond is dropped without an error.
  if (!pipe || m_registerIndex < 0 || m_registerIndex > INT32_MAX - 2) return;
  const auto index = static_cast<int32_t>(m_registerIndex);
  // Counts below 2^53 are exact in a double.
  const double triple[3] = {m_sweepValue, static_cast<double>(errors),
                            static_cast<double>(samples)};
  // One call per publication (once per pass while counting); a host
  // without SetValues gets the values one by one.
  if (m_setValuesSlot && pipe->SetValues(index, triple, 3) != E_NOTIMPL) return;
  // Remembered for the rest of the run, so the unsupported call is not repeated; the next
  // simulation start tries it again.
  m_setValuesSlot = false;
  for (int32_t k = 0; k < 3; ++k) pipe->SetValue(index + k, triple[k]);
}

void ErrorCounterBase::PublishPoint() {
  m_tally.pendingPublish = false;
  // The index moves on at the first publication after a block end, not at the end itself, so no
  // empty triple follows the last block. Block 1 uses slots 0 to 2, block 2 slots 3 to 5.
  if (m_blockEnded) {
    m_registerIndex += 3;
    m_blockEnded = false;
  }
  WriteTriple(m_tally.sweepErrors, m_tally.sweepSamples);
}

void ErrorCounterBase::FlushPublish() {
  if (!m_tally.pendingPublish) return;
  m_tally.pendingPublish = false;
  if (m_blockEnded) {
    m_registerIndex += 3;
    m_blockEnded = false;
  }
  // Writes the counts the tally saved when it requested publication, not the current sweep totals
  // that PublishPoint uses.
  WriteTriple(m_tally.pendingErrors, m_tally.pendingSamples);
}

void ErrorCounterBase::WriteStatistics(bool final) {
  // Text goes out at every block end in trial mode, but only at the sweep end in sweep mode.
  if (m_txtOut == kTxtTrial || (final && m_txtOut == kTxtSweep)) {
    std::string line = StatisticsLine(
        m_sweepValue, m_txtOut == kTxtTrial, m_tally.completedBlocks,
        m_tally.sweepErrors, m_tally.sweepSamples, m_tally.rptErr, final);
    PrintText(line.c_str());
  }
  if (m_fileOpen && (final || m_perTrialRows)) {
    if (m_rateRows) {
      double row[2] = {
          m_sweepValue,
          m_tally.sweepSamples < 1 || m_tally.sweepErrors < m_tally.rptErr
              ? -1.0
              : static_cast<double>(m_tally.sweepErrors) /
                    static_cast<double>(m_tally.sweepSamples)};
      m_writer->WriteRow(row, 2);
    } else {
      double row[3] = {m_sweepValue, static_cast<double>(m_tally.sweepErrors),
                       static_cast<double>(m_tally.sweepSamples)};
      m_writer->WriteRow(row, 3);
    }
  }
  // Everything counted so far is now reported, so FlushIncompleteBlock has nothing to add unless
  // more units are counted.
  m_tally.counted = false;
}

void ErrorCounterBase::FlushIncompleteBlock() {
  if (!m_tally.counted) return;
  // Without an output file the partial block is dropped, and no line goes to the text window
  // either.
  if (m_fileOpen) {
    if (!m_headerWritten) m_headerWritten = m_writer->WriteHeader();
    m_writer->WriteComment(
        "The next line contains statistics from an incomplete trial block.",
        false);
    // Passing true forces a row even in the formats that write one row per sweep.
    WriteStatistics(true);
  }
  m_tally.counted = false;
}

void ErrorCounterBase::OnCleanup() {
  // Comes before the file check because the register also needs its last running totals when no
  // file is written.
  FlushPublish();
  if (!m_fileOpen) return;
  // Must run while m_fileOpen is still true, as it skips the row otherwise.
  FlushIncompleteBlock();
  m_fileOpen = false;
  if (!m_writer->Close()) {
    // The text is copied because the writer is destroyed on the next line, before either message
    // uses it.
    std::string error = m_writer->ErrorText();
    m_writer.reset();
    // Searching backwards from position 0 can match only there, so this tests for a prefix.
    // Running out of names is an error, as in OpenOutputFile; other close failures only warn.
    if (error.rfind(KOutputFileStream::kOutOfNamesText, 0) == 0)
      ThrowError("Error closing output file: %s", error.c_str());
    ReportWarningCoded(kWarnCloseFailed, "Error closing output file: %s",
                       error.c_str());
  }
  m_writer.reset();
}

}  // namespace zol::blocks
