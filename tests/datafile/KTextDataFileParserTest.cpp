//===- KTextDataFileParserTest.cpp - Text data file grammar and messages --===//
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "datafile/KTextDataFileParser.h"
#include "datafile/KTextDataFileReader.h"

namespace {

// The macro must expand to a string literal, since it is joined to the folder name at compile
// time. The trailing slash lets tests append a bare file name, and the reader test also passes the
// folder itself as a path that cannot be read.
const std::string kDataDir = ZOL_TEST_DATA_DIR "/datafile/data/parser/";

// Starts out as a failure with no text. Warnings are kept apart from the error because a parse can
// succeed and still warn.
struct ParseResult {
  bool ok = false;
  std::string error;
  std::string warnings;
};

// Parses from memory. The caller owns info, so a test can fill it before the parse and inspect it
// after a failure. With the default empty file name, messages end in "in the data file." instead
// of "in file: " and a path.
ParseResult ParseText(const std::string& text, KDataFileInfo& info,
                      const std::string& fileName = "") {
  std::istringstream in(text);
  KTextDataFileParser parser;
  ParseResult r;
  r.ok = parser.Parse(fileName, in, info, r.error, &r.warnings);
  return r;
}

// Returns a copy to compare with a V literal. Neither index is checked here, so a case whose shape
// could be wrong asserts the block or column count first.
std::vector<double> Values(KDataFileInfo& info, int block, int col) {
  return info.Block(block)->Column(col)->realValues;
}

using V = std::vector<double>;

// Files that parse: what each must hold.
TEST(TextDataFileParser, GrammarFillsBlocksColumnsAndProperties) {
  // One row of the table: the input text and a check that runs on the filled info once the parse
  // has succeeded without warnings.
  struct Case {
    const char* what;
    const char* text;
    std::function<void(KDataFileInfo&)> check;
  };
  const Case cases[] = {
      {"headings with units, values on one line",
       "t(RE,s) v(RE,V)\n0 1 1e-9 2\n",
       [](KDataFileInfo& f) {
         // A failed ASSERT inside a check returns from the lambda only, so the loop below still
         // goes on to the next case.
         ASSERT_EQ(f.BlockCount(), 1);
         ASSERT_EQ(f.FirstBlock().ColumnCount(), 2);
         EXPECT_EQ(f.FirstBlock().RowCount(), 2);
         KDataColInfo& t = *f.FirstBlock().Column(0);
         EXPECT_EQ(t.name, "t");
         EXPECT_EQ(t.format, DCF_Re);
         EXPECT_EQ(t.unitType, DFU_Time);
         // unitMult is a code for the unit's prefix, not a factor: a plain unit gives 6, k gives 7
         // and m gives 4. Column values stay as written, so 3 under a heading in mV is stored as
         // 3.
         EXPECT_EQ(t.unitMult, 6);
         EXPECT_EQ(f.FirstBlock().Column(1)->unitType, DFU_Voltage);
         // Numbers are dealt to the columns in turn, whatever the line breaks: 0 goes to t, 1 to
         // v, 1e-9 to t and 2 to v.
         EXPECT_EQ(Values(f, 0, 0), V({0, 1e-9}));
         EXPECT_EQ(Values(f, 0, 1), V({1, 2}));
       }},
      {"a row spread over lines and two rows on one", "t v\n0\n1 1e-9 2 5\n",
       [](KDataFileInfo& f) {
         // t holds 0 1e-9 5 and v 1 2: both are cut to the shortest.
         EXPECT_EQ(Values(f, 0, 0), V({0, 1e-9}));
         EXPECT_EQ(Values(f, 0, 1), V({1, 2}));
         EXPECT_EQ(f.FirstBlock().RowCount(), 2);
       }},
      {"NROWS stops reading", "NROWS = 2\na b\n1 2 3 4 5 6\nTSTEP = 1\n7 8\n",
       [](KDataFileInfo& f) {
         // Two rows of two columns use up 1 2 3 4. The rest is left unread, so 5 6 adds no row and
         // the later TSTEP neither opens a second block nor sets the time step.
         EXPECT_EQ(f.BlockCount(), 1);
         EXPECT_EQ(Values(f, 0, 1), V({2, 4}));
         EXPECT_EQ(f.TimeStep(), kUnsetValue);
       }},
      {"no headings: one column per number on the first line", "1 2 3\n4 5 6\n",
       [](KDataFileInfo& f) {
         ASSERT_EQ(f.FirstBlock().ColumnCount(), 3);
         EXPECT_EQ(f.FirstBlock().Column(2)->name, "");
         EXPECT_EQ(Values(f, 0, 2), V({3, 6}));
       }},
      {"NCOLS without headings", "NCOLS = 2\n1 2 3\n4\n",
       [](KDataFileInfo& f) {
         ASSERT_EQ(f.FirstBlock().ColumnCount(), 2);
         // NCOLS fixes the width at two, so the three numbers on the first line do not make three
         // columns: 1 2 is the first row, and 3 is completed by the 4 on the next line.
         EXPECT_EQ(Values(f, 0, 0), V({1, 3}));
         EXPECT_EQ(Values(f, 0, 1), V({2, 4}));
       }},
      {"tags share a line; multipliers give base units",
       "NROWS = 100 TSTEP = 1 n\nCTRFRQ = 2.5 G MEASFRQ=1k Z0 = 50 T0 = 3 u\n"
       "SMPRATE = 8\n1\n",
       [](KDataFileInfo& f) {
         // Unlike column values, tag values are stored already scaled: 1 n becomes 1e-9. The
         // multiplier may stand apart, as in 2.5 G, or touch the number, as in 1k.
         EXPECT_DOUBLE_EQ(f.TimeStep(), 1e-9);
         EXPECT_DOUBLE_EQ(f.CenterFrequency(), 2.5e9);
         EXPECT_DOUBLE_EQ(f.MeasFrequency(), 1e3);
         EXPECT_EQ(f.Impedance(), 50.0);
         EXPECT_DOUBLE_EQ(f.StartTime(), 3e-6);
         EXPECT_EQ(f.SamplesPerSymbol(), 8.0);
         EXPECT_EQ(f.FirstBlock().RowCount(), 1);  // fewer rows than NROWS
       }},
      {"SMPFRQ sets the time step", "SMPFRQ = 4 M\n",
       [](KDataFileInfo& f) { EXPECT_DOUBLE_EQ(f.TimeStep(), 0.25e-6); }},
      {"SMPSYM, as the writer writes it, is the samples per symbol too",
       "smpsym = 4\n1\n",
       [](KDataFileInfo& f) { EXPECT_EQ(f.SamplesPerSymbol(), 4.0); }},
      {"free properties",
       "GAIN = 3 k\nLabel = abc\nNote = \"a b\"\nP = 0 dBm\n",
       [](KDataFileInfo& f) {
         auto& num = f.FirstBlock().NumericProperties();
         auto& txt = f.FirstBlock().StringProperties();
         // Property names are stored in upper case, so Label is found under LABEL. A quoted value
         // keeps its quotes, while a number is scaled by its multiplier: 3 k gives 3000.
         EXPECT_EQ(num.at("GAIN"), 3000.0);
         EXPECT_EQ(txt.at("LABEL"), "abc");
         EXPECT_EQ(txt.at("NOTE"), "\"a b\"");
         // 0 dBm = 10^((0 - 30) / 10) W.
         EXPECT_DOUBLE_EQ(num.at("P"), 1e-3);
       }},
      {"comments of every kind",
       "! bang\n# hash\n// slashes\n/* a block\n comment */ a /* x */ b ! c\n"
       "1 /* 9 */ 2 # 3\n3 4 // 5\n",
       [](KDataFileInfo& f) {
         ASSERT_EQ(f.FirstBlock().ColumnCount(), 2);
         EXPECT_EQ(f.FirstBlock().Column(1)->name, "b");
         // The commented 9, 3 and 5 must not count as values. What remains is 1 2 and 3 4, so b
         // holds 2 and 4.
         EXPECT_EQ(Values(f, 0, 1), V({2, 4}));
       }},
      {"hex and integral reals; commas separate", "0x1F, 1e3, -2.5\n",
       [](KDataFileInfo& f) {
         ASSERT_EQ(f.FirstBlock().ColumnCount(), 3);
         EXPECT_EQ(Values(f, 0, 0), V({31}));
         EXPECT_EQ(Values(f, 0, 1), V({1000}));
         EXPECT_EQ(Values(f, 0, 2), V({-2.5}));
       }},
      {"a tag after data starts a block that inherits the headings",
       "a(RE,mV) b(IM,mV)\n1 2\nTSTEP = 2\n3 4\n5 6\n",
       [](KDataFileInfo& f) {
         ASSERT_EQ(f.BlockCount(), 2);
         // Only 1 2 comes before the tag. The rows after it belong to the second block, which
         // takes over names, formats and units without repeating the heading line.
         EXPECT_EQ(f.FirstBlock().RowCount(), 1);
         KDataFileInfo::DataBlock& b = *f.Block(1);
         ASSERT_EQ(b.ColumnCount(), 2);
         EXPECT_EQ(b.Column(1)->name, "b");
         EXPECT_EQ(b.Column(1)->unitMult, 4);  // m
         EXPECT_EQ(Values(f, 1, 0), V({3, 5}));
         // With two blocks the tag is a property of its own block.
         EXPECT_EQ(b.NumericProperties().at("_TSTEP"), 2.0);
         EXPECT_EQ(f.FileTimeStep(), kUnsetValue);
       }},
      {"a tag right after a heading line starts a new block",
       "a b\nTSTEP = 1\nc(PHS,Deg)\n90\n",
       [](KDataFileInfo& f) {
         // The heading line alone is enough for the tag to close the block, which keeps its two
         // columns and no rows. The new heading then replaces the inherited ones, so c is column 0
         // of the second block.
         ASSERT_EQ(f.BlockCount(), 2);
         EXPECT_EQ(f.FirstBlock().ColumnCount(), 2);
         EXPECT_EQ(f.FirstBlock().RowCount(), 0);
         KDataColInfo& c = *f.Block(1)->Column(0);
         EXPECT_EQ(c.format, DCF_Phs);
         EXPECT_EQ(c.unitType, DFU_Angle);
         EXPECT_EQ(c.unitMult, 19);  // Deg
       }},
      {"heading types and units",
       "a(I) b( q , kHz ) c(MAG,dBV)d(scalar) e() (RE)\n",
       [](KDataFileInfo& f) {
         KDataFileInfo::DataBlock& b = f.FirstBlock();
         ASSERT_EQ(b.ColumnCount(), 6);
         EXPECT_EQ(b.Column(0)->format, DCF_Re);
         EXPECT_EQ(b.Column(1)->format, DCF_Im);
         EXPECT_EQ(b.Column(1)->unitType, DFU_Frequency);
         EXPECT_EQ(b.Column(1)->unitMult, 7);
         EXPECT_EQ(b.Column(2)->format, DCF_Mag);
         EXPECT_EQ(b.Column(2)->unitType, DFU_Voltage);
         EXPECT_EQ(b.Column(2)->isDb, 1);
         EXPECT_EQ(b.Column(3)->format, DCF_Scalar);
         // Empty parentheses are accepted, but they leave the format unset, which hasFormat tells
         // apart from a format that was given.
         EXPECT_EQ(b.Column(4)->format, DCF_None);
         EXPECT_FALSE(b.Column(4)->hasFormat);
         EXPECT_EQ(b.Column(5)->name, "");
       }},
      {"quoted heading names", "\"my col\"(RE,V) \"#1\"()\n1 2\n",
       [](KDataFileInfo& f) {
         ASSERT_EQ(f.FirstBlock().ColumnCount(), 2);
         EXPECT_EQ(f.FirstBlock().Column(0)->name, "my col");
         EXPECT_EQ(f.FirstBlock().Column(1)->name, "#1");
       }},
      {"12abc is a number then a name", "12abc = 5\n",
       [](KDataFileInfo& f) { EXPECT_EQ(Values(f, 0, 0), V({12})); }},
      {"an unterminated quoted string is closed", "Label = \"abc\nmore",
       [](KDataFileInfo& f) {
         // The end of input closes the string with a line break and a quote, so the stored text is
         // longer than what was typed after the equals sign.
         EXPECT_EQ(f.FirstBlock().StringProperties().at("LABEL"),
                   "\"abc\nmore\n\"");
       }},
      {"inf and nan are numbers only as words", "Info = nan\n",
       [](KDataFileInfo& f) {
         EXPECT_EQ(f.FirstBlock().StringProperties().count("INFO"), 0u);
         // NaN compares unequal even to itself, so an equality check could not pass here.
         EXPECT_TRUE(std::isnan(f.FirstBlock().NumericProperties().at("INFO")));
       }},
      {"an empty file holds one empty block", "",
       [](KDataFileInfo& f) {
         // Even with no input there is one block, so FirstBlock can be called without testing the
         // count.
         EXPECT_EQ(f.BlockCount(), 1);
         EXPECT_EQ(f.FirstBlock().ColumnCount(), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh info for each case, so that no block, tag or property carries over from the one
    // before.
    KDataFileInfo info;
    ParseResult r = ParseText(c.text, info);
    ASSERT_TRUE(r.ok) << r.error;
    // The grammar cases must also parse silently, so a new warning for any of these inputs fails
    // the test.
    EXPECT_EQ(r.warnings, "");
    c.check(info);
  }
}

TEST(TextDataFileParser, WarningsCarryTheirLineAndDoNotStopTheParse) {
  // The expected warnings are compared whole: several are joined by line breaks, with none after
  // the last. A null check means the messages alone are tested.
  struct Case {
    const char* text;
    const char* warnings;
    std::function<void(KDataFileInfo&)> check;
  };
  const Case cases[] = {
      {"TSTEP = 0\n1\n",
       "Value for TSTEP is <= 0.0, ignoring rest of line Line 1 in the data "
       "file.",
       [](KDataFileInfo& f) { EXPECT_EQ(f.TimeStep(), kUnsetValue); }},
      {"TSTEP = 1\nSMPFRQ = 2\n",
       "Replacing previous time step (1/sampling freq): 1 Line 2 in the data "
       "file.",
       [](KDataFileInfo& f) { EXPECT_EQ(f.TimeStep(), 0.5); }},
      {"TSTEP = 1\nSMPFRQ = 1\n", "", nullptr},  // same value: no warning
      {"NROWS 10\n1 2\n", "Value for NROWS not found Line 1 in the data file.",
       [](KDataFileInfo& f) {
         // Without an equals sign NROWS is no tag, so the line is read again as headings. That
         // gives columns named NROWS and 10, and 1 2 becomes their single row.
         ASSERT_EQ(f.FirstBlock().ColumnCount(), 2);
         EXPECT_EQ(f.FirstBlock().Column(0)->name, "NROWS");
         EXPECT_EQ(f.FirstBlock().Column(1)->name, "10");
         EXPECT_EQ(f.FirstBlock().RowCount(), 1);
       }},
      {"nrows = 10.5 TSTEP = 1\n",
       "Value for nrows not integer, ignoring rest of line Line 1 in the data "
       "file.",
       [](KDataFileInfo& f) { EXPECT_EQ(f.TimeStep(), kUnsetValue); }},
      {"T0 = abc\n",
       "Value for T0 not real number, ignoring rest of line Line 1 in the "
       "data file.",
       nullptr},
      {"CTRFRQ = -1\nMEASFRQ = -2 k\n",
       "Value for CTRFRQ is < 0.0, ignoring rest of line Line 1 in the data "
       "file.\nValue for MEASFRQ is < 0.0, ignoring rest of line Line 2 in "
       "the data file.",
       nullptr},
      {"SMPRATE = 2\nSMPRATE = 4\nT0 = 1\nT0 = 2\nZ0 = 50\nZ0 = 75\n",
       "Replacing previous sample rate: 2 Line 2 in the data file.\n"
       "Replacing previous start time: 1 Line 4 in the data file.\n"
       "Replacing previous impedance: 50 Line 6 in the data file.",
       [](KDataFileInfo& f) { EXPECT_EQ(f.Impedance(), 75.0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    KDataFileInfo info;
    ParseResult r = ParseText(c.text, info);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.warnings, c.warnings);
    // Calling an empty std::function throws, so cases without a check are skipped here.
    if (c.check) c.check(info);
  }
}

TEST(TextDataFileParser, ErrorsNameTheLineAndTheFile) {
  struct Case {
    const char* file;
    const char* message;  // before the line suffix
    unsigned line;
  };
  const Case cases[] = {
      {"unrecognized-text.txt", "Unrecognized text: '5':", 1},
      {"value-expected.txt", "Value expected after '=':", 2},
      {"headings-with-ncols.txt",
       "Column headings cannot be specified if NCOLS is specified:", 2},
      {"heading-type.txt",
       "Column heading type must be RE,IM,I,Q,MAG,PHS,SCALAR or empty:", 1},
      {"heading-units.txt",
       "Column heading units must be SI units or dBm, dBw, Deg, or Rad:", 1},
      {"heading-format.txt",
       "Column heading expected, must be in name(type,units) format:", 1},
      {"heading-unclosed.txt",
       "Column heading expected, must be in name(type,units) format:", 1},
      {"ncols-too-large.txt",
       "Value for NCOLS is too large (at most 65536 columns):", 1},
      // NCOLS columns in every block: five blocks pass the budget of 2^18.
      {"too-many-columns.txt",
       "Too many columns in the data file (more than 262144):", 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    KDataFileInfo info;
    std::string path = kDataDir + c.file;
    bool wasRead = false;
    std::string error;
    KTextDataFileReader reader;
    EXPECT_FALSE(reader.Read(path, info, wasRead, error));
    // The flag stays false when the file opens but its text does not parse, so it does not tell a
    // missing file from a malformed one.
    EXPECT_FALSE(wasRead);
    EXPECT_EQ(error, std::string(c.message) + " Line " +
                         std::to_string(c.line) + " in file: " + path);
  }
}

TEST(TextDataFileParser, AnErrorRestoresTheCallersColumnsAndKeepsTags) {
  KDataFileInfo info;
  KDataColInfo mine;
  mine.name = "mine";
  // Columns set before the parse stand in for state that a failed parse must give back.
  info.CurrentColumns().push_back(mine);
  // The first line is valid, and the second fails only at b, after a(RE) has been accepted. Column
  // a must therefore be dropped again, while the time step from the finished line stays.
  ParseResult r = ParseText("TSTEP = 2\na(RE) b(XY)\n", info);
  ASSERT_FALSE(r.ok);
  EXPECT_EQ(r.error,
            "Column heading type must be RE,IM,I,Q,MAG,PHS,SCALAR or empty: "
            "Line 2 in the data file.");
  ASSERT_EQ(info.FirstBlock().ColumnCount(), 1);
  EXPECT_EQ(info.FirstBlock().Column(0)->name, "mine");
  EXPECT_EQ(info.TimeStep(), 2.0);
}

TEST(TextDataFileParser, TextAmongValuesIsPointedOutOnALineOfItsOwn) {
  KDataFileInfo info;
  ParseResult r = ParseText("t v\n0 1.0\n1e-6 abc\n", info);
  ASSERT_FALSE(r.ok);
  EXPECT_EQ(r.error,
            "Column heading expected, must be in name(type,units) format: "
            "Line 3 in the data file.\n"
            "('abc' follows values on line 3: is it a value that is not a "
            "number?)");
}

// A stream whose reads fail.
class FailingBuf : public std::streambuf {
 protected:
  // The buffer starts empty, so the first read lands here. The extraction functions of istream
  // catch the exception and set badbit, which is why the text "disk" never appears in the expected
  // message.
  int_type underflow() override { throw std::ios_base::failure("disk"); }
};

TEST(TextDataFileParser, AReadErrorEndsTheParse) {
  // Declared before the stream, which holds only a pointer to it and must not outlive it.
  FailingBuf buf;
  std::istream in(&buf);
  KDataFileInfo info;
  KTextDataFileParser parser;
  std::string error;
  EXPECT_FALSE(parser.Parse("", in, info, error, nullptr));
  EXPECT_EQ(error,
            "Error occurred trying to read the file: Line 0 in the data file.");
}

TEST(TextDataFileReader, ReadsAFileAndReportsOneItCannotOpen) {
  KTextDataFileReader reader;
  KDataFileInfo info;
  bool wasRead = false;
  std::string error, warnings;
  std::string path = kDataDir + "crlf-two-rows.txt";
  ASSERT_TRUE(reader.Read(path, info, wasRead, error, &warnings)) << error;
  EXPECT_TRUE(wasRead);
  EXPECT_EQ(info.FileName(), path);
  EXPECT_DOUBLE_EQ(info.TimeStep(), 1e-9);
  EXPECT_EQ(Values(info, 0, 1), V({1, 2}));
  EXPECT_FALSE(reader.IsBinary());

  wasRead = false;
  EXPECT_FALSE(reader.Read(kDataDir + "missing.txt", info, wasRead, error));
  EXPECT_EQ(error, "Could not open " + kDataDir + "missing.txt");
  // On POSIX systems a folder can often be opened and fails only when read, yet it must be
  // reported like a missing file. The error string still holds the previous message, so the exact
  // match also shows that it is replaced, not appended to.
  EXPECT_FALSE(reader.Read(kDataDir, info, wasRead, error));
  EXPECT_EQ(error, "Could not open " + kDataDir);
}

// Inputs built to hit limits: each parses or fails with a message, and
// the parse ends.
TEST(TextDataFileParser, HostileInputsEndWithAResult) {
  // Held as std::string so that the first input keeps its zero byte: the explicit length of 4
  // covers a, the zero, b and the line break, where a plain literal would end at the zero.
  const std::string cases[] = {
      std::string("a\0b\n", 4),
      "NROWS = 2147483647\nx\n1\n",
      "/* never closed\n1 2\n",
      std::string(100000, '='),
      std::string(5000, '(') + "\n",
      "\"" + std::string(3000, '\\'),
      "a(RE,\n",
      "=\n",
      "1 \"x\n y\" 2\n3 4 5\n",
      "TSTEP = 1 /* comment\n 2 */ 3\n",
  };
  for (const std::string& text : cases) {
    // Some inputs run to thousands of characters, so the trace shows just the first 40.
    SCOPED_TRACE(text.substr(0, 40));
    KDataFileInfo info;
    ParseResult r = ParseText(text, info);
    // Either outcome is accepted. What fails the test is a refusal that leaves the error empty.
    EXPECT_TRUE(r.ok || !r.error.empty());
  }
}

}  // namespace
