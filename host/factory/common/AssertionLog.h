//===- AssertionLog.h - Assertions recorded by the common object -*- C++
//-*-===//
#pragma once

#include <string>
#include <vector>

namespace zol::common {

struct Assertion {
  std::string expression;
  std::string file;
  int line = 0;
  std::string code;  // "PF", "CF" or ""
};

/// Returns the assertions recorded since the last take or clear, and
/// forgets them.
std::vector<Assertion> TakeAssertions();
void ClearAssertions();
/// When set, each assertion is also printed to stderr as a warning
/// (zolsim sets it; tests read the log instead).
void SetPrintAssertions(bool print);

/// The project folder: relative file names resolve against it and the
/// common object's default path lies inside it. Empty: none.
void SetProjectFolder(const std::string& folder);
std::string ProjectFolder();
/// The results folder (zolsim run --out): when set, the files blocks write
/// under relative names (and the captures they play back) go there instead
/// of the project folder. Empty: none.
void SetOutputFolder(const std::string& folder);

/// Files the blocks wrote and put in place (ZOL_NoteFileWritten), each
/// once in the order first noted; taking them forgets them.
void NoteFileWritten(const std::string& path);
std::vector<std::string> TakeWrittenFiles();

}  // namespace zol::common
