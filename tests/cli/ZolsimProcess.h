//===- ZolsimProcess.h - Running the zolsim program in a test ---*- C++ -*-===//
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace zol::test {

struct ZolsimResult {
  int status;       // exit status; -1 when zolsim did not exit (a signal)
  std::string out;  // stdout and stderr together
};

inline ZolsimResult RunZolsim(const std::string& args) {
  std::string cmd = std::string(ZOL_BIN_DIR) + "/zolsim " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ZolsimResult r{-1, {}};
  if (!p) return r;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
    r.out.append(buf.data(), n);
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

}  // namespace zol::test
