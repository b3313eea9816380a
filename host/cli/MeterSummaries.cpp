//===- MeterSummaries.cpp - Error-rate results read from registers --------===//
#include "cli/MeterSummaries.h"

#include <algorithm>
#include <cfloat>
#include <map>
#include <set>
#include <string>

namespace zol::cli {
namespace {

/// The named register value in which a meter says why counting ended at a
/// sweep point: 1 enough errors (MNERR), 2 trial limit (MXTRL blocks),
/// 3 stop time. Absent when the host ended the point first.
constexpr const char kStopReasonName[] = "_BER.STOPRSN";

std::string StopReasonPhrase(const std::vector<double>& values) {
  if (values.size() != 1) return "";
  if (values[0] == 1.0) return "enough errors";
  if (values[0] == 2.0) return "trial limit";
  if (values[0] == 3.0) return "stop time";
  return "";
}

/// The named register value in which BER_FL says what its stored curve
/// sweeps: 0 Es/N0, 1 Eb/N0, 2 SNR. Its data sets carry no swept variable.
constexpr const char kSweepTypeName[] = "_BER.SWPTYP";

std::string SweepTypeText(const std::vector<double>& values) {
  if (values.size() != 1) return "";
  if (values[0] == 0.0) return "Es/N0";
  if (values[0] == 1.0) return "Eb/N0";
  if (values[0] == 2.0) return "SNR";
  return "";
}

bool IsSeedProperty(const std::string& name) {
  const std::string seed = "_RNDSD";
  return name == seed || (name.size() > seed.size() + 1 &&
                          name.compare(name.size() - seed.size() - 1,
                                       seed.size() + 1, "." + seed) == 0);
}

/// The seeds of the random sources upstream of block `meter`, by block ID
/// in diagram order. A random source writes its seeds into its output's
/// forward list ("_RNDSD", or "<type>._RNDSD" on a digital output) and the
/// blocks downstream pass them on; the block that wrote them is the one
/// whose inputs do not carry the same values.
std::vector<report::SeedUse> UpstreamSeeds(
    const diagram::Diagram& d,
    const std::vector<engine::ConnectionProperties>& connections,
    const std::string& meter) {
  std::set<std::string> upstream;
  std::vector<std::string> open = {meter};
  while (!open.empty()) {
    std::string b = open.back();
    open.pop_back();
    for (const auto& c : connections)
      if (c.to == b && upstream.insert(c.from).second) open.push_back(c.from);
  }
  auto received = [&](const std::string& block,
                      const engine::ConnectionProperties::Property& p) {
    for (const auto& c : connections)
      if (c.to == block)
        for (const auto& q : c.forward)
          if (q.name == p.name && q.values == p.values) return true;
    return false;
  };
  std::vector<report::SeedUse> seeds;
  for (const auto& block : d.blocks) {
    if (!upstream.count(block.id)) continue;
    const engine::ConnectionProperties::Property* own = nullptr;
    for (const auto& c : connections) {
      if (c.from != block.id) continue;
      for (const auto& p : c.forward)
        if (!own && !p.isText && !p.values.empty() && IsSeedProperty(p.name) &&
            !received(block.id, p))
          own = &p;
    }
    if (!own) continue;
    report::SeedUse use{block.id, {}};
    for (double v : own->values) use.seeds.push_back(static_cast<int64_t>(v));
    seeds.push_back(std::move(use));
  }
  return seeds;
}

/// UpstreamSeeds over the points run: each source's seeds in the order the
/// points first used them, each once.
std::vector<report::SeedUse> UpstreamSeedsOfPoints(
    const diagram::Diagram& d, const PointPropertyLists& pointLists,
    const std::string& meter) {
  std::map<int, report::SeedUse> byBlock;  // by diagram index
  for (const auto& [point, lists] : pointLists)
    for (report::SeedUse& use : UpstreamSeeds(d, lists, meter)) {
      auto [it, added] = byBlock.try_emplace(d.FindBlock(use.blockId), use);
      if (added) continue;
      std::vector<int64_t>& have = it->second.seeds;
      for (int64_t seed : use.seeds)
        if (std::find(have.begin(), have.end(), seed) == have.end())
          have.push_back(seed);
    }
  std::vector<report::SeedUse> seeds;
  for (auto& [index, use] : byBlock) seeds.push_back(std::move(use));
  return seeds;
}

}  // namespace

std::vector<report::ErrorRateSummary> MeterSummaries(
    const diagram::Diagram& d,
    const std::vector<engine::RegisterData>& registers,
    const PointPropertyLists& pointLists, int interruptedPoint) {
  std::vector<report::ErrorRateSummary> out;
  for (const auto& reg : registers) {
    int b = d.FindBlock(reg.id);
    if (b < 0) continue;
    std::optional<report::MeterKind> kind =
        report::MeterKindOfBlockType(d.blocks[b].type);
    if (!kind) continue;
    const bool storedCurve = d.blocks[b].type == "BER_FL";
    report::ErrorRateSummary s;
    s.meterId = reg.id;
    s.kind = *kind;
    s.seeds = UpstreamSeedsOfPoints(d, pointLists, reg.id);
    for (const auto& [meter, curve] : d.references)
      if (meter == reg.id) s.reference = report::FindReferenceCurve(curve);
    for (const auto& set : reg.sets) {
      // The meter's own sweep is the innermost one; the others are the
      // point's outer values.
      if (s.sweptVariable.empty() && !set.sweep.empty())
        s.sweptVariable = set.sweep.back().first;
      if (s.sweptVariable.empty() && storedCurve)
        for (const auto& [name, values] : set.named)
          if (name == kSweepTypeName) s.sweptVariable = SweepTypeText(values);
      report::OuterValues outer;
      for (const auto& [name, value] : set.sweep)
        if (name != s.sweptVariable) outer.emplace_back(name, value);
      std::string reason;
      bool passLimit = false, cut = set.index == interruptedPoint;
      for (const auto& [name, values] : set.named) {
        if (name == kStopReasonName) reason = StopReasonPhrase(values);
        passLimit = passLimit || name == engine::kPassLimitName;
        cut = cut || name == engine::kInterruptedName;
      }
      if (reason.empty() && passLimit) reason = kPassLimitReason;
      if (reason.empty() && cut) reason = kInterruptedReason;
      // Meters set their triples in place, BER_FL appends its stored ones;
      // the last triple of a point holds its totals.
      const std::vector<double>& triples = storedCurve ? set.values : set.row;
      for (size_t i = triples.size() / 3; i-- > 0;) {
        double v = triples[3 * i], e = triples[3 * i + 1],
               n = triples[3 * i + 2];
        // A stored curve of two columns holds rates: (value, rate, DBL_MAX).
        if (storedCurve && v != DBL_MAX && e != DBL_MAX && n == DBL_MAX &&
            e >= 0) {
          s.AddRatePoint(v, e, reason, std::move(outer));
          break;
        }
        if (v == DBL_MAX || e == DBL_MAX || n == DBL_MAX || e < 0 || n < 0)
          continue;
        s.AddPoint(v, static_cast<uint64_t>(e), static_cast<uint64_t>(n),
                   reason, std::move(outer));
        break;
      }
    }
    if (!s.points.empty()) out.push_back(std::move(s));
  }
  return out;
}

}  // namespace zol::cli
