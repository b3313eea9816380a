//===- CaptureBench.cpp - The capture sinks against plain stdio -----------===//
//
// Each benchmark runs a capture block through the real engine and, in the
// same run, the plain stdio loop that writes (or reads) the same bytes, and
// reports the ratio of the two throughputs:
//
//   BM_BinaryCapture   BFILE_SNK storing ZOL_CAPTURE_SAMPLES real samples
//                      (default 10^9, 8 GB) vs fwrite of the same doubles
//                      in 100000-sample chunks; resident memory growth
//   BM_BinaryPlayback  BFILE_SRC playing that file vs fread of it
//   BM_TextCapture     FILE_SNK rows (time, I) per second vs fprintf of
//                      the same numbers with %.15g
//
// The files go to ZOL_CAPTURE_DIR (default: the system's temporary folder)
// and are removed afterwards.
//
//===----------------------------------------------------------------------===//
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "engine/Simulator.h"
#include "model/KBaseOutputBlock.h"
#include "model/KInputFIFO.h"
#include "model/KPropertySet.h"
#include "model/KSystemModelBasic.h"
#include "plugin/Plugin.h"
#include "registry/KSysBlockEleRecord.h"

namespace {

constexpr int kChunk = 100000;  // samples per pass and per stdio call

/// BLKSZ samples per pass at 1 MHz: 0, 1, 2, ... (mod 1000).
class CAPSRC : public KSystemModelBasic {
  bool OnForwardProperties(KPropertySet& set) override {
    double t = 1e-6;
    set.SetValues("_TSTEP", &t, 1);
    return true;
  }
  void OnInitParameters() override { m_out.SetupBlockBuffering(kChunk); }
  bool OnSimulationPass() override {
    double* b = m_out.BlockBuffer();
    for (int32_t i = 0; i < kChunk; ++i) b[i] = static_cast<double>(i % 1000);
    AdvanceBlockOutputs();
    return true;
  }
  KBaseOutputBlock m_out{0, m_firstNode};
};

/// Sums every sample waiting at its input, read in bulk and in place (as
/// the plain loop sums the buffer fread filled).
class CAPSINK : public KSystemModelBasic {
  void OnInitParameters() override {}
  bool OnSimulationPass() override {
    double sum = 0.0;
    const double* samples = nullptr;
    for (int32_t n; (n = m_in.View(samples, kChunk)) > 0;)
      for (int32_t i = 0; i < n; ++i) sum += samples[i];
    m_sum += sum;
    benchmark::DoNotOptimize(m_sum);
    return true;
  }
  KInputFIFO<double> m_in{0, m_firstNode};
  double m_sum = 0.0;
};

}  // namespace

template <>
const KParamDef KConcreteEleRecord<CAPSRC>::s_params[] = {
    {L"ID", 4, 16, 0, L"S", L"Element ID"},
    KParamDef::Terminator(),
};
template <>
const KNodeDefRec KConcreteEleRecord<CAPSRC>::s_nodes[] = {
    {L"Output", L"", 2, 1, 15, 0, 0},
    KNodeDefRec::Terminator(),
};
template <>
const KOpPointEntry KConcreteEleRecord<CAPSRC>::s_opPoints[] = {
    KOpPointEntry::End()};
template <>
const int32_t KConcreteEleRecord<CAPSRC>::s_infoId = 0;
template <>
const KParamDef KConcreteEleRecord<CAPSINK>::s_params[] = {
    {L"ID", 4, 16, 0, L"K", L"Element ID"},
    KParamDef::Terminator(),
};
template <>
const KNodeDefRec KConcreteEleRecord<CAPSINK>::s_nodes[] = {
    {L"Input", L"", 1, 0, 15, 0, 0},
    KNodeDefRec::Terminator(),
};
template <>
const KOpPointEntry KConcreteEleRecord<CAPSINK>::s_opPoints[] = {
    KOpPointEntry::End()};
template <>
const int32_t KConcreteEleRecord<CAPSINK>::s_infoId = 0;

namespace {

KSysBlockEleRecord<CAPSRC, 1> s_src(1, 0, L"BENCH\\CAPSRC", L"", L"", L"ZOL", 1,
                                    0, L"");
KSysBlockEleRecord<CAPSINK, 1> s_sink(1, 0, L"BENCH\\CAPSINK", L"", L"", L"ZOL",
                                      1, 0, L"");

int64_t Samples() {
  const char* n = std::getenv("ZOL_CAPTURE_SAMPLES");
  return n ? std::atoll(n) : 1'000'000'000;
}

std::string Folder() {
  const char* d = std::getenv("ZOL_CAPTURE_DIR");
  return d ? d : std::filesystem::temp_directory_path().string();
}

std::string FileIn(const char* name) {
  return Folder() + "/zol-capture-bench-" + std::to_string(::getpid()) + "-" +
         name;
}

using zol::bench::ResidentKiB;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since)
      .count();
}

zol::host::Plugin& Blocks() {
  static zol::host::Plugin plugin;
  return plugin;
}

/// CAPSRC -> `sink` (id F) for `samples` samples at 1 MHz.
zol::diagram::Diagram SourceInto(
    int64_t samples, const std::string& sink,
    const std::vector<std::pair<std::string, std::string>>& params) {
  zol::engine::DiagramBuilder b;
  // Samples 0 ... samples - 1: the stop time of the last one.
  b.Option("STOP_TIME",
           std::to_string((static_cast<double>(samples) - 1) * 1e-6));
  b.Block("S", "CAPSRC");
  b.Block("F", sink, params);
  b.Connect("S", "Output", "F", "0", 1);
  return b.Build();
}

/// fwrite of the doubles CAPSRC makes, `samples` of them; seconds taken.
double PlainWrite(const std::string& path, int64_t samples) {
  std::vector<double> chunk(kChunk);
  const auto start = std::chrono::steady_clock::now();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return -1;
  for (int64_t done = 0; done < samples; done += kChunk) {
    const size_t n =
        static_cast<size_t>(std::min<int64_t>(kChunk, samples - done));
    for (size_t i = 0; i < n; ++i) chunk[i] = static_cast<double>(i % 1000);
    std::fwrite(chunk.data(), sizeof(double), n, f);
  }
  std::fclose(f);
  return Seconds(start);
}

void BM_BinaryCapture(benchmark::State& state) {
  Blocks();
  const int64_t samples = Samples();
  const std::string capture = FileIn("capture.PBF");
  const std::string plain = FileIn("plain.bin");
  zol::diagram::Diagram d =
      SourceInto(samples, "BFILE_SNK", {{"FILEN", "\"" + capture + "\""}});
  long before = 0, after = 0;
  double engineSeconds = 0, plainSeconds = 0;
  for (auto _ : state) {
    {
      zol::engine::Simulator warm(
          SourceInto(kChunk, "BFILE_SNK", {{"FILEN", "\"" + capture + "\""}}));
      warm.Run();
    }
    // The plain write first, then the capture, then the plain write once
    // more: their mean counts, so that the page cache's state (dirty pages
    // being written back) favours neither side.
    plainSeconds = PlainWrite(plain, samples);
    std::filesystem::remove(plain);
    before = ResidentKiB();
    auto start = std::chrono::steady_clock::now();
    zol::engine::Simulator sim(d);
    zol::engine::RunResult r = sim.Run();
    engineSeconds = Seconds(start);
    after = ResidentKiB();
    if (r.status != zol::engine::RunStatus::Ok)
      state.SkipWithError(r.error.c_str());
    plainSeconds = (plainSeconds + PlainWrite(plain, samples)) / 2;
  }
  std::filesystem::remove(plain);
  // The capture stays for BM_BinaryPlayback.
  const double bytes = static_cast<double>(samples) * 8;
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
  state.counters["capture_MBps"] = bytes / engineSeconds / 1e6;
  state.counters["fwrite_MBps"] = bytes / plainSeconds / 1e6;
  state.counters["ratio"] = plainSeconds / engineSeconds;
  state.counters["rss_growth_KiB"] = static_cast<double>(after - before);
}
BENCHMARK(BM_BinaryCapture)->Iterations(1)->Unit(benchmark::kSecond);

void BM_BinaryPlayback(benchmark::State& state) {
  Blocks();
  const int64_t samples = Samples();
  const std::string capture = FileIn("capture.PBF");
  if (!std::filesystem::exists(capture)) {
    state.SkipWithError("run BM_BinaryCapture first: it writes the file");
    return;
  }
  zol::engine::DiagramBuilder b;
  b.Option("STOP_TIME",
           std::to_string((static_cast<double>(samples) - 1) * 1e-6));
  b.Block("R", "BFILE_SRC",
          {{"FILEN", "\"" + capture + "\""},
           {"SMPSYM", "1"},
           {"BLKSZ", std::to_string(kChunk)}});
  b.Block("K", "CAPSINK");
  b.Connect("R", "Output", "K", "Input", 1);
  zol::diagram::Diagram d = b.Build();
  // fread, the playback, fread again: their mean counts, so that the file
  // is as cached for one side as for the other.
  auto plainRead = [&] {
    const auto start = std::chrono::steady_clock::now();
    std::vector<double> chunk(kChunk);
    double sum = 0;
    if (FILE* f = std::fopen(capture.c_str(), "rb")) {
      for (size_t n;
           (n = std::fread(chunk.data(), sizeof(double), kChunk, f)) > 0;)
        for (size_t i = 0; i < n; ++i) sum += chunk[i];
      std::fclose(f);
    }
    benchmark::DoNotOptimize(sum);
    return Seconds(start);
  };
  double engineSeconds = 0, plainSeconds = 0;
  for (auto _ : state) {
    plainSeconds = plainRead();
    auto start = std::chrono::steady_clock::now();
    zol::engine::Simulator sim(d);
    zol::engine::RunResult r = sim.Run();
    engineSeconds = Seconds(start);
    if (r.status != zol::engine::RunStatus::Ok)
      state.SkipWithError(r.error.c_str());
    plainSeconds = (plainSeconds + plainRead()) / 2;
  }
  std::filesystem::remove(capture);
  const double bytes = static_cast<double>(samples) * 8;
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
  state.counters["playback_MBps"] = bytes / engineSeconds / 1e6;
  state.counters["fread_MBps"] = bytes / plainSeconds / 1e6;
  state.counters["ratio"] = plainSeconds / engineSeconds;
}
BENCHMARK(BM_BinaryPlayback)->Iterations(1)->Unit(benchmark::kSecond);

void BM_TextCapture(benchmark::State& state) {
  Blocks();
  const int64_t rows = state.range(0);
  const std::string text = FileIn("capture.txt");
  const std::string plain = FileIn("plain.txt");
  zol::diagram::Diagram d = SourceInto(
      rows, "FILE_SNK",
      {{"FILEN", "\"" + text + "\""}, {"WRTOPT", "1"}, {"COLTYP", "{1,4}"}});
  double engineSeconds = 0, plainSeconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    zol::engine::Simulator sim(d);
    zol::engine::RunResult r = sim.Run();
    engineSeconds = Seconds(start);
    if (r.status != zol::engine::RunStatus::Ok)
      state.SkipWithError(r.error.c_str());
    start = std::chrono::steady_clock::now();
    if (FILE* f = std::fopen(plain.c_str(), "w")) {
      for (int64_t n = 0; n < rows; ++n)
        std::fprintf(f, "%.15g\t%.15g\n", static_cast<double>(n) * 1e-6,
                     static_cast<double>(n % kChunk % 1000));
      std::fclose(f);
    }
    plainSeconds = Seconds(start);
  }
  std::filesystem::remove(text);
  std::filesystem::remove(plain);
  state.SetItemsProcessed(rows * state.iterations());
  state.counters["rows_per_s"] = static_cast<double>(rows) / engineSeconds;
  state.counters["fprintf_rows_per_s"] =
      static_cast<double>(rows) / plainSeconds;
  state.counters["ratio"] = plainSeconds / engineSeconds;
}
BENCHMARK(BM_TextCapture)
    ->Arg(1'000'000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
