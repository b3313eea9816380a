//===- HostParameter.h - One evaluated parameter of a block -----*- C++ -*-===//
//
// Internal to the engine; owned by the run (see RunOwned.h).
//
//===----------------------------------------------------------------------===//
#pragma once

#include <string>
#include <vector>
#include "engine/Expression.h"
#include "engine/RunOwned.h"
#include "zol/IKParamDef.h"
#include "zol/IKSysParamList.h"

namespace zol::engine {

/// One parameter evaluated at the current sweep point.
class HostParameter final : public IKSysParameter, RunOwned {
 public:
  HostParameter(IKParamDef* def, std::string name, int32_t type,
                std::vector<std::wstring> choices);
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ZOL_RUN_OWNED_REFS
  HRESULT Reserved3() override { return E_NOTIMPL; }
  HRESULT GetValueKind(int32_t* kind) override;
  HRESULT GetName(const wchar_t** name) override;
  HRESULT GetValueCount(int32_t* count) override;
  HRESULT GetSweepCount(int32_t* count) override;
  HRESULT GetRealValue(int32_t valueIndex, int32_t sweepIndex,
                       double* value) override;
  HRESULT GetComplexValue(int32_t valueIndex, int32_t sweepIndex,
                          double* value) override;
  HRESULT GetIntValue(int32_t valueIndex, int32_t sweepIndex,
                      int32_t* value) override;
  HRESULT GetText(const char** text) override;

  /// Sets the value for the current sweep point.
  void Set(const std::string& expression, Value value, bool dataFile);
  const Value& Current() const { return m_value; }
  size_t ChoiceCount() const { return m_choices.size(); }
  const std::wstring& Choice(size_t i) const { return m_choices[i]; }
  /// Whether the block asked how many values the parameter holds (or read
  /// a value after the first): it reads the parameter as a vector.
  bool ReadAsVector() const { return m_readAsVector; }

  const std::string name;
  const int32_t type;

 private:
  const std::complex<double>* At(int32_t valueIndex);

  IKParamDef* m_def;
  std::wstring m_wideName;
  std::vector<std::wstring> m_choices;
  std::string m_expression;
  Value m_value;
  bool m_dataFile = false;
  bool m_readAsVector = false;
  std::string m_text;
};

}  // namespace zol::engine
