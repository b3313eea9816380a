//===- SlurmArrayTest.cpp - zolsim slurm on a real single-node Slurm ------===//
//
// Starts munged, slurmctld and slurmd for this machine alone, configured in
// a temporary folder (nothing of the system's Slurm set-up is used), submits
// a 4-shard run of an example with `zolsim slurm --submit`, waits for the
// merge job and compares the merged folder with a one-process run byte for
// byte. Skipped when the Slurm and munge programs are not installed or the
// test does not run as root; the daemons are stopped whatever happens.
//
//===----------------------------------------------------------------------===//
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <thread>

#include "parallel/ZolsimProcess.h"

namespace {

namespace fs = std::filesystem;
using zol::testing::FolderFiles;
using zol::testing::Outcome;
using zol::testing::RunZolsim;

// Absolute paths, since Start hands them to execv, which does not search PATH. SetUp skips the
// test when one of them is not executable.
const char* const kPrograms[] = {"/usr/sbin/munged", "/usr/sbin/slurmctld",
                                 "/usr/sbin/slurmd", "/usr/bin/sbatch",
                                 "/usr/bin/squeue",  "/usr/bin/sinfo"};

/// A program started in the background, its output in `log`; it ends
/// with the test program, should that be killed.
pid_t Start(const std::vector<std::string>& args, const fs::path& log) {
  // The child leaves this function through execv or _exit, so it does not return into the test
  // runner and run tests a second time. The parent gets the pid back at once and has to reap it:
  // Capture does so directly, TearDown does it for the daemons.
  pid_t pid = ::fork();
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // O_TRUNC empties the file on every start, so Capture can reuse one file name and still read
    // the latest program's output alone.
    int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      ::dup2(fd, 1);
      ::dup2(fd, 2);
    }
    // execv wants a null-terminated array of pointers. They point into the strings of `args`,
    // which stay alive in the child until the program is replaced.
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

/// stdout of a program run to its end.
std::string Capture(const std::vector<std::string>& args,
                    const fs::path& scratch) {
  // Start sends both streams to the file, so the text returned holds what the program wrote to
  // stderr as well. The exit status is collected to reap the child but is not passed on.
  pid_t pid = Start(args, scratch / "capture.txt");
  int status = 0;
  ::waitpid(pid, &status, 0);
  return zol::testing::Slurp(scratch / "capture.txt");
}

/// Two TCP ports free on the loopback (both held while asked for, so they
/// differ).
std::pair<int, int> FreePorts() {
  // Binding to port 0 makes the kernel choose a free port, and getsockname reads back which one.
  // The sockets are closed before returning, so that the daemons can bind the ports themselves.
  int ports[2], sockets[2];
  for (int i = 0; i < 2; ++i) {
    sockets[i] = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // getsockname reads the buffer size from n and writes the address length back, so it is set
    // afresh for each socket.
    socklen_t n = sizeof a;
    ::bind(sockets[i], reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(sockets[i], reinterpret_cast<sockaddr*>(&a), &n);
    ports[i] = ntohs(a.sin_port);
  }
  for (int s : sockets) ::close(s);
  return {ports[0], ports[1]};
}

// Brings up a one-node cluster for each test: munged first, then slurmctld, then slurmd, each step
// waiting for or building on the one before. gtest calls TearDown after a skip or a failed ASSERT
// in SetUp too, so daemons already started are stopped even when a later one does not come up.
class SlurmArray : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* p : kPrograms)
      if (::access(p, X_OK) != 0) GTEST_SKIP() << p << " is not installed";
    if (::geteuid() != 0) GTEST_SKIP() << "slurmd runs as root only";
    // Set after the skip checks, so that an empty m_dir tells TearDown there is nothing to delete.
    // The pid keeps test processes running at the same time apart, and remove_all clears what an
    // earlier process with the same pid left behind.
    m_dir =
        fs::temp_directory_path() / ("zol-slurm-" + std::to_string(::getpid()));
    fs::remove_all(m_dir);
    fs::create_directories(m_dir / "state");
    fs::create_directories(m_dir / "spool");
    ::chmod(m_dir.c_str(), 0755);
    {
      // The inner scope closes the stream, so all 1024 bytes are on disk before munged reads the
      // key. The low byte of each random number is kept.
      std::ofstream key(m_dir / "munge.key", std::ios::binary);
      std::random_device rd;
      for (int i = 0; i < 1024; ++i) key.put(static_cast<char>(rd()));
    }
    ::chmod((m_dir / "munge.key").c_str(), 0600);
    const std::string socket = (m_dir / "munge.socket").string();
    // -F keeps munged in the foreground. Otherwise it would fork away, and the pid stored here
    // would not be the daemon's. The -D of slurmctld and slurmd serves the same purpose.
    m_daemons.push_back(Start(
        {"/usr/sbin/munged", "-F", "-f",
         "--key-file=" + (m_dir / "munge.key").string(), "--socket=" + socket,
         "--pid-file=" + (m_dir / "munged.pid").string(),
         "--log-file=" + (m_dir / "munged.log").string(),
         "--seed-file=" + (m_dir / "munged.seed").string()},
        m_dir / "munged.out"));
    // Waits up to 200 x 25 ms = 5 s for the socket, which the Slurm daemons need for
    // authentication.
    for (int i = 0; i < 200 && !fs::exists(socket); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    ASSERT_TRUE(fs::exists(socket))
        << zol::testing::Slurp(m_dir / "munged.out");

    // Zero-filled and passed with one byte less than its size, so the name stays terminated even
    // if it is cut short.
    char host[256] = "";
    ::gethostname(host, sizeof host - 1);
    std::string node(host);
    // Keeps the short host name: "node7.lab" becomes "node7". Without a dot, find returns npos and
    // substr keeps the whole name.
    node = node.substr(0, node.find('.'));
    const std::string d = m_dir.string();
    const auto [controllerPort, nodePort] = FreePorts();
    std::ofstream conf(m_dir / "slurm.conf");
    // The same node name serves as controller host, compute node and partition member, so the
    // three must stay equal. Process tracking through linuxproc and task/none avoid a cgroup
    // set-up, and accounting_storage/none avoids a database daemon. ReturnToService=2 lets a node
    // marked down come back once it registers with a valid configuration.
    conf << "ClusterName=zoltest\n"
         << "SlurmctldHost=" << node << "(127.0.0.1)\n"
         << "AuthType=auth/munge\nAuthInfo=socket=" << socket << "\n"
         << "CryptoType=crypto/munge\nSlurmUser=root\nSlurmdUser=root\n"
         << "SlurmctldPort=" << controllerPort << "\nSlurmdPort=" << nodePort
         << "\nStateSaveLocation=" << d << "/state\nSlurmdSpoolDir=" << d
         << "/spool\nSlurmctldPidFile=" << d
         << "/slurmctld.pid\nSlurmdPidFile=" << d
         << "/slurmd.pid\nSlurmctldLogFile=" << d
         << "/slurmctld.log\nSlurmdLogFile=" << d << "/slurmd.log\n"
         << "ProctrackType=proctrack/linuxproc\nTaskPlugin=task/none\n"
         << "SchedulerType=sched/builtin\nSelectType=select/cons_tres\n"
         << "SelectTypeParameters=CR_CPU\nReturnToService=2\nMpiDefault=none\n"
         << "JobCompType=jobcomp/none\nJobAcctGatherType=jobacct_gather/none\n"
         << "AccountingStorageType=accounting_storage/none\n"
         << "NodeName=" << node << " NodeAddr=127.0.0.1 CPUs=4 State=UNKNOWN\n"
         << "PartitionName=zoltest Nodes=" << node
         << " Default=YES MaxTime=INFINITE State=UP\n";
    // Flushes the text before the daemons read it. SLURM_CONF, set next, is inherited by the
    // programs started later, which is how sinfo, squeue and sbatch find this cluster without a -f
    // option.
    conf.close();
    ::setenv("SLURM_CONF", (m_dir / "slurm.conf").c_str(), 1);
    m_daemons.push_back(Start({"/usr/sbin/slurmctld", "-D", "-i", "-f",
                               (m_dir / "slurm.conf").string()},
                              m_dir / "slurmctld.out"));
    m_daemons.push_back(
        Start({"/usr/sbin/slurmd", "-D", "-f", (m_dir / "slurm.conf").string()},
              m_dir / "slurmd.out"));
    // The node is up once the controller lists it idle.
    bool idle = false;
    // Up to 120 polls, each after a 250 ms sleep, so about 30 s plus the time sinfo takes.
    for (int i = 0; i < 120 && !idle; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
      idle =
          Capture({"/usr/bin/sinfo", "-h", "-o", "%t"}, m_dir).find("idle") !=
          std::string::npos;
    }
    ASSERT_TRUE(idle) << zol::testing::Slurp(m_dir / "slurmctld.out")
                      << zol::testing::Slurp(m_dir / "slurmd.out");
  }

  void TearDown() override {
    // Stops in reverse order of starting: slurmd, slurmctld, then munged, which the other two
    // authenticate through.
    for (auto it = m_daemons.rbegin(); it != m_daemons.rend(); ++it) {
      ::kill(*it, SIGTERM);
      int status = 0;
      bool gone = false;
      for (int i = 0; i < 100 && !gone; ++i) {
        // With WNOHANG, waitpid returns 0 while the daemon still runs and its pid once it has been
        // reaped. After 100 tries 50 ms apart, about 5 s, SIGKILL follows.
        gone = ::waitpid(*it, &status, WNOHANG) == *it;
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      if (!gone) {
        ::kill(*it, SIGKILL);
        ::waitpid(*it, &status, 0);
      }
    }
    ::unsetenv("SLURM_CONF");
    // A failed test leaves its folder, with the daemons' logs, for inspection.
    if (!m_dir.empty() && !HasFailure()) fs::remove_all(m_dir);
  }

  fs::path m_dir;
  // In order of starting, which TearDown relies on.
  std::vector<pid_t> m_daemons;
};

TEST_F(SlurmArray, FourShardsMergeIntoWhatOneProcessWrites) {
  const std::string diagram =
      (fs::path(ZOL_SOURCE_DIR) / "examples/known-error-rate.yaml").string();
  Outcome one = RunZolsim(
      {"run", diagram, "--jobs", "1", "--out", (m_dir / "one").string()},
      m_dir);
  ASSERT_EQ(one.status, 0) << one.err;
  // A space in the folder's name, which the #SBATCH lines must carry.
  const fs::path array = m_dir / "array run";
  // Task 1 fails: its shard folder cannot be made.
  fs::create_directories(array / "shards");
  std::ofstream(array / "shards/1") << "in the way\n";
  Outcome submitted = RunZolsim(
      {"slurm", diagram, "--shards", "4", "--out", array.string(), "--submit"},
      m_dir);
  ASSERT_EQ(submitted.status, 0) << submitted.err;
  // Returns the text between the label and the next ';' or line end, so "merge: job 7\n" gives
  // "7", or an empty string if the label is absent. The ';' matters because sbatch --parsable may
  // append a cluster name after it.
  auto jobAfter = [](const std::string& out, const std::string& label) {
    const size_t at = out.find(label);
    if (at == std::string::npos) return std::string();
    const size_t from = at + label.size();
    return out.substr(from, out.find_first_of(";\n", from) - from);
  };
  // Bounded: the shards and the merge take a few seconds.
  auto waitFor = [&](const std::string& job) {
    // squeue lists no finished jobs by default, so empty output means the job has ended, whether
    // it succeeded or not. 240 polls of 250 ms make the minute named in the message below.
    bool queued = true;
    for (int i = 0; i < 240 && queued; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
      queued = !Capture({"/usr/bin/squeue", "-h", "-j", job}, m_dir).empty();
    }
    return !queued;
  };
  const std::string mergeJob = jobAfter(submitted.out, "merge: job ");
  ASSERT_FALSE(mergeJob.empty()) << submitted.out;
  ASSERT_TRUE(waitFor(mergeJob)) << "the merge job did not end in a minute";

  // The merge ran after the failed task and says what to run again.
  const std::string log =
      zol::testing::Slurp(array / ("slurm/merge-" + mergeJob + ".log"));
  const std::string scripts = (array / "slurm").string();
  EXPECT_NE(log.find("array run/shards/1 is not a folder"), std::string::npos)
      << log;
  EXPECT_NE(log.find("zolsim slurm: array tasks that did not complete their "
                     "shards: 1; run them again"),
            std::string::npos)
      << log;
  // The path is quoted because "array run" holds a space. The sbatch calls below pass it as one
  // argument without a shell and so need no quotes.
  const std::string again =
      "sbatch --parsable --array=1 '" + scripts + "/shards.sbatch'";
  ASSERT_NE(log.find(again), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(array / "results/BER1.csv"));

  // Doing what it says completes the run.
  fs::remove(array / "shards/1");
  const std::string task = Capture({"/usr/bin/sbatch", "--parsable",
                                    "--array=1", scripts + "/shards.sbatch"},
                                   m_dir);
  const std::string taskJob = task.substr(0, task.find_first_of(";\n"));
  ASSERT_FALSE(taskJob.empty());
  // afterany starts the merge once the task has ended, even if it failed, so a failure still
  // leaves a merge log to read.
  const std::string merge2 =
      Capture({"/usr/bin/sbatch", "--parsable",
               "--dependency=afterany:" + taskJob, scripts + "/merge.sbatch"},
              m_dir);
  const std::string mergeJob2 = merge2.substr(0, merge2.find_first_of(";\n"));
  ASSERT_FALSE(mergeJob2.empty());
  ASSERT_TRUE(waitFor(mergeJob2)) << "the second merge did not end";

  const fs::path results = array / "results";
  auto want = FolderFiles(m_dir / "one"), have = FolderFiles(results);
  ASSERT_FALSE(have.empty())
      << zol::testing::Slurp(array / ("slurm/merge-" + mergeJob2 + ".log"));
  EXPECT_EQ(have.size(), want.size());
  // Together with the equal sizes, this rules out missing, extra and differing files. The count
  // comes first because operator[] would insert a missing name.
  for (const auto& [name, bytes] : want)
    EXPECT_TRUE(have.count(name) && have[name] == bytes) << name;
  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(
        fs::exists(array / "shards" / std::to_string(i) / "zolsim-shard.json"))
        << "shard " << i;
  // The failed attempt's log is kept beside the new one.
  int logs = 0;
  // rfind with position 0 is a prefix test, and each match adds 1.
  for (const auto& e : fs::directory_iterator(array / "slurm"))
    logs += e.path().filename().string().rfind("shard-1-", 0) == 0;
  EXPECT_EQ(logs, 2);
}

}  // namespace

namespace {

// Outside the fixture, so it needs neither root nor the daemons.
TEST(SlurmScripts, DryRunPrintsTheArrayAndTheMergeAndWritesNothing) {
  const fs::path dir = fs::temp_directory_path() /
                       ("zol-slurm-dry-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string diagram =
      (fs::path(ZOL_SOURCE_DIR) / "examples/known-error-rate.yaml").string();
  Outcome o = RunZolsim(
      {"slurm", diagram, "--shards", "3", "--out", (dir / "run").string(),
       "--partition", "short", "--set", "_BLKSZ=500", "--dry-run"},
      dir);
  EXPECT_EQ(o.status, 0) << o.err;
  // Three shards give the array indexes 0-2, and the merge must name the shard folders in that
  // order.
  for (const std::string& line :
       {std::string("#SBATCH --array=0-2\n"),
        std::string("#SBATCH --partition=short\n"),
        std::string(" --set '_BLKSZ=500' --points \"$SLURM_ARRAY_TASK_ID/3\""),
        "merge '" + (dir / "run/shards/0").string() + "' '" +
            (dir / "run/shards/1").string() + "' '" +
            (dir / "run/shards/2").string() + "' --out '" +
            (dir / "run/results").string() + "'\n"})
    EXPECT_NE(o.out.find(line), std::string::npos) << line << "\n" << o.out;
  EXPECT_FALSE(fs::exists(dir / "run"));
  fs::remove_all(dir);
}

TEST(SlurmScripts, RefusesWhatCannotRunAsShards) {
  const fs::path dir = fs::temp_directory_path() /
                       ("zol-slurm-refuse-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path fixtures = fs::path(ZOL_TEST_DATA_DIR) / "parallel/fixture";
  const std::string three = (fixtures / "three-points.yaml").string();
  // `says` is a part of the expected stderr text, not the whole. The --time case carries a
  // newline, which would otherwise start an #SBATCH line of its own in the script. The last two
  // cases cover both spellings of --sbatch-option, joined by '=' and as a separate argument.
  struct Case {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{(fixtures / "meter-file.yaml").string(), "--shards", "2"},
       "BER1 writes its output file (OUTFL) over every sweep point, so its "
       "sweep cannot be split into shards"},
      {{three, "--shards", "0"}, "--shards takes a number of shards"},
      {{three, "--shards", "2", "--set", "nope=1"},
       "--set nope: the diagram has no variable"},
      {{three, "--shards", "2", "--time", "1:00\n#SBATCH --x"},
       "a Slurm option holds a control character"},
      {{three, "--shards", "2", "--sbatch-option=--array=0-3"},
       "--sbatch-option --array=0-3: zolsim sets --array itself"},
      {{three, "--shards", "2", "--sbatch-option", "-o x.log"},
       "zolsim sets -o itself"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    std::vector<std::string> args = {"slurm"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // With --dry-run, a case that is wrongly accepted still submits no job; it shows up as a
    // status other than 2.
    args.insert(args.end(), {"--out", (dir / "run").string(), "--dry-run"});
    Outcome o = RunZolsim(args, dir);
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
  }
  fs::remove_all(dir);
}

}  // namespace
