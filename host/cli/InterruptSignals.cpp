//===- InterruptSignals.cpp -----------------------------------------------===//
#include "cli/InterruptSignals.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "report/AtomicFile.h"

namespace zol::cli {
namespace {

// SIGPIPE: the reader of stdout went away (`zolsim run ... | head`).
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
// Taken from the array, so a signal added to the list also gets its slot in s_previous and its
// turn in both loops.
constexpr size_t kCount = sizeof kSignals / sizeof kSignals[0];

// 0 means that no signal came, which works because signal numbers start at 1. Atomic, as the
// handler writes it while other code reads it.
std::atomic<int> s_received{0};
bool s_terminal = false;
struct sigaction s_previous[kCount];

// Uses write() because the handler may interrupt any code, and stdio is not async-signal-safe.
void Say(const char* text) {
  ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
  (void)ignored;
}

void OnSignal(int signal) {
  int none = 0;
  // The exchange succeeds only while the value is 0, so one signal alone counts as the first and
  // its number is never overwritten.
  if (s_received.compare_exchange_strong(none, signal)) {
    // Returns to the start of the line and erases it, so the message does not run into text
    // already there.
    if (s_terminal) Say("\r\033[K");
    Say(signal == SIGPIPE
            ? "zolsim: stdout was closed: finishing the pass in progress and "
              "keeping the results\n"
            : "zolsim: interrupted: finishing the pass in progress and "
              "keeping the results (interrupt again to stop at once)\n");
    return;
  }
  // Every later write to the closed stdout raises it again: that is no
  // second interrupt (the write fails with EPIPE).
  if (signal == SIGPIPE) return;
  // Must come before _exit, which runs no destructors or exit handlers. The status uses the stored
  // first signal: SIGINT (2) gives 130.
  report::RemovePendingTemporary();
  ::_exit(128 + s_received.load());
}

}  // namespace

InterruptSignals::InterruptSignals() {
  // Reset before the handlers go in, so that a signal from an earlier run does not count and a new
  // one is not lost.
  s_received = 0;
  s_terminal = ::isatty(STDERR_FILENO);
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // Blocks all four signals while the handler runs, so that it is not interrupted by another of
  // them.
  for (int s : kSignals) sigaddset(&action.sa_mask, s);
  // System calls that can be restarted resume after the handler and do not fail with EINTR.
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < kCount; ++i)
    ::sigaction(kSignals[i], &action, &s_previous[i]);
}

InterruptSignals::~InterruptSignals() {
  // Uses the same index as the constructor. The saved actions are shared statics, so only one
  // object may live at a time.
  for (size_t i = 0; i < kCount; ++i)
    ::sigaction(kSignals[i], &s_previous[i], nullptr);
}

const std::atomic<int>& InterruptSignals::Flag() const { return s_received; }

const char* SignalName(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    case SIGPIPE:
      return "SIGPIPE";
    default:
      return "a signal";
  }
}

}  // namespace zol::cli
