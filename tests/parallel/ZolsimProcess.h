//===- ZolsimProcess.h - zolsim run as a child process ----------*- C++ -*-===//
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace zol::testing {

struct Outcome {
  int status = -1;  // exit status; -1 when it did not exit normally
  std::string out, err;
};

/// zolsim started with `args`, stdout and stderr into files in `scratch`.
class ZolsimProcess {
 public:
  ZolsimProcess(const std::vector<std::string>& args,
                const std::filesystem::path& scratch);
  pid_t Pid() const { return m_pid; }
  /// Its child processes (the workers of a pool).
  std::vector<pid_t> Children() const;
  Outcome Wait();

 private:
  pid_t m_pid = -1;
  std::filesystem::path m_out, m_err;
};

Outcome RunZolsim(const std::vector<std::string>& args,
                  const std::filesystem::path& scratch);

/// Every file below `dir` by relative path, with its bytes.
std::map<std::string, std::string> FolderFiles(
    const std::filesystem::path& dir);
std::string Slurp(const std::filesystem::path& p);
/// `text` with every `folder` path replaced by "OUT".
std::string Neutral(std::string text, const std::filesystem::path& folder);

}  // namespace zol::testing
