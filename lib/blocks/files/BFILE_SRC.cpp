//===- BFILE_SRC.cpp - Play a huge binary capture file back ---------------===//
//
// Plays sweep 0 of a binary data file, cyclically, BLKSZ samples per pass.
// SMPFRQ, CTRFRQ and SMPSYM left empty come from the sweep's "_TSTEP",
// "_BSFRQ" and "_SMPSYM" tags (SMPSYM then from the `_SMPSYM` option); a
// digital output also gets the sweep's "_ALPHSZ", so that a meter can read
// the replayed symbols. Every sweep point starts again at the sweep's first
// sample.
//
// A file whose writer was killed before it closed it counts no sweep but
// holds samples; it is refused as unfinished. A sweep that claims more
// samples than the file holds is refused as cut short, so no read runs
// past the end of the file.
//
//===----------------------------------------------------------------------===//
#include <cfloat>
#include <filesystem>
#include <string>
#include <vector>

#include "blocks/files/BinaryFileName.h"
#include "blocks/files/CaptureWindow.h"
#include "datafile/KPLXBinaryFileReader.h"
#include "model/KBaseOutputFIFO.h"
#include "model/KSysSourceModel.h"
#include "model/PropertyNames.h"
#include "model/SignalMeasure.h"
#include "registry/Catalogue.h"
#include "registry/KSysBlockEleRecord.h"
#include "registry/ZolAssert.h"

namespace zol::blocks {

class BFILE_SRC : public KSysSourceModel {
 public:
  enum Param : int32_t { kId, kFilen, kCtrFrq, kSmpFrq, kSmpSym, kBlkSz };
  BFILE_SRC() : KSysSourceModel("BFILE_SRC") {}
  ~BFILE_SRC() override { m_reader.Close(); }

  HRESULT SetupSimulation(IKSysSimulatorModel* simulatorModel,
                          IKSysSimulator* simulator) override {
    m_reader.Close();
    m_reload = true;
    return KSysSourceModel::SetupSimulation(simulatorModel, simulator);
  }

 protected:
  bool DoForward() override;
  void OnInitParameters() override;
  bool OnSimulationPass() override;
  void OnCleanup() override { m_reader.Close(); }

 private:
  static constexpr int32_t kDigital = 2, kComplex = 3;
  /// Opens the file or selects its sweep again; reads the rates.
  void Reload();
  /// The first double of sweep tag `name`; false when the tag is absent.
  /// A tag that holds no doubles, or a first value `valid` refuses,
  /// raises `message` with the file name.
  bool SweepTag(const KPLXSweepInfo& info, const char* name,
                bool (*valid)(double), const char* message, double& value);

  KPLXBinaryFileReader m_reader;
  bool m_reload = true;
  double m_samplingFrequency = DBL_MAX;  // Hz
  double m_centerFrequency = DBL_MAX;    // Hz
  double m_samplesPerSymbol = DBL_MAX;
  uint32_t m_sampleCount = 0;  // samples of the sweep
  int32_t m_samplesPerPass = 0;
  uint32_t m_index = 0;        // next sample of the sweep
  int32_t m_fileValues = 1;    // doubles per sample in the file
  int32_t m_alphabetSize = 0;  // of a digital capture; 0 when none
  KBaseOutputFIFO m_output{0, m_firstNode};
  std::vector<double> m_fileBuffer;
};

bool BFILE_SRC::SweepTag(const KPLXSweepInfo& info, const char* name,
                         bool (*valid)(double), const char* message,
                         double& value) {
  auto it = info.properties.find(name);
  if (it == info.properties.end()) return false;
  const KPLXTag& tag = it->second;
  if (tag.type != PLX_TagDouble || tag.doubles.empty() ||
      !valid(tag.doubles[0]))
    ThrowError(message, m_reader.FileName().c_str());
  value = tag.doubles[0];
  return true;
}

void BFILE_SRC::Reload() {
  if (!m_reader.IsOpen()) {
    std::string name = BinaryFileName(*this, kFilen);
    if (!m_reader.Open(name)) ThrowError("%s", m_reader.ErrorText().c_str());
    if (m_reader.LeftUnfinished())
      ThrowError(
          "'%s' was left unfinished: the program that wrote it ended before "
          "it closed the file, so its sweep and sample counts are missing.",
          name.c_str());
    if (m_reader.GetSweepCount() == 0)
      ThrowError("'%s' does not contain any data samples.", name.c_str());
  } else if (!m_reader.SelectSweep(m_reader.CurrentSweep())) {
    ThrowError("%s", m_reader.ErrorText().c_str());
  }
  const int32_t sweep = m_reader.CurrentSweep();
  const KPLXSweepInfo* info;
  try {
    info = &m_reader.GetSweepInfo(sweep);
  } catch (const std::exception& e) {
    ThrowError("%s", e.what());
  }
  std::error_code ec;
  const auto size = std::filesystem::file_size(m_reader.FileName(), ec);
  const uint64_t needed =
      static_cast<uint64_t>(info->firstSamplePos) +
      static_cast<uint64_t>(info->nSamples) * info->valuesPerSample * 8u;
  if (!ec && needed > size)
    ThrowError(
        "'%s' is cut short: sweep %d should hold %lu samples, the file ends "
        "before them.",
        m_reader.FileName().c_str(), sweep,
        static_cast<unsigned long>(info->nSamples));
  m_fileValues = info->valuesPerSample;

  m_samplingFrequency = GetParamReal(kSmpFrq, DBL_MAX);
  double t;
  if (m_samplingFrequency == DBL_MAX &&
      SweepTag(
          *info, prop::kTStep,
          [](double v) { return zol::model::IsAboveZero(v); },
          "'%s' contains an invalid sampling frequency. The file may be "
          "corrupt.",
          t))
    m_samplingFrequency = 1.0 / t;

  if (m_output.DataType() == kComplex) {
    m_centerFrequency = GetParamReal(kCtrFrq, DBL_MAX);
    double f;
    if (m_centerFrequency == DBL_MAX &&
        SweepTag(
            *info, prop::kBsFrq, [](double v) { return v > -1e-30; },
            "'%s' contains an invalid center frequency. The file may be "
            "corrupt.",
            f))
      m_centerFrequency = f;
    if (m_centerFrequency != DBL_MAX && m_centerFrequency < 0.0)
      ThrowError("CTRFRQ must be >= 0.");
  }

  m_samplesPerSymbol = GetParamReal(kSmpSym, DBL_MAX);
  double sps;
  if (m_samplesPerSymbol == DBL_MAX) {
    if (SweepTag(
            *info, prop::kSmpSym,
            [](double v) { return zol::model::IsAboveZero(v); },
            "'%s' contains an invalid samples per symbol value. The "
            "file may be corrupt.",
            sps))
      m_samplesPerSymbol = sps;
    else if (GetSystemOption("_SMPSYM", sps))
      m_samplesPerSymbol = sps;
    else
      ThrowError("SMPSYM could not be determined.");
  }

  // A digital capture keeps its alphabet size: a meter downstream needs it.
  m_alphabetSize = 0;
  double m;
  if (m_output.DataType() == kDigital &&
      SweepTag(
          *info, prop::kAlphSz, [](double v) { return v >= 2.0; },
          "'%s' contains an invalid alphabet size. The file may be "
          "corrupt.",
          m))
    m_alphabetSize = static_cast<int32_t>(m);

  m_sampleCount = info->nSamples;
  if (m_sampleCount == 0)
    ReportWarningF(
        "Sweep %d of the data file does not contain any data "
        "samples.",
        sweep);
  m_reload = false;
}

bool BFILE_SRC::DoForward() {
  if (!m_output.IsConnected()) {
    m_sampleCount = 0;
    return true;
  }
  if (m_reload) Reload();
  try {
    if (!SetSourceRate(m_output, m_samplingFrequency, false, nullptr, DBL_MAX))
      ThrowError("SMPFRQ must be > 0.0");
  } catch (const RatePending&) {
    return false;  // the blocks downstream may still give the rate
  }
  if (m_output.DataType() == kComplex)
    SetSourceCenterFrequency(m_output, m_centerFrequency, nullptr);
  if (m_samplesPerSymbol != DBL_MAX)
    SetDoubleProperty(m_output, prop::kSmpSym, m_samplesPerSymbol);
  if (m_alphabetSize >= 2) m_output.SetAlphabetSize(m_alphabetSize);
  m_output.EndPropertyList();
  return true;
}

void BFILE_SRC::OnInitParameters() {
  m_samplesPerPass = GetBlockSize(
      *this, kBlkSz,
      capture::RoundToInt(m_samplesPerSymbol == DBL_MAX ? 1.0
                                                        : m_samplesPerSymbol));
  if (m_samplesPerPass <= 0) ZOL_REPORT_PF("m_nBlockSize>0");
  m_index = 0;
  m_reload = true;
}

bool BFILE_SRC::OnSimulationPass() {
  if (m_sampleCount == 0) return true;
  const int32_t outValues = m_output.ValuesPerSample() == 2 ? 2 : 1;
  const bool direct = outValues == m_fileValues;
  // The file is read straight into the room the output gives.
  double* const pass = m_output.Reserve(m_samplesPerPass);
  if (!pass) return true;
  if (!direct)
    m_fileBuffer.resize(static_cast<size_t>(m_samplesPerPass) * m_fileValues);
  // The samples of one pass, read in runs up to the end of the sweep.
  int32_t done = 0;
  while (done < m_samplesPerPass) {
    uint32_t want = static_cast<uint32_t>(m_samplesPerPass - done);
    if (want > m_sampleCount - m_index) want = m_sampleCount - m_index;
    double* out = pass + static_cast<size_t>(done) * outValues;
    uint32_t got = 0;
    if (!m_reader.ReadSamples(m_index, want, direct ? out : m_fileBuffer.data(),
                              got) ||
        got != want)
      ThrowError("%s", m_reader.ErrorText().empty()
                           ? "Could not read the data file."
                           : m_reader.ErrorText().c_str());
    if (!direct) {
      // A real sweep on a complex output gets imaginary part 0; a complex
      // sweep on a real output gives its real part.
      for (uint32_t s = 0; s < got; ++s) {
        out[s * outValues] = m_fileBuffer[s * m_fileValues];
        if (outValues == 2) out[s * 2 + 1] = 0.0;
      }
    }
    done += static_cast<int32_t>(got);
    m_index += got;
    if (m_index >= m_sampleCount) {
      if (!m_reader.SelectSweep(m_reader.CurrentSweep()))
        ThrowError("%s", m_reader.ErrorText().c_str());
      m_index = 0;
    }
  }
  m_output.Commit(m_samplesPerPass);
  return true;
}

}  // namespace zol::blocks
using zol::blocks::BFILE_SRC;

using Record = KSysBlockEleRecord<BFILE_SRC, 1>;
using Tables = KConcreteEleRecord<BFILE_SRC>;

static Record s_record ZOL_INIT_ORDER(BFILE_SRC, Record)(
    6, 3, L"Miscellaneous\\Files\\BFILE_SRC", L"BFILE_SRC_1@sys_block.syf",
    L"Huge Binary File Source", L"ZOL", 1, 0x400, L"");

template <>
const KOpPointEntry Tables::s_opPoints[] = {KOpPointEntry::End()};

template <>
const int32_t Tables::s_infoId = 7197;

// name, type, unit kind, attributes, default, description
template <>
const KParamDef Tables::s_params[] = {
    {L"ID", 4, 16, 0, L"A", L"Element ID"},
    {L"FILEN", 10, 15, 0x1000, L"", L"Name of file to read"},
    {L"CTRFRQ", 0, 0, 0x920, L"", L"Center frequency"},
    {L"SMPFRQ", 0, 0, 0x920, L"", L"Sampling frequency"},
    {L"SMPSYM", 0, 15, 0x920, L"", L"Samples per symbol"},
    {L"BLKSZ", 2, 15, 0x900, L"_BLKSZ*_SMPSYM", L"Samples per pass"},
    KParamDef::Terminator(),
};

// name, description, kind, data type, unit kind, link group, attributes
template <>
const KNodeDefRec Tables::s_nodes[] ZOL_INIT_ORDER(BFILE_SRC, Nodes) = {
    {L"Output", L"", 2, 0, 15, 0, 0},
    KNodeDefRec::Terminator(),
};
