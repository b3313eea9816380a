//===- KSafeArrayBase.cpp - An owned safe array ---------------------------===//
#include "matlab/KSafeArrayBase.h"

#include "matlab/SafeArrayUtil.h"

// Owns one safe array and creates, replaces, receives or hands it over. Destroy and Detach call
// OnRelease first so that a derived class can unlock the data. This destructor cannot reach a
// derived override, so a derived class must unlock in its own destructor.
KSafeArrayBase::~KSafeArrayBase() {
  if (m_array) SafeArrayDestroy(m_array);
}

void KSafeArrayBase::Create(VARTYPE vt, int32_t lowerBound,
                            const std::vector<int32_t>& extents) {
  Destroy();
  m_array = zol::matlab::CreateSafeArray(vt, lowerBound, extents);
}

void KSafeArrayBase::Destroy() {
  if (!m_array) return;
  OnRelease();
  SafeArrayDestroy(m_array);
  m_array = nullptr;
}

SAFEARRAY* KSafeArrayBase::Detach() {
  OnRelease();
  SAFEARRAY* a = m_array;
  m_array = nullptr;
  return a;
}

void KSafeArrayBase::Attach(SAFEARRAY* array) {
  Destroy();
  m_array = array;
}

SAFEARRAY** KSafeArrayBase::Receive() {
  // The callee overwrites the pointer, so an array still held would leak.
  Destroy();
  return &m_array;
}

int32_t KSafeArrayBase::Extent(UINT dim) const {
  int32_t lo = 0, hi = 0;
  if (!m_array || FAILED(SafeArrayGetLBound(m_array, dim, &lo)) ||
      FAILED(SafeArrayGetUBound(m_array, dim, &hi)))
    return 0;
  // Both bounds are inclusive: 1 to 3 gives 3.
  return hi - lo + 1;
}
