//===- ParamBufferSet.cpp - Parameter buffers over parameter texts --------===//
#include "zol/platform/ParamBufferSet.h"

namespace zol::platform {

// Keeps one element's parameter texts in buffers that callers read and rewrite through COM-style
// interfaces, and tells its owner which texts have changed. The constructor saves a copy of each
// starting text and moves the parameter into its own Buffer; SetText then alters only the buffer,
// so ChangedIndices can compare the two. The set owns the buffers outright, so pointers from
// GetParamBuffer are valid only while the set lives, whatever their reference counts say. Unit
// multipliers are kept apart, in a map from unit type to value.
class ParamBufferSet::Buffer final : public IKParamBuffer {
 public:
  Buffer(int32_t index, ParamText param)
      : m_index(index), m_param(std::move(param)) {}

  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IKParamBuffer) {
      *out = static_cast<IKParamBuffer*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++m_refs; }
  // Stops at 0 and deletes nothing, since the set's unique_ptr owns the buffer; the count is only
  // a record that References() can read.
  ULONG Release() override { return m_refs > 0 ? --m_refs : 0; }
  HRESULT GetIndex(int32_t* index) override {
    if (!index) return E_POINTER;
    *index = m_index;
    return S_OK;
  }
  HRESULT GetName(const wchar_t** name) override {
    if (!name) return E_POINTER;
    *name = m_param.name.c_str();
    return S_OK;
  }
  // Lends a pointer into the stored string. A later SetText may move or overwrite those
  // characters, so a caller that needs them longer must copy them.
  HRESULT GetText(const wchar_t** text) override {
    if (!text) return E_POINTER;
    *text = m_param.text.c_str();
    return S_OK;
  }
  HRESULT SetText(const wchar_t* text) override {
    m_param.text = text ? text : L"";
    return S_OK;
  }

  const ParamText& Param() const { return m_param; }
  ULONG References() const { return m_refs; }

 private:
  int32_t m_index;
  ParamText m_param;
  ULONG m_refs = 0;
};

ParamBufferSet::ParamBufferSet(std::wstring elementId,
                               std::vector<ParamText> params,
                               int32_t timeMultiplier)
    : m_elementId(std::move(elementId)) {
  for (size_t i = 0; i < params.size(); ++i) {
    // Must come before the move below, which takes the text out of params[i] and would leave
    // nothing reliable to compare against.
    m_original.push_back(params[i].text);
    m_buffers.push_back(std::make_unique<Buffer>(static_cast<int32_t>(i),
                                                 std::move(params[i])));
  }
  m_multipliers[8] = timeMultiplier;
}

ParamBufferSet::~ParamBufferSet() = default;

HRESULT ParamBufferSet::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IKElementParamBuffers) {
    *out = static_cast<IKElementParamBuffers*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT ParamBufferSet::GetNumParams(int32_t* count) {
  if (!count) return E_POINTER;
  *count = static_cast<int32_t>(m_buffers.size());
  return S_OK;
}

HRESULT ParamBufferSet::GetElementId(const wchar_t** id) {
  if (!id) return E_POINTER;
  *id = m_elementId.c_str();
  return S_OK;
}

HRESULT ParamBufferSet::GetParamBuffer(int32_t index, IKParamBuffer** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // A withheld index fails with the same code as one out of range, and *out is already null by
  // then.
  if (index < 0 || index >= static_cast<int32_t>(m_buffers.size()) ||
      m_withheld.count(index))
    return E_INVALIDARG;
  *out = m_buffers[index].get();
  (*out)->AddRef();
  return S_OK;
}

HRESULT ParamBufferSet::GetUnitMultiplier(int32_t unitType, int32_t* mult) {
  if (!mult) return E_POINTER;
  auto it = m_multipliers.find(unitType);
  if (it == m_multipliers.end()) return E_FAIL;
  *mult = it->second;
  return S_OK;
}

std::vector<ParamText> ParamBufferSet::Texts() const {
  std::vector<ParamText> out;
  for (const auto& b : m_buffers) out.push_back(b->Param());
  return out;
}

// The first buffer with the name wins. An unknown name and an empty text both give "", so the
// result can't tell them apart.
std::wstring ParamBufferSet::Text(const std::wstring& name) const {
  for (const auto& b : m_buffers)
    if (b->Param().name == name) return b->Param().text;
  return L"";
}

// Compares values, not calls: with texts "1", "2", "3", setting index 1 to "5" gives {1}, and
// setting it back to "2" gives an empty list.
std::vector<int32_t> ParamBufferSet::ChangedIndices() const {
  std::vector<int32_t> out;
  for (size_t i = 0; i < m_buffers.size(); ++i)
    if (m_buffers[i]->Param().text != m_original[i])
      out.push_back(static_cast<int32_t>(i));
  return out;
}

void ParamBufferSet::SetUnitMultiplier(int32_t unitType, int32_t mult) {
  m_multipliers[unitType] = mult;
}

void ParamBufferSet::ForgetUnitMultiplier(int32_t unitType) {
  m_multipliers.erase(unitType);
}

}  // namespace zol::platform
