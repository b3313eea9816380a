//===- BER_EXT.cpp - Bit error rate meter, external reference -------------===//
#include "blocks/meters/BER_EXT.h"

#include <algorithm>
#include <cmath>

#include "model/KPropertySet.h"
#include "model/PropertyNames.h"
#include "registry/Catalogue.h"
#include "registry/KSysBlockEleRecord.h"
#include "registry/ZolAssert.h"

using zol::blocks::BER_EXT;

using Record = KSysBlockEleRecord<BER_EXT, 2>;
using Tables = KConcreteEleRecord<BER_EXT>;

static Record s_record ZOL_INIT_ORDER(BER_EXT, Record)(
    17, 11, L"Meters\\BER\\BER_EXT", L"BER_2@SYS_BLOCK.SYF",
    L"BER (Bit Error Rate) Meter, External Reference Source",
    L"ZOL", 1, 0x800400, L"");

template <>
const KOpPointEntry Tables::s_opPoints[] = {KOpPointEntry::End()};

template <>
const int32_t Tables::s_infoId = 7125;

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
    {L"TBLKSZ", 2, 15, 0x900, L"5000", L"Trial block size"},
    {L"MXTRL", 2, 15, 0x900, L"100", L"Maximum trial blocks per sweep"},
    {L"IGNR", 2, 15, 0x920, L"", L"Initial samples to ignore"},
    {L"NERRACT", 8, 15, 0x900, L"0", L"Not enough errors detected action", 4,
     kNErrActChoices},
    {L"DETACT", 8, 15, 0x1100, L"0", L"Action when minimum errors detected",
     3, kDetActChoices},
    {L"TIMEACT", 8, 15, 0x1100, L"0",
     L"Action when simulation stop time reached", 3, kTimeActChoices},
    {L"RPTERR", 2, 15, 0x920, L"",
     L"Number of errors required before error rate is output"},
    {L"TXTOUT", 8, 15, 0x1100, L"0", L"Output to text window", 3,
     kTxtOutChoices},
    KParamDef::Terminator(),
};

// name, description, kind, data type, unit kind, link group, attributes
template <>
const KNodeDefRec Tables::s_nodes[] ZOL_INIT_ORDER(BER_EXT, Nodes) = {
    {L"Input A", L"", 1, 0, 15, 0, 0},
    {L"Input B", L"", 1, 0, 15, 0, 0},
    KNodeDefRec::Terminator(),
};

namespace zol::blocks {

namespace {
// SWPVAR TBLKSZ MNERR MXTRL IGNR DLY SWPTYP NERRACT DETACT TIMEACT ERRFLR
// OUTFL OFLFMT EXISTS RPTERR TXTOUT VARNAME VALUES
const int32_t kParamMap[ErrorCounterBase::kRoleCount] = {
    3, 9, 8, 10, 11, 0, 4, 12, 13, 14, 0, 5, 6, 7, 15, 16, 1, 2};

// Drops up to `count` waiting samples of `input`; the number dropped.
int32_t Drop(KInputFIFO<double>& input, int32_t count) {
  double sample = 0.0;
  int32_t k = 0;
  while (k < count && input.Read(sample)) ++k;
  return k;
}

// Signal delay of `input` in whole samples of `timeStep` (s), rounded half
// away from zero; 0 without `_SDLY`.
int32_t DelaySamples(const KInputFIFO<double>& input, double timeStep) {
  double delay = 0.0;
  if (!input.GetProperty(zol::prop::kSDly, delay)) return 0;
  double n = std::round(delay / timeStep);
  if (!(n < 2147483647.0)) return n != n ? 0 : 2147483647;
  if (!(n > -2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(n);
}
}  // namespace

BER_EXT::BER_EXT() = default;
BER_EXT::~BER_EXT() = default;

const int32_t* BER_EXT::GetParamMap() const { return kParamMap; }

int32_t BER_EXT::GetIgnoreParam() {
  return GetParamInt(Param(kIgnr), zol::model::kUndefinedInt);
}

bool BER_EXT::OnForwardProperties(KPropertySet& set) {
  if (!DigitalErrorCounterBase::OnForwardProperties(set)) return false;
  int32_t levelsA = 1, levelsB = 1;
  if (!m_inA.GetIntProperty(zol::prop::kAlphSz, levelsA)) levelsA = 1;
  if (!m_inB.GetIntProperty(zol::prop::kAlphSz, levelsB)) levelsB = 1;
  if (levelsA != levelsB)
    ThrowError("Number of digital levels of inputs do not match");
  m_delayA = m_delayB = 0;
  if (GetIgnoreParam() == zol::model::kUndefinedInt) {
    m_ignoreRemaining = 0;
    double timeStep = 0.0;
    if (GetValue(set, zol::prop::kTStep, timeStep)) {
      m_delayA = DelaySamples(m_inA, timeStep);
      m_delayB = DelaySamples(m_inB, timeStep);
    }
  }
  return true;
}

void BER_EXT::OnStartSimulation() {
  int32_t type = m_inA.DataType();
  if (type != 1 && type != 2)
    ThrowError("Input node data types must be digital or real");
  ZOL_ASSERT_CF(m_inB.DataType() == m_inA.DataType());
  m_realMode = type == 1;
  DigitalErrorCounterBase::OnStartSimulation();
}

void BER_EXT::OnInitParameters() {
  m_next = m_ready = 0;
  DigitalErrorCounterBase::OnInitParameters();
}

bool BER_EXT::PreparePass() {
  int32_t na = m_inA.AvailableCount();
  int32_t nb = m_inB.AvailableCount();
  if (na < 1 || nb < 1) return false;
  if (m_delayA > 0) {
    int32_t k = Drop(m_inA, std::min(m_delayA, na));
    m_delayA -= k;
    na -= k;
  }
  if (m_delayB > 0) {
    int32_t k = Drop(m_inB, std::min(m_delayB, nb));
    m_delayB -= k;
    nb -= k;
  }
  if (m_delayA > 0 || m_delayB > 0) return false;
  // Keep the pairs a frame comparison left over, at the front.
  size_t kept = m_ready - m_next;
  if (m_next > 0 && kept > 0) {
    std::copy(m_bufA.begin() + m_next, m_bufA.begin() + m_ready,
              m_bufA.begin());
    std::copy(m_bufB.begin() + m_next, m_bufB.begin() + m_ready,
              m_bufB.begin());
  }
  m_next = 0;
  m_ready = kept;
  size_t m = static_cast<size_t>(std::min(na, nb));
  if (m_bufA.size() < kept + m) {
    m_bufA.resize(kept + m);
    m_bufB.resize(kept + m);
  }
  for (size_t i = 0; i < m; ++i) {
    if (!m_inA.Read(m_bufA[m_ready])) break;
    if (!m_inB.Read(m_bufB[m_ready])) break;
    ++m_ready;
  }
  return true;
}

bool BER_EXT::OnSimulationPass() {
  if (!m_done && !PreparePass()) return true;
  return RunPass(*this);
}

void BER_EXT::DiscardInput() {
  m_next = m_ready = 0;
  m_inA.DiscardInput();
  m_inB.DiscardInput();
}

}  // namespace zol::blocks
