//===- ExampleRun.h - Running zolsim on an example in a test ----*- C++ -*-===//
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zol::test {

struct Outcome {
  int status = -1;  // exit status; -1 when zolsim did not exit normally
  std::string out, err;
};

inline std::string Slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

/// Runs zolsim with `args`; stdout and stderr go through files in `scratch`.
inline Outcome RunZolsim(const std::vector<std::string>& args,
                         const std::filesystem::path& scratch) {
  const std::string exe = std::string(ZOL_BIN_DIR) + "/zolsim";
  const std::filesystem::path outFile = scratch / "stdout.txt";
  const std::filesystem::path errFile = scratch / "stderr.txt";
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(exe.c_str()));
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  Outcome o;
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0) ::_exit(127);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::execv(exe.c_str(), argv.data());
    ::_exit(127);
  }
  if (pid < 0) return o;
  int status = 0;
  if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
    o.status = WEXITSTATUS(status);
  o.out = Slurp(outFile);
  o.err = Slurp(errFile);
  return o;
}

}  // namespace zol::test
