//===- KSpecifyPages_MATLAB.cpp - Companions of the MATLAB blocks ---------===//
#include "pages/KSpecifyPages_MATLAB.h"

#include "pages/KPropPage_MATLAB_Cmd.h"
#include "pages/KPropPage_MATLAB_Inputs.h"
#include "pages/KPropPage_MATLAB_Outputs.h"
#include "pages/MatlabRoles.h"
#include "pages/PageCompanions.h"
#include "pages/PageStrings.h"

namespace zol::pages {

// Builds the property pages of the MATLAB blocks in one shared routine, steered by an input count,
// an output count and a role table. The accessors at the end each hand out one static companion,
// whose class fixes that table and those counts. CreatePages passes its list to GetPages in the
// base class, which gives the pages to the host's collector.
const int32_t KSpecifyPages_MATLAB::kAssignable[6] = {1, 2, 3, 4, 5, 0};
// LOADCMD, RUNCMD, ENDCMD, INROWS, INCOLS, SFRQSCL, SSYMSCL, SMPFRQ, SMPSYM,
// CURDIR
const int32_t KSpecifyPages_MATLAB::kBlockRoles[10] = {6,  7,  8, 9, 10,
                                                       11, 12, 0, 0, 13};
// Entries follow the order of MatlabRole, so a change to that enum must be made here too. INROWS
// through SSYMSCL are 0 for a source, while SMPFRQ is parameter 9.
const int32_t KSpecifyPages_MATLAB::kSourceRoles[10] = {6, 7, 8, 0,  0,
                                                        0, 0, 9, 10, 11};

std::vector<IKPropertyPage*> KSpecifyPages_MATLAB::CreatePages() {
  std::vector<IKPropertyPage*> pages;
  auto add = [&](KPropertyPageBase* page) {
    // This reference belongs to the returned list; GetPages drops it with one Release per page.
    page->AddRef();
    pages.push_back(page);
  };
  if (m_outputs > 0) {
    NodePageSettings s;
    s.nodes = m_outputs;
    s.rowLabel = LoadPageString(kStrOutputNodeFormat);
    if (m_inputs > 0) {
      s.columnA = m_roles[kMatlabSFRQSCL], s.nameA = "SFRQSCL";
      s.columnB = m_roles[kMatlabSSYMSCL], s.nameB = "SSYMSCL";
      // Output nodes are numbered after the inputs: with four inputs the first output is node 5.
      s.firstNode = m_inputs + 1;
    } else {
      s.columnA = m_roles[kMatlabSMPFRQ], s.nameA = "SMPFRQ";
      s.columnB = m_roles[kMatlabSMPSYM], s.nameB = "SMPSYM";
      s.firstNode = 1;
      s.headingA = LoadPageString(kStrSamplingFrequencies);
      s.headingB = LoadPageString(kStrSamplesPerSymbols);
      s.explanation = LoadPageString(kStrSourceOutputsExplanation);
      s.sourceRates = true;
    }
    add(new KPropPage_MATLAB_Outputs(s));
  }
  if (m_inputs > 0) {
    NodePageSettings s;
    s.nodes = m_inputs;
    s.columnA = m_roles[kMatlabINROWS], s.nameA = "INROWS";
    s.columnB = m_roles[kMatlabINCOLS], s.nameB = "INCOLS";
    add(new KPropPage_MATLAB_Inputs(s));
  }
  add(new KPropPage_MATLAB_Cmd(kAssignable, m_roles, m_inputs, m_outputs));
  return pages;
}

IUnknown* MatlabCompanion() {
  // Built on the first call and kept until the program exits, since AddRef and Release do not
  // control its lifetime.
  static KSpecifyPages_MATLAB s_companion;
  return &s_companion;
}
IUnknown* Matlab4Companion() {
  static KSpecifyPages_MATLAB4 s_companion;
  return &s_companion;
}
IUnknown* MatlabSourceCompanion() {
  static KSpecifyPages_MATLAB_SRC s_companion;
  return &s_companion;
}
IUnknown* MatlabSource4Companion() {
  static KSpecifyPages_MATLAB_SRC4 s_companion;
  return &s_companion;
}

}  // namespace zol::pages
