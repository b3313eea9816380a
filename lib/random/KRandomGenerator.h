//===- KRandomGenerator.h - Uniform pseudo-random generators ----*- C++ -*-===//
//
// The family of uniform generators behind the random sources. A generator
// is seeded with up to a few 32-bit seeds and then yields doubles in
// [0, 1]; the same seeds always give the same sequence.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <memory>

class KRandomGenerator {
 public:
  KRandomGenerator() = default;
  KRandomGenerator(const KRandomGenerator&) = default;
  KRandomGenerator& operator=(const KRandomGenerator&) = default;
  virtual ~KRandomGenerator();

  /// A new generator of the same kind and parameters, in the same state:
  /// the clone continues the sequence where this one stands.
  virtual std::unique_ptr<KRandomGenerator> Clone() const = 0;
  /// Restarts the sequence from `seeds` (`count` may be 0 with null
  /// `seeds`); returns how many of the seeds the algorithm used.
  virtual int Seed(const int32_t* seeds, int count);
  /// The next value, in [0, 1]; each generator states its exact interval.
  virtual double Next() = 0;
  /// lo + Next() * (hi - lo).
  virtual double Uniform(double lo, double hi);
  /// An integer in [lo, hi]: floor of Uniform(lo, hi + 1), kept inside
  /// [lo, hi] when Next() returns exactly 1.0.
  virtual int32_t UniformInt(int32_t lo, int32_t hi);

 protected:
  /// `count` clamped to 0 when it is negative or `seeds` is null (the
  /// latter with a count above 0 is reported as a violated precondition).
  static int UsableSeedCount(const int32_t* seeds, int count);
};
