//===- ScaleOutExamplesTest.cpp - Every example, spread out, as one run ---===//
//
// Each command in the leading comment of every example (examples/ and its
// subfolders: "zolsim run examples/X.yaml ARGS --out results"), and two
// fixtures (a third point that ends the run; a meter that cancels the stop
// time as the run starts) run once with --jobs 1 as the reference, then
// with several worker counts and as shards merged with
// `zolsim merge`. Exit status, stdout, stderr (scratch folder names aside),
// every file of the results folder and, for --jobs, every file the blocks
// wrote into the project folder (a scratch copy of the example's folder)
// must be those of the reference, byte for byte. A diagram with a
// block that keeps data across sweep points runs --jobs in one process (a note
// names the block) and is refused as shards. Examples are found at test
// time, so a new one is covered the moment it is added.
//
//===----------------------------------------------------------------------===//
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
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
       fs::recursive_directory_iterator(fs::path(ZOL_SOURCE_DIR) / "examples"))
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
  for (const char* fixture : {"ends-early.yaml", "stop-time-ignored.yaml"})
    runs.push_back(
        {fs::path(ZOL_TEST_DATA_DIR) / "parallel/fixture" / fixture, {}});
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

  /// A run's folder: results in out/, the example's folder copied to
  /// project/ (where the blocks write their files).
  struct RunFolder {
    fs::path scratch, out, project;
  };

  /// `zolsim run` of `r` with `extra` options in folder `name`, with the
  /// project folder `project` or, when empty, a copy of its own.
  Outcome Run(const ExampleRun& r, const std::vector<std::string>& extra,
              const std::string& name, RunFolder* f,
              const fs::path& project = {}) {
    f->scratch = Folder(name);
    f->out = f->scratch / "out";
    f->project = project;
    if (project.empty()) {
      f->project = f->scratch / "project";
      fs::copy(r.file.parent_path(), f->project, fs::copy_options::recursive);
    }
    std::vector<std::string> args = {"run", r.file.string(), "--project",
                                     f->project.string()};
    args.insert(args.end(), r.args.begin(), r.args.end());
    args.insert(args.end(), extra.begin(), extra.end());
    args.insert(args.end(), {"--out", f->out.string()});
    return RunZolsim(args, f->scratch);
  }

  struct Reference {
    Outcome outcome;
    RunFolder folder;
  };
  Reference OneProcess(const ExampleRun& r, const fs::path& project = {}) {
    Reference ref;
    ref.outcome = Run(r, {"--jobs", "1"}, "reference", &ref.folder, project);
    return ref;
  }

  /// `text` with the run's project and scratch folder names replaced, and
  /// the wall-clock time TSIMTIME prints masked.
  static std::string Plain(const std::string& text, const RunFolder& f) {
    static const std::regex wallClock("Sim Time: [-+.0-9eE]+ s");
    return std::regex_replace(Neutral(Neutral(text, f.project), f.scratch),
                              wallClock, "Sim Time: T s");
  }

  /// Files of `have` against `want`, byte for byte.
  static void ExpectSameFiles(const fs::path& want, const fs::path& have) {
    auto w = FolderFiles(want), h = FolderFiles(have);
    for (const auto& [name, bytes] : w) {
      auto it = h.find(name);
      if (it == h.end())
        ADD_FAILURE() << name << " is missing";
      else
        EXPECT_TRUE(it->second == bytes) << name << " differs";
    }
    for (const auto& [name, bytes] : h)
      EXPECT_TRUE(w.count(name)) << name << " is extra";
  }

  /// `got` (in `f`) against the reference; `note` is what stderr holds
  /// before the reference's stderr.
  void ExpectSame(const Reference& ref, const Outcome& got, const RunFolder& f,
                  const std::string& note = "") {
    EXPECT_EQ(got.status, ref.outcome.status) << got.err;
    EXPECT_EQ(Plain(got.out, f), Plain(ref.outcome.out, ref.folder));
    EXPECT_EQ(Plain(got.err, f), note + Plain(ref.outcome.err, ref.folder));
    ExpectSameFiles(ref.folder.out, f.out);
  }

  fs::path m_dir;
};

/// The note of a spread run that a block keeps in one process, or "".
std::string OneProcessNote(const std::string& err) {
  const std::string tail = ", so its sweep runs in one process\n";
  size_t end = err.find(tail);
  if (err.rfind("zolsim: ", 0) != 0 || end == std::string::npos ||
      err.find('\n') < end)
    return "";
  return err.substr(0, end + tail.size());
}

TEST_F(ScaleOut, WorkerProcessesGiveWhatOneProcessGives) {
  for (const ExampleRun& r : ExampleRuns()) {
    SCOPED_TRACE(fs::relative(r.file, ZOL_SOURCE_DIR).string());
    Reference ref = OneProcess(r);
    for (const char* jobs : {"2", "3", "16"}) {
      SCOPED_TRACE(std::string("--jobs ") + jobs);
      RunFolder f;
      Outcome got = Run(r, {"--jobs", jobs}, std::string("jobs") + jobs, &f);
      ExpectSame(ref, got, f, OneProcessNote(got.err));
      ExpectSameFiles(ref.folder.project, f.project);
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
    SCOPED_TRACE(fs::relative(r.file, ZOL_SOURCE_DIR).string());
    // The reference and every shard share one project folder, as the
    // tasks of a cluster run share theirs.
    const fs::path project = Folder("project") / "p";
    fs::copy(r.file.parent_path(), project, fs::copy_options::recursive);
    Reference ref = OneProcess(r, project);
    RunFolder first;
    Outcome one =
        Run(r, {"--points", "0", "--jobs", "1"}, "first", &first, project);
    if (one.status == 2 &&
        one.err.find("so its sweep cannot be split into shards") !=
            std::string::npos) {
      // Refused before anything ran, naming the block.
      EXPECT_EQ(one.err.rfind("zolsim: --points: ", 0), 0u) << one.err;
      EXPECT_TRUE(FolderFiles(first.out).empty());
      continue;
    }
    ASSERT_TRUE(fs::exists(first.out / "zolsim-shard.json")) << one.err;
    const int points = SweepPoints(first.out);
    // Every 3rd point (uneven unless the sweep has 3k points; empty shards
    // when it has fewer), each shard in two workers; every 4th point when
    // there are four or more; and one point against all the others.
    std::vector<std::vector<std::string>> layouts = {{"0/3", "1/3", "2/3"}};
    if (points >= 4) layouts.push_back({"0/4", "1/4", "2/4", "3/4"});
    if (points > 1) layouts.push_back({"0", "1-" + std::to_string(points - 1)});
    for (const auto& layout : layouts) {
      std::vector<std::string> merge = {"merge"};
      std::string name;
      for (const auto& spec : layout) name += spec + " ";
      SCOPED_TRACE("shards " + name);
      for (size_t i = 0; i < layout.size(); ++i) {
        RunFolder f;
        Run(r, {"--points", layout[i], "--jobs", "2"},
            "shard" + std::to_string(i), &f, project);
        merge.push_back(f.out.string());
      }
      RunFolder m;
      m.scratch = Folder("merged");
      m.project = project;
      m.out = m.scratch / "out";
      merge.insert(merge.end(), {"--out", m.out.string()});
      Outcome got = RunZolsim(merge, m.scratch);
      // Messages recorded in a shard name that shard's results folder
      // (a block that resolves its file there).
      for (size_t i = 1; i + 2 < merge.size(); ++i)
        for (size_t at; (at = got.err.find(merge[i])) != std::string::npos;)
          got.err.replace(at, merge[i].size(), m.out.string());
      // Files named on stderr that the blocks wrote lie in the shards'
      // project folders; the merge lists none.
      ExpectSame(ref, got, m);
    }
  }
}

}  // namespace
