//===- OctaveLocator.cpp - Finding octave-cli and the call deadline -------===//
#include "automation/OctaveLocator.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace zol::automation {

namespace {
constexpr double kDefaultTimeoutSeconds = 60.0;
constexpr double kMaxTimeoutSeconds = 1e6;

// Directories usually pass the X_OK test too, so the regular-file check keeps a folder named like
// the program from matching. stat follows symbolic links, so a link to an executable counts.
bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         access(path.c_str(), X_OK) == 0;
}

std::string SearchPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path) return "";
  std::string all = path;
  size_t start = 0;
  // The <= lets a trailing empty entry count: for "/bin:" the second pass has start = 5 = size,
  // giving an empty folder, and then start = 6 ends the loop.
  while (start <= all.size()) {
    size_t end = all.find(':', start);
    if (end == std::string::npos) end = all.size();
    std::string folder = all.substr(start, end - start);
    if (folder.empty()) folder = ".";
    const std::string candidate = folder + "/" + name;
    if (IsExecutableFile(candidate)) return candidate;
    start = end + 1;
  }
  return "";
}
}  // namespace

std::string FindOctave() {
  const char* named = std::getenv("ZOLSIM_OCTAVE");
  const std::string program = named && *named ? named : "octave-cli";
  if (program.find('/') != std::string::npos)
    return IsExecutableFile(program) ? program : "";
  return SearchPath(program);
}

double CallTimeoutSeconds(std::string& problem) {
  problem.clear();
  const char* text = std::getenv("ZOLSIM_OCTAVE_TIMEOUT");
  if (!text || !*text) return kDefaultTimeoutSeconds;
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  // Text left after the number, as in "30s", is refused. Writing !(v > 0.0) also catches NaN, and
  // the upper limit catches infinity, so BeginCall can convert the result to clock ticks without
  // overflow.
  if (end == text || *end != 0 || !(v > 0.0) || v > kMaxTimeoutSeconds) {
    problem =
        "ZOLSIM_OCTAVE_TIMEOUT must be a number of seconds above 0 "
        "and at most 1e6 (got '" +
        std::string(text) + "'); unset it for the default of 60 s";
    return 0.0;
  }
  return v;
}

}  // namespace zol::automation
