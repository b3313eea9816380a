//===- WorkerPool.cpp - Sweep points in worker processes ------------------===//
#include "parallel/WorkerPool.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <optional>

namespace zol::parallel {
namespace {

/// Frames a worker sends: kind, payload length, payload.
enum class Frame : uint64_t {
  Size = 1,  // the sweep's number of points, before the set-up
  Prologue,
  Begin,
  Progress,
  Done,
  End,
  Interrupted  // a point an interrupt ended, after Cleanup
};

/// Sent to the workers with the interrupt, to break what they wait for.
constexpr int kWakeSignal = SIGUSR1;

/// Shared by the parent and every worker (an anonymous shared mapping).
struct SharedCounters {
  std::atomic<int> nextClaim{0};    // index into the selected points
  std::atomic<int> limit{INT_MAX};  // no point after it begins
  /// Set by the parent on Ctrl-C: each worker ends its point after the
  /// pass in progress, as one process would.
  std::atomic<int> interrupt{0};
};
static_assert(std::atomic<int>::is_always_lock_free);

void WriteAll(int fd, const std::string& bytes) {
  size_t at = 0;
  while (at < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) _exit(3);  // the parent is gone
    at += static_cast<size_t>(n);
  }
}

void Send(int fd, Frame kind, const ByteWriter& payload) {
  ByteWriter head;
  head.U64(static_cast<uint64_t>(kind));
  head.U64(payload.Bytes().size());
  WriteAll(fd, head.Bytes() + payload.Bytes());
}

/// The data sets of points not in `run`, by register and point.
using ForeignSets = std::map<std::pair<std::string, int>, std::string>;
ForeignSets Foreign(const std::vector<engine::RegisterData>& regs,
                    const std::vector<int>& run) {
  ForeignSets out;
  for (const auto& r : regs)
    for (const auto& s : r.sets)
      if (std::find(run.begin(), run.end(), s.index) == run.end())
        out[{r.id, s.index}] = SetBytes(s);
  return out;
}

/// The first data set that differs between two snapshots, as a problem.
std::string Changed(const ForeignSets& before, const ForeignSets& after,
                    int point) {
  for (const auto& [key, bytes] : after) {
    auto it = before.find(key);
    if (it == before.end() || it->second != bytes)
      return "register " + key.first + " got data for sweep point " +
             std::to_string(key.second) + " while sweep point " +
             (point >= 0 ? std::to_string(point) : std::string("none")) +
             " ran: its block carries data across sweep points";
  }
  return "";
}

/// What the workers of one round take: the selection resolved against
/// the sweep once its size is known, or a list the parent gives; and the
/// stop time the first point each worker runs begins with, when the round
/// runs points again whose first one began with another.
struct Round {
  const PointSelection* selection = nullptr;
  std::optional<std::vector<int>> points;
  std::optional<std::optional<double>> stopTime;
};

/// The worker: runs the diagram, taking points from the shared counter,
/// and reports over `fd`. Never returns.
[[noreturn]] void WorkerMain(int fd, const diagram::Diagram& d,
                             const engine::RunOptions& parent,
                             SharedCounters* shared, const Round& round,
                             pid_t parentPid) {
  // The parent decides what an interrupt stops and tells the workers
  // through `shared`; a signal to the whole process group (Ctrl-C on a
  // terminal, a batch system's SIGTERM) reaches the parent too. A worker
  // never outlives the parent.
  std::signal(SIGINT, SIG_IGN);
  std::signal(SIGHUP, SIG_IGN);
  std::signal(SIGTERM, SIG_IGN);
  std::signal(SIGPIPE, SIG_DFL);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parentPid) _exit(3);  // it died before prctl
  // kWakeSignal breaks a blocking wait (an Octave command), as Ctrl-C does
  // in one process; the parent blocked it around fork.
  struct sigaction wake {};
  wake.sa_handler = [](int) {};
  sigemptyset(&wake.sa_mask);
  wake.sa_flags = SA_RESTART;
  sigaction(kWakeSignal, &wake, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, kWakeSignal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  std::vector<OutputEvent> events;
  std::vector<int> chosen = round.points.value_or(std::vector<int>()), run;
  bool prologueSent = false;
  std::optional<double> beganWith;  // the stop time of the point running
  int claimed = -1, lastBegun = -1, lastDone = -1, lastInterrupted = -1;
  ForeignSets foreign;
  std::string problem;
  // The engine reports progress after every point's last pass and never in
  // Cleanup: the events before the last report are the point's own.
  size_t pointEvents = 0;
  uint64_t progressPasses = 0, progressSamples = 0, donePasses = 0;

  engine::RunOptions o = parent;
  o.distribute = nullptr;
  o.interrupt = &shared->interrupt;
  PointRecord pending;
  o.onText = [&](const std::string& t) { events.push_back({false, t, {}}); };
  o.onMessage = [&](const engine::Message& m) {
    events.push_back({true, "", m});
  };
  o.onProgress = [&](const engine::Progress& p) {
    pointEvents = events.size();
    progressPasses = p.passes;
    progressSamples = p.samples;
    ByteWriter w;
    w.U64(p.samples);
    w.U64(p.passes);
    Send(fd, Frame::Progress, w);
  };
  o.onSweepSize = [&](int points) {
    std::string error;
    if (!round.points) chosen = round.selection->Resolve(points, &error);
    ByteWriter w;
    w.I64(points);
    Send(fd, Frame::Size, w);
  };
  o.runPoint = [&](const engine::PointStart& ps) {
    const int k = ps.point;
    if (!prologueSent) {
      ByteWriter w;
      w.Bool(ps.stopTime->has_value());
      w.F64(ps.stopTime->value_or(0.0));
      Encode(w, events);
      events.clear();
      Send(fd, Frame::Prologue, w);
      prologueSent = true;
    }
    while (claimed < k) {
      int i = shared->nextClaim.fetch_add(1);
      claimed = i < static_cast<int>(chosen.size()) ? chosen[i] : INT_MAX;
    }
    if (claimed != k) return false;
    if (k > shared->limit.load()) {
      claimed = INT_MAX;
      return false;
    }
    if (run.empty() && round.stopTime) *ps.stopTime = *round.stopTime;
    beganWith = *ps.stopTime;
    lastBegun = k;
    run.push_back(k);
    foreign = Foreign(*ps.registers, run);
    ByteWriter w;
    w.I64(k);
    Send(fd, Frame::Begin, w);
    return true;
  };
  o.onPointEnd = [&](const engine::PointEnd& p) {
    pending = PointRecord();
    pending.point = p.point;
    pending.more = p.more;
    pending.passes = p.passes;
    pending.samples = p.samples;
    pending.events = std::move(events);
    pending.stopBefore = beganWith;
    pending.stopAfter = p.stopTime;
    events.clear();
    donePasses += p.passes;
    lastDone = p.point;
    ForeignSets now = Foreign(*p.registers, run);
    if (problem.empty()) problem = Changed(foreign, now, p.point);
    foreign = std::move(now);
  };
  o.onPointDone = [&](const engine::PointRecord& p) {
    if (p.interrupted) {
      // The point as far as it ran; what Cleanup printed goes with End.
      PointRecord cut;
      cut.point = p.point;
      cut.more = false;
      cut.passes = progressPasses - donePasses;
      cut.samples = progressSamples;
      const auto split = events.begin() + static_cast<long>(pointEvents);
      cut.events.assign(events.begin(), split);
      events.erase(events.begin(), split);
      cut.registers = p.registers;
      cut.connections = p.connections;
      cut.stopBefore = cut.stopAfter = beganWith;
      ByteWriter w;
      Encode(w, cut);
      Send(fd, Frame::Interrupted, w);
      lastInterrupted = p.point;
      return;
    }
    pending.registers = p.registers;
    pending.connections = p.connections;
    ByteWriter w;
    Encode(w, pending);
    Send(fd, Frame::Done, w);
  };

  engine::Simulator sim(d, o);
  engine::RunResult result = sim.Run();
  WorkerEnd e;
  e.lastPoint = lastBegun;
  e.endedInPoint =
      lastBegun >= 0 && lastBegun != lastDone && lastBegun != lastInterrupted;
  e.pointsRun = run;
  e.events = std::move(events);
  e.status = result.status;
  e.error = result.error;
  e.failedSettingUp = result.failedSettingUp;
  e.passes = result.passes;
  for (const auto& reg : sim.Registers()) {
    engine::RegisterData c = reg;
    c.sets.clear();
    for (const auto& s : reg.sets)
      if (std::find(run.begin(), run.end(), s.index) != run.end())
        c.sets.push_back(s);
    e.registers.push_back(std::move(c));
  }
  if (problem.empty() && lastBegun >= 0)
    problem = Changed(foreign, Foreign(sim.Registers(), run), lastBegun);
  e.problem = problem;
  e.connections = sim.Connections();
  e.filesWritten = result.filesWritten;
  ByteWriter w;
  Encode(w, e);
  Send(fd, Frame::End, w);
  close(fd);
  _exit(0);
}

struct Worker {
  pid_t pid = -1;
  int fd = -1;
  std::string buffer;
  int current = -1;  // the point it is running
  uint64_t pointSamples = 0;
  bool ended = false;    // its End arrived
  bool stopped = false;  // the pool stopped it
};

std::string ExitText(int status) {
  if (WIFSIGNALED(status))
    return std::string("killed by signal ") + std::to_string(WTERMSIG(status)) +
           " (" + strsignal(WTERMSIG(status)) + ")";
  if (WIFEXITED(status))
    return "exited with status " + std::to_string(WEXITSTATUS(status)) +
           " before reporting";
  return "ended";
}

}  // namespace

int UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0)
    return std::max(1, CPU_COUNT(&set));
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int>(n) : 1;
}

WorkerPool::WorkerPool(const diagram::Diagram& d,
                       const engine::RunOptions& options, int jobs,
                       PointSelection selection)
    : m_diagram(d),
      m_options(options),
      m_jobs(std::max(1, jobs)),
      m_selection(std::move(selection)) {}

PoolOutcome WorkerPool::Run(
    const std::function<void(const std::vector<OutputEvent>&)>& onEvents,
    const std::function<void(const std::vector<const PointRecord*>&,
                             const SweepRecords&)>& onPoints) {
  PoolOutcome out;
  SweepRecords& rec = out.records;
  void* mem = mmap(nullptr, sizeof(SharedCounters), PROT_READ | PROT_WRITE,
                   MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (mem == MAP_FAILED)
    throw std::runtime_error(std::string("cannot share memory with workers: ") +
                             std::strerror(errno));
  auto* shared = new (mem) SharedCounters;
  const pid_t self = getpid();

  auto interrupted = [&] {
    return m_options.interrupt && m_options.interrupt->load() != 0;
  };

  std::deque<Worker> workers;  // references stay valid as it grows
  Round round;
  round.selection = &m_selection;
  if (m_startStopTime) round.stopTime = *m_startStopTime;
  // Whether the points run are consecutive from a known start, so that the
  // stop time each began with can be checked against one process.
  const bool checkChain = m_selection.All() || m_startStopTime.has_value();
  auto chainStart = [&] {
    return m_startStopTime ? *m_startStopTime : rec.stopAtStart;
  };
  auto start = [&] {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
      throw std::runtime_error(std::string("cannot start a worker: ") +
                               std::strerror(errno));
    std::fflush(stdout);
    std::fflush(stderr);
    sigset_t wake, before;
    sigemptyset(&wake);
    sigaddset(&wake, kWakeSignal);
    sigprocmask(SIG_BLOCK, &wake, &before);
    pid_t pid = fork();
    if (pid != 0) sigprocmask(SIG_SETMASK, &before, nullptr);
    if (pid < 0) {
      close(fds[0]);
      close(fds[1]);
      throw std::runtime_error(std::string("cannot start a worker: ") +
                               std::strerror(errno));
    }
    if (pid == 0) {
      close(fds[0]);
      for (const Worker& w : workers)
        if (w.fd >= 0) close(w.fd);
      WorkerMain(fds[1], m_diagram, m_options, shared, round, self);
    }
    close(fds[1]);
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    Worker w;
    w.pid = pid;
    w.fd = fds[0];
    workers.push_back(std::move(w));
  };

  bool sized = false;       // the sweep's size arrived
  size_t nextToShow = 0;    // index into out.selected
  int runEndsAt = INT_MAX;  // the first point that ended the run
  bool showing = true;
  std::optional<double> shownStop;  // the stop time the last shown ended with
  auto showReady = [&] {
    if (!rec.prologue) return;
    while (showing && nextToShow < out.selected.size()) {
      auto it = rec.done.find(out.selected[nextToShow]);
      if (it == rec.done.end()) break;
      // A point that began with another stop time is run again.
      const auto expect = nextToShow == 0 ? chainStart() : shownStop;
      if (checkChain && it->second.stopBefore != expect) break;
      shownStop = it->second.stopAfter;
      onEvents(it->second.events);
      ++nextToShow;
      if (!it->second.more) showing = false;
    }
  };
  // No point after `k` is to run: stop the workers already past it.
  auto endAt = [&](int k) {
    if (k < shared->limit.load()) shared->limit.store(k);
    for (Worker& w : workers)
      if (w.fd >= 0 && !w.ended && w.current > k) {
        kill(w.pid, SIGKILL);
        w.stopped = true;
      }
  };

  std::vector<int> arrived;  // points finished since the last onPoints
  auto keepArrived = [&] {
    std::vector<const PointRecord*> batch;
    for (int k : arrived)
      if (k <= runEndsAt) batch.push_back(&rec.done.at(k));
    arrived.clear();
    if (!batch.empty()) onPoints(batch, rec);
  };

  auto handle = [&](Worker& w, Frame kind, ByteReader& r) {
    switch (kind) {
      case Frame::Size: {
        // Every worker sets the run up at once: the others start as soon
        // as the first knows how many points there are.
        int points = static_cast<int>(r.I64());
        if (sized) break;
        sized = true;
        rec.points = points;
        out.selected = m_selection.Resolve(points, &out.selectionError);
        if (!out.selectionError.empty()) {
          endAt(-1);
          break;
        }
        int want = std::min<int>(m_jobs, static_cast<int>(out.selected.size()));
        while (static_cast<int>(workers.size()) < want && !interrupted())
          start();
        break;
      }
      case Frame::Prologue: {
        const bool hasStop = r.Bool();
        const double stop = r.F64();
        std::vector<OutputEvent> events;
        Decode(r, events);
        if (rec.prologue || !out.selectionError.empty()) break;
        rec.prologue = std::move(events);
        if (hasStop) rec.stopAtStart = stop;
        onEvents(*rec.prologue);
        showReady();
        break;
      }
      case Frame::Begin:
        w.current = static_cast<int>(r.I64());
        w.pointSamples = 0;
        break;
      case Frame::Progress:
        w.pointSamples = r.U64();
        break;
      case Frame::Done: {
        PointRecord p;
        Decode(r, p);
        w.current = -1;
        w.pointSamples = 0;
        int k = p.point;
        bool more = p.more;
        rec.done[k] = std::move(p);
        if (!more) {
          endAt(k);
          runEndsAt = std::min(runEndsAt, k);
        }
        // Kept (then shown) at the end of this round, whichever points are
        // still running before it.
        arrived.push_back(k);
        break;
      }
      case Frame::Interrupted: {
        PointRecord p;
        Decode(r, p);
        w.current = -1;
        w.pointSamples = 0;
        int k = p.point;
        rec.interrupted[k] = std::move(p);
        break;
      }
      case Frame::End: {
        WorkerEnd e;
        Decode(r, e);
        w.ended = true;
        if (e.endedInPoint) endAt(e.lastPoint);
        rec.ends.push_back(std::move(e));
        break;
      }
    }
  };

  auto progressAt = std::chrono::steady_clock::now();
  const auto began = progressAt;
  auto report = [&] {
    if (!m_options.onProgress) return;
    auto now = std::chrono::steady_clock::now();
    if (std::chrono::duration<double>(now - progressAt).count() <
        m_options.progressInterval)
      return;
    progressAt = now;
    engine::Progress p;
    p.sweepPoints = static_cast<int>(out.selected.size());
    p.pointsDone = static_cast<int>(rec.done.size());
    p.sweepPoint = p.pointsDone;
    for (const auto& [k, d] : rec.done) {
      p.runSamples += d.samples;
      p.passes += d.passes;
    }
    for (const Worker& w : workers)
      if (w.fd >= 0) {
        ++p.workers;
        p.runSamples += w.pointSamples;
      }
    p.samples = p.runSamples;
    p.elapsed = std::chrono::duration<double>(now - began).count();
    m_options.onProgress(p);
  };

  // A block that set the stop time in a point (SetStopTime) set it for
  // every later point in one process, but not in the workers that did not
  // run that point: the points from the first that began with another
  // stop time than one process would give it run again, in a new round of
  // workers whose first point begins with the right one.
  auto nextRound = [&] {
    if (!checkChain || out.interrupted || !out.deadWorkers.empty() ||
        !out.selectionError.empty() || !rec.prologue)
      return false;
    const int f = FirstPointWithOtherStopTime(rec, out.selected, chainStart());
    if (f < 0) return false;
    std::optional<double> at = chainStart();
    std::vector<int> again;
    for (int k : out.selected)
      if (k >= f)
        again.push_back(k);
      else
        at = rec.done.at(k).stopAfter;
    for (auto* m : {&rec.done, &rec.interrupted})
      for (auto it = m->lower_bound(f); it != m->end();) it = m->erase(it);
    rec.ends.erase(
        std::remove_if(rec.ends.begin(), rec.ends.end(),
                       [&](const WorkerEnd& e) { return e.lastPoint >= f; }),
        rec.ends.end());
    round.points = again;
    round.stopTime = at;
    shared->nextClaim.store(0);
    shared->limit.store(INT_MAX);
    runEndsAt = INT_MAX;
    const int want = std::min<int>(m_jobs, static_cast<int>(again.size()));
    for (int i = 0; i < want && !interrupted(); ++i) start();
    return true;
  };

  try {
    start();
    for (;;) {
      if (interrupted() && !out.interrupted) {
        // No new point starts; each worker ends its point after the pass
        // in progress, runs Cleanup and reports the point as interrupted.
        out.interrupted = true;
        shared->limit.store(-1);
        shared->interrupt.store(m_options.interrupt->load());
        for (Worker& w : workers)
          if (w.fd >= 0 && !w.ended) kill(w.pid, kWakeSignal);
      }
      std::vector<pollfd> fds;
      std::vector<Worker*> owners;
      for (Worker& w : workers)
        if (w.fd >= 0) {
          fds.push_back({w.fd, POLLIN, 0});
          owners.push_back(&w);
        }
      if (fds.empty() && !nextRound()) break;
      if (fds.empty()) continue;
      int n = poll(fds.data(), fds.size(), 100);
      if (n < 0 && errno != EINTR)
        throw std::runtime_error(std::string("cannot watch the workers: ") +
                                 std::strerror(errno));
      for (size_t i = 0; n > 0 && i < fds.size(); ++i) {
        if (!fds[i].revents) continue;
        Worker& w = *owners[i];
        char buf[1 << 16];
        ssize_t got = read(w.fd, buf, sizeof buf);
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (got > 0) {
          w.buffer.append(buf, static_cast<size_t>(got));
          for (;;) {
            if (w.buffer.size() < 16) break;
            ByteReader head(std::string_view(w.buffer).substr(0, 16));
            uint64_t kind = head.U64(), length = head.U64();
            if (w.buffer.size() - 16 < length) break;
            ByteReader body(std::string_view(w.buffer).substr(16, length));
            handle(w, static_cast<Frame>(kind), body);
            w.buffer.erase(0, 16 + length);
          }
          continue;
        }
        // The worker closed its end: it finished or died.
        close(w.fd);
        w.fd = -1;
        int status = 0;
        while (waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (!w.ended && !w.stopped) {
          std::string what = w.current >= 0 ? "running sweep point " +
                                                  std::to_string(w.current)
                                            : "setting the run up";
          out.deadWorkers.push_back("worker process " + std::to_string(w.pid) +
                                    " " + what + " died: " + ExitText(status));
          // No new point starts; the points running finish.
          shared->limit.store(-1);
        }
      }
      // Every point that arrived in this round, kept at once: a results
      // folder rewritten per point would cost a sweep of many short points
      // more than its points.
      keepArrived();
      showReady();
      report();
    }
  } catch (...) {
    for (Worker& w : workers)
      if (w.fd >= 0) {
        kill(w.pid, SIGKILL);
        close(w.fd);
        waitpid(w.pid, nullptr, 0);
      }
    munmap(mem, sizeof(SharedCounters));
    throw;
  }
  munmap(mem, sizeof(SharedCounters));
  return out;
}

}  // namespace zol::parallel
