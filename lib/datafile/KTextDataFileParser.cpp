//===- KTextDataFileParser.cpp - Parses text data files -------------------===//
#include "datafile/KTextDataFileParser.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "datafile/DataFileUnits.h"
#include "registry/ZolAssert.h"
#include "util/StringUtil.h"

using namespace zol::units;
using zol::util::ApproxEqual;
using zol::util::FormatString;

namespace {

// Room reserved for a block's declared row count is capped, so that a
// large NROWS costs memory only as values arrive.
constexpr int32_t kMaxReservedRows = 1 << 12;
// Most columns NCOLS may declare, and most columns all blocks of a file
// may hold together: NCOLS columns in every block must not let a small
// file claim unbounded memory.
constexpr int32_t kMaxColumns = 65536;
// 1 << 18 is 262144, which four blocks of 65536 columns reach exactly; CountColumns stops the
// parse at the next column.
constexpr size_t kMaxTotalColumns = 1u << 18;
// Tag names are matched in a buffer of this many characters.
constexpr size_t kTagBuffer = 256;

// White space as isspace classifies it in the C locale.
inline bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
// Compares ASCII ranges directly, so the characters of a name do not depend on the locale.
inline bool IsNameChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
         (c >= 'A' && c <= 'Z') || c == '_';
}
// The cast is needed because isalpha is undefined for negative values, which a plain char above
// 127 can have.
bool IsAlpha(char c) { return std::isalpha(static_cast<unsigned char>(c)); }

// Tag names and heading types are compared in this form, which makes them independent of case.
std::string Upper(const std::string& s) {
  std::string u(s);
  for (char& c : u)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// `fmt` must hold exactly one %s, which receives `arg`.
std::string Format(const char* fmt, const std::string& arg) {
  std::string out;
  FormatString(out, fmt, arg.c_str());
  return out;
}

// Multiplier names after a tag value, with their codes.
struct MultName {
  const char* name;
  UnitMult mult;
};
// Case matters in this table: m is milli and M is mega, c is centi and C is a temperature. Entries
// are matched as whole words.
constexpr MultName kMultNames[] = {
    {"f", UMT_f},     {"p", UMT_p},     {"n", UMT_n},     {"u", UMT_u},
    {"m", UMT_m},     {"c", UMT_c},     {"k", UMT_k},     {"M", UMT_M},
    {"G", UMT_G},     {"T", UMT_T},     {"mil", UMT_mil}, {"in", UMT_inch},
    {"ft", UMT_feet}, {"mi", UMT_mile}, {"C", UMT_DegC},  {"K", UMT_DegK},
    {"F", UMT_DegF},  {"Rad", UMT_Rad}, {"Deg", UMT_Deg}, {"dBm", UMT_dbm},
    {"dBW", UMT_dbw},
};

// `mult` is left untouched when no name matches.
bool FindMultiplier(const std::string& text, UnitMult& mult) {
  for (const MultName& m : kMultNames) {
    if (text == m.name) {
      mult = m.mult;
      return true;
    }
  }
  return false;
}

// The value in base units: SI prefixes scale within `type`, the special
// multipliers convert within their own quantity (dB powers to watts).
double ApplyMultiplier(double value, UnitMult mult, UnitType type) {
  // The comparisons depend on the order of the UnitMult values: prefixes up to UMT_T, then
  // lengths, temperatures and angles, with the dB powers last. A multiplier added in the wrong
  // place would be converted as the wrong quantity.
  if (mult <= UMT_T) return ToBaseUnits(type, mult, value);
  if (mult <= UMT_mile) return ToBaseUnits(UT_Length, mult, value);
  if (mult <= UMT_DegF) return ToBaseUnits(UT_Temperature, mult, value);
  if (mult <= UMT_Deg) return ToBaseUnits(UT_Angle, mult, value);
  double watts = value;
  // 30 dBm comes out as 1 W.
  ConvertUnits(UT_PowerLog, mult, UT_Power, UMT_None, value, watts);
  return watts;
}

}  // namespace

// --- tags ---

// A tag of the table; NROWS and NCOLS (no setter) take integers.
struct KTextDataFileParser::TagDef {
  // The range test ApplyTag makes on a real value. Integer tags use kAny, and their limits are
  // tested by name.
  enum Check { kAny, kPositive, kNonNegative };
  const char* name;
  UnitType unit;  // UT_Begin: no multiplier after the value
  Check check;
  const char* replaceMessage;  // null: no replacement warning
  // A null setter also marks an integer tag, which ApplyTag then handles by its name.
  void (KDataFileInfo::*set)(double);
  // Reads the previous value for the replacement warning. It is called only for tags with a
  // message, so those need a getter.
  double (KDataFileInfo::*get)() const;
};

namespace {

using TagDef = KTextDataFileParser::TagDef;
using Info = KDataFileInfo;
// Shared by TSTEP and SMPFRQ, since both set the time step. The number shown is the old time step,
// even when the new value came as a frequency.
constexpr const char kTimeStepReplaced[] =
    "Replacing previous time step (1/sampling freq): %lg";

// In the order the tags are tried.
const TagDef kTags[] = {
    {"NROWS", UT_Begin, TagDef::kAny, nullptr, nullptr, nullptr},
    {"TSTEP", UT_Time, TagDef::kPositive, kTimeStepReplaced, &Info::SetTimeStep,
     &Info::TimeStep},
    {"SMPFRQ", UT_Frequency, TagDef::kPositive, kTimeStepReplaced,
     &Info::SetTimeStep, &Info::TimeStep},
    {"CTRFRQ", UT_Frequency, TagDef::kNonNegative, nullptr,
     &Info::SetCenterFrequency, &Info::CenterFrequency},
    {"MEASFRQ", UT_Frequency, TagDef::kNonNegative, nullptr,
     &Info::SetMeasFrequency, &Info::MeasFrequency},
    {"SMPRATE", UT_Begin, TagDef::kPositive,
     "Replacing previous sample rate: %lg", &Info::SetSamplesPerSymbol,
     &Info::SamplesPerSymbol},
    // What the data file writer writes for the samples per symbol.
    {"SMPSYM", UT_Begin, TagDef::kPositive,
     "Replacing previous sample rate: %lg", &Info::SetSamplesPerSymbol,
     &Info::SamplesPerSymbol},
    {"T0", UT_Time, TagDef::kNonNegative, "Replacing previous start time: %lg",
     &Info::SetStartTime, &Info::StartTime},
    {"Z0", UT_Resistance, TagDef::kNonNegative,
     "Replacing previous impedance: %lg", &Info::SetImpedance,
     &Info::Impedance},
    {"NCOLS", UT_Begin, TagDef::kAny, nullptr, nullptr, nullptr},
};

}  // namespace

// --- construction, attach ---

KTextDataFileParser::KTextDataFileParser() = default;
KTextDataFileParser::~KTextDataFileParser() = default;

void KTextDataFileParser::Attach(std::istream* stream) {
  m_stream = stream;
  m_line.clear();
  m_pos = 0;
  m_lineNumber = 0;
  m_lastLine = 0;
  m_lastIndex = 0;
  m_inData = false;
  m_stopped = false;
  m_pushed.clear();
  m_nCols = 0;
  m_columnInfo.clear();
  m_valueColumns.clear();
  m_cursor = 0;
  m_prevValueColumns.clear();
  m_totalColumns = 0;
}

// A null m_stream marks the parser as free again, so both exits of Parse have to come through
// here.
void KTextDataFileParser::Detach() {
  m_stream = nullptr;
  m_pushed.clear();
  m_columnInfo.clear();
  m_valueColumns.clear();
  m_prevValueColumns.clear();
}

// Pulls tokens one at a time and hands them to ProcessToken, which sorts them into tags, headings
// and values of the current block. Problems deeper down are thrown as TDataFileError and become
// `errorText` here, so no parse error leaves this method as an exception. Warnings collect in
// `warningText` when it is given and do not stop the parse.
bool KTextDataFileParser::Parse(const std::string& fileName,
                                std::istream& stream, KDataFileInfo& info,
                                std::string& errorText,
                                std::string* warningText) {
  // A parse under way keeps its state in members, so a second call on the same object is refused
  // before it changes any of them.
  if (PStream() != nullptr) {
    ZOL_ASSERT_CF(PStream() == 0);
    errorText = "The parser is already reading a file.";
    return false;
  }
  if (info.FileName().empty() && !fileName.empty()) info.SetFileName(fileName);
  m_info = &info;
  // The current columns are set aside so that parsing starts with none. Success drops them, and
  // the failure path moves them back.
  m_savedColumns = info.CurrentColumns();
  info.CurrentColumns().clear();
  m_warnings = warningText;
  if (warningText) warningText->clear();
  Attach(&stream);
  m_errorHint.clear();
  std::string message;
  try {
    KDataFileToken token;
    while (GetNextToken(token, false, false)) ProcessToken(token);
    // No values arrived for the last block. Columns declared by NCOLS, or taken over from the
    // previous block, are still created, with no rows.
    if (!m_inData && m_valueColumns.empty()) SetupValueColumns(nullptr);
    FinishParse();
    Detach();
    m_savedColumns.clear();
    m_warnings = nullptr;
    return true;
  } catch (const TDataFileError& e) {
    message = e.what();
  } catch (const std::bad_alloc&) {
    message = "Not enough memory to read the data file.";
  }
  if (message.empty() || !std::strchr(".,:;", message.back())) message += ':';
  errorText = message + LineSuffix();
  if (!m_errorHint.empty()) errorText += "\n" + m_errorHint;
  Detach();
  info.CurrentColumns() = std::move(m_savedColumns);
  m_savedColumns.clear();
  m_warnings = nullptr;
  return false;
}

// Uses the line of the last token handed out, not m_lineNumber, which may already be further on
// after a skipped comment.
std::string KTextDataFileParser::LineSuffix() const {
  std::string s;
  if (m_info && !m_info->FileName().empty())
    FormatString(s, " Line %u in file: %s", m_lastLine,
                 m_info->FileName().c_str());
  else
    FormatString(s, " Line %u in the data file.", m_lastLine);
  return s;
}

// Does not return. Callers rely on that and have no return statement after an error.
void KTextDataFileParser::Error(const std::string& message) const {
  throw TDataFileError(message);
}

// Puts each warning on a line of its own, with its place in the file. Without a destination the
// text is dropped.
void KTextDataFileParser::Warning(const std::string& message) {
  if (!m_warnings) return;
  std::string& w = *m_warnings;
  if (!w.empty() && w.back() != '\n') w += '\n';
  w += message;
  w += LineSuffix();
}

// Called before the columns of a block are created, so a file over the limit fails before the
// memory is taken. Inherited columns count too.
void KTextDataFileParser::CountColumns(size_t n) {
  m_totalColumns += n;
  if (m_totalColumns > kMaxTotalColumns) {
    std::string text;
    FormatString(text, "Too many columns in the data file (more than %u)",
                 static_cast<unsigned>(kMaxTotalColumns));
    Error(text);
  }
}

// --- lines and comments ---

bool KTextDataFileParser::ReadLine() {
  // Also false after StopReading, which is how the end of wanted data looks like the end of the
  // file to the callers.
  if (m_stopped || !m_stream) return false;
  if (!std::getline(*m_stream, m_line)) {
    // getline fails at a normal end of file as well; only bad() means a real read error.
    if (m_stream->bad()) Error("Error occurred trying to read the file");
    m_line.clear();
    m_pos = 0;
    return false;
  }
  ++m_lineNumber;
  m_pos = 0;
  // The position where usable text begins. SkipBlockComment moves it forward when a comment from
  // an earlier line ends on this one.
  m_contentStart = 0;
  return true;
}

bool KTextDataFileParser::IsBlockCommentStart(size_t pos) const {
  return pos + 1 < m_line.size() && m_line[pos] == '/' &&
         m_line[pos + 1] == '*';
}

// `after` is set only on a match, to the first character behind the closing slash.
bool KTextDataFileParser::IsBlockCommentEnd(size_t pos, size_t& after) const {
  if (pos + 1 < m_line.size() && m_line[pos] == '*' && m_line[pos + 1] == '/') {
    after = pos + 2;
    return true;
  }
  return false;
}

// Comments start with !, # or two slashes. Callers must not ask about positions inside quotes,
// where these are ordinary characters.
bool KTextDataFileParser::IsLineComment(size_t pos) const {
  if (pos >= m_line.size()) return false;
  char c = m_line[pos];
  return c == '!' || c == '#' ||
         (c == '/' && pos + 1 < m_line.size() && m_line[pos + 1] == '/');
}

// Expects m_pos on the opener. With `sameLineOnly` a comment that ends on a later line gives
// false, though the position has moved behind it, so the next unrestricted request goes on from
// there.
bool KTextDataFileParser::SkipBlockComment(bool sameLineOnly) {
  m_pos += 2;  // past the opener
  bool laterLine = false;
  for (;;) {
    size_t found = m_line.find("*/", m_pos);
    if (found != std::string::npos) {
      IsBlockCommentEnd(found, m_pos);
      // Keeps the tail of the comment out of the text that ParseHeadingLine takes from this line.
      if (laterLine) m_contentStart = m_pos;
      return !(sameLineOnly && laterLine);
    }
    // A comment still open at the end of the file simply ends the tokens; it is not an error.
    if (!ReadLine()) return false;
    laterLine = true;
  }
}

// Finds how far the line may be skipped. If a block comment opened here runs on to later lines,
// the result is its opener, so that SkipToToken still sees it and skips the lines it covers.
size_t KTextDataFileParser::RestOfLineEnd(size_t from) const {
  bool quoted = false;
  for (size_t p = from; p < m_line.size(); ++p) {
    char c = m_line[p];
    if (quoted) {
      // The character behind a backslash is passed over, so an escaped quote does not end the
      // quoted part.
      if (c == '\\')
        ++p;
      else if (c == '"')
        quoted = false;
    } else if (c == '"') {
      quoted = true;
    } else if (IsLineComment(p)) {
      return m_line.size();
    } else if (IsBlockCommentStart(p)) {
      size_t end = m_line.find("*/", p + 2);
      if (end == std::string::npos) return p;  // spans lines
      // The loop's own increment then steps over the slash of the closer.
      p = end + 1;
    }
  }
  return m_line.size();
}

// Copies the line without its comments, starting at m_contentStart. Quoted parts are copied as
// they are, comment characters and escapes included.
bool KTextDataFileParser::GetLineText(std::string& text) {
  text.clear();
  bool quoted = false;
  const size_t n = m_line.size();
  for (size_t p = m_contentStart; p < n; ++p) {
    char c = m_line[p];
    if (quoted) {
      text += c;
      if (c == '\\' && p + 1 < n)
        text += m_line[++p];
      else if (c == '"')
        quoted = false;
      continue;
    }
    if (c == '"') {
      quoted = true;
    } else if (IsLineComment(p)) {
      break;
    } else if (IsBlockCommentStart(p)) {
      size_t end = m_line.find("*/", p + 2);
      if (end == std::string::npos) break;
      text += ' ';
      p = end + 1;
      continue;
    }
    text += c;
  }
  return true;
}

void KTextDataFileParser::SkipRestOfLine() {
  // Tokens pushed back were read from the text being dropped and must not come back.
  m_pushed.clear();
  m_pos = RestOfLineEnd(m_pos);
}

void KTextDataFileParser::StopReading() {
  // The flag is tested by ReadLine and GetNextToken, so clearing the buffers below cannot cause
  // another read.
  m_stopped = true;
  m_pushed.clear();
  m_line.clear();
  m_pos = 0;
  if (m_stream) {
    // seekg does nothing while the stream is in a failed state, so the state is cleared first.
    m_stream->clear();
    m_stream->seekg(0, std::ios::end);
  }
}

// --- tokens ---

bool KTextDataFileParser::SkipToToken(bool sameLineOnly) {
  for (;;) {
    const size_t n = m_line.size();
    while (m_pos < n && IsSpace(m_line[m_pos])) ++m_pos;
    // A comment can be followed by blanks, another comment or the line end, so the loop starts
    // over after skipping one.
    if (IsBlockCommentStart(m_pos)) {
      if (!SkipBlockComment(sameLineOnly)) return false;
      continue;
    }
    if (m_pos >= n || IsLineComment(m_pos)) {
      // Within one line the end of text means no token; otherwise the next line is tried until the
      // file ends.
      if (sameLineOnly || !ReadLine()) return false;
      continue;
    }
    return true;
  }
}

// The token keeps its outer quotes and backslashes. That is the form the writer's QuotedValue
// takes without quoting it twice, so a text property can be read and written back unchanged.
void KTextDataFileParser::ReadQuoted(KDataFileToken& token) {
  token.kind = KDataFileToken::TK_Text;
  token.text = "\"";
  ++m_pos;
  for (;;) {
    const size_t n = m_line.size();
    while (m_pos < n) {
      char c = m_line[m_pos++];
      token.text += c;
      if (c == '\\' && m_pos < n) {
        token.text += m_line[m_pos++];
      } else if (c == '"') {
        return;
      }
    }
    // A quoted text may run over several lines, and each line break becomes a line feed in the
    // token.
    token.text += '\n';
    if (!ReadLine()) {
      // At the end of the file the missing closing quote is supplied, so the token still has both.
      token.text += '"';
      return;
    }
  }
}

// Returns false without moving m_pos when the text is not a number, and GetNextToken then reads it
// as a word or sign.
bool KTextDataFileParser::ReadNumber(KDataFileToken& token) {
  const char* s = m_line.c_str() + m_pos;
  const char* digits = s + ((*s == '+' || *s == '-') ? 1 : 0);
  char* end = nullptr;
  double value;
  // Hexadecimal integers such as 0x1F (31) are read with their sign by strtol; a digit must follow
  // the x.
  if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X') &&
      std::isxdigit(static_cast<unsigned char>(digits[2]))) {
    value = static_cast<double>(std::strtol(s, &end, 16));
  } else {
    // Decimal numbers take the fast path: std::from_chars gives the same
    // correctly rounded value as strtod. Words (inf, nan), hexadecimal
    // floats and values out of range are left to strtod.
    const char* last = m_line.c_str() + m_line.size();
    // Starts as an error, so text that does not begin with a digit or point goes straight to
    // strtod.
    std::from_chars_result r{digits, std::errc::invalid_argument};
    if (*digits == '.' || (*digits >= '0' && *digits <= '9'))
      r = std::from_chars(digits, last, value);
    // from_chars would read only the 0 of a hexadecimal prefix and leave the x behind, so such
    // text goes to strtod instead.
    if (r.ec == std::errc() &&
        !(digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))) {
      // The fast path began behind the sign, because from_chars does not accept a plus, and so the
      // minus is applied here.
      if (*s == '-') value = -value;
      end = const_cast<char*>(r.ptr);
    } else {
      value = std::strtod(s, &end);
      if (end == s) return false;
      // "inf" and "nan" are numbers only as whole words ("Info" is a name).
      if (IsAlpha(*digits) && IsNameChar(*end)) return false;
    }
  }
  token.text.assign(s, static_cast<size_t>(end - s));
  token.realValue = value;
  // The value decides and not the spelling: 1e3 and 3.0 count as integers, so NROWS=1e3 is valid.
  // Infinity fails the range test and NaN the first comparison, which makes both real.
  if (value == std::floor(value) && value >= -2147483648.0 &&
      value <= 2147483647.0) {
    token.kind = KDataFileToken::TK_Integer;
    token.intValue = static_cast<int32_t>(value);
  } else {
    token.kind = KDataFileToken::TK_Real;
    token.intValue = 0;
  }
  m_pos += static_cast<size_t>(end - s);
  const size_t n = m_line.size();
  while (m_pos < n && IsSpace(m_line[m_pos])) ++m_pos;
  // One comma behind a number is taken as a separator, so "1, 2" gives two numbers.
  if (m_pos < n && m_line[m_pos] == ',') ++m_pos;
  return true;
}

bool KTextDataFileParser::GetNextToken(KDataFileToken& token, bool sameLineOnly,
                                       bool unitsAllowed) {
  // Pushed-back tokens come first, the last one pushed being the first returned. Their line and
  // index become current again, so that same-line requests refer to the right line.
  if (!m_pushed.empty()) {
    token = std::move(m_pushed.back());
    m_pushed.pop_back();
    m_lastLine = token.line;
    m_lastIndex = token.index;
    return true;
  }
  if (m_stopped) return false;
  // When a comment has already carried the reader past the last token's line, nothing is left on
  // that line.
  if (sameLineOnly && m_lineNumber != m_lastLine) return false;
  if (!SkipToToken(sameLineOnly)) return false;

  const uint32_t line = m_lineNumber;
  token.intValue = 0;
  token.realValue = 0.0;
  if (m_line[m_pos] == '"') {
    ReadQuoted(token);
  } else if (!ReadNumber(token)) {
    token.kind = KDataFileToken::TK_Text;
    const char* s = m_line.c_str() + m_pos;
    const char* end = nullptr;
    UnitType type;
    UnitMult mult;
    // Unit text is tried only on request, because a word such as m could just as well be a tag or
    // column name.
    if (unitsAllowed && ParseUnitText(s, &end, type, &mult) && end > s) {
      token.text.assign(s, end);
      m_pos += static_cast<size_t>(end - s);
    } else {
      size_t start = m_pos;
      const size_t n = m_line.size();
      // A run of equals signs forms one token, so == is not taken as the = that GetTagValue
      // expects.
      if (m_line[m_pos] == '=') {
        while (m_pos < n && m_line[m_pos] == '=') ++m_pos;
      } else {
        // At least one character is taken even if it cannot be part of a name, so a stray sign
        // becomes a token and reading moves on.
        ++m_pos;
        while (m_pos < n && IsNameChar(m_line[m_pos])) ++m_pos;
      }
      token.text.assign(m_line, start, m_pos - start);
    }
  }
  token.line = line;
  // Tokens are numbered from 1 within their line; ProcessToken uses index 1 to recognize the start
  // of a row.
  token.index = line == m_lastLine ? m_lastIndex + 1 : 1;
  token.prevLine = m_lastLine;
  token.prevIndex = m_lastIndex;
  m_lastLine = token.line;
  m_lastIndex = token.index;
  return true;
}

// To return several tokens, push them in reverse order of reading.
void KTextDataFileParser::PushBackToken(const KDataFileToken& token) {
  m_pushed.push_back(token);
  m_lastLine = token.line;
  m_lastIndex = token.index;
}

// --- processing ---

void KTextDataFileParser::ProcessToken(const KDataFileToken& token) {
  if (token.IsNumber()) {
    // Outside data a number must be first on its line to start a block. Inside data it may stand
    // anywhere, so a row can run over several lines.
    if (m_inData || token.index == 1)
      ProcessValue(token);
    else
      HandleUnrecognized(token);
    return;
  }
  // The block is closed before the tag is processed, so a tag that follows data belongs to the new
  // block.
  if (m_inData) EndDataBlock();
  if (!ProcessTag(token)) HandleUnrecognized(token);
}

bool KTextDataFileParser::GetTagValue(KDataFileToken& value, bool realValued,
                                      int32_t unitType, bool anyUnit) {
  KDataFileToken equals;
  if (!GetNextToken(equals, true, false)) return false;
  if (equals.kind != KDataFileToken::TK_Text || equals.text != "=") {
    // Without an equals sign the word is not a tag here. The token goes back, and the caller can
    // try the word as a heading.
    PushBackToken(equals);
    return false;
  }
  if (!GetNextToken(value, true, false)) {
    PushBackToken(equals);
    // An equals sign commits the line to being a tag, so a missing value ends the parse.
    Error("Value expected after '='");
  }
  // Tags without a unit skip this step unless `anyUnit` is set, and the word behind their value is
  // read as the next token.
  if (realValued && value.IsNumber() && (anyUnit || unitType != UT_Begin)) {
    KDataFileToken unit;
    if (GetNextToken(unit, true, true)) {
      UnitMult mult;
      if (unit.kind == KDataFileToken::TK_Text &&
          FindMultiplier(unit.text, mult)) {
        // CTRFRQ=2.4 G becomes 2.4e9. The result is marked real even if it is a whole number.
        value.realValue = ApplyMultiplier(
            value.realValue, mult,
            anyUnit ? UT_Scalar : static_cast<UnitType>(unitType));
        value.kind = KDataFileToken::TK_Real;
      } else {
        // The word was not a multiplier and may be the next tag on the line.
        PushBackToken(unit);
      }
    }
  }
  return true;
}

// False means only that no = followed the name. A bad value gives a warning, drops the rest of the
// line and returns true, so the tag counts as handled and the previous setting stays.
bool KTextDataFileParser::ApplyTag(const TagDef& tag,
                                   const KDataFileToken& token) {
  const bool integer = tag.set == nullptr;
  KDataFileToken value;
  if (!GetTagValue(value, !integer, tag.unit, false)) {
    Warning(Format("Value for %s not found", token.text));
    return false;
  }
  if (integer ? value.kind != KDataFileToken::TK_Integer : !value.IsNumber()) {
    Warning(Format(integer ? "Value for %s not integer, ignoring rest of line"
                           : "Value for %s not real number, ignoring rest of "
                             "line",
                   token.text));
    SkipRestOfLine();
    ResetHeadingLines();
    return true;
  }
  double v = value.realValue;
  // Written as a negated comparison so that NaN is rejected as well.
  if ((tag.check == TagDef::kPositive && !(v > 0.0)) ||
      (tag.check == TagDef::kNonNegative && !(v >= 0.0))) {
    Warning(Format(tag.check == TagDef::kPositive
                       ? "Value for %s is <= 0.0, ignoring rest of line"
                       : "Value for %s is < 0.0, ignoring rest of line",
                   token.text));
    SkipRestOfLine();
    ResetHeadingLines();
    return true;
  }
  if (integer) {
    if (std::string(tag.name) == "NROWS") {
      m_info->SetRowCount(value.intValue);
    } else {
      // Too many columns is an error and not a warning. A count of 0 or less passes, but has the
      // effect of no NCOLS, since later tests ask for m_nCols > 0.
      if (value.intValue > kMaxColumns) {
        std::string text;
        FormatString(text, "Value for %s is too large (at most %d columns)",
                     token.text.c_str(), kMaxColumns);
        Error(text);
      }
      // The count stays in force for the blocks that follow, as EndDataBlock does not reset it.
      m_nCols = value.intValue;
    }
  } else {
    // Inverted before the comparison below, which works on time steps: 1e6 becomes 1e-6.
    if (tag.set == &Info::SetTimeStep && std::string(tag.name) == "SMPFRQ")
      v = 1.0 / v;
    if (tag.replaceMessage) {
      double old = (m_info->*tag.get)();
      // Giving the same value again, even once as TSTEP and once as SMPFRQ, is not meant to warn;
      // only a differing value does.
      if (old != kUnsetValue && !ApproxEqual(v, old, 0.0)) {
        std::string text;
        FormatString(text, tag.replaceMessage, old);
        Warning(text);
      }
    }
    (m_info->*tag.set)(v);
  }
  ResetHeadingLines();
  return true;
}

// Accepts any NAME=value that is not in the table. The key is stored in upper case, so later
// spellings in other case replace it, and numbers and texts go to separate maps. GAIN=3 k is
// stored as 3000.
bool KTextDataFileParser::ProcessFreeProperty(const KDataFileToken& token) {
  KDataFileToken value;
  if (!GetTagValue(value, true, UT_Scalar, true)) return false;
  std::string key = Upper(token.text);
  KDataFileInfo::DataBlock& block = m_info->CurrentBlock();
  if (value.IsNumber())
    block.NumericProperties()[key] = value.realValue;
  else
    block.StringProperties()[key] = value.text;
  ResetHeadingLines();
  return true;
}

bool KTextDataFileParser::ProcessTag(const KDataFileToken& token) {
  if (token.kind != KDataFileToken::TK_Text) return false;
  // A longer word cannot be a known tag and goes directly to the free properties.
  if (token.text.size() < kTagBuffer) {
    std::string upper = Upper(token.text);
    for (const TagDef& tag : kTags)
      if (upper == tag.name) return ApplyTag(tag, token);
  }
  return ProcessFreeProperty(token);
}

// The last resort for a token: text may still begin a heading line, and a number in the wrong
// place is an error at once.
void KTextDataFileParser::HandleUnrecognized(const KDataFileToken& token) {
  if (token.kind == KDataFileToken::TK_Text && HandleColumnHeading(token))
    return;
  Error(Format("Unrecognized text: '%s'", token.text));
}

bool KTextDataFileParser::HandleColumnHeading(const KDataFileToken& token) {
  return ParseHeadingLine(token);
}

void KTextDataFileParser::ResetHeadingLines() { m_columnInfo.clear(); }

// Null when there are no columns or the cursor is past them; ProcessValue checks for this.
KTextDataFileParser::ColumnEntry* KTextDataFileParser::CurrentValueColumn() {
  return m_cursor < m_valueColumns.size() ? &m_valueColumns[m_cursor] : nullptr;
}

// --- headings ---

namespace {
/// True when the first word of `line` is a number as a whole.
bool BeginsWithNumber(const std::string& line) {
  const size_t start = line.find_first_not_of(" \t");
  if (start == std::string::npos) return false;
  const size_t end = line.find_first_of(" \t", start);
  // With no blank behind the word `end` is npos, and substr then runs to the end of the line.
  const std::string word = line.substr(start, end - start);
  char* stop = nullptr;
  std::strtod(word.c_str(), &stop);
  return stop != word.c_str() && *stop == 0;
}
}  // namespace

// Works on the text of the whole line and not on tokens, since the tokenizer would split
// name(type,units). On success it creates the columns, points m_valueColumns at them and starts
// the data of the block.
bool KTextDataFileParser::ParseHeadingLine(const KDataFileToken& token) {
  std::string text;
  GetLineText(text);
  const size_t n = text.size();
  size_t p = 0;
  // Text on a line that begins with a value: most likely a value that is
  // not a number on a data row, which the heading message would not
  // explain.
  if (token.index > 1 && BeginsWithNumber(text))
    FormatString(m_errorHint,
                 "('%s' follows values on line %u: is it a value that is not "
                 "a number?)",
                 token.text.c_str(), token.line);
  auto skipSpace = [&] {
    while (p < n && IsSpace(text[p])) ++p;
  };
  skipSpace();
  // Headings and NCOLS both fix the number of columns, so a file may use only one of them.
  if (m_nCols > 0 && p < n)
    Error("Column headings cannot be specified if NCOLS is specified");

  static const char kExpected[] =
      "Column heading expected, must be in name(type,units) format";
  KDataFileInfo::DataBlock& block = m_info->CurrentBlock();
  KDataFileInfo::ColumnList& columns = block.Columns();
  std::vector<ColumnEntry> entries;
  // Blanks are skipped before each test, so trailing ones do not start another column. Each pass
  // either uses up text or raises an error, so the loop ends.
  while (skipSpace(), p < n) {
    KDataColInfo col;
    col.dataType = DCT_Real;
    if (text[p] == '"') {  // a quoted name may hold any character
      ++p;
      while (p < n && text[p] != '"') {
        // Undoes the backslash that the writer's ColumnHeading puts before quotes and backslashes.
        if (text[p] == '\\' && p + 1 < n) ++p;
        col.name += text[p++];
      }
      if (p >= n) Error(kExpected);
      ++p;
    } else {
      while (p < n && IsNameChar(text[p])) col.name += text[p++];
    }
    if (p < n && text[p] == '(') {
      ++p;
      skipSpace();
      std::string type;
      while (p < n && IsAlpha(text[p])) type += text[p++];
      type = Upper(type);
      if (type == "RE" || type == "I") {
        col.format = DCF_Re;
      } else if (type == "IM" || type == "Q") {
        col.format = DCF_Im;
      } else if (type == "MAG") {
        col.format = DCF_Mag;
      } else if (type == "PHS") {
        col.format = DCF_Phs;
        // A phase column is an angle by default; units given after the comma replace this.
        col.unitType = DFU_Angle;
      } else if (type == "SCALAR") {
        col.format = DCF_Scalar;
      } else if (!type.empty()) {
        Error("Column heading type must be RE,IM,I,Q,MAG,PHS,SCALAR or empty");
      }
      col.hasFormat = col.format != DCF_None;
      skipSpace();
      if (p < n && text[p] == ',') {
        ++p;
        skipSpace();
        // Nothing between the comma and the parenthesis is allowed, as in (Re,), which the writer
        // produces for a column without units.
        if (p < n && text[p] != ')') {
          const char* start = text.c_str() + p;
          const char* end = nullptr;
          UnitType ut;
          UnitMult um = UMT_None;
          if (!ParseUnitText(start, &end, ut, &um) || !end)
            Error(
                "Column heading units must be SI units or dBm, dBw, Deg, or "
                "Rad");
          p += static_cast<size_t>(end - start);
          col.unitType = DataFileUnitCode(ut);
          col.unitMult = um;
          skipSpace();
        }
      }
      if (p >= n || text[p] != ')') Error(kExpected);
      ++p;
    } else if (p < n && !IsSpace(text[p])) {
      Error(kExpected);
    }
    col.isDb = col.unitType == DFU_Voltage &&
               (col.unitMult == UMT_dbm || col.unitMult == UMT_dbw);
    entries.push_back(ColumnEntry{std::move(col), nullptr});
  }
  // The hint belonged to an error on this line. The line has now been read as headings, so a later
  // error must not carry it.
  m_errorHint.clear();
  // Discard the rest of the line; a block comment that goes on past it is
  // skipped as usual.
  m_pushed.clear();
  // Skipping starts at the beginning of the content, because the heading was read from there and
  // m_pos stands only behind its first token.
  m_pos = RestOfLineEnd(m_contentStart);
  if (entries.empty()) return false;

  CountColumns(entries.size());
  const int32_t rows = block.RowCount();
  for (ColumnEntry& e : entries) {
    columns.push_back(e.info);
    if (rows >= 1)
      columns.back().realValues.reserve(
          static_cast<size_t>(std::min(rows, kMaxReservedRows)));
    // The pointer is kept while more columns are appended, so ColumnList has to keep its elements
    // in place as it grows.
    e.pDataColInfo = &columns.back();
    m_valueColumns.push_back(std::move(e));
  }
  m_cursor = 0;
  m_columnInfo.clear();
  // The next number is now a value of the first column, even if it is not first on its line.
  m_inData = true;
  return true;
}

// --- values ---

bool KTextDataFileParser::SetupValueColumns(const KDataFileToken* firstValue) {
  // Chooses the column count of a block without headings: NCOLS if given, else for a first block
  // the number of values on its first line. A later block leaves m_columnInfo empty, which tells
  // CreateBlockColumns to take over the previous columns.
  m_columnInfo.clear();
  if (m_nCols > 0) {
    m_columnInfo.resize(static_cast<size_t>(m_nCols));
  } else if (firstValue && m_valueColumns.empty() &&
             (m_info->BlockCount() == 1 || m_prevValueColumns.empty())) {
    // One column per token on the rest of the first value's line.
    std::vector<KDataFileToken> ahead;
    KDataFileToken token;
    while (GetNextToken(token, true, false)) ahead.push_back(token);
    // Returned in reverse so that they are read again in file order. For "1 2 3" the first value
    // is already in hand, 3 and 2 are pushed, and 2 comes next.
    for (auto it = ahead.rbegin(); it != ahead.rend(); ++it) PushBackToken(*it);
    // The added one is the first value itself, which was read before the look ahead.
    m_columnInfo.resize(ahead.size() + 1);
  }
  CreateBlockColumns();
  m_cursor = 0;
  m_columnInfo.clear();
  return true;
}

void KTextDataFileParser::CreateBlockColumns() {
  KDataFileInfo::DataBlock& block = m_info->CurrentBlock();
  KDataFileInfo::ColumnList& columns = block.Columns();
  columns.clear();
  m_valueColumns.clear();
  // An empty m_columnInfo in a later block is the sign to inherit. In the first block it leaves
  // the block without columns.
  const bool inherit = m_info->BlockCount() > 1 && m_columnInfo.empty();
  CountColumns(inherit ? m_prevValueColumns.size() : m_columnInfo.size());
  if (inherit) {
    // A block without headings of its own takes the previous block's.
    for (const ColumnEntry& prev : m_prevValueColumns) {
      // The live column is preferred over the copy in the entry. It belongs to the previous block,
      // which must therefore still exist at this point.
      const KDataColInfo& src =
          prev.pDataColInfo ? *prev.pDataColInfo : prev.info;
      columns.push_back(src.Description());
      m_valueColumns.push_back(ColumnEntry{prev.info, &columns.back()});
    }
  } else {
    for (const ColumnEntry& e : m_columnInfo) {
      KDataColInfo col;
      col.name = e.info.name;
      col.dataType = DCT_Real;
      columns.push_back(std::move(col));
      m_valueColumns.push_back(ColumnEntry{e.info, &columns.back()});
    }
  }
  const int32_t rows = block.RowCount();
  if (rows >= 1)
    for (KDataColInfo& c : columns)
      c.realValues.reserve(
          static_cast<size_t>(std::min(rows, kMaxReservedRows)));
}

// Values fill the columns in turn. With three columns the fourth value is the second of column
// one, whether or not a new line began.
void KTextDataFileParser::ProcessValue(const KDataFileToken& token) {
  if (m_valueColumns.empty()) {
    if (!SetupValueColumns(&token)) return;
    // Without a column there is nowhere to put values, so the rest of the file is not read.
    if (m_info->CurrentBlock().ColumnCount() == 0) {
      StopReading();
      return;
    }
    m_inData = true;
  }
  ColumnEntry* entry = CurrentValueColumn();
  if (!entry || !entry->PDataColInfo()) {
    ZOL_ASSERT_CF(entry && entry->PDataColInfo());
    return;
  }
  KDataColInfo& col = *entry->PDataColInfo();
  col.realValues.push_back(token.realValue);
  // A full row is complete when the cursor wraps. The column just filled is the last one, so its
  // length is the number of finished rows.
  if (++m_cursor >= m_valueColumns.size()) {
    m_cursor = 0;
    const int32_t rows = m_info->CurrentBlock().RowCount();
    // Reaching NROWS ends the whole parse, so text behind that row, further blocks included, is
    // not read.
    if (rows >= 1 && col.realValues.size() >= static_cast<size_t>(rows))
      StopReading();
  }
}

// Returns false and changes nothing unless data is being read. Otherwise the block is trimmed
// while it is still the current one, and only then is a new one added.
bool KTextDataFileParser::EndDataBlock() {
  if (!m_inData) return false;
  TruncateColumns();
  m_inData = false;
  // The old columns are kept in case the next block has no headings. The clear that follows is
  // needed because a moved-from vector has no guaranteed content.
  m_prevValueColumns = std::move(m_valueColumns);
  m_valueColumns.clear();
  m_cursor = 0;
  m_info->AddBlock();
  return true;
}

// A file may end or change block in the middle of a row. All columns are cut to the shortest one
// that has values, so lengths 5, 4 and 4 become 4 rows, and the incomplete row is dropped.
void KTextDataFileParser::TruncateColumns() {
  KDataFileInfo::DataBlock& block = m_info->CurrentBlock();
  size_t shortest = 0;
  bool any = false;
  for (const KDataColInfo& c : block.Columns()) {
    // Empty columns are ignored; otherwise one of them would cut all the others to nothing.
    if (c.Size() == 0) continue;
    shortest = any ? std::min(shortest, c.Size()) : c.Size();
    any = true;
  }
  // Replaces the count declared by NROWS with the real one, which is 0 for a block without values.
  block.SetRowCount(static_cast<int32_t>(shortest));
  for (KDataColInfo& c : block.Columns()) {
    if (c.realValues.size() > shortest) c.realValues.resize(shortest);
    if (c.complexValues.size() > shortest) c.complexValues.resize(shortest);
  }
}

// The last block is not followed by text that would end it, so it is trimmed here.
void KTextDataFileParser::FinishParse() { TruncateColumns(); }
