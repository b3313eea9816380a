//===- SampleProbe.cpp - Test blocks that feed and capture samples --------===//
#include "SampleProbe.h"

#include <map>
#include <memory>

#include "model/KBaseOutputBlock.h"
#include "model/KInputFIFO.h"
#include "model/KPropertySet.h"
#include "model/KSystemModelBasic.h"
#include "plugin/Plugin.h"
#include "registry/KSysBlockEleRecord.h"
#include "zol/IKSysSimulator.h"

namespace zol::test {

namespace {

// Implements a cycling sample source and a recording probe, plus the helpers with which tests load
// the plug-in and look up samples, properties and messages. The probe writes into one program-wide
// map from block name to sweep points, and the sample helpers read or clear that same map.
// Starting a simulation empties the probe's entry, each parameter initialisation opens a new sweep
// point, and each pass appends to the newest one. The static records at the end register both
// blocks before main runs.
std::map<std::string, std::vector<std::vector<double>>>& Probes() {
  static std::map<std::string, std::vector<std::vector<double>>> probes;
  return probes;
}

class SMPFEED : public KSystemModelBasic {
 public:
  // These are indices into s_params, so the order must match the rows of that table.
  enum { kId, kVal, kBlkSz, kRate, kM };

 private:
  bool OnForwardProperties(KPropertySet& set) override {
    const double t = 1.0 / GetParamReal(kRate, 1000.0);
    set.SetValues("_TSTEP", &t, 1);
    // M has an empty default, and this fallback value marks it as not given; then no alphabet size
    // is written.
    const int32_t m = GetParamInt(kM, 0x7FFFFFFF);
    if (m != 0x7FFFFFFF) SetAlphabetSize(set, m);
    return true;
  }
  void OnInitParameters() override {
    GetParamTable(kVal, m_values);
    // Keeps the list non-empty, since OnSimulationPass takes the position modulo its size.
    if (m_values.empty()) m_values.push_back(0.0);
    m_block = GetParamInt(kBlkSz, 4);
    m_out.SetupBlockBuffering(m_block);
    m_pos = 0;
  }
  bool OnSimulationPass() override {
    double* b = m_out.BlockBuffer();
    if (!b) ThrowError("no output block");
    const int32_t n = m_block * m_out.ValuesPerSample();
    // The position runs on across passes and counts values, not samples. With VAL {1, 2, 3}, BLKSZ
    // 4 and a complex output, a pass writes (1,2) (3,1) (2,3) (1,2), and the next pass begins with
    // 3.
    for (int32_t i = 0; i < n; ++i) b[i] = m_values[m_pos++ % m_values.size()];
    AdvanceBlockOutputs();
    return true;
  }

  KBaseOutputBlock m_out{0, m_firstNode};
  std::vector<double> m_values;
  int32_t m_block = 4;
  size_t m_pos = 0;
};

class SMPPROBE : public KSystemModelBasic {
 public:
  enum { kId, kNsmp };

 private:
  // Clearing here rather than in OnInitParameters keeps the earlier sweep points of the same run.
  void OnStartSimulation() override { Probes()[GetBlockName(1)].clear(); }
  void OnInitParameters() override {
    // A std::map element stays in place when other probes add theirs, so the pointer remains
    // valid. ClearProbes erases the element and therefore belongs between runs.
    m_samples = &Probes()[GetBlockName(1)];
    m_samples->emplace_back();
    m_count = 0;
    m_nsmp = GetParamInt(kNsmp, 0);
    if (m_nsmp > 0)
      GetSimulator()->SweepControl(static_cast<IKSysSimModel2*>(this),
                                   zol::SweepCode::BlockEndsSweep);
  }
  bool OnSimulationPass() override {
    // Room for one complex sample, the widest case.
    double s[2];
    const int32_t width = m_in.ValuesPerSample();
    while (m_in.Read(static_cast<void*>(s))) {
      m_samples->back().insert(m_samples->back().end(), s, s + width);
      // Equality makes the request once per sweep point, while the loop still drains the input.
      // With NSMP 4 and three samples per pass, six are kept.
      if (++m_count == m_nsmp)
        GetSimulator()->SweepControl(static_cast<IKSysSimModel2*>(this),
                                     zol::SweepCode::NextSweep);
    }
    return true;
  }

  KInputFIFO<double> m_in{0, m_firstNode};
  std::vector<std::vector<double>>* m_samples = nullptr;
  int32_t m_count = 0, m_nsmp = 0;
};

}  // namespace

void LoadBlockLibrary() {
  static std::unique_ptr<host::Plugin> plugin = std::make_unique<host::Plugin>(
      std::string(ZOL_BIN_DIR) + "/libzolblocks.so");
}

// An unknown id gets an empty entry instead of an error, so a misspelt name looks like a probe
// that received nothing.
const std::vector<std::vector<double>>& ProbeSamples(const std::string& id) {
  return Probes()[id];
}

std::vector<double> AllProbeSamples(const std::string& id) {
  std::vector<double> all;
  for (const auto& point : Probes()[id])
    all.insert(all.end(), point.begin(), point.end());
  return all;
}

void ClearProbes() { Probes().clear(); }

// Returns the first match among the connections leaving `from`. The pointer refers to data inside
// `sim` and must not outlive it.
const engine::ConnectionProperties::Property* ForwardProperty(
    const engine::Simulator& sim, const std::string& from,
    const std::string& name) {
  for (const auto& c : sim.Connections()) {
    if (c.from != from) continue;
    for (const auto& p : c.forward)
      if (p.name == name) return &p;
  }
  return nullptr;
}

std::vector<std::string> Reported(const engine::RunResult& r,
                                  const std::string& id, bool warnings) {
  std::vector<std::string> texts;
  for (const engine::Message& m : r.messages)
    if (m.block == id && m.warning == warnings) texts.push_back(m.text);
  return texts;
}

}  // namespace zol::test

using zol::test::SMPFEED;
using zol::test::SMPPROBE;

// name, type, unit kind, attributes, default, description
template <>
const KParamDef KConcreteEleRecord<SMPFEED>::s_params[] = {
    {L"ID", 4, 16, 0, L"F", L"Element ID"},
    {L"VAL", 3, 15, 0, L"{1}", L"Values"},
    {L"BLKSZ", 2, 15, 0, L"4", L"Samples per pass"},
    {L"RATE", 0, 0, 0, L"1000", L"Sampling frequency"},
    {L"M", 2, 15, 0, L"", L"Alphabet size"},
    KParamDef::Terminator(),
};
template <>
const KNodeDefRec KConcreteEleRecord<SMPFEED>::s_nodes[] = {
    {L"Output", L"", 2, 0, 15, 0, 0},
    KNodeDefRec::Terminator(),
};
template <>
const KOpPointEntry KConcreteEleRecord<SMPFEED>::s_opPoints[] = {
    KOpPointEntry::End()};
template <>
const int32_t KConcreteEleRecord<SMPFEED>::s_infoId = 0;

// Row order must match the enum in SMPPROBE, because GetParamInt(kNsmp, 0) finds its row by index.
template <>
const KParamDef KConcreteEleRecord<SMPPROBE>::s_params[] = {
    {L"ID", 4, 16, 0, L"P", L"Element ID"},
    {L"NSMP", 2, 15, 0, L"0", L"Samples per sweep point"},
    KParamDef::Terminator(),
};
// Tests pass this node name to Connect, so renaming it breaks their diagrams.
template <>
const KNodeDefRec KConcreteEleRecord<SMPPROBE>::s_nodes[] = {
    {L"Input", L"", 1, 0, 15, 0, 0},
    KNodeDefRec::Terminator(),
};
template <>
const KOpPointEntry KConcreteEleRecord<SMPPROBE>::s_opPoints[] = {
    KOpPointEntry::End()};
template <>
const int32_t KConcreteEleRecord<SMPPROBE>::s_infoId = 0;

namespace {
// Records attach themselves to the element factory when constructed.
KSysBlockEleRecord<SMPFEED, 1> s_feed(5, 0, L"TEST\\SMPFEED", L"",
                                      L"Sample feed", L"ZOL", 1, 0, L"");
KSysBlockEleRecord<SMPPROBE, 1> s_probe(2, 0, L"TEST\\SMPPROBE", L"",
                                        L"Sample probe", L"ZOL", 1, 0, L"");
}  // namespace
