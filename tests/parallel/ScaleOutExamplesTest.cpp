//===- ScaleOutExamplesTest.cpp - Every example, spread out, as one run ---===//
//
// Each command in an example's leading comment ("zolsim run examples/X.yaml
// ARGS --out results"), and a fixture that a point ends early, runs once with
// --jobs 1 as the reference, then with several worker counts and as shards
// merged with `zolsim merge`: exit status, stdout, stderr (folder names aside)
// and every file of the results folder must be those of the reference, byte for
// byte. Examples are found at test time, so a new one is covered the moment it
// is added.
//
//===----------------------------------------------------------------------===//
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "parallel/ZolsimProcess.h"

namespace {

namespace fs = std::filesystem;
using zol::testing::FolderFiles;
using zol::testing::Neutral;
using zol::testing::Outcome;
using zol::testing::RunZolsim;

struct ExampleRun {
  fs::path file;
  std::vector<std::string> args;  // between the diagram and --out
};

/// The commands of every example's header (an example without one runs
/// with no arguments), and a sweep that a point ends early.
std::vector<ExampleRun> ExampleRuns() {
  std::vector<fs::path> files;
  for (const auto& e :
       fs::directory_iterator(fs::path(ZOL_SOURCE_DIR) / "examples"))
    if (e.path().extension() == ".yaml") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  std::vector<ExampleRun> runs;
  for (const auto& f : files) {
    std::ifstream in(f);
    size_t before = runs.size();
    for (std::string line; std::getline(in, line) && line.rfind('#', 0) == 0;) {
      std::istringstream words(line.substr(1));
      std::vector<std::string> w;
      for (std::string x; words >> x;) w.push_back(x);
      if (w.size() >= 5 && w[0] == "zolsim" && w[1] == "run" &&
          w[w.size() - 2] == "--out")
        runs.push_back({f, {w.begin() + 3, w.end() - 2}});
    }
    if (runs.size() == before) runs.push_back({f, {}});
  }
  runs.push_back(
      {fs::path(ZOL_TEST_DATA_DIR) / "parallel/fixture/ends-early.yaml", {}});
  return runs;
}

class ScaleOut : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = fs::temp_directory_path() /
            ("zol-scaleout-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
  }
  void TearDown() override { fs::remove_all(m_dir); }

  fs::path Folder(const std::string& name) {
    fs::path p = m_dir / name;
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
  }

  /// `zolsim run` of `r` with `extra` options into folder `name`/out.
  Outcome Run(const ExampleRun& r, const std::vector<std::string>& extra,
              const std::string& name, fs::path* out) {
    fs::path scratch = Folder(name);
    *out = scratch / "out";
    std::vector<std::string> args = {"run", r.file.string()};
    args.insert(args.end(), r.args.begin(), r.args.end());
    args.insert(args.end(), extra.begin(), extra.end());
    args.insert(args.end(), {"--out", out->string()});
    return RunZolsim(args, scratch);
  }

  struct Reference {
    Outcome outcome;
    fs::path out;
  };
  Reference OneProcess(const ExampleRun& r) {
    Reference ref;
    ref.outcome = Run(r, {"--jobs", "1"}, "reference", &ref.out);
    return ref;
  }

  void ExpectSame(const Reference& ref, const Outcome& got,
                  const fs::path& out) {
    EXPECT_EQ(got.status, ref.outcome.status) << got.err;
    EXPECT_EQ(got.out, ref.outcome.out);
    EXPECT_EQ(Neutral(got.err, out), Neutral(ref.outcome.err, ref.out));
    auto want = FolderFiles(ref.out), have = FolderFiles(out);
    // An example may show its result in the text window only.
    EXPECT_TRUE(!want.empty() || !ref.outcome.out.empty())
        << "the reference wrote no files and no text";
    for (const auto& [name, bytes] : want) {
      auto it = have.find(name);
      if (it == have.end())
        ADD_FAILURE() << name << " is missing";
      else
        EXPECT_TRUE(it->second == bytes) << name << " differs";
    }
    for (const auto& [name, bytes] : have)
      EXPECT_TRUE(want.count(name)) << name << " is extra";
  }

  fs::path m_dir;
};

TEST_F(ScaleOut, WorkerProcessesGiveWhatOneProcessGives) {
  for (const ExampleRun& r : ExampleRuns()) {
    SCOPED_TRACE(r.file.filename().string());
    Reference ref = OneProcess(r);
    for (const char* jobs : {"2", "3", "16"}) {
      SCOPED_TRACE(std::string("--jobs ") + jobs);
      fs::path out;
      Outcome got = Run(r, {"--jobs", jobs}, std::string("jobs") + jobs, &out);
      ExpectSame(ref, got, out);
    }
  }
}

/// The number of sweep points a shard folder says the sweep has.
int SweepPoints(const fs::path& shard) {
  std::ifstream in(shard / "zolsim-shard.json");
  return nlohmann::json::parse(in).at("sweep_points").get<int>();
}

TEST_F(ScaleOut, MergedShardsGiveWhatOneProcessGives) {
  for (const ExampleRun& r : ExampleRuns()) {
    SCOPED_TRACE(r.file.filename().string());
    Reference ref = OneProcess(r);
    fs::path first;
    ASSERT_EQ(Run(r, {"--points", "0", "--jobs", "1"}, "first", &first).status,
              ref.outcome.status);
    const int points = SweepPoints(first);
    // Every 3rd point (uneven unless the sweep has 3k points), each shard
    // in two workers; and one point against all the others.
    std::vector<std::vector<std::string>> layouts = {
        {"0/3", "1/3", "2/3"}, {"0/4", "1/4", "2/4", "3/4"}};
    if (points > 1) layouts.push_back({"0", "1-" + std::to_string(points - 1)});
    for (const auto& layout : layouts) {
      std::vector<std::string> merge = {"merge"};
      std::string name;
      for (const auto& spec : layout) name += spec + " ";
      SCOPED_TRACE("shards " + name);
      for (size_t i = 0; i < layout.size(); ++i) {
        fs::path out;
        Run(r, {"--points", layout[i], "--jobs", "2"},
            "shard" + std::to_string(i), &out);
        merge.push_back(out.string());
      }
      fs::path scratch = Folder("merged");
      fs::path out = scratch / "out";
      merge.insert(merge.end(), {"--out", out.string()});
      ExpectSame(ref, RunZolsim(merge, scratch), out);
    }
  }
}

}  // namespace
