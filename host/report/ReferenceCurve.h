//===- ReferenceCurve.h - Theoretical error rates to plot beside results -*- C++
//-*-===//
//
// A diagram may name, per meter, a curve the summary shows beside the
// measured points (metadata: {reference: {METER: NAME}}):
//
//   bpsk-awgn   coherent BPSK over AWGN, Pb = 1/2 erfc(sqrt(Eb/N0)), with
//               the swept value Eb/N0 in dB
//
//===----------------------------------------------------------------------===//
#pragma once

#include <string>
#include <string_view>

namespace zol::report {

struct ReferenceCurve {
  const char* name;
  /// The formula in plain text, and as the plot shows it.
  const char* formula;
  const char* displayFormula;
  /// The rate at a swept value.
  double (*rate)(double sweptValue);
};

/// The curve called `name`, or null.
const ReferenceCurve* FindReferenceCurve(std::string_view name);
/// The names there are, for messages ("bpsk-awgn").
std::string ReferenceCurveNames();

}  // namespace zol::report
