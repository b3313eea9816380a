//===- BER.cpp - Bit error rate meter, internal reference -----------------===//
#include "blocks/meters/BER.h"

#include <algorithm>
#include <cstdint>

#include "model/KPropertySet.h"
#include "registry/Catalogue.h"
#include "registry/KSysBlockEleRecord.h"

using zol::blocks::BER;

using Record = KSysBlockEleRecord<BER, 1>;
using Tables = KConcreteEleRecord<BER>;

static Record s_record ZOL_INIT_ORDER(BER, Record)(
    18, 11, L"Meters\\BER\\BER", L"BER_1@SYS_BLOCK.SYF",
    L"BER (Bit Error Rate) Meter, Internal Reference Source",
    L"ZOL", 1, 0x800400, L"");

template <>
const KOpPointEntry Tables::s_opPoints[] = {KOpPointEntry::End()};

template <>
const int32_t Tables::s_infoId = 7124;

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
    {L"IGNR", 2, 15, 0x900, L"0", L"Initial samples to ignore"},
    {L"DLY", 2, 15, 0x920, L"", L"Samples to delay"},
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
const KNodeDefRec Tables::s_nodes[] ZOL_INIT_ORDER(BER, Nodes) = {
    {L"Input Data", L"Digital Data to be Error Counted", 1, 0, 15, 0, 0},
    KNodeDefRec::Terminator(),
};

namespace zol::blocks {

namespace {
// SWPVAR TBLKSZ MNERR MXTRL IGNR DLY SWPTYP NERRACT DETACT TIMEACT ERRFLR
// OUTFL OFLFMT EXISTS RPTERR TXTOUT VARNAME VALUES
const int32_t kParamMap[ErrorCounterBase::kRoleCount] = {
    3, 9, 8, 10, 11, 12, 4, 13, 14, 15, 0, 5, 6, 7, 16, 17, 1, 2};
}  // namespace

BER::BER() = default;
BER::~BER() = default;

const int32_t* BER::GetParamMap() const { return kParamMap; }

bool BER::OnForwardProperties(KPropertySet& set) {
  if (!DigitalErrorCounterBase::OnForwardProperties(set)) return false;
  return m_reference.SubscribeForward(*this, set);
}

bool BER::OnBackwardProperties(KPropertySet& set) {
  if (!DigitalErrorCounterBase::OnBackwardProperties(set)) return false;
  return m_reference.SubscribeBackward(*this, set);
}

void BER::OnStartSimulation() {
  int32_t type = m_input.DataType();
  if (type != 1 && type != 2)
    ThrowError("Input node data types must be digital or real");
  m_realMode = type == 1;
  DigitalErrorCounterBase::OnStartSimulation();
}

void BER::OnInitParameters() {
  if (!m_reference.IsConnected())
    ThrowError(
        "Could not determine the type of digital source used. Use BER_EXT "
        "instead.");
  m_next = m_ready = 0;
  DigitalErrorCounterBase::OnInitParameters();
}

void BER::Prefetch() {
  m_next = m_ready = 0;
  int32_t n = m_input.AvailableCount();
  if (n < 1) return;
  int32_t r = m_reference.Available();
  double dropped = 0.0;
  if (m_delay > 0) {
    int32_t k = std::min(m_delay, n);
    m_delay -= k;
    n -= k;
    for (int32_t i = 0; i < k; ++i) m_input.Read(dropped);
  } else if (m_delay < 0) {
    int32_t k = static_cast<int32_t>(
        std::min(-static_cast<int64_t>(m_delay), static_cast<int64_t>(r)));
    m_delay += k;
    r -= k;
    if (k > 0) {
      m_sent.resize(std::max(m_sent.size(), static_cast<size_t>(k)));
      m_reference.Read(m_sent.data(), k);
    }
  }
  int32_t m = std::min(n, r);
  if (m < 1) return;
  size_t size = static_cast<size_t>(m);
  if (m_received.size() < size) m_received.resize(size);
  if (m_sent.size() < size) m_sent.resize(size);
  int32_t got = 0;
  while (got < m && m_input.Read(m_received[static_cast<size_t>(got)])) ++got;
  if (got < 1 || !m_reference.Read(m_sent.data(), got)) return;
  m_ready = static_cast<size_t>(got);
}

bool BER::OnSimulationPass() {
  if (!m_done) Prefetch();
  return RunPass(*this);
}

void BER::DiscardInput() {
  m_next = m_ready = 0;
  m_input.DiscardInput();
  int32_t r = m_reference.Available();
  if (r > 0) {
    m_sent.resize(std::max(m_sent.size(), static_cast<size_t>(r)));
    m_reference.Read(m_sent.data(), r);
  }
}

}  // namespace zol::blocks
