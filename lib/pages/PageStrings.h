//===- PageStrings.h - String resources and messages of the pages -*- C++
//-*-===//
#pragma once

#include <string>

namespace zol::pages {

/// String resources by number.
enum PageString {
  kStrMatlabCommands = 1,
  kStrInputs = 2,
  kStrOutputs = 3,
  kStrSamplingFrequencies = 4,
  kStrSamplesPerSymbols = 5,
  kStrOutputNodeFormat = 6,
  kStrSourceOutputsExplanation = 7,
};

/// The text of string resource `id` ("" for an unknown one).
const char* LoadPageString(int id);

/// "Could not obtain IKElementParamBuffers interface from property page
/// objects!"
extern const char* const kNoParamBuffersMessage;
/// "Could not obtain NAME parameter buffer from IKElementParamBuffers
/// object!"
std::string NoBufferMessage(const char* paramName);

}  // namespace zol::pages
