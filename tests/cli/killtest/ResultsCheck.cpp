//===- ResultsCheck.cpp - Is a results folder whole and true? -------------===//
//
//   results_check REF OUT
//
// Checks every file in OUT against REF, the folder of a clean run of the
// same diagram: a summary table (<ID>.csv), its JSON (<ID>.json) and a
// register (<ID>.register.csv) must be complete, parse, and hold points
// of REF, each equal to REF's, in REF's order; any of them may be a point
// an interrupt ended (stop reason "interrupted" at the swept value REF has
// there; in a register the named value _INTERRUPTED 1): one process has
// one, the last, worker processes one per worker. A plot
// (<ID>.svg) must be a whole SVG document. A temporary of a run that was killed
// (".<name>.tmp-<pid>-XXXXXX") is allowed only when its process ID is one of
// those given with --dead; any other file fails. Prints "<files> files,
// <temporaries> temporaries" and exits 0, or names the first fault and exits 1.
//
//===----------------------------------------------------------------------===//
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Row = std::vector<std::string>;

struct Fault {
  std::string text;
};

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

/// RFC 4180 records; a file must end with a line feed.
std::vector<Row> ParseCsv(const fs::path& p) {
  const std::string text = Slurp(p);
  if (text.empty() || text.back() != '\n')
    throw Fault{p.string() + ": empty or not ended by a line feed"};
  std::vector<Row> rows(1, Row(1));
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
        rows.back().back() += '"', ++i;
      else if (c == '"')
        quoted = false;
      else
        rows.back().back() += c;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      rows.back().emplace_back();
    } else if (c == '\n') {
      rows.emplace_back(1);
    } else {
      rows.back().back() += c;
    }
  }
  if (quoted) throw Fault{p.string() + ": unterminated quote"};
  rows.pop_back();  // after the last line feed
  for (const Row& r : rows)
    if (r.size() != rows[0].size())
      throw Fault{p.string() + ": rows of different widths"};
  return rows;
}

long TemporaryOwner(const std::string& name) {
  const size_t mark = name.rfind(".tmp-");
  if (name.empty() || name[0] != '.' || mark == std::string::npos) return 0;
  const std::string rest = name.substr(mark + 5);
  const size_t dash = rest.find('-');
  if (dash == 0 || dash == std::string::npos || rest.size() != dash + 7)
    return 0;
  return std::stol(rest.substr(0, dash));
}

/// A summary table: header equal, each row equal to REF's row of the same
/// point (the columns before "errors" name it), in REF's order; a run
/// spread over processes may have finished any of the points.
void CheckSummaryCsv(const fs::path& out, const fs::path& ref) {
  const std::vector<Row> o = ParseCsv(out), r = ParseCsv(ref);
  if (o[0] != r[0]) throw Fault{out.string() + ": header differs"};
  const size_t key =
      std::find(o[0].begin(), o[0].end(), "errors") - o[0].begin();
  const size_t stop =
      std::find(o[0].begin(), o[0].end(), "stop_reason") - o[0].begin();
  size_t at = 1;  // REF's row of the point before
  for (size_t i = 1; i < o.size(); ++i) {
    const Row name(o[i].begin(), o[i].begin() + key);
    while (at < r.size() && Row(r[at].begin(), r[at].begin() + key) != name)
      ++at;
    if (at == r.size())
      throw Fault{out.string() + ": row " + std::to_string(i) +
                  " is no point of REF, or out of order"};
    const bool cut = stop < o[i].size() && o[i][stop] == "interrupted";
    if (o[i] != r[at] && !cut)
      throw Fault{out.string() + ": row " + std::to_string(i) + " differs"};
    ++at;
  }
}

/// The JSON form: equal outside "points", each point equal to REF's point
/// of the same swept and outer values, in REF's order.
void CheckJson(const fs::path& out, const fs::path& ref) {
  nlohmann::json o, r;
  try {
    o = nlohmann::json::parse(Slurp(out));
    r = nlohmann::json::parse(Slurp(ref));
  } catch (const std::exception& e) {
    throw Fault{out.string() + ": " + e.what()};
  }
  nlohmann::json op = o["points"], rp = r["points"];
  o.erase("points");
  r.erase("points");
  if (o != r) throw Fault{out.string() + ": document differs outside points"};
  auto name = [](const nlohmann::json& p) {
    return nlohmann::json{p["swept_value"], p.value("outer", nlohmann::json())};
  };
  size_t at = 0;
  for (size_t i = 0; i < op.size(); ++i) {
    while (at < rp.size() && name(rp[at]) != name(op[i])) ++at;
    if (at == rp.size())
      throw Fault{out.string() + ": point " + std::to_string(i) +
                  " is no point of REF, or out of order"};
    const bool cut = op[i]["stop_reason"] == "interrupted";
    if (op[i] != rp[at] && !cut)
      throw Fault{out.string() + ": point " + std::to_string(i) + " differs"};
    ++at;
  }
}

void CheckSvg(const fs::path& out) {
  const std::string text = Slurp(out);
  const std::string end = "</svg>\n";
  if (text.rfind("<svg", 0) != 0 && text.rfind("<?xml", 0) != 0)
    throw Fault{out.string() + ": no SVG document"};
  if (text.size() < end.size() ||
      text.compare(text.size() - end.size(), end.size(), end) != 0)
    throw Fault{out.string() + ": the SVG document is cut short"};
}

/// A register: every data set REF has too, each value under each column
/// name equal (a column a file lacks reads empty), except in the sets an
/// interrupt cut short (_INTERRUPTED 1).
void CheckRegister(const fs::path& out, const fs::path& ref) {
  const std::vector<Row> o = ParseCsv(out), r = ParseCsv(ref);
  auto table = [](const std::vector<Row>& rows) {
    std::map<std::string, std::map<std::string, std::string>> t;
    for (size_t i = 1; i < rows.size(); ++i)
      for (size_t c = 0; c < rows[0].size(); ++c)
        t[rows[i][0]][rows[0][c]] = rows[i][c];
    return t;
  };
  auto ot = table(o), rt = table(r);
  std::set<std::string> columns(o[0].begin(), o[0].end());
  columns.insert(r[0].begin(), r[0].end());
  for (size_t i = 1; i < o.size(); ++i) {
    const std::string& set = o[i][0];
    if (!rt.count(set)) throw Fault{out.string() + ": set " + set + " extra"};
    if (ot[set]["_INTERRUPTED"] == "1") continue;
    for (const std::string& c : columns)
      if (ot[set][c] != rt[set][c])
        throw Fault{out.string() + ": set " + set + " column " + c +
                    " differs"};
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::set<long> dead;
  for (size_t i = 0; i + 1 < args.size();)
    if (args[i] == "--dead") {
      dead.insert(std::stol(args[i + 1]));
      args.erase(args.begin() + i, args.begin() + i + 2);
    } else {
      ++i;
    }
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: results_check [--dead PID]... REF OUT\n");
    return 2;
  }
  const fs::path ref = args[0], out = args[1];
  int files = 0, temporaries = 0;
  try {
    if (!fs::exists(out)) throw Fault{out.string() + " does not exist"};
    for (const auto& e : fs::directory_iterator(out)) {
      const std::string name = e.path().filename().string();
      if (const long owner = TemporaryOwner(name)) {
        if (!dead.count(owner))
          throw Fault{name + ": a temporary of no killed run"};
        ++temporaries;
        continue;
      }
      const fs::path twin = ref / name;
      if (!fs::exists(twin)) throw Fault{name + ": not written by a clean run"};
      if (name.ends_with(".register.csv"))
        CheckRegister(e.path(), twin);
      else if (name.ends_with(".csv"))
        CheckSummaryCsv(e.path(), twin);
      else if (name.ends_with(".json"))
        CheckJson(e.path(), twin);
      else if (name.ends_with(".svg"))
        CheckSvg(e.path());
      else
        throw Fault{name + ": unexpected file"};
      ++files;
    }
  } catch (const Fault& f) {
    std::fprintf(stderr, "results_check: %s\n", f.text.c_str());
    return 1;
  }
  std::printf("%d files, %d temporaries\n", files, temporaries);
  return 0;
}
