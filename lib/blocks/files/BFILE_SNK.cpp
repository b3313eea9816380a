//===- BFILE_SNK.cpp - Capture a signal into a huge binary file -----------===//
//
// Streams a window of its input into a binary data file: one file sweep
// per sweep point of the run, tagged with "_T0" (the window's start time)
// and every property of the input. The first sweep point of a run creates
// the file (replacing one of that name); Cleanup closes it, which puts the
// sweep and sample counts in place. Samples go to the file in bulk, as
// many as the input holds, through the writer's buffer.
//
// With a stop time the block takes control of the sweep point
// (SweepControl 0) and ends it once the samples up to the stop time have
// arrived (SweepControl 3: the next sweep point, or the end of the run at
// the last one), so that every point of a swept diagram is captured.
//
//===----------------------------------------------------------------------===//
#include <cfloat>
#include <string>
#include <vector>

#include "blocks/files/BinaryFileName.h"
#include "blocks/files/CaptureWindow.h"
#include "datafile/KPLXBinaryFileWriter.h"
#include "model/KBaseInputFIFO.h"
#include "model/KPropertySet.h"
#include "model/KSystemModelBasic.h"
#include "model/PropertyNames.h"
#include "model/SignalMeasure.h"
#include "registry/Catalogue.h"
#include "registry/HostBinding.h"
#include "registry/KSysBlockEleRecord.h"
#include "zol/IKSysSimulator.h"

namespace zol::blocks {

class BFILE_SNK : public KSystemModelBasic {
 public:
  enum Param : int32_t { kId, kFilen, kStart, kDur, kTimeTyp };
  ~BFILE_SNK() override { CloseFile(); }

 protected:
  void OnStartSimulation() override { CloseFile(); }
  void OnCleanup() override { CloseFile(); }
  bool OnForwardProperties(KPropertySet& set) override;
  void OnInitParameters() override;
  bool OnSimulationPass() override;

 private:
  static constexpr uint32_t kNone = 0xFFFFFFFF;
  void WriteSweepTags(double t0);
  /// Closes the file (its counts put in place) and names it to the host.
  void CloseFile();

  uint32_t m_startSample = 0;
  uint32_t m_endSample = kNone;
  uint32_t m_sampleCount = 0;
  uint32_t m_stopSample = kNone;  // from the stop time
  uint32_t m_stopLeft = kNone;    // samples to the stop, this sweep point
  KPLXBinaryFileWriter m_writer;
  KBaseInputFIFO m_input{0, m_firstNode};
  std::vector<double> m_buffer;  // one pass's samples
};

void BFILE_SNK::CloseFile() {
  if (!m_writer.IsOpen()) return;
  std::string name = m_writer.FileName();
  if (m_writer.Close()) zol::host::NoteFileWritten(name);
}

bool BFILE_SNK::OnForwardProperties(KPropertySet& set) {
  if (!m_input.IsConnected()) return true;
  m_stopSample = kNone;
  double t = 0.0, T = 0.0;
  if (!set.Has("_SIMSTOP") || !GetValue(set, "_SIMSTOP", t)) {
    IKSysSimulator* sim = GetSimulator();
    if (!sim || sim->GetStopTime(&t) != S_OK) return true;
  }
  if (!set.Has(prop::kTStep) || !GetValue(set, prop::kTStep, T)) return true;
  const double n = t / T + 1.5;
  if (n < 2.0) return true;
  if (n > 4294967295.0) {
    ReportWarningF("Stop time too large: Stop Time: %lg Time Step: %lg", t, T);
    return true;
  }
  m_stopSample = static_cast<uint32_t>(n);
  return true;
}

void BFILE_SNK::OnInitParameters() {
  if (!m_input.IsConnected()) return;
  double rate = 1.0;
  int32_t S = 1;
  GetBasebandSignalTiming(m_input, &rate, nullptr, &S);
  const double start = GetParamReal(kStart, DBL_MAX);
  if (start < 0.0) ThrowError("START must be >= 0.0.");
  const double dur = GetParamReal(kDur, DBL_MAX);
  if (dur < 0.0) ThrowError("DUR must be >= 0.0.");
  const bool hasDur = dur != DBL_MAX;
  // Sample numbers: RoundToInt's int32 result taken as unsigned, as the
  // window's fields are.
  auto toSample = [](double x) {
    return static_cast<uint32_t>(capture::RoundToInt(x));
  };
  double t0 = 0.0;
  switch (GetParamInt(kTimeTyp, 0x7FFFFFFF)) {
    case 0:
      t0 = start;
      m_startSample = toSample(start * rate);
      if (hasDur) m_endSample = toSample((start + dur) * rate);
      break;
    case 1:
      t0 = start / rate;
      m_startSample = toSample(start);
      if (hasDur) m_endSample = m_startSample + toSample(dur);
      break;
    case 2:
      t0 = start / rate * S;
      m_startSample = toSample(S * start);
      if (hasDur) m_endSample = m_startSample + toSample(S * dur);
      break;
    default:
      ThrowError("TIMETYP parameter is invalid.");
  }
  if (!hasDur)
    m_endSample = kNone;
  else if (m_startSample > m_endSample)
    ThrowError("The combination of START and DURATION is too large.");
  if (m_stopSample < m_endSample) m_endSample = m_stopSample;
  if (m_stopSample != kNone)
    if (IKSysSimulator* sim = GetSimulator())
      sim->SweepControl(this, zol::SweepCode::BlockEndsSweep);

  if (!m_writer.IsOpen() && !m_writer.Create(BinaryFileName(*this, kFilen), 2))
    ThrowError("%s", m_writer.ErrorText().c_str());
  if (!m_writer.StartSweepProperties(m_input.DataType()))
    ThrowError("%s", m_writer.ErrorText().c_str());
  m_sampleCount = 0;
  m_stopLeft = m_stopSample;
  WriteSweepTags(t0);
}

void BFILE_SNK::WriteSweepTags(double t0) {
  m_writer.WriteTagDoubles(prop::kT0, &t0, 1);
  const int32_t n = m_input.PropertyCount();
  for (int32_t i = 0; i < n; ++i) {
    int32_t count = 0;
    const double* values = nullptr;
    const char* stored = m_input.PropertyAt(i, count, values);
    if (!stored || !*stored) continue;  // the end-of-list marker
    std::string name, text;
    if (KBaseSysNode::SplitTextProperty(stored, count, values, name, text)) {
      if (name != prop::kT0) m_writer.WriteTagStrings(name.c_str(), &text, 1);
    } else if (std::string(stored) != prop::kT0 && values && count > 0) {
      m_writer.WriteTagDoubles(stored, values, count);
    }
  }
}

bool BFILE_SNK::OnSimulationPass() {
  const int32_t available = m_input.AvailableCount();
  const uint32_t a = available > 0 ? static_cast<uint32_t>(available) : 0;
  if (m_stopLeft != kNone && m_stopLeft != 0) {
    if (m_stopLeft > a) {
      m_stopLeft -= a;
    } else {
      // The stop time ends this sweep point (the run, at its last point).
      if (IKSysSimulator* sim = GetSimulator())
        sim->SweepControl(this, zol::SweepCode::NextSweep);
      m_stopLeft = 0;
    }
  }
  if (m_sampleCount >= m_endSample) {
    m_input.DiscardInput();
    return true;
  }
  uint64_t end = static_cast<uint64_t>(m_sampleCount) + a;
  if (end > m_endSample) end = m_endSample;
  const uint32_t take = static_cast<uint32_t>(end - m_sampleCount);
  if (take == 0) return true;
  const int32_t width = m_input.ValuesPerSample() == 2 ? 2 : 1;
  m_buffer.resize(static_cast<size_t>(take) * width);
  const uint32_t got = static_cast<uint32_t>(
      m_input.Read(m_buffer.data(), static_cast<int32_t>(take)));
  // Samples whose 1-based count is above the start sample are stored.
  uint32_t skip = 0;
  if (m_sampleCount < m_startSample)
    skip = std::min(got, m_startSample - m_sampleCount);
  m_sampleCount += got;
  if (got > skip)
    m_writer.WriteDataSamples(
        m_buffer.data() + static_cast<size_t>(skip) * width, got - skip);
  return true;
}

}  // namespace zol::blocks
using zol::blocks::BFILE_SNK;

using Record = KSysBlockEleRecord<BFILE_SNK, 1>;
using Tables = KConcreteEleRecord<BFILE_SNK>;

static Record s_record ZOL_INIT_ORDER(BFILE_SNK, Record)(
    5, 3, L"Miscellaneous\\Files\\BFILE_SNK", L"BFILE_SNK_1@sys_block.syf",
    L"Huge Binary File Capture", L"ZOL", 1, 0x400, L"");

template <>
const KOpPointEntry Tables::s_opPoints[] = {KOpPointEntry::End()};

template <>
const int32_t Tables::s_infoId = 7198;

namespace {
const wchar_t* const kTimeTypChoices[] = {L"Seconds", L"Samples", L"Symbols"};
}  // namespace

// name, type, unit kind, attributes, default, description[, choices]
template <>
const KParamDef Tables::s_params[] = {
    {L"ID", 4, 16, 0, L"A", L"Element ID"},
    {L"FILEN", 10, 15, 0x1000, L"", L"Name of file to create"},
    {L"START", 0, 15, 0x1100, L"0", L"Capture start time"},
    {L"DUR", 0, 15, 0x1120, L"", L"Capture duration"},
    {L"TIMETYP", 8, 15, 0x1100, L"0", L"Interpretaton of START and DUR", 3,
     kTimeTypChoices},
    KParamDef::Terminator(),
};

// name, description, kind, data type, unit kind, link group, attributes
template <>
const KNodeDefRec Tables::s_nodes[] ZOL_INIT_ORDER(BFILE_SNK, Nodes) = {
    {L"", L"Signal to Capture", 1, 0, 15, 0, 0},
    KNodeDefRec::Terminator(),
};
