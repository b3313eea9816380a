//===- KSpecifyPages_MATLAB.h - Companions of the MATLAB blocks -*- C++ -*-===//
//
// Output page (when the block has outputs), input page (when it has
// inputs), then the command page.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

#include "pages/KSpecifyPropertyPages.h"

namespace zol::pages {

class KSpecifyPages_MATLAB : public KSpecifyPropertyPages {
 public:
  KSpecifyPages_MATLAB() : KSpecifyPages_MATLAB(kBlockRoles, 1, 1) {}

 protected:
  KSpecifyPages_MATLAB(const int32_t* roles, int inputs, int outputs)
      : m_roles(roles), m_inputs(inputs), m_outputs(outputs) {}
  std::vector<IKPropertyPage*> CreatePages() override;

  static const int32_t kAssignable[6];
  static const int32_t kBlockRoles[10];
  static const int32_t kSourceRoles[10];

 private:
  const int32_t* m_roles;
  int m_inputs, m_outputs;
};

class KSpecifyPages_MATLAB4 final : public KSpecifyPages_MATLAB {
 public:
  KSpecifyPages_MATLAB4() : KSpecifyPages_MATLAB(kBlockRoles, 4, 4) {}
};

class KSpecifyPages_MATLAB_SRC final : public KSpecifyPages_MATLAB {
 public:
  KSpecifyPages_MATLAB_SRC() : KSpecifyPages_MATLAB(kSourceRoles, 0, 1) {}
};

class KSpecifyPages_MATLAB_SRC4 final : public KSpecifyPages_MATLAB {
 public:
  KSpecifyPages_MATLAB_SRC4() : KSpecifyPages_MATLAB(kSourceRoles, 0, 4) {}
};

}  // namespace zol::pages
