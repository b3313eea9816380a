//===- Simulator.cpp - Running a diagram ----------------------------------===//
#include "engine/Simulator.h"

#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/Expression.h"
#include "engine/RunState.h"

namespace zol::engine {

// Runs a diagram through a RunState, or through the distribute hook when one is set, and keeps the
// registers and connection lists that the run leaves behind. The free functions then turn those
// results into text: a register becomes CSV with a file name to match, and a property becomes a
// single value or a braced list. Both renderings share one number formatter, which treats DBL_MAX
// as no value. DiagramBuilder works at the other end, gathering options, blocks and connections as
// plain text until Build checks a copy of them.
Simulator::Simulator(diagram::Diagram d, RunOptions options)
    : m_diagram(std::move(d)), m_options(std::move(options)) {}

Simulator::~Simulator() = default;

RunResult Simulator::Execute(bool passes) {
  RunResult r;
  {
    // The inner scope ends the RunState before this method returns, so its destructor has finished
    // by the time the caller sees the result. The registers and connections therefore have to be
    // taken out inside the scope.
    RunState run(m_diagram, m_options);
    r = run.Execute(passes);
    m_registers = run.TakeRegisters();
    m_connections = run.TakeConnections();
  }
  return r;
}

RunResult Simulator::Run() {
  if (!m_options.distribute) return Execute(true);
  // The hook's registers and connections replace the stored ones, just as Execute does, so
  // Registers() and Connections() read the same whichever way the run went.
  DistributedRun d = m_options.distribute(m_diagram, m_options);
  m_registers = std::move(d.registers);
  m_connections = std::move(d.connections);
  return d.result;
}
// Goes straight to Execute, so a check stays in this process even when a distribute hook is set.
RunResult Simulator::Check() { return Execute(false); }

namespace {

/// The shortest of %.15g, %.16g, %.17g that reads back as `v`.
std::string Number(double v) {
  // DBL_MAX stands for an undefined value. The empty string becomes an empty cell in RegisterCsv
  // and the word "undefined" in PropertyText.
  if (v == DBL_MAX) return "";
  char buf[40];
  // 0.1 already reads back at 15 digits and prints as "0.1", while 0.1 + 0.2 needs all 17 and
  // prints as "0.30000000000000004". Seventeen digits are enough for every finite double, so the
  // last try needs no fallback.
  for (int digits = 15; digits <= 17; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    if (std::strtod(buf, nullptr) == v) break;
  }
  return buf;
}

std::string CsvField(const std::string& s) {
  // Fields are quoted only when they hold a comma, quote or newline, and inner quotes are doubled:
  // a"b becomes "a""b".
  if (s.find_first_of(",\"\n") == std::string::npos) return s;
  std::string q = "\"";
  for (char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

}  // namespace

std::string RegisterFileName(const std::string& id) {
  std::string n;
  // The cast matters because std::isalnum is undefined for negative values, which a plain char can
  // hold for non-ASCII bytes.
  for (char c : id)
    n += (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' ||
          c == '.')
             ? c
             : '_';
  // An empty id becomes "_", and "../x" becomes ".._x" and then "_.._x".
  if (n.empty() || n[0] == '.') n = "_" + n;
  return n + ".register.csv";
}

std::string RegisterCsv(const RegisterData& r) {
  std::vector<std::string> sweepNames;
  std::vector<std::pair<std::string, size_t>> named;  // name, widest
  size_t rowWidth = 0, dataWidth = 0;
  // The first pass over the sets fixes the columns, since sets may differ in names and lengths.
  // Names keep the order in which they first appear, and each named value is as wide as its
  // longest occurrence.
  for (const auto& s : r.sets) {
    for (const auto& [n, v] : s.sweep)
      if (std::find(sweepNames.begin(), sweepNames.end(), n) ==
          sweepNames.end())
        sweepNames.push_back(n);
    for (const auto& [n, v] : s.named) {
      const std::string& name = n;  // a lambda cannot capture a binding
      auto it = std::find_if(named.begin(), named.end(),
                             [&](const auto& e) { return e.first == name; });
      if (it == named.end())
        named.emplace_back(n, v.size());
      else
        it->second = std::max(it->second, v.size());
    }
    rowWidth = std::max(rowWidth, s.row.size());
    dataWidth = std::max(dataWidth, s.values.size());
  }
  std::string out = "set";
  for (const auto& n : sweepNames) out += "," + CsvField(n);
  for (const auto& [n, w] : named) {
    // A width of 0 or 1 gives one column under the bare name. If A has one value in one set and
    // three in another, the header reads A[0],A[1],A[2] and the shorter row ends in two empty
    // cells.
    if (w <= 1)
      out += "," + CsvField(n);
    else
      for (size_t i = 0; i < w; ++i)
        out += "," + CsvField(n + "[" + std::to_string(i) + "]");
  }
  for (size_t i = 0; i < rowWidth; ++i)
    out += ",row[" + std::to_string(i) + "]";
  for (size_t i = 0; i < dataWidth; ++i)
    out += ",data[" + std::to_string(i) + "]";
  out += "\n";
  for (const auto& s : r.sets) {
    out += std::to_string(s.index);
    for (const auto& n : sweepNames) {
      out += ",";
      // The comma is already written, so a set without this swept variable leaves an empty cell
      // and later columns stay aligned.
      for (const auto& [sn, v] : s.sweep)
        if (sn == n) out += Number(v);
    }
    for (const auto& [n, w] : named) {
      const std::vector<double>* v = nullptr;
      for (const auto& [sn, sv] : s.named)
        if (sn == n) v = &sv;
      // Writes at least one cell even for width 0, to match the single header column such a name
      // received.
      for (size_t i = 0; i < std::max<size_t>(w, 1); ++i)
        out += "," + (v && i < v->size() ? Number((*v)[i]) : std::string());
    }
    for (size_t i = 0; i < rowWidth; ++i)
      out += "," + (i < s.row.size() ? Number(s.row[i]) : std::string());
    for (size_t i = 0; i < dataWidth; ++i)
      out += "," + (i < s.values.size() ? Number(s.values[i]) : std::string());
    out += "\n";
  }
  return out;
}

// One value is written bare, and any other count goes in braces, so an empty list gives "{}".
std::string PropertyText(const ConnectionProperties::Property& p) {
  if (p.isText) return QuoteText(p.text);
  if (p.values.size() == 1)
    return Number(p.values[0]).empty() ? "undefined" : Number(p.values[0]);
  std::string s = "{";
  for (size_t i = 0; i < p.values.size(); ++i) {
    std::string n = Number(p.values[i]);
    s += (i ? ", " : "") + (n.empty() ? std::string("undefined") : n);
  }
  return s + "}";
}

// --- DiagramBuilder ---

DiagramBuilder& DiagramBuilder::Option(const std::string& name,
                                       const std::string& text) {
  m_d.options.push_back({name, text, {}});
  return *this;
}

DiagramBuilder& DiagramBuilder::Variable(const std::string& name,
                                         const std::string& text) {
  m_d.variables.push_back({name, text, {}});
  return *this;
}

DiagramBuilder& DiagramBuilder::Sweep(const std::string& variable,
                                      const std::string& values) {
  m_d.sweeps.push_back({variable, values, {}});
  return *this;
}

DiagramBuilder& DiagramBuilder::Block(
    const std::string& id, const std::string& type,
    const std::vector<std::pair<std::string, std::string>>& params) {
  diagram::Block b;
  b.id = id;
  b.type = type;
  for (const auto& [n, t] : params) {
    diagram::BlockParam p;
    p.name = n;
    p.text = t;
    p.given = true;
    b.params.push_back(std::move(p));
  }
  m_d.blocks.push_back(std::move(b));
  return *this;
}

DiagramBuilder& DiagramBuilder::DataFile(const std::string& block,
                                         const std::string& param,
                                         const std::string& path) {
  // Looks only at blocks added so far, so Block must come before DataFile for the same id; with no
  // match nothing is added.
  for (auto& b : m_d.blocks)
    if (b.id == block) {
      diagram::BlockParam p;
      p.name = param;
      p.text = path;
      p.given = true;
      p.dataFile = true;
      b.params.push_back(std::move(p));
    }
  return *this;
}

DiagramBuilder& DiagramBuilder::Connect(const std::string& from,
                                        const std::string& output,
                                        const std::string& to,
                                        const std::string& input,
                                        int32_t dataType) {
  diagram::Connection c;
  c.from = from;
  c.fromNode = output;
  c.to = to;
  c.toNode = input;
  c.dataType = dataType;
  m_d.connections.push_back(std::move(c));
  return *this;
}

// Checks a copy, so whatever CheckDiagram resolves or throws leaves the builder's own diagram
// unchanged, and more can be added before building again.
diagram::Diagram DiagramBuilder::Build() {
  diagram::Diagram d = m_d;
  diagram::CheckDiagram(d);
  return d;
}

}  // namespace zol::engine
