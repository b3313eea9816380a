//===- ErrorRateReport.h - The files of one meter's results -----*- C++ -*-===//
//
// Writes a meter's summary into an output folder as <ID>.csv, <ID>.json and
// <ID>.svg, each replaced atomically.
//
// How to call (after a run, for every error-rate meter):
//   zol::report::ReportFiles files =
//       zol::report::WriteErrorRateReport(outDir, summary);  // throws
//   std::cout << zol::report::FormatTextTable(summary);
//
//===----------------------------------------------------------------------===//
#pragma once

#include <string>

#include "report/ErrorRateSummary.h"

namespace zol::report {

/// A meter ID made safe as a file name: letters, digits, '.', '-' and '_'
/// are kept, every other byte becomes '_'; an empty result becomes "meter"
/// and "." or ".." get "meter" in front, so an ID can never name a file
/// outside the output folder.
std::string ReportFileStem(const std::string& meterId);

struct ReportFiles {
  std::string csv;
  std::string json;
  std::string svg;
};

/// Writes the three files into the existing folder `dir`, synced to the
/// disk when `sync` (see WriteFileAtomically). Throws std::runtime_error on
/// the first file that cannot be written; the files written before it stay.
ReportFiles WriteErrorRateReport(const std::string& dir,
                                 const ErrorRateSummary& summary,
                                 bool sync = true);

}  // namespace zol::report
