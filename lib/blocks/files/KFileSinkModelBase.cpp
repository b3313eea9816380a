//===- KFileSinkModelBase.cpp - The capture engine of FILE_SNK(4) ---------===//
#include "blocks/files/KFileSinkModelBase.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "blocks/files/CaptureWindow.h"
#include "datafile/KOutputStream.h"
#include "model/KPropertySet.h"
#include "model/PropertyNames.h"
#include "model/SignalMeasure.h"
#include "registry/ZolAssert.h"
#include "units/Units.h"
#include "util/PathUtil.h"
#include "util/StringUtil.h"
#include "zol/IKSysSimulator.h"

namespace zol::blocks {

using capture::CeilTolerant;
using capture::RoundToInt;
using zol::model::IsDefined;
using zol::model::kUndefined;
using zol::model::kUndefinedInt;

namespace {

// Turns input samples into rows of a data file. OnStartSimulation opens the writer, DoForward
// turns START and DUR into a sample window and sets the header tags, and OnInitParameters builds
// the columns; it relies on the node list and the window being there already. OnSimulationPass
// counts samples, writes a row for each one inside the window, and at its end finishes the file.
// OnCleanup deals with a writer that is still open. When a later sweep point captures again, the
// file is reopened with its earlier content kept.
constexpr int32_t kNoEnd = 2147483647;
// Looked up in the signal properties first; the simulator's own stop time is asked only when this
// is missing.
constexpr const char kSimStop[] = "_SIMSTOP";
/// Power in dB written for a sample without power.
constexpr double kNoPowerDb = -3070.0;
/// Longest FILEN and COLNAME text taken, in bytes.
constexpr size_t kMaxText = 1023;

// The order has to match kTimeTypChoices, because TIMETYP is compared with these values directly.
enum TimeType : int32_t { kTime, kSamples, kSymbols };

// Warning codes (below 32): each kind is reported once per run on its own.
enum WarningCode : int32_t {
  kWarnProjectFolderDropped = 20,
  kWarnAppending = 21,
};

// Multiplier codes of COLUNITS (the unit module's).
constexpr int32_t kMultNone = zol::units::UMT_None;
constexpr int32_t kMultRad = zol::units::UMT_Rad;
constexpr int32_t kMultDeg = zol::units::UMT_Deg;
constexpr int32_t kMultDbm = zol::units::UMT_dbm;
constexpr int32_t kMultDbw = zol::units::UMT_dbw;

// The result is def both when the property is missing and when it cannot be read as a number, so v
// is never used unset.
double ValueOr(const KPropertySet& set, const char* name, double def) {
  double v;
  return set.Has(name) && GetValue(set, name, v) ? v : def;
}

}  // namespace

KFileSinkModelBase::KFileSinkModelBase() = default;
KFileSinkModelBase::~KFileSinkModelBase() = default;

// A result of 0 means the block has no such parameter, as with COLNODE in FILE_SNK. Callers
// therefore test for > 0 before they read.
int32_t KFileSinkModelBase::ParamOf(Role role) {
  const int32_t* map = GetParamMap();
  if (!map) {
    ZOL_REPORT_PF("paramMap!=0");
    return 0;
  }
  return map[role];
}

// The default applies only when the block lacks the parameter. One that exists is read with
// kUndefinedInt as its fallback, which then goes through the caller's range check.
int32_t KFileSinkModelBase::ReadInt(Role role, int32_t def) {
  int32_t p = ParamOf(role);
  return p > 0 ? GetParamInt(p, kUndefinedInt) : def;
}

// The first call, without a buffer, only asks for the length; the second fills the vector. A
// missing parameter and an empty list both give an empty vector.
std::vector<int32_t> KFileSinkModelBase::ReadIntVector(Role role) {
  std::vector<int32_t> values;
  int32_t p = ParamOf(role);
  if (p <= 0) return values;
  int32_t n = GetParamIntVector(p, nullptr, 0);
  values.resize(static_cast<size_t>(n > 0 ? n : 0));
  if (n > 0) GetParamIntVector(p, values.data(), n);
  return values;
}

void KFileSinkModelBase::ThrowWriterError(const char* prefix) {
  ThrowError("%s%s", prefix, m_writer.ErrorText().c_str());
}

// --- start of the run ---

void KFileSinkModelBase::OnStartSimulation() {
  std::vector<KBaseInputFIFO*> inputs;
  GetInputNodes(inputs);
  m_nodes.clear();
  // The list points at the FIFO members of the derived class and does not own them. The flags
  // start false: SetupColumns sets `used`, OnInitParameters sets `connected`.
  for (KBaseInputFIFO* n : inputs) m_nodes.push_back({n, false, false});

  m_writeOption = CheckWriteOption(ReadInt(kWrtOpt, WRTOPT_Disk));
  m_fileName.clear();
  if (int32_t p = ParamOf(kFilen); p > 0)
    m_fileName = GetParamString(p).substr(0, kMaxText);
  m_exists = CheckExistsOption(ReadInt(kExists, 1));
  m_format = CheckFormatOption(ReadInt(kFormat, FORMAT_TextDataFile));
  int32_t stop = ReadInt(kStopSim, 0);
  if (stop < 0 || stop > 1) ThrowError("STOPSIM parameter invalid.");
  m_stopSimulation = stop == 1;
  m_lastFileName.clear();
  // The append notice depends on whether the data file exists already, so it is worked out before
  // OpenWriter gets to that name.
  if (m_writeOption == WRTOPT_ProjectTree) NoteProjectTreeTarget();

  if (!OpenWriter(m_fileName, m_exists, m_format, m_writeOption))
    ThrowWriterError("Could not prepare data file: ");
  m_rowsWritten = 0;
  m_finished = false;
  // Lets OnCleanup tell a run that ended before its first pass from one whose samples all missed
  // the window.
  m_passesRun = false;
}

void KFileSinkModelBase::NoteProjectTreeTarget() {
  const std::string name = KOutputStringStream::DataFileNameOf(m_fileName);
  std::string text;
  if (!zol::util::GetFolder(m_fileName).empty()) {
    zol::util::FormatString(
        text,
        "FILEN '%s' names a folder, but the project tree has none: the "
        "capture goes to its data file '%s'. WRTOPT 1 writes to disk under "
        "the whole name.",
        m_fileName.c_str(), name.c_str());
    ReportWarning(text.c_str(), kWarnProjectFolderDropped);
  }
  if (m_exists == EXISTS_ProjectAppend &&
      KOutputStringStream::DataFileExists(name)) {
    zol::util::FormatString(
        text,
        "Appending to the project data file '%s', which holds earlier "
        "captures (in the project tree EXISTS 1 is \"Append\"; 0 is "
        "\"Replace\").",
        name.c_str());
    ReportWarning(text.c_str(), kWarnAppending);
  }
}

bool KFileSinkModelBase::OpenWriter(const std::string& fileName, int32_t exists,
                                    int32_t format, int32_t writeOption) {
  return m_writer.Open(fileName, exists, format, writeOption);
}

// --- propagation ---

bool KFileSinkModelBase::MergeConnectedInputs(KPropertySet& set) {
  return MergeInputs(set, Resolver());
}

// The window comes before the tags because the start time tag stores m_startTime. The set is kept
// so that ReopenForSweepPoint can write the same tags into a new file.
bool KFileSinkModelBase::DoForward() {
  KPropertySet set;
  if (!MergeConnectedInputs(set)) return false;
  SetupCaptureWindow(set);
  SetupHeaderTags(set);
  m_lastSet = set;
  return true;
}

// Converts START and DUR to seconds, then to the half-open range from m_startSample up to but not
// including m_endSample. With T = 1 ns, TIMETYP Samples, START 10 and DUR 5, start is 10 ns, the
// range is 10 to 15 and samples 10 to 14 are written.
void KFileSinkModelBase::SetupCaptureWindow(const KPropertySet& set) {
  const double T = ValueOr(set, prop::kTStep, 1.0);
  const double S = ValueOr(set, prop::kSmpSym, 1.0);
  m_timeStep = T;

  double delay = 0.0;
  if (ParamOf(kSigDly) > 0 && set.Has(prop::kSDly)) {
    int32_t sigdly = ReadInt(kSigDly, 0);
    if (sigdly != 0 && sigdly != 1) ThrowError("SIGDLY parameter invalid.");
    if (sigdly == 1) delay = ValueOr(set, prop::kSDly, 0.0);
  }

  double start = 0.0;
  if (int32_t p = ParamOf(kStart); p > 0) {
    start = GetParamReal(p, kUndefined);
    if (!IsDefined(start)) start = 0.0;
  }
  if (start < 0.0) ThrowError("START must be >= 0.");
  double duration = kUndefined;
  if (int32_t p = ParamOf(kDur); p > 0) duration = GetParamReal(p, kUndefined);
  if (duration < 0.0) ThrowError("DUR parameter must be >= 0.");
  // Noted before the scaling below, so that the undefined marker is never multiplied and still
  // reads as undefined afterwards.
  const bool open = !IsDefined(duration);

  // A block without TIMETYP counts in samples. The delay is a time in seconds, so it is added
  // after START has been scaled. In symbols, START 2 at 8 samples per symbol means sample 16 plus
  // the delay.
  switch (ReadInt(kTimeTyp, kSamples)) {
    case kTime:
      start += delay;
      break;
    case kSamples:
      start = start * T + delay;
      if (!open) duration *= T;
      break;
    case kSymbols:
      start = start * T * S + delay;
      if (!open) duration *= T * S;
      break;
    default:
      ThrowError("TIMETYP parameter invalid.");
  }
  m_startTime = start;
  // Rounds up to the first sample not before the start: 10.4 gives 11. The tolerance keeps a
  // quotient such as 10.000000000000002, left by the division, at 10.
  m_startSample = RoundToInt(CeilTolerant(start / T));

  // Without DUR the window runs to the stop time, wherever it starts: START 10 ns and a stop at
  // 100 ns give a duration of 90 ns and, at T = 1 ns, an end sample of 100. A stop before the
  // start gives an end below the start.
  if (!IsDefined(duration)) {
    double t = 0.0;
    bool haveStop = set.Has(kSimStop) && GetValue(set, kSimStop, t);
    IKSysSimulator* sim = GetSimulator();
    if (!haveStop && sim) haveStop = sim->GetStopTime(&t) == S_OK;
    if (haveStop) duration = t - start;
  }
  if (!IsDefined(duration)) {
    m_endSample = kNoEnd;
  } else {
    m_endSample = RoundToInt(CeilTolerant((start + duration) / T));
    if (m_endSample < 0) m_endSample = kNoEnd;
  }
  // Clamped only after the end is known, so a negative delay shortens the window instead of
  // shifting it: a start at -3 samples with a duration of 10 gives the range 0 to 7.
  if (m_startSample < 0) m_startSample = 0;
}

// Each tag is touched only if the block has its parameter, and the choice "None" hands kUndefined
// to the writer. It runs in DoForward and again for each reopened file.
void KFileSinkModelBase::SetupHeaderTags(const KPropertySet& set) {
  if (ParamOf(kSmpFrqT) > 0) {
    int32_t v = ReadInt(kSmpFrqT, 1);
    if (v < 0 || v > 2) ThrowError("SMPFRQT parameter invalid.");
    double T;
    // Without a time step in the set, neither tag is changed; the fallback of 1.0 used for the
    // window is not written to the header.
    if (set.Has(prop::kTStep) && GetValue(set, prop::kTStep, T)) {
      if (v == 0) m_writer.SetTimeStep(kUndefined);
      if (v == 1) m_writer.SetSamplingFrequency(1.0 / T);
      if (v == 2) m_writer.SetTimeStep(T);
    }
  }
  if (ParamOf(kCtrFrqT) > 0) {
    int32_t v = ReadInt(kCtrFrqT, 1);
    if (v < 0 || v > 2) ThrowError("CTRFRQT parameter invalid.");
    double f = ValueOr(set, prop::kBsFrq, 0.0);
    if (v == 0) m_writer.SetCenterFrequency(kUndefined);
    if (v == 1) m_writer.SetCenterFrequency(f);
    if (v == 2) m_writer.SetMeasFrequency(f);
  }
  if (ParamOf(kSmpSymT) > 0) {
    int32_t v = ReadInt(kSmpSymT, 1);
    if (v < 0 || v > 1) ThrowError("SMPSYMT parameter invalid.");
    m_writer.SetSamplesPerSymbol(v == 1 ? ValueOr(set, prop::kSmpSym, 1.0)
                                        : kUndefined);
  }
  if (ParamOf(kZ0T) > 0) {
    int32_t v = ReadInt(kZ0T, 1);
    if (v < 0 || v > 1) ThrowError("Z0T parameter invalid.");
    m_writer.SetImpedance(v == 1 ? GetZ0() : kUndefined);
  }
  if (ParamOf(kTimeT) > 0) {
    int32_t v = ReadInt(kTimeT, 0);
    if (v < 0 || v > 1) ThrowError("TIMET parameter invalid.");
    // This is the start in seconds, delay included, before it is rounded up to a sample.
    m_writer.SetStartTime(v == 1 ? m_startTime : kUndefined);
  }
}

// --- sweep point ---

void KFileSinkModelBase::OnInitParameters() {
  // Has to come first: it sets the `used` flags that the loop below tests.
  SetupColumns();
  // The zeros remain for unconnected inputs, because a pass overwrites only the values of inputs
  // that delivered a buffer.
  m_inputValues.assign(m_nodes.size(), {0.0, 0.0});
  for (size_t i = 0; i < m_nodes.size(); ++i) {
    NodeEntry& e = m_nodes[i];
    e.connected = e.node && e.node->IsConnected();
    if (e.used && !e.connected)
      ReportWarningF(
          "Node %d is used for at least one column but is not connected. "
          "Data will be treated as 0.",
          static_cast<int>(i) + 1);
  }
  // The block bounds the sweep point only if its window can be completed. An open window, or an
  // end before the start, leaves the length to others. DUR 0 has equal start and end and still
  // bounds it.
  if (IKSysSimulator* sim = GetSimulator())
    sim->SweepControl(this, m_endSample == kNoEnd || m_endSample < m_startSample
                                ? zol::SweepCode::NoEnd
                                : zol::SweepCode::BlockEndsSweep);
  // Sample numbers restart at each sweep point. m_rowsWritten belongs to the file instead and is
  // reset when one is opened.
  m_sampleCount = 0;
}

void KFileSinkModelBase::SetupColumns() {
  m_colInfos.clear();
  ParseColumns(m_colInfos);
  const double k = PowerToVoltageFactor({GetZ0(), 0.0});
  for (ColumnInfo& c : m_colInfos) {
    c.powerFactor = k;
    if (c.srcIndex >= 0 && c.srcIndex < static_cast<int32_t>(m_nodes.size()))
      m_nodes[static_cast<size_t>(c.srcIndex)].used = true;
  }
  SendColumnsToWriter();
  // BuildRow writes by index without resizing, so the row has to match the column list exactly.
  m_rowValues.assign(m_colInfos.size(), 0.0);
}

// Names and units go as one list and formatting as a parallel one, both in column order. Being
// separate from ParseColumns, it can repeat the setup for a reopened file without reading the
// parameters again.
void KFileSinkModelBase::SendColumnsToWriter() {
  KDataFileInfo::ColumnList list;
  std::vector<std::pair<int32_t, int32_t>> pairs;
  for (const ColumnInfo& c : m_colInfos) {
    list.push_back(c.column);
    pairs.emplace_back(c.style, c.digits);
  }
  m_writer.SetColumns(list);
  if (!m_writer.SetColumnFormatting(pairs.data(),
                                    static_cast<int>(pairs.size())))
    ThrowWriterError("Could not set column formatting: ");
}

// COLTYP alone decides how many entries are read; the other lists are matched by position and may
// be shorter. A missing entry means an empty name, input 1, no multiplier, style 0 and digits -1,
// and surplus entries are ignored.
void KFileSinkModelBase::ParseColumns(std::vector<ColumnInfo>& list) {
  const std::vector<int32_t> types = ReadIntVector(kColTyp);
  const std::vector<int32_t> nodes = ReadIntVector(kColNode);
  const std::vector<int32_t> units = ReadIntVector(kColUnits);
  const std::vector<int32_t> formats = ReadIntVector(kColFmt);
  const std::vector<int32_t> digitList = ReadIntVector(kColDig);
  std::vector<std::string> names;
  if (int32_t p = ParamOf(kColName); p > 0)
    zol::util::SplitList(GetParamString(p).substr(0, kMaxText), true, names);
  const int32_t nodeCount = static_cast<int32_t>(m_nodes.size());
  bool warned = false;

  for (size_t i = 0; i < types.size(); ++i) {
    const int32_t col = static_cast<int32_t>(i) + 1;
    const int32_t type = types[i];
    if (type < kColNone || type > kColPowerW)
      ThrowError("Parameter COLTYP[%d] is invalid.", col);
    const std::string name = i < names.size() ? names[i] : std::string();
    // COLNODE counts inputs from 1, m_nodes from 0. FILE_SNK has no COLNODE, so each of its
    // columns reads index 0.
    const int32_t srcIndex = i < nodes.size() ? nodes[i] - 1 : 0;
    if (srcIndex < 0 || srcIndex >= nodeCount)
      ThrowError("COLNODE[%d](=%d) must be < %d.", col, srcIndex, nodeCount);
    const KBaseInputFIFO* node = m_nodes[static_cast<size_t>(srcIndex)].node;
    const int32_t unitKind = node ? node->UnitKind() : 15;

    int32_t mult = kMultNone;
    if (i < units.size()) {
      const int32_t u = units[i];
      bool ok;
      int32_t fallback;
      char text[160];
      // Which units fit depends on the column type, and so does the replacement: radians for a
      // phase, dBm for a power in dB, no scaling for the rest.
      if (type == kColPhase) {
        ok = u == kMultRad || u == kMultDeg || u == kMultNone;
        fallback = kMultRad;
        std::snprintf(text, sizeof text,
                      "COLUNITS[%d] should be angle units (%d=Deg, %d=Rad), "
                      "radians will be used.",
                      col, kMultDeg, kMultRad);
      } else if (type == kColPowerDb) {
        ok = u == kMultDbm || u == kMultDbw || u == kMultNone;
        fallback = kMultDbm;
        std::snprintf(text, sizeof text,
                      "COLUNITS[%d] should be dB power units (%d=dBm, %d=dBW), "
                      "dBm will be used.",
                      col, kMultDbm, kMultDbw);
      } else {
        ok = u == kMultDbm || u == kMultDbw ||
             (u >= zol::units::UMT_f && u <= zol::units::UMT_T);
        fallback = kMultNone;
        std::snprintf(text, sizeof text,
                      "COLUNITS[%d] should be multiplier units (>=%d, <=%d), "
                      "no scaling will be used.",
                      col, zol::units::UMT_f, zol::units::UMT_T);
      }
      mult = ok ? u : fallback;
      // A negative unit is replaced silently, and at most one warning is given per parse, however
      // many entries are wrong.
      if (!ok && u >= 0 && !warned) {
        ReportWarning(text);
        warned = true;
      }
    }

    int32_t style = 0;
    if (i < formats.size()) {
      style = formats[i];
      if (style < 0 || style > 3)
        ThrowError("COLFMT[%d] is invalid.", static_cast<int>(i));
    }
    int32_t digits = -1;
    if (i < digitList.size()) {
      const int32_t d = digitList[i];
      if (d < 0 || d > 16) ThrowError("Parameter COLDIG[%d] is invalid.", col);
      // 0 is passed on as -1, the same as a missing entry.
      digits = d == 0 ? -1 : d;
    }
    AddColumn(type, name, srcIndex, unitKind, mult, style, digits, list);
  }
}

// The type indexes kLayouts, so the rows there must follow the order of the column type codes. An
// entry of type None adds no column but still uses up its position: COLTYP {1,0,4} gives two
// columns, and the second takes the third name and unit.
void KFileSinkModelBase::AddColumn(int32_t type, const std::string& name,
                                   int32_t srcIndex, int32_t /*nodeUnitKind*/,
                                   int32_t multiplier, int32_t style,
                                   int32_t digits,
                                   std::vector<ColumnInfo>& list) {
  struct Layout {
    int32_t unitType, format;
  };
  // By column type: the column's unit type and format.
  static const Layout kLayouts[] = {
      {DFU_Scalar, DCF_None},      // None (no column)
      {DFU_Time, DCF_Scalar},      // Time
      {DFU_Scalar, DCF_Scalar},    // Samples, base 0
      {DFU_Scalar, DCF_Scalar},    // Samples, base 1
      {DFU_Scalar, DCF_Re},        // I (real)
      {DFU_Scalar, DCF_Im},        // Q (imaginary)
      {DFU_Scalar, DCF_Mag},       // Magnitude
      {DFU_Angle, DCF_Phs},        // Phase
      {DFU_PowerLog, DCF_Scalar},  // Power, dB
      {DFU_Power2, DCF_Scalar},    // Power, W
  };
  if (type <= kColNone || type > kColPowerW) return;
  ColumnInfo c;
  c.type = type;
  c.srcIndex = srcIndex;
  c.column.name = name;
  c.column.dataType = DCT_Real;
  c.column.unitType = kLayouts[type].unitType;
  c.column.format = kLayouts[type].format;
  c.column.hasFormat = true;
  // Sample numbers are plain counts, so a multiplier given for them is dropped.
  c.column.unitMult =
      type == kColSamples0 || type == kColSamples1 ? kMultNone : multiplier;
  c.style = style;
  c.digits = digits;
  list.push_back(std::move(c));
}

// --- rows ---

double KFileSinkModelBase::ComputeColumnValue(const ColumnInfo& c,
                                              std::complex<double> v, double k,
                                              int32_t n, double T) {
  // For v = 3 + 4i the magnitude is 5 and the squared magnitude 25, which k turns into power. Time
  // and sample numbers use n alone and ignore the input.
  switch (c.type) {
    case kColTime:
      // Counted from the start of the sweep point, not of the window: with a window from sample 10
      // and T = 1 ns, the first row shows 10 ns.
      return n * T;
    case kColSamples0:
      return n;
    case kColSamples1:
      return static_cast<double>(n) + 1.0;
    case kColReal:
      return v.real();
    case kColImag:
      return v.imag();
    case kColMagnitude:
      return std::abs(v);
    case kColPhase:
      return std::atan2(v.imag(), v.real());
    case kColPowerDb: {
      double p = std::norm(v) * k;
      // The logarithm of zero would put minus infinity into the file, so a sample without power
      // gets a fixed low value.
      return p > 0.0 ? 10.0 * std::log10(p) : kNoPowerDb;
    }
    case kColPowerW:
      return std::norm(v) * k;
    default:
      return 0.0;
  }
}

void KFileSinkModelBase::BuildRow(
    const std::vector<std::complex<double>>& inputValues,
    std::vector<double>& rowValues) {
  // OnSimulationPass has already counted the current sample, so its zero-based number is one less.
  const int32_t n = m_sampleCount - 1;
  for (size_t j = 0; j < m_colInfos.size(); ++j) {
    const ColumnInfo& c = m_colInfos[j];
    rowValues[j] =
        ComputeColumnValue(c, inputValues[static_cast<size_t>(c.srcIndex)],
                           c.powerFactor, n, m_timeStep);
  }
}

bool KFileSinkModelBase::WriteRow(const std::vector<double>& rowValues) {
  ++m_rowsWritten;
  return m_writer.WriteRow(rowValues.data(),
                           static_cast<int32_t>(rowValues.size()));
}

// --- passes ---

void KFileSinkModelBase::DiscardInput() {
  for (NodeEntry& e : m_nodes)
    if (e.node) e.node->DiscardInput();
}

// Leaves each connected input with n real and imaginary pairs, whatever its data type, so the pass
// can index them all alike.
void KFileSinkModelBase::ReadPassSamples(int32_t n) {
  m_passSamples.resize(m_nodes.size());
  for (size_t i = 0; i < m_nodes.size(); ++i) {
    const NodeEntry& e = m_nodes[i];
    std::vector<double>& buffer = m_passSamples[i];
    if (!e.connected || !e.node) {
      // An empty buffer is the sign for OnSimulationPass to leave this input's value at zero.
      buffer.clear();
      continue;
    }
    const int32_t width = e.node->ValuesPerSample() == 2 ? 2 : 1;
    buffer.assign(static_cast<size_t>(n) * 2, 0.0);
    // Read as `width` values per sample, then spread to pairs.
    int32_t got = e.node->Read(buffer.data(), n);
    // Spreads real values to pairs in place: a, b, c becomes a, 0, b, 0, c, 0. It has to run from
    // the last sample to the first, or b would be overwritten before it is moved.
    if (width == 1)
      for (int32_t s = got; s-- > 0;) {
        buffer[2 * s] = buffer[s];
        buffer[2 * s + 1] = 0.0;
      }
    // If the read delivers fewer than n samples, the rest count as zero and the pass still covers
    // n samples.
    for (size_t s = static_cast<size_t>(got) * 2; s < buffer.size(); ++s)
      buffer[s] = 0.0;
  }
}

bool KFileSinkModelBase::OnSimulationPass() {
  m_passesRun = true;
  // Once the window is over, the inputs are still emptied in each pass, but nothing more is
  // counted or written.
  if (m_sampleCount >= m_endSample) {
    DiscardInput();
    return true;
  }
  const int32_t n = MinAvailableSamples();
  if (n < 1) return true;
  ReadPassSamples(n);
  bool ended = false;
  for (int32_t s = 0; s < n; ++s) {
    for (size_t i = 0; i < m_nodes.size(); ++i)
      if (!m_passSamples[i].empty())
        m_inputValues[i] = {m_passSamples[i][2 * s],
                            m_passSamples[i][2 * s + 1]};
    ++m_sampleCount;
    // The count is already one ahead of the sample number. For a window of 10 to 15, the first row
    // is written at count 11 (sample 10) and the last at count 15 (sample 14), five rows in all.
    if (m_sampleCount > m_startSample) {
      // The previous sweep point has closed its file. Reopening waits for the first row, so a
      // sweep point that captures nothing leaves that file alone.
      if (!m_writer.IsOpen()) ReopenForSweepPoint();
      BuildRow(m_inputValues, m_rowValues);
      if (!WriteRow(m_rowValues))
        ThrowError("Could not output sample #%ld: %s",
                   static_cast<long>(m_sampleCount - 1),
                   m_writer.ErrorText().c_str());
    }
    // Tested after the row is written, so the last sample is included. The remaining samples of
    // this pass are dropped.
    if (m_sampleCount >= m_endSample) {
      ended = true;
      break;
    }
  }
  if (!ended) return true;

  // An empty window adds nothing to the file: it is neither finished nor
  // closed.
  const bool wrote = m_writer.IsOpen() && m_rowsWritten > 0;
  if (wrote && !FinishCapture())
    ThrowError("Could not post-process the data before writing to file.");
  m_finished = wrote;
  IKSysSimulator* sim = GetSimulator();
  // When the simulation is to stop, the finished file stays open here and OnCleanup closes it;
  // m_finished keeps a signal file from being finished twice.
  if (m_stopSimulation) {
    if (sim) sim->SweepControl(this, zol::SweepCode::Stop);
  } else {
    if (wrote) {
      // ReopenForSweepPoint reads this file back if a later sweep point captures again.
      m_lastFileName = m_writer.DiskFileName();
      if (!CloseWriter()) ThrowWriterError("Could not close data file: ");
    }
    // The capture no longer bounds the sweep point.
    if (sim) sim->SweepControl(this, zol::SweepCode::NoEnd);
  }
  DiscardInput();
  return true;
}

void KFileSinkModelBase::ReopenForSweepPoint() {
  // The file of the earlier captures is carried into the new one, which
  // replaces it only once it is complete.
  std::string earlier;
  int32_t exists = 1;  // project tree: Append
  if (m_writeOption == WRTOPT_Disk) {
    exists = 0;  // Replace
    if (!m_lastFileName.empty()) {
      // The old content is read completely before OpenWriter is called for the same name, and is
      // written back ahead of the new header and rows.
      std::ifstream in(m_lastFileName, std::ios::binary);
      earlier.assign(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
    }
  }
  if (!OpenWriter(m_fileName, exists, m_format, m_writeOption))
    ThrowWriterError("Could not prepare data file: ");
  if (!earlier.empty() && !m_writer.WriteVerbatim(earlier))
    ThrowWriterError("Could not prepare data file: ");
  // OnInitParameters sent its columns before this file was opened, so tags and columns are sent
  // again.
  SetupHeaderTags(m_lastSet);
  SendColumnsToWriter();
  m_rowsWritten = 0;
  m_finished = false;
}

bool KFileSinkModelBase::FinishCapture() { return m_writer.Finish(); }

// A writer that is already closed counts as success, so callers need not check first.
bool KFileSinkModelBase::CloseWriter() {
  if (!m_writer.IsOpen()) return true;
  return m_writer.Close();
}

void KFileSinkModelBase::OnCleanup() {
  // Nothing is left to do if the end of the window has already closed the file.
  if (!m_writer.IsOpen()) return;
  if (m_rowsWritten == 0) {
    // Nothing reached the window (or the run failed first): no file, and
    // a file of that name from before stays as it was.
    m_writer.SetErrorText("no rows");
    // The error text must be set when Close runs, and is cleared afterwards so that no later
    // message picks it up.
    m_writer.Close();
    m_writer.SetErrorText("");
    // A run that stopped before its first pass gets no warning, since the window is not the reason
    // for the missing file.
    if (m_passesRun)
      ReportWarning(
          "No sample reached the capture window; no file was written.");
    return;
  }
  // A spectrum of the samples captured so far rather than a signal file
  // without one; a text capture is complete with the rows it has.
  if (m_format == FORMAT_SignalFile && !m_finished && !FinishCapture())
    ThrowError("Could not post-process the data before writing to file.");
  m_lastFileName = m_writer.DiskFileName();
  if (!CloseWriter()) ThrowWriterError("Could not close data file: ");
}

}  // namespace zol::blocks
