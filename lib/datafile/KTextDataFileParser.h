//===- KTextDataFileParser.h - Parses text data files -----------*- C++ -*-===//
//
// Grammar of a text data file, line by line:
//   comments    ! ... | # ... | // ... to the end of the line; /* ... */
//               anywhere, also across lines
//   tags        NAME = value [multiplier]   (NROWS, NCOLS, TSTEP, SMPFRQ,
//               CTRFRQ, MEASFRQ, SMPRATE or SMPSYM, T0, Z0); several may
//               share a line
//   properties  NAME = number [multiplier] | NAME = text
//   headings    name(type,units) name(type,units) ...
//   values      numbers filling the columns row by row
// A text token after values starts a new block. Errors end the parse with
// the line of the last token appended; warnings are collected.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <istream>
#include <stdexcept>
#include <string>
#include <vector>

#include "datafile/KDataFileInfo.h"

/// One lexical item.
struct KDataFileToken {
  enum Kind : int32_t { TK_Text = 0, TK_Integer = 1, TK_Real = 2 };
  int32_t kind = TK_Text;
  std::string text;  // as written; a quoted string keeps its quotes
  int32_t intValue = 0;
  double realValue = 0.0;  // kinds 1 and 2
  uint32_t line = 0;       // 1-based
  uint32_t index = 0;      // 1-based position among the line's tokens
  uint32_t prevLine = 0;
  uint32_t prevIndex = 0;

  bool IsNumber() const { return kind != TK_Text; }
};

/// A parse error: the message without its line suffix.
class TDataFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class KTextDataFileParser {
 public:
  /// A value column and the block column that receives its values.
  struct ColumnEntry {
    KDataColInfo info;
    KDataColInfo* pDataColInfo = nullptr;
    KDataColInfo* PDataColInfo() const { return pDataColInfo; }
  };

  KTextDataFileParser();
  virtual ~KTextDataFileParser();
  KTextDataFileParser(const KTextDataFileParser&) = delete;
  KTextDataFileParser& operator=(const KTextDataFileParser&) = delete;

  /// Parses `stream` into `info`'s current block and the blocks after it.
  /// False with `errorText` on an error; the current block's columns are
  /// then the caller's again. Warnings go to `warningText` when given.
  virtual bool Parse(const std::string& fileName, std::istream& stream,
                     KDataFileInfo& info, std::string& errorText,
                     std::string* warningText);

  std::istream* PStream() const { return m_stream; }

 public:
  struct TagDef;

 protected:
  virtual bool GetNextToken(KDataFileToken& token, bool sameLineOnly,
                            bool unitsAllowed);
  virtual void PushBackToken(const KDataFileToken& token);
  virtual bool GetLineText(std::string& text);
  virtual bool IsBlockCommentStart(size_t pos) const;
  virtual bool IsBlockCommentEnd(size_t pos, size_t& after) const;
  virtual bool SkipBlockComment(bool sameLineOnly);
  virtual bool IsLineComment(size_t pos) const;
  virtual bool EndDataBlock();
  virtual void TruncateColumns();
  virtual void FinishParse();
  virtual void ProcessToken(const KDataFileToken& token);
  virtual bool ProcessTag(const KDataFileToken& token);
  virtual void ProcessValue(const KDataFileToken& token);
  virtual void HandleUnrecognized(const KDataFileToken& token);
  virtual bool HandleColumnHeading(const KDataFileToken& token);
  virtual void ResetHeadingLines();
  virtual bool ParseHeadingLine(const KDataFileToken& token);
  virtual bool SetupValueColumns(const KDataFileToken* firstValue);
  virtual void CreateBlockColumns();

  std::vector<ColumnEntry>& ColumnInfoToProcess() { return m_columnInfo; }
  ColumnEntry* CurrentValueColumn();

  /// Raises a parse error.
  [[noreturn]] void Error(const std::string& message) const;
  /// Adds a warning with its line suffix (when warnings are collected).
  void Warning(const std::string& message);

 private:
  void Attach(std::istream* stream);
  void Detach();
  bool ReadLine();
  bool SkipToToken(bool sameLineOnly);
  void ReadQuoted(KDataFileToken& token);
  bool ReadNumber(KDataFileToken& token);
  void SkipRestOfLine();
  /// Where the rest of the line ends: its end, or the opener of a block
  /// comment that continues on later lines.
  size_t RestOfLineEnd(size_t from) const;
  void StopReading();
  std::string LineSuffix() const;
  /// Reads "= value [multiplier]"; false when no '=' follows.
  bool GetTagValue(KDataFileToken& value, bool realValued, int32_t unitKind,
                   bool anyUnit);
  bool ProcessFreeProperty(const KDataFileToken& token);
  bool ApplyTag(const TagDef& tag, const KDataFileToken& token);
  /// Counts columns about to be created; too many raise an error.
  void CountColumns(size_t n);

  std::istream* m_stream = nullptr;
  std::string m_line;
  /// A line of its own that follows the error text, or "".
  std::string m_errorHint;
  size_t m_pos = 0;
  size_t m_contentStart = 0;  // past a block comment from earlier lines
  uint32_t m_lineNumber = 0;
  uint32_t m_lastLine = 0;
  uint32_t m_lastIndex = 0;
  bool m_inData = false;
  bool m_stopped = false;
  std::vector<KDataFileToken> m_pushed;
  int32_t m_nCols = 0;
  std::vector<ColumnEntry> m_columnInfo;
  std::vector<ColumnEntry> m_valueColumns;
  size_t m_cursor = 0;
  std::vector<ColumnEntry> m_prevValueColumns;
  KDataFileInfo* m_info = nullptr;
  KDataFileInfo::ColumnList m_savedColumns;
  std::string* m_warnings = nullptr;
  size_t m_totalColumns = 0;
};
