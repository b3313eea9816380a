//===- IKSysRFBudget.h - The host's RF budget results -----------*- C++ -*-===//
//
// Frequency-domain budget results of the host's RF budget analysis, read by
// the blocks' signal power estimate. A host without RF budget analyses does
// not answer IKSysRFBudgetService, and the blocks fall back to the
// propagated signal power. Complex values are interleaved (re, im) doubles,
// frequencies in Hz. Interfaces returned here carry a reference the caller
// releases; arrays are host-owned and valid until the next call on the same
// object.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

#include "zol/platform/com.h"

constexpr GUID IID_IKSysRFBudgetService =
    zol::MakeGuid("{0E1F4928-F02A-11D3-950D-0080C82E7885}");
constexpr GUID IID_IKSysRFNodeBudget =
    zol::MakeGuid("{0E1F4A0B-F02A-11D3-950D-0080C82E7885}");
constexpr GUID IID_IKSysRFBudgetData =
    zol::MakeGuid("{0E1F4A0C-F02A-11D3-950D-0080C82E7885}");
constexpr GUID IID_IKSysRFComponentEnum =
    zol::MakeGuid("{0E1F4A0D-F02A-11D3-950D-0080C82E7885}");
constexpr GUID IID_IKSysRFComponent =
    zol::MakeGuid("{0E1F4A0E-F02A-11D3-950D-0080C82E7885}");

struct IKSysRFNodeBudget;
struct IKSysRFBudgetData;
struct IKSysRFComponent;

/// A port of a block: (owning block, node index); equal when both match.
struct ZolRFPortId {
  const void* block;
  int32_t nodeIndex;
};

/// The descriptor of one budget entry: seven words and two doubles; word 0
/// is the number of frequency points, `frequencies` (word 3) their list.
struct ZolRFBudgetDescriptor {
  int32_t pointCount;
  int32_t word1;
  int32_t word2;
  const double* frequencies;
  int32_t word4;
  int32_t word5;
  int32_t word6;
  double value0;
  double value1;
};

/// Answered by the simulator (slots 3-7; only 7 is used).
struct IKSysRFBudgetService : IUnknown {
  virtual HRESULT Reserved3() = 0;
  virtual HRESULT Reserved4() = 0;
  virtual HRESULT Reserved5() = 0;
  virtual HRESULT Reserved6() = 0;
  /// 7: the budget of the node with alias id `aliasId` at the block's sweep
  /// position words `context` (two int32).
  virtual HRESULT GetNodeBudget(int32_t aliasId, const int32_t* context,
                                IKSysRFNodeBudget** budget) = 0;

 protected:
  ~IKSysRFBudgetService() = default;
};

/// Components attached to a node (slots 3-7).
struct IKSysRFComponentEnum : IUnknown {
  virtual HRESULT Reserved3() = 0;
  /// 4: called once with 0 before the count is read: restart the walk.
  virtual HRESULT Reset(int32_t reserved) = 0;
  /// 5: the number of components.
  virtual HRESULT GetCount(int32_t* count) = 0;
  virtual HRESULT Reserved6() = 0;
  /// 7: the next `n` (1) components; 0 while one was returned.
  virtual HRESULT Next(int32_t n, IKSysRFComponent** out, int32_t* fetched) = 0;

 protected:
  ~IKSysRFComponentEnum() = default;
};

/// The budget of one node (slots 3-18).
struct IKSysRFNodeBudget : IUnknown {
  virtual HRESULT Reserved3() = 0;
  virtual HRESULT Reserved4() = 0;
  /// 5: flag bits; value 2 selects the entry method in mode 2.
  virtual HRESULT GetBudgetFlags(uint32_t* flags) = 0;
  /// 6: the components attached to the node.
  virtual HRESULT GetComponents(IKSysRFComponentEnum** components) = 0;
  virtual HRESULT Reserved7() = 0;
  virtual HRESULT Reserved8() = 0;
  virtual HRESULT Reserved9() = 0;
  virtual HRESULT Reserved10() = 0;
  /// 11: the number of ports of the node.
  virtual HRESULT GetPortCount(int32_t* count) = 0;
  /// 12: port `index`.
  virtual HRESULT GetPortAt(int32_t index, ZolRFPortId* port) = 0;
  virtual HRESULT Reserved13() = 0;
  virtual HRESULT Reserved14() = 0;
  virtual HRESULT Reserved15() = 0;
  /// 16: the number of budget entries.
  virtual HRESULT GetEntryCount(int32_t* count) = 0;
  virtual HRESULT Reserved17() = 0;
  /// 18: entry `index`.
  virtual HRESULT GetEntry(int32_t index, IKSysRFBudgetData** entry) = 0;

 protected:
  ~IKSysRFNodeBudget() = default;
};

/// One budget entry (slots 3-10).
struct IKSysRFBudgetData : IUnknown {
  virtual HRESULT Reserved3() = 0;
  virtual HRESULT Reserved4() = 0;
  virtual HRESULT Reserved5() = 0;
  virtual HRESULT Reserved6() = 0;
  /// 7: the entry's descriptor (host-owned).
  virtual HRESULT GetDescriptor(const ZolRFBudgetDescriptor** descriptor) = 0;
  virtual HRESULT Reserved8() = 0;
  /// 9: one complex voltage (V, peak) per frequency point.
  virtual HRESULT GetVoltages(int32_t reserved, const double** voltages) = 0;
  /// 10: one complex current (A, peak) per point for port `portIndex`;
  /// S_FALSE (1) when there are none for that port.
  virtual HRESULT GetCurrents(int32_t reserved, int32_t portIndex,
                              const double** currents) = 0;

 protected:
  ~IKSysRFBudgetData() = default;
};

/// One component attached to a node (slots 3-15).
struct IKSysRFComponent : IUnknown {
  /// 3: the budget of the component's node.
  virtual HRESULT GetNodeBudget(IKSysRFNodeBudget** budget) = 0;
#define ZOL_RFC_RESERVED(n) virtual HRESULT Reserved##n() = 0;
  ZOL_RFC_RESERVED(4)
  ZOL_RFC_RESERVED(5) ZOL_RFC_RESERVED(6) ZOL_RFC_RESERVED(7)
      ZOL_RFC_RESERVED(8) ZOL_RFC_RESERVED(9) ZOL_RFC_RESERVED(10)
      /// 11: 0, 1, 2 carry power; 3 carries none.
      virtual HRESULT GetComponentKind(int32_t* kind) = 0;
  ZOL_RFC_RESERVED(12)
  ZOL_RFC_RESERVED(13)
#undef ZOL_RFC_RESERVED
      /// 14: *count points at *frequencies with complex *voltages.
      virtual HRESULT GetVoltages(int32_t* count, const double** frequencies,
                                  const double** voltages) = 0;
  /// 15: complex currents for port `portIndex`.
  virtual HRESULT GetCurrents(int32_t portIndex, int32_t reserved1,
                              int32_t reserved2, const double** currents) = 0;

 protected:
  ~IKSysRFComponent() = default;
};
