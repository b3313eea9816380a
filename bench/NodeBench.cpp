//===- NodeBench.cpp - Sample transfer through nodes and ports ------------===//
//
// Samples per second through the real engine: a source hands one block per
// pass to its output (AdvanceBlockOutputs) and the block lands in the
// connected input's FIFO; the sink either drops it (the transfer alone) or
// reads it sample by sample through KInputFIFO (Advance + GetSample). Each
// iteration is one run of `samples` samples, set-up included.
//
//===----------------------------------------------------------------------===//
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "engine/Simulator.h"
#include "model/KBaseOutputBlock.h"
#include "model/KInputFIFO.h"
#include "model/KPropertySet.h"
#include "model/KSystemModelBasic.h"
#include "registry/KSysBlockEleRecord.h"

namespace {

/// Block output of N samples per pass, a counter.
class NBSRC : public KSystemModelBasic {
 public:
  bool OnForwardProperties(KPropertySet& set) override {
    double t = 1.0;
    set.SetValues("_TSTEP", &t, 1);
    return true;
  }
  void OnStartSimulation() override {
    m_n = GetParamInt(1, 1000);
    m_out.SetupBlockBuffering(m_n);
  }
  void OnInitParameters() override {}
  bool OnSimulationPass() override {
    double* block = m_out.BlockBuffer();
    double next = m_next;  // a local: the loop measures the transfer
    for (int32_t i = 0; i < m_n; ++i) block[i] = next++;
    m_next = next;
    AdvanceBlockOutputs();
    return true;
  }

 private:
  KBaseOutputBlock m_out{0, m_firstNode};
  int32_t m_n = 1000;
  double m_next = 0.0;
};

/// Drops what arrives.
class NBDROP : public KSystemModelBasic {
 public:
  void OnInitParameters() override {}
  bool OnSimulationPass() override {
    m_in.DiscardInput();
    return true;
  }

 private:
  KInputFIFO<double> m_in{0, m_firstNode};
};

/// Reads every sample through the FIFO.
class NBREAD : public KSystemModelBasic {
 public:
  void OnInitParameters() override {}
  bool OnSimulationPass() override {
    double v;
    double sum = m_sum;
    while (m_in.Read(v)) sum += v;
    m_sum = sum;
    benchmark::DoNotOptimize(m_sum);
    return true;
  }

 private:
  KInputFIFO<double> m_in{0, m_firstNode};
  double m_sum = 0.0;
};

}  // namespace

#define NB_RECORD(T, NPARAMS)                                                \
  static KSysBlockEleRecord<T, 1> s_record_##T(                              \
      NPARAMS, 3, L"PRE_RELEASE\\TESTONLY\\" L## #T, L"basic@sys_block.SYF", \
      L## #T, L"ZOL", 1, 0xC00, L"");                                        \
  template <>                                                                \
  const KOpPointEntry KConcreteEleRecord<T>::s_opPoints[] = {                \
      KOpPointEntry::End()};                                                 \
  template <>                                                                \
  const int32_t KConcreteEleRecord<T>::s_infoId = 0;

NB_RECORD(NBSRC, 2)
template <>
const KParamDef KConcreteEleRecord<NBSRC>::s_params[] = {
    {L"ID", 4, 16, 0, L"S", L"Element ID"},
    {L"N", 2, 15, 0, L"1000", L"Samples per pass"},
    KParamDef::Terminator(),
};
template <>
const KNodeDefRec KConcreteEleRecord<NBSRC>::s_nodes[] = {
    {L"Output", L"", 2, 1, 15, 0, 0},
    KNodeDefRec::Terminator(),
};

NB_RECORD(NBDROP, 1)
template <>
const KParamDef KConcreteEleRecord<NBDROP>::s_params[] = {
    {L"ID", 4, 16, 0, L"K", L"Element ID"},
    KParamDef::Terminator(),
};
template <>
const KNodeDefRec KConcreteEleRecord<NBDROP>::s_nodes[] = {
    {L"Input", L"", 1, 1, 15, 0, 0},
    KNodeDefRec::Terminator(),
};

NB_RECORD(NBREAD, 1)
template <>
const KParamDef KConcreteEleRecord<NBREAD>::s_params[] = {
    {L"ID", 4, 16, 0, L"K", L"Element ID"},
    KParamDef::Terminator(),
};
template <>
const KNodeDefRec KConcreteEleRecord<NBREAD>::s_nodes[] = {
    {L"Input", L"", 1, 1, 15, 0, 0},
    KNodeDefRec::Terminator(),
};

namespace {

/// One run of `samples` samples (time step 1 s) in blocks of `perPass`.
void RunOnce(const char* sink, int64_t samples, int64_t perPass) {
  zol::engine::DiagramBuilder b;
  b.Option("STOP_TIME", std::to_string(samples));
  b.Block("S", "NBSRC", {{"N", std::to_string(perPass)}});
  b.Block("K", sink);
  b.Connect("S", "Output", "K", "Input");
  zol::engine::Simulator sim(b.Build());
  zol::engine::RunResult r = sim.Run();
  if (r.status != zol::engine::RunStatus::Ok) std::abort();
}

void BM_BlockTransferIntoFifo(benchmark::State& state) {
  const int64_t samples = 20'000'000;
  for (auto _ : state) RunOnce("NBDROP", samples, state.range(0));
  state.SetItemsProcessed(state.iterations() * samples);
}
BENCHMARK(BM_BlockTransferIntoFifo)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);

void BM_FifoAdvanceGetSample(benchmark::State& state) {
  const int64_t samples = 20'000'000;
  for (auto _ : state) RunOnce("NBREAD", samples, state.range(0));
  state.SetItemsProcessed(state.iterations() * samples);
}
BENCHMARK(BM_FifoAdvanceGetSample)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
