//===- InterruptSignals.h - Ctrl-C, SIGTERM and SIGHUP during a run -*- C++
//-*-===//
//
// While an object of this class lives, the first SIGINT, SIGTERM or SIGHUP
// only sets Flag() to the signal's number (the engine then ends the run
// after the pass in progress) and says so on stderr; a second one ends
// the process at once with status 128 + its number, removing the results
// file being written, if any. SIGPIPE (stdout closed) ends the run the
// same way, once; later ones are ignored, so writes to stdout just fail.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <atomic>

namespace zol::cli {

class InterruptSignals {
 public:
  InterruptSignals();
  /// Puts the previous handlers back.
  ~InterruptSignals();
  InterruptSignals(const InterruptSignals&) = delete;
  InterruptSignals& operator=(const InterruptSignals&) = delete;

  /// The number of the first signal received; 0 while none came.
  const std::atomic<int>& Flag() const;
  int Signal() const { return Flag().load(); }
};

/// "SIGINT", "SIGTERM", "SIGHUP", "SIGPIPE" or "a signal".
const char* SignalName(int signal);

}  // namespace zol::cli
