//===- OctaveProcess.h - One octave-cli child and its pipes ------*- C++
//-*-===//
//
// The child runs the request loop of OctaveServerScript.h, reading requests
// on its fd 3 and writing replies on its fd 4; its stdout and stderr are
// the host's, so what Octave prints reaches the text window. It runs in a
// process group of its own (a Ctrl-C at the terminal reaches the host
// only) and is killed when the host thread that started it ends.
//
// Every call has a deadline (CallTimeoutSeconds). Past it the child is
// interrupted, killed half a second later if it is still there, and the
// call fails; so does a call during which the child stops. A stopped child
// is started again by the next call (with an empty workspace).
//
//===----------------------------------------------------------------------===//
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace zol::automation {

class OctaveProcess {
 public:
  OctaveProcess() = default;
  OctaveProcess(const OctaveProcess&) = delete;
  OctaveProcess& operator=(const OctaveProcess&) = delete;
  /// Stops the child.
  ~OctaveProcess();

  /// Starts the child when it is not running and sets the deadline of a
  /// new call; false with Failure() when it cannot be started.
  bool BeginCall();
  /// Queues request bytes; they are sent before the next Read (or once
  /// they grow large). False with Failure() when the deadline passes or
  /// the child stops.
  bool Write(const void* data, size_t bytes);
  bool Read(void* data, size_t bytes);
  /// Why the last call failed.
  const std::string& Failure() const { return m_failure; }
  /// Asks the loop to end and waits a second for it, then kills it.
  void Stop();
  bool Running() const { return m_pid > 0; }
  pid_t Pid() const { return m_pid; }
  /// How many children were started; a new one knows nothing of the
  /// requests sent to the last.
  unsigned Starts() const { return m_starts; }

 private:
  using Clock = std::chrono::steady_clock;
  bool Start();
  bool Flush();
  /// Waits until `fd` is ready for `events`; false (with the child dealt
  /// with) on the deadline or when the child has stopped.
  bool WaitReady(int fd, short events);
  /// Interrupts, then kills, the child after a missed deadline.
  void StopAfterDeadline();
  /// The child has gone (or its pipes broke): reap it and say how it ended.
  void ReapStopped();
  void CloseAll();
  std::string ExitText(int status) const;

  pid_t m_pid = -1;
  unsigned m_starts = 0;
  int m_requestFd = -1;
  int m_replyFd = -1;
  Clock::time_point m_deadline{};
  /// Set by the host's interrupt: the end of the running command's grace.
  std::optional<Clock::time_point> m_interruptedUntil;
  double m_timeoutSeconds = 0.0;
  std::string m_failure;
  std::vector<char> m_pending;
};

}  // namespace zol::automation
