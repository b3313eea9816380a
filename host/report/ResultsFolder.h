//===- ResultsFolder.h - The folder a run writes its results to -*- C++ -*-===//
//
// The --out folder of a run. Opening it checks, before anything runs,
// that it is or can be made a folder the run can write to, and removes
// the temporaries runs into it left when they were killed. Write replaces
// the register files and each meter's summary files, each atomically, so
// that at any moment every file there is complete; a run calls it as
// points finish with the points so far (paced by ResultsFolderPacer), and
// once more at its end.
//
// How to call:
//   zol::report::ResultsFolder out("results");  // throws, nothing written
//   out.Write(registers, summaries);           // throws
//   for (const auto& path : out.Files()) ...   // everything written
//
//===----------------------------------------------------------------------===//
#pragma once

#include <set>
#include <string>
#include <vector>

#include "engine/Simulator.h"
#include "report/ErrorRateSummary.h"

namespace zol::report {

class ResultsFolder {
 public:
  /// Creates `dir` (with its parents) when missing and proves it writable
  /// by creating a temporary there. Throws std::runtime_error naming the
  /// folder and the reason: a file in the way, a folder that cannot be
  /// created or written.
  explicit ResultsFolder(std::string dir);

  const std::string& Path() const { return m_dir; }

  /// Replaces DIR/<register>.register.csv for every register and
  /// DIR/<meter>.csv, .json and .svg for every summary; `final` files are
  /// also synced to the disk (the writes between points are replaced too
  /// often for that to pay). Throws std::runtime_error on the first file
  /// that cannot be written; the files already there stay complete.
  void Write(const std::vector<engine::RegisterData>& registers,
             const std::vector<ErrorRateSummary>& summaries, bool final = true);

  /// Adds a file written by other means (a block's output file) to Files().
  void Note(const std::string& path);

  /// Every file written into the folder, each once, in the order first
  /// written.
  const std::vector<std::string>& Files() const { return m_files; }

  /// Temporaries of dead processes removed when the folder was opened.
  const std::vector<std::string>& RemovedTemporaries() const {
    return m_removed;
  }

  /// Removes the folders the constructor created when nothing was written
  /// into them (a run refused or failed before it wrote anything).
  void RemoveIfUnused();

  /// The meter summaries (DIR/<meter>.json) in the folder whose meter is
  /// not one of `meters`: files an earlier run of another diagram left.
  std::vector<std::string> ForeignSummaries(
      const std::set<std::string>& meters) const;

 private:
  std::string m_dir;
  std::vector<std::string> m_created;  // deepest first
  std::vector<std::string> m_files;
  std::vector<std::string> m_removed;
};

}  // namespace zol::report
