//===- HostBlock.cpp - Simulator model, element and parameters of a block -===//
#include <cfloat>
#include <climits>
#include <cmath>

#include "engine/RunState.h"
#include "zol/platform/text.h"

namespace zol::engine {

namespace {

template <class I>
HRESULT Answer(I* self, REFIID iid, const GUID& own, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == own) {
    *out = self;
    self->AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

}  // namespace

// --- HostBlock ---

HostBlock::HostBlock(RunState& r, size_t index) : run(r), diagramIndex(index) {}

HostBlock::~HostBlock() = default;

HRESULT HostBlock::QueryInterface(REFIID iid, void** out) {
  return Answer<IKSysSimulatorModel>(this, iid, IID_IKSysSimulatorModel, out);
}

HRESULT HostBlock::GetNodes(IKSysNodeCollection** out) {
  if (!out) return E_POINTER;
  *out = &collection;
  return S_OK;
}

HRESULT HostBlock::AdvanceInputBlocks() {
  for (const auto& n : nodes)
    if (n->IsInput() && n->fifo.BlockMode() && !n->fifo.BlockReady()) return 1;
  for (const auto& n : nodes)
    if (n->IsInput() && n->fifo.BlockMode()) n->fifo.AdvanceBlock();
  return S_OK;
}

HRESULT HostBlock::MinAvailableSamples(int32_t, int32_t, int32_t,
                                       int32_t* count) {
  if (!count) return E_POINTER;
  bool any = false;
  int32_t least = 0;
  for (const auto& n : nodes) {
    if (!n->IsInput() || !n->Connected() || n->fifo.BlockMode()) continue;
    int32_t a = n->fifo.Available();
    least = any ? std::min(least, a) : a;
    any = true;
  }
  *count = least;
  return S_OK;
}

HRESULT HostBlock::AdvanceBlockOutputs() {
  for (const auto& n : nodes) {
    if (n->IsInput() || n->outBlockSize < 1) continue;
    n->Deliver(n->outBlock.data(), static_cast<size_t>(n->outBlockSize));
  }
  return S_OK;
}

HRESULT HostBlock::AreNodesConnected(int32_t from, int32_t to) {
  if (from < 0 || to < 0 || from >= static_cast<int32_t>(nodes.size()) ||
      to >= static_cast<int32_t>(nodes.size()))
    return E_FAIL;
  return run.PathBack(*this, from, to) ? 0 : 1;
}

HRESULT HostBlock::SetFlag(int32_t flag, int32_t value) {
  if (flag == 1) noFeedbackLoop = value != 0;
  return S_OK;
}

HRESULT HostBlock::SetPendingMessage(const wchar_t* text, int32_t) {
  pendingMessage = text ? platform::ToUtf8(text) : "";
  return S_OK;
}

HRESULT HostBlock::GetBlockName(const char** name, int32_t kind) {
  if (!name) return E_POINTER;
  if (kind != 1) return E_FAIL;
  *name = id.c_str();
  return S_OK;
}

// --- HostNodeCollection ---

HRESULT HostNodeCollection::QueryInterface(REFIID iid, void** out) {
  return Answer<IKSysNodeCollection>(this, iid, IID_IKSysNodeCollection, out);
}

HRESULT HostNodeCollection::GetCount(int32_t* count) {
  if (!count) return E_POINTER;
  *count = static_cast<int32_t>(m_block.nodes.size());
  return S_OK;
}

HRESULT HostNodeCollection::GetNode(int32_t index, IKSysDataNode** node) {
  if (!node) return E_POINTER;
  if (index < 0 || index >= static_cast<int32_t>(m_block.nodes.size())) {
    *node = nullptr;
    return E_FAIL;
  }
  *node = m_block.nodes[index].get();
  return S_OK;
}

// --- HostElement ---

HRESULT HostElement::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IKSysElement ||
      iid == IID_IKSysElement2 || iid == IID_IKSysParamDataElement ||
      iid == IID_IKSysElement3) {
    *out = static_cast<IKSysElement3*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT HostElement::GetName(const char** name) {
  if (!name) return E_POINTER;
  *name = m_block.id.c_str();
  return S_OK;
}

HRESULT HostElement::Warning(const wchar_t* text) {
  m_block.run.AddMessage(m_block.id, true, text ? platform::ToUtf8(text) : "");
  return S_OK;
}

HRESULT HostElement::Error(const wchar_t* text, int32_t) {
  std::string t = text ? platform::ToUtf8(text) : "";
  m_block.lastError = t;
  m_block.run.AddMessage(m_block.id, false, t);
  return S_OK;
}

HRESULT HostElement::GetIntValue(const char* name, int32_t* value) {
  if (!name || !value) return E_POINTER;
  if (std::string(name) == "ModVersion") {
    *value = 0;
    return S_OK;
  }
  return E_FAIL;
}

HRESULT HostElement::Message(int32_t kind, int32_t, const wchar_t* text) {
  if (kind == 1) return Warning(text);
  return Error(text, 0);
}

// GetParamDataObject lives with the data-file support (HostDataFile.cpp).

// --- HostParamList ---

HRESULT HostParamList::QueryInterface(REFIID iid, void** out) {
  return Answer<IKSysParamList>(this, iid, IID_IKSysParamList, out);
}

HRESULT HostParamList::GetParameter(int32_t index, IKSysParameter** out) {
  if (!out) return E_POINTER;
  if (index < 0 || index >= static_cast<int32_t>(params.size())) {
    *out = nullptr;
    return E_FAIL;
  }
  *out = params[index].get();
  return S_OK;
}

HRESULT HostParamList::GetCount(int32_t* count) {
  if (!count) return E_POINTER;
  *count = static_cast<int32_t>(params.size());
  return S_OK;
}

// --- HostParameter ---

HostParameter::HostParameter(IKParamDef* def, std::string n, int32_t t,
                             std::vector<std::wstring> choices)
    : name(std::move(n)),
      type(t),
      m_def(def),
      m_wideName(platform::FromUtf8(name)),
      m_choices(std::move(choices)) {}

HRESULT HostParameter::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid == IID_IUnknown || iid == IID_IKSysParameter) {
    *out = static_cast<IKSysParameter*>(this);
    AddRef();
    return S_OK;
  }
  if (iid == IID_IKParamDef && m_def) {
    *out = m_def;
    m_def->AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

void HostParameter::Set(const std::string& expression, Value value,
                        bool dataFile) {
  m_expression = expression;
  m_value = std::move(value);
  m_dataFile = dataFile;
}

HRESULT HostParameter::GetValueKind(int32_t* kind) {
  if (!kind) return E_POINTER;
  *kind = m_dataFile ? 3 : 0;
  return S_OK;
}

HRESULT HostParameter::GetName(const wchar_t** n) {
  if (!n) return E_POINTER;
  *n = m_wideName.c_str();
  return S_OK;
}

HRESULT HostParameter::GetValueCount(int32_t* count) {
  if (!count) return E_POINTER;
  if (m_dataFile || m_value.IsUndefined() || m_value.IsText())
    *count = 1;
  else
    *count = static_cast<int32_t>(m_value.items.size());
  return S_OK;
}

HRESULT HostParameter::GetSweepCount(int32_t* count) {
  if (!count) return E_POINTER;
  *count = 1;
  return S_OK;
}

const std::complex<double>* HostParameter::At(int32_t valueIndex) const {
  if (!m_value.IsNumeric() || valueIndex < 0 ||
      valueIndex >= static_cast<int32_t>(m_value.items.size()))
    return nullptr;
  return &m_value.items[valueIndex];
}

HRESULT HostParameter::GetRealValue(int32_t valueIndex, int32_t sweepIndex,
                                    double* value) {
  if (!value) return E_POINTER;
  *value = DBL_MAX;
  if (sweepIndex != 0) return E_FAIL;
  if (m_value.IsUndefined() && valueIndex == 0) return S_OK;
  const std::complex<double>* c = At(valueIndex);
  if (!c) return E_FAIL;
  *value = c->real();
  return S_OK;
}

HRESULT HostParameter::GetComplexValue(int32_t valueIndex, int32_t sweepIndex,
                                       double* value) {
  if (!value) return E_POINTER;
  value[0] = DBL_MAX;
  value[1] = 0.0;
  if (sweepIndex != 0) return E_FAIL;
  if (m_value.IsUndefined() && valueIndex == 0) return S_OK;
  const std::complex<double>* c = At(valueIndex);
  if (!c) return E_FAIL;
  value[0] = c->real();
  value[1] = c->imag();
  return S_OK;
}

HRESULT HostParameter::GetIntValue(int32_t valueIndex, int32_t sweepIndex,
                                   int32_t* value) {
  if (!value) return E_POINTER;
  *value = INT32_MAX;
  if (sweepIndex != 0) return E_FAIL;
  if (m_value.IsUndefined() && valueIndex == 0) return S_OK;
  const std::complex<double>* c = At(valueIndex);
  if (!c) return E_FAIL;
  double r = std::round(c->real());  // half away from zero
  if (std::isfinite(r) && r >= -2147483647.0 && r <= 2147483647.0)
    *value = static_cast<int32_t>(r);
  return S_OK;
}

HRESULT HostParameter::GetText(const char** text) {
  if (!text) return E_POINTER;
  if (m_dataFile) {
    m_text = m_expression;
  } else if (m_value.IsText()) {
    m_text = m_value.text;
  } else if (type == ParamType::Enum && m_value.IsInteger() &&
             m_value.items.size() == 1) {
    double i = m_value.items[0].real();
    m_text = i >= 0 && i < static_cast<double>(m_choices.size())
                 ? platform::ToUtf8(m_choices[static_cast<size_t>(i)])
                 : m_expression;
  } else {
    m_text = m_expression;
  }
  *text = m_text.c_str();
  return S_OK;
}

}  // namespace zol::engine
