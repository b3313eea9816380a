//===- OctaveLocator.h - Finding octave-cli and the call deadline -*- C++
//-*-===//
#pragma once

#include <string>

namespace zol::automation {

/// The program that serves "Matlab.Application": $ZOLSIM_OCTAVE when set
/// (a path, or a name looked up on PATH), else "octave-cli" on PATH. ""
/// when it is not found or not executable. Looked up on every call, so an
/// installation made while the process runs is found.
std::string FindOctave();

/// Seconds a single call may take: $ZOLSIM_OCTAVE_TIMEOUT, 60 when it is
/// not set or empty. A setting that is not a number of seconds above 0 (at
/// most 1e6) sets `problem` to a message naming it and gives 0.
double CallTimeoutSeconds(std::string& problem);

}  // namespace zol::automation
