//===- text.cpp - Wide and 8-bit text -------------------------------------===//
#include "zol/platform/text.h"

#include <cstdint>

namespace zol::platform {

// Converts between wide strings, read as one code point per character, and UTF-8. Neither
// direction reports failure: input that is rejected becomes U+FFFD and the rest goes on. A null
// pointer gives an empty string.
std::string ToUtf8(const wchar_t* wide) {
  return wide ? ToUtf8(std::wstring(wide)) : std::string();
}

std::string ToUtf8(const std::wstring& wide) {
  std::string out;
  out.reserve(wide.size());
  for (wchar_t wc : wide) {
    auto c = static_cast<uint32_t>(wc);
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      // U+00E9 gives 0xC3 0xA9: its top bits, 3, go in the lead byte and its low six bits, 0x29,
      // in the next.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::wstring FromUtf8(const std::string& s) {
  std::wstring out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    int extra = b < 0x80         ? 0
                : (b >> 5) == 6  ? 1
                : (b >> 4) == 14 ? 2
                : (b >> 3) == 30 ? 3
                                 : -1;
    // A byte that cannot start a sequence, or a sequence running past the end, costs one byte.
    if (extra < 0 || i + static_cast<size_t>(extra) >= s.size()) {
      out += L'\xFFFD';
      ++i;
      continue;
    }
    // The mask keeps the lead byte's payload: five bits with one extra byte, four with two, three
    // with three.
    uint32_t c = extra == 0 ? b : b & (0x3F >> extra);
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      auto n = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
      if ((n & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      c = (c << 6) | (n & 0x3F);
    }
    if (!ok) {
      out += L'\xFFFD';
      // Skips just the lead byte, so 0xC3 followed by 'A' gives U+FFFD and then A.
      ++i;
      continue;
    }
    out += static_cast<wchar_t>(c);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

}  // namespace zol::platform
