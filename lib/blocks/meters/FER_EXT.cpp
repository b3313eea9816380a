//===- FER_EXT.cpp - Frame error rate meter, external reference -----------===//
#include "blocks/meters/BER_EXT.h"
#include "blocks/meters/MeterParams.h"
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

// name, type, unit kind, attributes, default, description[, choices]
template <>
const KParamDef Tables::s_params[] = {
    zol::blocks::meter::ID(L"BER"),
    {L"FRMLN", 2, 15, 0, L"1", L"Samples per frame"},
    zol::blocks::meter::VARNAME(),
    zol::blocks::meter::VALUES(),
    zol::blocks::meter::SWPVAR(),
    zol::blocks::meter::SWPTYP(),
    zol::blocks::meter::OUTFL(),
    zol::blocks::meter::OFLFMT(),
    zol::blocks::meter::EXISTS(),
    zol::blocks::meter::MNERR(),
    zol::blocks::meter::TBLKSZ(L"1"),
    zol::blocks::meter::MXTRL(),
    zol::blocks::meter::IGNR(0x920, L""),
    zol::blocks::meter::NERRACT(),
    zol::blocks::meter::DETACT(),
    zol::blocks::meter::TIMEACT(),
    zol::blocks::meter::RPTERR(L"1"),
    zol::blocks::meter::TXTOUT(),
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
