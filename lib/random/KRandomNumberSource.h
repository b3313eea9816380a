//===- KRandomNumberSource.h - Values from a chosen generator -*- C++ -*-===//
//
// The random sources draw through one of these: it owns the active
// generator, remembers the last seeds so every run can restart the same
// sequence, and maps the generator's [0, 1] output onto [lower, upper] or
// onto `levels` equally spaced values. A source given no seeds takes the
// next value of a process-wide counter (1, 2, ...) as its single seed.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <complex>
#include <cstdint>
#include <memory>
#include <vector>

#include "random/KWHRandomGenerator.h"

/// Values of the RNG parameter, in choice order.
enum KRngType : int32_t {
  RNG_Auto = 0,                     // "Auto": the Wichmann-Hill generator
  RNG_WichmannHill = 1,             // "Wichmann-Hill, Shuffling"
  RNG_MinimalStandard = 2,          // "Minimal Standard LCG"
  RNG_ShuffledMinimalStandard = 3,  // "Shuffled Minimal Standard LCG"
};

class KRandomNumberSource {
 public:
  /// Starts with the built-in Wichmann-Hill generator, then SetRange and
  /// SetSeeds with the given values (`count` 0 takes an automatic seed).
  KRandomNumberSource(double lowerBound, double upperBound, int32_t levels,
                      const int32_t* seeds, int count);
  KRandomNumberSource(const KRandomNumberSource&) = delete;
  KRandomNumberSource& operator=(const KRandomNumberSource&) = delete;
  virtual ~KRandomNumberSource();

  /// Stores the bounds and levels (0: continuous), then Reseed.
  virtual void SetRange(double lowerBound, double upperBound, int32_t levels);
  /// Stores the seeds (with `count` 0 the next automatic seed) and seeds the
  /// active generator; returns how many seeds it used. Then Reseed.
  virtual int SetSeeds(const int32_t* seeds, int count);
  /// Restarts the active generator from the stored seeds.
  virtual void Reseed();
  /// u from the generator, quantised to floor(u levels) / levels when
  /// levels > 0, then lower + u (upper - lower); with both bounds unlimited
  /// (-DBL_MAX, DBL_MAX), (2u - 1) DBL_MAX.
  virtual double NextValue();
  /// Real part from one NextValue, imaginary part from the next.
  virtual std::complex<double> NextComplex();

  /// Switches the algorithm (a KRngType value) and reseeds it with the
  /// stored seeds; false for an unknown value, which changes nothing.
  bool SelectGenerator(int32_t rngType);

  double LowerBound() const { return m_lowerBound; }
  double UpperBound() const { return m_upperBound; }
  int32_t Levels() const { return m_levels; }
  const std::vector<int32_t>& Seeds() const { return m_seeds; }
  const KRandomGenerator& Generator() const { return *m_active; }

 private:
  KWHRandomGenerator m_default{0, 0, 0, 0};
  std::unique_ptr<KRandomGenerator> m_owned;  // null while m_default is used
  KRandomGenerator* m_active = &m_default;
  double m_lowerBound = 0.0;
  double m_upperBound = 1.0;
  int32_t m_levels = 0;
  std::vector<int32_t> m_seeds;
};
