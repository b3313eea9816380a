//===- KSysBlockEleRecord.h - The record of a system block ------*- C++ -*-===//
#pragma once

#include "registry/KConcreteEleRecord.h"

/// Record of block class T with N nodes; also answers IKBlockElementRecord.
template <class T, int N, BlockClass Built = BlockClass::Built>
class KSysBlockEleRecord : public KConcreteEleRecord<T, Built>,
                           public IKBlockElementRecord {
  using Base = KConcreteEleRecord<T, Built>;

 public:
  // N goes to the base as the node count, and the two zeros are fixed base arguments. The pointers
  // stored here must not be dereferenced until the static node table has been constructed.
  KSysBlockEleRecord(int32_t numbParams, uint32_t classFlags,
                     const wchar_t* categoryPath, const wchar_t* symbol,
                     const wchar_t* description, const wchar_t* vendor,
                     int32_t modelClass, uint32_t recordFlags,
                     const wchar_t* dataFileType)
      : Base(N, numbParams, classFlags, categoryPath, symbol, description,
             vendor, modelClass, recordFlags, 0, 0, dataFileType) {
    // Addresses only: the node table is constructed after the record.
    if constexpr (N > 0)
      for (int i = 0; i < N; ++i) m_nodes[i] = &Base::s_nodes[i];
  }
  // Detaching happens here, while this class's members still exist; in a base destructor they
  // would already be gone.
  ~KSysBlockEleRecord() override { this->Detach(); }

  HRESULT QueryInterface(REFIID iid, void** out) override {
    HRESULT hr = Base::QueryInterface(iid, out);
    // The base's answer stands, success or error, unless it is E_NOINTERFACE; then the one
    // interface added by this class is tried.
    if (hr != E_NOINTERFACE) return hr;
    if (iid == IID_IKBlockElementRecord) {
      *out = static_cast<IKBlockElementRecord*>(this);
      return S_OK;
    }
    return hr;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }

  HRESULT GetNodeDef(int32_t i, IKNodeDef** out) override {
    if (!InRange(i)) return S_OK;
    *out = const_cast<KNodeDefRec*>(m_nodes[i]);
    return S_OK;
  }
  HRESULT CountInputs(int32_t* count, int32_t* optional) override {
    return Count(zol::NodeKind::Input, count, optional);
  }
  HRESULT CountOutputs(int32_t* count, int32_t* optional) override {
    return Count(zol::NodeKind::Output, count, optional);
  }
  HRESULT GetLinkedNodes(int32_t i, const int32_t** list) override {
    if (!InRange(i)) return S_OK;
    // The lists are built on first request rather than in the constructor, because link groups can
    // be read only once the node table exists.
    if (!m_linkedComputed) ComputeLinked();
    *list = m_linked[i];
    return S_OK;
  }

 private:
  bool InRange(int32_t i) {
    if (i >= 0 && i < N) return true;
    ZOL_REPORT_PF("nodeIndex>=0 && nodeIndex<node_count");
    return false;
  }
  // Scans the table on each call, so the count follows the kinds held by the nodes.
  HRESULT Count(int32_t kind, int32_t* count, int32_t* optional) {
    int32_t n = 0;
    for (int i = 0; i < N; ++i)
      if (m_nodes[i]->Kind() == kind) ++n;
    *count = n;
    if (optional) *optional = n;
    return S_OK;
  }
  // Group 0 means unlinked and gives an empty list. A linked node's list includes the node itself:
  // groups 1, 0, 1 give {0, 2, -1}, {-1} and {0, 2, -1}.
  void ComputeLinked() {
    for (int i = 0; i < N; ++i) {
      int k = 0;
      int32_t g = m_nodes[i]->LinkGroup();
      if (g != 0)
        for (int j = 0; j < N; ++j)
          if (m_nodes[j]->LinkGroup() == g) m_linked[i][k++] = j;
      // At most N indexes precede the -1, which is why a row has one slot more than there are
      // nodes.
      m_linked[i][k] = -1;
    }
    m_linkedComputed = true;
  }

  // Keeps the arrays at least one element long, since C++ has no zero-length arrays; the loops
  // still run to N.
  static constexpr int kSlots = N > 0 ? N : 1;
  int32_t m_node_count = N;
  const KNodeDefRec* m_nodes[kSlots] = {};
  int32_t m_linked[kSlots][kSlots + 1] = {};
  bool m_linkedComputed = false;
};
