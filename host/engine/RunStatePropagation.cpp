//===- RunStatePropagation.cpp - Property propagation ---------------------===//
//
// Rounds of forward and backward PropagateProperties after set-up, start
// and each point's InitParameters, and the property lists they leave.
//
//===----------------------------------------------------------------------===//
#include <algorithm>
#include <cfloat>

#include "engine/RunState.h"

namespace zol::engine {

// Properties settle by repetition: Propagate takes the blocks forward along m_order and then
// backward, round after round, until a whole round leaves no block incomplete and nothing has
// asked for a repeat. When the round limit runs out, FailPropagation reports the most specific
// cause it can find. ConnectionLists and AfterPropagation then read what the nodes hold, the first
// as one record per connection, the second as block views handed to a callback.
void RunState::ClearPropertyLists() {
  for (auto& b : m_blocks)
    for (auto& n : b->nodes) n->own.Clear();
}

void RunState::Propagate(const char* phase) {
  for (auto& b : m_blocks) b->pendingMessage.clear();
  std::vector<HostBlock*> incomplete;
  for (int round = 0; round < m_options.maxPropagationRounds; ++round) {
    // RequestPropagation sets this flag while the blocks run below, so it has to be cleared per
    // round; a request left over from an earlier round would keep the loop going to its limit.
    m_repeatRequested = false;
    m_relaxLoops = round > 0;
    std::set<HostBlock*> open;
    for (size_t i : m_order) {
      HostBlock& b = *m_blocks[i];
      HRESULT hr = b.simModel->PropagateProperties(0);
      Call(b, hr, "forward propagation");
      // Any result but S_OK, a success code such as S_FALSE included, keeps the block open. A
      // block left open by the forward pass stays so for this round even if its backward call
      // returns S_OK, which costs one more round.
      if (hr != S_OK) open.insert(&b);
    }
    for (size_t k = m_order.size(); k-- > 0;) {
      HostBlock& b = *m_blocks[m_order[k]];
      HRESULT hr = b.simModel->PropagateProperties(1);
      Call(b, hr, "backward propagation");
      if (hr != S_OK) open.insert(&b);
    }
    if (open.empty() && !m_repeatRequested) {
      m_relaxLoops = false;
      return;
    }
    // Overwritten each round, so a failure names the blocks still open in the last round and not
    // those that settled earlier.
    incomplete.assign(open.begin(), open.end());
  }
  m_relaxLoops = false;
  FailPropagation(phase, incomplete);
}

// Tries the causes from specific to general: an unconnected input, then a loop, then a plain list
// of blocks. Each Fail ends the function by throwing, so a later cause is reached only when the
// earlier ones do not apply.
void RunState::FailPropagation(const char* phase,
                               const std::vector<HostBlock*>& incomplete) {
  const RunStatus status = RunStatus::Failed;
  // Inputs that nothing feeds, in diagram order.
  std::set<std::pair<size_t, int>> fed;
  for (const auto& c : m_d.connections) fed.insert({c.toBlock, c.toIndex});
  std::string others;
  const HostBlock* first = nullptr;
  std::string firstInput;
  for (const auto& b : m_blocks)
    for (const auto& n : b->nodes) {
      if (!n->IsInput() || fed.count({b->diagramIndex, n->index})) continue;
      if (!first) {
        first = b.get();
        firstInput = n->name;
      } else {
        others += (others.empty() ? "" : ", ") + b->id + " '" + n->name + "'";
      }
    }
  if (first)
    Fail(status, DiagramMessage(
                     m_d, m_d.blocks[first->diagramIndex].pos, first->id,
                     "input '" + firstInput + "' is not connected" +
                         (others.empty() ? "" : " (nor are " + others + ")")));

  // A loop (blocks that reach one another) that reaches an incomplete block.
  size_t n = m_blocks.size();
  // Successor lists by diagram index. The code below also uses that index as the position in
  // m_blocks, so both must keep the same order.
  std::vector<std::vector<size_t>> next(n);
  for (const auto& c : m_d.connections) next[c.fromBlock].push_back(c.toBlock);
  std::vector<std::vector<bool>> reach(n, std::vector<bool>(n, false));
  for (size_t i = 0; i < n; ++i) {
    // The search starts from the successors of i, not from i itself, so reach[i][i] becomes true
    // only if a path leads back. With A to B, B to C and C to B, it holds for B and C but not for
    // A.
    std::vector<size_t> stack = next[i];
    while (!stack.empty()) {
      size_t j = stack.back();
      stack.pop_back();
      if (reach[i][j]) continue;
      reach[i][j] = true;
      for (size_t k : next[j]) stack.push_back(k);
    }
  }
  for (size_t i = 0; i < n; ++i) {
    if (!reach[i][i]) continue;
    bool feedsIncomplete = false;
    // A loop counts if an incomplete block lies on it or downstream of it; a loop elsewhere in the
    // diagram is not blamed.
    for (const HostBlock* b : incomplete)
      feedsIncomplete |= b->diagramIndex == i || reach[i][b->diagramIndex];
    if (!feedsIncomplete) continue;
    std::string loop;
    // Blocks that reach i and are reached from it share its loop; those merely downstream are left
    // out.
    for (size_t j = 0; j < n; ++j)
      if (reach[i][j] && reach[j][i])
        loop += (loop.empty() ? "" : ", ") + m_blocks[j]->id;
    Fail(status,
         DiagramMessage(m_d, m_d.blocks[i].pos, m_blocks[i]->id,
                        "the feedback loop of " + loop +
                            " has no delay: no block of it puts out samples "
                            "before it has read some, so its properties "
                            "cannot be determined"));
  }

  std::string list;
  // Walks m_order because incomplete came from a set of pointers and is sorted by address. Blocks
  // with a pending message are listed even if they completed.
  for (size_t i : m_order) {
    HostBlock* b = m_blocks[i].get();
    if (std::find(incomplete.begin(), incomplete.end(), b) ==
            incomplete.end() &&
        b->pendingMessage.empty())
      continue;
    list += (list.empty() ? "" : "; ") + b->id;
    if (!b->pendingMessage.empty()) list += " (" + b->pendingMessage + ")";
  }
  Fail(status, std::string("property propagation after ") + phase +
                   " did not complete in " +
                   std::to_string(m_options.maxPropagationRounds) +
                   " rounds; incomplete: " + (list.empty() ? "none" : list));
}

std::vector<ConnectionProperties> RunState::ConnectionLists() const {
  std::vector<ConnectionProperties> out;
  auto convert = [](const PropertyList& l,
                    std::vector<ConnectionProperties::Property>& to) {
    for (const auto& e : l.entries) {
      ConnectionProperties::Property p;
      p.name = e.name;
      // A text property travels inside its name, with -DBL_MAX as its only value: "Mode.#fast"
      // becomes name "Mode" and text "fast". The last ".#" is the cut, so the name part may itself
      // contain one.
      size_t cut = e.name.rfind(".#");
      if (e.values.size() == 1 && e.values[0] == -DBL_MAX &&
          cut != std::string::npos) {
        p.isText = true;
        p.name = e.name.substr(0, cut);
        p.text = e.name.substr(cut + 2);
      } else {
        p.values = e.values;
      }
      to.push_back(std::move(p));
    }
  };
  for (const auto& c : m_d.connections) {
    ConnectionProperties cp;
    cp.from = c.from;
    cp.to = c.to;
    if (c.fromBlock >= m_blocks.size() || c.toBlock >= m_blocks.size())
      continue;
    const HostNode& o = *m_blocks[c.fromBlock]->nodes[c.fromIndex];
    const HostNode& i = *m_blocks[c.toBlock]->nodes[c.toIndex];
    cp.fromNode = c.fromNode;
    cp.toNode = c.toNode;
    cp.dataType = o.dataType;
    // Forward properties are the output node's own list, backward ones the input node's own list.
    convert(o.own, cp.forward);
    convert(i.own, cp.backward);
    cp.forwardComplete = o.own.complete;
    cp.backwardComplete = i.own.complete;
    out.push_back(std::move(cp));
  }
  return out;
}

void RunState::AfterPropagation() {
  if (!m_options.onPropagated) return;
  std::vector<RfBlockView> views;
  for (const auto& b : m_blocks) {
    RfBlockView v;
    v.id = b->id;
    v.model = b->model;
    v.simModel = b->simModel;
    for (const auto& n : b->nodes)
      v.nodes.push_back({n->index, n->ioIndex, n->IsInput(), n->dataType,
                         n->ConnectionId(), n->name});
    views.push_back(std::move(v));
  }
  // An exception from the callback is turned into a failed run carrying its message.
  try {
    m_options.onPropagated(views);
  } catch (const std::exception& e) {
    Fail(RunStatus::Failed, e.what());
  }
}

}  // namespace zol::engine
