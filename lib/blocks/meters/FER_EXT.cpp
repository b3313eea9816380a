//===- FER_EXT.cpp - Frame error rate meter, external reference -----------===//
#include "blocks/meters/BER_EXT.h"
#include "model/PropertyNames.h"
#include "registry/Catalogue.h"
#include "registry/KSysBlockEleRecord.h"

namespace zol::blocks {
/// Counts frames of FRMLN sample pairs: a frame is in error when any of
/// its pairs is. IGNR still counts samples, not frames.
class FER_EXT : public BER_EXT {
 public:
  FER_EXT() = default;

  bool CompareNext(bool ignoring, int32_t& errors, int32_t& count) override {
    size_t n = m_ready - m_next;
    if (n < 1) return false;
    if (ignoring) {
      ++m_next;
      return true;
    }
    if (n < static_cast<size_t>(m_frameLength)) return false;
    bool wrong = false;
    for (int32_t i = 0; i < m_frameLength; ++i, ++m_next) {
      if (wrong) continue;
      int32_t e = 0, c = 1;
      CompareSample(m_bufA[m_next], m_bufB[m_next], e, c);
      wrong = e > 0;
    }
    errors = wrong ? 1 : 0;
    count = 1;
    return true;
  }

 protected:
  const int32_t* GetParamMap() const override;
  void OnInitParameters() override;
  bool OnSimulationPass() override {
    if (!m_done && !PreparePass()) return true;
    return RunPass(*this);
  }

 private:
  /// FRMLN, samples per frame, read at each sweep start.
  int32_t m_frameLength = 1;
};
}  // namespace zol::blocks
using zol::blocks::FER_EXT;

using Record = KSysBlockEleRecord<FER_EXT, 2>;
using Tables = KConcreteEleRecord<FER_EXT>;

static Record s_record ZOL_INIT_ORDER(FER_EXT, Record)(
    18, 11, L"Meters\\BER\\FER_EXT", L"FER_2@SYS_BLOCK.SYF",
    L"FER (Frame Error Rate) Meter, External Reference Source",
    L"ZOL", 1, 0x800400, L"");

template <>
const KOpPointEntry Tables::s_opPoints[] = {KOpPointEntry::End()};

template <>
const int32_t Tables::s_infoId = 7108;

namespace {
const wchar_t* const kSwpTypChoices[] = {L"Auto", L"Es/N0", L"Eb/N0"};
const wchar_t* const kOflFmtChoices[] = {L"Trial blocks, counts",
                                         L"Sweeps, counts",
                                         L"Sweeps, error rate"};
const wchar_t* const kExistsChoices[] = {L"Replace", L"Archive and replace",
                                         L"Safe archive and replace"};
const wchar_t* const kNErrActChoices[] = {
    L"Stop simulation", L"Start next sweep", L"Stop simulation, no warning",
    L"Start next sweep, no warning"};
const wchar_t* const kDetActChoices[] = {
    L"Complete current block", L"Start next sweep", L"Do not sweep"};
const wchar_t* const kTimeActChoices[] = {
    L"Ignore sim. stop time", L"Start next sweep", L"Stop simulation"};
const wchar_t* const kTxtOutChoices[] = {L"No output", L"Sweep statistics",
                                         L"Trial statistics"};
}  // namespace

// name, type, unit kind, attributes, default, description[, choices]
template <>
const KParamDef Tables::s_params[] = {
    {L"ID", 4, 16, 0, L"BER", L"Element ID"},
    {L"FRMLN", 2, 15, 0, L"1", L"Samples per frame"},
    {L"VARNAME", 3, 15, 0x1020, L"", L"Name of variable to sweep"},
    {L"VALUES", 9, 15, 0x1020, L"", L"Vector of swept values (in MKS units)"},
    {L"SWPVAR", 0, 15, 0x1120, L"", L"Swept variable"},
    {L"SWPTYP", 8, 15, 0x1100, L"0", L"Swept parameter type", 3,
     kSwpTypChoices},
    {L"OUTFL", 3, 15, 0x1020, L"", L"Name for optional output file"},
    {L"OFLFMT", 8, 15, 0x1100, L"0", L"Format for optional output file", 3,
     kOflFmtChoices},
    {L"EXISTS", 8, 15, 0x1100, L"1",
     L"Action to perform if the output file already exists", 3,
     kExistsChoices},
    {L"MNERR", 2, 15, 0x900, L"10", L"Minimum errors per pass"},
    {L"TBLKSZ", 2, 15, 0x900, L"1", L"Trial block size"},
    {L"MXTRL", 2, 15, 0x900, L"100", L"Maximum trial blocks per sweep"},
    {L"IGNR", 2, 15, 0x920, L"", L"Initial samples to ignore"},
    {L"NERRACT", 8, 15, 0x900, L"0", L"Not enough errors detected action", 4,
     kNErrActChoices},
    {L"DETACT", 8, 15, 0x1100, L"0", L"Action when minimum errors detected",
     3, kDetActChoices},
    {L"TIMEACT", 8, 15, 0x1100, L"0",
     L"Action when simulation stop time reached", 3, kTimeActChoices},
    {L"RPTERR", 2, 15, 0x920, L"1",
     L"Number of errors required before error rate is output"},
    {L"TXTOUT", 8, 15, 0x1100, L"0", L"Output to text window", 3,
     kTxtOutChoices},
    KParamDef::Terminator(),
};

// name, description, kind, data type, unit kind, link group, attributes
template <>
const KNodeDefRec Tables::s_nodes[] ZOL_INIT_ORDER(FER_EXT, Nodes) = {
    {L"Input A", L"", 1, 0, 15, 0, 0},
    {L"Input B", L"", 1, 0, 15, 0, 0},
    KNodeDefRec::Terminator(),
};

namespace zol::blocks {

namespace {
// SWPVAR TBLKSZ MNERR MXTRL IGNR DLY SWPTYP NERRACT DETACT TIMEACT ERRFLR
// OUTFL OFLFMT EXISTS RPTERR TXTOUT VARNAME VALUES
const int32_t kParamMap[ErrorCounterBase::kRoleCount] = {
    4, 10, 9, 11, 12, 0, 5, 13, 14, 15, 0, 6, 7, 8, 16, 17, 2, 3};
}  // namespace

const int32_t* FER_EXT::GetParamMap() const { return kParamMap; }

void FER_EXT::OnInitParameters() {
  BER_EXT::OnInitParameters();
  m_frameLength = GetParamInt(1, zol::model::kUndefinedInt);
  if (m_frameLength < 1) ThrowError("FRMLN must be >= 1.");
}

}  // namespace zol::blocks
