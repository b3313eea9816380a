//===- FileCaptureRoles.h - Parameter roles of the capture sinks -*- C++
//-*-===//
//
// The capture sinks name their parameters through a map of twenty
// parameter indices, one per role in this order; 0 or less: the block has
// no such parameter.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

namespace zol::pages {

enum FileCaptureRole {
  kRoleFILEN,
  kRoleEXISTS,
  kRoleFORMAT,
  kRoleSTART,
  kRoleDUR,
  kRoleTIMETYP,
  kRoleSIGDLY,
  kRoleCOLTYP,
  kRoleCOLNAME,
  kRoleCOLNODE,
  kRoleCOLUNITS,
  kRoleCOLFMT,
  kRoleCOLDIG,
  kRoleSMPFRQT,
  kRoleCTRFRQT,
  kRoleSMPSYMT,
  kRoleZ0T,
  kRoleTIMET,
  kRoleSTOPSIM,
  kRoleWRTOPT,
  kFileCaptureRoles
};

/// The parameter names of the roles, in role order.
extern const char* const kFileCaptureRoleNames[kFileCaptureRoles];

/// The units a column of `type` (COLTYP value) takes: `units` when it fits
/// the type, else the one the capture uses instead (Rad for a phase, dBm
/// for a power in dB, none for the others).
int32_t CheckedColumnUnits(int32_t type, int32_t units);

}  // namespace zol::pages
