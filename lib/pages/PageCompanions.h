//===- PageCompanions.h - Records that carry property pages -----*- C++ -*-===//
//
// A block file whose record carries a property-page companion includes this
// header before its record, so that the record's construction installs the
// companion (RecordCompanions<T>::Install).
//
//===----------------------------------------------------------------------===//
#pragma once

#include "registry/KConcreteEleRecord.h"

namespace zol::blocks {
class FILE_SNK;
class FILE_SNK4;
class MATLAB;
class MATLAB4;
class MATLAB_SRC;
class MATLAB_SRC4;
}  // namespace zol::blocks

namespace zol::pages {
/// The companion of each record, as an IUnknown (a static).
IUnknown* FileSinkCompanion();
IUnknown* FileSink4Companion();
IUnknown* MatlabCompanion();
IUnknown* Matlab4Companion();
IUnknown* MatlabSourceCompanion();
IUnknown* MatlabSource4Companion();
}  // namespace zol::pages

/// The property-page companion answers for the record as companion 1.
#define ZOL_PAGE_COMPANION(Block, Companion)      \
  template <>                                     \
  struct RecordCompanions<zol::blocks::Block> {   \
    static void Install(KElementRecord& r) {      \
      r.SetCompanion(1, zol::pages::Companion()); \
    }                                             \
  };

ZOL_PAGE_COMPANION(FILE_SNK, FileSinkCompanion)
ZOL_PAGE_COMPANION(FILE_SNK4, FileSink4Companion)
ZOL_PAGE_COMPANION(MATLAB, MatlabCompanion)
ZOL_PAGE_COMPANION(MATLAB4, Matlab4Companion)
ZOL_PAGE_COMPANION(MATLAB_SRC, MatlabSourceCompanion)
ZOL_PAGE_COMPANION(MATLAB_SRC4, MatlabSource4Companion)

#undef ZOL_PAGE_COMPANION
