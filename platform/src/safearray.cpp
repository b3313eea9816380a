//===- safearray.cpp - Safe arrays with bounds ----------------------------===//
#include <cstdlib>
#include <cstring>
#include <new>

#include "zol/platform/automation.h"

namespace {
// Creates and manages arrays of doubles, 32-bit integers or bytes, each made of a header with
// bounds and a separate zeroed data block. SafeArrayCreate allocates both and SafeArrayDestroy
// frees both. In between, SafeArrayLock and SafeArrayAccessData raise one shared count that the
// two matching calls lower; while it is above zero, the array cannot be destroyed. Size 0 from
// this function marks an element type that cannot be stored.
ULONG ElementSize(VARTYPE vt) {
  switch (vt) {
    case VT_R8:
      return 8;
    case VT_I4:
      return 4;
    case VT_UI1:
      return 1;
    default:
      return 0;
  }
}
}  // namespace

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims,
                           const SAFEARRAYBOUND* bounds) {
  const ULONG size = ElementSize(vt);
  if (size == 0 || cDims == 0 || cDims > 0xFFFF || !bounds) return nullptr;
  size_t count = 1;
  for (UINT d = 0; d < cDims; ++d) {
    const size_t n = bounds[d].cElements;
    // The product stays at or below SIZE_MAX / 16, so multiplying it by the largest element size,
    // 8, cannot overflow. A zero bound skips the division and makes the total 0.
    if (n != 0 && count > (SIZE_MAX / 16) / n) return nullptr;
    count *= n;
  }
  // SAFEARRAY already has room for one bound; two dimensions add one more.
  const size_t header =
      sizeof(SAFEARRAY) + (cDims - 1) * sizeof(SAFEARRAYBOUND);
  auto* array = static_cast<SAFEARRAY*>(std::calloc(1, header));
  if (!array) return nullptr;
  // An array with no elements still gets a block of one, so pvData is not null.
  array->pvData = std::calloc(count ? count : 1, size);
  if (!array->pvData) {
    std::free(array);
    return nullptr;
  }
  array->cDims = static_cast<uint16_t>(cDims);
  array->cbElements = size;
  array->vt = vt;
  std::memcpy(array->rgsabound, bounds, cDims * sizeof(SAFEARRAYBOUND));
  return array;
}

HRESULT SafeArrayDestroy(SAFEARRAY* array) {
  if (!array) return S_OK;
  if (array->cLocks) return DISP_E_ARRAYISLOCKED;
  std::free(array->pvData);
  std::free(array);
  return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* array) { return array ? array->cDims : 0; }

UINT SafeArrayGetElemsize(SAFEARRAY* array) {
  return array ? array->cbElements : 0;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, int32_t* bound) {
  if (!array || !bound) return E_INVALIDARG;
  if (dim < 1 || dim > array->cDims) return DISP_E_BADINDEX;
  *bound = array->rgsabound[dim - 1].lLbound;
  return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, int32_t* bound) {
  if (!array || !bound) return E_INVALIDARG;
  if (dim < 1 || dim > array->cDims) return DISP_E_BADINDEX;
  // Lower bound 1 with 3 elements gives 3; with none it gives 0, one below the lower bound.
  const SAFEARRAYBOUND& b = array->rgsabound[dim - 1];
  *bound = static_cast<int32_t>(static_cast<int64_t>(b.lLbound) +
                                static_cast<int64_t>(b.cElements) - 1);
  return S_OK;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt) {
  if (!array || !vt) return E_INVALIDARG;
  *vt = array->vt;
  return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* array) {
  if (!array) return E_INVALIDARG;
  ++array->cLocks;
  return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* array) {
  if (!array) return E_INVALIDARG;
  if (array->cLocks == 0) return E_UNEXPECTED;
  --array->cLocks;
  return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data) {
  if (!array || !data) return E_INVALIDARG;
  ++array->cLocks;
  *data = array->pvData;
  return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* array) {
  return SafeArrayUnlock(array);
}
