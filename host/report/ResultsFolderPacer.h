//===- ResultsFolderPacer.h - When a run rewrites its results -*- C++ -*-===//
//
// Paces the rewrites of the results folder during a run and holds back
// what the run shows until the points it speaks of are on disk. Every file
// grows with every point, so rewriting the folder after each point costs
// O(points²); the pacer writes a point at once unless the last write ended
// less than twice its own duration ago, which bounds the writes to a third
// of the run and leaves a finished point unwritten only that long. Output (the
// text window, messages, progress) that comes while a finished point is not yet
// written is held and shown, in order, right after the write that brings the
// folder up to date: a kill loses only points nobody was told about.
//
// How to call:
//   zol::report::ResultsFolderPacer pacer([&] { out.Write(...); });
//   pacer.Show([=] { print(text); });  // at once, or after the next write
//   pacer.PointDone();                 // a point merged: write when due
//   pacer.Tick();                      // now and then: write when due
//   pacer.CatchUp();                   // at the end: write, show the rest
//
//===----------------------------------------------------------------------===//
#pragma once

#include <functional>
#include <vector>

namespace zol::report {

class ResultsFolderPacer {
 public:
  /// Seconds on a monotonic clock.
  using Clock = std::function<double()>;

  /// After a failed write, the time before the next try.
  static constexpr double kRetryGap = 0.1;

  /// `write` replaces the folder's files with every point finished so far
  /// (and throws when it cannot); `now` is the steady clock unless given.
  explicit ResultsFolderPacer(std::function<void()> write, Clock now = {});

  /// Runs `show` now when the folder holds every finished point, else after
  /// the write that brings it up to date (in the order given).
  void Show(std::function<void()> show);

  /// A point finished and was merged into what `write` writes: writes now
  /// when due, else later. Throws what `write` throws.
  void PointDone();

  /// Writes when a finished point waits and its write is due. A failed write
  /// is not thrown: the output stays held and PointDone or CatchUp try
  /// again.
  void Tick();

  /// Writes now when a finished point waits, then shows everything held,
  /// also when the write failed (the run's final write reports that).
  void CatchUp();

  /// A finished point is not written yet (output is being held).
  bool Behind() const { return m_behind; }

 private:
  void WriteNow();
  void ShowHeld();

  std::function<void()> m_write;
  Clock m_now;
  std::vector<std::function<void()>> m_held;
  bool m_behind = false;
  double m_due = 0;  // earliest time of the next write
};

}  // namespace zol::report
