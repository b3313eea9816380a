//===- BER_EXT.cpp - Bit error rate meter, external reference -------------===//
#include "blocks/meters/BER_EXT.h"

#include <algorithm>
#include <cmath>

#include "blocks/meters/MeterParams.h"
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

// name, type, unit kind, attributes, default, description[, choices]
template <>
const KParamDef Tables::s_params[] = {
    zol::blocks::meter::ID(L"BER"),
    zol::blocks::meter::VARNAME(),
    zol::blocks::meter::VALUES(),
    zol::blocks::meter::SWPVAR(),
    zol::blocks::meter::SWPTYP(),
    zol::blocks::meter::OUTFL(),
    zol::blocks::meter::OFLFMT(),
    zol::blocks::meter::EXISTS(),
    zol::blocks::meter::MNERR(),
    zol::blocks::meter::TBLKSZ(L"5000"),
    zol::blocks::meter::MXTRL(),
    zol::blocks::meter::IGNR(0x920, L""),
    zol::blocks::meter::NERRACT(),
    zol::blocks::meter::DETACT(),
    zol::blocks::meter::TIMEACT(),
    zol::blocks::meter::RPTERR(L""),
    zol::blocks::meter::TXTOUT(),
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

// Signal delay of `input` in whole samples of `timeStep` (s), rounded half
// away from zero; 0 without `_SDLY`.
int32_t DelaySamples(const KInputFIFO<double>& input, double timeStep) {
  // Example: a delay of 1.25 s with a step of 0.5 s gives 2.5, which rounds to 3 samples.
  double delay = 0.0;
  if (!input.GetProperty(zol::prop::kSDly, delay)) return 0;
  double n = std::round(delay / timeStep);
  // The negated test also catches NaN, for instance from 0 / 0, and turns it into 0. Larger values
  // and infinity are clamped, because converting a double that is out of range to int32_t is
  // undefined.
  if (!(n < 2147483647.0)) return n != n ? 0 : 2147483647;
  if (!(n > -2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(n);
}
}  // namespace

BER_EXT::BER_EXT() = default;
BER_EXT::~BER_EXT() = default;

// DLY and ERRFLR map to 0 because s_params has neither. With no DLY row, the rows after IGNR (11)
// start at 12 with NERRACT, and the map has to follow any change of that order.
const int32_t* BER_EXT::GetParamMap() const { return kParamMap; }

int32_t BER_EXT::GetIgnoreParam() {
  return GetParamInt(Param(kIgnr), zol::model::kUndefinedInt);
}

// An input without an alphabet size counts as 1 level. Two such inputs match, but one of them
// paired with a two-level input raises the error.
bool BER_EXT::OnForwardProperties(KPropertySet& set) {
  if (!DigitalErrorCounterBase::OnForwardProperties(set)) return false;
  int32_t levelsA = 1, levelsB = 1;
  if (!m_inA.GetIntProperty(zol::prop::kAlphSz, levelsA)) levelsA = 1;
  if (!m_inB.GetIntProperty(zol::prop::kAlphSz, levelsB)) levelsB = 1;
  if (levelsA != levelsB)
    ThrowError("Number of digital levels of inputs do not match");
  // Cleared first, so that no delay from an earlier call survives when IGNR is given or the time
  // step is missing.
  m_delayA = m_delayB = 0;
  if (GetIgnoreParam() == zol::model::kUndefinedInt) {
    // With IGNR empty, alignment by signal delay replaces the ignore count, so no pairs are
    // skipped on top of it.
    SetIgnoreRemaining(0);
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
  // One m_realMode flag serves both inputs, so their types have to agree.
  ZOL_ASSERT_CF(m_inB.DataType() == m_inA.DataType());
  m_realMode = type == 1;
  DigitalErrorCounterBase::OnStartSimulation();
}

// Pairs still buffered from the previous sweep must not be counted in the new one.
void BER_EXT::OnInitParameters() {
  m_next = m_ready = 0;
  DigitalErrorCounterBase::OnInitParameters();
}

// Works in three steps: use up the delays, move leftover pairs to the front, then append new
// pairs. Both inputs need at least one waiting sample before even the delays are touched.
bool BER_EXT::PreparePass() {
  int32_t na = m_inA.AvailableCount();
  int32_t nb = m_inB.AvailableCount();
  if (na < 1 || nb < 1) return false;
  if (m_delayA > 0) {
    // The dropped samples are read into the space behind the buffered pairs. As m_ready does not
    // advance, they never become pairs and are overwritten later. With m_delayA 5 and na 3, three
    // are dropped and 2 remain for the next pass.
    int32_t k = ReadValues(m_inA, m_bufA, m_ready, std::min(m_delayA, na));
    m_delayA -= k;
    na -= k;
  }
  if (m_delayB > 0) {
    int32_t k = ReadValues(m_inB, m_bufB, m_ready, std::min(m_delayB, nb));
    m_delayB -= k;
    nb -= k;
  }
  // While either delay is unfinished no pairs are read, so samples of the input that is already
  // aligned stay in its queue.
  if (m_delayA > 0 || m_delayB > 0) return false;
  // Keep the pairs a frame comparison left over, at the front.
  size_t kept = m_ready - m_next;
  if (m_next > 0 && kept > 0) {
    // The ranges may overlap; copying forwards is valid because m_next > 0 puts the destination
    // before the source. With m_next 3 and m_ready 5, pairs 3 and 4 move to 0 and 1, and new ones
    // are appended from 2.
    std::copy(m_bufA.begin() + m_next, m_bufA.begin() + m_ready,
              m_bufA.begin());
    std::copy(m_bufB.begin() + m_next, m_bufB.begin() + m_ready,
              m_bufB.begin());
  }
  m_next = 0;
  m_ready = kept;
  int32_t m = std::min(na, nb);
  int32_t got = ReadValues(m_inA, m_bufA, kept, m);
  // B is asked for only as many samples as A delivered, and the count from B decides how many
  // pairs become ready.
  got = ReadValues(m_inB, m_bufB, kept, got);
  m_ready = kept + static_cast<size_t>(got);
  return true;
}

bool BER_EXT::OnSimulationPass() {
  if (m_done) {
    DiscardInput();
    return true;
  }
  // Having no data yet, or an unfinished delay, is not a failure, so the pass still succeeds.
  if (!PreparePass()) return true;
  return CountBuffered(m_bufA.data(), m_bufB.data(), m_next, m_ready);
}

void BER_EXT::DiscardInput() {
  m_next = m_ready = 0;
  m_inA.DiscardInput();
  m_inB.DiscardInput();
}

}  // namespace zol::blocks
