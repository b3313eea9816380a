//===- BER_FL.cpp - Error rate curve from a data file ---------------------===//
//
// Publishes an error-rate curve stored in a data file through the block's
// data register, in the layout of the meters: one data set per distinct
// swept value (in row order), holding a (swept value, second column,
// third column) triple per row. A two-column file (SNR, error rate) gives
// DBL_MAX as the third value; a three-column file holds (swept value,
// errors, samples). Each sweep point of the run ends after its first pass.
//
//===----------------------------------------------------------------------===//
#include <strings.h>
#include <cfloat>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "datafile/ColumnReaders.h"
#include "datafile/KDataColInfo.h"
#include "model/KDataPipeHolder.h"
#include "model/KSystemModelBasic.h"
#include "registry/Catalogue.h"
#include "registry/KSysBlockEleRecord.h"
#include "util/StringUtil.h"
#include "zol/IKSysDataPipe.h"
#include "zol/IKSysSimulator.h"
#include "zol/IKTabularData.h"

namespace zol::blocks {

class BER_FL : public KSystemModelBasic {
 public:
  enum Param : int32_t { kId, kFile, kSwpTyp };
  ~BER_FL() override { ReleaseTable(); }

 protected:
  void OnStartSimulation() override;
  bool ForwardStep() override;
  void OnInitParameters() override;
  bool OnSimulationPass() override;
  void OnCleanup() override { ReleaseTable(); }

 private:
  void ReleaseTable();
  /// Column `col` into `values`; a failure raises `message` with the
  /// reader's text, a reader text on success is a warning.
  void LoadColumn(int32_t col, std::vector<double>& values,
                  const char* message);
  int32_t SweepType();
  void Publish();

  KDataPipeHolder m_register;
  IKTabularData* m_table = nullptr;  // one reference
  std::vector<double> m_swept, m_second, m_third;
  bool m_nextRequested = false;
};

void BER_FL::ReleaseTable() {
  if (m_table) m_table->Release();
  m_table = nullptr;
}

void BER_FL::LoadColumn(int32_t col, std::vector<double>& values,
                        const char* message) {
  std::string text;
  if (!ReadRealColumn(m_table, col, DFU_Scalar, 1.0, values, text))
    ThrowError(message, text.c_str());
  if (!text.empty()) ReportWarning(text.c_str());
}

void BER_FL::OnStartSimulation() {
  m_register.OpenRegister(*this, 1);
  if (!m_register.IsOpen()) return;
  ReleaseTable();
  void* table = nullptr;
  if (!GetParamDataFile(IID_IKTabularData, &table, kFile) || !table)
    ThrowError("Could not obtain the BER data file");
  m_table = static_cast<IKTabularData*>(table);
  int32_t cols = 0, rows = 0;
  if (m_table->GetNumberCols(&cols) < 0)
    ThrowError("Could not determine number of columns in BER data file.");
  if (m_table->GetNumberRows(&rows) < 0)
    ThrowError("Could not determine number of rows in BER data file.");
  if (cols != 2 && cols != 3)
    ThrowError(
        "The BER data file has %d columns; it must have 2 (SNR, error rate) "
        "or 3 (swept value, number of errors, number of samples).",
        static_cast<int>(cols));
  LoadColumn(0, m_swept, "Could not load x-axis (SNR) column: %s");
  LoadColumn(1, m_second,
             cols == 3 ? "Could not error count rate column: %s"
                       : "Could not load error rate column: %s");
  m_third.clear();
  if (cols == 3) LoadColumn(2, m_third, "Could not load #samples column: %s");
}

int32_t BER_FL::SweepType() {
  switch (GetParamInt(kSwpTyp, 0x7FFFFFFF)) {
    case 1:
      return 0;  // Es/N0
    case 2:
      return 1;  // Eb/N0
    case 0:
      break;  // Auto
    default:
      ThrowError("SWPTYP parameter invalid.");
  }
  const char* text = nullptr;
  if (m_table->GetStringProperty("SWPTYP", &text) != S_OK || !text) return 0;
  std::string t = text;
  while (!t.empty() && t.front() == '"') t.erase(t.begin());
  while (!t.empty() && t.back() == '"') t.pop_back();
  zol::util::Trim(t);
  if (t.empty()) return 0;
  if (strcasecmp(t.c_str(), "Eb/N0") == 0) return 1;
  if (strcasecmp(t.c_str(), "Es/N0") == 0) return 0;
  if (strcasecmp(t.c_str(), "SNR") == 0) return 2;
  return 0;
}

bool BER_FL::ForwardStep() {
  if (!KSystemModelBasic::ForwardStep()) return false;
  if (m_table) Publish();
  return true;
}

void BER_FL::Publish() {
  const double sweepType = SweepType();
  double v;
  const double errorFloor =
      m_table->GetNumericProperty("ERRFLR", &v) == S_OK ? v : DBL_MAX;
  const double repeatErrors =
      m_table->GetNumericProperty("RPTERR", &v) == S_OK ? v : 0.0;
  const double m = m_table->GetNumericProperty("M_ARY", &v) == S_OK ? v : 2.0;
  IKSysDataPipe* pipe = m_register.Pipe();
  if (!pipe) return;
  const size_t rows = std::min(m_swept.size(), m_second.size());
  // Each distinct swept value (a change from the row before) starts a set.
  int32_t set = -1;
  for (size_t r = 0; r < rows; ++r)
    if (r == 0 || m_swept[r] != m_swept[r - 1]) {
      const int32_t position[2] = {0, ++set};
      pipe->SelectDataSet(position);
      pipe->Begin();
    }
  set = -1;
  for (size_t r = 0; r < rows; ++r) {
    if (r == 0 || m_swept[r] != m_swept[r - 1]) {
      const int32_t position[2] = {0, ++set};
      pipe->SelectDataSet(position);
    }
    const double triple[3] = {m_swept[r], m_second[r],
                              r < m_third.size() ? m_third[r] : DBL_MAX};
    pipe->Write(3, triple, nullptr);
    m_register.WriteValue("_INTLV", 3.0);
    m_register.WriteValue("_DREGFMT.BER", 1.0);
    m_register.WriteValue("_BER.SWPTYP", sweepType);
    m_register.WriteValue("_BER.ERRFLR", errorFloor);
    m_register.WriteValue("_BER.RPTERR", repeatErrors);
    m_register.WriteValue("_BER.M", m);
  }
}

void BER_FL::OnInitParameters() {
  if (IKSysSimulator* sim = GetSimulator())
    sim->SweepControl(this, zol::SweepCode::BlockEndsSweep);
  m_nextRequested = false;
}

bool BER_FL::OnSimulationPass() {
  if (!m_nextRequested) {
    if (IKSysSimulator* sim = GetSimulator())
      sim->SweepControl(this, zol::SweepCode::NextSweep);
    m_nextRequested = true;
  }
  return true;
}

}  // namespace zol::blocks
using zol::blocks::BER_FL;

using Record = KSysBlockEleRecord<BER_FL, 0>;
using Tables = KConcreteEleRecord<BER_FL>;

static Record s_record ZOL_INIT_ORDER(BER_FL, Record)(3, 11,
                                                      L"Meters\\BER\\BER_FL",
                                                      L"BER_FL@SYS_BLOCK.SYF",
                                                      L"BER From Data File",
                                                      L"ZOL", 1, 0x440, L"TDF");

template <>
const KOpPointEntry Tables::s_opPoints[] = {KOpPointEntry::End()};

template <>
const int32_t Tables::s_infoId = 7186;

namespace {
const wchar_t* const kSwpTypChoices[] = {L"Auto", L"Es/N0", L"Eb/N0"};
}  // namespace

// name, type, unit kind, attributes, default, description[, choices]
template <>
const KParamDef Tables::s_params[] = {
    {L"ID", 4, 16, 0, L"S", L"Element ID"},
    {L"FILE", 3, 15, 0x2800, L"", L"BER Data File"},
    {L"SWPTYP", 8, 15, 0x1000, L"0", L"Swept parameter type", 3,
     kSwpTypChoices},
    KParamDef::Terminator(),
};

// No nodes: the block reads a stored curve and drives sweeps only.
