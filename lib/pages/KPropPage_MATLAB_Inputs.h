//===- KPropPage_MATLAB_Inputs.h - Matrix size of each input ----*- C++ -*-===//
#pragma once

#include "pages/KMatlabNodePage.h"

namespace zol::pages {

/// INROWS and INCOLS, one row per input node.
class KPropPage_MATLAB_Inputs final : public KMatlabNodePage {
 public:
  explicit KPropPage_MATLAB_Inputs(const NodePageSettings& settings);
};

}  // namespace zol::pages
