//===- RfBudgetTable.h - The RF budget as a table and as CSV ----*- C++ -*-===//
//
// One row per connection and frequency: the node (the output that drives
// it), the frequency, the peak voltage and current (magnitudes) and the
// power into the blocks it feeds in dBm (W for CSV as well).
//
//===----------------------------------------------------------------------===//
#pragma once

#include <string>
#include <vector>

#include "rf/RfBudget.h"

namespace zol::rf {

/// 10 log10(P / 1 mW); -inf for no power.
double PowerDbm(double watts);
/// Aligned columns for a terminal.
std::string BudgetTable(const std::vector<RfBudgetRow>& rows);
/// node,frequency_hz,voltage_v,current_a,power_w,power_dbm with a header
/// row; a node name with a comma or quote is quoted.
std::string BudgetCsv(const std::vector<RfBudgetRow>& rows);
/// Writes BudgetCsv as DIR/rf-budget.csv in one step (a failed write leaves
/// no half file); returns the path. Throws std::runtime_error.
std::string WriteBudgetCsv(const std::string& dir,
                           const std::vector<RfBudgetRow>& rows);

}  // namespace zol::rf
