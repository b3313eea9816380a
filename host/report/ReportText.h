//===- ReportText.h - Text made safe for the report formats -----*- C++ -*-===//
//
// Names in reports (meter and block IDs, variable names, stop reasons) come
// from diagram files; these helpers keep them from breaking the markup or
// the terminal they are written into.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <string>
#include <string_view>

namespace zol::report {

/// `text` with every byte that does not start a well-formed UTF-8 sequence
/// replaced by U+FFFD.
std::string ValidUtf8(std::string_view text);

/// Text content or attribute value for XML 1.0: valid UTF-8, the five
/// markup characters as entities, and control characters, U+FFFE and
/// U+FFFF (which XML 1.0 cannot carry) replaced by U+FFFD.
std::string XmlEscape(std::string_view text);

/// Text for a terminal or a plain-text table: valid UTF-8 and every
/// control character (escape sequences, new lines, tabs) shown as '?'.
std::string PrintableText(std::string_view text);

/// At most `limit` code points of `text`, ending in U+2026 when cut.
std::string TruncateText(std::string_view text, size_t limit);

/// The shortest decimal form that reads back as the same double
/// ("1e-04", "0.000191", "8.13647087416014e-05", "1000").
std::string ShortestNumber(double value);

}  // namespace zol::report
