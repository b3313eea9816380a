//===- OctaveProcess.cpp - One octave-cli child and its pipes -------------===//
#include "automation/OctaveProcess.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <thread>
#include <vector>

#include "automation/OctaveLocator.h"
#include "automation/OctaveServerScript.h"

namespace zol::automation {

namespace {
// Slices of a wait, so that a child whose pipes are held open by its own
// children is still seen to stop.
constexpr int kPollSliceMs = 200;
// Requests collected beyond this are sent at once.
constexpr size_t kFlushBytes = 1 << 16;
constexpr double kStartSeconds = 60.0;
constexpr auto kInterruptGrace = std::chrono::milliseconds(500);
// After the host's interrupt, a command that is under way may still finish
// its pass within this time; one that does not is stopped.
constexpr auto kCommandGrace = std::chrono::milliseconds(1000);

// Process groups still running, killed when the host exits normally (the
// death signal covers every other ending).
std::set<pid_t>& LiveGroups() {
  static auto* groups = new std::set<pid_t>;
  return *groups;
}

void KillLiveGroups() {
  for (pid_t g : LiveGroups()) {
    kill(-g, SIGKILL);
    waitpid(g, nullptr, 0);  // no zombie left for the new parent to reap
  }
  LiveGroups().clear();
}

void RegisterExitKill() {
  static bool done = false;
  if (done) return;
  done = true;
  std::atexit(KillLiveGroups);
}

/// Blocks SIGPIPE while it lives, so that a write to a child that has gone
/// fails with EPIPE instead of ending the host; a SIGPIPE raised meanwhile
/// is taken back before the mask is restored.
class BrokenPipeGuard {
 public:
  BrokenPipeGuard() {
    sigemptyset(&m_pipe);
    sigaddset(&m_pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &m_pipe, &m_old);
  }
  ~BrokenPipeGuard() {
    if (m_broken) {
      timespec zero{0, 0};
      sigtimedwait(&m_pipe, nullptr, &zero);
    }
    pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
  }
  void Broken() { m_broken = true; }

 private:
  sigset_t m_pipe, m_old;
  bool m_broken = false;
};

std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

std::string SecondsText(double s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", s);
  return buf;
}

/// Writes the request loop into a fresh folder; "" on failure.
std::string WriteScriptFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp && *tmp ? tmp : "/tmp") + "/zolsim-octave-XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back(0);
  if (!mkdtemp(buf.data())) return "";
  const std::string folder = buf.data();
  std::ofstream out(folder + "/" + kServerFunction + ".m");
  out << kServerScript;
  out.close();
  if (!out) {
    rmdir(folder.c_str());
    return "";
  }
  return folder;
}

void RemoveScriptFolder(const std::string& folder) {
  if (folder.empty()) return;
  unlink((folder + "/" + kServerFunction + ".m").c_str());
  rmdir(folder.c_str());
}
}  // namespace

OctaveProcess::~OctaveProcess() { Stop(); }

bool OctaveProcess::BeginCall() {
  m_failure.clear();
  m_interruptedUntil.reset();
  m_timeoutSeconds = CallTimeoutSeconds(m_failure);
  if (!m_failure.empty()) return false;
  if (!Running() && !Start()) return false;
  m_deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(
                         std::chrono::duration<double>(m_timeoutSeconds));
  // What the host printed so far comes before what Octave prints.
  std::fflush(stdout);
  return true;
}

bool OctaveProcess::Start() {
  RegisterExitKill();
  const std::string program = FindOctave();
  if (program.empty()) {
    m_failure = "octave-cli could not be found";
    return false;
  }
  const std::string folder = WriteScriptFolder();
  if (folder.empty()) {
    m_failure = "could not write the Octave request loop to a temporary folder";
    return false;
  }
  int request[2], reply[2];
  if (pipe2(request, O_CLOEXEC) != 0) {
    RemoveScriptFolder(folder);
    m_failure = std::string("could not create a pipe: ") + strerror(errno);
    return false;
  }
  if (pipe2(reply, O_CLOEXEC) != 0) {
    close(request[0]);
    close(request[1]);
    RemoveScriptFolder(folder);
    m_failure = std::string("could not create a pipe: ") + strerror(errno);
    return false;
  }
  const std::string eval = "addpath(" + Quoted(folder) + "); " +
                           kServerFunction + "('/dev/fd/3', '/dev/fd/4');";
  std::vector<std::string> args = {
      program, "--quiet", "--no-history", "--no-window-system", "--eval", eval};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t parent = getpid();

  const pid_t pid = fork();
  if (pid == 0) {
    // Only async-signal-safe calls from here to exec.
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    // Move both ends above 4 first, so that neither dup2 overwrites the
    // other.
    int in = fcntl(request[0], F_DUPFD, 10);
    int out = fcntl(reply[1], F_DUPFD, 10);
    if (in < 0 || out < 0 || dup2(in, 3) < 0 || dup2(out, 4) < 0) _exit(127);
    int devnull = open("/dev/null", O_RDONLY);
    if (devnull >= 0) dup2(devnull, 0);
    for (int fd = 5; fd < 1024; ++fd) close(fd);
    signal(SIGPIPE, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(request[0]);
  close(reply[1]);
  if (pid < 0) {
    close(request[1]);
    close(reply[0]);
    RemoveScriptFolder(folder);
    m_failure = std::string("could not start octave-cli: ") + strerror(errno);
    return false;
  }
  setpgid(pid, pid);  // also from this side, so a signal sent at once lands
  LiveGroups().insert(pid);
  m_pid = pid;
  ++m_starts;
  m_requestFd = request[1];
  m_replyFd = reply[0];
  fcntl(m_requestFd, F_SETFL, O_NONBLOCK);
  fcntl(m_replyFd, F_SETFL, O_NONBLOCK);

  // The loop's first reply says it is ready; the script file can go then.
  m_deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                  std::chrono::duration<double>(std::max(
                                      kStartSeconds, m_timeoutSeconds)));
  double ready[4];
  const bool ok = Read(ready, sizeof ready);
  RemoveScriptFolder(folder);
  if (!ok) {
    m_failure = "octave-cli did not start: " + m_failure;
    return false;
  }
  return true;
}

bool OctaveProcess::Write(const void* data, size_t bytes) {
  if (!Running()) return false;
  // Requests collect until a reply is awaited, so that a put and the
  // command after it reach Octave in one write.
  auto* p = static_cast<const char*>(data);
  m_pending.insert(m_pending.end(), p, p + bytes);
  return m_pending.size() < kFlushBytes || Flush();
}

bool OctaveProcess::Flush() {
  BrokenPipeGuard guard;
  const char* p = m_pending.data();
  size_t bytes = m_pending.size();
  while (bytes > 0) {
    if (!Running()) return false;
    ssize_t n = write(m_requestFd, p, bytes);
    if (n > 0) {
      p += n;
      bytes -= static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      if (!WaitReady(m_requestFd, POLLOUT)) return false;
    } else {
      if (n < 0 && errno == EPIPE) guard.Broken();
      ReapStopped();
      return false;
    }
  }
  m_pending.clear();
  return true;
}

bool OctaveProcess::Read(void* data, size_t bytes) {
  if (!m_pending.empty() && !Flush()) return false;
  auto* p = static_cast<char*>(data);
  while (bytes > 0) {
    if (!Running()) return false;
    ssize_t n = read(m_replyFd, p, bytes);
    if (n > 0) {
      p += n;
      bytes -= static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      if (!WaitReady(m_replyFd, POLLIN)) return false;
    } else {
      ReapStopped();
      return false;
    }
  }
  return true;
}

bool OctaveProcess::WaitReady(int fd, short events) {
  for (;;) {
    const auto now = Clock::now();
    if (now >= m_deadline) {
      StopAfterDeadline();
      return false;
    }
    if (m_interruptedUntil && now >= *m_interruptedUntil) {
      StopAfterDeadline();
      m_failure = "Octave was interrupted";
      return false;
    }
    const auto end = m_interruptedUntil
                         ? std::min(m_deadline, *m_interruptedUntil)
                         : m_deadline;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - now) +
        std::chrono::milliseconds(1);
    const int slice =
        static_cast<int>(std::min<long long>(left.count(), kPollSliceMs));
    pollfd p{fd, events, 0};
    const int r = poll(&p, 1, slice);
    if (r > 0) {
      // A hang-up with data still waiting is read first; read() sees the
      // end after it.
      return true;
    }
    if (r < 0 && errno == EINTR) {
      // Only a signal with a handler breaks the wait: the host's interrupt
      // (Ctrl-C), which lets the pass in progress finish. The command gets
      // a short grace; a second interrupt ends the host at once.
      if (!m_interruptedUntil)
        m_interruptedUntil = Clock::now() + kCommandGrace;
      continue;
    }
    if (r < 0) {
      ReapStopped();
      return false;
    }
    int status = 0;
    if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
      LiveGroups().erase(m_pid);
      kill(-m_pid, SIGKILL);
      m_failure = "Octave stopped: " + ExitText(status);
      m_pid = -1;
      CloseAll();
      return false;
    }
  }
}

void OctaveProcess::StopAfterDeadline() {
  kill(-m_pid, SIGINT);
  int status = 0;
  bool gone = false;
  const auto until = Clock::now() + kInterruptGrace;
  while (Clock::now() < until) {
    if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
      gone = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(-m_pid, SIGKILL);
  if (!gone) waitpid(m_pid, &status, 0);
  LiveGroups().erase(m_pid);
  m_pid = -1;
  CloseAll();
  m_failure = "Octave did not finish within " + SecondsText(m_timeoutSeconds) +
              " s (ZOLSIM_OCTAVE_TIMEOUT) and was stopped";
}

void OctaveProcess::ReapStopped() {
  if (m_pid <= 0) return;
  int status = 0;
  // The pipe broke: the child has ended or is ending; give it a moment,
  // then make sure.
  const auto until = Clock::now() + std::chrono::milliseconds(300);
  bool gone = false;
  while (Clock::now() < until) {
    if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
      gone = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  kill(-m_pid, SIGKILL);
  if (!gone) waitpid(m_pid, &status, 0);
  LiveGroups().erase(m_pid);
  m_pid = -1;
  CloseAll();
  m_failure = "Octave stopped: " + ExitText(status);
}

std::string OctaveProcess::ExitText(int status) const {
  if (WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    const char* name = strsignal(sig);
    return "killed by signal " + std::to_string(sig) +
           (name ? std::string(" (") + name + ")" : std::string());
  }
  if (WIFEXITED(status))
    return "exited with status " + std::to_string(WEXITSTATUS(status));
  return "ended";
}

void OctaveProcess::Stop() {
  if (m_pid <= 0) {
    CloseAll();
    return;
  }
  if (!m_pending.empty()) {
    m_deadline = Clock::now() + std::chrono::seconds(1);
    Flush();
    if (m_pid <= 0) return;
  }
  // The end of the request stream ends the loop, and Octave with it.
  close(m_requestFd);
  m_requestFd = -1;
  int status = 0;
  bool gone = false;
  const auto until = Clock::now() + std::chrono::seconds(1);
  while (Clock::now() < until) {
    // Already reaped (the exit handler kills what is left) counts as gone.
    const pid_t w = waitpid(m_pid, &status, WNOHANG);
    if (w == m_pid || (w < 0 && errno == ECHILD)) {
      gone = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  kill(-m_pid, SIGKILL);
  if (!gone) waitpid(m_pid, &status, 0);
  LiveGroups().erase(m_pid);
  m_pid = -1;
  CloseAll();
}

void OctaveProcess::CloseAll() {
  m_pending.clear();
  if (m_requestFd >= 0) close(m_requestFd);
  if (m_replyFd >= 0) close(m_replyFd);
  m_requestFd = m_replyFd = -1;
}

}  // namespace zol::automation
