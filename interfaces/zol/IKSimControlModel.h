//===- IKSimControlModel.h - Blocks that declare sweeps ---------*- C++ -*-===//
//
// A block that runs its own sweep (the error-rate meters) answers
// IKSimControlModel from its IKElectModel; the host asks it for its sweep
// before the run, handing it a collector.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

#include "zol/platform/com.h"

constexpr GUID IID_IKSimControlModel =
    zol::MakeGuid("{44EDB4F1-BD25-46E8-81B1-5C3402A50905}");
constexpr GUID IID_IKSysSweepCollector =
    zol::MakeGuid("{0E1F4A0F-F02A-11D3-950D-0080C82E7885}");

/// The host's collector of declared sweeps (slots 3-5). Texts are 8-bit and
/// copied.
struct IKSysSweepCollector : IUnknown {
  /// 3: begins the sweep of the diagram variable `variable` (e.g. "r");
  /// `kind` 3 and `flags` 0 as the meters pass them; `blockId` is the
  /// declaring block's ID text and `qualifiedName` "<element>.<ID>".
  virtual HRESULT BeginSweep(const char* variable, int32_t kind, int32_t flags,
                             const char* blockId,
                             const char* qualifiedName) = 0;
  /// 4: the next value of the sweep, in order.
  virtual HRESULT AddValue(double value) = 0;
  /// 5: ends the sweep begun by slot 3.
  virtual HRESULT EndSweep() = 0;

 protected:
  ~IKSysSweepCollector() = default;
};

/// Slots 3-4.
struct IKSimControlModel : IUnknown {
  /// 3: declares the block's own sweep to `collector` (nothing when it has
  /// none); 0.
  virtual HRESULT DeclareSweeps(IKSysSweepCollector* collector) = 0;
  /// 4: reserved by the meters; 0.
  virtual HRESULT Reserved4(void* a, void* b) = 0;

 protected:
  ~IKSimControlModel() = default;
};
