//===- RunStateServices.cpp - What the blocks ask of the simulator --------===//
//
// The IKSysSimulator calls a block may make in any phase: text and
// messages, data registers and queues, sweep control, the stop time.
//
//===----------------------------------------------------------------------===//
#include <algorithm>
#include <climits>

#include "engine/RunState.h"
#include "zol/platform/text.h"

namespace zol::engine {

HRESULT RunState::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IKSysSimulator) {
    *out = static_cast<IKSysSimulator*>(this);
    AddRef();
    return S_OK;
  }
  if (iid == IID_IKSysRFBudgetService && m_options.rfBudget) {
    *out = m_options.rfBudget;
    m_options.rfBudget->AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT RunState::PrintText(const wchar_t* text) {
  if (!text) return E_POINTER;
  std::string t = platform::ToUtf8(text);
  if (m_options.onText)
    m_options.onText(t);
  else
    m_result.text += t;
  return S_OK;
}

HRESULT RunState::GetCktDescription(IKCktDescription** out) {
  if (!out) return E_POINTER;
  *out = &m_ckt;
  return S_OK;
}

HRESULT RunState::ResetSweepPosition(int32_t* context, int32_t) {
  if (!context) return E_POINTER;
  context[0] = 0;
  context[1] = 0;
  return S_OK;
}

HostBlock* RunState::BlockOf(IKSysSimModel* m) {
  for (auto& b : m_blocks)
    if (b->simModel == m) return b.get();
  return nullptr;
}

HRESULT RunState::SweepControl(IKSysSimModel* block, int32_t code) {
  HostBlock* b = BlockOf(block);
  switch (code) {
    case SweepCode::BlockEndsSweep:
      if (!b) return E_FAIL;
      m_controllers.insert(b);
      m_doneControllers.erase(b);
      return S_OK;
    case SweepCode::Stop:
      if (b && !m_stopRequested) m_result.stoppedBy = b->id;
      m_stopRequested = true;
      return S_OK;
    case SweepCode::NoEnd:
      // Before the passes: the block sets no bound. During them: a block
      // that bounded the point (a capture window) is done with it; the
      // point then ends as if it had never taken control.
      if (b && m_controllers.erase(b) && m_inPasses) m_controlReleased = true;
      if (b) m_doneControllers.erase(b);
      return S_OK;
    case SweepCode::NextSweep:
      if (b && m_controllers.count(b))
        m_doneControllers.insert(b);
      else
        m_nextRequested = true;
      return S_OK;
    default:
      return E_FAIL;
  }
}

HRESULT RunState::CheckRun(IKSysSimModel*, const char** errorText) {
  if (errorText) *errorText = "";
  return S_OK;
}

HRESULT RunState::OpenDataRegister(const char* id, int32_t,
                                   IKSysDataPipe** pipe) {
  if (!id || !pipe) return E_POINTER;
  size_t index = m_registers.size();
  for (size_t i = 0; i < m_registers.size(); ++i)
    if (m_registers[i].id == id) index = i;
  if (index == m_registers.size()) {
    RegisterData r;
    r.id = id;
    m_registers.push_back(std::move(r));
  }
  m_pipes.push_back(
      std::make_unique<HostPipe>(*this, HostPipe::Role::Register, index));
  *pipe = m_pipes.back().get();
  return S_OK;
}

HRESULT RunState::GetStopTime(double* t) {
  if (!t) return E_POINTER;
  if (m_stopTimeOverride) {
    *t = *m_stopTimeOverride;
    return S_OK;
  }
  std::optional<double> v = OptionValue("STOP_TIME");
  *t = v.value_or(0.0);
  return v ? S_OK : E_FAIL;
}

HRESULT RunState::RequestPropagation(int32_t repeat) {
  if (repeat) m_repeatRequested = true;
  return S_OK;
}

HRESULT RunState::GetPassNumber(int32_t* pass) {
  if (!pass) return E_POINTER;
  *pass = static_cast<int32_t>(std::min<uint64_t>(m_passes, INT32_MAX));
  return S_OK;
}

HRESULT RunState::CreateDataQueue(const char* name, IKSysDataPipe** pipe) {
  return OpenQueue(name, pipe, static_cast<int>(HostPipe::Role::QueueWriter));
}

HRESULT RunState::OpenDataQueue(const char* name, IKSysDataPipe** pipe) {
  return OpenQueue(name, pipe, static_cast<int>(HostPipe::Role::QueueReader));
}

HRESULT RunState::OpenQueue(const char* name, IKSysDataPipe** pipe, int role) {
  if (!name || !pipe) return E_POINTER;
  size_t index = m_queues.size();
  for (size_t i = 0; i < m_queues.size(); ++i)
    if (m_queues[i].name == name) index = i;
  if (index == m_queues.size()) {
    m_queues.emplace_back();
    m_queues.back().name = name;
  }
  m_pipes.push_back(std::make_unique<HostPipe>(
      *this, static_cast<HostPipe::Role>(role), index));
  *pipe = m_pipes.back().get();
  return S_OK;
}

HRESULT RunState::GetSetupValue(double* value) {
  if (!value) return E_POINTER;
  *value = 0.0;
  return S_OK;
}

HRESULT RunState::GetPropagationMode(int32_t* mode) {
  if (!mode) return E_POINTER;
  *mode = 0;
  return S_OK;
}

HRESULT RunState::GetRFMode(int32_t* mode) {
  if (!mode) return E_POINTER;
  *mode = m_options.rfMode;
  return S_OK;
}

HRESULT RunState::SetStopTime(double t) {
  m_stopTimeOverride = t;
  m_stopTime = t;
  return S_OK;
}

HRESULT RunState::GetAnalysisFrequency(void* handle, double* f) {
  // An RF analysis point is handed out as the address of its frequency.
  if (!f) return E_POINTER;
  *f = handle ? *static_cast<const double*>(handle) : 0.0;
  return handle ? S_OK : E_INVALIDARG;
}

void RunState::AddMessage(const std::string& block, bool warning,
                          const std::string& text) {
  // A block that fails once the run is interrupted (a batch system's
  // SIGTERM reached its Octave too) ends an interrupted point: a warning.
  if (!warning && !block.empty() && m_inPasses && InterruptRequested())
    warning = true;
  Message m{block, warning, text};
  m_result.messages.push_back(m);
  if (m_options.onMessage) m_options.onMessage(m);
}

}  // namespace zol::engine
