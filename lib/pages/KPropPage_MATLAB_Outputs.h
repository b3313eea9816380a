//===- KPropPage_MATLAB_Outputs.h - Rates of each output --------*- C++ -*-===//
#pragma once

#include "pages/KMatlabNodePage.h"

namespace zol::pages {

/// SFRQSCL and SSYMSCL (the source blocks: SMPFRQ and SMPSYM), one row per
/// output node.
class KPropPage_MATLAB_Outputs final : public KMatlabNodePage {
 public:
  explicit KPropPage_MATLAB_Outputs(const NodePageSettings& settings);
};

}  // namespace zol::pages
