//===- ErrorRateReport.cpp ------------------------------------------------===//
#include "report/ErrorRateReport.h"

#include <cctype>

#include "report/AtomicFile.h"
#include "report/SvgPlot.h"

namespace zol::report {

// Turns a meter ID into a file stem and writes the meter's CSV, JSON and SVG forms under it, in
// that order.
std::string ReportFileStem(const std::string& meterId) {
  std::string stem;
  for (char c : meterId) {
    const bool safe = std::isalnum(static_cast<unsigned char>(c)) || c == '.' ||
                      c == '-' || c == '_';
    // The 0x80 test holds whatever the locale's isalnum accepts, so a two-byte UTF-8 letter
    // becomes "__".
    stem += safe && static_cast<unsigned char>(c) < 0x80 ? c : '_';
  }
  if (stem.empty() || stem == "." || stem == "..") stem = "meter" + stem;
  return stem;
}

ReportFiles WriteErrorRateReport(const std::string& dir,
                                 const ErrorRateSummary& summary, bool sync) {
  // back() needs a non-empty string. An empty dir gives "./", and "out" gives "out/".
  std::string base = dir.empty() ? std::string(".") : dir;
  if (base.back() != '/') base += '/';
  base += ReportFileStem(summary.meterId);
  ReportFiles files{base + ".csv", base + ".json", base + ".svg"};
  WriteFileAtomically(files.csv, FormatCsv(summary), sync);
  WriteFileAtomically(files.json, FormatJson(summary), sync);
  WriteFileAtomically(files.svg, RenderErrorRateSvg(summary), sync);
  return files;
}

}  // namespace zol::report
