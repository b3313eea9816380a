//===- msgbox.cpp - Message boxes on a terminal ---------------------------===//
#include "zol/platform/msgbox.h"

#include <strings.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zol/platform/text.h"

namespace zol::platform {

namespace {
// Prints message boxes to stderr and answers them without waiting for a user. An answer set here
// by SetMessageBoxAnswer comes before the environment variable; 0 means none is set.
int g_answerOverride = 0;

const char* IconWord(uint32_t style) {
  switch (style & 0xF0) {
    case MB_ICONERROR:
      return "error";
    case MB_ICONQUESTION:
      return "question";
    case MB_ICONWARNING:
      return "warning";
    case MB_ICONINFORMATION:
      return "information";
    default:
      return "message";
  }
}

int ConfiguredAnswer() {
  if (g_answerOverride) return g_answerOverride;
  const char* s = std::getenv("ZOLSIM_MSGBOX_ANSWER");
  // Letter case is ignored, and an unset or other value counts as OK.
  if (s && strcasecmp(s, "cancel") == 0) return IDCANCEL;
  return IDOK;
}
}  // namespace

int MessageBox(const std::wstring& text, const std::wstring& caption,
               uint32_t style) {
  std::string t = ToUtf8(text), c = ToUtf8(caption);
  std::fprintf(stderr, "[%s] %s: %s\n", IconWord(style), c.c_str(), t.c_str());
  // Styles other than OK/Cancel in the low four bits return IDOK without looking at the configured
  // answer.
  if ((style & 0xF) != MB_OKCANCEL) return IDOK;
  int answer = ConfiguredAnswer();
  std::fprintf(stderr, "  (answered %s)\n", answer == IDOK ? "OK" : "Cancel");
  return answer;
}

void SetMessageBoxAnswer(int answer) { g_answerOverride = answer; }

}  // namespace zol::platform
