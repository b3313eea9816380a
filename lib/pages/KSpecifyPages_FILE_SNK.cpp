//===- KSpecifyPages_FILE_SNK.cpp - Companions of the capture sinks -------===//
#include "pages/KSpecifyPages_FILE_SNK.h"

#include "pages/KPropPage_FILE_SNK.h"
#include "pages/PageCompanions.h"

namespace zol::pages {

// Parameter indices by role (FileCaptureRole); FILE_SNK has no COLNODE.
const int32_t KSpecifyPages_FILE_SNK::kMap[20] = {
    1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
const int32_t KSpecifyPages_FILE_SNK4::kMap4[20] = {
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};

std::vector<IKPropertyPage*> KSpecifyPages_FILE_SNK::CreatePages() {
  auto* page = new KPropPage_FILE_SNK(m_map, m_inputs);
  page->AddRef();
  return {page};
}

IUnknown* FileSinkCompanion() {
  static KSpecifyPages_FILE_SNK s_companion;
  return &s_companion;
}

IUnknown* FileSink4Companion() {
  static KSpecifyPages_FILE_SNK4 s_companion;
  return &s_companion;
}

}  // namespace zol::pages
