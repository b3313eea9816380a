//===- ZolsimProcess.h - Running the zolsim program in a test ---*- C++ -*-===//
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace zol::test {

struct ZolsimResult {
  int status = -1;  // exit status; -1 when zolsim did not exit (a signal)
  std::string out;  // stdout, with stderr unless it went to a file
  std::string err;  // stderr when it went to a file
};

/// Runs the shell command `cmd` and collects its stdout and exit status.
inline ZolsimResult RunShell(const std::string& cmd) {
  FILE* p = popen(cmd.c_str(), "r");
  ZolsimResult r;
  if (!p) return r;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
    r.out.append(buf.data(), n);
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

/// zolsim with the shell arguments `args`, stdout and stderr together.
inline ZolsimResult RunZolsim(const std::string& args) {
  return RunShell(std::string(ZOL_BIN_DIR) + "/zolsim " + args + " 2>&1");
}

/// zolsim with stderr apart: written to `errFile`, then read into `err`.
inline ZolsimResult RunZolsim(const std::string& args,
                              const std::string& errFile) {
  ZolsimResult r =
      RunShell(std::string(ZOL_BIN_DIR) + "/zolsim " + args + " 2>" + errFile);
  std::ifstream in(errFile);
  std::stringstream s;
  s << in.rdbuf();
  r.err = s.str();
  return r;
}

}  // namespace zol::test
