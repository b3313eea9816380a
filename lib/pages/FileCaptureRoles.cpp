//===- FileCaptureRoles.cpp - Parameter roles of the capture sinks --------===//
#include "pages/FileCaptureRoles.h"

namespace zol::pages {

// Holds the capture sinks' parameter names, indexed by FileCaptureRole and so in enum order, and
// the rule that fits a column's units to its type.
const char* const kFileCaptureRoleNames[kFileCaptureRoles] = {
    "FILEN",    "EXISTS", "FORMAT", "START",   "DUR",
    "TIMETYP",  "SIGDLY", "COLTYP", "COLNAME", "COLNODE",
    "COLUNITS", "COLFMT", "COLDIG", "SMPFRQT", "CTRFRQT",
    "SMPSYMT",  "Z0T",    "TIMET",  "STOPSIM", "WRTOPT"};

int32_t CheckedColumnUnits(int32_t type, int32_t units) {
  constexpr int32_t kNone = 6, kRad = 18, kDeg = 19, kDbm = 20, kDbw = 21;
  switch (type) {
    case 7:  // phase
      return units == kRad || units == kDeg || units == kNone ? units : kRad;
    case 8:  // power in dB
      return units == kDbm || units == kDbw || units == kNone ? units : kDbm;
    default:
      // Type 9 with units 20 keeps 20, while units 15 or -1 become 6.
      return units == kDbm || units == kDbw || (units >= 0 && units <= 10)
                 ? units
                 : kNone;
  }
}

}  // namespace zol::pages
