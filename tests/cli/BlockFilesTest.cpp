//===- BlockFilesTest.cpp - Where the files blocks write go ---------------===//
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "cli/ZolsimProcess.h"

namespace {

namespace fs = std::filesystem;

// A meter that writes its curve under a relative name (OUTFL).
const char* kDiagram = R"(options: {_DRATE: 1e6, _BLKSZ: 1000, _SMPSYM: 1}
variables: {r: 1000}
blocks:
  - {id: A1, type: RND_D, params: {M: 2}}
  - {id: ERR, type: TINSERR, params: {ERATE: r}}
  - id: BER1
    type: BER
    params: {VARNAME: '"r"', VALUES: '{10, 100}', OUTFL: '"curve.txt"'}
connections:
  - [A1, Random Digital Values, ERR, Input]
  - [ERR, Output, BER1, Input Data]
)";

TEST(BlockFiles, RelativeNamesGoToTheResultsFolderElseTheProjectFolder) {
  // The process id keeps test processes that run at the same time out of each other's folders.
  // Removing the folder first clears what an earlier process with the same id may have left
  // behind.
  const fs::path dir = fs::path(::testing::TempDir()) /
                       ("block-files-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "project");
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before zolsim opens it. A named stream would have to be closed by hand first.
  std::ofstream(dir / "project" / "d.yaml") << kDiagram;
  const std::string diagram = (dir / "project" / "d.yaml").string();

  const std::string out = (dir / "results").string();
  zol::test::ZolsimResult r =
      zol::test::RunZolsim("run " + diagram + " --out " + out);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(fs::exists(dir / "results" / "curve.txt")) << r.out;
  // The second half depends on this too: if the first run had left curve.txt in the project
  // folder, the check after the run without --out would pass on the old file.
  EXPECT_FALSE(fs::exists(dir / "project" / "curve.txt"));
  EXPECT_NE(r.out.find("wrote " + out + "/curve.txt\n"), std::string::npos)
      << r.out;

  r = zol::test::RunZolsim("run " + diagram);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(fs::exists(dir / "project" / "curve.txt")) << r.out;
  EXPECT_NE(r.out.find("curve.txt\n"), std::string::npos) << r.out;
  fs::remove_all(dir);
}

// Data-queue identities travel into a binary capture's tags and into a
// property listing (the queue a meter reads is named after both ends).
const char* kCapture =
    R"(options: {_DRATE: 1e6, _BLKSZ: 100, _SMPSYM: 1, STOP_TIME: 1e-3}
blocks:
  - {id: BITS, type: RND_D, params: {M: 2}}
  - {id: CAP, type: BFILE_SNK, params: {FILEN: '"cap"'}}
connections:
  - [BITS, Random Digital Values, CAP, 0]
)";
// The property listing goes to the text output, so this diagram is compared through what zolsim
// prints, whereas the capture is compared through its file.
const char* kListing =
    R"(options: {_DRATE: 1e6, _BLKSZ: 100, _SMPSYM: 1, STOP_TIME: 1e-4}
blocks:
  - {id: BITS, type: RND_D, params: {M: 2, RSEED: 3}}
  - {id: T, type: PROPVIEW, params: {BKPROP: '""'}}
  - {id: BER1, type: BER, params: {SWPVAR: 1}}
connections:
  - [BITS, Random Digital Values, T, Input Signal]
  - [T, Output Signal, BER1, Input Data]
)";

// Binary mode keeps each byte as it is. A file that cannot be opened gives an empty string, which
// the caller rejects before it compares anything.
std::string Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(BlockFiles, QueueIdentitiesAreTheSameOnEveryRunInOneProcessOrInWorkers) {
  const fs::path dir = fs::path(::testing::TempDir()) /
                       ("block-queues-" + std::to_string(::getpid()));
  const struct {
    const char* name;
    const char* diagram;
    const char* file;  // in the results folder; nullptr: the text window
    const char* identity;
  } cases[] = {
      {"capture", kCapture, "cap.PBF", nullptr},
      {"listing", kListing, nullptr, "_QUE.DSRC.#"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "d.yaml") << c.diagram;
    std::string first;
    // The first run supplies the reference, the second repeats it under the same conditions, and
    // the third spreads the work over three jobs. Identities that depended on the process or on
    // the worker would show up as a difference in the bytes.
    for (const char* jobs : {"1", "1", "3"}) {
      SCOPED_TRACE(std::string("--jobs ") + jobs);
      const fs::path out = dir / "results";
      // Without this a run that wrote nothing could pass on the file of the run before.
      fs::remove_all(out);
      zol::test::ZolsimResult r =
          zol::test::RunZolsim("run " + (dir / "d.yaml").string() + " --jobs " +
                                   jobs + " --out " + out.string(),
                               (dir / "err").string());
      ASSERT_EQ(r.status, 0) << r.err;
      const std::string bytes = c.file ? Bytes(out / c.file) : r.out;
      ASSERT_FALSE(bytes.empty());
      if (c.identity) {
        // Three listings that all lacked the queue's identity would still equal each other, so its
        // presence is checked separately.
        ASSERT_NE(bytes.find(c.identity), std::string::npos);
      }
      // Since empty output has already ended the test, `first` is empty only on the first pass,
      // where the output is then compared with itself.
      if (first.empty()) first = bytes;
      EXPECT_TRUE(bytes == first) << "differs from the first run's:\n" << bytes;
    }
  }
  fs::remove_all(dir);
}

}  // namespace
