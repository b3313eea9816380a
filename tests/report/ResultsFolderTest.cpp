//===- ResultsFolderTest.cpp ----------------------------------------------===//
#include "report/ResultsFolder.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace zol::report {
namespace {

namespace fs = std::filesystem;

class ResultsFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place, so it needs a writable buffer holding the
    // full path; the string then names the new folder.
    std::string pattern =
        (fs::temp_directory_path() / "zol-results-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_dir = pattern;
  }
  void TearDown() override { fs::remove_all(m_dir); }
  fs::path m_dir;
};

TEST_F(ResultsFolderTest, RefusesWhatCannotHoldResultsAndCreatesNothing) {
  // The stream is a temporary, closed at the end of the statement, so the file is complete before
  // the cases run.
  std::ofstream(m_dir / "file") << "x";
  const struct {
    std::string out;
    std::string why;
  } cases[] = {
      {(m_dir / "file").string(), "a file is in the way (not a folder)"},
      {(m_dir / "file/sub/deeper").string(),
       (m_dir / "file").string() + " is a file, not a folder"},
      {"", "no folder named"},
      // Even root cannot create files there.
      {"/proc", "the folder cannot be written"},
  };
  for (const auto& c : cases) {
    try {
      ResultsFolder f(c.out);
      // Reached only when the constructor did not throw, which would mean the path was accepted.
      ADD_FAILURE() << "accepted " << c.out;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos)
          << e.what();
      // rfind with position 0 matches at the start only, so this checks that the message begins
      // with the option's name.
      EXPECT_EQ(std::string(e.what()).rfind("--out ", 0), 0u) << e.what();
    }
  }
  // The one entry is "file" itself: the refused paths left no folders behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), {}), 1);
}

TEST_F(ResultsFolderTest, CreatesTheFolderAndRemovesItWhenLeftUnused) {
  const fs::path out = m_dir / "a" / "b";
  {
    ResultsFolder f(out.string());
    EXPECT_TRUE(fs::is_directory(out));
    f.RemoveIfUnused();
  }
  // Removing the unused folder also removes its parent "a", which the constructor had to create on
  // the way.
  EXPECT_FALSE(fs::exists(m_dir / "a"));

  ResultsFolder f(out.string());
  engine::RegisterData r;
  r.id = "K";
  r.sets.push_back({});
  ErrorRateSummary s;
  s.meterId = "BER1";
  s.AddPoint(1, 1, 10);
  f.Write({r}, {s});
  f.Write({r}, {s});  // rewritten, listed once
  f.RemoveIfUnused();
  const std::string dir = out.string();
  // The register file comes first, then the meter's CSV, JSON and SVG.
  EXPECT_EQ(f.Files(), (std::vector<std::string>{
                           dir + "/K.register.csv", dir + "/BER1.csv",
                           dir + "/BER1.json", dir + "/BER1.svg"}));
  for (const auto& path : f.Files()) EXPECT_TRUE(fs::exists(path)) << path;
  // The folder holds just the four listed files, so writing twice left no temporary file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(out), {}), 4);
}

TEST_F(ResultsFolderTest, RemovesWhatKilledRunsLeft) {
  // Yields a process id that no longer belongs to a running process, to be built into the name of
  // the leftover file. Waiting for the child matters: until it is reaped its id still exists.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // _exit ends the child without running the exit handlers or flushing the buffers it copied from
  // the test process.
  if (child == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  const fs::path left =
      m_dir / (".BER1.svg.tmp-" + std::to_string(child) + "-q1w2e3");
  std::ofstream(left) << "<svg";
  // The constructor does the cleaning, so the leftover is gone before anything is written.
  ResultsFolder f(m_dir.string());
  EXPECT_FALSE(fs::exists(left));
  EXPECT_EQ(f.RemovedTemporaries(), std::vector<std::string>{left.string()});
  EXPECT_TRUE(f.Files().empty());
}

TEST_F(ResultsFolderTest, FindsSummariesOfOtherMeters) {
  ResultsFolder f(m_dir.string());
  ErrorRateSummary s;
  s.AddPoint(1, 1, 10);
  for (const char* meter : {"BER1", "SER1", "FER9"}) {
    s.meterId = meter;
    f.Write({}, {s});
  }
  // JSON that is no summary, and a file that is no JSON, are not counted.
  std::ofstream(m_dir / "notes.json") << "{\"meter\": \"X\"}";
  std::ofstream(m_dir / "broken.json") << "{\"meter";
  // The result is sorted by name: FER9 comes before SER1 although it was written later. BER1 is
  // left out because the caller names it as its own.
  EXPECT_EQ(f.ForeignSummaries({"BER1"}),
            (std::vector<std::string>{(m_dir / "FER9.json").string(),
                                      (m_dir / "SER1.json").string()}));
  EXPECT_TRUE(f.ForeignSummaries({"BER1", "SER1", "FER9"}).empty());
}

}  // namespace
}  // namespace zol::report
