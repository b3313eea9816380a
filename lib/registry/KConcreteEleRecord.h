//===- KConcreteEleRecord.h - Per-class part of a record --------*- C++ -*-===//
//
// The block file of class T defines, as explicit specialisations:
//   s_params    the parameter table, ended by KParamDef::Terminator()
//   s_nodes     the node table, ended by KNodeDefRec::Terminator()
//               (only for blocks with nodes)
//   s_opPoints  the operating-point table, ended by KOpPointEntry::End()
//   s_infoId    the info identifier
// and one static KSysBlockEleRecord<T, N> object.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <concepts>

#include "registry/KElementRecord.h"
#include "registry/KNodeDefRec.h"
#include "registry/KParamDef.h"
#include "registry/ZolAssert.h"
#include "zol/IKElectModel.h"

/// Whether a record can create instances of its block class yet.
enum class BlockClass { Built, Pending };

/// Installs a record's companion objects (property pages); specialised by
/// the records that carry one.
template <class T>
struct RecordCompanions {
  static void Install(KElementRecord&) {}
};

template <class T, BlockClass Built = BlockClass::Built>
class KConcreteEleRecord : public KElementRecord {
 public:
  static const KParamDef s_params[];
  static const KNodeDefRec s_nodes[];
  static const KOpPointEntry s_opPoints[];
  static const int32_t s_infoId;

  KConcreteEleRecord(int32_t nodeCount, int32_t numbParams, uint32_t classFlags,
                     const wchar_t* categoryPath, const wchar_t* symbol,
                     const wchar_t* description, const wchar_t* vendor,
                     int32_t modelClass, uint32_t recordFlags,
                     int32_t numbBranches, int32_t auxCount,
                     const wchar_t* dataFileType)
      : KElementRecord(categoryPath, modelClass, recordFlags, dataFileType),
        m_description(description),
        m_symbol(symbol),
        m_vendor(vendor),
        m_nodeCount(nodeCount),
        m_numbParams(numbParams),
        m_numbBranches(numbBranches),
        m_auxCount(auxCount),
        m_classFlags(classFlags) {
    RecordCompanions<T>::Install(*this);
    zol::host::AttachEleRecord(this);
  }

  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (outer) {
      *out = nullptr;
      return CLASS_E_NOAGGREGATION;
    }
    if (!(iid == IID_IKElectModel)) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    if constexpr (Built == BlockClass::Pending) {
      // The block's class is not in the library yet: nothing is created.
      *out = nullptr;
      return E_NOTIMPL;
    } else {
      // No exception leaves a host call: a failing constructor is E_FAIL.
      T* model = nullptr;
      try {
        model = new T();
      } catch (...) {
        *out = nullptr;
        return E_FAIL;
      }
      IKElectModel* em = static_cast<IKElectModel*>(model);
      if (em->ValidateInstance() == 1) {
        delete model;
        *out = nullptr;
        return 1;
      }
      em->AddRef();
      *out = em;
      return S_OK;
    }
  }

  HRESULT GetClassFlags(uint32_t* out) override {
    *out = m_classFlags;
    return S_OK;
  }
  HRESULT GetNumNodes(int32_t* out) override {
    *out = m_nodeCount;
    return S_OK;
  }
  HRESULT GetSymbol(const wchar_t** out) override {
    *out = m_symbol;
    return S_OK;
  }
  HRESULT GetDescription(const wchar_t** out) override {
    *out = m_description;
    return S_OK;
  }
  HRESULT GetInfoId(const wchar_t** text, int32_t* id) override {
    *text = nullptr;
    *id = s_infoId;
    return S_OK;
  }
  HRESULT GetNumParams(int32_t* out) override {
    *out = m_numbParams;
    return S_OK;
  }
  HRESULT GetParamDef(int32_t p, IKParamDef** out) override {
    if (p < 0 || p >= m_numbParams) {
      ZOL_REPORT_PF("p>=0 && p<numbParams");
      return S_OK;
    }
    *out = const_cast<KParamDef*>(&s_params[p]);
    return S_OK;
  }
  HRESULT GetNumBranches(int32_t* out) override {
    *out = m_numbBranches;
    return S_OK;
  }
  HRESULT GetBranch(int32_t b, const wchar_t** out) override {
    if (b < 0) b = -b;
    if (!(b > 0 && b <= m_numbBranches))
      ZOL_REPORT_PF("b>0 && b<=numbBranches");
    *out = nullptr;  // no block of this library has branches
    return S_OK;
  }
  HRESULT GetAuxCount(int32_t* out) override {
    *out = m_auxCount;
    return S_OK;
  }
  HRESULT GetVendor(const wchar_t** out) override {
    *out = m_vendor;
    return S_OK;
  }
  const KOpPointEntry* GetOpPointTable() override { return s_opPoints; }

 private:
  const wchar_t* m_description;
  const wchar_t* m_symbol;
  const wchar_t* m_vendor;
  int32_t m_nodeCount;
  int32_t m_numbParams;
  int32_t m_numbBranches;
  int32_t m_auxCount;
  uint32_t m_classFlags;
};
