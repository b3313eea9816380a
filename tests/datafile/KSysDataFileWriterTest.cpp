//===- KSysDataFileWriterTest.cpp - Data file writer, formats, archiving --===//
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "TempDir.h"
#include "datafile/DftFallback.h"
#include "datafile/KSysDataFileWriter.h"
#include "datafile/KTextDataFileParser.h"
#include "datafile/KTextDataFileReader.h"
#include "factory/common/AssertionLog.h"

namespace {

using zol::test::ReadFile;
using zol::test::TempDir;
using zol::test::WriteFile;
namespace fs = std::filesystem;

// Drives the data file writer from Open to Close, then compares the file's bytes, reads it back
// with the text reader or lists the folder. Col describes a column; columns and header values are
// set before the first row, because the header is written ahead of the rows. The target name
// changes hands at Close, so an error or a killed process before that leaves the earlier file as
// it was. Some tests also change the project folder or the assertion log, which are shared by the
// whole process, and so set or clear them first. The last test checks the transform against a
// direct sum.
KDataColInfo Col(const char* name, int32_t format, int32_t unit = DFU_Scalar,
                 int32_t mult = 6) {
  KDataColInfo c;
  c.name = name;
  c.dataType = DCT_Real;
  c.format = format;
  c.unitType = unit;
  c.unitMult = mult;
  return c;
}

// Writes `rows` of two columns (t in s, v in mV) with a header.
bool WriteSample(const std::string& path, int32_t format, int32_t exists,
                 int rows = 2) {
  // Values are passed in base units and scaled by the writer. Multiplier 4 on a voltage means mV,
  // so 0.001 * (i + 1) is written as 1, 2 and so on. The first failing step ends the function, and
  // the local writer's destructor then runs without a successful Close.
  KSysDataFileWriter w;
  if (!w.Open(path, exists, format, WRTOPT_Disk)) return false;
  w.SetColumns({Col("t", DCF_Re, DFU_Time), Col("v", DCF_Re, DFU_Voltage, 4)});
  w.SetTimeStep(1e-9);
  for (int i = 0; i < rows; ++i) {
    double row[] = {i * 1e-9, 0.001 * (i + 1)};
    if (!w.WriteRow(row, 2)) return false;
  }
  return w.Finish() && w.Close();
}

// A directory iterator has no fixed order, hence the sort. It goes by byte value: names starting
// with a dot come before letters, and "Data(1).txt" comes before "Data.txt" because '(' is less
// than '.'.
std::vector<std::string> Files(const std::string& dir) {
  std::vector<std::string> names;
  for (auto& e : fs::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

using Names = std::vector<std::string>;

TEST(SysDataFileWriter, TextFilesInBothVersions) {
  struct Case {
    int32_t format;
    const char* expected;
  };
  // The versions differ in three ways: 5.53 has its own VERSION line, leaves out CTRFRQ and
  // MEASFRQ, and turns the blank in "my col" into an underscore where 6.00 quotes the name. User
  // properties come before the built-in ones in both, though the test sets them last.
  const Case cases[] = {
      {FORMAT_TextDataFile,
       "VERSION=6.00\n"
       "GAIN=3.0e3\n"
       "LABEL=\"two words\"\n"
       "TSTEP=1.0e-9\n"
       "CTRFRQ=2.5e9\n"
       "MEASFRQ=1.0e6\n"
       "SMPSYM=4\n"
       "Z0=50\n"
       "T0=0.5\n"
       "\n"
       "t(Re,)\t\"my col\"(Im,mV)\tp(Phs,Deg)\t(Mag)\tx()\n"
       "1.000e0\t12.35e+003\t180.00\t999999\t1.0e6\n"},
      {FORMAT_TextDataFile553,
       "VERSION=5.53\n"
       "GAIN=3.0e3\n"
       "LABEL=\"two words\"\n"
       "TSTEP=1.0e-9\n"
       "SMPSYM=4\n"
       "Z0=50\n"
       "T0=0.5\n"
       "\n"
       "t(Re,)\tmy_col(Im,mV)\tp(Phs,Deg)\t(Mag)\tx()\n"
       "1.000e0\t12.35e+003\t180.00\t999999\t1.0e6\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    TempDir dir;
    std::string path = dir.File("Data.txt");
    KSysDataFileWriter w;
    ASSERT_TRUE(w.Open(path, EXISTS_Replace, c.format, WRTOPT_Disk))
        << w.ErrorText();
    // The fourth column has no name, which gives a heading of just "(Mag)". The last one has
    // neither format nor unit and keeps empty brackets, "x()".
    w.SetColumns({Col("t", DCF_Re, DFU_Time, 6),
                  Col("my col", DCF_Im, DFU_Voltage, 4),
                  Col("p", DCF_Phs, DFU_Angle, 19), Col("", DCF_Mag),
                  Col("x", DCF_None)});
    // Styles: scientific 4, engineering 4, fixed 2, general to 1e6, and
    // a column beyond the formatting (general to 1e3). Units without a
    // multiplier are not written (t(Re,)); pi rad is 180.00 Deg.
    const std::pair<int32_t, int32_t> fmt[] = {{1, 4}, {2, 4}, {3, 2}, {0, -1}};
    // Four formats for five columns, so that x falls back to the default style: its 1e6 is past
    // that style's limit and becomes 1.0e6, while 999999 in the fourth column stays below 1e6 and
    // is written out.
    ASSERT_TRUE(w.SetColumnFormatting(fmt, 4));
    w.SetTimeStep(1e-9);
    w.SetCenterFrequency(2.5e9);
    w.SetMeasFrequency(1e6);
    w.SetSamplesPerSymbol(4);
    w.SetImpedance(50);
    w.SetStartTime(0.5);
    w.SetNumericProperty("GAIN", 3000);
    // The blanks at both ends are trimmed, and the one inside makes the quotes necessary.
    w.SetStringProperty("LABEL", "  two words ");
    // 12.346 V is 12346 mV.
    double row[] = {1, 12.346, 3.14159, 999999, 1e6};
    // Engineering style keeps the exponent a multiple of three: 12346 with 4 digits is 12.35e+003.
    // 3.14159 rad is 179.9998 degrees, which two decimals round to 180.00.
    ASSERT_TRUE(w.WriteRow(row, 5)) << w.ErrorText();
    ASSERT_TRUE(w.Close()) << w.ErrorText();
    EXPECT_EQ(ReadFile(path), c.expected);
  }
}

TEST(SysDataFileWriter, WrittenFilesReadBackWithTheSameBlocksAndTags) {
  for (int32_t format : {FORMAT_TextDataFile, FORMAT_TextDataFile553}) {
    SCOPED_TRACE(format);
    TempDir dir;
    std::string path = dir.File("round.txt");
    KSysDataFileWriter w;
    ASSERT_TRUE(w.Open(path, EXISTS_Replace, format, WRTOPT_Disk));
    // With isDb set the writer stores 20 log10 of the value, so the inputs 10 and 100 come back as
    // 20 and 40.
    KDataColInfo db = Col("lvl", DCF_Mag, DFU_Voltage, 21);
    db.isDb = 1;
    w.SetColumns({Col("f", DCF_None, DFU_Frequency, 7),
                  Col("v", DCF_Re, DFU_Voltage, 4),
                  Col("q", DCF_Im, DFU_Voltage, 4), db});
    w.SetTimeStep(2e-9);
    w.SetStartTime(1e-6);
    w.SetStringProperty("NAME", "run 1");
    double r1[] = {1e3, 0.5, -0.25, 10}, r2[] = {2e3, 0.125, 1, 100};
    ASSERT_TRUE(w.WriteRow(r1, 4));
    ASSERT_TRUE(w.WriteRow(r2, 4));
    w.SetImpedance(75);  // a header change starts a new block
    ASSERT_TRUE(w.WriteRow(r1, 4));
    ASSERT_TRUE(w.Close()) << w.ErrorText();

    KDataFileInfo info;
    KTextDataFileReader reader;
    bool wasRead = false;
    std::string error, warnings;
    ASSERT_TRUE(reader.Read(path, info, wasRead, error, &warnings)) << error;
    EXPECT_EQ(warnings, "");
    ASSERT_EQ(info.BlockCount(), 2);
    EXPECT_DOUBLE_EQ(info.FileTimeStep(), 2e-9);
    EXPECT_DOUBLE_EQ(info.FileStartTime(), 1e-6);
    // The parser returns the quoted token, quotes included.
    EXPECT_EQ(info.FirstBlock().StringProperties().at("NAME"), "\"run 1\"");
    // The impedance was set after rows had been written, so it belongs to the second block and is
    // found in that block's properties, not at file level.
    EXPECT_EQ(info.Block(1)->NumericProperties().at("_Z0"), 75.0);
    // The headings are repeated for the second block, so the same column checks hold for both.
    // Just the row counts differ, two and then one.
    for (int b = 0; b < 2; ++b) {
      KDataFileInfo::DataBlock& blk = *info.Block(b);
      ASSERT_EQ(blk.ColumnCount(), 4);
      EXPECT_EQ(blk.RowCount(), b == 0 ? 2 : 1);
      EXPECT_EQ(blk.Column(0)->name, "f");
      EXPECT_EQ(blk.Column(0)->unitType, DFU_Frequency);
      EXPECT_EQ(blk.Column(0)->unitMult, 7);
      EXPECT_EQ(blk.Column(1)->format, DCF_Re);
      EXPECT_EQ(blk.Column(2)->format, DCF_Im);
      EXPECT_EQ(blk.Column(2)->unitMult, 4);
      EXPECT_EQ(blk.Column(3)->isDb, 1);
    }
    // Values are written in the column's units: kHz, mV, dBV.
    EXPECT_EQ(info.FirstBlock().Column(0)->realValues,
              std::vector<double>({1, 2}));
    // 0.5 V and 0.125 V in mV. The reader keeps the numbers as they stand in the file and does not
    // scale them back to volts.
    EXPECT_EQ(info.FirstBlock().Column(1)->realValues,
              std::vector<double>({500, 125}));
    EXPECT_EQ(info.FirstBlock().Column(3)->realValues,
              std::vector<double>({20, 40}));
  }
}

// Texts and column names that the plain quoting rules would turn into a
// header the parser misreads: an inner quote or a trailing backslash ends
// or swallows the quoted value, a leading digit or a name such as inf makes
// a heading a number.
TEST(SysDataFileWriter, AwkwardTextsAndNamesStillReadBack) {
  struct Case {
    int32_t format;
    const char* text;      // string property value as given
    const char* readBack;  // the quoted token the parser returns
    const char* name;      // column name as given
    const char* readName;  // the column name read back
  };
  // Format 6.00 puts a backslash before an inner quote or backslash and quotes awkward names, so
  // the name survives. Format 5.53 leaves backslashes alone, does not quote a text that already
  // has quotes, and puts an underscore for each character it cannot use: "2 x" loses the digit and
  // the blank and becomes "__x".
  const Case cases[] = {
      {FORMAT_TextDataFile, "say \"hi\" now", "\"say \\\"hi\\\" now\"", "1st",
       "1st"},
      {FORMAT_TextDataFile, "C:\\dir\\", "\"C:\\dir\\\\\"", "a b", "a b"},
      {FORMAT_TextDataFile553, "\"quoted\"", "\"quoted\"", "1st", "_st"},
      {FORMAT_TextDataFile553, "a\\b", "\"a\\b\"", "2 x", "__x"},
      // A bare NaN or Inf would be read as a value.
      {FORMAT_TextDataFile, "x", "\"x\"", "NaN", "NaN"},
      {FORMAT_TextDataFile, "x", "\"x\"", "inf", "inf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TempDir dir;
    std::string path = dir.File("Data.txt");
    KSysDataFileWriter w;
    ASSERT_TRUE(w.Open(path, EXISTS_Replace, c.format, WRTOPT_Disk));
    w.SetColumns({Col(c.name, DCF_Re), Col("q", DCF_Im)});
    w.SetStringProperty("LABEL", c.text);
    double row[] = {1, 2};
    ASSERT_TRUE(w.WriteRow(row, 2));
    ASSERT_TRUE(w.Close()) << w.ErrorText();

    KDataFileInfo info;
    KTextDataFileReader reader;
    bool wasRead = false;
    std::string error;
    ASSERT_TRUE(reader.Read(path, info, wasRead, error)) << error << "\n"
                                                         << ReadFile(path);
    // A heading taken for data, or a quote that ends in the wrong place, would change the number
    // of blocks, columns or rows, so all three are checked as well as the texts.
    ASSERT_EQ(info.BlockCount(), 1) << ReadFile(path);
    const KDataFileInfo::DataBlock& blk = info.FirstBlock();
    EXPECT_EQ(blk.StringProperties().at("LABEL"), c.readBack);
    ASSERT_EQ(blk.ColumnCount(), 2) << ReadFile(path);
    EXPECT_EQ(blk.RowCount(), 1);
    EXPECT_EQ(info.FirstBlock().Column(0)->name, c.readName);
  }
}

TEST(SysDataFileWriter, ArchivingModesLeaveTheNamedFiles) {
  struct Case {
    int32_t exists;
    int runs;
    Names files;
  };
  // ArchiveReplace has a single archive name, so a third run still leaves two files.
  // SafeArchiveReplace takes a new number each time, so three runs leave two archives and the
  // current file.
  const Case cases[] = {
      {EXISTS_Replace, 1, {"Data.txt"}},
      {EXISTS_Replace, 3, {"Data.txt"}},
      {EXISTS_ArchiveReplace, 2, {"Data.Old.txt", "Data.txt"}},
      {EXISTS_ArchiveReplace, 3, {"Data.Old.txt", "Data.txt"}},
      {EXISTS_SafeArchiveReplace,
       3,
       {"Data.Old(1).txt", "Data.Old(2).txt", "Data.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.exists << " x" << c.runs);
    TempDir dir;
    std::string path = dir.File("Data.txt");
    std::vector<std::string> contents;
    for (int run = 1; run <= c.runs; ++run) {
      // The run number is also the row count, so each run writes different contents and an archive
      // can be traced to its run.
      ASSERT_TRUE(WriteSample(path, FORMAT_TextDataFile, c.exists, run));
      contents.push_back(ReadFile(path));
    }
    EXPECT_EQ(Files(dir.Path()), c.files);
    EXPECT_EQ(ReadFile(path), contents.back());
    if (c.exists == EXISTS_ArchiveReplace) {
      // contents counts from 0, so runs - 2 is the run before the last: after three runs the
      // archive holds run 2, and run 1 is gone.
      EXPECT_EQ(ReadFile(dir.File("Data.Old.txt")), contents[c.runs - 2]);
    }
    if (c.exists == EXISTS_SafeArchiveReplace) {
      // Numbers go up with age reversed: (1) is the oldest archive, here from the first run.
      EXPECT_EQ(ReadFile(dir.File("Data.Old(1).txt")), contents[0]);
    }
  }
  // A name without an extension gives archives without one.
  for (int32_t exists : {EXISTS_ArchiveReplace, EXISTS_SafeArchiveReplace}) {
    TempDir dir;
    for (int run = 1; run <= 2; ++run)
      ASSERT_TRUE(
          WriteSample(dir.File("cap"), FORMAT_TextDataFile, exists, run));
    EXPECT_EQ(Files(dir.Path()),
              (Names{"cap", exists == EXISTS_ArchiveReplace ? "cap.Old"
                                                            : "cap.Old(1)"}));
  }
}

TEST(SysDataFileWriter,
     AnErrorBeforeCloseLeavesNoNewFileAndTheOldOneUntouched) {
  TempDir dir;
  std::string path = dir.File("Data.txt");
  WriteFile(path, "old\n");
  KSysDataFileWriter w;
  ASSERT_TRUE(w.Open(path, EXISTS_Replace, FORMAT_TextDataFile, WRTOPT_Disk));
  w.SetColumns({Col("a", DCF_None)});
  double v = 1;
  ASSERT_TRUE(w.WriteRow(&v, 1));
  EXPECT_EQ(ReadFile(path), "old\n");  // the text goes to Data(1).txt
  // An error reported from outside the writer counts like one of its own: Close returns false and
  // discards what was written.
  w.SetErrorText("Input 1 is not connected");
  EXPECT_FALSE(w.Close());
  // The listing would also show a leftover temporary file, so this checks more than the old
  // contents.
  EXPECT_EQ(Files(dir.Path()), Names({"Data.txt"}));
  EXPECT_EQ(ReadFile(path), "old\n");

  // A new file with an error leaves nothing at all.
  std::string fresh = dir.File("out/New.txt");
  // Open creates the missing folder "out". The folder stays after the failure, otherwise listing
  // it below would throw.
  ASSERT_TRUE(w.Open(fresh, EXISTS_Replace, FORMAT_TextDataFile, WRTOPT_Disk));
  ASSERT_TRUE(w.WriteComment("partial", false));
  w.SetErrorText("stopped");
  EXPECT_FALSE(w.Close());
  EXPECT_TRUE(Files(dir.File("out")).empty());
}

TEST(SysDataFileWriter, AKilledWriterNeverLeavesAPartialFileUnderTheFinalName) {
  TempDir dir;
  std::string path = dir.File("Data.txt");
  WriteFile(path, "old\n");
  std::string fresh = dir.File("Fresh.txt");
  // A real process has to die here, since any normal way out of the scope would run the writers'
  // destructors and clean up.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // One writer has an existing target and the other a new one, so both ways of leaving a partial
    // file are covered.
    KSysDataFileWriter a, b;
    a.Open(path, EXISTS_ArchiveReplace, FORMAT_TextDataFile, WRTOPT_Disk);
    b.Open(fresh, EXISTS_Replace, FORMAT_TextDataFile, WRTOPT_Disk);
    // Each comment becomes a line "! row" of 6 bytes, about 600 kB per file, so that a good part
    // should be past the stream buffers when the process ends.
    for (int i = 0; i < 100000; ++i) {
      a.WriteComment("row", true);
      b.WriteComment("row", true);
    }
    ::_exit(0);  // killed before Close: no destructors run
  }
  int status = 0;
  // Waiting also reaps the child. Until then it stays in the process table as a zombie, and its id
  // could still pass for a live process.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(ReadFile(path), "old\n");
  EXPECT_FALSE(fs::exists(fresh));

  // What it left is hidden and names the dead process. The next writer of
  // Data.txt removes its own leftovers, but neither a live process's
  // temporary nor another file's, nor data that merely looks numbered.
  const std::string dead = std::to_string(child);
  Names left = Files(dir.Path());
  // Two hidden temporaries and the old Data.txt. The dot sorts first, so left[0] and left[1] are
  // the temporaries. rfind with position 0 tests for a prefix, which leaves the random ending
  // open.
  ASSERT_EQ(left.size(), 3u);
  EXPECT_EQ(left[0].rfind(".Data.txt.tmp-" + dead + "-", 0), 0u) << left[0];
  EXPECT_EQ(left[1].rfind(".Fresh.txt.tmp-" + dead + "-", 0), 0u) << left[1];
  // The parent of this test process is still running, so its id stands for another live writer of
  // the same file.
  const std::string live =
      ".Data.txt.tmp-" + std::to_string(::getppid()) + "-abc123";
  WriteFile(dir.File(live), "");
  WriteFile(dir.File("Data(1).txt"), "user data\n");
  ASSERT_TRUE(WriteSample(path, FORMAT_TextDataFile, EXISTS_Replace));
  Names after = Files(dir.Path());
  // Just left[0] is gone: it belonged to Data.txt and its process is dead. left[1] also has a dead
  // owner but belongs to Fresh.txt, so this writer leaves it alone.
  EXPECT_EQ(after, Names({live, left[1], "Data(1).txt", "Data.txt"}));
  EXPECT_EQ(ReadFile(dir.File("Data(1).txt")), "user data\n");
}

TEST(SysDataFileWriter, OpenRefusesTargetsItCannotReplace) {
  TempDir dir;
  KSysDataFileWriter w;
  EXPECT_FALSE(
      w.Open(dir.Path(), EXISTS_Replace, FORMAT_TextDataFile, WRTOPT_Disk));
  EXPECT_EQ(w.ErrorText(), "'" + dir.Path() + "' is a folder.");

  std::string locked = dir.File("Locked.txt");
  WriteFile(locked, "keep\n");
  ::chmod(locked.c_str(), 0444);
  // Renaming over a file needs permission for the folder, not for the file, so the write
  // protection would not stop a replacement by itself. Open has to check it and refuse.
  EXPECT_FALSE(
      w.Open(locked, EXISTS_Replace, FORMAT_TextDataFile, WRTOPT_Disk));
  EXPECT_EQ(w.ErrorText(), "'" + locked +
                               "' is read-only or you do not have permission "
                               "to modify it.");
  EXPECT_EQ(ReadFile(locked), "keep\n");

  WriteFile(dir.File("file"), "");
  // "file" is a plain file, so no folder can be made below it.
  EXPECT_FALSE(w.Open(dir.File("file/sub/x.txt"), EXISTS_Replace,
                      FORMAT_TextDataFile, WRTOPT_Disk));
  EXPECT_EQ(w.ErrorText(), "Could not create directories for '" +
                               dir.File("file/sub/x.txt") + "'");

  // A folder that takes no files (even for root): the system's reason
  // follows on a line of its own.
  EXPECT_FALSE(w.Open("/proc/zoltest-capture.txt", EXISTS_Replace,
                      FORMAT_TextDataFile, WRTOPT_Disk));
  const std::string head = "Could not create '/proc/zoltest-capture.txt'.\n(";
  EXPECT_EQ(w.ErrorText().rfind(head, 0), 0u) << w.ErrorText();
  // head already ends with the opening bracket. More than one further character means there is
  // some text before the closing one.
  EXPECT_GT(w.ErrorText().size(), head.size() + 1);
  EXPECT_EQ(w.ErrorText().back(), ')');

  // Files named like numbered temporaries are data: they take no name.
  WriteFile(dir.File("Full.txt"), "");
  // Takes up the names Full(1).txt to Full(999).txt. Writing must still succeed, so the temporary
  // name cannot come from this series.
  for (int n = 1; n <= 999; ++n)
    WriteFile(dir.File("Full(" + std::to_string(n) + ").txt"), "");
  EXPECT_TRUE(
      WriteSample(dir.File("Full.txt"), FORMAT_TextDataFile, EXISTS_Replace));

  EXPECT_FALSE(w.Open(dir.File("x.txt"), 0, 7, WRTOPT_Disk));
  EXPECT_EQ(w.ErrorText(), "Invalid format type: 7");

  // Archiving with an unknown EXISTS value keeps the temporary file.
  WriteFile(dir.File("Data.txt"), "old");
  WriteFile(dir.File("Data(1).txt"), "new");
  std::string error;
  // Called directly, with the finished file first and the target second. For an unknown mode the
  // finished file must stay, as it holds the only copy of the new data.
  EXPECT_FALSE(KOutputFileStream::HandleFileArchiving(
      dir.File("Data(1).txt"), dir.File("Data.txt"), 5, error));
  EXPECT_EQ(error,
            "exists invalid in KSysDataFileWriter::HandleFileArchiving()");
  EXPECT_EQ(ReadFile(dir.File("Data(1).txt")), "new");
  EXPECT_FALSE(KOutputFileStream::HandleFileArchiving(
      dir.File("gone.txt"), dir.File("Data.txt"), EXISTS_Replace, error));
  EXPECT_EQ(error, "'" + dir.File("gone.txt") + "' does not exist.");
}

TEST(SysDataFileWriter, ARelativeNameLandsInTheDefaultFolder) {
  TempDir dir;
  std::string before = zol::common::ProjectFolder();
  zol::common::SetProjectFolder(dir.Path());
  // The backslash counts as a folder separator, so this ends up in out/Data.txt below the project
  // folder. The result is stored and not asserted here, because a failing ASSERT would leave the
  // test before the folder is restored.
  bool ok = WriteSample("out\\Data.txt", FORMAT_TextDataFile, EXISTS_Replace);
  zol::common::SetProjectFolder(before);
  ASSERT_TRUE(ok);
  EXPECT_TRUE(fs::exists(dir.File("out/Data.txt")));
}

TEST(SysDataFileWriter, ProjectTreeFilesAreReplacedOrAppended) {
  TempDir dir;
  std::string before = zol::common::ProjectFolder();
  zol::common::SetProjectFolder(dir.Path());
  // Returns the writer's error text, empty on success. The results of WriteRow and Close are not
  // checked one by one, since a failure shows in that text. The lambda returns a copy, which
  // outlives the local writer.
  auto write = [](int32_t exists, double value) {
    KSysDataFileWriter w;
    if (!w.Open("sub/Results.dat", exists, FORMAT_TextDataFile,
                WRTOPT_ProjectTree))
      return w.ErrorText();
    w.SetColumns({Col("x", DCF_None)});
    w.WriteRow(&value, 1);
    w.Close();
    return w.ErrorText();
  };
  // The project data file is named without folder and extension.
  EXPECT_EQ(write(EXISTS_ProjectReplace, 1), "");
  EXPECT_EQ(write(EXISTS_ProjectAppend, 2), "");
  // Read at once, because the next call overwrites the same file.
  std::string appended = ReadFile(dir.File("Results.txt"));
  // The earlier two texts disappear, which tells replacing apart from appending.
  EXPECT_EQ(write(EXISTS_ProjectReplace, 3), "");
  std::string replaced = ReadFile(dir.File("Results.txt"));
  // A new file never takes the place of the one there.
  EXPECT_EQ(write(EXISTS_ProjectCreateNew, 5), "");
  EXPECT_EQ(write(EXISTS_ProjectCreateNew, 6), "");
  // Results.txt was already there, so the two new files take the numbers 1 and 2 and its contents
  // stay the same.
  EXPECT_EQ(ReadFile(dir.File("Results.txt")), replaced);
  EXPECT_EQ(ReadFile(dir.File("Results(1).txt")), "VERSION=6.00\nx()\n5\n");
  EXPECT_EQ(ReadFile(dir.File("Results(2).txt")), "VERSION=6.00\nx()\n6\n");
  // Modes as for any new file of the user, not private.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  struct stat st {};
  ASSERT_EQ(::stat(dir.File("Results(2).txt").c_str(), &st), 0);
  // With a mask of 022 this is 0644. A file made with mkstemp starts as 0600, so the usual mode
  // has to be set on purpose.
  EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
  EXPECT_EQ(write(7, 4),
            "Invalid 'exists' enum in KOutputStringStream::WriteDataFile()");
  zol::common::SetProjectFolder(before);
  // Appending adds a complete second text with its own VERSION line and headings, not just further
  // rows.
  EXPECT_EQ(appended, "VERSION=6.00\nx()\n1\nVERSION=6.00\nx()\n2\n");
  EXPECT_EQ(replaced, "VERSION=6.00\nx()\n3\n");
  EXPECT_TRUE(fs::exists(dir.File("Results.txt")));
  // The folder part of "sub/Results.dat" is dropped, so no such folder may appear.
  EXPECT_FALSE(fs::exists(dir.File("sub")));
}

TEST(SysDataFileWriter, CommentsAndOptionChecks) {
  TempDir dir;
  std::string path = dir.File("c.txt");
  KSysDataFileWriter w;
  ASSERT_TRUE(w.Open(path, EXISTS_Replace, FORMAT_TextDataFile, WRTOPT_Disk));
  // With false the text continues the current comment line, so these two calls give "! BER run 1".
  // With true it starts a new line. Comments written before the first row stand above the VERSION
  // line.
  w.WriteComment("BER ", false);
  w.WriteComment("run 1", false);
  w.WriteComment("second", true);
  w.SetColumns({Col("a", DCF_None)});
  double v = 2;
  w.WriteRow(&v, 1);
  ASSERT_TRUE(w.Close());
  EXPECT_EQ(ReadFile(path), "! BER run 1\n! second\nVERSION=6.00\na()\n2\n");

  EXPECT_EQ(CheckExistsOption(2), 2);
  EXPECT_EQ(CheckWriteOption(1), 1);
  EXPECT_EQ(CheckFormatOption(0), 0);
  // Returns the exception's text, or an empty string when nothing is thrown, so a check that
  // wrongly accepts a value fails the comparison instead of ending the test.
  auto message = [](auto f, int32_t v) {
    try {
      f(v);
    } catch (const std::runtime_error& e) {
      return std::string(e.what());
    }
    return std::string();
  };
  EXPECT_EQ(message(CheckExistsOption, 3), "EXISTS parameter invalid.");
  EXPECT_EQ(message(CheckWriteOption, 2), "WRTOPT parameter invalid.");
  EXPECT_EQ(message(CheckFormatOption, 3), "FORMAT parameter invalid.");
  // Unlike the three option checks, this setter reports a bad value by returning false.
  EXPECT_FALSE(w.SetInputDataType(5));
}

// The spectrum lines of a signal file, with the header and headings above.
std::vector<std::string> SpectrumLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  bool body = false;
  while (std::getline(in, line)) {
    // Tested before the heading check, so the heading line itself is not collected and collecting
    // starts with the line after it.
    if (body) lines.push_back(line);
    if (line.rfind("mag", 0) == 0) body = true;  // the heading line
  }
  return lines;
}

TEST(SysDataFileWriter, SignalFilesHoldTheSpectrum) {
  struct Case {
    int32_t type;
    const char* spectrum;
    size_t lines;
  };
  // A cosine of amplitude 2 at bin 1 of 8: 2|X(1)|/N = 2 (real), and
  // |X(1)|/N = |X(7)|/N = 1 (complex): 20 log10 2 and 0 dB.
  const Case cases[] = {
      {1, "SPECTRUM=CONJ_SYM", 4},
      {3, "SPECTRUM=DOUBLE_SIDED", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    TempDir dir;
    std::string path = dir.File("sig.txt");
    KSysDataFileWriter w;
    ASSERT_TRUE(w.Open(path, EXISTS_Replace, FORMAT_SignalFile, WRTOPT_Disk));
    // These headings describe the output, magnitude in dB and phase in degrees. The rows passed in
    // are time samples, not values for these columns.
    w.SetColumns(
        {Col("mag", DCF_Mag, DFU_Decibel), Col("phs", DCF_Phs, DFU_Angle, 19)});
    w.SetInputDataType(c.type);
    w.SetTimeStep(0.125);
    w.SetSamplesPerSymbol(2);
    // Each row is one time sample as real and imaginary part. Eight samples 0.125 s apart span 1
    // s, so the bins are 1 Hz apart (@FREQ=1), and at 2 samples per symbol they make 4 symbols
    // (NSYMB=4).
    for (int k = 0; k < 8; ++k) {
      double s[] = {2.0 * std::cos(2 * M_PI * k / 8), 0.0};
      ASSERT_TRUE(w.WriteRow(s, 2));
    }
    // The spectrum needs all the samples, so it cannot be written row by row.
    ASSERT_TRUE(w.Finish()) << w.ErrorText();
    ASSERT_TRUE(w.Close()) << w.ErrorText();
    std::string text = ReadFile(path);
    EXPECT_NE(
        text.find(std::string(c.spectrum) + "\nNSYMB=4\n@FREQ=1\n\n"
                                            "mag(Mag,dB)\tphs(Phs,Deg)\n"),
        std::string::npos)
        << text;
    std::vector<std::string> lines = SpectrumLines(text);
    ASSERT_EQ(lines.size(), c.lines);
    double mag1 = 0;
    std::sscanf(c.type == 1 ? lines[1].c_str() : lines[3 + 1].c_str(), "%lf",
                &mag1);
    EXPECT_NEAR(mag1, c.type == 1 ? 20 * std::log10(2.0) : 0.0, 1e-9);
    if (c.type == 3) {
      // Bins 5, 6, 7 come first; bin 7 holds the other half of the cosine.
      double mag7 = 1;
      // mag7 starts at 1, so a line that cannot be parsed does not pass for the expected 0 dB.
      std::sscanf(lines[2].c_str(), "%lf", &mag7);
      EXPECT_NEAR(mag7, 0.0, 1e-9);
    }
    // The signal file is a text data file too.
    KDataFileInfo info;
    KTextDataFileReader reader;
    bool wasRead = false;
    std::string error;
    ASSERT_TRUE(reader.Read(path, info, wasRead, error)) << error;
    ASSERT_EQ(info.BlockCount(), 1);
    // Each spectrum line is a row to the text reader: 4 for the real type and 7 for the complex
    // one.
    EXPECT_EQ(info.FirstBlock().RowCount(), static_cast<int32_t>(c.lines));
    EXPECT_EQ(info.FirstBlock().StringProperties().at("SPECTRUM"),
              c.type == 1 ? "CONJ_SYM" : "DOUBLE_SIDED");
    EXPECT_EQ(info.FirstBlock().NumericProperties().at("@FREQ"), 1.0);
  }
}

TEST(SysDataFileWriter, SignalFileNeedsPairsAndARealOrComplexType) {
  TempDir dir;
  KSysDataFileWriter w;
  ASSERT_TRUE(w.Open(dir.File("s.txt"), EXISTS_Replace, FORMAT_SignalFile,
                     WRTOPT_Disk));
  // The log is shared, so entries from earlier tests must go before the count of 1 below means
  // anything.
  zol::common::ClearAssertions();
  double v[3] = {1, 2, 3};
  // A signal row must be exactly one real and imaginary pair; three values are refused and
  // reported.
  EXPECT_FALSE(w.WriteRow(v, 3));
  auto reported = zol::common::TakeAssertions();
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].expression, "nCount == 2");
  // The refused row makes Close fail too, and the empty listing shows that neither the target nor
  // a temporary file is left.
  EXPECT_FALSE(w.Close());
  EXPECT_TRUE(Files(dir.Path()).empty());
}

TEST(DftFallback, MatchesTheDefinitionForAnyLength) {
  // Covers the trivial length 1, the powers of two 2 and 8, the prime 7 and the mixed length 12,
  // so a method that works just for powers of two would fail.
  for (size_t n : {1u, 2u, 8u, 7u, 12u}) {
    SCOPED_TRACE(n);
    std::vector<std::complex<double>> x(n), ref(n);
    // Real and imaginary parts follow different patterns, so swapping them or using the wrong sign
    // in the exponent shows up.
    for (size_t m = 0; m < n; ++m) x[m] = {std::sin(1.0 + m), 0.5 * m};
    // The reference is the plain double sum with a negative exponent and no division by n, so
    // ForwardDft must not scale its result. The signal file's 1/N has to be applied elsewhere.
    for (size_t k = 0; k < n; ++k)
      for (size_t m = 0; m < n; ++m)
        ref[k] += x[m] * std::polar(1.0, -2 * M_PI * double(k * m) / double(n));
    // ForwardDft overwrites its argument, so it gets a copy and x keeps the input.
    std::vector<std::complex<double>> y = x;
    ForwardDft(y);
    for (size_t k = 0; k < n; ++k) EXPECT_LT(std::abs(y[k] - ref[k]), 1e-9);
  }
}

}  // namespace
