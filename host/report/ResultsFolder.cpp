//===- ResultsFolder.cpp --------------------------------------------------===//
#include "report/ResultsFolder.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <system_error>

#include "report/AtomicFile.h"
#include "report/ErrorRateReport.h"

namespace zol::report {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void Refuse(const std::string& dir, const std::string& why) {
  throw std::runtime_error("--out " + dir + ": " + why);
}

}  // namespace

ResultsFolder::ResultsFolder(std::string dir) : m_dir(std::move(dir)) {
  while (m_dir.size() > 1 && m_dir.back() == '/') m_dir.pop_back();
  if (m_dir.empty()) Refuse("\"\"", "no folder named");
  std::error_code ec;
  const fs::file_status status = fs::status(m_dir, ec);
  if (fs::exists(status) && !fs::is_directory(status))
    Refuse(m_dir, "a file is in the way (not a folder)");
  if (!fs::exists(status)) {
    // Note the levels that are missing, to remove them again if unused.
    fs::path p = fs::path(m_dir).lexically_normal();
    // Walks upwards to the first level that exists. If nothing of "results/a/b" exists, this
    // records "results/a/b", "results/a" and "results", then stops at the empty parent. The check
    // against the parent inside ends the walk at a root, which is its own parent.
    for (; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
      m_created.push_back(p.string());
      if (p == p.parent_path()) break;
    }
    // The nearest existing ancestor may be a file, as with "notes.txt/out"; this names it instead
    // of leaving a general system message.
    if (!p.empty() && fs::exists(p, ec) && !fs::is_directory(p, ec)) {
      m_created.clear();
      Refuse(m_dir, "cannot create the folder: " + p.string() +
                        " is a file, not a folder");
    }
    fs::create_directories(m_dir, ec);
    if (ec) {
      m_created.clear();
      Refuse(m_dir, "cannot create the folder: " + ec.message());
    }
  }
  // Writable: a temporary made there and removed again (named like the
  // others, so that a kill right here leaves nothing the next run keeps).
  std::string probe =
      m_dir + "/.zolsim-check.tmp-" + std::to_string(::getpid()) + "-XXXXXX";
  // mkstemp replaces the XXXXXX in `probe` itself, so the unlink below gets the real name.
  const int fd = ::mkstemp(probe.data());
  if (fd < 0) {
    // Saved first, because the file system calls in RemoveIfUnused may overwrite errno.
    const int error = errno;
    // A constructor that throws gets no destructor call or later cleanup by the caller, so folders
    // made above are removed here.
    RemoveIfUnused();
    Refuse(m_dir, std::string("the folder cannot be written: ") +
                      std::strerror(error));
  }
  ::close(fd);
  ::unlink(probe.c_str());
  m_removed = RemoveStaleTemporaries(m_dir);
}

void ResultsFolder::Note(const std::string& path) {
  // Write runs many times with the same paths; the linear search keeps each once while preserving
  // the order first written.
  if (std::find(m_files.begin(), m_files.end(), path) == m_files.end())
    m_files.push_back(path);
}

void ResultsFolder::Write(const std::vector<engine::RegisterData>& registers,
                          const std::vector<ErrorRateSummary>& summaries,
                          bool final) {
  // A path is noted only after its write has returned, so a throw leaves the failed file, and
  // those after it, out of this call's additions to Files().
  for (const engine::RegisterData& r : registers) {
    const std::string path = m_dir + "/" + engine::RegisterFileName(r.id);
    WriteFileAtomically(path, engine::RegisterCsv(r), final);
    Note(path);
  }
  for (const ErrorRateSummary& s : summaries) {
    const ReportFiles f = WriteErrorRateReport(m_dir, s, final);
    for (const std::string& path : {f.csv, f.json, f.svg}) Note(path);
  }
}

void ResultsFolder::RemoveIfUnused() {
  if (!m_files.empty()) return;
  std::error_code ec;
  // fs::remove deletes a folder only when it is empty. Going deepest first, a level that still
  // holds something ends the loop, since its parents cannot be empty either.
  for (const std::string& level : m_created)
    if (!fs::remove(level, ec)) break;  // not empty, or already gone
  m_created.clear();
}

std::vector<std::string> ResultsFolder::ForeignSummaries(
    const std::set<std::string>& meters) const {
  std::vector<std::string> foreign;
  std::error_code ec;
  for (fs::directory_iterator it(m_dir, ec), end; !ec && it != end;
       it.increment(ec)) {
    const fs::path& p = it->path();
    if (p.extension() != ".json" || !it->is_regular_file(ec)) continue;
    std::ifstream in(p);
    // With exceptions turned off, malformed JSON yields a discarded value, which is not an object
    // and is skipped below. The contains check must precede j["meter"], as indexing a const object
    // by an absent key is undefined.
    const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (!j.is_object() || !j.contains("meter") || !j["meter"].is_string() ||
        !j.contains("points"))
      continue;
    if (!meters.count(j["meter"].get<std::string>()))
      foreign.push_back(p.string());
  }
  // Directory iteration has no specified order; sorting makes the result repeatable.
  std::sort(foreign.begin(), foreign.end());
  return foreign;
}

}  // namespace zol::report
