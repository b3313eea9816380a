//===- MatlabRoles.h - Parameter roles of the MATLAB blocks -----*- C++ -*-===//
#pragma once

namespace zol::pages {

/// Positions in a MATLAB block's role table (parameter indices, 0: the
/// block has no such parameter).
enum MatlabRole {
  kMatlabLOADCMD,
  kMatlabRUNCMD,
  kMatlabENDCMD,
  kMatlabINROWS,
  kMatlabINCOLS,
  kMatlabSFRQSCL,
  kMatlabSSYMSCL,
  kMatlabSMPFRQ,
  kMatlabSMPSYM,
  kMatlabCURDIR,
  kMatlabRoles
};

}  // namespace zol::pages
