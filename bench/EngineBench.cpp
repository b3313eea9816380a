//===- EngineBench.cpp - Whole runs through the engine --------------------===//
//
// A source handing blocks to a sink, run by the real engine: the samples per
// second of whole passes (block transfer, FIFO reads, the pass loop) and the
// resident memory a long run adds, which must stay flat.
//
//===----------------------------------------------------------------------===//
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "BenchSupport.h"
#include "engine/Simulator.h"
#include "model/KBaseOutputBlock.h"
#include "model/KInputFIFO.h"
#include "model/KOutputFIFO.h"
#include "model/KPropertySet.h"
#include "model/KSystemModelBasic.h"
#include "registry/KSysBlockEleRecord.h"

namespace {

/// BLKSZ samples of 1.0 per pass at RATE samples per second.
class BSRC : public KSystemModelBasic {
  bool OnForwardProperties(KPropertySet& set) override {
    double t = 1.0 / GetParamReal(2, 1e6);
    set.SetValues("_TSTEP", &t, 1);
    return true;
  }
  void OnInitParameters() override {
    m_block = GetParamInt(1, 1000);
    m_out.SetupBlockBuffering(m_block);
  }
  bool OnSimulationPass() override {
    double* b = m_out.BlockBuffer();
    for (int32_t i = 0; i < m_block; ++i) b[i] = 1.0;
    AdvanceBlockOutputs();
    return true;
  }
  KBaseOutputBlock m_out{0, m_firstNode};
  int32_t m_block = 1000;
};

/// Copies its FIFO input to its FIFO output sample by sample.
class BCOPY : public KSystemModelBasic {
  void OnInitParameters() override {}
  bool OnSimulationPass() override {
    double v;
    while (m_in.Read(v)) m_out.Write(v);
    return true;
  }
  KInputFIFO<double> m_in{0, m_firstNode};
  KOutputFIFO<double> m_out{1, m_firstNode};
};

/// READ 1: reads every sample through the FIFO; 0: drops them at once.
class BSINK : public KSystemModelBasic {
  void OnInitParameters() override { m_read = GetParamInt(1, 1) != 0; }
  bool OnSimulationPass() override {
    if (!m_read) {
      m_in.DiscardInput();
      return true;
    }
    // The sum stays in a register: a member would be stored and reloaded
    // per sample and the sink's own chain would be measured.
    double v, sum = 0.0;
    while (m_in.Read(v)) sum += v;
    m_sum += sum;
    benchmark::DoNotOptimize(m_sum);
    return true;
  }
  KInputFIFO<double> m_in{0, m_firstNode};
  bool m_read = true;
  double m_sum = 0.0;
};

}  // namespace

template <>
const KParamDef KConcreteEleRecord<BSRC>::s_params[] = {
    {L"ID", 4, 16, 0, L"S", L"Element ID"},
    {L"BLKSZ", 2, 15, 0, L"1000", L"Samples per pass"},
    {L"RATE", 0, 0, 0, L"1e6", L"Sampling frequency"},
    KParamDef::Terminator(),
};
template <>
const KNodeDefRec KConcreteEleRecord<BSRC>::s_nodes[] = {
    {L"Output", L"", 2, 1, 15, 0, 0},
    KNodeDefRec::Terminator(),
};
template <>
const KOpPointEntry KConcreteEleRecord<BSRC>::s_opPoints[] = {
    KOpPointEntry::End()};
template <>
const int32_t KConcreteEleRecord<BSRC>::s_infoId = 0;
template <>
const KParamDef KConcreteEleRecord<BSINK>::s_params[] = {
    {L"ID", 4, 16, 0, L"K", L"Element ID"},
    {L"READ", 2, 15, 0, L"1", L"Read the samples"},
    KParamDef::Terminator(),
};
template <>
const KNodeDefRec KConcreteEleRecord<BSINK>::s_nodes[] = {
    {L"Input", L"", 1, 0, 15, 0, 0},
    KNodeDefRec::Terminator(),
};
template <>
const KOpPointEntry KConcreteEleRecord<BSINK>::s_opPoints[] = {
    KOpPointEntry::End()};
template <>
const int32_t KConcreteEleRecord<BSINK>::s_infoId = 0;

template <>
const KParamDef KConcreteEleRecord<BCOPY>::s_params[] = {
    {L"ID", 4, 16, 0, L"C", L"Element ID"},
    KParamDef::Terminator(),
};
template <>
const KNodeDefRec KConcreteEleRecord<BCOPY>::s_nodes[] = {
    {L"Input", L"", 1, 0, 15, 0, 0},
    {L"Output", L"", 2, 0, 15, 0, 0},
    KNodeDefRec::Terminator(),
};
template <>
const KOpPointEntry KConcreteEleRecord<BCOPY>::s_opPoints[] = {
    KOpPointEntry::End()};
template <>
const int32_t KConcreteEleRecord<BCOPY>::s_infoId = 0;

namespace {

KSysBlockEleRecord<BCOPY, 2> s_copy(1, 0, L"BENCH\\BCOPY", L"", L"", L"ZOL", 1,
                                    0, L"");
KSysBlockEleRecord<BSRC, 1> s_src(3, 0, L"BENCH\\BSRC", L"", L"", L"ZOL", 1, 0,
                                  L"");
KSysBlockEleRecord<BSINK, 1> s_sink(2, 0, L"BENCH\\BSINK", L"", L"", L"ZOL", 1,
                                    0, L"");

using zol::bench::ResidentKiB;

zol::diagram::Diagram Chain(int64_t samples, int blockSize, bool read) {
  // At 1 MHz the stop time of `samples` samples is samples x 1e-6 s.
  zol::engine::DiagramBuilder b;
  b.Option("STOP_TIME", std::to_string(static_cast<double>(samples) * 1e-6));
  b.Block("S", "BSRC", {{"BLKSZ", std::to_string(blockSize)}});
  b.Block("K", "BSINK", {{"READ", read ? "1" : "0"}});
  b.Connect("S", "Output", "K", "Input");
  return b.Build();
}

void BM_RunSourceToSink(benchmark::State& state) {
  const int blockSize = static_cast<int>(state.range(0));
  const int64_t samples = 10'000'000;
  zol::diagram::Diagram d = Chain(samples, blockSize, true);
  for (auto _ : state) {
    zol::engine::Simulator sim(d);
    zol::engine::RunResult r = sim.Run();
    if (r.status != zol::engine::RunStatus::Ok)
      state.SkipWithError(r.error.c_str());
  }
  state.SetItemsProcessed(state.iterations() * samples);
}
BENCHMARK(BM_RunSourceToSink)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);

/// Source -> sample-by-sample copy -> sink: the FIFO write path too.
void BM_RunThroughFifoCopy(benchmark::State& state) {
  const int64_t samples = 10'000'000;
  zol::engine::DiagramBuilder b;
  b.Option("STOP_TIME", std::to_string(static_cast<double>(samples) * 1e-6));
  b.Block("S", "BSRC", {{"BLKSZ", "1000"}});
  b.Block("C", "BCOPY");
  b.Block("K", "BSINK");
  b.Connect("S", "Output", "C", "Input").Connect("C", "Output", "K", "Input");
  zol::diagram::Diagram d = b.Build();
  for (auto _ : state) {
    zol::engine::Simulator sim(d);
    zol::engine::RunResult r = sim.Run();
    if (r.status != zol::engine::RunStatus::Ok)
      state.SkipWithError(r.error.c_str());
  }
  state.SetItemsProcessed(state.iterations() * samples);
}
BENCHMARK(BM_RunThroughFifoCopy)->Unit(benchmark::kMillisecond);

/// 10^9 samples handed from source to sink: the run must not grow.
void BM_LongRunMemory(benchmark::State& state) {
  const int64_t samples = 1'000'000'000;
  zol::diagram::Diagram d = Chain(samples, 100000, false);
  long before = 0, after = 0;
  for (auto _ : state) {
    zol::engine::Simulator warm(Chain(1'000'000, 100000, false));
    warm.Run();
    before = ResidentKiB();
    zol::engine::Simulator sim(d);
    zol::engine::RunResult r = sim.Run();
    after = ResidentKiB();
    if (r.status != zol::engine::RunStatus::Ok)
      state.SkipWithError(r.error.c_str());
  }
  state.SetItemsProcessed(state.iterations() * samples);
  state.counters["rss_growth_KiB"] = static_cast<double>(after - before);
}
BENCHMARK(BM_LongRunMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
