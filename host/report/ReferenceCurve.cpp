//===- ReferenceCurve.cpp - Theoretical error rates to plot beside results ===//
#include "report/ReferenceCurve.h"

#include <cmath>

namespace zol::report {

namespace {
// Takes Eb/N0 in dB and turns it into a linear ratio before the formula: 0 dB gives a ratio of 1,
// so the rate is 0.5 * erfc(1), about 0.079.
double BpskAwgn(double ebn0Db) {
  return 0.5 * std::erfc(std::sqrt(std::pow(10.0, ebn0Db / 10.0)));
}

// FindReferenceCurve hands out pointers into this table, which stay valid because it has static
// storage.
const ReferenceCurve kCurves[] = {
    {"bpsk-awgn", "1/2 erfc(sqrt(Eb/N0))",
     "\xC2\xBD\xC2\xB7"
     "erfc(\xE2\x88\x9A(Eb/N0))",
     &BpskAwgn},
};
}  // namespace

const ReferenceCurve* FindReferenceCurve(std::string_view name) {
  for (const ReferenceCurve& c : kCurves)
    if (name == c.name) return &c;
  return nullptr;
}

std::string ReferenceCurveNames() {
  std::string names;
  for (const ReferenceCurve& c : kCurves)
    names += (names.empty() ? "" : ", ") + std::string(c.name);
  return names;
}

}  // namespace zol::report
