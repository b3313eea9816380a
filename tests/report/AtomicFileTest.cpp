//===- AtomicFileTest.cpp -------------------------------------------------===//
#include "report/AtomicFile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace zol::report {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as stored, so comparisons are exact. A file that can't be opened
// reads as an empty string, so an empty result does not prove that the file exists.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void Write(const fs::path& path, const std::string& text) {
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the caller looks at it.
  std::ofstream(path, std::ios::binary) << text;
}

/// A fresh folder per test, removed afterwards.
class AtomicFile : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (fs::temp_directory_path() / "zol-atomic-XXXXXX").string();
    // mkdtemp overwrites the six X's in place, so it needs the string's own writable buffer;
    // `pattern` then holds the real folder name.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_dir = pattern;
  }
  void TearDown() override {
    // One test takes away the owner's write permission on the folder. Without giving it back,
    // remove_all could not delete the entries inside.
    fs::permissions(m_dir, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(m_dir);
  }
  // Lists hidden entries too, so a leftover temporary shows up in the comparisons. Sorting is
  // needed because directory_iterator promises no order.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_dir))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path m_dir;
};

TEST_F(AtomicFile, CreatesAndReplacesWithNothingElseLeft) {
  const fs::path target = m_dir / "BER1.csv";
  WriteFileAtomically(target.string(), "first\n");
  EXPECT_EQ(ReadFile(target), "first\n");
  WriteFileAtomically(target.string(), "second, longer\n");
  EXPECT_EQ(ReadFile(target), "second, longer\n");
  WriteFileAtomically(target.string(), "");
  EXPECT_EQ(ReadFile(target), "");
  // Also proves that the empty file exists, which the empty read above cannot show.
  EXPECT_EQ(Names(), std::vector<std::string>{"BER1.csv"});
}

TEST_F(AtomicFile, FailureKeepsTheOldFileAndLeavesNoTemporary) {
  // Each case prepares the folder, then the write to `target` must fail.
  struct Case {
    const char* what;
    const char* target;
    void (*prepare)(const fs::path& dir);
  };
  const Case cases[] = {
      {"target is a folder", "BER1.csv",
       [](const fs::path& dir) {
         fs::create_directory(dir / "BER1.csv");
         Write(dir / "BER1.csv" / "inside", "kept\n");
       }},
      {"parent folder missing", "missing/BER1.csv", [](const fs::path&) {}},
      {"path names a folder", "", [](const fs::path&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cases share one fixture, so each starts from an emptied folder holding only old.csv.
    fs::remove_all(m_dir);
    fs::create_directory(m_dir);
    Write(m_dir / "old.csv", "old\n");
    c.prepare(m_dir);
    // Taken after `prepare`, so what the case itself creates counts as expected and only traces of
    // the failed write would differ.
    const std::vector<std::string> before = Names();
    // An empty `target` stands for the folder's own path with a trailing slash, a path that ends
    // without a file name.
    const std::string target =
        *c.target ? (m_dir / c.target).string() : m_dir.string() + "/";
    try {
      WriteFileAtomically(target, "new\n");
      ADD_FAILURE() << "no error for " << target;
    } catch (const std::runtime_error& error) {
      // The message must contain the full path as it was passed in, so a user can tell which file
      // failed.
      EXPECT_NE(std::string(error.what()).find(target), std::string::npos)
          << error.what();
    }
    EXPECT_EQ(Names(), before);
    EXPECT_EQ(ReadFile(m_dir / "old.csv"), "old\n");
  }
}

TEST_F(AtomicFile, FailedWriteMidwayKeepsTheOldContent) {
  // A file size limit makes write() fail with EFBIG after 16 bytes, as a
  // full disk would.
  const fs::path target = m_dir / "BER1.csv";
  // Written before the limit is set; its 12 bytes would fit under 16 anyway.
  Write(target, "old content\n");
  struct sigaction ignore = {}, previous = {};
  // By default SIGXFSZ ends the process. Ignored, it lets write() return the error that the test
  // is about.
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &previous), 0);
  rlimit limit = {}, saved = {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  limit = saved;
  // Only the soft limit drops. The hard limit stays as it was, so an unprivileged process can
  // raise the soft one again afterwards.
  limit.rlim_cur = 16;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  bool threw = false;
  try {
    WriteFileAtomically(target.string(), std::string(4096, 'x'));
  } catch (const std::runtime_error&) {
    // Only noted here; the checks wait until the limit and signal handler are restored, since both
    // apply to the whole test process.
    threw = true;
  }
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::sigaction(SIGXFSZ, &previous, nullptr);
  EXPECT_TRUE(threw);
  EXPECT_EQ(ReadFile(target), "old content\n");
  EXPECT_EQ(Names(), std::vector<std::string>{"BER1.csv"});
}

TEST_F(AtomicFile, FolderWithoutWritePermissionIsAnError) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  const fs::path target = m_dir / "BER1.csv";
  Write(target, "old\n");
  // Creating or renaming an entry needs write permission on the folder, not on the file. Read and
  // search permission stay, so the old content can still be read below.
  fs::permissions(m_dir, fs::perms::owner_write, fs::perm_options::remove);
  EXPECT_THROW(WriteFileAtomically(target.string(), "new\n"),
               std::runtime_error);
  EXPECT_EQ(ReadFile(target), "old\n");
}

TEST(AtomicFileTemporary, NameCarriesTheWritersProcess) {
  const struct {
    const char* name;
    // Process ID expected from the name, or 0 when the name does not have the form of a temporary.
    // In the third case the last ".tmp-" counts, giving 12, although an earlier one is part of the
    // target's name.
    long owner;
  } cases[] = {
      {".BER1.csv.tmp-4242-a1b2c3", 4242},
      {".Data.txt.tmp-7-zzzzzz", 7},
      {".a.tmp-b.csv.tmp-12-000000", 12},
      {"BER1.csv.tmp-4242-a1b2c3", 0},   // not hidden
      {".BER1.csv.tmp-4242-a1b2c", 0},   // five letters
      {".BER1.csv.tmp--a1b2c3", 0},      // no process ID
      {".BER1.csv.tmp-42x2-a1b2c3", 0},  // not a number
      {".BER1.csv.tmp-4242-a1b2_3", 0},  // not a letter or digit
      {".tmp-4242-a1b2c3", 0},           // names no file
      {"Data(1).txt", 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TemporaryOwner(c.name), c.owner) << c.name;
}

TEST_F(AtomicFile, StaleTemporariesOfDeadProcessesGoThoseOfLiveOnesStay) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // _exit skips the exit handlers and stdio buffers inherited from the test process.
  if (child == 0) ::_exit(0);
  // Until it is waited for, an exited child remains as a zombie and its ID still counts as
  // existing.
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  const std::string dead = ".BER1.csv.tmp-" + std::to_string(child) + "-abc123";
  const std::string live =
      ".BER1.csv.tmp-" + std::to_string(::getppid()) + "-abc123";
  for (const std::string& name :
       {dead, live, std::string(".hidden"), std::string("BER1.csv")})
    Write(m_dir / name, "x");
  EXPECT_EQ(RemoveStaleTemporaries(m_dir.string()),
            std::vector<std::string>{(m_dir / dead).string()});
  // Byte order puts '.' before letters and 'B' before 'h', hence this sequence.
  EXPECT_EQ(Names(), (std::vector<std::string>{live, ".hidden", "BER1.csv"}));
}

}  // namespace
}  // namespace zol::report
