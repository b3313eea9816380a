//===- RunStateCleanup.cpp - Clean-up after the run -----------------------===//
//
// Cleanup for every block that was set up, however the run ended, then the
// release of the blocks before the host objects they point to.
//
//===----------------------------------------------------------------------===//
#include <algorithm>

#include "engine/RunState.h"

namespace zol::engine {

RunState::~RunState() {
  // Blocks are released (CleanupAll) before the host objects they point to.
  for (auto& b : m_blocks) {
    if (b->simModel) b->simModel->Release();
    if (b->model) b->model->Release();
    b->simModel = nullptr;
    b->model = nullptr;
  }
}

void RunState::CleanupAll() {
  // Every block that was set up is cleaned up, in pass order, whatever
  // happened before; a failing Cleanup is reported but stops no other.
  std::vector<size_t> order = m_order;
  for (size_t i = 0; i < m_blocks.size(); ++i)
    if (std::find(order.begin(), order.end(), i) == order.end())
      order.push_back(i);
  for (size_t i : order) {
    HostBlock& b = *m_blocks[i];
    if (!b.setUp) continue;
    b.setUp = false;
    b.lastError.clear();
    if (FAILED(b.simModel->Cleanup()) &&
        (m_result.status == RunStatus::Ok ||
         m_result.status == RunStatus::Interrupted)) {
      m_result.status = RunStatus::Failed;
      m_result.error =
          DiagramMessage(m_d, m_d.blocks[b.diagramIndex].pos, b.id,
                         b.lastError.empty() ? "Cleanup failed" : b.lastError);
    }
  }
}

}  // namespace zol::engine
