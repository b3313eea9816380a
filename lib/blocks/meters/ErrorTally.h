//===- ErrorTally.h - Error and sample counters of a sweep ------*- C++ -*-===//
//
// The counters of the error meters' pass loop and the rules that end a
// trial block or a sweep, apart from the register, text and file output
// that react to those ends. Unit() counts one compared unit; Run() counts
// a run of units of equal size at once and leaves exactly the state that
// as many Unit() calls would leave, so the meters can compare a pass's
// samples in a tight loop and account for them per run.
//
// Every count that grows with the run (errors, samples, blocks, the sample
// index) is 64-bit: a sweep point at an error rate of 1e-9 needs more than
// 2^32 samples. The rules stay 32-bit like the parameters they come from.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

namespace zol::blocks {

struct ErrorTally {
  static constexpr uint64_t kNoStop = UINT64_MAX;

  /// What the unit just counted ended.
  enum Event : int32_t {
    kNone,
    kDetected,   // MNERR reached and the sweep ends there (DETACT)
    kBlockFull,  // the trial block is complete (TBLKSZ or the stop sample)
  };

  // --- rules, fixed while counting ---
  int32_t tBlkSz = 1000;
  int32_t mnErr = 10;
  int32_t rptErr = 10;
  double publishThreshold = 0.0;
  /// The sample index at which the stop time is reached; kNoStop, which
  /// no sample index reaches, when there is no stop time.
  uint64_t stopSample = kNoStop;
  /// DETACT "Start next sweep": the sweep ends at the unit reaching MNERR
  /// once a block has completed.
  bool detectEndsSweep = false;

  // --- counters of the current sweep ---
  int64_t sweepErrors = 0;
  int64_t blockSamples = 0;
  int64_t sweepSamples = 0;
  int64_t completedBlocks = 0;
  /// Units examined in the sweep, ignored ones included.
  uint64_t sampleIndex = 0;
  int32_t ignoreRemaining = 0;
  /// Set by the first counted unit of a sweep.
  bool counted = false;
  /// The running (errors, samples) pair is due for publication with the
  /// values it had at its last qualifying unit.
  bool pendingPublish = false;
  int64_t pendingErrors = 0;
  int64_t pendingSamples = 0;

  /// Counts one unit of `count` samples holding `errors` errors.
  Event Unit(int32_t errors, int32_t count) {
    ++sampleIndex;
    if (ignoreRemaining > 0) {
      ignoreRemaining -= count;
      if (sampleIndex < stopSample) return kNone;
    }
    if (sweepSamples == 0 && count > 0) counted = true;
    sweepErrors += errors;
    blockSamples += count;
    sweepSamples += count;
    if ((count > 0 || errors > 0) && Publishes(sweepErrors, sweepSamples))
      Defer(sweepErrors, sweepSamples);
    if (detectEndsSweep && sweepErrors >= mnErr && completedBlocks > 0)
      return kDetected;
    if (blockSamples < tBlkSz && sampleIndex < stopSample) return kNone;
    return kBlockFull;
  }

  /// Units of `count` > 0 samples after which the block ends: the last of
  /// them fills the block or reaches the stop sample. At least 1.
  int64_t UnitsToBlockEnd(int32_t count) const {
    // After k units the block is full when blockSamples + k count >=
    // TBLKSZ, and at the stop sample when sampleIndex + k >= stopSample.
    int64_t toFull =
        blockSamples < tBlkSz ? (tBlkSz - blockSamples + count - 1) / count : 1;
    if (sampleIndex >= stopSample) return 1;
    // Compared unsigned: with no stop time the distance exceeds any block.
    uint64_t toStop = stopSample - sampleIndex;
    return toStop < static_cast<uint64_t>(toFull) ? static_cast<int64_t>(toStop)
                                                  : toFull;
  }

  /// Counts up to `n` units of `count` > 0 samples each, none of them
  /// ignored (ignoreRemaining <= 0), with 1 <= n <= UnitsToBlockEnd(count).
  /// `total` is the sum of their errors and errorsAt(i) gives the errors
  /// of unit i < n; it is called only where the running sums must be
  /// known unit by unit (the unit reaching MNERR, a deferred publication
  /// that falls inside the run). `used` receives the units counted: n, or
  /// fewer when the sweep ends at the unit reaching MNERR. Returns the
  /// event of the last unit counted.
  template <class ErrorsAt>
  Event Run(int64_t n, int32_t count, int64_t total, ErrorsAt&& errorsAt,
            int64_t& used) {
    const int64_t e0 = sweepErrors;
    const int64_t s0 = sweepSamples;
    if (s0 == 0) counted = true;
    Event event = n == UnitsToBlockEnd(count) ? kBlockFull : kNone;
    if (detectEndsSweep && completedBlocks > 0 && e0 + total >= mnErr) {
      // The running error sum only grows: the first unit that reaches
      // MNERR ends the sweep, before its block end is looked at.
      int64_t sum = 0;
      int64_t i = 0;
      for (;; ++i) {
        sum += errorsAt(i);
        if (e0 + sum >= mnErr) break;
      }
      n = i + 1;
      total = sum;
      event = kDetected;
    }
    used = n;
    sweepErrors = e0 + total;
    sweepSamples = s0 + n * count;
    blockSamples += n * count;
    sampleIndex += static_cast<uint64_t>(n);
    DeferLastPublication(n, count, s0, errorsAt);
    return event;
  }

  /// The publication rule of a unit with `count` > 0 that leaves the
  /// running sums at (errors, samples).
  bool Publishes(int64_t errors, int64_t samples) const {
    return errors > 0 &&
           ((rptErr > 0 && errors >= rptErr) ||
            static_cast<double>(errors) / static_cast<double>(samples) >=
                publishThreshold);
  }

 private:
  void Defer(int64_t errors, int64_t samples) {
    pendingPublish = true;
    pendingErrors = errors;
    pendingSamples = samples;
  }

  /// Defers the sums of the last of the `n` units just counted (unit i
  /// left samples s0 + (i + 1) count) that meets the publication rule, as
  /// Unit() would have; the counters hold the sums after unit n - 1.
  template <class ErrorsAt>
  void DeferLastPublication(int64_t n, int32_t count, int64_t s0,
                            ErrorsAt& errorsAt) {
    const int64_t eEnd = sweepErrors;
    if (Publishes(eEnd, sweepSamples)) {
      Defer(eEnd, sweepSamples);
      return;
    }
    // The error sum never exceeds eEnd inside the run, so the RPTERR part
    // of the rule fails throughout, and the rate part needs
    // errors / samples >= threshold. Every unit has errors <= eEnd and
    // samples >= s0 + count; division rounds monotonically, so when
    // eEnd / (s0 + count) falls short no unit of the run qualifies.
    if (eEnd <= 0 ||
        static_cast<double>(eEnd) / static_cast<double>(s0 + count) <
            publishThreshold)
      return;
    auto samplesAfter = [&](int64_t i) { return s0 + (i + 1) * count; };
    // Walk back over stretches of equal error sum: units lo..hi (lo the
    // stretch's erroneous unit, or 0) share the sum e. Within a stretch
    // the rate falls as the samples grow, so the units that qualify are a
    // leading part of it, found by bisection.
    int64_t e = eEnd;
    int64_t hi = n - 1;
    while (hi >= 0 && e > 0) {
      int64_t lo = hi;
      int64_t errorsLo = errorsAt(lo);
      while (lo > 0 && errorsLo == 0) errorsLo = errorsAt(--lo);
      if (Publishes(e, samplesAfter(hi))) {
        Defer(e, samplesAfter(hi));
        return;
      }
      if (Publishes(e, samplesAfter(lo))) {
        // Invariant: lo qualifies, hi does not.
        while (hi - lo > 1) {
          int64_t mid = lo + (hi - lo) / 2;
          if (Publishes(e, samplesAfter(mid)))
            lo = mid;
          else
            hi = mid;
        }
        Defer(e, samplesAfter(lo));
        return;
      }
      e -= errorsLo;
      hi = lo - 1;
    }
  }
};

}  // namespace zol::blocks
