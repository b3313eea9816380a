//===- CaptureExamplesTest.cpp - The capture examples give what they say --===//
//
// Runs the commands of every examples/captures/*.yaml, found at test time,
// in a scratch copy of that folder (its project folder) with `--out
// results`, where the files the blocks write land. After each command
// its comment claims, one per line:
//
//   # expect: wrote PATH          zolsim lists PATH (in the copy) as written
//   # expect: contains PATH TEXT  the file holds TEXT ("\t" for a TAB)
//   # expect: rows PATH N...      a text data file's blocks hold N rows each
//   # expect: sweeps PATH N...    a binary file's sweeps hold N samples each
//   # expect: prints TEXT         stdout holds TEXT
//
// Every command must exit with status 0.
//
//===----------------------------------------------------------------------===//
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "datafile/KDataFileInfo.h"
#include "datafile/KPLXBinaryFileReader.h"
#include "datafile/KTextDataFileReader.h"

#include "examples/ExampleRun.h"

namespace {

namespace fs = std::filesystem;

struct Claim {
  int line = 0;
  std::string kind, path, text;
};

struct Command {
  std::string diagram;  // file name in the folder
  std::vector<Claim> claims;
};

std::string Unescape(std::string s) {
  for (size_t i; (i = s.find("\\t")) != std::string::npos;)
    s.replace(i, 2, "\t");
  return s;
}

std::vector<Command> ReadCommands(const fs::path& file) {
  std::ifstream in(file);
  std::vector<Command> commands;
  int n = 0;
  const std::string run = "#   zolsim run examples/captures/";
  const std::string expect = "# expect: ";
  for (std::string line; std::getline(in, line);) {
    ++n;
    if (line.empty() || line[0] != '#') break;
    if (line.compare(0, run.size(), run) == 0) {
      std::string rest = line.substr(run.size());
      commands.push_back({rest.substr(0, rest.find(' ')), {}});
    } else if (line.compare(0, expect.size(), expect) == 0 &&
               !commands.empty()) {
      std::istringstream words(line.substr(expect.size()));
      Claim c;
      c.line = n;
      words >> c.kind;
      if (c.kind != "prints") words >> c.path;
      std::getline(words >> std::ws, c.text);
      c.text = Unescape(c.text);
      commands.back().claims.push_back(c);
    }
  }
  return commands;
}

using zol::test::Outcome;
using zol::test::Slurp;

std::vector<long> Numbers(const std::string& text) {
  std::vector<long> v;
  std::istringstream in(text);
  long x;
  while (in >> x) v.push_back(x);
  return v;
}

Outcome RunZolsim(const fs::path& dir, const std::string& diagram) {
  return zol::test::RunZolsim(
      {"run", (dir / diagram).string(), "--project", dir.string(), "--out",
       (dir / "results").string()},
      dir);
}

/// "" when `c` holds after a run whose output is `o`, else why not.
std::string Check(const Claim& c, const fs::path& dir, const Outcome& o) {
  const fs::path path = dir / c.path;
  if (c.kind == "prints")
    return o.out.find(c.text) != std::string::npos ? ""
                                                   : "stdout lacks " + c.text;
  if (!fs::exists(path)) return path.string() + " does not exist";
  if (c.kind == "wrote")
    return o.err.find("wrote " + path.string() + "\n") != std::string::npos
               ? ""
               : "zolsim does not list " + path.string();
  if (c.kind == "contains")
    return Slurp(path).find(c.text) != std::string::npos
               ? ""
               : path.string() + " lacks " + c.text;
  std::vector<long> counts;
  if (c.kind == "rows") {
    KDataFileInfo info;
    KTextDataFileReader reader;
    bool wasRead = false;
    std::string error;
    if (!reader.Read(path.string(), info, wasRead, error)) return error;
    for (int32_t b = 0; b < info.BlockCount(); ++b)
      counts.push_back(info.Block(b)->RowCount());
  } else if (c.kind == "sweeps") {
    KPLXBinaryFileReader reader;
    if (!reader.Open(path.string())) return reader.ErrorText();
    for (int32_t s = 0; s < reader.GetSweepCount(); ++s)
      counts.push_back(reader.GetSweepInfo(s).nSamples);
  } else {
    return "unknown claim '" + c.kind + "'";
  }
  if (counts != Numbers(c.text)) {
    std::string got;
    for (long n : counts) got += " " + std::to_string(n);
    return path.string() + " holds" + got;
  }
  return "";
}

std::vector<fs::path> CaptureExamples() {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(fs::path(ZOL_SOURCE_DIR) /
                                              "examples" / "captures"))
    if (e.path().extension() == ".yaml") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

TEST(CaptureExamples, EachGivesWhatItsCommentClaims) {
  const std::vector<fs::path> examples = CaptureExamples();
  ASSERT_FALSE(examples.empty());
  const fs::path scratch =
      fs::temp_directory_path() /
      ("zol-capture-examples-" + std::to_string(::getpid()));
  for (const fs::path& example : examples) {
    SCOPED_TRACE(example.filename().string());
    fs::remove_all(scratch);
    fs::copy(example.parent_path(), scratch, fs::copy_options::recursive);
    const std::vector<Command> commands = ReadCommands(example);
    ASSERT_FALSE(commands.empty()) << "no command in its comment";
    for (const Command& command : commands) {
      Outcome o = RunZolsim(scratch, command.diagram);
      ASSERT_EQ(o.status, 0) << command.diagram << ": " << o.err;
      for (const Claim& c : command.claims)
        EXPECT_EQ(Check(c, scratch, o), "")
            << example.filename().string() << ":" << c.line;
    }
  }
  fs::remove_all(scratch);
}

TEST(CaptureExamples, KilledCaptureIsReportedUnfinished) {
  // binary-capture.yaml run without end (its STOP_TIME cancelled, passes
  // capped far away) and killed with SIGKILL while it writes: the file
  // keeps its zero counts, and BFILE_SRC says so instead of reading it.
  const fs::path scratch = fs::temp_directory_path() /
                           ("zol-capture-kill-" + std::to_string(::getpid()));
  fs::remove_all(scratch);
  fs::copy(fs::path(ZOL_SOURCE_DIR) / "examples" / "captures", scratch,
           fs::copy_options::recursive);
  const std::string exe = std::string(ZOL_BIN_DIR) + "/zolsim";
  const std::string file = (scratch / "binary-capture.yaml").string();
  const std::string project = scratch.string();
  // The replay below reads from the same results folder.
  const std::string results = (scratch / "results").string();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execl(exe.c_str(), exe.c_str(), "run", file.c_str(), "--project",
            project.c_str(), "--out", results.c_str(), "--set", "STOP_TIME=1e9",
            "--max-passes", "1000000000", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(pid, 0);
  // Wait until samples are being written, then kill.
  const fs::path capture = scratch / "results" / "capture.PBF";
  for (int i = 0; i < 500; ++i) {
    std::error_code ec;
    const auto size = fs::file_size(capture, ec);
    if (!ec && size > (1u << 20)) break;
    ::usleep(10000);
  }
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the capture ended before the kill";

  Outcome o = RunZolsim(scratch, "binary-replay.yaml");
  EXPECT_NE(o.status, 0);
  EXPECT_NE(o.err.find("PLAY: '" + capture.string() + "' was left unfinished"),
            std::string::npos)
      << o.err;
  fs::remove_all(scratch);
}

}  // namespace
