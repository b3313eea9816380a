//===- HostParameter.cpp - One evaluated parameter of a block -------------===//
#include <cfloat>

#include <climits>
#include <cmath>

#include "engine/HostParameter.h"
#include "zol/platform/text.h"

namespace zol::engine {

// Keeps one parameter's current value and answers reads of it as a count, a number or text. Set
// replaces expression, value and data-file flag together, and the getters work from what it stored
// last. The numeric getters share At for bounds checking; At and GetValueCount also note vector
// reads in m_readAsVector. m_wideName is built from the member name because n has already been
// moved from.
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
  // The definition is a separate object, so the reference is taken on m_def; without one the query
  // ends in E_NOINTERFACE.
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
  // Asking for the count marks a vector reader even when the answer is 1; Set does not clear the
  // mark.
  m_readAsVector = true;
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

const std::complex<double>* HostParameter::At(int32_t valueIndex) {
  // Marked before the range check, so a failed read of index 1 counts too.
  if (valueIndex > 0) m_readAsVector = true;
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
  // An undefined value reads successfully as DBL_MAX, but only at index 0.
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
  // 2.5 gives 3 and -2.5 gives -3; NaN, infinity or 3e9 leaves INT32_MAX and still succeeds. The
  // check must precede the cast, which is undefined out of range.
  if (std::isfinite(r) && r >= -2147483647.0 && r <= 2147483647.0)
    *value = static_cast<int32_t>(r);
  return S_OK;
}

// The text lives in m_text, so the next GetText call on this parameter can invalidate the pointer.
HRESULT HostParameter::GetText(const char** text) {
  if (!text) return E_POINTER;
  if (m_dataFile) {
    m_text = m_expression;
  } else if (m_value.IsText()) {
    m_text = m_value.text;
  } else if (type == ParamType::Enum && m_value.IsInteger() &&
             m_value.items.size() == 1) {
    // A zero-based choice index: with three choices, 1 gives the second one's text, while 3 falls
    // back to the expression.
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
