//===- ReportTextTest.cpp -------------------------------------------------===//
#include "report/ReportText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace zol::report {
namespace {

const std::string kBad = "\xEF\xBF\xBD";  // U+FFFD

TEST(ValidUtf8, ReplacesEveryIllFormedByte) {
  struct Case {
    std::string in, out;
  };
  // The replacement is per byte, not per sequence: the three bytes of an encoded surrogate become
  // three marks. Well-formed text up to U+10FFFF passes unchanged.
  const Case cases[] = {
      {"plain", "plain"},
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},       // été
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},         // U+1F600
      {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},         // U+10FFFF
      {"\xC0\xAF", kBad + kBad},                        // overlong '/'
      {"\xE0\x80\xAF", kBad + kBad + kBad},             // overlong '/'
      {"\xED\xA0\x80", kBad + kBad + kBad},             // surrogate
      {"\xF4\x90\x80\x80", kBad + kBad + kBad + kBad},  // past U+10FFFF
      {"a\xE2\x82", "a" + kBad + kBad},                 // cut short
      {"\x80x\xFF", kBad + "x" + kBad},                 // stray bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(ValidUtf8(c.in), c.out);
  }
}

TEST(XmlEscape, LeavesNoMarkupOrControlCharacters) {
  EXPECT_EQ(XmlEscape("<a href=\"x\">Tom & Jerry's</a>"),
            "&lt;a href=&quot;x&quot;&gt;Tom &amp; Jerry&apos;s&lt;/a&gt;");
  // The tab is replaced too, although XML would allow it, and so is DEL.
  EXPECT_EQ(XmlEscape("a\x01\tb\x7F"), "a" + kBad + kBad + "b" + kBad);
  EXPECT_EQ(XmlEscape("\xFF"), kBad);
  // U+FFFE and U+FFFF are well-formed UTF-8 but not XML characters, so they are replaced; U+FFFD
  // is the mark itself and stays.
  EXPECT_EQ(XmlEscape("a\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xBF\xBD"),
            "a" + kBad + kBad + kBad);
}

TEST(PrintableText, HidesTerminalControls) {
  EXPECT_EQ(PrintableText("A\x1B[31mB\r\n\t"), "A?[31mB???");
  // U+009B takes two bytes but gives one question mark. The literal is split because the digit 2
  // would otherwise be read as part of the hex escape.
  EXPECT_EQ(PrintableText("x\xC2\x9B"
                          "2Jy"),
            "x?2Jy");  // C1 CSI
  EXPECT_EQ(PrintableText("\xC3\xA9"), "\xC3\xA9");
}

TEST(TruncateText, CutsWholeCodePoints) {
  EXPECT_EQ(TruncateText("short", 5), "short");
  // The ellipsis counts toward the limit: three letters and U+2026 make four code points.
  EXPECT_EQ(TruncateText("abcdef", 4), "abc\xE2\x80\xA6");
  // Four code points of two bytes each; the cut falls between them.
  EXPECT_EQ(TruncateText("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 3),
            "\xC3\xA9\xC3\xA9\xE2\x80\xA6");
}

TEST(ShortestNumber, ReadsBackExactly) {
  // The list reaches from the smallest subnormal double to the largest finite one, where too few
  // digits would change the value or overflow.
  for (double value : {0.0, 1e-4, 8.13647087416014e-05, 1000.0, -2.5, 1.0 / 3.0,
                       5e-324, 1.7976931348623157e308}) {
    const std::string text = ShortestNumber(value);
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
  }
  EXPECT_EQ(ShortestNumber(1e-4), "1e-04");
  EXPECT_EQ(ShortestNumber(1000), "1000");
}

}  // namespace
}  // namespace zol::report
