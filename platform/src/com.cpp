//===- com.cpp - GUID text form -------------------------------------------===//
#include "zol/platform/com.h"

#include <cstdio>

namespace zol {

// Converts GUIDs to their 38-character braced text and back. Printing gives upper-case hex, while
// parsing takes either case and writes the result only once the whole text has been accepted, so a
// failure leaves the caller's value untouched.
std::string GuidToString(const GUID& g) {
  char buf[40];
  std::snprintf(buf, sizeof buf,
                "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1,
                g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2],
                g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return buf;
}

bool GuidFromString(const std::string& t, GUID& out) {
  // Checking the length first makes the fixed positions used here and below valid indexes.
  if (t.size() != 38 || t[0] != '{' || t[37] != '}' || t[9] != '-' ||
      t[14] != '-' || t[19] != '-' || t[24] != '-')
    return false;
  // Reads n hex digits at pos; "1F" gives 1 * 16 + 15 = 31. Eight digits, the longest field, just
  // fill the 32 bits of v.
  auto field = [&](size_t pos, int n, uint32_t& v) {
    v = 0;
    for (int i = 0; i < n; ++i) {
      char c = t[pos + static_cast<size_t>(i)];
      uint32_t d;
      if (c >= '0' && c <= '9')
        d = static_cast<uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f')
        d = static_cast<uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        d = static_cast<uint32_t>(c - 'A' + 10);
      else
        return false;
      v = v * 16 + d;
    }
    return true;
  };
  GUID g{};
  uint32_t v;
  if (!field(1, 8, v)) return false;
  g.Data1 = v;
  if (!field(10, 4, v)) return false;
  g.Data2 = static_cast<uint16_t>(v);
  if (!field(15, 4, v)) return false;
  g.Data3 = static_cast<uint16_t>(v);
  if (!field(20, 2, v)) return false;
  g.Data4[0] = static_cast<uint8_t>(v);
  if (!field(22, 2, v)) return false;
  g.Data4[1] = static_cast<uint8_t>(v);
  // The last six bytes start at positions 25, 27 and so on up to 35, right before the closing
  // brace.
  for (size_t i = 0; i < 6; ++i) {
    if (!field(25 + 2 * i, 2, v)) return false;
    g.Data4[2 + i] = static_cast<uint8_t>(v);
  }
  out = g;
  return true;
}

}  // namespace zol
