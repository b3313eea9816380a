//===- StringUtil.cpp - Formatting, trimming and parsing of text ----------===//
#include "util/StringUtil.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "registry/ZolAssert.h"
#include "util/ScratchText.h"
#include "zol/platform/text.h"

namespace zol::util {

namespace {

// The cast matters for bytes of 0x80 and above, which UTF-8 text contains: where char is signed
// they would reach isspace as negative values, which it does not accept.
bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)); }

bool OnlyBlanksFrom(const char* p) {
  while (*p && IsBlank(*p)) ++p;
  return *p == '\0';
}

// Length of the decimal real number at `p` (after an optional sign:
// digits with an optional point, or a point and digits; an optional
// exponent that has digits); 0 when there is none.
size_t DecimalNumberLength(const char* p) {
  const char* q = p;
  if (*q == '+' || *q == '-') ++q;
  bool digits = false;
  while (std::isdigit(static_cast<unsigned char>(*q))) ++q, digits = true;
  if (*q == '.') {
    ++q;
    while (std::isdigit(static_cast<unsigned char>(*q))) ++q, digits = true;
  }
  // A lone sign or point ends here: "+." has moved q by two, but without a digit there is no
  // number.
  if (!digits) return 0;
  if (*q == 'e' || *q == 'E') {
    // The exponent is scanned with its own pointer, and q follows only once a digit is found.
    // "2e5" has length 3, while "2e+" has length 1 and leaves "e+" to the caller.
    const char* e = q + 1;
    if (*e == '+' || *e == '-') ++e;
    if (std::isdigit(static_cast<unsigned char>(*e))) {
      while (std::isdigit(static_cast<unsigned char>(*e))) ++e;
      q = e;
    }
  }
  return static_cast<size_t>(q - p);
}

std::deque<std::string>& ScratchPool() {
  thread_local std::deque<std::string> pool;
  return pool;
}

}  // namespace

const char* KeepScratchText(std::string text) {
  // A deque keeps its elements in place as it grows.
  return ScratchPool().emplace_back(std::move(text)).c_str();
}

void ReleaseScratchTexts() { ScratchPool().clear(); }

void FormatStringV(std::string& out, const char* format, va_list args) {
  std::string result;
  if (format) {
    size_t size = 1024;
    for (;;) {
      result.resize(size);
      // vsnprintf uses up the argument list it is given, so each retry needs a fresh copy of args.
      va_list copy;
      va_copy(copy, args);
      int n = std::vsnprintf(result.data(), size, format, copy);
      va_end(copy);
      if (n < 0) {  // an encoding error: nothing sensible to show
        result.clear();
        break;
      }
      // n does not count the terminator, so n equal to size means the last character was cut off.
      // A text of 1024 characters therefore goes round again with 2048.
      if (static_cast<size_t>(n) < size) {
        result.resize(static_cast<size_t>(n));
        break;
      }
      size *= 2;
    }
  }
  // Both steps wait until formatting is done, because an argument may point into a pooled text or
  // into the old characters of out. A null format also gets here and gives an empty text.
  out = std::move(result);
  ReleaseScratchTexts();
}

void FormatString(std::string& out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatStringV(out, format, args);
  va_end(args);
}

std::string FormatString(const char* format, ...) {
  std::string out;
  va_list args;
  va_start(args, format);
  FormatStringV(out, format, args);
  va_end(args);
  return out;
}

std::string IntToString(int32_t value, int radix) {
  if (radix < 2 || radix > 36) {
    ZOL_REPORT_PF("radix >= 2 && radix <= 36");
    radix = 10;
  }
  bool negative = radix == 10 && value < 0;
  // Negating in unsigned arithmetic avoids signed overflow: INT32_MIN becomes 2147483648.
  uint32_t u = negative ? 0u - static_cast<uint32_t>(value)
                        : static_cast<uint32_t>(value);
  // The longest result is 32 binary digits and the terminator. Digits are written from the end
  // backwards, so p is always the start of the text.
  char buf[40];
  char* p = buf + sizeof buf;
  *--p = '\0';
  // The body runs once even for 0, which gives "0" and not an empty text.
  do {
    *--p = "0123456789abcdefghijklmnopqrstuvwxyz"[u % radix];
    u /= radix;
  } while (u);
  if (negative) *--p = '-';
  return p;
}

std::string WideToNarrow(const wchar_t* text, int length) {
  if (!text || length == 0) return {};
  if (length < 0) return platform::ToUtf8(text);
  // With an explicit length no terminator is looked for, so the caller must supply that many
  // readable characters.
  return platform::ToUtf8(std::wstring(text, static_cast<size_t>(length)));
}

const char* SkipBlanks(const char* text) {
  if (!text) return text;
  while (*text && IsBlank(*text)) ++text;
  return text;
}

void Trim(std::string& text) {
  size_t b = 0, e = text.size();
  while (b < e && IsBlank(text[b])) ++b;
  while (e > b && IsBlank(text[e - 1])) --e;
  text = text.substr(b, e - b);
}

void TrimChars(std::string& text, const char* chars, int side, bool once) {
  if (!chars) {
    ZOL_REPORT_PF("chars!=0");
    return;
  }
  // strchr also finds the terminator of chars, so without the first test a zero byte inside the
  // text would count as a member of the set.
  auto inSet = [chars](char c) {
    return c != '\0' && std::strchr(chars, c) != nullptr;
  };
  size_t b = 0, e = text.size();
  if (side == kTrimStart || side == kTrimBoth) {
    while (b < e && inSet(text[b])) {
      ++b;
      if (once) break;
    }
  }
  if (side == kTrimEnd || side == kTrimBoth) {
    // The bound is b, not 0, so a character already taken from the start is not taken twice. With
    // once and both sides, "x" becomes empty and "xxaxx" becomes "xax".
    while (e > b && inSet(text[e - 1])) {
      --e;
      if (once) break;
    }
  }
  text = text.substr(b, e - b);
}

void EnsureQuoted(std::string& text, bool force) {
  Trim(text);
  if (force || text.empty()) {
    text = '"' + text + '"';
    return;
  }
  // The length test keeps a lone quote from serving as both opening and closing one; it becomes a
  // pair.
  bool closed = text.size() >= 2 && text.back() == '"';
  if (text.front() != '"') text.insert(text.begin(), '"');
  if (!closed) text.push_back('"');
}

bool ParseLong(const char* text, long& value, int base, const char** end) {
  if (!text) return false;
  const char* p = SkipBlanks(text);
  if (end) *end = p;
  if (!*p) return false;
  char* stop = nullptr;
  long v = std::strtol(p, &stop, base);
  // The end is reported before the result is judged, so a failed parse shows where it stopped:
  // "12x" returns false with *end at the x.
  if (end) *end = stop;
  if (stop == p || !OnlyBlanksFrom(stop)) return false;
  value = v;
  return true;
}

bool ParseDouble(const char* text, double& value, const char** end) {
  if (!text) return false;
  const char* p = SkipBlanks(text);
  if (end) *end = p;
  if (!*p) return false;
  // For "0x10" the decimal part is just "0". The x after it fails the blank test, and the integer
  // parse below then reads 16.
  size_t n = DecimalNumberLength(p);
  if (n > 0) {
    std::string number(p, n);  // strtod must not look beyond the syntax
    double v = std::strtod(number.c_str(), nullptr);
    if (end) *end = p + n;
    if (OnlyBlanksFrom(p + n)) {
      value = v;
      return true;
    }
  }
  long l;
  const char* lend = nullptr;
  if (ParseLong(p, l, 0, &lend)) {
    // Moved only on success; when both readings fail, *end stays behind the decimal part, or at
    // the first non-blank character if there was none.
    if (end) *end = lend;
    value = static_cast<double>(l);
    return true;
  }
  return false;
}

bool ApproxEqual(double a, double b, double tolerance) {
  if (a == b) return true;
  constexpr double kTiny = 2.2250738585072014e-308;  // DBL_MIN
  if (std::fabs(a) < kTiny && std::fabs(b) < kTiny) return true;
  int ea, eb;
  double ma = std::frexp(a, &ea);
  double mb = std::frexp(b, &eb);
  if (ea - eb > 1 || eb - ea > 1) return false;
  // Neighbouring exponents are brought to one scale, so values on either side of a power of two
  // compare properly. 1.0 is 0.5 with exponent 1 and 0.99999999999 has exponent 0; doubling 0.5
  // gives 1.0, and the difference of 1e-11 is within the default tolerance.
  if (ea == eb + 1) ma *= 2.0;
  if (eb == ea + 1) mb *= 2.0;
  double d = ma - mb;
  double tol = tolerance <= 0.0 ? 1e-10 : tolerance;
  return -tol < d && d < tol;
}

void SplitList(const char* text, bool quoted, std::vector<std::string>& list) {
  list.clear();
  if (!text) return;
  const char close = quoted ? '"' : '}';
  const char open = quoted ? '"' : '{';
  const char* p = SkipBlanks(text);
  if (*p == open) p = SkipBlanks(p + 1);
  // Each round adds one item and steps over one comma. A trailing comma adds nothing: after "a,"
  // the text is at its end and the list has one item.
  while (*p && *p != close) {
    std::string item;
    while (*p && *p != ',' && *p != close) {
      // A backslash that is the last character of the text has nothing to escape and is kept.
      if (quoted && *p == '\\' && p[1]) ++p;
      item.push_back(*p++);
    }
    while (!item.empty() && IsBlank(item.back())) item.pop_back();
    list.push_back(std::move(item));
    if (*p == ',') p = SkipBlanks(p + 1);
  }
}

}  // namespace zol::util
