//===- ExamplesTest.cpp - Every example runs and gives what it claims -----===//
//
// Runs every examples/*.yaml through `zolsim run`, found at test time so that
// a new example is covered the moment it is added. Each example's leading
// comment holds the commands a user types and, after each command, the
// results that command must give:
//
//   #   zolsim run examples/NAME.yaml [--set NAME=EXPR]... --out results
//   # expect: METER rate 1/10 1/100          errors / samples, exactly
//   # expect: METER errors 12 0              error counts
//   # expect: METER samples 3000 10000       counted samples
//   # expect: METER interval-contains 1/2    confidence interval holds it
//   # expect: METER stop enough errors; trial limit      stop reasons
//   # expect: METER warns TEXT               stderr has "METER: TEXT"
//   # expect: BLOCK prints WORDS             the text window has the line
//                                            in a listing of BLOCK
//
// One value per sweep point of the meter's summary table (METER.csv), or a
// single value for every point; stop reasons are separated by ';'. A
// listing in the text window begins with a line "BLOCK: ..." and ends at a
// blank line; "prints" compares a line's words (the heading's after
// "BLOCK:"). Each command must run with exit status 0 and give what its
// comment claims, and the same command must give the same files and text
// byte for byte on every run.
//
//===----------------------------------------------------------------------===//
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "examples/ExampleRun.h"

namespace {

namespace fs = std::filesystem;

// --- What an example claims -------------------------------------------------

struct Expectation {
  int line = 0;
  std::string meter, field;
  std::vector<std::string> values;
};

struct Command {
  int line = 0;
  std::string diagram;            // as written: examples/NAME.yaml
  std::vector<std::string> args;  // between the diagram and --out
  std::vector<Expectation> expects;
};

struct ExampleHeader {
  bool startsWithComment = false;
  std::vector<Command> commands;
  std::vector<std::string> problems;  // lines that do not read
};

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

/// Reads the comment lines at the top of a diagram.
ExampleHeader ReadHeader(const std::string& text) {
  ExampleHeader h;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.empty() || line[0] != '#') break;
    if (number == 1) h.startsWithComment = true;
    const std::vector<std::string> w = Words(line.substr(1));
    const std::string where = "line " + std::to_string(number) + ": ";
    if (w.size() >= 2 && w[0] == "zolsim" && w[1] == "run") {
      // zolsim run DIAGRAM [ARGS...] --out results
      Command c;
      c.line = number;
      if (w.size() < 5 || w[w.size() - 2] != "--out" ||
          w[w.size() - 1] != "results") {
        h.problems.push_back(where + "a command ends with --out results");
        continue;
      }
      c.diagram = w[2];
      c.args.assign(w.begin() + 3, w.end() - 2);
      h.commands.push_back(c);
    } else if (!w.empty() && w[0] == "expect:") {
      if (h.commands.empty() || w.size() < 4) {
        h.problems.push_back(where +
                             "an expectation follows a command and reads "
                             "'expect: METER FIELD VALUE...'");
        continue;
      }
      Expectation e;
      e.line = number;
      e.meter = w[1];
      e.field = w[2];
      e.values.assign(w.begin() + 3, w.end());
      h.commands.back().expects.push_back(e);
    }
  }
  return h;
}

// --- What a run gave
// ----------------------------------------------------------

/// One row of a meter's summary table.
struct Point {
  int64_t errors = 0, samples = 0;
  double ciLow = 0.0, ciHigh = 0.0;
  std::string stopReason;
};

std::vector<std::string> SplitCsv(const std::string& line) {
  std::vector<std::string> cells;
  std::string cell;
  std::istringstream in(line);
  while (std::getline(in, cell, ',')) cells.push_back(cell);
  if (!line.empty() && line.back() == ',') cells.emplace_back();
  return cells;
}

/// Reads METER.csv (swept_value,errors,samples,rate,ci_low,ci_high,...).
std::optional<std::vector<Point>> ReadSummary(const fs::path& file,
                                              std::string* why) {
  std::ifstream in(file);
  std::string line;
  if (!in || !std::getline(in, line)) {
    *why = "no summary table " + file.string();
    return std::nullopt;
  }
  const std::vector<std::string> header = SplitCsv(line);
  auto column = [&](const std::string& name) -> int {
    auto it = std::find(header.begin(), header.end(), name);
    return it == header.end() ? -1 : static_cast<int>(it - header.begin());
  };
  const int errors = column("errors"), samples = column("samples");
  const int low = column("ci_low"), high = column("ci_high");
  const int stop = column("stop_reason");
  if (errors < 0 || samples < 0 || low < 0 || high < 0) {
    *why = "summary table without errors, samples, ci_low, ci_high: " + line;
    return std::nullopt;
  }
  std::vector<Point> points;
  while (std::getline(in, line)) {
    const std::vector<std::string> c = SplitCsv(line);
    const size_t need =
        static_cast<size_t>(std::max({errors, samples, low, high})) + 1;
    if (c.size() < need) {
      *why = "short row in " + file.string() + ": " + line;
      return std::nullopt;
    }
    Point p;
    p.errors = std::stoll(c[errors]);
    p.samples = std::stoll(c[samples]);
    p.ciLow = std::stod(c[low]);
    p.ciHigh = std::stod(c[high]);
    if (stop >= 0 && static_cast<size_t>(stop) < c.size())
      p.stopReason = c[stop];
    points.push_back(p);
  }
  return points;
}

/// "p/q" or "p" as a fraction with q > 0.
std::optional<std::pair<int64_t, int64_t>> ParseFraction(
    const std::string& text) {
  const size_t slash = text.find('/');
  const std::string num = text.substr(0, slash);
  const std::string den =
      slash == std::string::npos ? "1" : text.substr(slash + 1);
  auto integer = [](const std::string& s) -> std::optional<int64_t> {
    if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos)
      return std::nullopt;
    return std::stoll(s);
  };
  const auto p = integer(num), q = integer(den);
  if (!p || !q || *q == 0) return std::nullopt;
  return std::make_pair(*p, *q);
}

/// The words of `values` joined by spaces and split at ';'.
std::vector<std::string> Phrases(const std::vector<std::string>& values) {
  std::vector<std::string> phrases(1);
  for (const std::string& w : values) {
    std::string word = w;
    const bool last = !word.empty() && word.back() == ';';
    if (last) word.pop_back();
    if (!word.empty())
      phrases.back() += (phrases.back().empty() ? "" : " ") + word;
    if (last) phrases.emplace_back();
  }
  if (phrases.back().empty()) phrases.pop_back();
  return phrases;
}

/// Whether a listing of `block` in `text` has a line of exactly `words`.
bool Prints(const std::string& text, const std::string& block,
            const std::vector<std::string>& words) {
  std::istringstream in(text);
  std::string line, current;
  while (std::getline(in, line)) {
    std::vector<std::string> w = Words(line);
    if (w.empty()) {
      current.clear();
      continue;
    }
    if (!std::isspace(static_cast<unsigned char>(line[0])) &&
        w[0].back() == ':') {
      current = w[0].substr(0, w[0].size() - 1);
      w.erase(w.begin());
    }
    if (current == block && w == words) return true;
  }
  return false;
}

/// "" when the points hold what `e` claims, else why not.
std::string Check(const Expectation& e, const std::vector<Point>& points) {
  if (points.empty()) return "the summary table has no points";
  const std::vector<std::string> values =
      e.field == "stop" ? Phrases(e.values) : e.values;
  if (values.size() != 1 && values.size() != points.size())
    return std::to_string(values.size()) + " values for " +
           std::to_string(points.size()) + " points";
  for (size_t i = 0; i < points.size(); ++i) {
    const std::string& text = values.size() == 1 ? values[0] : values[i];
    if (e.field == "stop") {
      if (points[i].stopReason != text)
        return "point " + std::to_string(i + 1) + ": stopped by '" +
               points[i].stopReason + "', not '" + text + "'";
      continue;
    }
    const auto f = ParseFraction(text);
    if (!f) return "not a count or fraction: '" + text + "'";
    const auto [p, q] = *f;
    const Point& pt = points[i];
    const std::string at = "point " + std::to_string(i + 1) + ": ";
    const std::string got = std::to_string(pt.errors) + " errors in " +
                            std::to_string(pt.samples) + " samples";
    if (e.field == "rate") {
      // errors / samples = p / q, exactly.
      if (pt.errors * q != pt.samples * p)
        return at + got + " is not a rate of " + text;
    } else if (e.field == "errors" || e.field == "samples") {
      if (q != 1) return "a count is an integer: '" + text + "'";
      const int64_t v = e.field == "errors" ? pt.errors : pt.samples;
      if (v != p) return at + got + ", not " + e.field + " " + text;
    } else if (e.field == "interval-contains") {
      const double v = static_cast<double>(p) / static_cast<double>(q);
      if (!(pt.ciLow <= v && v <= pt.ciHigh))
        return at + "[" + std::to_string(pt.ciLow) + ", " +
               std::to_string(pt.ciHigh) + "] does not hold " + text;
    } else {
      return "unknown field '" + e.field + "'";
    }
  }
  return "";
}

// --- Running zolsim -------------------------------------------------------

using zol::test::Outcome;
using zol::test::RunZolsim;
using zol::test::Slurp;

std::vector<fs::path> ExampleFiles() {
  std::vector<fs::path> files;
  for (const auto& entry :
       fs::directory_iterator(fs::path(ZOL_SOURCE_DIR) / "examples"))
    if (entry.is_regular_file() && entry.path().extension() == ".yaml")
      files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

class Examples : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(std::string(ZOL_BIN_DIR) + "/zolsim"))
        << "zolsim is built beside the tests";
    m_dir = fs::temp_directory_path() /
            ("zol-examples-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
  }
  void TearDown() override { fs::remove_all(m_dir); }

  /// A fresh folder below the test's own.
  fs::path Folder(const std::string& name) {
    const fs::path p = m_dir / name;
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
  }

  /// Runs `c` of `file` with its output in `out`.
  Outcome Run(const fs::path& file, const Command& c, const fs::path& out) {
    std::vector<std::string> args = {"run", file.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("--out");
    args.push_back(out.string());
    return RunZolsim(args, out.parent_path());
  }

  fs::path m_dir;
};

/// `text` with the output folder's name replaced by "results".
std::string Neutral(std::string text, const fs::path& out) {
  const std::string name = out.string();
  for (size_t at; (at = text.find(name)) != std::string::npos;)
    text.replace(at, name.size(), "results");
  return text;
}

/// Every file below `dir`, by its relative name, with its bytes.
std::map<std::string, std::string> Files(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), dir).string()] = Slurp(entry.path());
  return files;
}

TEST_F(Examples, EachRunsAndGivesWhatItsCommentClaims) {
  const std::vector<fs::path> files = ExampleFiles();
  ASSERT_FALSE(files.empty());
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    const ExampleHeader h = ReadHeader(Slurp(file));
    EXPECT_TRUE(h.startsWithComment) << "an example starts with a comment";
    for (const std::string& p : h.problems) ADD_FAILURE() << p;
    ASSERT_FALSE(h.commands.empty())
        << "the comment shows how to run the example";
    for (size_t i = 0; i < h.commands.size(); ++i) {
      const Command& c = h.commands[i];
      SCOPED_TRACE("command on line " + std::to_string(c.line));
      EXPECT_EQ(c.diagram, "examples/" + file.filename().string());
      EXPECT_FALSE(c.expects.empty()) << "the comment says what it gives";
      const fs::path out =
          Folder(file.stem().string() + "-" + std::to_string(i)) / "results";
      const Outcome o = Run(file, c, out);
      ASSERT_EQ(o.status, 0) << o.err;
      for (const Expectation& e : c.expects) {
        if (e.field == "prints") {
          EXPECT_TRUE(Prints(o.out, e.meter, e.values))
              << "line " << e.line << ": no such line from " << e.meter
              << " in\n"
              << o.out;
          continue;
        }
        if (e.field == "warns") {
          std::string text = e.meter + ":";
          for (const std::string& w : e.values) text += " " + w;
          EXPECT_TRUE(o.err.find(text) != std::string::npos)
              << "line " << e.line << ": no '" << text << "' in\n"
              << o.err;
          continue;
        }
        std::string why;
        const auto points = ReadSummary(out / (e.meter + ".csv"), &why);
        if (!points) {
          ADD_FAILURE() << "line " << e.line << ": " << why;
          continue;
        }
        const std::string failure = Check(e, *points);
        EXPECT_EQ(failure, "") << "line " << e.line;
      }
    }
  }
}

TEST_F(Examples, EachGivesTheSameFilesOnEveryRun) {
  for (const fs::path& file : ExampleFiles()) {
    SCOPED_TRACE(file.filename().string());
    const ExampleHeader h = ReadHeader(Slurp(file));
    ASSERT_FALSE(h.commands.empty());
    const fs::path first = Folder(file.stem().string() + "-a") / "results";
    const fs::path second = Folder(file.stem().string() + "-b") / "results";
    const Outcome a = Run(file, h.commands[0], first);
    const Outcome b = Run(file, h.commands[0], second);
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    EXPECT_EQ(Neutral(a.out, first), Neutral(b.out, second));
    EXPECT_EQ(Neutral(a.err, first), Neutral(b.err, second));
    const auto filesA = Files(first), filesB = Files(second);
    EXPECT_TRUE(!filesA.empty() || !a.out.empty())
        << "an example writes results or text";
    EXPECT_EQ(filesA, filesB);
  }
}

// The claim checker itself: a wrong claim must fail. Fixture: one error in
// 10 samples at three points of 5000, 10000 and 20000 samples.
TEST(ExampleClaims, WrongClaimsFail) {
  const std::vector<Point> points = {
      {500, 5000, 0.0918, 0.1087, "enough errors"},
      {1000, 10000, 0.0941, 0.1060, "enough errors"},
      {2000, 20000, 0.0958, 0.1042, "enough errors"}};
  struct Case {
    const char* field;
    std::vector<std::string> values;
    bool holds;
  };
  const Case cases[] = {
      {"rate", {"1/10"}, true},
      {"rate", {"1/10", "2/20", "100/1000"}, true},
      {"rate", {"1/11"}, false},                 // 500/5000 is not 1/11
      {"rate", {"1/10", "1/10", "1/9"}, false},  // last point differs
      {"rate", {"1/10", "1/10"}, false},         // two values, three points
      {"errors", {"500", "1000", "2000"}, true},
      {"errors", {"500", "1000", "1999"}, false},
      {"errors", {"1/2"}, false},  // a count is an integer
      {"samples", {"5000", "10000", "20000"}, true},
      {"samples", {"5000"}, false},  // one value for every point
      {"interval-contains", {"1/10"}, true},
      {"interval-contains", {"1/2"}, false},
      {"rate", {"x"}, false},
      {"rate", {"1/0"}, false},
      {"spread", {"1"}, false},  // unknown field
      {"stop", {"enough", "errors"}, true},
      {"stop",
       {"enough", "errors;", "enough", "errors;", "trial", "limit"},
       false},  // last point differs
      {"stop", {"enough", "errors;", "enough", "errors"}, false},  // 2 of 3
  };
  for (const Case& c : cases) {
    Expectation e;
    e.meter = "M";
    e.field = c.field;
    e.values = c.values;
    const std::string failure = Check(e, points);
    EXPECT_EQ(failure.empty(), c.holds)
        << c.field << " " << c.values[0] << ": " << failure;
  }
  Expectation e{0, "M", "rate", {"1/10"}};
  EXPECT_NE(Check(e, {}), "") << "a table without points holds nothing";
}

TEST(ExampleClaims, PrintsLooksInTheBlocksListingOnly) {
  const std::string text =
      "V: Forward properties, Startup, pass 0\n"
      "\t_TSTEP\t1.0e-6\n"
      "\n"
      "W: Forward properties, Startup, pass 0\n"
      "\t_ALPHSZ\t4\n"
      "\n"
      "M\n"
      "1\t0.25\n";
  using W = std::vector<std::string>;
  EXPECT_TRUE(Prints(text, "V", W{"_TSTEP", "1.0e-6"}));
  EXPECT_TRUE(
      Prints(text, "V", W{"Forward", "properties,", "Startup,", "pass", "0"}));
  EXPECT_FALSE(Prints(text, "V", W{"_ALPHSZ", "4"}));  // W's listing
  EXPECT_FALSE(Prints(text, "V", W{"_TSTEP"}));        // the whole line
  EXPECT_FALSE(Prints(text, "W", W{"1", "0.25"}));     // after the listing
}

TEST(ExampleClaims, HeaderReadsCommandsAndTheirExpectations) {
  const ExampleHeader h = ReadHeader(
      "# What it shows.\n"
      "#\n"
      "#   zolsim run examples/x.yaml --out results\n"
      "# expect: B rate 1/10\n"
      "#   zolsim run examples/x.yaml --set a=1 --set b=2 --out results\n"
      "# expect: B errors 0\n"
      "# expect: C samples 10\n"
      "#   zolsim run examples/x.yaml\n"
      "metadata: {format: 1}\n"
      "# expect: not part of the header\n");
  EXPECT_TRUE(h.startsWithComment);
  ASSERT_EQ(h.commands.size(), 2u);
  EXPECT_EQ(h.commands[0].diagram, "examples/x.yaml");
  EXPECT_TRUE(h.commands[0].args.empty());
  ASSERT_EQ(h.commands[0].expects.size(), 1u);
  EXPECT_EQ(h.commands[0].expects[0].line, 4);
  EXPECT_EQ(h.commands[1].args,
            (std::vector<std::string>{"--set", "a=1", "--set", "b=2"}));
  ASSERT_EQ(h.commands[1].expects.size(), 2u);
  EXPECT_EQ(h.commands[1].expects[1].meter, "C");
  // The command without --out results is reported, not run.
  ASSERT_EQ(h.problems.size(), 1u);
  EXPECT_NE(h.problems[0].find("line 8"), std::string::npos);

  EXPECT_FALSE(ReadHeader("metadata: {format: 1}\n").startsWithComment);
  EXPECT_EQ(ReadHeader("# expect: B rate 1/2\n").problems.size(), 1u)
      << "an expectation before any command";
}

}  // namespace
