//===- PROPVIEW.cpp - Node property viewer --------------------------------===//
//
// A pass-through block for diagnosing property propagation: it copies its
// input samples to its output unchanged and prints to the text window the
// properties that pass through it, forward (FWDPROP) and backward
// (BKPROP). A filter is a ';'-separated list of name prefixes; empty shows
// every property, "-" none. ENABLE switches the viewer; STARTUP and SWEEP
// choose the set-up propagation ("Startup") and the later ones ("Sweep
// Pass"). A propagation runs in rounds until every block is done; a round
// that brings the viewer nothing new is not printed again. The block is
// transparent for the host's RF analyses.
//
//===----------------------------------------------------------------------===//
#include <cfloat>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "model/KInputFIFO.h"
#include "model/KOutputFIFO.h"
#include "model/KPropertySet.h"
#include "model/KSystemModelBasic.h"
#include "registry/Catalogue.h"
#include "registry/KSysBlockEleRecord.h"
#include "util/NumberFormat.h"
#include "util/StringUtil.h"

namespace zol::blocks {

class PROPVIEW : public KSystemModelBasic {
 public:
  enum Param : int32_t {
    kId,
    kForwardFilter,
    kBackwardFilter,
    kEnable,
    kStartup,
    kSweep
  };
  enum Node : int32_t { kInput, kOutput };

  PROPVIEW() { SetModelFlags(zol::model::flag::kRFTransparent); }

 protected:
  /// Merges the inputs, shows the set, passes it to the output.
  bool ForwardStep() override;
  /// Merges the outputs, shows the set, passes it to the input.
  bool BackwardStep() override;
  // Each of set-up, start and sweep point starts a propagation of its own.
  void OnSetupSimulation() override {
    ForgetListings();
    for (int d = 0; d < 2; ++d) {
      m_matched[d].clear();
      m_unmatched[d].clear();
      m_warnedUnmatched[d] = false;
    }
  }
  void OnStartSimulation() override { ForgetListings(); }
  void OnInitParameters() override {
    WarnAboutUnmatchedFilters();
    ForgetListings();
    m_outputConnected = m_output.IsConnected();
  }
  /// Copies every waiting sample; drops them when the output is open.
  bool OnSimulationPass() override;

  /// Samples moved per host call.
  static constexpr int32_t kChunkSamples = 4096;

 private:
  /// Prints `set` in direction `backward` when the viewer shows it.
  void Display(int32_t filterParam, bool backward, const KPropertySet& set);
  void ForgetListings() { m_lastListing[0] = m_lastListing[1] = ""; }
  /// Warns, once per direction and run, of the filter names that matched
  /// no property in any listing so far: most likely a misspelling.
  void WarnAboutUnmatchedFilters();

  KInputFIFO<double> m_input{kInput, m_firstNode};
  KOutputFIFO<double> m_output{kOutput, m_firstNode};
  bool m_outputConnected = false;
  /// The last text printed this propagation, forward and backward.
  std::string m_lastListing[2];
  /// The filter names shown so far that matched no property, and those
  /// that did, by direction.
  std::set<std::string> m_unmatched[2], m_matched[2];
  bool m_warnedUnmatched[2] = {false, false};
  std::vector<double> m_chunk = std::vector<double>(2 * kChunkSamples);
};

}  // namespace zol::blocks
using zol::blocks::PROPVIEW;

using Record = KSysBlockEleRecord<PROPVIEW, 2>;
using Tables = KConcreteEleRecord<PROPVIEW>;

static Record s_record ZOL_INIT_ORDER(PROPVIEW, Record)(
    6, 3, L"PRE_RELEASE\\TESTONLY\\PROPVIEW", L"PROPVIEW@sys_block.syf",
    L"Node Property Viewer", L"ZOL", 1, 0xC00, L"");

template <>
const KOpPointEntry Tables::s_opPoints[] = {KOpPointEntry::End()};

template <>
const int32_t Tables::s_infoId = 0;

namespace {
const wchar_t* const kYesNoChoices[] = {L"Yes", L"No"};
}  // namespace

// name, type, unit kind, attributes, default, description[, choices]
template <>
const KParamDef Tables::s_params[] = {
    {L"ID", 4, 16, 0, L"T", L"Element ID"},
    {L"FWDPROP", 3, 15, 0x800, L"",
     L"Lists of forward properties to display (';' separated)"},
    {L"BKPROP", 3, 15, 0x800, L"-",
     L"Lists of backward properties to display (';' separated)"},
    {L"ENABLE", 8, 15, 0x800, L"0", L"Master enable", 2, kYesNoChoices},
    {L"STARTUP", 8, 15, 0x800, L"0", L"Display properties for startup", 2,
     kYesNoChoices},
    {L"SWEEP", 8, 15, 0x800, L"0", L"Display properties for parameter sweeps",
     2, kYesNoChoices},
    KParamDef::Terminator(),
};

// name, description, kind, data type, unit kind, link group, attributes
template <>
const KNodeDefRec Tables::s_nodes[] ZOL_INIT_ORDER(PROPVIEW, Nodes) = {
    {L"Input Signal", L"", 1, 0, 15, 1, 0},
    {L"Output Signal", L"", 2, 0, 15, 1, 0},
    KNodeDefRec::Terminator(),
};

namespace zol::blocks {

namespace {
constexpr int32_t kYes = 0;
// Warning codes, one per direction.
constexpr int32_t kWarnUnmatchedForward = 1;

/// One value of a numeric property as the viewer writes it.
std::string ValueText(double v) {
  if (v == DBL_MAX) return "DBL_MAX";
  if (v == -DBL_MAX) return "-DBL_MAX";
  return zol::util::FormatGeneral(v);
}

/// What the viewer prints for `set`: the heading line, the filter line, one
/// line per matching property (and per further value), a blank line.
/// `matched` and `unmatched` collect the filter names that matched some
/// property and those that matched none.
std::string Listing(const std::string& filter, const char* direction,
                    const char* label, const char* blockName, int32_t pass,
                    const KPropertySet& set, std::set<std::string>& matched,
                    std::set<std::string>& unmatched) {
  std::string text = zol::util::FormatString("%s: %s properties, %s, pass %d\n",
                                             blockName, direction, label, pass);
  text += "Filter = " + (filter.empty() ? std::string("[All]") : filter) + "\n";
  std::vector<std::string> tokens;
  for (size_t start = 0;;) {
    const size_t end = filter.find(';', start);
    std::string token = filter.substr(start, end - start);
    zol::util::Trim(token);
    tokens.push_back(token);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  const std::vector<std::string> names = set.Names();
  for (const std::string& token : tokens) {
    bool any = false;
    for (const std::string& n : names) {
      if (n.compare(0, token.size(), token) != 0) continue;
      any = true;
      std::string value;
      const char* str = nullptr;
      const double* values = nullptr;
      int32_t count = 0;
      if (set.GetString(n.c_str(), &str)) {
        value = std::string("\"") + str + "\"";
      } else if (set.GetValues(n.c_str(), &values, &count)) {
        for (int32_t i = 0; i < count; ++i)
          value += (i ? "\n\t\t" : "") + ValueText(values[i]);
      }
      text += "\t" + n + "\t" + value + "\n";
    }
    if (!token.empty()) (any ? matched : unmatched).insert(token);
  }
  text += "\n";
  return text;
}

}  // namespace

bool PROPVIEW::ForwardStep() {
  KPropertySet set;
  if (!MergeInputs(set, Resolver())) return false;
  Display(kForwardFilter, false, set);
  WriteOutputs(set);
  return true;
}

bool PROPVIEW::BackwardStep() {
  KPropertySet set;
  if (!MergeOutputs(set, Resolver())) return false;
  Display(kBackwardFilter, true, set);
  WriteInputs(set);
  return true;
}

void PROPVIEW::Display(int32_t filterParam, bool backward,
                       const KPropertySet& set) {
  std::string filter = GetParamString(filterParam);
  zol::util::TrimChars(filter, "\"", zol::util::kTrimBoth);
  zol::util::Trim(filter);
  if (filter == "-") return;
  if (GetParamInt(kEnable, kYes) != kYes) return;
  const bool startup = !(ModelFlags() & zol::model::flag::kStarted);
  if (GetParamInt(startup ? kStartup : kSweep, kYes) != kYes) return;
  const std::string name = GetBlockName(1);
  std::string text =
      Listing(filter, backward ? "Backward" : "Forward",
              startup ? "Startup" : "Sweep Pass", name.c_str(), GetPassNumber(),
              set, m_matched[backward], m_unmatched[backward]);
  if (text == m_lastListing[backward]) return;
  PrintText(text.c_str());
  m_lastListing[backward] = std::move(text);
}

void PROPVIEW::WarnAboutUnmatchedFilters() {
  static const char* const kFilterNames[2] = {"FWDPROP", "BKPROP"};
  static const char* const kDirections[2] = {"forward", "backward"};
  for (int d = 0; d < 2; ++d) {
    if (m_warnedUnmatched[d]) continue;
    std::string names;
    for (const std::string& token : m_unmatched[d])
      if (!m_matched[d].count(token))
        names += (names.empty() ? "'" : ", '") + token + "'";
    if (names.empty()) continue;
    m_warnedUnmatched[d] = true;
    const std::string text =
        zol::util::FormatString("%s: no %s property name begins with %s.",
                                kFilterNames[d], kDirections[d], names.c_str());
    ReportWarning(text.c_str(), kWarnUnmatchedForward + d);
  }
}

bool PROPVIEW::OnSimulationPass() {
  const int32_t width = m_input.ValuesPerSample() > 1 ? 2 : 1;
  const int32_t chunk = static_cast<int32_t>(m_chunk.size()) / width;
  for (;;) {
    const int32_t n = m_input.Read(m_chunk.data(), chunk);
    if (n <= 0) break;
    if (m_outputConnected)
      m_output.Write(m_chunk.data(), n);  // a full output drops the rest
    if (n < chunk) break;
  }
  return true;
}

}  // namespace zol::blocks
