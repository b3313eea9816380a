//===- KSpecifyPages_FILE_SNK.h - Companions of the capture sinks -*- C++
//-*-===//
#pragma once

#include <cstdint>

#include "pages/KSpecifyPropertyPages.h"

namespace zol::pages {

/// One file capture page for a block's parameter map and input count.
class KSpecifyPages_FILE_SNK : public KSpecifyPropertyPages {
 public:
  KSpecifyPages_FILE_SNK() : KSpecifyPages_FILE_SNK(kMap, 1) {}

 protected:
  KSpecifyPages_FILE_SNK(const int32_t* map, int inputs)
      : m_map(map), m_inputs(inputs) {}
  std::vector<IKPropertyPage*> CreatePages() override;

 private:
  static const int32_t kMap[20];
  const int32_t* m_map;
  int m_inputs;
};

class KSpecifyPages_FILE_SNK4 final : public KSpecifyPages_FILE_SNK {
 public:
  KSpecifyPages_FILE_SNK4() : KSpecifyPages_FILE_SNK(kMap4, 4) {}

 private:
  static const int32_t kMap4[20];
};

}  // namespace zol::pages
