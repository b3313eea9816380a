//===- RfBudget.h - The RF budget analysis of a diagram ---------*- C++ -*-===//
//
// After propagation the RF-capable blocks describe themselves as linear
// networks between their RF nodes (admittance matrices at the analysis
// frequencies) and the RF sources name the signal each output emits (a peak
// voltage into a matched load at one frequency). The analysis joins the
// blocks' ports at their connections, drives each source output with the
// Norton equivalent of its signal (twice the voltage through the output's
// own admittance), solves the nodal equations at every source frequency
// and keeps the voltage, the current and the power at every connection.
// It answers IKSysRFBudgetService with these results, so that a block
// asking for a signal power gets the budget's value.
//
// A port that is not connected keeps a node of its own, loaded only by its
// block. Blocks that do not answer IKSysRFBlock (digital ones) take no part.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <complex>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Simulator.h"
#include "rf/RfNodeBudget.h"
#include "zol/IKSysRFBudget.h"

namespace zol::rf {

/// One connection at one frequency.
struct RfBudgetRow {
  std::string node;  // "BLOCK.Output node" of the output that drives it
  double frequency = 0.0;
  std::complex<double> voltage;  // peak
  std::complex<double> current;  // peak, into the blocks it feeds
  /// Power into the blocks it feeds, W (Re(V conj I) / 2; not halved at
  /// 0 Hz).
  double power = 0.0;
};

/// A failure of the analysis, naming the block where there is one.
class RfError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class RfBudget final : public IKSysRFBudgetService {
 public:
  RfBudget() = default;
  RfBudget(const RfBudget&) = delete;
  RfBudget& operator=(const RfBudget&) = delete;

  /// Runs the analysis over `blocks` (as the engine hands them after a
  /// propagation), replacing the results of an earlier one; throws RfError.
  void Analyse(const std::vector<engine::RfBlockView>& blocks);
  /// Rows by connection (in the order of their ids), then frequency.
  const std::vector<RfBudgetRow>& Rows() const { return m_rows; }
  /// The source frequencies of the last analysis, ascending.
  const std::vector<double>& Frequencies() const { return m_frequencies; }

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override { return m_refs > 0 ? --m_refs : 0; }
  HRESULT Reserved3() override { return E_NOTIMPL; }
  HRESULT Reserved4() override { return E_NOTIMPL; }
  HRESULT Reserved5() override { return E_NOTIMPL; }
  HRESULT Reserved6() override { return E_NOTIMPL; }
  HRESULT GetNodeBudget(int32_t aliasId, const int32_t* context,
                        IKSysRFNodeBudget** budget) override;

 private:
  std::vector<RfBudgetRow> m_rows;
  std::vector<double> m_frequencies;
  std::map<int32_t, std::unique_ptr<RfNodeBudget>> m_budgets;  // by alias
  ULONG m_refs = 1;
};

}  // namespace zol::rf
