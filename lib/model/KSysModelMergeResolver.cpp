//===- KSysModelMergeResolver.cpp - The model's merge policy ----*- C++ -*-===//
#include "model/KSysModelMergeResolver.h"

#include <cstring>

#include "model/KBaseSysNode.h"
#include "model/ModelError.h"
#include "model/PropertyNames.h"
#include "registry/ZolAssert.h"
#include "util/NumberFormat.h"
#include "util/StringUtil.h"

using zol::util::ApproxEqual;

KSysModelMergeResolver::~KSysModelMergeResolver() = default;

// A true result means the later value replaces the present one, and `out` then points straight at
// the caller's `merged` array without a copy, so that array must outlive the use of the result.
// False keeps the present value and leaves `out` and `nOut` untouched.
bool KSysModelMergeResolver::ResolveValues(const char* name, const double* orig,
                                           int32_t nOrig, const double* merged,
                                           int32_t nMerged, const double** out,
                                           int32_t* nOut) {
  // A positive count with a null pointer is reported and keeps the present value. The same test on
  // the merged side follows, so `orig[0]` and `merged[0]` below are never read through null.
  if (!((nOrig == 0) || (orig != 0))) {
    ZOL_REPORT_PF("(nOrigVal==0) || (origVal != 0)");
    return false;
  }
  if (!((nMerged == 0) || (merged != 0))) {
    ZOL_REPORT_PF("(nMergVal==0) || (mergVal != 0)");
    return false;
  }
  // A comparison needs a value on both sides; a text meeting a value is
  // replaced like any other property.
  const bool comparable = name && nOrig > 0 && nMerged > 0;
  // Mask 5 is kNoTimeStepCheck | kNoChecks, so either bit turns the check off. The default options
  // value 8 shares no bit with it, and time steps are compared.
  if (comparable && (m_options & 5) == 0 &&
      std::strcmp(name, zol::prop::kTStep) == 0) {
    // Agreeing steps keep the first value, even when the later one differs slightly within the
    // tolerance. Only element 0 of each array is compared.
    if (ApproxEqual(orig[0], merged[0], 0)) return false;
    ReportMismatch("Time steps do not match", zol::util::TimeText(orig[0]),
                   zol::util::TimeText(merged[0]));
    // Reached only when an override of ReportMismatch returns, because the base version throws by
    // itself.
    zol::model::Throw("Time steps do not match");
  }
  // Mask 6 is kNoCenterFrequencyCheck | kNoChecks; the rest works as for the time step.
  if (comparable && (m_options & 6) == 0 &&
      std::strcmp(name, zol::prop::kBsFrq) == 0) {
    if (ApproxEqual(orig[0], merged[0], 0)) return false;
    ReportMismatch("Center frequencies do not match",
                   zol::util::FrequencyText(orig[0]),
                   zol::util::FrequencyText(merged[0]));
    zol::model::Throw("Center frequencies do not match");
  }
  if (m_options & kKeepFirst) return false;
  if (out) *out = merged;
  if (nOut) *nOut = nMerged;
  return true;
}

bool KSysModelMergeResolver::ResolveString(const char* name, const char* orig,
                                           const char* merged,
                                           const char** out) {
  if (!name) {
    ZOL_REPORT_PF("propName != 0");
    return false;
  }
  if (!orig) {
    ZOL_REPORT_PF("origVal != 0");
    return false;
  }
  if (!merged) {
    ZOL_REPORT_PF("mergVal != 0");
    return false;
  }
  // Mask 12 is kNoChecks | kAcceptTexts. With neither bit set differing texts throw, even under
  // kKeepFirst: options 16 compares the texts, while 24 keeps the first one without comparing.
  if ((m_options & 12) == 0) {
    if (std::strcmp(orig, merged) != 0) {
      std::string text = zol::util::FormatString(
          "String values mismatched: '%s', '%s'", orig, merged);
      ReportMismatch(text.c_str(), orig, merged);
      zol::model::Throw(text);
    }
    return false;
  }
  if ((m_options & kKeepFirst) == 0) {
    if (out) *out = merged;
    return true;
  }
  return false;
}

// Both pointers go together, so the next node given becomes the first one and error texts cannot
// name a node of an earlier merge. The options survive.
void KSysModelMergeResolver::Reset() {
  m_currentNode = nullptr;
  m_firstNode = nullptr;
}

void KSysModelMergeResolver::SetCurrentNode(KBaseSysNode* node) {
  m_currentNode = node;
  if (!m_firstNode) m_firstNode = node;
}

void KSysModelMergeResolver::ReportValueMismatch(const char* message, double a,
                                                 double b) {
  // "%lg" prints six significant digits, so 1.0000001 and 1.0000002 both appear as "1" in the
  // message.
  std::string ta = zol::util::FormatString("%lg", a);
  std::string tb = zol::util::FormatString("%lg", b);
  ReportMismatch(message, ta.c_str(), tb.c_str());
  // An override of ReportMismatch that returns still ends the merge.
  zol::model::Throw(message && *message ? message
                                        : "Propagated property mismatch");
}

void KSysModelMergeResolver::ReportMismatch(const char* message,
                                            const char* origText,
                                            const char* mergedText) {
  std::string text =
      message && *message ? message : "Propagated property mismatch";
  // Without two different nodes there is nothing to tell apart, and the message is thrown as it
  // stands, without the two values.
  if (m_currentNode && m_firstNode && m_currentNode != m_firstNode) {
    char last = text.empty() ? '\0' : text.back();
    if (!(last == '.' || last == '!' || last == ':' || last == ' '))
      text += ": ";
    // Index() + 1 makes the printed numbers start at 1 for index 0. The later node comes first:
    // "Time steps do not match: node 2=<merged>, node 1=<orig>".
    text += "node " + std::to_string(m_currentNode->Index() + 1) + "=" +
            (mergedText ? mergedText : "") + ", node " +
            std::to_string(m_firstNode->Index() + 1) + "=" +
            (origText ? origText : "");
  }
  zol::model::Throw(text);
}
