//===- BER.cpp - Bit error rate meter, internal reference -----------------===//
#include "blocks/meters/BER.h"

#include <algorithm>
#include <cstdint>

#include "blocks/meters/MeterParams.h"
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
    zol::blocks::meter::IGNR(0x900, L"0"),
    zol::blocks::meter::DLY(),
    zol::blocks::meter::NERRACT(),
    zol::blocks::meter::DETACT(),
    zol::blocks::meter::TIMEACT(),
    zol::blocks::meter::RPTERR(L""),
    zol::blocks::meter::TXTOUT(),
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

// The position in the map is the role and the value is the row in s_params. DLY, for example, is
// role 5 and maps to row 12. ERRFLR maps to 0 because this meter has no such parameter. Moving a
// row in s_params means renumbering the map.
const int32_t* BER::GetParamMap() const { return kParamMap; }

// The base goes first, and its failure ends the step before the reference queue is subscribed to.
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
  // A single flag describes the data for the whole run. In real mode the base treats the alphabet
  // as having two levels, whatever the source announces.
  m_realMode = type == 1;
  DigitalErrorCounterBase::OnStartSimulation();
}

// Without a connected reference there is nothing to compare with, so the sweep is refused before
// the base resets its counters.
void BER::OnInitParameters() {
  if (!m_reference.IsConnected())
    ThrowError(
        "Could not determine the type of digital source used. Use BER_EXT "
        "instead.");
  m_next = m_ready = 0;
  DigitalErrorCounterBase::OnInitParameters();
}

// The samples are not copied: m_receivedData and m_sentData point at the viewed data, and m_next
// and m_ready bound the part that may be read. Every early return leaves both at 0, so that
// CompareNext finds no pair.
void BER::Prefetch() {
  m_next = m_ready = 0;
  int32_t n = m_input.AvailableCount();
  if (n < 1) return;
  int32_t r = m_reference.Available();
  // The delay is used up over as many passes as it takes. With m_delay 5 and 3 samples waiting, k
  // is 3, m_delay becomes 2 and n becomes 0, so nothing is counted and the next pass drops the
  // other 2.
  if (m_delay > 0) {
    int32_t k = std::min(m_delay, n);
    m_delay -= k;
    n -= k;
    const double* skipped = nullptr;
    m_input.View(skipped, k);
  } else if (m_delay < 0) {
    // Widened to 64 bits because negating the smallest int32_t would overflow. The result fits
    // again, as it is at most r.
    int32_t k = static_cast<int32_t>(
        std::min(-static_cast<int64_t>(m_delay), static_cast<int64_t>(r)));
    m_delay += k;
    r -= k;
    const double* skipped = nullptr;
    if (k > 0) m_reference.View(skipped, k);
  }
  int32_t m = std::min(n, r);
  if (m < 1) return;
  // The reference is then asked for exactly the number of samples received, which keeps both
  // streams in step.
  int32_t got = m_input.View(m_receivedData, m);
  if (got < 1 || !m_reference.View(m_sentData, got)) return;
  m_ready = static_cast<size_t>(got);
}

// Once the meter is done it still empties both streams on each pass, but counts nothing more.
bool BER::OnSimulationPass() {
  if (m_done) {
    DiscardInput();
    return true;
  }
  Prefetch();
  return CountBuffered(m_receivedData, m_sentData, m_next, m_ready);
}

void BER::DiscardInput() {
  m_next = m_ready = 0;
  m_input.DiscardInput();
  const double* dropped = nullptr;
  if (int32_t r = m_reference.Available(); r > 0) m_reference.View(dropped, r);
}

}  // namespace zol::blocks
