//===- RfBudget.cpp - The RF budget analysis of a diagram -----------------===//
#include "rf/RfBudget.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <utility>

#include "rf/NodalSolver.h"
#include "zol/IKElectModel.h"
#include "zol/IKSysSimModel.h"

namespace zol::rf {

namespace {

/// Holds one reference on a COM object.
template <class T>
class Held {
 public:
  Held() = default;
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  // Empties the source, so that the reference is released once although Members move into and
  // within a vector.
  Held(Held&& o) noexcept : p(o.p) { o.p = nullptr; }
  ~Held() {
    if (p) p->Release();
  }
  T* p = nullptr;
};

std::string Hz(double f) {
  char text[40];
  std::snprintf(text, sizeof text, "%g Hz", f);
  return text;
}

/// A block that takes part: its RF nodes (matrix positions) and the node
/// (unknown) each of them is joined to.
struct Member {
  // Points into the caller's block list, which has to outlive the Member.
  const engine::RfBlockView* view = nullptr;
  Held<IKSysRFBlock> rf;
  Held<IKElectModel> elect;
  std::vector<int32_t> rfNodes;         // node indices, in matrix order
  // Runs parallel to rfNodes; positions on the same connection share an unknown.
  std::vector<int> unknown;             // per position
  // Overwritten at each frequency; serves both to assemble the system and, once it is solved, to
  // get the port currents.
  std::vector<std::complex<double>> y;  // n x n at the current frequency
};

/// The signal one source output emits.
struct SourceSignal {
  size_t member = 0;
  int position = 0;  // of the output in the member's matrix
  double frequency = 0.0;
  std::complex<double> voltage;
};

const engine::RfBlockView::Node* NodeOf(const engine::RfBlockView& v,
                                        int32_t index) {
  for (const auto& n : v.nodes)
    if (n.index == index) return &n;
  return nullptr;
}

// Works in two passes: the first collects the blocks that answer IKSysRFBlock, the second their
// source signals. Signals refer to a member by index, which stays valid while the vector grows. A
// block with no RF interface is skipped, but one that has it and lacks the electrical model ends
// the analysis.
void Gather(const std::vector<engine::RfBlockView>& blocks,
            std::vector<Member>& members, std::vector<SourceSignal>& sources) {
  for (const auto& v : blocks) {
    void* q = nullptr;
    if (!v.model || v.model->QueryInterface(IID_IKSysRFBlock, &q) < 0 || !q)
      continue;
    Member m;
    m.view = &v;
    // Held takes over the reference from QueryInterface at once, so the throws below still release
    // it.
    m.rf.p = static_cast<IKSysRFBlock*>(q);
    q = nullptr;
    if (v.model->QueryInterface(IID_IKElectModel, &q) < 0 || !q)
      throw RfError(v.id + ": the block gives no admittance matrix");
    m.elect.p = static_cast<IKElectModel*>(q);
    int32_t count = 0;
    const int32_t* indices = nullptr;
    if (m.rf.p->GetRFNodeIndices(&count, &indices) != 0 || count < 0 ||
        (count > 0 && !indices))
      throw RfError(v.id + ": the block names no RF nodes");
    m.rfNodes.assign(indices, indices + count);
    members.push_back(std::move(m));
  }
  for (size_t k = 0; k < members.size(); ++k) {
    Member& m = members[k];
    int32_t count = 0;
    const int32_t* indices = nullptr;
    // A non-zero result means here that the block has no sources, not that the analysis failed.
    if (m.rf.p->GetRFSourceNodeIndices(&count, &indices) != 0) continue;
    int32_t flag = 0;
    for (int32_t s = 0; s < count; ++s) {
      const engine::RfBlockView::Node* node = NodeOf(*m.view, indices[s]);
      const auto pos =
          std::find(m.rfNodes.begin(), m.rfNodes.end(), indices[s]);
      // A signal can only be injected at an output that also has a row in the block's matrix.
      if (!node || node->input || pos == m.rfNodes.end()) continue;
      int32_t n = 0;
      const double* f = nullptr;
      const double* v = nullptr;
      if (m.rf.p->RFGetCoreSignals(node->ioIndex, &n, &f, &v, nullptr, &flag) !=
          0)
        throw RfError(m.view->id + ": the source gives no RF signal at '" +
                      node->name + "'");
      // The values live in storage the next call overwrites: copy now.
      for (int32_t i = 0; i < n && f && v; ++i)
        sources.push_back({k,
                           static_cast<int>(pos - m.rfNodes.begin()),
                           f[i],
                           {v[2 * i], v[2 * i + 1]}});
    }
  }
}

}  // namespace

// Numbers the unknowns, solves one system per source frequency, then turns the solutions into rows
// and node budgets. Clearing m_budgets destroys the earlier budgets whatever their reference
// counts, so pointers from GetNodeBudget end here. After a throw the rows and budgets are empty,
// though m_frequencies may already be filled.
void RfBudget::Analyse(const std::vector<engine::RfBlockView>& blocks) {
  m_rows.clear();
  m_budgets.clear();
  m_frequencies.clear();
  std::vector<Member> members;
  std::vector<SourceSignal> sources;
  Gather(blocks, members, sources);

  // Unknowns: one per connection that an RF port is on, one per RF port
  // that is not connected.
  std::map<int32_t, int> byConnection;
  int unknowns = 0;
  for (Member& m : members)
    for (int32_t index : m.rfNodes) {
      const engine::RfBlockView::Node* node = NodeOf(*m.view, index);
      if (node && node->connection >= 0) {
        // emplace leaves an existing entry alone, so ports on connections 7, none, 7 get unknowns
        // 0, 1, 0.
        auto [it, added] = byConnection.emplace(node->connection, unknowns);
        if (added) ++unknowns;
        m.unknown.push_back(it->second);
      } else {
        m.unknown.push_back(unknowns++);
      }
    }

  // The set sorts the frequencies and merges equal ones. They are stored unrounded, which lets the
  // loop below pick its sources by exact comparison.
  std::set<double> frequencies;
  for (const SourceSignal& s : sources) frequencies.insert(s.frequency);
  m_frequencies.assign(frequencies.begin(), frequencies.end());
  const size_t nf = m_frequencies.size();

  // Per connection: its ports, and per frequency the voltage and the
  // current of each port.
  struct Port {
    size_t member;
    int position;
  };
  // The order of each list fixes the port index used in the currents, in the ids and by the budget
  // entry.
  std::map<int32_t, std::vector<Port>> ports;
  for (size_t k = 0; k < members.size(); ++k)
    for (size_t p = 0; p < members[k].rfNodes.size(); ++p)
      if (const auto* node = NodeOf(*members[k].view, members[k].rfNodes[p]);
          node && node->connection >= 0)
        ports[node->connection].push_back({k, static_cast<int>(p)});
  std::map<int32_t, std::vector<std::complex<double>>> voltages;
  std::map<int32_t, std::vector<std::vector<std::complex<double>>>> currents;
  for (const auto& [c, list] : ports) {
    voltages[c].assign(nf, 0.0);
    currents[c].assign(list.size(), std::vector<std::complex<double>>(nf));
  }

  for (size_t fi = 0; fi < nf; ++fi) {
    double f = m_frequencies[fi];
    std::vector<std::complex<double>> g(
        static_cast<size_t>(unknowns) * unknowns, 0.0);
    std::vector<std::complex<double>> j(unknowns, 0.0);
    for (Member& m : members) {
      void* rowTable = nullptr;
      int32_t size = 0;
      const size_t n = m.rfNodes.size();
      if (m.elect.p->GetYMatrix(&f, &rowTable, &size) != 0 || !rowTable ||
          size != static_cast<int32_t>(n))
        throw RfError(m.view->id + ": no admittance matrix at " + Hz(f));
      auto** rows = static_cast<std::complex<double>**>(rowTable);
      m.y.assign(n * n, 0.0);
      for (size_t p = 0; p < n; ++p)
        for (size_t q = 0; q < n; ++q) {
          // The table holds row pointers and counts from 1 in both directions, so the first entry
          // is rows[1][1].
          m.y[p * n + q] = rows[p + 1][q + 1];
          // Adding rather than assigning puts blocks on the same node in parallel: two loads of
          // 0.02 S give 0.04 S on the diagonal.
          g[static_cast<size_t>(m.unknown[p]) * unknowns + m.unknown[q]] +=
              m.y[p * n + q];
        }
    }
    // Each source: twice its voltage through its output's own admittance.
    std::vector<std::vector<std::complex<double>>> injected(members.size());
    for (size_t k = 0; k < members.size(); ++k)
      injected[k].assign(members[k].rfNodes.size(), 0.0);
    for (const SourceSignal& s : sources) {
      if (s.frequency != f) continue;
      const Member& m = members[s.member];
      const size_t n = m.rfNodes.size();
      // The factor 2 yields the stated voltage at a matched load: 1 V behind 0.02 S injects 0.04
      // A, which across 0.02 S + 0.02 S gives 1 V again.
      const std::complex<double> current =
          2.0 * s.voltage * m.y[s.position * n + s.position];
      // Kept per port as well as per unknown, since the port current below needs its own block's
      // share only.
      injected[s.member][s.position] += current;
      j[m.unknown[s.position]] += current;
    }
    std::vector<std::complex<double>> v;
    if (!SolveNodal(g, j, unknowns, v))
      throw RfError("the RF network has no solution at " + Hz(f) +
                    " (a node is connected to nothing that loads it)");
    for (const auto& [c, list] : ports) {
      voltages[c][fi] = v[byConnection[c]];
      for (size_t p = 0; p < list.size(); ++p) {
        const Member& m = members[list[p].member];
        const size_t n = m.rfNodes.size();
        const int row = list[p].position;
        // The injected current belongs to the block, so it is taken off the current its
        // admittances draw. In the matched 1 V case that is 0.02 - 0.04 = -0.02 A into the source,
        // stored as +0.02 A for its output.
        std::complex<double> into = -injected[list[p].member][row];
        for (size_t q = 0; q < n; ++q)
          into += m.y[row * n + q] * v[m.unknown[q]];
        const auto* node = NodeOf(*m.view, m.rfNodes[row]);
        // An input carries what flows into its block, an output what
        // leaves its block into the node.
        currents[c][p][fi] = node && node->input ? into : -into;
      }
    }
  }

  for (const auto& [c, list] : ports) {
    // Searches all blocks, not only the RF members; the last matching output gives the name, and
    // with none it stays empty.
    std::string label;
    for (const auto& v : blocks)
      for (const auto& n : v.nodes)
        if (!n.input && n.connection == c) label = v.id + "." + n.name;
    std::vector<ZolRFPortId> ids;
    for (const Port& p : list) {
      const Member& m = members[p.member];
      ids.push_back({static_cast<IKSysSimModel*>(m.view->simModel),
                     m.rfNodes[p.position]});
    }
    for (size_t fi = 0; fi < nf; ++fi) {
      RfBudgetRow row;
      row.node = label;
      row.frequency = m_frequencies[fi];
      row.voltage = voltages[c][fi];
      for (size_t p = 0; p < list.size(); ++p) {
        const auto* node =
            NodeOf(*members[list[p].member].view,
                   members[list[p].member].rfNodes[list[p].position]);
        // Output ports are left out, as their current is the same flow seen from the driving side.
        if (node && node->input) row.current += currents[c][p][fi];
      }
      // With 1 V and 0.02 A in phase this gives 0.01 W, or 0.02 W at 0 Hz, where the values are
      // not peaks of a sine.
      const double real = (row.voltage * std::conj(row.current)).real();
      row.power = row.frequency != 0.0 ? real / 2.0 : real;
      m_rows.push_back(row);
    }
    // Keyed by connection id, which is what GetNodeBudget looks up as aliasId. The entry gets its
    // own copies of the vectors.
    m_budgets[c] = std::make_unique<RfNodeBudget>(
        std::move(ids), std::make_unique<RfBudgetEntry>(
                            m_frequencies, voltages[c], currents[c]));
  }
}

HRESULT RfBudget::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IKSysRFBudgetService) {
    *out = static_cast<IKSysRFBudgetService*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

// The context is ignored. An alias without RF ports gives E_FAIL and a null budget; a found one is
// counted but stays owned by m_budgets.
HRESULT RfBudget::GetNodeBudget(int32_t aliasId, const int32_t*,
                                IKSysRFNodeBudget** budget) {
  if (!budget) return E_POINTER;
  *budget = nullptr;
  auto it = m_budgets.find(aliasId);
  if (it == m_budgets.end()) return E_FAIL;
  it->second->AddRef();
  *budget = it->second.get();
  return S_OK;
}

}  // namespace zol::rf
