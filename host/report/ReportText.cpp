//===- ReportText.cpp -----------------------------------------------------===//
#include "report/ReportText.h"

#include <charconv>
#include <cstdint>

namespace zol::report {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

/// Length of the well-formed UTF-8 sequence at the start of `text`, or 0
/// (overlong forms, surrogates and values past U+10FFFF are ill-formed).
size_t SequenceLength(std::string_view text) {
  // Plain char may be signed; without the cast, bytes from 0x80 up could compare as negative and
  // pass for ASCII. The lead byte is read unconditionally, so `text` must not be empty.
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(0);
  if (lead < 0x80) return 1;
  size_t length = 0;
  uint8_t low = 0x80;
  uint8_t high = 0xBF;
  // C0 and C1 are left out because they could only begin overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // Only the second byte's range narrows: after E0, 80..9F would be overlong; after ED, A0..BF
    // would encode surrogates.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    // After F0, 80..8F would be overlong; after F4, 90..BF would pass U+10FFFF.
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // Catches a sequence cut off by the end of the text, and must come before the reads of the later
  // bytes.
  if (text.size() < length) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (size_t i = 2; i < length; ++i)
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  return length;
}

}  // namespace

std::string ValidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const size_t length = SequenceLength(text);
    if (length == 0) {
      out += kReplacement;
      // Dropping a single byte lets the rest be examined afresh: E2 82 41 becomes two U+FFFD
      // followed by "A".
      text.remove_prefix(1);
    } else {
      out.append(text.substr(0, length));
      text.remove_prefix(length);
    }
  }
  return out;
}

std::string XmlEscape(std::string_view text) {
  // The search below needs well-formed input, where EF BF always begins a three-byte character.
  // The replacement is three bytes long too, so stepping by 3 lands on the next character.
  std::string valid = ValidUtf8(text);
  // U+FFFE and U+FFFF are not XML characters either.
  for (size_t at = 0; (at = valid.find("\xEF\xBF", at)) != std::string::npos;
       at += 3)
    if (at + 2 < valid.size() &&
        (static_cast<uint8_t>(valid[at + 2]) & 0xFE) == 0xBE)
      valid.replace(at, 3, kReplacement);
  std::string out;
  for (char c : valid) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        // Tabs and line breaks are replaced as well. Bytes of multi-byte characters are 0x80 or
        // higher and pass through unchanged.
        if (static_cast<uint8_t>(c) < 0x20 || c == 0x7F)
          out += kReplacement;
        else
          out += c;
    }
  }
  return out;
}

std::string PrintableText(std::string_view text) {
  std::string out = ValidUtf8(text);
  for (char& c : out)
    if (static_cast<uint8_t>(c) < 0x20 || c == 0x7F) c = '?';
  // C1 controls (U+0080..U+009F, encoded C2 80..C2 9F) also drive terminals.
  for (size_t i = 0; i + 1 < out.size(); ++i)
    if (static_cast<uint8_t>(out[i]) == 0xC2 &&
        static_cast<uint8_t>(out[i + 1]) >= 0x80 &&
        static_cast<uint8_t>(out[i + 1]) <= 0x9F)
      out.replace(i, 2, "?");
  return out;
}

std::string TruncateText(std::string_view text, size_t limit) {
  std::string valid = ValidUtf8(text);
  size_t points = 0;
  for (size_t i = 0; i < valid.size(); ++i) {
    // Continuation bytes (10xxxxxx) are skipped, so `points` counts code points and `i` stops only
    // where a character starts.
    if ((static_cast<uint8_t>(valid[i]) & 0xC0) == 0x80) continue;
    // Reached only when there is a character beyond the limit; text of exactly `limit` code points
    // returns whole. With limit 3, "abcd" is cut to "abc", then loses "c" to give "ab" plus the
    // ellipsis.
    if (points == limit) {
      valid.resize(i);
      // Make room for the ellipsis within the limit.
      size_t cut = valid.size();
      // Walks back over continuation bytes to just after the last character's lead byte, so the
      // resize removes that character whole.
      while (cut > 0 && (static_cast<uint8_t>(valid[cut - 1]) & 0xC0) == 0x80)
        --cut;
      if (cut > 0) valid.resize(cut - 1);
      return valid + "\xE2\x80\xA6";
    }
    ++points;
  }
  return valid;
}

std::string ShortestNumber(double value) {
  char buffer[64];
  // The shortest form of a double fits easily in 64 bytes, so the error code is not consulted.
  // to_chars writes no terminating null, hence the string is built from the pointer range.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace zol::report
