//===- BenchSupport.h - What the benchmark programs share -------*- C++ -*-===//
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace zol::bench {

/// Resident memory in KiB (VmRSS).
inline long ResidentKiB() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long kib = -1;
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "VmRSS:", 6) == 0) kib = std::atol(line + 6);
  std::fclose(f);
  return kib;
}

/// Runs the benchmarks the command line picks; without a
/// --benchmark_filter, only those `defaultFilter` matches. Non-zero on an
/// unknown argument.
inline int RunBenchmarks(int argc, char** argv,
                         const std::string& defaultFilter) {
  std::vector<char*> args(argv, argv + argc);
  std::string shortOnly = "--benchmark_filter=" + defaultFilter;
  bool filtered = false;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--benchmark_filter", 18) == 0) filtered = true;
  if (!filtered) args.push_back(shortOnly.data());
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace zol::bench
