//===- ParamBufferSet.h - Parameter buffers over parameter texts -*- C++
//-*-===//
//
// The host's IKElementParamBuffers for one block: the texts of its
// parameters in record order, one buffer per parameter. A page writes into
// the buffers; the host reads the texts back when the user applies.
// Owned by its creator: Release never deletes.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "zol/IKPropertyPages.h"

namespace zol::platform {

struct ParamText {
  std::wstring name;
  std::wstring text;
};

class ParamBufferSet final : public IKElementParamBuffers {
 public:
  /// `timeMultiplier`: the project's multiplier code for time (6: s).
  ParamBufferSet(std::wstring elementId, std::vector<ParamText> params,
                 int32_t timeMultiplier = 6);
  ~ParamBufferSet();
  ParamBufferSet(const ParamBufferSet&) = delete;
  ParamBufferSet& operator=(const ParamBufferSet&) = delete;

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override { return m_refs > 0 ? --m_refs : 0; }
  HRESULT GetNumParams(int32_t* count) override;
  HRESULT GetElementId(const wchar_t** id) override;
  HRESULT GetParamBuffer(int32_t index, IKParamBuffer** out) override;
  HRESULT GetUnitMultiplier(int32_t unitType, int32_t* mult) override;

  /// The current texts, in record order.
  std::vector<ParamText> Texts() const;
  /// The text of the parameter called `name` ("" when there is none).
  std::wstring Text(const std::wstring& name) const;
  /// Indices whose text differs from the one given at construction.
  std::vector<int32_t> ChangedIndices() const;
  /// Makes the set answer `mult` for `unitType` (no answer: E_FAIL).
  void SetUnitMultiplier(int32_t unitType, int32_t mult);
  void ForgetUnitMultiplier(int32_t unitType);
  /// A host that cannot give parameter `index`'s buffer.
  void Withhold(int32_t index) { m_withheld.insert(index); }
  /// References held by pages (tests check that pages let go).
  ULONG References() const { return m_refs; }

 private:
  class Buffer;
  std::wstring m_elementId;
  std::vector<std::wstring> m_original;
  std::vector<std::unique_ptr<Buffer>> m_buffers;
  std::map<int32_t, int32_t> m_multipliers;
  std::set<int32_t> m_withheld;
  ULONG m_refs = 0;
};

}  // namespace zol::platform
