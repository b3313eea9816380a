//===- KSystemModel.cpp - The model base of every block ---------*- C++ -*-===//
#include "model/KSystemModel.h"

#include <cxxabi.h>

#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <typeinfo>

#include "datafile/ColumnReaders.h"
#include "model/KBaseSysNode.h"
#include "model/KInputSysNode.h"
#include "model/KOutputSysNode.h"
#include "model/KPropertySet.h"
#include "model/ModelError.h"
#include "model/PropertyNames.h"
#include "model/SignalMeasure.h"
#include "model/TextWiden.h"
#include "registry/HostBinding.h"
#include "registry/ZolAssert.h"
#include "util/NumberFormat.h"
#include "util/StringUtil.h"
#include "zol/IKParamDef.h"
#include "zol/IKSysDataNode.h"
#include "zol/IKSysElement.h"
#include "zol/IKSysParamList.h"
#include "zol/IKSysSimulator.h"
#include "zol/IKSysSimulatorModel.h"
#include "zol/IKTabularData.h"

using zol::model::IsDefined;
using zol::model::kUndefined;
using zol::model::kUndefinedInt;
using zol::util::ApproxEqual;
using zol::util::FormatString;
namespace flag = zol::model::flag;
namespace prop = zol::prop;

namespace {

// Message box styles of the user-IO object.
constexpr uint32_t kBoxError = 0x10;
constexpr uint32_t kBoxWarning = 0x30;
constexpr uint32_t kBoxOkCancelError = 0x11;
constexpr int kBoxCancel = 2;

std::string Truncated(const char* text, size_t max) {
  std::string s = text ? text : "";
  if (s.size() > max) s.resize(max);
  return s;
}

bool StartsWithNoCase(const std::string& text, const char* head) {
  for (size_t i = 0; head[i]; ++i) {
    if (i >= text.size()) return false;
    if (std::tolower(static_cast<unsigned char>(text[i])) !=
        std::tolower(static_cast<unsigned char>(head[i])))
      return false;
  }
  return true;
}

/// Releases a COM pointer at the end of a scope.
template <class T>
struct Held {
  T* p = nullptr;
  ~Held() {
    if (p) p->Release();
  }
};

/// printf-style formatting into at most 1024 x 2^4 bytes.
std::string FormatBounded(const char* format, va_list args) {
  std::string out;
  zol::util::FormatStringV(out, format, args);
  constexpr size_t kMax = 1024u << 4;
  if (out.size() >= kMax) out.resize(kMax - 1);
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction, IUnknown, the barrier

KSystemModel::KSystemModel()
    : m_timeStep(kUndefined),
      m_centerFrequency(kUndefined),
      m_iqChannel(kUndefinedInt),
      m_downstreamTimeStep(kUndefined),
      m_downstreamCenterFrequency(kUndefined),
      m_downstreamIqChannel(kUndefinedInt),
      m_inputSamplesPerSymbol(kUndefined) {}

KSystemModel::~KSystemModel() = default;

template <class F>
HRESULT KSystemModel::Barrier(const char* phrase, F&& body) {
  try {
    return body();
  } catch (const KFatalErrorExcept& e) {
    try {
      HandleFatal(e.what(), phrase);
    } catch (...) {
    }
  } catch (const std::exception& e) {
    try {
      ReportError(Truncated(e.what(), 255).c_str());
    } catch (...) {
    }
  } catch (...) {
    try {
      ReportError((std::string("Unexpected exception") + phrase).c_str());
    } catch (...) {
    }
  }
  return E_FAIL;
}

void KSystemModel::HandleFatal(const char* what, const char* phrase) {
  std::string text = std::string(what ? what : "") + phrase;
  std::string box =
      StartsWithNoCase(text, "Fatal Error")
          ? FormatString("%s\n\n%s", text.c_str(), "Press Cancel to Abort")
          : FormatString("%s\n\n%s\n\n%s", "Fatal Error", text.c_str(),
                         "Press Cancel to Abort");
  std::wstring wbox = zol::model::Widen(box);
  if (zol::host::ShowMessageBox(wbox.c_str(), kBoxOkCancelError) == kBoxCancel)
    std::exit(EXIT_FAILURE);
  ReportFatalError(Truncated(text.c_str(), 255).c_str());
}

HRESULT KSystemModel::QueryInterface(REFIID iid, void** out) {
  return Barrier(" in QueryInterface", [&]() -> HRESULT {
    if (!out) {
      ZOL_REPORT_CF("ppvObject");
      return E_POINTER;
    }
    if (iid == IID_IKElectModel || iid == IID_IUnknown) {
      *out = static_cast<IKElectModel*>(this);
    } else if (iid == IID_IKSysSimModel2 || iid == IID_IKSysSimModel) {
      *out = static_cast<IKSysSimModel2*>(this);
    } else if (iid == IID_IKSysRFBlock && (m_modelFlags & flag::kRFBlock)) {
      *out = static_cast<IKSysRFBlock*>(this);
    } else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  });
}

ULONG KSystemModel::AddRef() {
  ULONG result = 0;
  Barrier(" in AddRef", [&]() -> HRESULT {
    result = static_cast<ULONG>(++m_refCount);
    return S_OK;
  });
  return result;
}

ULONG KSystemModel::Release() {
  int32_t res = 0;
  bool destroy = false;
  Barrier(" while deleting the model", [&]() -> HRESULT {
    res = --m_refCount;
    if (res < 0) {
      // Released more often than referenced: report, never free twice.
      ZOL_REPORT_CF("res==0");
      m_refCount = 0;
      res = 0;
    } else if (res == 0) {
      destroy = true;
    }
    return S_OK;
  });
  if (destroy) {
    try {
      delete this;
    } catch (...) {
    }
  }
  return static_cast<ULONG>(res);
}

HRESULT KSystemModel::Reserved3(void*) { return E_NOTIMPL; }
HRESULT KSystemModel::Reserved4(void*) { return E_NOTIMPL; }
HRESULT KSystemModel::Reserved8(void*, void*, void*, void*) {
  return E_NOTIMPL;
}
HRESULT KSystemModel::ValidateInstance() { return S_OK; }

// ---------------------------------------------------------------------------
// Initialize and the run phases

HRESULT KSystemModel::Initialize(void*, IKSysParamList* params,
                                 IKSysElement* element) {
  return Barrier(" while initializing the model", [&]() -> HRESULT {
    m_modelFlags &= ~(flag::kSetUp | flag::kStarted | flag::kParamsInitialized);
    int32_t count = 0;
    if (!params || params->GetCount(&count) < 0 || count < 0) {
      ReportError("Unexpected error");
      return E_UNEXPECTED;
    }
    if (count != m_nParams || m_parameters.size() != size_t(count))
      m_parameters.assign(static_cast<size_t>(count), nullptr);
    m_nParams = count;
    m_smpRateParam = -1;
    for (int32_t i = 0; i < count; ++i) {
      IKSysParameter* p = nullptr;
      if (params->GetParameter(i, &p) < 0) {
        ReportError("Unexpected error");
        return E_UNEXPECTED;
      }
      m_parameters[i] = p;
      if (!p) {
        ZOL_REPORT_CF("m_parameters[p] != 0");
        continue;
      }
      const wchar_t* name = nullptr;
      int32_t kind = -1;
      if (p->GetName(&name) >= 0 && name &&
          std::wcscmp(name, L"SMPRATE") == 0 && p->GetValueKind(&kind) >= 0 &&
          kind == 0)
        m_smpRateParam = i;
    }
    m_inputSamplesPerSymbol = kUndefined;
    m_modelVersion = 0;
    if (element) {
      Held<IKSysElement2> e2;
      void* q = nullptr;
      if (element->QueryInterface(IID_IKSysElement2, &q) >= 0 && q) {
        e2.p = static_cast<IKSysElement2*>(q);
        int32_t version = 0;
        if (e2.p->GetIntValue("ModVersion", &version) >= 0 && version >= 0)
          m_modelVersion = version;
      }
    }
    m_element = element;
    return S_OK;
  });
}

void KSystemModel::ResetHostContext() {
  if (m_simulator) m_simulator->ResetSweepPosition(m_hostContext, 0);
}

HRESULT KSystemModel::SetupSimulation(IKSysSimulatorModel* simulatorModel,
                                      IKSysSimulator* simulator) {
  return Barrier(
      " while setting up the simulation for the model", [&]() -> HRESULT {
        m_simulator_model = simulatorModel;
        m_simulator = simulator;
        if (!simulatorModel)
          zol::model::Throw(
              "System model required a connection back to the simulator "
              "model");
        if (!simulator)
          zol::model::Throw(
              "System model required a connection back to the simulator");
        int32_t rfMode = -1;
        m_modelFlags &= ~flag::kRFModeMask;
        if (simulator->GetRFMode(&rfMode) >= 0) {
          if (rfMode == 0) m_modelFlags |= flag::kRFMode0;
          if (rfMode == 1) m_modelFlags |= flag::kRFMode1;
          if (rfMode == 2) m_modelFlags |= flag::kRFModeMask;
        }
        double setupValue = 0.0;
        if (simulator->GetSetupValue(&setupValue) < 0) setupValue = 0.0;
        if (setupValue != 0.0)
          m_modelFlags |= flag::kRFValueSet;
        else
          m_modelFlags &= ~flag::kRFValueSet;
        m_warningsGiven = 0;
        ResetHostContext();
        OnSetupSimulation();
        BindNodes();
        m_rfNodeIndices.clear();
        m_rfSourceNodeIndices.clear();
        bool rf = false;
        for (KBaseSysNode* n = FirstNode(); n; n = n->Next())
          if (IsRFNode(n) || (IsRFCapable(n) && n->IsConnected())) rf = true;
        if (rf)
          m_modelFlags |= flag::kRFBlock;
        else
          m_modelFlags &= ~flag::kRFBlock;
        m_modelFlags = (m_modelFlags & ~0x66u) | 0x219u;
        return S_OK;
      });
}

void KSystemModel::BindNodes() {
  IKSysNodeCollection* nodes = nullptr;
  if (m_simulator_model->GetNodes(&nodes) < 0 || !nodes)
    zol::model::Throw("Unable to get the model nodes from the m_simulator");
  int32_t count = 0;
  if (nodes->GetCount(&count) < 0 || count < 0)
    zol::model::Throw("Error getting node count");
  m_timingInput = nullptr;
  m_lastOutput = nullptr;
  m_nodes.assign(static_cast<size_t>(count), nullptr);
  m_inputs.clear();
  m_outputs.clear();
  int32_t nInputs = 0, nOutputs = 0;
  for (KBaseSysNode* node = FirstNode(); node; node = node->Next()) {
    int32_t index = node->Index();
    if (index < 0 || index >= count)
      zol::model::Throw("The model implementation has too many nodes");
    m_nodes[index] = node;
    IKSysDataNode* dataNode = nullptr;
    if (nodes->GetNode(index, &dataNode) < 0 || !dataNode)
      zol::model::Throw("Error getting node object in the model");
    node->Attach(this, dataNode);
    if (auto* in = dynamic_cast<KInputSysNode*>(node)) {
      ++nInputs;
      m_timingInput = in;
    } else if (auto* out = dynamic_cast<KOutputSysNode*>(node)) {
      ++nOutputs;
      m_lastOutput = out;
    }
  }
  m_inputs.assign(static_cast<size_t>(nInputs), nullptr);
  m_outputs.assign(static_cast<size_t>(nOutputs), nullptr);
  for (KBaseSysNode* node = FirstNode(); node; node = node->Next()) {
    if (auto* in = dynamic_cast<KInputSysNode*>(node)) {
      int32_t i = in->GetInputNodeIndex();
      if (i < 0) {
        ZOL_REPORT_CF("inpNode->GetInputNodeIndex()>=0");
      } else if (i >= nInputs) {
        ZOL_REPORT_CF("inpNode->GetInputNodeIndex()<nInputNodes");
      } else {
        m_inputs[i] = in;
      }
    } else if (auto* out = dynamic_cast<KOutputSysNode*>(node)) {
      int32_t i = out->GetOutputNodeIndex();
      if (i < 0) {
        ZOL_REPORT_CF("outNode->GetOutputNodeIndex()>=0");
      } else if (i >= nOutputs) {
        ZOL_REPORT_CF("outNode->GetOutputNodeIndex()<nOutputNodes");
      } else {
        m_outputs[i] = out;
      }
    }
  }
}

HRESULT KSystemModel::StartSimulation() {
  return Barrier(" while starting the simulation for the model",
                 [&]() -> HRESULT {
                   ZOL_ASSERT_CF(m_simulator != 0);
                   ResetHostContext();
                   OnStartSimulation();
                   m_modelFlags = (m_modelFlags & ~0x60u) | 0x21Au;
                   return S_OK;
                 });
}

HRESULT KSystemModel::InitParameters() {
  return Barrier(" while initializing the model prameters", [&]() -> HRESULT {
    OnInitParameters();
    m_modelFlags = (m_modelFlags & ~0x60u) | 0x21Cu;
    return S_OK;
  });
}

HRESULT KSystemModel::SimulationPass() {
  return Barrier(" while performing the simulation pass", [&]() -> HRESULT {
    return OnSimulationPass() ? S_OK : S_FALSE;
  });
}

HRESULT KSystemModel::Cleanup() {
  return Barrier(" while cleaning up the model", [&]() -> HRESULT {
    OnCleanup();
    return S_OK;
  });
}

// ---------------------------------------------------------------------------
// Propagation

HRESULT KSystemModel::PropagateProperties(int32_t backward) {
  return Barrier(
      " while propagating properties for the model", [&]() -> HRESULT {
        ZOL_ASSERT_CF(m_simulator != 0);
        if (!m_simulator)
          zol::model::Throw(
              "System model required a connection back to the simulator");
        if (m_modelFlags & flag::kFirstPropagation) {
          m_timeStep = m_centerFrequency = kUndefined;
          m_downstreamTimeStep = m_downstreamCenterFrequency = kUndefined;
          m_inputSamplesPerSymbol = kUndefined;
          m_iqChannel = m_downstreamIqChannel = kUndefinedInt;
        }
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
          ok = backward ? (PrepareBackward() && DoBackward())
                        : (PrepareForward() && DoForward());
        } else {
          ResetHostContext();
          if (backward) {
            ok = BackwardStep();
          } else {
            ok = true;
            if ((m_modelFlags & flag::kTimingFromInputs) && NumInputs() > 1)
              ok = InputsReady() && ChooseTimingInput(nullptr, false);
            ok = ok && ForwardStep();
          }
          if (ok) WriteSignalTypes(backward != 0);
        }
        if (!ok) return S_FALSE;
        MarkRFNodes(backward != 0);
        return S_OK;
      });
}

bool KSystemModel::InputsReady() {
  for (KBaseSysNode* n = FirstNode(); n; n = n->Next())
    if (dynamic_cast<KInputSysNode*>(n) && !n->ExcludeForward() &&
        n->IsConnected() && n->PropertiesUnavailable())
      return false;
  return true;
}

bool KSystemModel::OutputsReady() {
  for (KBaseSysNode* n = FirstNode(); n; n = n->Next())
    if (dynamic_cast<KOutputSysNode*>(n) && !n->ExcludeBackward() &&
        n->IsConnected() && n->PropertiesUnavailable())
      return false;
  return true;
}

bool KSystemModel::ForwardStep() {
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

bool KSystemModel::FinishBackward(KPropertySet& set,
                                  bool (KSystemModel::*hook)(KPropertySet&)) {
  double t;
  m_downstreamTimeStep = GetValue(set, prop::kTStep, t) ? t : kUndefined;
  m_downstreamCenterFrequency = GetValue(set, prop::kBsFrq, t) ? t : kUndefined;
  int32_t iq;
  m_downstreamIqChannel =
      GetIntValue(set, prop::kIqCh, iq) ? iq : kUndefinedInt;
  if (IsDefined(m_timeStep)) {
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
      double one = 1.0;
      set.SetValues(prop::kTStep, &m_timeStep, 1);
      set.SetValues(prop::kPData, &one, 1);
    }
    m_modelFlags =
        (m_modelFlags | flag::kTimeStepKnown) & ~flag::kTimeStepUnknown;
  } else {
    m_modelFlags =
        (m_modelFlags | flag::kTimeStepUnknown) & ~flag::kTimeStepKnown;
  }
  if (IsDefined(m_centerFrequency))
    set.SetValues(prop::kBsFrq, &m_centerFrequency, 1);
  if (m_iqChannel != kUndefinedInt) {
    double iqv = m_iqChannel;
    set.SetValues(prop::kIqCh, &iqv, 1);
  }
  if (!(this->*hook)(set)) return false;
  WriteInputs(set);
  return true;
}

bool KSystemModel::ForwardHook(KPropertySet&) { return true; }
bool KSystemModel::BackwardHook(KPropertySet&) { return true; }
bool KSystemModel::ForwardStepMode1() { return true; }
bool KSystemModel::BackwardStepMode1() { return true; }

bool KSystemModel::DoForward() {
  KPropertySet set;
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
  if (!InputsReady()) return false;
  set.Clear();
  resolver.Reset();
  for (KBaseSysNode* n = FirstNode(); n; n = n->Next()) {
    if (!dynamic_cast<KInputSysNode*>(n) || n->ExcludeForward() ||
        !n->IsConnected())
      continue;
    resolver.SetCurrentNode(n);
    if (!n->MergePropertySet(set, &resolver)) return false;
  }
  if (!OnInputsMerged(set)) return false;
  double sps;
  m_inputSamplesPerSymbol =
      GetValue(set, prop::kSmpSym, sps) ? sps : kUndefined;
  return true;
}

bool KSystemModel::OnInputsMerged(KPropertySet&) { return true; }

void KSystemModel::WriteOutputs(const KPropertySet& set) {
  for (KBaseSysNode* n = FirstNode(); n; n = n->Next())
    if (dynamic_cast<KOutputSysNode*>(n) && !n->ExcludeForward())
      n->SetProperties(set);
}

bool KSystemModel::MergeOutputs(KPropertySet& set,
                                KSysModelMergeResolver& resolver) {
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
  if (count <= 1) return true;
  if (IsDefined(m_downstreamTimeStep) && !chosen) {
    m_timeStep = m_downstreamTimeStep;
    m_iqChannel = m_downstreamIqChannel;
    m_centerFrequency = m_downstreamCenterFrequency;
  } else {
    double t;
    if (!m_timingInput->GetProperty(prop::kTStep, t)) return true;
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
  if (chosen)
    m_modelFlags &= ~flag::kTimeStepSuggested;
  else
    m_modelFlags |= flag::kTimeStepSuggested;
  return EnforceTimeStep(m_timeStep, format, true);
}

bool KSystemModel::EnforceTimeStep(double timeStep, const char* format,
                                   bool fromTimingChoice) {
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
    if (!(m_modelFlags & flag::kTimeStepSuggested))
      for (KBaseSysNode* n = FirstNode(); n; n = n->Next())
        if (dynamic_cast<KOutputSysNode*>(n) && !n->ExcludeForward() &&
            n->IsConnected())
          n->SetProperty(prop::kBpTStep, 0.0);
    return true;
  }
  const int32_t node = bad->Index() + 1;
  const int32_t timing = m_timingInput ? m_timingInput->Index() + 1 : 0;
  std::string message;
  if (fromTimingChoice) {
    if (rateMismatch) {
      double timingRate = 0.0, tt;
      if (m_timingInput && m_timingInput->GetProperty(prop::kTStep, tt))
        timingRate = 1.0 / (tt * m_timingInput->TimeScale());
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
  if (m_simulator && GetPassNumber() == 0) {
    m_simulator->RequestPropagation(1);
    m_simulator->SetPropagationFinal(0);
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
    if (n->UnitKind() != 15)
      n->SetProperty(prop::kPType, static_cast<double>(n->UnitKind()));
  }
}

void KSystemModel::OnSetupSimulation() {}
void KSystemModel::OnStartSimulation() {}
void KSystemModel::OnCleanup() {}
bool KSystemModel::PrepareForward() {
  JoinRFLinks(false);
  return true;
}
bool KSystemModel::PrepareBackward() {
  JoinRFLinks(true);
  return true;
}

// ---------------------------------------------------------------------------
// Pass services

void KSystemModel::RequireSimulatorModel() {
  ZOL_ASSERT_CF(GetSimulatorModel() != 0);
}

void KSystemModel::AdvanceBlockOutputs() {
  RequireSimulatorModel();
  if (!m_simulator_model || m_simulator_model->AdvanceBlockOutputs() != 0)
    zol::model::Throw("AdvanceBlockOutputs() failed");
}

int32_t KSystemModel::MinAvailableSamples() {
  RequireSimulatorModel();
  int32_t count = 0;
  if (!m_simulator_model ||
      m_simulator_model->MinAvailableSamples(0, 0, 0, &count) < 0)
    zol::model::Throw("MinAvailableSamples() failed");
  return count;
}

bool KSystemModel::AreNodesConnected(int32_t from, int32_t to) {
  RequireSimulatorModel();
  HRESULT hr = m_simulator_model
                   ? m_simulator_model->AreNodesConnected(from, to)
                   : E_FAIL;
  if (hr < 0) zol::model::Throw("AreNodesConnected() failed");
  return hr == 0;
}

void KSystemModel::ResampleDataStream(double scale) {
  if (!zol::model::IsAboveZero(scale))
    zol::model::Throw("ResampleDataStream(): Scale must be > 0");
  for (KBaseSysNode* n = FirstNode(); n; n = n->Next())
    if (dynamic_cast<KOutputSysNode*>(n)) {
      n->SetTimeScale(scale);
      n->SetSampleRateScale(1.0 / scale);
    }
}

KBaseSysNode* KSystemModel::NodeByIndex(int32_t i) const {
  return i >= 0 && i < NumNodes() ? m_nodes[i] : nullptr;
}
KInputSysNode* KSystemModel::InputByIndex(int32_t i) const {
  return i >= 0 && i < NumInputs() ? m_inputs[i] : nullptr;
}
KOutputSysNode* KSystemModel::OutputByIndex(int32_t i) const {
  return i >= 0 && i < NumOutputs() ? m_outputs[i] : nullptr;
}

// ---------------------------------------------------------------------------
// Reporting and host helpers

std::string KSystemModel::ClassName() const {
  const char* mangled = typeid(*this).name();
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : mangled;
  std::free(demangled);
  return name;
}

bool KSystemModel::SendMessage(int32_t kind, int32_t code,
                               const std::wstring& text) {
  if (!m_element) return false;
  void* q = nullptr;
  if (m_element->QueryInterface(IID_IKSysElement3, &q) < 0 || !q) return false;
  Held<IKSysElement3> e3{static_cast<IKSysElement3*>(q)};
  return e3.p->Message(kind, code, text.c_str()) >= 0;
}

void KSystemModel::ShowBox(const char* caption, const char* bodyFormat,
                           uint32_t style) {
  std::string body = FormatString(bodyFormat, ClassName().c_str());
  std::string text = Truncated(caption, 127) + "\n\n" + body;
  zol::host::ShowMessageBox(zol::model::Widen(text).c_str(), style);
}

void KSystemModel::ReportWarning(const char* text, int32_t code) {
  std::wstring wide = zol::model::Widen(text ? text : "");
  if (m_element) {
    void* q = nullptr;
    if (m_element->QueryInterface(IID_IKSysElement3, &q) >= 0 && q) {
      Held<IKSysElement3> e3{static_cast<IKSysElement3*>(q)};
      if (code < 0 || code >= 32) {
        if (e3.p->Message(0, 0, L"Warning code out of range") >= 0) return;
      } else {
        uint32_t bit = 1u << code;
        if (m_warningsGiven & bit) return;
        m_warningsGiven |= bit;
        if (e3.p->Message(1, code, wide.c_str()) >= 0) return;
      }
    }
    m_element->Warning(wide.c_str());
    return;
  }
  ShowBox(text, "Unexpected Warning In System Model %s", kBoxWarning);
}

void KSystemModel::ReportWarningF(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatBounded(format, args);
  va_end(args);
  ReportWarning(text.c_str());
}

void KSystemModel::ReportError(const char* text) {
  std::wstring wide = zol::model::Widen(text ? text : "");
  if (m_element) {
    if (SendMessage(0, 0, wide)) return;
    m_element->Error(wide.c_str(), 0);
    return;
  }
  ShowBox(text, "Unexpected Error In System Model %s", kBoxError);
}

void KSystemModel::ReportFatalError(const char* text) {
  std::wstring wide = zol::model::Widen(text ? text : "");
  if (m_element) {
    if (SendMessage(0, 0, wide)) return;
    m_element->Error(wide.c_str(), 1);
    return;
  }
  ShowBox(text, "Fatal Error In Model Class %s", kBoxError);
}

void KSystemModel::ThrowError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatBounded(format, args);
  va_end(args);
  zol::model::Throw(text);
}

void KSystemModel::PrintText(const char* text) {
  if (m_simulator) m_simulator->PrintText(zol::model::Widen(text).c_str());
}

int32_t KSystemModel::GetPassNumber() {
  int32_t pass = 0;
  if (m_simulator) m_simulator->GetPassNumber(&pass);
  return pass;
}

const char* KSystemModel::GetElementName() {
  const char* name = nullptr;
  m_elementNameBuffer.clear();
  if (m_element && m_element->GetName(&name) >= 0 && name)
    m_elementNameBuffer = name;
  return m_elementNameBuffer.c_str();
}

const char* KSystemModel::GetBlockName(int32_t kind) {
  const char* name = nullptr;
  m_blockNameBuffer.clear();
  if (m_simulator_model && m_simulator_model->GetBlockName(&name, kind) >= 0 &&
      name)
    m_blockNameBuffer = name;
  return m_blockNameBuffer.c_str();
}

IKCktDescription* KSystemModel::GetCktDescription() {
  IKCktDescription* ckt = nullptr;
  if (!m_simulator || m_simulator->GetCktDescription(&ckt) < 0 || !ckt)
    zol::model::Throw("KSystemModel::GetCktDescription() failed!");
  return ckt;
}

bool KSystemModel::GetSystemOption(const char* name, double& value) {
  IKCktDescription* ckt = nullptr;
  if (!m_simulator || m_simulator->GetCktDescription(&ckt) < 0 || !ckt)
    return false;
  double v = 0.0;
  if (ckt->GetSystemOption(name, &v, 1) < 0) return false;
  value = v;
  return true;
}

double KSystemModel::GetZ0() {
  double v;
  return GetSystemOption("_Z0", v) ? v : 50.0;
}
double KSystemModel::GetStopTime() {
  double v;
  return GetSystemOption("STOP_TIME", v) ? v : 0.0;
}
double KSystemModel::GetZeroTol() {
  double v;
  return GetSystemOption("ZERO_TOL", v) ? v : 1e-30;
}
double KSystemModel::GetTamb() {
  double v;
  return GetSystemOption("_TAMB", v) ? v : 290.0;
}

// ---------------------------------------------------------------------------
// Parameters

IKSysParameter* KSystemModel::Param(int32_t param) {
  if (!(param >= 0 && param < m_nParams)) {
    ZOL_REPORT_PF("param>=0 && param < m_nParams");
    return nullptr;
  }
  return m_parameters[param];
}

int32_t KSystemModel::SweepIndex(IKSysParameter* p) {
  int32_t count = 1;
  if (p->GetSweepCount(&count) < 0 || count < 1) return 0;
  int32_t s = m_hostContext[0];
  if (s < 0) return 0;
  return s >= count ? count - 1 : s;
}

int32_t KSystemModel::ValueCount(IKSysParameter* p) {
  int32_t n = 0;
  if (p->GetValueCount(&n) < 0 || n < 0) return 0;
  return n;
}

double KSystemModel::GetParamReal(int32_t param, double def) {
  IKSysParameter* p = Param(param);
  double v = kUndefined;
  if (!p || p->GetRealValue(0, SweepIndex(p), &v) < 0) v = kUndefined;
  if (IsDefined(v)) return v;
  return param == m_smpRateParam ? m_inputSamplesPerSymbol : def;
}

int32_t KSystemModel::GetParamInt(int32_t param, int32_t def) {
  IKSysParameter* p = Param(param);
  int32_t v = kUndefinedInt;
  if (!p || p->GetIntValue(0, SweepIndex(p), &v) < 0) v = kUndefinedInt;
  if (v != kUndefinedInt) return v;
  // The SMPRATE parameter follows the input's samples per symbol, when
  // that is known and fits.
  if (param == m_smpRateParam && IsDefined(m_inputSamplesPerSymbol) &&
      m_inputSamplesPerSymbol + 0.5 < 2147483647.0 &&
      m_inputSamplesPerSymbol + 0.5 > -2147483648.0)
    return static_cast<int32_t>(m_inputSamplesPerSymbol + 0.5);
  return def;
}

std::complex<double> KSystemModel::GetParamComplex(int32_t param,
                                                   std::complex<double> def) {
  IKSysParameter* p = Param(param);
  double v[2] = {kUndefined, 0.0};
  if (!p || p->GetComplexValue(0, SweepIndex(p), v) < 0) v[0] = kUndefined;
  if (!IsDefined(v[0])) return def;
  return {v[0], v[1]};
}

std::string KSystemModel::GetParamString(int32_t param) {
  IKSysParameter* p = Param(param);
  const char* text = nullptr;
  if (!p || p->GetText(&text) < 0 || !text) return "";
  return text;
}

int32_t KSystemModel::GetParamRealVector(int32_t param, double* out,
                                         int32_t maxCount) {
  IKSysParameter* p = Param(param);
  if (!p) return 0;
  int32_t n = ValueCount(p), s = SweepIndex(p);
  double first = kUndefined;
  if (n == 1 && (p->GetRealValue(0, s, &first) < 0 || !IsDefined(first)))
    return 0;
  for (int32_t i = 0; out && i < n && i < maxCount; ++i) {
    double v = kUndefined;
    p->GetRealValue(i, s, &v);
    out[i] = v;
  }
  return n;
}

int32_t KSystemModel::GetParamIntVector(int32_t param, int32_t* out,
                                        int32_t maxCount) {
  IKSysParameter* p = Param(param);
  if (!p) return 0;
  int32_t n = ValueCount(p), s = SweepIndex(p);
  int32_t first = kUndefinedInt;
  if (n == 1 && (p->GetIntValue(0, s, &first) < 0 || first == kUndefinedInt))
    return 0;
  for (int32_t i = 0; out && i < n && i < maxCount; ++i) {
    int32_t v = kUndefinedInt;
    p->GetIntValue(i, s, &v);
    out[i] = v;
  }
  return n;
}

int32_t KSystemModel::GetParamComplexVector(int32_t param,
                                            std::complex<double>* out,
                                            int32_t maxCount) {
  IKSysParameter* p = Param(param);
  if (!p) return 0;
  int32_t n = ValueCount(p), s = SweepIndex(p);
  double first[2] = {kUndefined, 0.0};
  if (n == 1 && (p->GetComplexValue(0, s, first) < 0 || !IsDefined(first[0])))
    return 0;
  for (int32_t i = 0; out && i < n && i < maxCount; ++i) {
    double v[2] = {kUndefined, 0.0};
    p->GetComplexValue(i, s, v);
    out[i] = {v[0], v[1]};
  }
  return n;
}

int32_t KSystemModel::GetParamRange(int32_t param, double& min, double& max) {
  min = DBL_MAX;
  max = -DBL_MAX;
  IKSysParameter* p = Param(param);
  if (!p) return 0;
  int32_t count = 0;
  if (p->GetSweepCount(&count) < 0 || count < 0) return 0;
  for (int32_t s = 0; s < count; ++s) {
    double v = kUndefined;
    if (p->GetRealValue(0, s, &v) < 0 || !IsDefined(v)) continue;
    if (v < min) min = v;
    if (v > max) max = v;
  }
  return count;
}

bool KSystemModel::GetParamDataFile(REFIID iid, void** out, int32_t param) {
  if (!out) return false;
  *out = nullptr;
  if (!m_element) return false;
  int32_t index = 1;
  if (param >= 0) {
    if (!(param < m_nParams)) {
      ZOL_REPORT_PF("param_index < m_nParams");
      return false;
    }
    IKSysParameter* p = m_parameters[param];
    if (!p) return false;
    void* q = nullptr;
    if (p->QueryInterface(IID_IKParamDef, &q) < 0 || !q) return false;
    Held<IKParamDef> def{static_cast<IKParamDef*>(q)};
    int32_t type = -1;
    uint32_t attributes = 0;
    def.p->GetType(&type);
    def.p->GetAttributes(&attributes);
    if (type != zol::ParamType::Expression &&
        !(attributes & kParamAttrDataFile))
      return false;
    index = param;
  }
  void* q = nullptr;
  if (m_element->QueryInterface(IID_IKSysParamDataElement, &q) < 0 || !q)
    return false;
  Held<IKSysParamDataElement> element{static_cast<IKSysParamDataElement*>(q)};
  IUnknown* object = nullptr;
  if (element.p->GetParamDataObject(&object, index) < 0 || !object)
    return false;
  Held<IUnknown> held{object};
  return object->QueryInterface(iid, out) >= 0 && *out;
}

namespace {

/// The table of a data-file parameter; null when the parameter has none.
IKTabularData* TableOf(KSystemModel& model, IKSysParameter* p, int32_t param) {
  int32_t kind = 0;
  if (!p || p->GetValueKind(&kind) < 0 || kind != 3) return nullptr;
  void* q = nullptr;
  if (!model.GetParamDataFile(IID_IKTabularData, &q, param)) return nullptr;
  return static_cast<IKTabularData*>(q);
}

int32_t RoundClamped(double v) {
  if (!(v == v)) return 0;
  double r = std::round(v);
  if (r >= 2147483647.0) return 2147483647;
  if (r <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(r);
}

/// The complex signals of a table, row-major; throws TEvalError.
void ReadComplexTable(IKTabularData* table,
                      std::vector<std::complex<double>>& values, int32_t& rows,
                      int32_t& signals) {
  int32_t cols = 0;
  rows = 0;
  if (table->GetNumberCols(&cols) < 0 || table->GetNumberRows(&rows) < 0)
    throw TEvalError("Unable to obtain values");
  if (cols < 1 || rows < 1)
    throw TEvalError(
        "Equation Error: Not enough data in the columns of the data file");
  std::vector<std::vector<std::complex<double>>> columns;
  std::string error;
  for (int32_t c = 0; c < cols;) {
    std::vector<std::complex<double>> signal;
    int32_t next = c + 1;
    if (!ReadComplexColumns(table, c, 15, 1.0, signal, &next, 0, error))
      throw TEvalError("Could not determine complex column information");
    if (static_cast<int32_t>(signal.size()) < rows)
      throw TEvalError(
          "Equation Error: Not enough data in the columns of the data file");
    columns.push_back(std::move(signal));
    c = next > c ? next : c + 1;
  }
  signals = static_cast<int32_t>(columns.size());
  values.clear();
  values.reserve(static_cast<size_t>(rows) * signals);
  for (int32_t r = 0; r < rows; ++r)
    for (const auto& column : columns) values.push_back(column[r]);
}

}  // namespace

bool KSystemModel::ReadTableColumns(int32_t param,
                                    std::vector<std::vector<double>>& columns,
                                    int32_t& rows) {
  IKSysParameter* p = Param(param);
  IKTabularData* table = TableOf(*this, p, param);
  if (!table) return false;
  Held<IKTabularData> held{table};
  int32_t cols = 0;
  rows = 0;
  if (table->GetNumberCols(&cols) < 0 || cols < 0) cols = 0;
  if (table->GetNumberRows(&rows) < 0 || rows < 0) rows = 0;
  columns.assign(static_cast<size_t>(cols), {});
  std::string error;
  for (int32_t c = 0; c < cols; ++c) {
    if (!ReadRealColumn(table, c, 15, 1.0, columns[c], error))
      throw TEvalError(error);
    columns[c].resize(static_cast<size_t>(rows), 0.0);
  }
  return true;
}

void KSystemModel::GetParamTable(int32_t param, std::vector<double>& values) {
  values.clear();
  if (!Param(param)) return;
  std::vector<std::vector<double>> columns;
  int32_t rows = 0;
  if (ReadTableColumns(param, columns, rows)) {
    values.reserve(static_cast<size_t>(rows) * columns.size());
    for (int32_t r = 0; r < rows; ++r)
      for (const auto& column : columns) values.push_back(column[r]);
    return;
  }
  int32_t n = GetParamRealVector(param, nullptr, 0);
  values.resize(static_cast<size_t>(n));
  GetParamRealVector(param, values.data(), n);
}

void KSystemModel::GetParamIntTable(int32_t param,
                                    std::vector<int32_t>& values) {
  std::vector<double> real;
  GetParamTable(param, real);
  values.resize(real.size());
  for (size_t i = 0; i < real.size(); ++i) values[i] = RoundClamped(real[i]);
}

void KSystemModel::GetParamComplexTable(
    int32_t param, std::vector<std::complex<double>>& values) {
  values.clear();
  IKSysParameter* p = Param(param);
  if (!p) return;
  if (IKTabularData* table = TableOf(*this, p, param)) {
    Held<IKTabularData> held{table};
    int32_t rows = 0, signals = 0;
    ReadComplexTable(table, values, rows, signals);
    return;
  }
  int32_t n = GetParamComplexVector(param, nullptr, 0);
  values.resize(static_cast<size_t>(n));
  GetParamComplexVector(param, values.data(), n);
}

void KSystemModel::GetParamRealMatrix(int32_t param, RealMatrix& matrix) {
  if (!Param(param)) {
    matrix.Resize(0, 0);
    return;
  }
  std::vector<std::vector<double>> columns;
  int32_t rows = 0;
  if (ReadTableColumns(param, columns, rows)) {
    if (columns.empty() || rows < 1)
      throw TEvalError("Unable to obtain values");
    matrix.Resize(rows, static_cast<int32_t>(columns.size()));
    for (int32_t r = 0; r < rows; ++r)
      for (size_t c = 0; c < columns.size(); ++c)
        matrix(r + 1, static_cast<int32_t>(c) + 1) = columns[c][r];
    return;
  }
  std::vector<double> values;
  GetParamTable(param, values);
  matrix.Resize(values.empty() ? 0 : 1, static_cast<int32_t>(values.size()));
  for (size_t c = 0; c < values.size(); ++c)
    matrix(1, static_cast<int32_t>(c) + 1) = values[c];
}

void KSystemModel::GetParamComplexMatrix(int32_t param, ComplexMatrix& matrix) {
  IKSysParameter* p = Param(param);
  if (!p) {
    matrix.Resize(0, 0);
    return;
  }
  if (IKTabularData* table = TableOf(*this, p, param)) {
    Held<IKTabularData> held{table};
    std::vector<std::complex<double>> values;
    int32_t rows = 0, signals = 0;
    ReadComplexTable(table, values, rows, signals);
    matrix.Resize(rows, signals);
    for (int32_t r = 0; r < rows; ++r)
      for (int32_t c = 0; c < signals; ++c)
        matrix(r + 1, c + 1) = values[static_cast<size_t>(r) * signals + c];
    return;
  }
  std::vector<std::complex<double>> values;
  GetParamComplexTable(param, values);
  matrix.Resize(values.empty() ? 0 : 1, static_cast<int32_t>(values.size()));
  for (size_t c = 0; c < values.size(); ++c)
    matrix(1, static_cast<int32_t>(c) + 1) = values[c];
}

// ---------------------------------------------------------------------------
// RF support

namespace {

bool RFPropertySet(IKSysDataNode* node, bool own) {
  const double* values = nullptr;
  int32_t count = 0;
  if (!node) return false;
  HRESULT hr = own ? node->LookupOwnProperty(prop::kRF, &values, &count)
                   : node->LookupProperty(prop::kRF, &values, &count);
  return hr == 0 && count >= 1 && values && values[0] != 0.0;
}

/// In-place Gauss-Jordan inversion with partial pivoting; false when
/// singular.
bool Invert(ComplexMatrix& m) {
  const int32_t n = m.Rows();
  ComplexMatrix inv(n, n);
  for (int32_t i = 1; i <= n; ++i) inv(i, i) = 1.0;
  for (int32_t c = 1; c <= n; ++c) {
    int32_t pivot = c;
    for (int32_t r = c + 1; r <= n; ++r)
      if (std::abs(m(r, c)) > std::abs(m(pivot, c))) pivot = r;
    if (std::abs(m(pivot, c)) < 1e-300) return false;
    if (pivot != c)
      for (int32_t k = 1; k <= n; ++k) {
        std::swap(m(pivot, k), m(c, k));
        std::swap(inv(pivot, k), inv(c, k));
      }
    std::complex<double> d = m(c, c);
    for (int32_t k = 1; k <= n; ++k) {
      m(c, k) /= d;
      inv(c, k) /= d;
    }
    for (int32_t r = 1; r <= n; ++r) {
      if (r == c) continue;
      std::complex<double> f = m(r, c);
      if (f == 0.0) continue;
      for (int32_t k = 1; k <= n; ++k) {
        m(r, k) -= f * m(c, k);
        inv(r, k) -= f * inv(c, k);
      }
    }
  }
  m = inv;
  return true;
}

}  // namespace

bool KSystemModel::IsRFNode(const KBaseSysNode* n) const {
  return n->IsRF() && n->DataType() != 2 && n->DataType() != 4;
}

bool KSystemModel::IsRFCapable(const KBaseSysNode* n) const {
  return (n->IsRF() || n->MayBeRF()) && n->DataType() != 2 &&
         n->DataType() != 4;
}

void KSystemModel::MarkRFNodes(bool backward) {
  for (KBaseSysNode* n = FirstNode(); n; n = n->Next()) {
    bool announcer = backward ? dynamic_cast<KInputSysNode*>(n) != nullptr
                              : dynamic_cast<KOutputSysNode*>(n) != nullptr;
    if (announcer && IsRFNode(n)) n->SetProperty(prop::kRF, 1.0);
  }
  for (KBaseSysNode* n = FirstNode(); n; n = n->Next()) {
    bool learner = backward ? dynamic_cast<KOutputSysNode*>(n) != nullptr
                            : dynamic_cast<KInputSysNode*>(n) != nullptr;
    if (learner && IsRFCapable(n) && !IsRFNode(n) &&
        RFPropertySet(n->DataNode(), false))
      n->MarkRF();
  }
}

void KSystemModel::JoinRFLinks(bool backward) {
  auto isFrom = [&](KBaseSysNode* n) {
    return backward ? dynamic_cast<KOutputSysNode*>(n) != nullptr
                    : dynamic_cast<KInputSysNode*>(n) != nullptr;
  };
  auto isTo = [&](KBaseSysNode* n) {
    return backward ? dynamic_cast<KInputSysNode*>(n) != nullptr
                    : dynamic_cast<KOutputSysNode*>(n) != nullptr;
  };
  // Inputs read the connection's list (slot 28), outputs their own (29).
  auto rfMarked = [&](KBaseSysNode* n) {
    bool own = dynamic_cast<KOutputSysNode*>(n) != nullptr;
    return IsRFCapable(n) && n->ConnectedQuery() &&
           RFPropertySet(n->DataNode(), own);
  };
  for (KBaseSysNode* a = FirstNode(); a; a = a->Next()) {
    if (!isFrom(a) || !(IsRFNode(a) || rfMarked(a))) continue;
    IKSysNodeLink* linkA = nullptr;
    if (a->DataNode()->GetLink(&linkA) != 0 || !linkA) continue;
    for (KBaseSysNode* b = FirstNode(); b; b = b->Next()) {
      if (!isTo(b) || !rfMarked(b)) continue;
      IKSysNodeLink* linkB = nullptr;
      if (b->DataNode()->GetLink(&linkB) < 0 || !linkB) continue;
      linkB->Join(linkA, 0, backward ? 1 : 0);
    }
  }
}

void KSystemModel::CollectRFNodeIndices() {
  if (!m_rfNodeIndices.empty()) return;
  bool anyRF = false;
  for (KBaseSysNode* n = FirstNode(); n; n = n->Next())
    if (IsRFNode(n)) anyRF = true;
  std::vector<int32_t> collected;
  for (KBaseSysNode* n = FirstNode(); n; n = n->Next()) {
    if (!anyRF) {
      collected.push_back(n->Index());
      continue;
    }
    int32_t rf = 0;
    if (IsRFNode(n) || (n->Direction() != 0 &&
                        n->GetIntProperty(prop::kRF, rf, true) && rf != 0))
      collected.push_back(n->Index());
  }
  m_rfNodeIndices.assign(collected.rbegin(), collected.rend());
}

int32_t KSystemModel::RFIKind() {
  if (m_modelFlags & flag::kRFTransparent) return 3;
  for (KBaseSysNode* n = FirstNode(); n; n = n->Next())
    if (dynamic_cast<KInputSysNode*>(n) &&
        (n->DataType() == 1 || n->DataType() == 3))
      return 0;
  for (KBaseSysNode* n = FirstNode(); n; n = n->Next()) {
    if (!dynamic_cast<KOutputSysNode*>(n) ||
        !(n->DataType() == 1 || n->DataType() == 3) || !n->DataNode())
      continue;
    const double* v = nullptr;
    int32_t c = 0;
    if (n->DataNode()->LookupOwnProperty(prop::kSmpSym, &v, &c) == 0 &&
        c >= 1 && v && v[0] > 1.0)
      return 1;
  }
  return 0;
}

template <class F>
HRESULT KSystemModel::RFCall(const char* phrase, HRESULT failure, F&& member) {
  return Barrier(phrase,
                 [&]() -> HRESULT { return member() ? S_OK : failure; });
}

HRESULT KSystemModel::GetYMatrix(void* frequencyHandle, void** rowTable,
                                 int32_t* size) {
  return Barrier(" in GetYMatrix()", [&]() -> HRESULT {
    double f = 0.0;
    if (!m_simulator) return E_FAIL;
    HRESULT hr = m_simulator->GetAnalysisFrequency(frequencyHandle, &f);
    if (hr != 0) return hr;
    CollectRFNodeIndices();
    int32_t n = static_cast<int32_t>(m_rfNodeIndices.size());
    if (!m_yMatrixCache) m_yMatrixCache = std::make_unique<ComplexMatrix>(n, n);
    void* matrices[1] = {m_yMatrixCache.get()};
    hr = RFGetYMatrices(1, &f, matrices);
    if (hr != 0) return hr;
    if (rowTable) *rowTable = m_yMatrixCache->RowTable();
    if (size) *size = m_yMatrixCache->Rows();
    return S_OK;
  });
}

HRESULT KSystemModel::DeclareRFCapabilities(IUnknown*, int32_t) { return S_OK; }

HRESULT KSystemModel::AddNodePairWeights(int32_t* weights, int32_t w) {
  const int32_t n = NumNodes();
  const int32_t a = m_timingInput ? m_timingInput->Index() : -1;
  const int32_t b = m_lastOutput ? m_lastOutput->Index() : -1;
  if ((a < 0 && b < 0) || n < 3 || !weights) return S_OK;
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = i + 1; j < n; ++j) {
      int32_t add = w * ((i != a && i != b) + (j != a && j != b));
      weights[(n - 1) * i + j - 1] += add;
      weights[(n - 1) * j + i] += add;
    }
  return S_OK;
}

HRESULT KSystemModel::GetRFBlockKind(int32_t* kind) {
  if (kind) *kind = (m_modelFlags & flag::kRFTransparent) ? 2 : 1;
  return S_OK;
}

HRESULT KSystemModel::RFGetYMatrices(int32_t nFreqs, const double* frequencies,
                                     void** matrices) {
  return RFCall(" in GetYMatrics().", E_FAIL, [&] {
    auto** m = reinterpret_cast<ComplexMatrix**>(matrices);
    if (!GetYMatrics(nFreqs, frequencies, m)) return false;
    bool dcKept = false;
    for (KBaseSysNode* node = FirstNode(); node; node = node->Next())
      if (node->DataType() == 3 &&
          !zol::model::IsAboveZero(std::abs(node->CenterFrequency())))
        dcKept = true;
    if (!dcKept)
      for (int32_t k = 0; k < nFreqs; ++k)
        if (frequencies[k] == 0.0 && m[k])
          for (int32_t i = 1; i <= m[k]->Rows(); ++i)
            for (int32_t j = 1; j <= m[k]->Cols(); ++j) (*m[k])(i, j).imag(0.0);
    return true;
  });
}

HRESULT KSystemModel::RFGetTermImpedances(int32_t nFreqs,
                                          const double* frequencies,
                                          double** perNode, int32_t nNodes) {
  return RFCall(" in GetTermImpedances().", E_FAIL, [&] {
    return GetTermImpedances(nFreqs, frequencies, perNode, nNodes);
  });
}

HRESULT KSystemModel::RFImpedancesUpdated() {
  return RFCall(" in ImpedancesUpdated().", E_FAIL,
                [&] { return ImpedancesUpdated(); });
}

HRESULT KSystemModel::GetRFInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IKSysElement) {
    *out = m_element;
    return m_element ? S_OK : E_NOINTERFACE;
  }
  HRESULT hr = QueryInterface(iid, out);
  if (hr >= 0 && *out) Release();
  return hr;
}

HRESULT KSystemModel::GetRFIKind(int32_t* kind) {
  if (kind) *kind = RFIKind();
  return S_OK;
}

HRESULT KSystemModel::GetRFNodeIndices(int32_t* count,
                                       const int32_t** indices) {
  CollectRFNodeIndices();
  if (count) *count = static_cast<int32_t>(m_rfNodeIndices.size());
  if (indices) *indices = m_rfNodeIndices.data();
  return S_OK;
}

HRESULT KSystemModel::GetRFSourceNodeIndices(int32_t* count,
                                             const int32_t** indices) {
  int32_t kind = RFIKind();
  if (kind != 1 && kind != 4) {
    if (kind == 2)
      ZOL_REPORT_PF(
          "RFI_DEP_SOURCE blocks must implement "
          "GetRFSourceNodeIndices()!");
    return S_FALSE;
  }
  if (m_rfSourceNodeIndices.empty())
    for (KOutputSysNode* out : m_outputs)
      if (out && IsRFNode(out)) m_rfSourceNodeIndices.push_back(out->Index());
  if (m_rfSourceNodeIndices.empty()) return S_FALSE;
  if (count) *count = static_cast<int32_t>(m_rfSourceNodeIndices.size());
  if (indices) *indices = m_rfSourceNodeIndices.data();
  return S_OK;
}

HRESULT KSystemModel::RFGenerateSourceComponents() {
  return RFCall(" in DoGenerateRFISourceComponents().", S_FALSE,
                [&] { return DoGenerateRFISourceComponents(); });
}

HRESULT KSystemModel::RFUpdateDepSourceVoltages() {
  return RFCall(" in DoUpdateRFIDepSourceVoltages().", E_FAIL,
                [&] { return DoUpdateRFIDepSourceVoltages(); });
}

HRESULT KSystemModel::RFGetCoreSignals(int32_t outputIndex, int32_t* count,
                                       const double** frequencies,
                                       const double** voltages, void* reserved,
                                       int32_t* flag) {
  return RFCall(" in DoGetRFBCoreSignals().", E_FAIL, [&] {
    return DoGetRFBCoreSignals(outputIndex, count, frequencies, voltages,
                               reserved, flag);
  });
}

HRESULT KSystemModel::RFMapFreqs(void* a1, void* a2, void* a3, void* a4,
                                 void* a5, void* a6, void* a7, void* a8) {
  return RFCall(" in DoMapRFBFreqs().", E_FAIL,
                [&] { return DoMapRFBFreqs(a1, a2, a3, a4, a5, a6, a7, a8); });
}

HRESULT KSystemModel::RFGetZ0s(int32_t nodeIndex, int32_t nFreqs,
                               const double* frequencies, double* values) {
  return RFCall(" in DoGetZ0s().", E_FAIL, [&] {
    return DoGetZ0s(nodeIndex, nFreqs, frequencies, values);
  });
}

HRESULT KSystemModel::RFPrepareForFreqs(void* a1, void* a2) {
  return RFCall(" in PrepareForFreqs().", E_FAIL,
                [&] { return PrepareForFreqs(a1, a2); });
}

HRESULT KSystemModel::RFGetAvailGain(double f1, double f2, void* a1, void* a2,
                                     void* a3, void* a4) {
  return RFCall(" in DoGetRFBAvailGain().", E_FAIL,
                [&] { return DoGetRFBAvailGain(f1, f2, a1, a2, a3, a4); });
}

HRESULT KSystemModel::RFGetVIP1dB(double f1, double f2, void* a1, void* a2,
                                  double* out) {
  return RFCall(" in DoGetRFBVIP1dB().", E_FAIL,
                [&] { return DoGetRFBVIP1dB(f1, f2, a1, a2, out); });
}

HRESULT KSystemModel::RFGetReflCoef(double f, void* a1, double* out) {
  return RFCall(" in DoGetRFBReflCoef().", E_FAIL,
                [&] { return DoGetRFBReflCoef(f, a1, out); });
}

HRESULT KSystemModel::GetRFNoiseFlags(uint8_t*) { return S_OK; }

HRESULT KSystemModel::RFGetCiMatrix(int32_t mode, double f, void* a1,
                                    void* matrix) {
  return RFCall(" in GetRFBCiMatrix().", E_FAIL, [&] {
    return GetRFBCiMatrix(mode, f, a1, static_cast<ComplexMatrix*>(matrix));
  });
}

bool KSystemModel::ImpedancesUpdated() {
  if ((m_modelFlags & flag::kRFModeMask) != flag::kRFMode0 ||
      !(m_modelFlags & flag::kRFValueSet) ||
      (m_modelFlags & flag::kRFTransparent))
    return true;
  const std::complex<double> z0(GetZ0(), 0.0);
  for (KBaseSysNode* n = FirstNode(); n; n = n->Next()) {
    if (!dynamic_cast<KOutputSysNode*>(n) || !n->ConnectedQuery()) continue;
    const double* z = nullptr;
    const double* freqs = nullptr;
    int32_t count = 0;
    if (n->DataNode()->GetLoadImpedances(&z, &count, &freqs) != 0 ||
        count < 1 || !z || !freqs)
      continue;
    for (int32_t k = 0; k < count; ++k) {
      std::complex<double> zl(z[2 * k], z[2 * k + 1]);
      if (freqs[k] == 0.0 || (zl.real() == DBL_MAX && zl.imag() == 0.0) ||
          zl == z0)
        continue;
      std::complex<double> gamma = (zl - z0) / (zl + z0);
      if (std::norm(gamma) > 1e-12) {
        ReportWarningF(
            "This block does not support impedance mismatches. The load "
            "impedance seen at node %d does not match the system impedance. "
            "The mismatch will not be modeled. Add an RF_START block to "
            "model the load mismatch.",
            n->Index() + 1);
        return true;
      }
    }
  }
  return true;
}

bool KSystemModel::GetYMatrics(int32_t nFreqs, const double* frequencies,
                               ComplexMatrix** matrices) {
  CollectRFNodeIndices();
  const int32_t n = static_cast<int32_t>(m_rfNodeIndices.size());
  const double z0 = GetZ0();
  if (m_modelFlags & flag::kRFTransparent) {
    if (!m_transparentY) {
      ComplexMatrix s(n, n);
      for (int32_t i = 0; i < n; ++i) {
        auto* in =
            dynamic_cast<KInputSysNode*>(NodeByIndex(m_rfNodeIndices[i]));
        if (!in || in->GetInputNodeIndex() >= NumOutputs()) continue;
        for (int32_t j = 0; j < n; ++j) {
          auto* out =
              dynamic_cast<KOutputSysNode*>(NodeByIndex(m_rfNodeIndices[j]));
          if (j == i || !out ||
              out->GetOutputNodeIndex() != in->GetInputNodeIndex())
            continue;
          s(i + 1, j + 1) = s(j + 1, i + 1) = 0.9999999;
        }
      }
      // Y = (2 (I + S)^-1 - I) / Z0 with one reference impedance per port.
      for (int32_t i = 1; i <= n; ++i) s(i, i) += 1.0;
      if (!Invert(s))
        zol::model::Throw("Could not invert the scattering matrix");
      auto y = std::make_unique<ComplexMatrix>(n, n);
      for (int32_t i = 1; i <= n; ++i)
        for (int32_t j = 1; j <= n; ++j)
          (*y)(i, j) = (2.0 * s(i, j) - (i == j ? 1.0 : 0.0)) / z0;
      m_transparentY = std::move(y);
    }
    for (int32_t k = 0; k < nFreqs; ++k)
      if (matrices[k]) *matrices[k] = *m_transparentY;
    return true;
  }
  const int32_t ports = NumInputs() + NumOutputs();
  std::vector<std::vector<double>> z(
      static_cast<size_t>(ports),
      std::vector<double>(2 * static_cast<size_t>(nFreqs > 0 ? nFreqs : 0)));
  std::vector<double*> rows(static_cast<size_t>(ports));
  for (int32_t p = 0; p < ports; ++p) rows[p] = z[p].data();
  if (RFGetTermImpedances(nFreqs, frequencies, rows.data(), ports) != 0)
    return false;
  for (int32_t k = 0; k < nFreqs; ++k) {
    if (!matrices[k]) continue;
    matrices[k]->Resize(n, n);
    matrices[k]->Fill(0.0);
    for (int32_t j = 0; j < n; ++j) {
      int32_t node = m_rfNodeIndices[j];
      std::complex<double> zn =
          node >= 0 && node < ports
              ? std::complex<double>(z[node][2 * k], z[node][2 * k + 1])
              : std::complex<double>(z0, 0.0);
      (*matrices[k])(j + 1, j + 1) = 1.0 / zn;
    }
  }
  return true;
}

bool KSystemModel::GetRFBCiMatrix(int32_t mode, double, void*,
                                  ComplexMatrix* matrix) {
  if (mode != 0 || (m_modelFlags & flag::kRFTransparent) || !matrix)
    return true;
  CollectRFNodeIndices();
  const int32_t n = static_cast<int32_t>(m_rfNodeIndices.size());
  for (int32_t j = 1; j <= n && j <= matrix->Rows() && j <= matrix->Cols(); ++j)
    (*matrix)(j, j) = 0.0;
  return true;
}

bool KSystemModel::PrepareForFreqs(void*, void*) { return true; }

bool KSystemModel::GetTermImpedances(int32_t nFreqs, const double*,
                                     double** perNode, int32_t nNodes) {
  const double z0 = GetZ0();
  for (KBaseSysNode* n = FirstNode(); n; n = n->Next()) {
    int32_t i = n->Index();
    if (i < 0 || i >= nNodes || !perNode || !perNode[i]) continue;
    for (int32_t k = 0; k < nFreqs; ++k) {
      perNode[i][2 * k] = z0;
      perNode[i][2 * k + 1] = 0.0;
    }
  }
  return true;
}

bool KSystemModel::DoGenerateRFISourceComponents() { return true; }
bool KSystemModel::DoUpdateRFIDepSourceVoltages() { return true; }

bool KSystemModel::DoGetRFBCoreSignals(int32_t outputIndex, int32_t* count,
                                       const double** frequencies,
                                       const double** voltages, void*,
                                       int32_t* flagInOut) {
  // One frequency and one voltage shared by every block, valid until the
  // next call on any block.
  static double s_frequency = 0.0;
  static double s_voltage[2] = {0.0, 0.0};
  int32_t kind = RFIKind();
  KOutputSysNode* node = OutputByIndex(outputIndex);
  if ((kind != 1 && kind != 4) || !node || !IsRFNode(node)) return true;
  const bool complex = node->DataType() == 3;
  double f = node->LastCenterFrequency();
  if (f == DBL_MAX) f = 0.0;
  double p = node->LastSignalPower();
  if (p == DBL_MAX) p = 1e-30;
  if (f != 0.0 || complex) p *= 2.0;
  const std::complex<double> z0(GetZ0(), 0.0);
  std::complex<double> v = std::sqrt(p * z0);
  if (v == 0.0) {
    double r = z0.real() == 0.0 ? 50.0 : z0.real();
    double v0 = std::sqrt(2.0 * 1e-23 * r);
    if (complex && flagInOut && *flagInOut == 1) {
      v = {v0, v0};
      ReportWarningF(
          "The output voltage is 0. RF Budget Analysis simulations will use "
          "%lg+j*%lg instead.",
          v0, v0);
    } else {
      v = {v0, 0.0};
      ReportWarningF(
          "The output voltage is 0. RF Budget Analysis simulations will use "
          "%lg instead.",
          v0);
    }
  }
  if (complex && f == 0.0 && flagInOut) *flagInOut = 1;
  s_frequency = f;
  s_voltage[0] = v.real();
  s_voltage[1] = v.imag();
  if (count) *count = 1;
  if (frequencies) *frequencies = &s_frequency;
  if (voltages) *voltages = s_voltage;
  return true;
}

bool KSystemModel::DoMapRFBFreqs(void*, void*, void*, void*, void*, void*,
                                 void*, void*) {
  return true;
}

bool KSystemModel::DoGetZ0s(int32_t, int32_t nFreqs, const double*,
                            double* values) {
  const double z0 = GetZ0();
  for (int32_t k = 0; values && k < nFreqs; ++k) {
    values[2 * k] = z0;
    values[2 * k + 1] = 0.0;
  }
  return true;
}

bool KSystemModel::DoGetRFBAvailGain(double, double, void*, void*, void*,
                                     void*) {
  zol::model::Throw(
      "Nonlinear blocks must overload KSystemModel::DoGetRFBAvailGain()!");
}

bool KSystemModel::DoGetRFBVIP1dB(double, double, void*, void*, double* out) {
  if (out) *out = DBL_MAX;
  return true;
}

bool KSystemModel::DoGetRFBReflCoef(double, void*, double* out) {
  if (out) out[0] = out[1] = 0.0;
  return true;
}
