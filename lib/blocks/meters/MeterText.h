//===- MeterText.h - Text window lines of the error meters ------*- C++ -*-===//
//
// The statistics line the error meters print to the text window at a block
// or sweep end, apart from the meter state, so that its format can be held
// to values of any size.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <string>

#include "util/NumberFormat.h"

namespace zol::blocks {

/// "<swept value>\t[<blocks>\t]<rate>\t<errors>\t<samples>\n". `trialRows`
/// selects the trial-statistics form, which shows the completed `blocks`,
/// always shows the rate and, when `final`, ends with an empty line. The
/// sweep-statistics form shows the rate only once `errors` >= `rptErr`.
/// The rate is "N/A" without samples. Counts are printed in full decimal.
inline std::string StatisticsLine(double sweepValue, bool trialRows,
                                  int64_t blocks, int64_t errors,
                                  int64_t samples, int32_t rptErr, bool final) {
  std::string line = zol::util::FormatGeneral(sweepValue);
  line += '\t';
  if (trialRows) {
    line += std::to_string(blocks);
    line += '\t';
  }
  if (samples > 0 && (errors >= rptErr || trialRows)) {
    line += zol::util::FormatGeneral(static_cast<double>(errors) /
                                     static_cast<double>(samples));
    line += '\t';
  } else {
    line += "N/A\t";
  }
  line += std::to_string(errors);
  line += '\t';
  line += std::to_string(samples);
  line += '\n';
  if (trialRows && final) line += '\n';
  return line;
}

}  // namespace zol::blocks
