//===- PageStrings.cpp - String resources and messages of the pages -------===//
#include "pages/PageStrings.h"

namespace zol::pages {

// Supplies the fixed texts of the pages: captions looked up by number, and error messages for
// parameter buffers. The lookup returns string literals, so the pointers stay valid for the whole
// run, and an unknown number gives an empty text, not null.
const char* LoadPageString(int id) {
  switch (id) {
    case kStrMatlabCommands:
      return "MATLAB Commands";
    case kStrInputs:
      return "Inputs";
    case kStrOutputs:
      return "Outputs";
    case kStrSamplingFrequencies:
      return "Sampling frequencies:";
    case kStrSamplesPerSymbols:
      return "Samples per symbols:";
    case kStrOutputNodeFormat:
      return "Output node %d:";
    case kStrSourceOutputsExplanation:
      return "Use the following to set the sampling frequency and samples per "
             "symbol for each output node. Set the sampling frequency to 0 to "
             "have a node use the default or downstream sampling frequency.";
    default:
      return "";
  }
}

const char* const kNoParamBuffersMessage =
    "Could not obtain IKElementParamBuffers interface from property page "
    "objects!";

std::string NoBufferMessage(const char* paramName) {
  // Starting from a std::string makes each + a concatenation; paramName must not be null.
  return std::string("Could not obtain ") + paramName +
         " parameter buffer from IKElementParamBuffers object!";
}

}  // namespace zol::pages
