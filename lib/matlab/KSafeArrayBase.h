//===- KSafeArrayBase.h - An owned safe array --------------------*- C++
//-*-===//
#pragma once

#include <cstdint>
#include <vector>

#include "zol/platform/automation.h"

class KSafeArrayBase {
 public:
  KSafeArrayBase() = default;
  KSafeArrayBase(const KSafeArrayBase&) = delete;
  KSafeArrayBase& operator=(const KSafeArrayBase&) = delete;
  virtual ~KSafeArrayBase();

  /// Destroys the array held, then creates one (see CreateSafeArray).
  void Create(VARTYPE vt, int32_t lowerBound,
              const std::vector<int32_t>& extents);
  /// Destroys the array held (unlocking it first).
  virtual void Destroy();
  /// Hands the array over to the caller.
  SAFEARRAY* Detach();
  /// Takes ownership of `array` (destroying the one held).
  void Attach(SAFEARRAY* array);
  SAFEARRAY* Get() const { return m_array; }
  /// The address to receive an array through a by-reference argument;
  /// the one held is destroyed first.
  SAFEARRAY** Receive();
  bool IsEmpty() const { return m_array == nullptr; }
  /// Upper bound - lower bound + 1 of dimension `dim` (1-based); 0 without
  /// an array or when the bounds cannot be read.
  int32_t Extent(UINT dim) const;

 protected:
  /// Called before the array goes: a derived class unlocks it.
  virtual void OnRelease() {}

  SAFEARRAY* m_array = nullptr;
};
