//===- FileCapturePageTest.cpp - The file capture page through its controls
//===//
#include <gtest/gtest.h>

#include "PageFixture.h"
#include "factory/common/AssertionLog.h"
#include "pages/KPropPage_FILE_SNK.h"
#include "pages/PageCompanions.h"

namespace zol::pages::test {
namespace {

using Page = KPropPage_FILE_SNK;
using platform::Dialog;

// Works on its own copy of the list, so calls can be nested to set several parameters. A name that
// isn't in the list changes nothing and raises no error, so a misspelt name would leave the test
// running on the defaults.
Params With(Params p, const std::string& name, const std::string& text) {
  for (auto& [n, t] : p)
    if (n == name) t = text;
  return p;
}

// Keeps the order of the list, so a comparison with the result checks each entry's position as
// well as its text. The control must exist, because the result of Find is dereferenced at once.
std::vector<std::string> EntryTexts(const Dialog& d, int id) {
  std::vector<std::string> out;
  for (const auto& e : d.Find(id)->entries)
    out.push_back(platform::ToUtf8(e.text));
  return out;
}

std::string Shown(const Dialog& d, int id) {
  return platform::ToUtf8(d.GetText(id));
}

// Turns the value attached to an entry into its position, which is what UserSelect takes. The
// result is -1 when no entry carries the value, so callers have to check it before selecting.
int IndexOfData(const Dialog& d, int id, intptr_t data) {
  const auto& e = d.Find(id)->entries;
  for (size_t i = 0; i < e.size(); ++i)
    if (e[i].data == data) return static_cast<int>(i);
  return -1;
}

TEST(FileCapturePage, OneInputOffersThreeFormatsAndNoNodeColumn) {
  PageFrame f(FileSinkCompanion(), FileSinkParams(false));
  ASSERT_EQ(f.opened, S_OK);
  ASSERT_EQ(f.sheet.PageCount(), 1u);
  Dialog& d = f.Page(0);
  EXPECT_EQ(EntryTexts(d, Page::kFormat),
            (std::vector<std::string>{"Text Data File", "Text Data File, V5.53",
                                      "Quellmark Signal File"}));
  // With a single input there is no node to choose, so the heading and the node list of each row
  // are hidden. The controls of a column have consecutive ids, so base + k addresses row k,
  // counted from zero.
  EXPECT_FALSE(d.Find(Page::kNodeHeading)->visible);
  for (int k = 0; k < Page::kRows; ++k)
    EXPECT_FALSE(d.Find(Page::kColumnNode + k)->visible);
  // Defaults {4,5}: I and Q, then three empty rows.
  EXPECT_EQ(Shown(d, Page::kColumnType), "I (real)");
  // Item 1 of {4,5} is 5, shown as the imaginary part. Row 2 has no item in the vector and
  // therefore reads as None.
  EXPECT_EQ(Shown(d, Page::kColumnType + 1), "Q (imaginary)");
  EXPECT_EQ(Shown(d, Page::kColumnType + 2), "None");
  EXPECT_TRUE(f.errors.empty());
}

// With four inputs the signal file format isn't offered, and each row gets a list of the nodes 1
// to 4.
TEST(FileCapturePage, FourInputsOfferTextFormatsAndNodeChoices) {
  PageFrame f(FileSink4Companion(), FileSinkParams(true));
  Dialog& d = f.Page(0);
  EXPECT_EQ(
      EntryTexts(d, Page::kFormat),
      (std::vector<std::string>{"Text Data File", "Text Data File, V5.53"}));
  EXPECT_TRUE(d.Find(Page::kNodeHeading)->visible);
  EXPECT_EQ(EntryTexts(d, Page::kColumnNode + 3),
            (std::vector<std::string>{"1", "2", "3", "4"}));
  EXPECT_EQ(Shown(d, Page::kColumnNode + 3), "2");  // COLNODE {1,1,1,2,2}

  // Entry 3 stands for node 4, since the entries count from zero and the nodes from one. Only the
  // fifth item may change, so {1,1,1,2,2} becomes {1,1,1,2,4}. The value is written at the
  // selection, without waiting for Apply.
  ASSERT_TRUE(d.UserSelect(Page::kColumnNode + 4, 3));
  EXPECT_EQ(f.Text("COLNODE"), "{1,1,1,2,4}");
  EXPECT_TRUE(f.sheet.Dirty(0));
}

// EXISTS holds a position in the list, not a fixed meaning. The texts at the positions depend on
// where the data is written, so the same number can read differently after a change of WRTOPT.
TEST(FileCapturePage, ExistsTextsFollowTheWriteOptionByPosition) {
  PageFrame f(FileSinkCompanion(), With(FileSinkParams(false), "WRTOPT", "1"));
  Dialog& d = f.Page(0);
  EXPECT_TRUE(d.IsChecked(Page::kWriteToDisk));
  EXPECT_EQ(Shown(d, Page::kExists), "Archive and replace");
  EXPECT_TRUE(d.Find(Page::kBrowse)->enabled);

  // The two write boxes exclude each other: checking the tree clears the disk box, sets WRTOPT to
  // 0 and disables Browse, which applies to disk files. The list is refilled too, and EXISTS 1 now
  // reads as its second entry, "Append".
  ASSERT_TRUE(d.UserCheck(Page::kWriteToTree, true));
  EXPECT_EQ(EntryTexts(d, Page::kExists),
            (std::vector<std::string>{"Replace", "Append", "Create new file"}));
  EXPECT_EQ(Shown(d, Page::kExists), "Append");
  EXPECT_EQ(f.Text("EXISTS"), "1");
  EXPECT_EQ(f.Text("WRTOPT"), "0");
  EXPECT_FALSE(d.IsChecked(Page::kWriteToDisk));
  EXPECT_FALSE(d.Find(Page::kBrowse)->enabled);
}

// The names start out filled so that the test can see the signal format clear them. Choosing the
// format writes the types, units and names in one go, then locks those columns.
TEST(FileCapturePage, SignalFormatPresetsAndLocksTheGrid) {
  PageFrame f(FileSinkCompanion(),
              With(FileSinkParams(false), "COLNAME", "\"re,im\""));
  Dialog& d = f.Page(0);
  ASSERT_TRUE(d.UserSelect(Page::kFormat, 2));
  EXPECT_EQ(f.Text("FORMAT"), "2");
  // The presets fill all five items. Rows 0 and 1 get type 8 with unit 21 (power in dBW) and type
  // 7 with unit 19 (phase in degrees); the other three get type 0, None, with unit 6.
  EXPECT_EQ(f.Text("COLTYP"), "{8,7,0,0,0}");
  EXPECT_EQ(f.Text("COLUNITS"), "{21,19,6,6,6}");
  // Compares the parsed list instead of the raw text, so the test doesn't depend on how an empty
  // name list is spelled.
  EXPECT_TRUE(ParseNameList(f.Text("COLNAME")).empty());
  EXPECT_EQ(Shown(d, Page::kColumnType), "Power, dB");
  EXPECT_EQ(Shown(d, Page::kColumnUnits), "dBW");
  EXPECT_EQ(Shown(d, Page::kColumnType + 1), "Phase");
  EXPECT_EQ(Shown(d, Page::kColumnUnits + 1), "Deg");
  EXPECT_EQ(Shown(d, Page::kColumnName), "");
  for (int k = 0; k < Page::kRows; ++k) {
    SCOPED_TRACE(k);
    EXPECT_FALSE(d.Find(Page::kColumnType + k)->enabled);
    EXPECT_FALSE(d.Find(Page::kColumnUnits + k)->enabled);
    EXPECT_FALSE(d.Find(Page::kColumnName + k)->enabled);
    // Only the two rows that hold data keep their format list. Their digits are still disabled
    // here because the rows are in the general format.
    EXPECT_EQ(d.Find(Page::kColumnFormat + k)->enabled, k < 2);
    EXPECT_FALSE(d.Find(Page::kColumnDigits + k)->enabled);
  }
  // A locked list refuses the user.
  EXPECT_FALSE(d.UserSelect(Page::kColumnType, 1));
  // Rows 1 and 2 keep their formatting: digits follow a non-general format.
  ASSERT_TRUE(d.UserSelect(Page::kColumnFormat, 1));
  EXPECT_TRUE(d.Find(Page::kColumnDigits)->enabled);
  // A vector with one item is written as a bare number, without braces.
  EXPECT_EQ(f.Text("COLFMT"), "1");

  // Back to a text format: the types unlock, the preset columns stay.
  ASSERT_TRUE(d.UserSelect(Page::kFormat, 0));
  // Row 3 has type None, yet its type list must unlock, or the user could never add a column
  // there.
  EXPECT_TRUE(d.Find(Page::kColumnType + 3)->enabled);
  EXPECT_TRUE(d.Find(Page::kColumnName)->enabled);
  // Leaving the signal format doesn't bring back the earlier {4,5}; the preset types stay as
  // ordinary values that can now be edited.
  EXPECT_EQ(f.Text("COLTYP"), "{8,7,0,0,0}");
  EXPECT_EQ(Shown(d, Page::kColumnType), "Power, dB");
}

// No selection is made here: opening the page with FORMAT 2 is enough to write the presets and
// lock the types. Opening can therefore change parameters that the caller passed in.
TEST(FileCapturePage, SignalFormatInTheParametersPresetsOnOpening) {
  PageFrame f(FileSinkCompanion(), With(FileSinkParams(false), "FORMAT", "2"));
  EXPECT_EQ(f.Text("COLTYP"), "{8,7,0,0,0}");
  EXPECT_FALSE(f.Page(0).Find(Page::kColumnType)->enabled);
}

// A choice in one row rewrites the whole parameter text. Items missing before that row are filled
// in, with 0 for most columns and -1 for COLUNITS, and the vector ends at the last item it needs
// instead of growing to five.
TEST(FileCapturePage, ColumnEntriesExtendTheWholeVector) {
  struct Case {
    const char* param;
    const char* before;
    // The control is base + row, where base is the id of the column's first control and row counts
    // from zero.
    int base, row;
    // The value attached to the entry to choose, not its position in the list.
    intptr_t data;
    const char* after;
  };
  // For {2} with 6 chosen in row 2, row 1 is missing and becomes 0, which gives {2,0,6}. In {4,,5}
  // the empty middle item also becomes 0 once row 0 is rewritten, which gives {6,0,5}.
  const Case cases[] = {
      {"COLDIG", "{2}", Page::kColumnDigits, 2, 6, "{2,0,6}"},
      {"COLDIG", "", Page::kColumnDigits, 0, 1, "1"},
      {"COLFMT", "", Page::kColumnFormat, 1, 3, "{0,3}"},
      {"COLTYP", "{4,5}", Page::kColumnType, 3, 9, "{4,5,0,9}"},
      {"COLTYP", "{4,,5}", Page::kColumnType, 0, 6, "{6,0,5}"},
      {"COLUNITS", "", Page::kColumnUnits, 1, 3, "{-1,3}"},
      // An item that is no integer keeps its text.
      {"COLUNITS", "{x,2}", Page::kColumnUnits, 2, 3, "{x,2,3}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.param) + " " + c.before);
    // Three rows that take units and digits, then the case's parameter.
    Params p = With(With(FileSinkParams(false), "COLTYP", "{4,5,4}"), "COLFMT",
                    "{1,1,1}");
    // The case's own parameter has to be set last, since COLTYP and COLFMT are among the cases and
    // must replace the common values set just above.
    PageFrame f(FileSinkCompanion(), With(p, c.param, c.before));
    Dialog& d = f.Page(0);
    // Looked up on the open page because the contents of a units list depend on the type of its
    // row.
    int index = IndexOfData(d, c.base + c.row, c.data);
    ASSERT_GE(index, 0);
    ASSERT_TRUE(d.UserSelect(c.base + c.row, index));
    EXPECT_EQ(f.Text(c.param), c.after);
  }
}

// Each row's digits list follows the format of that same row: any move away from entry 0, General,
// enables it, and going back disables it again. The list is filled even while the row is General.
TEST(FileCapturePage, DigitsFollowTheRowFormat) {
  PageFrame f(FileSinkCompanion(), FileSinkParams(false));
  Dialog& d = f.Page(0);
  EXPECT_FALSE(d.Find(Page::kColumnDigits + 1)->enabled);  // General
  EXPECT_EQ(EntryTexts(d, Page::kColumnDigits).size(), 17u);
  EXPECT_EQ(Shown(d, Page::kColumnDigits), "Auto");
  ASSERT_TRUE(d.UserSelect(Page::kColumnFormat + 1, 3));
  EXPECT_TRUE(d.Find(Page::kColumnDigits + 1)->enabled);
  ASSERT_TRUE(d.UserSelect(Page::kColumnFormat + 1, 0));
  EXPECT_FALSE(d.Find(Page::kColumnDigits + 1)->enabled);
}

// A new type replaces the entries of the row's units list. The old unit has no place among the new
// entries, so the first one is selected: "Rad" for a phase, "dBm" for a power in dB.
TEST(FileCapturePage, TypeChangeRefillsTheUnits) {
  PageFrame f(FileSinkCompanion(), FileSinkParams(false));
  Dialog& d = f.Page(0);
  ASSERT_TRUE(d.UserSelect(Page::kColumnType, 7));  // Phase
  EXPECT_EQ(EntryTexts(d, Page::kColumnUnits),
            (std::vector<std::string>{"Rad", "Deg"}));
  EXPECT_EQ(Shown(d, Page::kColumnUnits), "Rad");
  ASSERT_TRUE(d.UserSelect(Page::kColumnType, 8));  // Power, dB
  EXPECT_EQ(EntryTexts(d, Page::kColumnUnits),
            (std::vector<std::string>{"dBm", "dBW"}));
  EXPECT_EQ(Shown(d, Page::kColumnUnits), "dBm");
  ASSERT_TRUE(d.UserSelect(Page::kColumnType, 1));  // Time
  EXPECT_EQ(EntryTexts(d, Page::kColumnUnits).size(), 10u);
  EXPECT_EQ(EntryTexts(d, Page::kColumnUnits)[1], "ns");
  ASSERT_TRUE(d.UserSelect(Page::kColumnType, 2));  // Samples, base 0
  // Samples have no unit, but the list still gets one entry, so there is something to select.
  EXPECT_EQ(EntryTexts(d, Page::kColumnUnits),
            (std::vector<std::string>{"none"}));
}

// Units that came in with the parameters may not fit their types. Opening the page leaves them
// alone, and Apply replaces each misfit with the default unit of its row's type.
TEST(FileCapturePage, ApplyFixesUnitsThatDoNotFitTheType) {
  struct Case {
    const char *types, *units, *applied;
  };
  // In the swapped case, 19 (degrees) doesn't fit type 8 and becomes 20, while 21 (dBW) doesn't
  // fit type 7 and becomes 18 (Rad). The number of items stays as it was, so {7} yields the bare
  // 18.
  const Case cases[] = {
      {"{7}", "{3}", "18"},             // a phase in a multiplier: Rad
      {"{8,7}", "{19,21}", "{20,18}"},  // swapped units
      {"{4,9}", "{19,-1}", "{6,6}"},    // a magnitude in Deg; -1: none
      {"{7,0}", "{19,3}", "{19,3}"},    // type None keeps anything
      {"{4,5}", "{,}", "{,}"},          // empty entries stay
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.types) + " " + c.units);
    PageFrame f(FileSinkCompanion(),
                With(With(FileSinkParams(false), "COLTYP", c.types), "COLUNITS",
                     c.units));
    // Uses a list that has nothing to do with units, so a change in COLUNITS can only come from
    // Apply and not from a refill of the units list.
    ASSERT_TRUE(f.Page(0).UserSelect(Page::kTimeType, 0));
    ASSERT_EQ(f.sheet.Apply(), S_OK);
    EXPECT_EQ(f.Text("COLUNITS"), c.applied);
    EXPECT_FALSE(f.sheet.Dirty(0));
    EXPECT_EQ(f.sheet.StatusCalls(0).back(), PROPPAGESTATUS_CLEAN);
  }
}

// All names share one quoted text, separated by commas. A comma inside a name therefore gets a
// backslash, and double quotes become single quotes because they would end the text.
TEST(FileCapturePage, NamesWithCommasAndQuotes) {
  PageFrame f(FileSinkCompanion(), FileSinkParams(false));
  Dialog& d = f.Page(0);
  ASSERT_TRUE(d.UserEdit(Page::kColumnName + 1, L"Q, volts", 8, 8));
  // Row 0 is still empty, so the text begins with a bare comma that keeps the name in row 1. The
  // empty rows after the last name aren't written.
  EXPECT_EQ(f.Text("COLNAME"), "\",Q\\, volts\"");
  ASSERT_TRUE(d.UserEdit(Page::kColumnName, L"the \"I\"", 0, 0));
  EXPECT_EQ(f.Text("COLNAME"), "\"the 'I',Q\\, volts\"");
  // Parsing takes the backslash away again, but the replaced quotes don't come back: the name
  // stays 'I' in single quotes.
  EXPECT_EQ(ParseNameList(f.Text("COLNAME")),
            (std::vector<std::string>{"the 'I'", "Q, volts"}));
  // Shown again as one name per row.
  PageFrame again(FileSinkCompanion(),
                  With(FileSinkParams(false), "COLNAME", f.Text("COLNAME")));
  EXPECT_EQ(Shown(again.Page(0), Page::kColumnName + 1), "Q, volts");
}

// The field shows FILEN with its quotes, yet the user may type a name without them; writing trims
// the blanks at both ends and adds the quotes.
TEST(FileCapturePage, FileNameIsTrimmedAndQuoted) {
  PageFrame f(FileSinkCompanion(), FileSinkParams(false));
  Dialog& d = f.Page(0);
  EXPECT_EQ(Shown(d, Page::kFileName), "\"Data.txt\"");
  ASSERT_TRUE(d.UserEdit(Page::kFileName, L" out/cap.txt ", 3, 3));
  EXPECT_EQ(f.Text("FILEN"), "\"out/cap.txt\"");
}

// Times are stored in seconds and shown in the project's unit. With nanoseconds, a START of 2e-09
// shows as 2, and a typed 10 is stored as 1e-08.
TEST(FileCapturePage, StartAndDurationInTheProjectTimeUnit) {
  PageFrame f(FileSinkCompanion(),
              With(FileSinkParams(false), "START", "2e-09"), /*ns*/ 2);
  Dialog& d = f.Page(0);
  EXPECT_EQ(Shown(d, Page::kTimeType), "Time (ns)");
  EXPECT_EQ(Shown(d, Page::kStart), "2");
  ASSERT_TRUE(d.UserEdit(Page::kDuration, L"10", 2, 2));
  EXPECT_EQ(f.Text("DUR"), "1e-08");
  ASSERT_TRUE(d.UserEdit(Page::kDuration, L"_TSTEP*4", 8, 8));
  EXPECT_EQ(f.Text("DUR"), "_TSTEP*4");           // not a number: as typed
  ASSERT_TRUE(d.UserSelect(Page::kTimeType, 1));  // Samples
  // Counted in samples, the number is trimmed but not scaled. As a time in ns, the same input
  // would have been stored as 1e-07.
  ASSERT_TRUE(d.UserEdit(Page::kStart, L" 100 ", 1, 1));
  EXPECT_EQ(f.Text("START"), "100");
}

TEST(FileCapturePage, TimeUnitNames) {
  struct Case {
    int32_t mult;
    const char* shown;
  };
  for (const Case& c :
       {Case{5, "Time (cs)"}, Case{6, "Time (s)"}, Case{3, "Time (us)"}}) {
    PageFrame f(FileSinkCompanion(), FileSinkParams(false), c.mult);
    EXPECT_EQ(EntryTexts(f.Page(0), Page::kTimeType)[0], c.shown);
  }
  // A host without a time unit: seconds.
  PageFrame f(FileSinkCompanion(), FileSinkParams(false));
  f.buffers.ForgetUnitMultiplier(8);
  // The constructor has already opened the page and filled the list, so the missing unit takes
  // effect only on a page opened anew.
  f.Reopen();
  EXPECT_EQ(EntryTexts(f.Page(0), Page::kTimeType)[0], "Time (s)");
}

TEST(FileCapturePage, ChecksAndTagsWriteTheirValues) {
  PageFrame f(FileSinkCompanion(), FileSinkParams(false));
  Dialog& d = f.Page(0);
  ASSERT_TRUE(d.UserCheck(Page::kStopSim, true));
  EXPECT_EQ(f.Text("STOPSIM"), "1");
  // Checked and then cleared, so that the 0 comes from the user's second click.
  ASSERT_TRUE(d.UserCheck(Page::kSignalDelay, true));
  ASSERT_TRUE(d.UserCheck(Page::kSignalDelay, false));
  EXPECT_EQ(f.Text("SIGDLY"), "0");
  ASSERT_TRUE(d.UserSelect(Page::kSamplingRateTag, 2));
  EXPECT_EQ(f.Text("SMPFRQT"), "2");
  ASSERT_TRUE(d.UserSelect(Page::kStartTimeTag, 1));
  EXPECT_EQ(f.Text("TIMET"), "1");
}

// Sets the project folder for one test. The folder is state shared by the whole process, so the
// destructor puts the old one back, even when a failed ASSERT leaves the test early.
class ProjectFolder {
 public:
  explicit ProjectFolder(const std::string& folder)
      : m_saved(common::ProjectFolder()) {
    common::SetProjectFolder(folder);
  }
  ~ProjectFolder() { common::SetProjectFolder(m_saved); }

 private:
  std::string m_saved;
};

// The chosen file's path is stored relative to the project folder, and the filter picked in the
// dialog also sets FORMAT.
TEST(FileCapturePage, BrowseWritesPathsRelativeToTheProjectFolder) {
  ProjectFolder project("/proj");
  struct Case {
    const wchar_t* chosen;
    // Filters count from one and formats from zero, so filter 3 gives FORMAT 2.
    int filter;
    const char *filen, *format;
  };
  const Case cases[] = {
      {L"/proj/out/a.sig", 3, "\"out/a.sig\"", "2"},
      {L"/other/a.txt", 1, "\"../other/a.txt\"", "0"},
      {L"/proj/b.txt", 2, "\"b.txt\"", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::ToUtf8(c.chosen));
    // Browse is enabled only when the data goes to disk, so WRTOPT has to be 1 for the click to
    // work.
    PageFrame f(FileSinkCompanion(),
                With(FileSinkParams(false), "WRTOPT", "1"));
    // The path and the filter are the dialog's prepared answer and must be set before the click.
    f.savePath = c.chosen;
    f.saveFilter = c.filter;
    ASSERT_TRUE(f.Page(0).UserClick(Page::kBrowse));
    EXPECT_EQ(f.Text("FILEN"), c.filen);
    EXPECT_EQ(f.Text("FORMAT"), c.format);
    EXPECT_TRUE(f.sheet.Dirty(0));
    EXPECT_EQ(Shown(f.Page(0), Page::kFileName), c.filen);
  }
}

TEST(FileCapturePage, BrowseAsksForASaveFileAsTheFormatSays) {
  ProjectFolder project("/proj");
  PageFrame f(FileSinkCompanion(),
              With(With(FileSinkParams(false), "WRTOPT", "1"), "FORMAT", "2"));
  // No path was prepared, so the dialog counts as cancelled. The request is still recorded, which
  // lets the test inspect what the page asked for.
  ASSERT_TRUE(f.Page(0).UserClick(Page::kBrowse));  // cancelled
  const platform::SaveFileRequest& r = f.saveRequest;
  EXPECT_EQ(r.title, L"FILE_SNK Output File Name");
  ASSERT_EQ(r.filters.size(), 3u);
  EXPECT_EQ(r.filters[1].description, L"Text data files V5.5 (*.txt)");
  EXPECT_EQ(r.filters[2].pattern, L"*.sig");
  // FORMAT 2 preselects the third filter and the matching extension. The file name offered below
  // is FILEN without its quotes.
  EXPECT_EQ(r.filterIndex, 3);
  EXPECT_EQ(r.defaultExtension, L"SIG");
  EXPECT_EQ(r.initialFolder, L"/proj/");
  EXPECT_EQ(r.fileName, L"Data.txt");
  EXPECT_EQ(r.maxFileName, 1024u);
  EXPECT_EQ(r.flags, platform::kPathMustExist | platform::kHideReadOnly |
                         platform::kNoChangeDir);
  EXPECT_EQ(f.Text("FILEN"), "\"Data.txt\"");  // nothing changes on cancel
  EXPECT_FALSE(f.sheet.Dirty(0));

  // FORMAT 7 matches none of the two formats offered for four inputs, so the request falls back to
  // the first filter and the TXT extension.
  PageFrame four(
      FileSink4Companion(),
      With(With(FileSinkParams(true), "WRTOPT", "1"), "FORMAT", "7"));
  ASSERT_TRUE(four.Page(0).UserClick(Page::kBrowse));
  EXPECT_EQ(four.saveRequest.filters.size(), 2u);
  EXPECT_EQ(four.saveRequest.filterIndex, 1);
  EXPECT_EQ(four.saveRequest.defaultExtension, L"TXT");
}

// If one parameter can't be obtained, the page opens without using any of them. Each block
// withholds something and then reopens, because the frame's constructor has already bound the page
// once.
TEST(FileCapturePage, BindingFailuresLeaveThePageUnbound) {
  {
    PageFrame f(FileSinkCompanion(), FileSinkParams(false));
    f.buffers.Withhold(8);  // COLTYP
    f.Reopen();
    ASSERT_FALSE(f.errors.empty());
    EXPECT_EQ(f.errors.back(),
              "Could not obtain COLTYP parameter buffer from "
              "IKElementParamBuffers object!");
    // Unbound: the lists stay empty and nothing is written.
    EXPECT_FALSE(f.Page(0).UserSelect(Page::kFormat, 2));
    // The control itself accepts the typing, unlike the empty list above, but an unbound page must
    // not pass the text on to FILEN.
    EXPECT_TRUE(f.Page(0).UserEdit(Page::kFileName, L"x", 1, 1));
    EXPECT_EQ(f.Text("FILEN"), "\"Data.txt\"");
    EXPECT_FALSE(f.sheet.Dirty(0));
  }
  {
    PageFrame f(FileSinkCompanion(), FileSinkParams(false));
    f.buffers.Withhold(19);  // WRTOPT is asked for first
    f.buffers.Withhold(1);
    f.Reopen();
    // Two buffers are missing, but the last message names WRTOPT: binding stops at the first
    // failure, so no later message follows it.
    EXPECT_EQ(f.errors.back(),
              "Could not obtain WRTOPT parameter buffer from "
              "IKElementParamBuffers object!");
  }
  {
    PageFrame f(FileSinkCompanion(), FileSinkParams(false));
    f.Reopen(/*withBuffers=*/false);
    ASSERT_FALSE(f.errors.empty());
    EXPECT_EQ(f.errors.back(),
              "Could not obtain IKElementParamBuffers interface from property "
              "page objects!");
  }
}

TEST(FileCapturePage, OlderCollectorsGetThePageThroughTheirList) {
  PageFrame f(FileSinkCompanion(), FileSinkParams(false));
  IKSpecifyPropertyPages* pages = nullptr;
  ASSERT_EQ(FileSinkCompanion()->QueryInterface(
                IID_IKSpecifyPropertyPages, reinterpret_cast<void**>(&pages)),
            S_OK);
  // Declared after f, so the sheet is destroyed before the buffers that it was opened with.
  platform::PropertySheet sheet;
  ASSERT_EQ(sheet.Open(pages, {&f.buffers}, /*plainCollector=*/true), S_OK);
  ASSERT_EQ(sheet.PageCount(), 1u);
  EXPECT_EQ(sheet.Info(0).width, 369);
  EXPECT_EQ(sheet.Info(0).height, 250);
  EXPECT_NE(sheet.PageDialog(0), nullptr);
}

}  // namespace
}  // namespace zol::pages::test
