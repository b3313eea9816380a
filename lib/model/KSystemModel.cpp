//===- KSystemModel.cpp - Set-up, run phases, passes ------------*- C++ -*-===//
#include "model/KSystemModel.h"

#include <cstdlib>

#include "model/KInputSysNode.h"
#include "model/KOutputSysNode.h"
#include "model/KSystemModelDetail.h"
#include "model/PropertyNames.h"
#include "model/TextWiden.h"
#include "registry/ZolAssert.h"
#include "zol/IKSysElement.h"
#include "zol/IKSysParamList.h"
#include "zol/IKSysSimulator.h"
#include "zol/IKSysSimulatorModel.h"

using zol::model::kUndefined;
using zol::model::kUndefinedInt;
using zol::util::FormatString;
namespace flag = zol::model::flag;
using namespace zol::model::detail;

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

// Joins the exception text and the phrase of the failing call, so "Bad gain" with " in AddRef"
// reads "Bad gain in AddRef"; a null text leaves just the phrase. The heading is added to the box
// only when the text does not already begin with it in some letter case.
void KSystemModel::HandleFatal(const char* what, const char* phrase) {
  std::string text = std::string(what ? what : "") + phrase;
  std::string box =
      StartsWithNoCase(text, "Fatal Error")
          ? FormatString("%s\n\n%s", text.c_str(), "Press Cancel to Abort")
          : FormatString("%s\n\n%s\n\n%s", "Fatal Error", text.c_str(),
                         "Press Cancel to Abort");
  std::wstring wbox = zol::model::Widen(box);
  // Cancel ends the whole process at once: std::exit does not unwind the stack, so locals of the
  // calling frames are not destroyed and the report below is not made.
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
    // IUnknown is answered through the IKElectModel base, because three bases each carry an
    // IUnknown and COM identity needs one fixed pointer. The RF interface depends on kRFBlock,
    // which SetupSimulation decides, so a query for it before the first set-up gives
    // E_NOINTERFACE.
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
    // The count starts at 0, so a new model owns no reference until its creator calls this.
    result = static_cast<ULONG>(++m_refCount);
    return S_OK;
  });
  return result;
}

ULONG KSystemModel::Release() {
  int32_t res = 0;
  // The delete waits until Barrier has returned, since the barrier is a member function and must
  // not go on running on a destroyed object.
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
    // Newly bound parameters make the earlier run phases stale, so the model counts as not set up
    // until SetupSimulation runs again.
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
      // A null parameter keeps its slot, so the ones after it still sit at their host index.
      if (!p) {
        ZOL_REPORT_CF("m_parameters[p] != 0");
        continue;
      }
      const wchar_t* name = nullptr;
      int32_t kind = -1;
      // Both the name and value kind 0 must match; if several parameters qualify, the last one
      // wins, and with none the index stays -1.
      if (p->GetName(&name) >= 0 && name &&
          std::wcscmp(name, L"SMPRATE") == 0 && p->GetValueKind(&kind) >= 0 &&
          kind == 0)
        m_smpRateParam = i;
    }
    m_inputSamplesPerSymbol = kUndefined;
    // The version stays 0 when there is no element, when it lacks the newer interface, or when
    // "ModVersion" cannot be read or is negative.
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
        // Both mode bits are cleared first, so a failed query or an unlisted mode leaves neither
        // set. Mode 2 sets both (0x8000 + 0x10000 = 0x18000), so a test for mode 0 or 1 must
        // compare the masked value, not a single bit.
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
        // The hook runs before BindNodes, so the nodes are not yet attached for this run and the
        // index look-ups still show the previous binding, or nothing on the first run.
        OnSetupSimulation();
        BindNodes();
        m_rfNodeIndices.clear();
        m_rfSourceNodeIndices.clear();
        // An RF node always makes this an RF block, while a merely RF-capable one does so only
        // when connected. The scan comes after BindNodes so that each node has been attached
        // before its connection is tested.
        bool rf = false;
        for (KBaseSysNode* n = FirstNode(); n; n = n->Next())
          if (IsRFNode(n) || (IsRFCapable(n) && n->IsConnected())) rf = true;
        if (rf)
          m_modelFlags |= flag::kRFBlock;
        else
          m_modelFlags &= ~flag::kRFBlock;
        // Done last, so a throw above leaves these bits alone. Clears started, parameters
        // initialized and both time-step known/unknown bits; sets set-up, new propagation, no
        // backward info and first propagation. From 0x500 this gives 0x719.
        m_modelFlags = (m_modelFlags & ~0x66u) | 0x219u;
        return S_OK;
      });
}

// Works in two passes over the node list: the first attaches the nodes and counts inputs and
// outputs, the second places them by their own index in tables of exactly that size.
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
    // The table has the host's node count, so an index the block does not list stays null: with
    // count 3 and nodes 0 and 2, slot 1 is a gap.
    m_nodes[index] = node;
    IKSysDataNode* dataNode = nullptr;
    if (nodes->GetNode(index, &dataNode) < 0 || !dataNode)
      zol::model::Throw("Error getting node object in the model");
    node->Attach(this, dataNode);
    if (auto* in = dynamic_cast<KInputSysNode*>(node)) {
      ++nInputs;
      // Overwritten for each input, so the last one in list order remains; m_lastOutput works the
      // same way.
      m_timingInput = in;
    } else if (auto* out = dynamic_cast<KOutputSysNode*>(node)) {
      ++nOutputs;
      m_lastOutput = out;
    }
  }
  m_inputs.assign(static_cast<size_t>(nInputs), nullptr);
  m_outputs.assign(static_cast<size_t>(nOutputs), nullptr);
  // A bad index here is reported instead of thrown, and its slot stays null. With two inputs
  // indexed 0 and 2, the second is rejected because 2 >= 2, and InputByIndex(1) returns null.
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
                   // Marks the model started and opens a new first propagation round with the time
                   // step undecided again; the set-up bit is kept.
                   m_modelFlags = (m_modelFlags & ~0x60u) | 0x21Au;
                   return S_OK;
                 });
}

HRESULT KSystemModel::InitParameters() {
  return Barrier(" while initializing the model prameters", [&]() -> HRESULT {
    OnInitParameters();
    // Same restart of propagation as in StartSimulation, repeated for each sweep point, with the
    // parameters-initialized bit set instead.
    m_modelFlags = (m_modelFlags & ~0x60u) | 0x21Cu;
    return S_OK;
  });
}

HRESULT KSystemModel::SimulationPass() {
  return Barrier(" while performing the simulation pass", [&]() -> HRESULT {
    // S_FALSE is not negative, so the end of the run stays distinct from the E_FAIL that an
    // exception produces.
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
// Pass services

void KSystemModel::RequireSimulatorModel() {
  ZOL_ASSERT_CF(GetSimulatorModel() != 0);
}

void KSystemModel::AdvanceBlockOutputs() {
  RequireSimulatorModel();
  // Stricter than the other services: a positive result such as S_FALSE also throws here, not just
  // a negative one.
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
  // Zero means a path exists and a positive result means none; negative results have already
  // thrown.
  return hr == 0;
}

void KSystemModel::ResampleDataStream(double scale) {
  // Must come before the loop, which divides by the scale. A scale of 4 gives each output time
  // scale 4 and sample-rate scale 0.25; inputs are left as they are.
  if (!zol::model::IsAboveZero(scale))
    zol::model::Throw("ResampleDataStream(): Scale must be > 0");
  for (KBaseSysNode* n = FirstNode(); n; n = n->Next())
    if (dynamic_cast<KOutputSysNode*>(n)) {
      n->SetTimeScale(scale);
      n->SetSampleRateScale(1.0 / scale);
    }
}

KBaseSysNode* KSystemModel::NodeByIndex(int32_t i) const {
  // Before the first set-up the table is empty, so every index gives null.
  return i >= 0 && i < NumNodes() ? m_nodes[i] : nullptr;
}
KInputSysNode* KSystemModel::InputByIndex(int32_t i) const {
  return i >= 0 && i < NumInputs() ? m_inputs[i] : nullptr;
}
KOutputSysNode* KSystemModel::OutputByIndex(int32_t i) const {
  return i >= 0 && i < NumOutputs() ? m_outputs[i] : nullptr;
}
