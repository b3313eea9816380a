//===- WorkerFailureTest.cpp - A dead worker and Ctrl-C -------------------===//
//
// The slow fixture's eight points take a few hundred milliseconds each, so
// a worker can be killed, or the run interrupted, while points run.
//
//===----------------------------------------------------------------------===//
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "parallel/ZolsimProcess.h"

namespace {

namespace fs = std::filesystem;
using zol::testing::Outcome;
using zol::testing::ZolsimProcess;

/// Waits until `done` holds, for at most a minute however loaded the
/// machine is; whether it held.
bool WaitUntil(const std::function<bool()>& done) {
  const auto bound = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!done()) {
    if (std::chrono::steady_clock::now() > bound) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

/// The processor time `pid` has used, in clock ticks (-1 once it is gone).
long CpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return -1;
  // Fields after the command name, which is in parentheses: state is
  // the first, user and system time the 12th and 13th.
  std::istringstream rest(stat.substr(stat.rfind(')') + 2));
  std::string field;
  for (int i = 0; i < 11; ++i) rest >> field;
  long user = 0, system = 0;
  rest >> user >> system;
  return rest ? user + system : -1;
}

/// Whether `pid` has ended (a zombie not yet reaped by init counts).
bool Gone(pid_t pid) {
  if (::kill(pid, 0) != 0) return true;
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  return !std::getline(in, stat) || stat.substr(stat.rfind(')') + 2, 1) == "Z";
}

class Workers : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = fs::temp_directory_path() /
            ("zol-workers-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
  }
  void TearDown() override { fs::remove_all(m_dir); }

  static std::string SlowSweep() {
    return (fs::path(ZOL_TEST_DATA_DIR) / "parallel/fixture/slow-sweep.yaml")
        .string();
  }

  /// The slow sweep in one process, in reference/out: what worker and shard
  /// runs must give.
  struct Reference {
    fs::path dir;
    Outcome run;
    std::map<std::string, std::string> files;
  };
  Reference RunReference() {
    Reference r;
    r.dir = m_dir / "reference";
    fs::create_directories(r.dir);
    r.run = zol::testing::RunZolsim(
        {"run", SlowSweep(), "--jobs", "1", "--out", (r.dir / "out").string()},
        r.dir);
    r.files = zol::testing::FolderFiles(r.dir / "out");
    return r;
  }

  /// The slow sweep in two workers into out/, `extra` options added.
  std::unique_ptr<ZolsimProcess> StartSlowSweep(
      const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {
        "run", SlowSweep(), "--jobs", "2", "--out", (m_dir / "out").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    auto p = std::make_unique<ZolsimProcess>(args, m_dir);
    // Both workers are there once the first has set the run up.
    WaitUntil([&] { return p->Children().size() >= 2; });
    return p;
  }

  /// Waits until a worker that has just started (or just told of the
  /// sweep) is well inside a point: a point takes some 200 ms of processor
  /// time, setting the run up a few, so 30 ms more than now is enough.
  static bool WaitInsideAPoint(pid_t worker) {
    const long before = CpuTicks(worker);
    const long ticks = std::max(1L, ::sysconf(_SC_CLK_TCK) * 30 / 1000);
    return WaitUntil([&] { return CpuTicks(worker) >= before + ticks; });
  }

  /// The values of the column `name` of a CSV file of the results (no
  /// quoted commas in these files).
  std::vector<std::string> Column(const std::string& file,
                                  const std::string& name) {
    std::ifstream in(m_dir / "out" / file);
    std::vector<std::string> out;
    long at = -1;
    for (std::string line; std::getline(in, line);) {
      std::vector<std::string> cells;
      std::stringstream row(line);
      for (std::string c; std::getline(row, c, ',');) cells.push_back(c);
      if (!line.empty() && line.back() == ',') cells.emplace_back();
      if (at < 0) {
        at = std::find(cells.begin(), cells.end(), name) - cells.begin();
        EXPECT_LT(at, static_cast<long>(cells.size())) << file << ": " << name;
      } else if (at < static_cast<long>(cells.size())) {
        out.push_back(cells[static_cast<size_t>(at)]);
      }
    }
    return out;
  }

  /// Whether zolsim has written `text` to stderr yet.
  bool Said(const std::string& text) {
    return zol::testing::Slurp(m_dir / "stderr.txt").find(text) !=
           std::string::npos;
  }

  /// Data rows of the meter's summary table (0 when it was not written).
  int SummaryRows() {
    std::ifstream in(m_dir / "out/BER1.csv");
    int lines = 0;
    for (std::string l; std::getline(in, l);) ++lines;
    return std::max(0, lines - 1);
  }

  /// Runs the slow sweep as a shard of every point into out/ and stops it
  /// with `signal` while one worker is held in its point and at least one
  /// point is recorded.
  void StopAShardWhileAPointIsHeld(int signal) {
    auto p = StartSlowSweep({"--points", "0-7"});
    std::vector<pid_t> workers = p->Children();
    ASSERT_EQ(workers.size(), 2u);
    ASSERT_TRUE(WaitInsideAPoint(workers[1]));
    ::kill(workers[1], SIGSTOP);
    ASSERT_TRUE(
        WaitUntil([&] { return fs::exists(m_dir / "out/zolsim-shard.json"); }));
    ::kill(p->Pid(), signal);
    if (signal == SIGINT) {
      ASSERT_TRUE(
          WaitUntil([&] { return Said("zolsim: interrupted: finishing"); }));
    }
    ::kill(workers[1], SIGCONT);
    p->Wait();
    for (pid_t w : workers)
      ASSERT_TRUE(WaitUntil([&] { return Gone(w); })) << "worker " << w;
  }

  fs::path m_dir;
};

TEST_F(Workers, ADeadWorkerIsAnErrorNamingItsPoint) {
  auto p = StartSlowSweep();
  std::vector<pid_t> workers = p->Children();
  ASSERT_EQ(workers.size(), 2u);
  ASSERT_TRUE(WaitInsideAPoint(workers[0]));
  ::kill(workers[0], SIGKILL);
  Outcome o = p->Wait();
  EXPECT_EQ(o.status, 1);
  std::smatch m;
  EXPECT_TRUE(std::regex_search(
      o.err, m,
      std::regex("worker process " + std::to_string(workers[0]) +
                 " running sweep point ([0-7]) died: killed by signal 9")))
      << o.err;
  EXPECT_NE(o.err.find("sweep points not run: "), std::string::npos) << o.err;
}

TEST_F(Workers, CtrlCKeepsFinishedPointsAndEachWorkersInterruptedPoint) {
  auto p = StartSlowSweep();
  std::vector<pid_t> workers = p->Children();
  ASSERT_EQ(workers.size(), 2u);
  // One worker held inside its point keeps the run from ending however
  // the two are scheduled. Some point is finished once the table, which
  // shows the points in order, has a row, or once the other worker ended
  // (it ends when no point is left to take, so with the held point 0).
  // Let go once the interrupt is under way, the held worker ends its point
  // after the pass in progress.
  ASSERT_TRUE(WaitInsideAPoint(workers[1]));
  ::kill(workers[1], SIGSTOP);
  ASSERT_TRUE(
      WaitUntil([&] { return SummaryRows() > 0 || p->Children().size() < 2; }));
  ::kill(p->Pid(), SIGINT);
  ASSERT_TRUE(
      WaitUntil([&] { return Said("zolsim: interrupted: finishing"); }));
  ::kill(workers[1], SIGCONT);
  Outcome o = p->Wait();
  EXPECT_EQ(o.status, 128 + SIGINT);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      o.err, m,
      std::regex("interrupted by SIGINT after ([0-9]) of 8 sweep points; "
                 "(sweep point ([0-7]) is|sweep points ([0-7]) and ([0-7]) "
                 "are) kept as "
                 "far as (it|they) ran, marked \"interrupted\"")))
      << o.err;
  const int finished = std::stoi(m[1]);
  std::set<int> cut;
  for (int g : {3, 4, 5})
    if (m[g].matched) cut.insert(std::stoi(m[g]));
  EXPECT_GT(finished, 0);
  EXPECT_LT(finished + static_cast<int>(cut.size()), 8 + 1);
  if (finished + cut.size() < 8) {
    EXPECT_NE(o.err.find("zolsim: warning: sweep points not run: "),
              std::string::npos)
        << o.err;
  }

  // Summary: finished and interrupted rows in sweep order, the interrupted
  // ones marked; the register marks the same points' data sets.
  std::vector<std::string> reasons = Column("BER1.csv", "stop_reason");
  EXPECT_EQ(reasons.size(), finished + cut.size()) << o.err;
  EXPECT_EQ(std::count(reasons.begin(), reasons.end(), "interrupted"),
            static_cast<long>(cut.size()));
  std::vector<std::string> sets = Column("BER1.register.csv", "set"),
                           marks = Column("BER1.register.csv", "_INTERRUPTED");
  ASSERT_EQ(sets.size(), finished + cut.size());
  ASSERT_EQ(marks.size(), sets.size());
  for (size_t i = 0; i < sets.size(); ++i) {
    EXPECT_EQ(marks[i] == "1", cut.count(std::stoi(sets[i])) == 1)
        << "set " << sets[i];
    if (i > 0) {
      EXPECT_LT(std::stoi(sets[i - 1]), std::stoi(sets[i]));
    }
  }
  for (pid_t w : workers) EXPECT_TRUE(Gone(w)) << "worker " << w;
}

TEST_F(Workers, ASecondCtrlCEndsAtOnceAndTakesTheWorkers) {
  auto p = StartSlowSweep();
  std::vector<pid_t> workers = p->Children();
  ASSERT_EQ(workers.size(), 2u);
  // Stopped workers cannot finish their points: only the second signal
  // ends the run, and it must take the workers with it.
  ASSERT_TRUE(WaitInsideAPoint(workers[1]));
  ::kill(workers[1], SIGSTOP);
  ASSERT_TRUE(
      WaitUntil([&] { return SummaryRows() > 0 || p->Children().size() < 2; }));
  ::kill(workers[0], SIGSTOP);
  ::kill(p->Pid(), SIGINT);
  ASSERT_TRUE(
      WaitUntil([&] { return Said("zolsim: interrupted: finishing"); }));
  ::kill(p->Pid(), SIGINT);
  Outcome o = p->Wait();
  EXPECT_EQ(o.status, 128 + SIGINT);
  EXPECT_EQ(o.err.find("interrupted by SIGINT after"), std::string::npos)
      << o.err;
  for (pid_t w : workers)
    EXPECT_TRUE(WaitUntil([&] { return Gone(w); })) << "worker " << w;
  // Every file is whole (as written after the last point shown); no
  // temporary is left.
  for (const auto& e : fs::directory_iterator(m_dir / "out"))
    EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
  EXPECT_EQ(Column("BER1.csv", "stop_reason").size(),
            static_cast<size_t>(SummaryRows()));
}

TEST_F(Workers, AKillKeepsPointsFinishedWhileAnEarlierOneRuns) {
  auto p = StartSlowSweep();
  std::vector<pid_t> workers = p->Children();
  ASSERT_EQ(workers.size(), 2u);
  // The two set up at once, so the first runs point 0 or 1 first; held
  // there, it leaves every other point to the other worker, which ends
  // (and is reaped, its reports read) when none is left.
  ASSERT_TRUE(WaitInsideAPoint(workers[0]));
  ::kill(workers[0], SIGSTOP);
  ASSERT_TRUE(WaitUntil([&] { return p->Children().size() < 2; }));
  // Its seven points reach the folder while the held one still runs (the
  // parent writes them just after it has reaped the worker).
  ASSERT_TRUE(WaitUntil([&] {
    std::ifstream in(m_dir / "out" / "BER1.register.csv");
    int lines = 0;
    for (std::string line; std::getline(in, line);) ++lines;
    return lines == 1 + 7;
  }));
  ::kill(p->Pid(), SIGKILL);
  p->Wait();
  ASSERT_TRUE(WaitUntil([&] { return Gone(workers[0]); }));

  const std::vector<std::string> sets = Column("BER1.register.csv", "set");
  const std::vector<std::vector<std::string>> held = {
      {"1", "2", "3", "4", "5", "6", "7"}, {"0", "2", "3", "4", "5", "6", "7"}};
  EXPECT_TRUE(sets == held[0] || sets == held[1])
      << ::testing::PrintToString(sets);
  EXPECT_EQ(Column("BER1.csv", "stop_reason").size(), sets.size());
  // Each file whole: every line as wide as the header, none a temporary.
  for (const char* file : {"BER1.csv", "BER1.register.csv"}) {
    std::ifstream in(m_dir / "out" / file);
    std::string header;
    ASSERT_TRUE(std::getline(in, header)) << file;
    for (std::string line; std::getline(in, line);)
      EXPECT_EQ(std::count(line.begin(), line.end(), ','),
                std::count(header.begin(), header.end(), ','))
          << file << ": " << line;
  }
  for (const auto& e : fs::directory_iterator(m_dir / "out"))
    EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
}

TEST_F(Workers, AStoppedShardKeepsItsPointsAndMergeSaysHowToComplete) {
  const Reference r = RunReference();
  const Outcome& ref = r.run;
  const fs::path& refDir = r.dir;
  ASSERT_EQ(ref.status, 0) << ref.err;
  const auto& reference = r.files;

  struct Case {
    int signal;
    const char* says;  // why the merge finds points missing
  } cases[] = {
      {SIGINT, "interrupted in "},
      {SIGKILL, ", which was stopped before its end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(strsignal(c.signal));
    fs::remove_all(m_dir / "out");
    ASSERT_NO_FATAL_FAILURE(StopAShardWhileAPointIsHeld(c.signal));
    const std::string part = (m_dir / "part").string();
    fs::remove_all(part);
    fs::rename(m_dir / "out", part);

    // Alone, the shard is refused, naming the points it lacks and how to
    // run them.
    const fs::path mergeDir = m_dir / "merge";
    fs::remove_all(mergeDir);
    fs::create_directories(mergeDir);
    Outcome alone = zol::testing::RunZolsim(
        {"merge", part, "--out", (mergeDir / "out").string()}, mergeDir);
    EXPECT_EQ(alone.status, 2);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        alone.err, m,
        std::regex("no shard holds sweep points? [-0-9, ]+ \\(of 0-7\\): .*; "
                   "run (it|them) with --points ([-0-9,]+) into another "
                   "folder and merge that folder with these, or run " +
                   part +
                   " again as before, into the same folder \\(a shard "
                   "run again continues where it stopped\\)\n")))
        << alone.err;
    EXPECT_NE(alone.err.find(c.says), std::string::npos) << alone.err;
    const std::string rest = m[2];

    // The points it names, run as another shard, complete the run.
    const fs::path restDir = m_dir / "rest";
    fs::remove_all(restDir);
    fs::create_directories(restDir);
    Outcome more =
        zol::testing::RunZolsim({"run", SlowSweep(), "--points", rest, "--jobs",
                                 "2", "--out", (restDir / "out").string()},
                                restDir);
    ASSERT_EQ(more.status, 0) << more.err;
    Outcome merged =
        zol::testing::RunZolsim({"merge", part, (restDir / "out").string(),
                                 "--out", (mergeDir / "out").string()},
                                mergeDir);
    EXPECT_EQ(merged.status, 0) << merged.err;
    using zol::testing::Neutral;
    EXPECT_EQ(Neutral(merged.out, mergeDir / "out"),
              Neutral(ref.out, refDir / "out"));
    EXPECT_EQ(Neutral(merged.err, mergeDir / "out"),
              Neutral(ref.err, refDir / "out"));
    EXPECT_TRUE(zol::testing::FolderFiles(mergeDir / "out") == reference);
  }
}

TEST_F(Workers, AShardRunAgainIntoItsFolderRunsOnlyWhatItLacks) {
  const Reference r = RunReference();
  const Outcome& ref = r.run;
  const fs::path& refDir = r.dir;
  ASSERT_EQ(ref.status, 0) << ref.err;
  auto reference = r.files;
  auto results = [&] {
    auto files = zol::testing::FolderFiles(m_dir / "out");
    for (const char* f :
         {"zolsim-shard.json", "zolsim-shard.records", "zolsim-shard.yaml"})
      EXPECT_EQ(files.erase(f), 1u) << f;
    return files;
  };
  using zol::testing::Neutral;
  for (int signal : {SIGINT, SIGKILL}) {
    SCOPED_TRACE(strsignal(signal));
    fs::remove_all(m_dir / "out");
    ASSERT_NO_FATAL_FAILURE(StopAShardWhileAPointIsHeld(signal));
    const std::string manifest =
        zol::testing::Slurp(m_dir / "out/zolsim-shard.json");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(manifest, m,
                                  std::regex("\"finished\": \\[([^\\]]*)\\]")));
    const long kept =
        std::count(m[1].first, m[1].second, ',') + (m[1].length() > 0 ? 1 : 0);
    ASSERT_GT(kept, 0);
    ASSERT_LT(kept, 8);

    // Other settings are refused, and the folder is left as it was.
    Outcome other = zol::testing::RunZolsim(
        {"run", SlowSweep(), "--points", "0-7", "--set", "_BLKSZ=500", "--out",
         (m_dir / "out").string()},
        m_dir);
    EXPECT_EQ(other.status, 2);
    EXPECT_NE(other.err.find("holds a shard of another run: the --set values "
                             "differ"),
              std::string::npos)
        << other.err;
    EXPECT_EQ(zol::testing::Slurp(m_dir / "out/zolsim-shard.json"), manifest);

    // The same shard again keeps the finished points and runs the rest.
    Outcome again = zol::testing::RunZolsim(
        {"run", SlowSweep(), "--points", "0-7", "--jobs", "2", "--out",
         (m_dir / "out").string()},
        m_dir);
    ASSERT_EQ(again.status, 0) << again.err;
    const std::string note =
        "zolsim: OUT holds " + std::to_string(kept) +
        (kept == 1 ? " finished sweep point" : " finished sweep points") +
        " of this shard from an earlier attempt; "
        "running the other " +
        std::to_string(8 - kept) + "\n";
    EXPECT_EQ(Neutral(again.err, m_dir / "out"),
              note + Neutral(ref.err, refDir / "out"));
    EXPECT_EQ(again.out, ref.out);
    EXPECT_TRUE(results() == reference);
    // Its records, of two attempts, merge into the one run.
    const fs::path merged = m_dir / "merged";
    fs::remove_all(merged);
    Outcome merge = zol::testing::RunZolsim(
        {"merge", (m_dir / "out").string(), "--out", merged.string()}, m_dir);
    EXPECT_EQ(merge.status, 0) << merge.err;
    EXPECT_TRUE(zol::testing::FolderFiles(merged) == reference);
  }
}

TEST_F(Workers, AKilledZolsimTakesItsWorkers) {
  auto p = StartSlowSweep();
  std::vector<pid_t> workers = p->Children();
  ASSERT_EQ(workers.size(), 2u);
  // Stopped, the workers would never notice on their own that the parent
  // is gone; the second is stopped once it is well past its start.
  ASSERT_TRUE(WaitInsideAPoint(workers[1]));
  for (pid_t w : workers) ::kill(w, SIGSTOP);
  ::kill(p->Pid(), SIGKILL);
  p->Wait();
  for (pid_t w : workers)
    EXPECT_TRUE(WaitUntil([&] { return Gone(w); })) << "worker " << w;
}

}  // namespace
