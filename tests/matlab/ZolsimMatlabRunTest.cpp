//===- ZolsimMatlabRunTest.cpp - zolsim run with Octave behind it ---------===//
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

/// No such process, or only its zombie (it has ended; its new parent has
/// not collected it yet).
bool Ended(pid_t pid) {
  if (kill(pid, 0) == -1 && errno == ESRCH) return true;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string id, name, state;
  stat >> id >> name >> state;
  return state == "Z" || state == "X";
}

/// Waits up to a second for `pid` to end.
bool EndsSoon(pid_t pid) {
  for (int i = 0; i < 100; ++i) {
    if (Ended(pid)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file);
  return std::string((std::istreambuf_iterator<char>(in)),
                     std::istreambuf_iterator<char>());
}

/// An interrupt while Octave runs a pass's command (from the third pass
/// on): the pass may finish within a short grace; a command that goes on
/// beyond it is stopped, and so is one whose Octave a batch system's
/// SIGTERM reached too. Either way the run ends as interrupted, Octave does
/// not outlive it nor leave a workspace dump behind, the block's words are a
/// warning, and the meter's point is kept marked "interrupted".
TEST(ZolsimInterrupt, InterruptDuringACommandEndsThePointAsInterrupted) {
  struct Case {
    const char* name;
    const char* wait;  // the command's work from the third pass on
    int signal;
    bool octaveToo;    // the signal reaches Octave as well
    const char* said;  // what the block says, or "" for nothing
  } cases[] = {
      {"short", "pause(0.2);", SIGINT, false, ""},
      {"runaway", "pause(60);", SIGINT, false,
       "M: Executing RUNCMD: ??? Octave was interrupted"},
      {"batch", "for k = 1:1e9, end;", SIGTERM, true,
       "M: Executing RUNCMD: ??? Octave stopped"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir =
        fs::path(testing::TempDir()) /
        ("zolsim-interrupt-" + std::to_string(::getpid()) + "-" + c.name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path pidFile = dir / "octave.pid";
    // The command tells its process ID, then waits.
    std::ofstream(dir / "wait.yaml")
        << "metadata: {format: 1}\n"
           "options: {_DRATE: 1e3, _BLKSZ: 10, _SMPSYM: 1}\n"
           "variables: {v: 0}\n"
           "blocks:\n"
           "  - {id: SRC, type: RND_D, params: {M: 2, RSEED: 3}}\n"
           "  - id: M\n"
           "    type: MATLAB\n"
           "    params:\n"
           "      P1: v\n"
           "      LOADCMD: '\"n = 0;\"'\n"
           "      RUNCMD: '\"n = n + 1; if n > 2, fid = fopen(''"
        << pidFile.string()
        << "'', ''w''); fprintf(fid, ''%d'', getpid()); fclose(fid); " << c.wait
        << " end; out = in;\"'\n"
           "  - id: BER1\n"
           "    type: BER\n"
           "    params: {VARNAME: '\"v\"', VALUES: [0], TBLKSZ: 10, MNERR: 1,\n"
           "             MXTRL: 1000000}\n"
           "connections:\n"
           "  - [SRC, Random Digital Values, M, \"MATLAB variable 'in'\"]\n"
           "  - [M, \"MATLAB variable 'out'\", BER1, Input Data]\n";
    const std::string zolsim = std::string(ZOL_BIN_DIR) + "/zolsim";
    const std::string diagram = (dir / "wait.yaml").string();
    const std::string out = (dir / "out").string();
    const std::string err = (dir / "stderr.txt").string();
    const pid_t child = fork();
    if (child == 0) {
      freopen("/dev/null", "w", stdout);
      freopen(err.c_str(), "w", stderr);
      if (chdir(dir.c_str()) != 0) _exit(126);
      execl(zolsim.c_str(), zolsim.c_str(), "run", diagram.c_str(), "--jobs",
            "1", "--out", out.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    ASSERT_GT(child, 0);
    // Octave may take long to start on a loaded machine; the host gives it
    // a minute.
    pid_t octave = -1;
    const auto bound = Clock::now() + std::chrono::seconds(70);
    int status = 0;
    while (octave <= 0 && Clock::now() < bound) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      std::ifstream in(pidFile);
      in >> octave;
      if (octave <= 0 && waitpid(child, &status, WNOHANG) == child) break;
    }
    ASSERT_GT(octave, 0) << "the command never ran: " << ReadAll(err);
    const auto interruptedAt = Clock::now();
    kill(child, c.signal);
    if (c.octaveToo) kill(octave, c.signal);
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The grace (1 s), then Octave's own interrupt (at most 0.5 s).
    EXPECT_LT(
        std::chrono::duration<double>(Clock::now() - interruptedAt).count(),
        4.0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + c.signal);
    EXPECT_TRUE(EndsSoon(octave)) << "Octave " << octave << " outlived the run";
    const std::string said = ReadAll(err);
    EXPECT_NE(said.find("marked \"interrupted\""), std::string::npos) << said;
    if (*c.said)
      EXPECT_NE(said.find(std::string("\n") + c.said), std::string::npos)
          << said;
    else
      EXPECT_EQ(said.find("Executing RUNCMD"), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(dir / "octave-workspace"));
    EXPECT_EQ(said.find("the simulation failed"), std::string::npos) << said;
    const std::string summary = ReadAll(fs::path(out) / "BER1.csv");
    EXPECT_NE(summary.find(",interrupted"), std::string::npos) << summary;
  }
}

TEST(ZolsimMatlabRun, OctavesOutputReachesTheTextWindow) {
  const fs::path dir = fs::path(testing::TempDir()) /
                       ("zolsim-output-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "talk.yaml")
      << "metadata: {format: 1}\n"
         "options: {_BLKSZ: 2, STOP_TIME: 2e-3}\n"
         "blocks:\n"
         "  - id: S\n"
         "    type: MATLAB_SRC\n"
         "    params:\n"
         "      SMPFRQ: 1e3\n"
         "      LOADCMD: '\"disp(''hello from LOADCMD''); n = 0\"'\n"
         "      RUNCMD: '\"printf(''pass %d\\n'', n); n = n + 1; x = 42, out = "
         "[1 2];\"'\n"
         "  - {id: V, type: PROPVIEW}\n"
         "connections:\n"
         "  - [S, 0, V, 0, real]\n";
  const std::string command = std::string(ZOL_BIN_DIR) + "/zolsim run " +
                              (dir / "talk.yaml").string() + " --out " +
                              (dir / "out").string() + " > " +
                              (dir / "stdout.txt").string() + " 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(dir / "stdout.txt");
  const std::string text((std::istreambuf_iterator<char>(in)),
                         std::istreambuf_iterator<char>());
  // "x = 42," is shown as Octave shows a value.
  for (const char* line : {"hello from LOADCMD", "pass 0", "x = 42"})
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
}

}  // namespace
