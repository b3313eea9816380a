//===- SafeArrayUtil.cpp - Creating safe arrays ---------------------------===//
#include "matlab/SafeArrayUtil.h"

#include "model/ModelError.h"
#include "registry/ZolAssert.h"

namespace zol::matlab {

// Builds a safe array whose dimensions share one lower bound, raising an error rather than
// returning null.
SAFEARRAY* CreateSafeArray(VARTYPE vt, int32_t lowerBound,
                           const std::vector<int32_t>& extents) {
  std::vector<SAFEARRAYBOUND> bounds;
  for (int32_t e : extents) {
    ZOL_ASSERT_PF(e >= 0);
    // A negative extent becomes 0, since the unsigned cast would turn -1 into a huge count.
    bounds.push_back({static_cast<ULONG>(e < 0 ? 0 : e), lowerBound});
  }
  SAFEARRAY* a =
      SafeArrayCreate(vt, static_cast<UINT>(bounds.size()), bounds.data());
  if (!a) zol::model::Throw("Could not create safe array");
  return a;
}

}  // namespace zol::matlab
