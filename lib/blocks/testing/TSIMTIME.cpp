//===- TSIMTIME.cpp - Reports the wall-clock duration of a simulation -----===//
#include <chrono>
#include <cstdint>

#include "model/KSystemModelBasic.h"
#include "registry/Catalogue.h"
#include "registry/KSysBlockEleRecord.h"
#include "util/StringUtil.h"

namespace zol::blocks {

/// Prints the wall-clock duration of the simulation, from its start to its
/// clean-up, in seconds.
class TSIMTIME : public KSystemModelBasic {
 protected:
  void OnStartSimulation() override;
  void OnInitParameters() override {}
  bool OnSimulationPass() override { return true; }
  void OnCleanup() override;

 private:
  /// The millisecond tick counter (wraps after about 49 days).
  static uint32_t Ticks();

  uint32_t m_startTicks = 0;
};

}  // namespace zol::blocks

using zol::blocks::TSIMTIME;

using Record = KSysBlockEleRecord<TSIMTIME, 0>;
using Tables = KConcreteEleRecord<TSIMTIME>;

static Record s_record ZOL_INIT_ORDER(TSIMTIME, Record)(
    1, 3, L"PRE_RELEASE\\TESTONLY\\TSIMTIME", L"BER_FL@sys_block.SYF",
    L"Simulation Time", L"ZOL", 1, 0xC00, L"");

template <>
const KOpPointEntry Tables::s_opPoints[] = {KOpPointEntry::End()};

template <>
const int32_t Tables::s_infoId = 0;

// name, type, unit kind, attributes, default, description
template <>
const KParamDef Tables::s_params[] = {
    {L"ID", 4, 16, 0, L"A", L"Element ID"},
    KParamDef::Terminator(),
};

namespace zol::blocks {

uint32_t TSIMTIME::Ticks() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void TSIMTIME::OnStartSimulation() {
  // Start on a tick edge, so the measure is not short by part of a tick.
  const uint32_t first = Ticks();
  uint32_t t = first;
  while (t == first) t = Ticks();
  m_startTicks = t;
}

void TSIMTIME::OnCleanup() {
  const uint32_t elapsed = Ticks() - m_startTicks;  // one wrap is absorbed
  std::string text =
      zol::util::FormatString("Sim Time: %lg s\n", elapsed * 0.001);
  if (text.size() > 255) text.resize(255);
  PrintText(text.c_str());
}

}  // namespace zol::blocks
