//===- TextWiden.cpp - 8-bit text to the host's wide text -------*- C++ -*-===//
#include "model/TextWiden.h"

namespace zol::model {

// Decodes UTF-8 into wide characters in one pass, taking the byte count from each lead byte; null
// gives an empty string.
std::wstring Widen(const char* text) {
  std::wstring out;
  if (!text) return out;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    unsigned c = *p;
    int extra = c < 0x80         ? 0
                : (c >> 5) == 6  ? 1
                : (c >> 4) == 14 ? 2
                : (c >> 3) == 30 ? 3
                                 : -1;
    if (extra < 0) {
      out.push_back(L'\uFFFD');
      ++p;
      continue;
    }
    unsigned cp = extra == 0 ? c : c & (0x3F >> extra);
    int k = 1;
    for (; k <= extra; ++k) {
      if ((p[k] & 0xC0) != 0x80) break;
      cp = (cp << 6) | (p[k] & 0x3F);
    }
    // A broken sequence gives one U+FFFD for the k bytes read. The byte that broke it, possibly
    // the terminating zero, is examined next.
    if (k <= extra) {
      out.push_back(L'\uFFFD');
      p += k;
      continue;
    }
    out.push_back(static_cast<wchar_t>(cp));
    p += extra + 1;
  }
  return out;
}

}  // namespace zol::model
