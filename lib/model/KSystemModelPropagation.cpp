//===- KSystemModelPropagation.cpp - Propagation and timing -----*- C++ -*-===//
#include "model/KSystemModel.h"

#include "model/KInputSysNode.h"
#include "model/KOutputSysNode.h"
#include "model/KPropertySet.h"
#include "model/KSystemModelDetail.h"
#include "model/PropertyNames.h"
#include "model/SignalMeasure.h"
#include "model/TextWiden.h"
#include "registry/ZolAssert.h"
#include "util/NumberFormat.h"
#include "zol/IKSysSimulator.h"
#include "zol/IKSysSimulatorModel.h"

using zol::model::IsDefined;
using zol::model::kUndefined;
using zol::model::kUndefinedInt;
using zol::util::ApproxEqual;
namespace flag = zol::model::flag;
namespace prop = zol::prop;
using namespace zol::model::detail;

// ---------------------------------------------------------------------------
// Propagation

HRESULT KSystemModel::PropagateProperties(int32_t backward) {
  // The body returns S_OK when the step is done and S_FALSE when it can't be completed yet or a
  // hook declines. An exception is reported by Barrier and becomes E_FAIL.
  return Barrier(
      " while propagating properties for the model", [&]() -> HRESULT {
        ZOL_ASSERT_CF(m_simulator != 0);
        if (!m_simulator)
          zol::model::Throw(
              "System model required a connection back to the simulator");
        // Timing left from an earlier run would otherwise take part in this one. Both the block's
        // own values and those learned from downstream are dropped.
        if (m_modelFlags & flag::kFirstPropagation) {
          m_timeStep = m_centerFrequency = kUndefined;
          m_downstreamTimeStep = m_downstreamCenterFrequency = kUndefined;
          m_inputSamplesPerSymbol = kUndefined;
          m_iqChannel = m_downstreamIqChannel = kUndefinedInt;
        }
        // The destructor clears the flag on every way out, throws and S_FALSE included. Without
        // it, the next call would wipe the values that this one has learned.
        struct ClearFirst {
          uint32_t& flags;
          ~ClearFirst() { flags &= ~flag::kFirstPropagation; }
        } clearFirst{m_modelFlags};
        int32_t mode = 0;
        m_simulator->GetPropagationMode(&mode);
        bool ok = false;
        if (mode == 1) {
          ok = backward ? BackwardStepMode1() : ForwardStepMode1();
        } else if (mode == 2) {
          // A prepare step that returns false keeps its Do step from running, and the call gives
          // S_FALSE.
          ok = backward ? (PrepareBackward() && DoBackward())
                        : (PrepareForward() && DoForward());
        } else {
          ResetHostContext();
          if (backward) {
            ok = BackwardStep();
          } else {
            ok = true;
            // With a single input there is no choice to make. With several, the time step is
            // settled before ForwardStep, so the forward hook can already use it.
            if ((m_modelFlags & flag::kTimingFromInputs) && NumInputs() > 1)
              ok = InputsReady() && ChooseTimingInput(nullptr, false);
            ok = ok && ForwardStep();
          }
          // Node types are written after the step has succeeded, and only in this branch;
          // MarkRFNodes below runs for all modes.
          if (ok) WriteSignalTypes(backward != 0);
        }
        if (!ok) return S_FALSE;
        MarkRFNodes(backward != 0);
        return S_OK;
      });
}

// One connected input whose properties are not available holds the block back. Unconnected and
// excluded inputs are passed over, so a block without inputs is ready at once.
bool KSystemModel::InputsReady() {
  for (KBaseSysNode* n = FirstNode(); n; n = n->Next())
    if (dynamic_cast<KInputSysNode*>(n) && !n->ExcludeForward() &&
        n->IsConnected() && n->PropertiesUnavailable())
      return false;
  return true;
}

// The counterpart of InputsReady for the backward direction. A block with no connected outputs is
// ready at once.
bool KSystemModel::OutputsReady() {
  for (KBaseSysNode* n = FirstNode(); n; n = n->Next())
    if (dynamic_cast<KOutputSysNode*>(n) && !n->ExcludeBackward() &&
        n->IsConnected() && n->PropertiesUnavailable())
      return false;
  return true;
}

bool KSystemModel::ForwardStep() {
  // The flag selects which hook sees the merged set: ForwardHook when set, OnForwardProperties
  // through DoForward when clear. The sequence of merge, hook and write is the same.
  if (!(m_modelFlags & flag::kPropagationMode)) return DoForward();
  KPropertySet set;
  if (!MergeInputs(set, m_resolver)) return false;
  if (!ForwardHook(set)) return false;
  WriteOutputs(set);
  return true;
}

bool KSystemModel::BackwardStep() {
  if (!(m_modelFlags & flag::kPropagationMode)) return DoBackward();
  KPropertySet set;
  if (!MergeOutputs(set, m_resolver)) return false;
  return FinishBackward(set, &KSystemModel::BackwardHook);
}

// Shared by both backward paths, which differ in the hook they pass. It expects a set just merged
// from the outputs and puts the block's own timing into it before the inputs are written.
bool KSystemModel::FinishBackward(KPropertySet& set,
                                  bool (KSystemModel::*hook)(KPropertySet&)) {
  double t;
  // The downstream values are saved before the block's own overwrite them in the set.
  // ChooseTimingInput uses them in a later forward step when no input has a firm time step.
  m_downstreamTimeStep = GetValue(set, prop::kTStep, t) ? t : kUndefined;
  m_downstreamCenterFrequency = GetValue(set, prop::kBsFrq, t) ? t : kUndefined;
  int32_t iq;
  m_downstreamIqChannel =
      GetIntValue(set, prop::kIqCh, iq) ? iq : kUndefinedInt;
  if (IsDefined(m_timeStep)) {
    // A suggested step yields to the one from downstream, and the set then keeps its step as
    // merged. If downstream has none, the suggestion goes upstream under kSTStep with kPData at 0,
    // and a suggestion already in the set takes precedence over the block's own.
    if (m_modelFlags & flag::kTimeStepSuggested) {
      if (IsDefined(m_downstreamTimeStep)) {
        m_timeStep = m_downstreamTimeStep;
      } else {
        if (GetValue(set, prop::kSTStep, t)) m_timeStep = t;
        double zero = 0.0;
        set.SetValues(prop::kSTStep, &m_timeStep, 1);
        set.SetValues(prop::kPData, &zero, 1);
      }
    } else {
      // A firm step replaces the downstream one. With 1e-6 here and 2e-6 from downstream, the
      // inputs receive 1e-6, while m_downstreamTimeStep keeps 2e-6.
      double one = 1.0;
      set.SetValues(prop::kTStep, &m_timeStep, 1);
      set.SetValues(prop::kPData, &one, 1);
    }
    // Setting one flag clears the other, so known and unknown are not both set after this method.
    m_modelFlags =
        (m_modelFlags | flag::kTimeStepKnown) & ~flag::kTimeStepUnknown;
  } else {
    m_modelFlags =
        (m_modelFlags | flag::kTimeStepUnknown) & ~flag::kTimeStepKnown;
  }
  // An undefined center frequency is not written, which lets the downstream value pass on to the
  // inputs. The same holds for the IQ channel below.
  if (IsDefined(m_centerFrequency))
    set.SetValues(prop::kBsFrq, &m_centerFrequency, 1);
  if (m_iqChannel != kUndefinedInt) {
    double iqv = m_iqChannel;
    set.SetValues(prop::kIqCh, &iqv, 1);
  }
  // The hook runs last, so it sees the final values and can change them. If it returns false, no
  // input is written.
  if (!(this->*hook)(set)) return false;
  WriteInputs(set);
  return true;
}

// The default hooks accept the merged set unchanged, so a block that overrides none passes its
// properties straight through.
bool KSystemModel::ForwardHook(KPropertySet&) { return true; }
bool KSystemModel::BackwardHook(KPropertySet&) { return true; }
bool KSystemModel::ForwardStepMode1() { return true; }
bool KSystemModel::BackwardStepMode1() { return true; }

bool KSystemModel::DoForward() {
  KPropertySet set;
  // A failed merge or hook returns before WriteOutputs, so the outputs keep the properties they
  // had.
  if (!MergeInputs(set, m_resolver)) return false;
  if (!OnForwardProperties(set)) return false;
  WriteOutputs(set);
  return true;
}

bool KSystemModel::OnForwardProperties(KPropertySet&) { return true; }
bool KSystemModel::OnBackwardProperties(KPropertySet&) { return true; }

bool KSystemModel::DoBackward() {
  KPropertySet set;
  if (!MergeOutputs(set, m_resolver)) return false;
  return FinishBackward(set, &KSystemModel::OnBackwardProperties);
}

bool KSystemModel::MergeInputs(KPropertySet& set,
                               KSysModelMergeResolver& resolver) {
  // Readiness is tested before the set is cleared, so a step that comes too early leaves the set
  // alone.
  if (!InputsReady()) return false;
  set.Clear();
  resolver.Reset();
  for (KBaseSysNode* n = FirstNode(); n; n = n->Next()) {
    if (!dynamic_cast<KInputSysNode*>(n) || n->ExcludeForward() ||
        !n->IsConnected())
      continue;
    // The resolver must know the node before the merge that uses it, or it would still refer to
    // the node before.
    resolver.SetCurrentNode(n);
    if (!n->MergePropertySet(set, &resolver)) return false;
  }
  // Runs before the rate is read, so a change to the samples per symbol made here reaches
  // m_inputSamplesPerSymbol and, through it, the SMPRATE parameter.
  if (!OnInputsMerged(set)) return false;
  double sps;
  m_inputSamplesPerSymbol =
      GetValue(set, prop::kSmpSym, sps) ? sps : kUndefined;
  return true;
}

bool KSystemModel::OnInputsMerged(KPropertySet&) { return true; }

// Unlike the merges, the writes don't ask whether a node is connected; exclusion from the
// direction is the only filter.
void KSystemModel::WriteOutputs(const KPropertySet& set) {
  for (KBaseSysNode* n = FirstNode(); n; n = n->Next())
    if (dynamic_cast<KOutputSysNode*>(n) && !n->ExcludeForward())
      n->SetProperties(set);
}

bool KSystemModel::MergeOutputs(KPropertySet& set,
                                KSysModelMergeResolver& resolver) {
  // Follows the steps of MergeInputs on the output side, but leaves m_inputSamplesPerSymbol alone.
  if (!OutputsReady()) return false;
  set.Clear();
  resolver.Reset();
  for (KBaseSysNode* n = FirstNode(); n; n = n->Next()) {
    if (!dynamic_cast<KOutputSysNode*>(n) || n->ExcludeBackward() ||
        !n->IsConnected())
      continue;
    resolver.SetCurrentNode(n);
    if (!n->MergePropertySet(set, &resolver)) return false;
  }
  return OnOutputsMerged(set);
}

bool KSystemModel::OnOutputsMerged(KPropertySet&) { return true; }

void KSystemModel::WriteInputs(const KPropertySet& set) {
  for (KBaseSysNode* n = FirstNode(); n; n = n->Next())
    if (dynamic_cast<KInputSysNode*>(n) && !n->ExcludeBackward())
      n->SetProperties(set);
}

// Picks the input that sets the block's time step, then checks the others against it. With
// currentOnly the present timing input is the sole candidate, though the rest must still be ready
// and are counted.
bool KSystemModel::ChooseTimingInput(const char* format, bool currentOnly) {
  if (!m_timingInput) return true;
  int32_t best = INT32_MIN;
  bool chosen = false;
  int32_t count = 0;
  for (KBaseSysNode* n = FirstNode(); n; n = n->Next()) {
    auto* in = dynamic_cast<KInputSysNode*>(n);
    if (!in || in->ExcludeForward() || !in->ConnectedQuery()) continue;
    if (in->PropertiesUnavailable()) return false;
    if (!currentOnly || in == m_timingInput) {
      int32_t p = SignalPriority(*in);
      // Ties go to the node visited later. An input with kBpTStep at 0 is firm, and once one is
      // chosen an input that isn't firm can't replace it. For priorities 5, 5 firm and 7 not firm,
      // the second input wins.
      if (p >= best) {
        int32_t bp;
        if (in->GetIntProperty(prop::kBpTStep, bp) && bp == 0) {
          chosen = true;
          m_timingInput = in;
          best = p;
        } else if (!chosen) {
          m_timingInput = in;
          best = p;
        }
      }
    }
    ++count;
  }
  // With one input or none there is nothing to reconcile, so the time step and the flags stay as
  // they are.
  if (count <= 1) return true;
  // When no input is firm, the values that the last backward step saved from downstream win over
  // those of the best input.
  if (IsDefined(m_downstreamTimeStep) && !chosen) {
    m_timeStep = m_downstreamTimeStep;
    m_iqChannel = m_downstreamIqChannel;
    m_centerFrequency = m_downstreamCenterFrequency;
  } else {
    double t;
    if (!m_timingInput->GetProperty(prop::kTStep, t)) return true;
    // Scales the node's step to the block's own: 1e-6 with a scale of 4 gives 4e-6.
    // EnforceTimeStep scales each input likewise, so the comparison is between like values.
    m_timeStep = t * m_timingInput->TimeScale();
    uint32_t options = m_resolver.Options();
    if ((m_modelFlags & flag::kCenterFrequencyChecks) &&
        !(options & (KSysModelMergeResolver::kNoCenterFrequencyCheck |
                     KSysModelMergeResolver::kNoChecks))) {
      double f;
      if (m_timingInput->DataType() == 3 &&
          m_timingInput->GetProperty(prop::kBsFrq, f)) {
        m_centerFrequency = f;
      } else {
        m_centerFrequency = kUndefined;
        m_iqChannel = kUndefinedInt;
      }
    }
  }
  // FinishBackward reads this flag to decide whether the step may still give way to the one from
  // downstream.
  if (chosen)
    m_modelFlags &= ~flag::kTimeStepSuggested;
  else
    m_modelFlags |= flag::kTimeStepSuggested;
  return EnforceTimeStep(m_timeStep, format, true);
}

bool KSystemModel::EnforceTimeStep(double timeStep, const char* format,
                                   bool fromTimingChoice) {
  // Stored before the checks, so the new step stays in place even when an input turns out not to
  // match.
  m_timeStep = timeStep;
  KInputSysNode* bad = nullptr;
  bool rateMismatch = false;
  double badRate = 0.0, badFrequency = 0.0;
  for (KBaseSysNode* n = FirstNode(); n && !bad; n = n->Next()) {
    auto* in = dynamic_cast<KInputSysNode*>(n);
    if (!in || in->ExcludeForward() || !in->ConnectedQuery()) continue;
    if (in->PropertiesUnavailable()) return false;
    double t;
    if (!in->GetProperty(prop::kTStep, t)) continue;
    t *= in->TimeScale();
    // The time step is compared first, and the center frequency only when the steps agree. The
    // search stops at the first mismatch, so one message names one node.
    if (!ApproxEqual(t, timeStep, 0)) {
      bad = in;
      rateMismatch = true;
      badRate = 1.0 / t;
    } else if (in->DataType() == 3 && IsDefined(m_centerFrequency)) {
      double f = in->CenterFrequency();
      if (!ApproxEqual(f, m_centerFrequency, 0)) {
        bad = in;
        badFrequency = f;
      }
    }
  }
  if (!bad) {
    // A firm step is passed on by setting kBpTStep to 0 on the connected outputs. That is the mark
    // ChooseTimingInput looks for on its inputs.
    if (!(m_modelFlags & flag::kTimeStepSuggested))
      for (KBaseSysNode* n = FirstNode(); n; n = n->Next())
        if (dynamic_cast<KOutputSysNode*>(n) && !n->ExcludeForward() &&
            n->IsConnected())
          n->SetProperty(prop::kBpTStep, 0.0);
    return true;
  }
  // Messages number nodes from 1, while Index counts from 0. A timing value of 0 means that no
  // timing input is set.
  const int32_t node = bad->Index() + 1;
  const int32_t timing = m_timingInput ? m_timingInput->Index() + 1 : 0;
  std::string message;
  if (fromTimingChoice) {
    if (rateMismatch) {
      double timingRate = 0.0, tt;
      if (m_timingInput && m_timingInput->GetProperty(prop::kTStep, tt))
        timingRate = 1.0 / (tt * m_timingInput->TimeScale());
      // A caller's format must take the same arguments in the same order: number, text, text,
      // number, text.
      const char* f =
          format ? format
                 : "Sampling frequency of node %d (=%s) could not be set to %s "
                   "which is required by node %d (=%s).";
      zol::util::FormatString(message, f, node,
                              zol::util::FrequencyText(badRate),
                              zol::util::FrequencyText(1.0 / timeStep), timing,
                              zol::util::FrequencyText(timingRate));
    } else {
      zol::util::FormatString(
          message,
          "Center frequency of node %d (=%s) could not be set to %s which is "
          "required by node %d.",
          node, zol::util::FrequencyText(badFrequency),
          zol::util::FrequencyText(m_centerFrequency), timing);
    }
  } else if (rateMismatch) {
    zol::util::FormatString(
        message, "Sampling frequency of node %d (=%s) could not be set to %s.",
        node, zol::util::FrequencyText(badRate),
        zol::util::FrequencyText(1.0 / timeStep));
  } else {
    zol::util::FormatString(
        message, "Center frequency of node %d (=%s) could not be set to %s.",
        node, zol::util::FrequencyText(badFrequency),
        zol::util::FrequencyText(m_centerFrequency));
  }
  if (message.size() > 1023) message.resize(1023);
  // On pass 0 a mismatch isn't final: another propagation is requested, the message is left
  // pending with the simulator model, and false leads to S_FALSE. On a later pass the same
  // mismatch throws.
  if (m_simulator && GetPassNumber() == 0) {
    m_simulator->RequestPropagation(1);
    m_simulator->SetPropagationFinal(0);
    // Both flags are cleared, so the step counts as undecided until the next backward step sets
    // one of them again.
    m_modelFlags &= ~(flag::kTimeStepKnown | flag::kTimeStepUnknown);
    if (m_simulator_model)
      m_simulator_model->SetPendingMessage(zol::model::Widen(message).c_str(),
                                           1);
    return false;
  }
  zol::model::Throw(message);
}

void KSystemModel::WriteSignalTypes(bool backward) {
  for (KBaseSysNode* n = FirstNode(); n; n = n->Next()) {
    bool side = backward ? dynamic_cast<KInputSysNode*>(n) != nullptr
                         : dynamic_cast<KOutputSysNode*>(n) != nullptr;
    if (!side || n->ExcludeForward() || !n->IsConnected()) continue;
    // A node whose unit kind is 15 gets no type from here, so the kPType it already has is kept.
    if (n->UnitKind() != 15)
      n->SetProperty(prop::kPType, static_cast<double>(n->UnitKind()));
  }
}

void KSystemModel::OnSetupSimulation() {}
void KSystemModel::OnStartSimulation() {}
void KSystemModel::OnCleanup() {}
// The links are joined before DoForward merges the inputs, since mode 2 calls the two in that
// order. An override must return true for the step to go on.
bool KSystemModel::PrepareForward() {
  JoinRFLinks(false);
  return true;
}
bool KSystemModel::PrepareBackward() {
  JoinRFLinks(true);
  return true;
}
