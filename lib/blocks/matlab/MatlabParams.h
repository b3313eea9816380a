//===- MatlabParams.h - Parameters shared by the four MATLAB blocks -*- C++
//-*-===//
//
// Each function builds one table row in place, so the tables that list
// them stay constant-initialised.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "registry/KParamDef.h"

namespace zol::blocks::matlab {

inline constexpr const wchar_t* kCurDirChoices[] = {L"Project directory",
                                                    L"Leave alone"};

/// Parameter indices of P1..P5, ended by 0.
inline constexpr int32_t kAssignableParams[] = {1, 2, 3, 4, 5, 0};
/// Role maps (LOADCMD, RUNCMD, ENDCMD, INROWS, INCOLS, SFRQSCL, SSYMSCL,
/// SMPFRQ, SMPSYM, CURDIR) of the blocks with inputs and of the sources.
inline constexpr int32_t kProcessorRoles[] = {6, 7, 8, 9, 10, 11, 12, 0, 0, 13};
inline constexpr int32_t kSourceRoles[] = {6, 7, 8, 0, 0, 0, 0, 9, 10, 11};

/// P1 … P5: complex values the commands refer to as %P1% … %P5%.
constexpr KParamDef Assignable(int n) {
  const wchar_t* const names[] = {L"P1", L"P2", L"P3", L"P4", L"P5"};
  const wchar_t* const texts[] = {
      L"Assignable parameter %P1%", L"Assignable parameter %P2%",
      L"Assignable parameter %P3%", L"Assignable parameter %P4%",
      L"Assignable parameter %P5%"};
  return KParamDef(names[n - 1], 1, 15, 0x800, L"0", texts[n - 1]);
}

constexpr KParamDef LoadCommand() {
  return KParamDef(L"LOADCMD", 3, 15, 0x900, L"",
                   L"MATLAB command to execute when parameters are loaded");
}
constexpr KParamDef RunCommand() {
  return KParamDef(L"RUNCMD", 3, 15, 0x900, L"",
                   L"MATLAB command to execute each pass");
}
constexpr KParamDef EndCommand() {
  return KParamDef(L"ENDCMD", 3, 15, 0x900, L"",
                   L"MATLAB command to execute when the simulation ends");
}
constexpr KParamDef CurrentFolder() {
  return KParamDef(L"CURDIR", 8, 15, 0x900, L"0", L"MATLAB current directory",
                   2, kCurDirChoices);
}

}  // namespace zol::blocks::matlab
