//===- MergeTest.cpp - zolsim merge refuses shards that do not fit --------===//
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include "parallel/ZolsimProcess.h"

namespace {

namespace fs = std::filesystem;
using zol::testing::FolderFiles;
using zol::testing::Outcome;
using zol::testing::RunZolsim;

// Runs the real zolsim program to check which shard folders `merge` accepts and what it leaves on
// disk. The merge tests first make shards with `run --points` in a scratch folder, then pass their
// folders to `merge` and check the exit status, stderr and the files written. Refusals must give
// status 2 and a telling message, while accepted merges must not depend on the order of the
// shards. The last test covers a sweep that cannot be split at all, and compares one job with two.
const fs::path kFixtures = fs::path(ZOL_TEST_DATA_DIR) / "parallel/fixture";

// The scratch folder's name holds the process id and the test name, so tests running at the same
// time do not share files.
class Merge : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = fs::temp_directory_path() /
            ("zol-merge-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an earlier process with the same id may have left behind.
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
  }
  void TearDown() override { fs::remove_all(m_dir); }

  /// A shard of `diagram` with `args`, in folder `name`.
  std::string Shard(const std::string& name, const std::string& diagram,
                    std::vector<std::string> args) {
    fs::path out = m_dir / name;
    std::vector<std::string> run = {"run", (kFixtures / diagram).string()};
    run.insert(run.end(), args.begin(), args.end());
    run.insert(run.end(), {"--out", out.string()});
    Outcome o = RunZolsim(run, m_dir);
    // EXPECT rather than ASSERT, since ASSERT returns without a value and this method must return
    // the folder. After a failed run the test therefore goes on with a folder that may lack a
    // shard.
    EXPECT_EQ(o.status, 0) << o.err;
    return out.string();
  }

  fs::path m_dir;
};

TEST_F(Merge, RefusesShardsThatDoNotMakeOneRun) {
  // The sweep has points 0 to 2, so 0/3 holds just point 0 and 2/3 just point 2. Merging the two
  // leaves point 1 uncovered, while 0-1 and 1-2 overlap in it.
  const std::string a = Shard("a", "three-points.yaml", {"--points", "0/3"});
  const std::string c = Shard("c", "three-points.yaml", {"--points", "2/3"});
  const std::string ab = Shard("ab", "three-points.yaml", {"--points", "0-1"});
  const std::string bc = Shard("bc", "three-points.yaml", {"--points", "1-2"});
  // Holds point 1, the one that a and c lack. Merged with them it completes the sweep, so the
  // differing --set value is the only ground for refusal; `passes` is built the same way for the
  // pass limit.
  const std::string other = Shard("other", "three-points.yaml",
                                  {"--points", "1", "--set", "_BLKSZ=500"});
  const std::string slow = Shard("slow", "slow-sweep.yaml", {"--points", "1"});
  const std::string passes = Shard("passes", "three-points.yaml",
                                   {"--points", "1/3", "--max-passes", "2"});
  // Shards of a diagram that reads pat.txt from its project folder.
  auto pattern = [&](const std::string& project, const std::string& bits) {
    fs::create_directories(m_dir / project);
    // Opening the stream truncates the file, so a second call for the same project replaces its
    // bits. The temporary stream closes at the end of the statement, before a later run reads the
    // file.
    std::ofstream(m_dir / project / "pat.txt") << "x\n" << bits;
    return (m_dir / project).string();
  };
  pattern("pA", "0\n1\n1\n0\n1\n0\n0\n1\n");
  pattern("pB", "0\n1\n0\n1\n0\n1\n0\n1\n");
  const std::string p0 = Shard("p0", "pattern-file.yaml",
                               {"--points", "0/2", "--project", m_dir / "pA"});
  const std::string p1 = Shard("p1", "pattern-file.yaml",
                               {"--points", "1/2", "--project", m_dir / "pB"});
  // Must come after p0 has run and before p1edited does. Both then name the same project folder,
  // and only the contents of pat.txt tell them apart.
  pattern("pA", "0\n1\n0\n1\n0\n1\n0\n1\n");  // edited between shards
  const std::string p1edited =
      Shard("p1e", "pattern-file.yaml",
            {"--points", "1/2", "--project", m_dir / "pA"});
  struct Case {
    const char* what;
    std::vector<std::string> shards;
    // A std::string, since some expected texts are put together from shard folders known only at
    // run time.
    std::string says;
  } cases[] = {
      {"a missing point", {a, c}, "no shard holds sweep point 1 (of 0-2)"},
      {"a point twice",
       {ab, bc},
       "sweep points in more than one shard: 1 (" + ab + ", " + bc + ")"},
      {"other --set values", {a, other, c}, "the --set values differ"},
      {"another diagram", {a, slow, c}, "the diagrams differ"},
      {"not a shard", {a, m_dir.string()}, "is not a shard folder"},
      {"no folder", {a, (m_dir / "nope").string()}, "nope: no such folder"},
      {"a shard twice", {a, a, c}, a + " is given twice"},
      {"other --max-passes",
       {a, passes, c},
       "the pass limits differ (--max-passes 2 against no --max-passes)"},
      {"other project folders", {p0, p1}, "the project folders differ"},
      {"a data file changed",
       {p0, p1edited},
       "cannot merge " + p1edited + " with " + p0 +
           ": the data files of A VAL differ"},
  };
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.what);
    // The cases share this folder and nothing clears it between them, so files written by one
    // wrongly accepted merge would also fail the cases after it.
    fs::path out = m_dir / "merged";
    std::vector<std::string> args = {"merge"};
    args.insert(args.end(), cs.shards.begin(), cs.shards.end());
    args.insert(args.end(), {"--out", out.string()});
    Outcome o = RunZolsim(args, m_dir);
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find(cs.says), std::string::npos) << o.err;
    EXPECT_TRUE(FolderFiles(out).empty()) << "nothing is written";
  }
}

TEST_F(Merge, RefusesToWriteIntoAShard) {
  // Of three points, 0/2 takes 0 and 2, and 1/2 takes 1. The pair is complete, which leaves the
  // output folder as the only reason to refuse.
  const std::string a = Shard("a", "three-points.yaml", {"--points", "0/2"});
  const std::string b = Shard("b", "three-points.yaml", {"--points", "1/2"});
  Outcome o = RunZolsim({"merge", a, b, "--out", b}, m_dir);
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.err.find("not into the shard"), std::string::npos) << o.err;
}

TEST_F(Merge, NamesTheDiagramAlikeInAnyOrderAndLeavesNoStaleShardFiles) {
  // The same diagram from another path in one shard: the merged summary
  // names it as the shard holding point 0 recorded it.
  fs::copy_file(kFixtures / "three-points.yaml", m_dir / "copy.yaml");
  const std::string a = Shard("a", "three-points.yaml", {"--points", "0/3"});
  const std::string c = Shard("c", "three-points.yaml", {"--points", "2/3"});
  Outcome b = RunZolsim({"run", (m_dir / "copy.yaml").string(), "--points",
                         "1/3", "--out", (m_dir / "b").string()},
                        m_dir);
  ASSERT_EQ(b.status, 0) << b.err;
  const std::string bDir = (m_dir / "b").string();
  // Holds the first merge's summary, against which those of the other two orders are compared.
  std::string json;
  for (const std::vector<std::string>& order :
       {std::vector<std::string>{a, bDir, c}, {bDir, c, a}, {c, a, bDir}}) {
    // Each merge into the same folder, which first holds a stale shard.
    fs::remove_all(m_dir / "merged");
    fs::create_directories(m_dir / "merged");
    // Only the manifest is planted; the merge has to remove it, as the check after the run shows.
    fs::copy_file(fs::path(a) / "zolsim-shard.json",
                  m_dir / "merged/zolsim-shard.json");
    std::vector<std::string> args = {"merge"};
    args.insert(args.end(), order.begin(), order.end());
    args.insert(args.end(), {"--out", (m_dir / "merged").string()});
    Outcome o = RunZolsim(args, m_dir);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_FALSE(fs::exists(m_dir / "merged/zolsim-shard.json"));
    const std::string got = zol::testing::Slurp(m_dir / "merged/BER1.json");
    // Shard a holds point 0 and was run from the fixture folder, so its path is expected even when
    // the shard run from copy.yaml is given first.
    EXPECT_NE(got.find(kFixtures / "three-points.yaml"), std::string::npos);
    if (json.empty()) json = got;
    EXPECT_EQ(got, json) << "merged in another order";
  }
  // A run of every point into a shard's folder removes its shard files.
  Outcome whole = RunZolsim(
      {"run", (kFixtures / "three-points.yaml").string(), "--out", a}, m_dir);
  // This run has turned a's folder into plain results, so it has to follow the merges that need a
  // as a shard.
  ASSERT_EQ(whole.status, 0) << whole.err;
  for (const char* f :
       {"zolsim-shard.json", "zolsim-shard.records", "zolsim-shard.yaml"})
    EXPECT_FALSE(fs::exists(fs::path(a) / f)) << f;
  // An empty selection (an unset variable in a script) is no selection.
  Outcome empty = RunZolsim({"run", (kFixtures / "three-points.yaml").string(),
                             "--points", "", "--out", (m_dir / "e").string()},
                            m_dir);
  EXPECT_EQ(empty.status, 2);
  EXPECT_NE(empty.err.find("--points: empty selection"), std::string::npos)
      << empty.err;
}

TEST(Shards, BlocksWithDataAcrossPointsAreNotSplit) {
  // The meter writes one output file (beside the diagram) over the sweep.
  const fs::path dir = fs::temp_directory_path() /
                       ("zol-meter-file-" + std::to_string(::getpid()));
  // Each run gets its own copy because the meter writes ber.txt beside the diagram, and runs
  // sharing a folder would overwrite each other's file.
  auto copy = [&](const std::string& name) {
    fs::create_directories(dir / name);
    fs::copy_file(kFixtures / "meter-file.yaml", dir / name / "d.yaml");
    return (dir / name / "d.yaml").string();
  };
  // Has to precede the first copy, as copy_file fails when the target already exists.
  fs::remove_all(dir);
  Outcome shard = RunZolsim({"run", copy("shard"), "--points", "0/2", "--out",
                             (dir / "shard/out").string()},
                            dir);
  EXPECT_EQ(shard.status, 2);
  EXPECT_NE(shard.err.find("--points: BER1 writes its output file (OUTFL) "
                           "over every sweep point, so its sweep cannot be "
                           "split into shards"),
            std::string::npos)
      << shard.err;
  // The refusal must come before the meter has written anything.
  EXPECT_FALSE(fs::exists(dir / "shard/ber.txt"));
  // --jobs runs such a sweep in one process and says so.
  Outcome one = RunZolsim({"run", copy("one"), "--jobs", "1"}, dir);
  Outcome two = RunZolsim({"run", copy("two"), "--jobs", "2"}, dir);
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(two.status, 0) << two.err;
  // Folder names are neutralised on both sides, so the two-job stderr must be the note followed by
  // exactly the one-job stderr.
  EXPECT_EQ(zol::testing::Neutral(two.err, dir / "two"),
            "zolsim: BER1 writes its output file (OUTFL) over every sweep "
            "point, so its sweep runs in one process\n" +
                zol::testing::Neutral(one.err, dir / "one"));
  EXPECT_EQ(two.out, one.out);
  EXPECT_EQ(zol::testing::Slurp(dir / "two/ber.txt"),
            zol::testing::Slurp(dir / "one/ber.txt"));
  // This test has no fixture class, so it removes its folder itself.
  fs::remove_all(dir);
}

}  // namespace
