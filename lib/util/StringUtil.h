//===- StringUtil.h - Formatting, trimming and parsing of text --*- C++ -*-===//
//
// Texts are 8-bit (UTF-8). White space is what isspace() reports.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

namespace zol::util {

/// printf-style formatting into `out` (any length: the buffer starts at
/// 1024 bytes and doubles as needed). Afterwards the scratch texts handed
/// out by FrequencyText and TimeText are released, so such a text may be
/// passed as an argument of this call but not kept beyond it.
void FormatString(std::string& out, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
void FormatStringV(std::string& out, const char* format, va_list args);
/// The same, returning the text.
std::string FormatString(const char* format, ...)
    __attribute__((format(printf, 1, 2)));

/// `value` in `radix` (2 ... 36, lower-case digits). Radix 10 writes a
/// sign; any other radix writes the 32-bit pattern unsigned, so -1 in
/// radix 16 is "ffffffff". Another radix is reported and 10 is used.
std::string IntToString(int32_t value, int radix = 10);

/// Wide text to 8-bit text. `length` -1 converts up to the terminator;
/// null or empty text gives "".
std::string WideToNarrow(const wchar_t* text, int length = -1);

/// The first character of `text` that is not white space (null for null).
const char* SkipBlanks(const char* text);

/// Removes white space at both ends.
void Trim(std::string& text);

/// Where TrimChars removes characters.
enum TrimSide { kTrimStart = 0, kTrimEnd = 1, kTrimBoth = 2 };
/// Removes characters that belong to `chars` from the start, the end or
/// both ends; with `once`, at most one character per side. A null set is
/// reported and leaves the text.
void TrimChars(std::string& text, const char* chars, int side,
               bool once = false);

/// Trims, then adds a double quote at the start unless the text starts
/// with one and at the end unless it is at least two characters long and
/// ends with one. With `force`, or for an empty text, both are added.
void EnsureQuoted(std::string& text, bool force = false);

/// Parses an integer by the C strtol rules in `base` (0: C prefixes);
/// leading white space is skipped, the number must be present and be
/// followed by white space only. `*end` (when given) is set just past the
/// number. `value` is written only on success.
bool ParseLong(const char* text, long& value, int base = 10,
               const char** end = nullptr);

/// Parses a decimal real number (sign, digits with an optional point,
/// optional exponent; strtod reads it), under the rules of ParseLong. When
/// something other than white space follows, ParseLong with base 0 is
/// tried, so "0x10" gives 16. Infinities, NaNs and hexadecimal fractions
/// are not numbers here.
bool ParseDouble(const char* text, double& value, const char** end = nullptr);

/// True when `a` and `b` agree within `tolerance` on their normalised
/// mantissas (frexp); a tolerance <= 0 means 1e-10. Values below
/// DBL_MIN in magnitude are all equal.
bool ApproxEqual(double a, double b, double tolerance = 0.0);

/// Splits a list "a, b ,c" into trimmed items. Unquoted: the list may be
/// enclosed in braces { ... }. Quoted: it may be enclosed in double quotes
/// and a backslash takes the next character literally. The list ends at
/// the closing character or at the end of the text; "a,,b" has an empty
/// middle item.
void SplitList(const char* text, bool quoted, std::vector<std::string>& list);
inline void SplitList(const std::string& text, bool quoted,
                      std::vector<std::string>& list) {
  SplitList(text.c_str(), quoted, list);
}

}  // namespace zol::util
