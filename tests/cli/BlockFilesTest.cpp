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
  const fs::path dir = fs::path(::testing::TempDir()) /
                       ("block-files-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "project");
  std::ofstream(dir / "project" / "d.yaml") << kDiagram;
  const std::string diagram = (dir / "project" / "d.yaml").string();

  const std::string out = (dir / "results").string();
  zol::test::ZolsimResult r =
      zol::test::RunZolsim("run " + diagram + " --out " + out);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(fs::exists(dir / "results" / "curve.txt")) << r.out;
  EXPECT_FALSE(fs::exists(dir / "project" / "curve.txt"));
  EXPECT_NE(r.out.find("wrote " + out + "/curve.txt\n"), std::string::npos)
      << r.out;

  r = zol::test::RunZolsim("run " + diagram);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(fs::exists(dir / "project" / "curve.txt")) << r.out;
  EXPECT_NE(r.out.find("curve.txt\n"), std::string::npos) << r.out;
  fs::remove_all(dir);
}

// A binary capture records its source's data-queue identity among its tags.
const char* kCapture =
    R"(options: {_DRATE: 1e6, _BLKSZ: 100, _SMPSYM: 1, STOP_TIME: 1e-3}
blocks:
  - {id: BITS, type: RND_D, params: {M: 2}}
  - {id: CAP, type: BFILE_SNK, params: {FILEN: '"cap"'}}
connections:
  - [BITS, Random Digital Values, CAP, 0]
)";

std::string Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(BlockFiles, ACaptureIsTheSameOnEveryRunInOneProcessOrInWorkers) {
  const fs::path dir = fs::path(::testing::TempDir()) /
                       ("block-capture-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "d.yaml") << kCapture;
  std::string first;
  for (const char* jobs : {"1", "1", "3"}) {
    SCOPED_TRACE(std::string("--jobs ") + jobs);
    const fs::path out = dir / "results";
    fs::remove_all(out);
    zol::test::ZolsimResult r =
        zol::test::RunZolsim("run " + (dir / "d.yaml").string() + " --jobs " +
                             jobs + " --out " + out.string());
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string bytes = Bytes(out / "cap.PBF");
    ASSERT_FALSE(bytes.empty());
    if (first.empty()) first = bytes;
    EXPECT_TRUE(bytes == first) << "the capture differs from the first run's";
  }
  fs::remove_all(dir);
}

}  // namespace
