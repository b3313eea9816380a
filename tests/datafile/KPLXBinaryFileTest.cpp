//===- KPLXBinaryFileTest.cpp - Binary data files: layout and reading -----===//
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "TempDir.h"
#include "datafile/KPLXBinaryFileReader.h"
#include "datafile/KPLXBinaryFileWriter.h"

namespace {

using zol::test::ReadFile;
using zol::test::TempDir;
using zol::test::WriteFile;

// Little-endian byte builder for hand-made files.
struct Bytes {
  std::string b;
  // Each method returns the builder itself, so that a whole file can be written as one chained
  // expression.
  Bytes& raw(const std::string& s) {
    b += s;
    return *this;
  }
  Bytes& u8(uint8_t v) {
    b.push_back(static_cast<char>(v));
    return *this;
  }
  // Low byte first: 0x0102 becomes 02 01. u32 and f64 are built from this, so the byte order is
  // decided here alone.
  Bytes& u16(uint16_t v) { return u8(v & 0xFF).u8(v >> 8); }
  Bytes& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
  // Copies the bit pattern instead of converting the number, then emits the low 32 bits before the
  // high ones.
  Bytes& f64(double d) {
    uint64_t v;
    std::memcpy(&v, &d, 8);
    return u32(static_cast<uint32_t>(v)).u32(static_cast<uint32_t>(v >> 32));
  }
  // The explicit length 9 keeps the zero byte after PLXBFILE, which a plain C string conversion
  // would drop. With the 2-byte word and the 4-byte version the header takes 15 bytes.
  Bytes& header(int32_t version = 2) {
    return raw(std::string("PLXBFILE\0", 9)).u16(1).u32(version);
  }
  // A format version 2 tag head.
  Bytes& tag(const char* name, uint16_t type, int16_t count) {
    return raw(name).u8(0).u16(type).u16(static_cast<uint16_t>(count));
  }
  // Type code 1 is a signed 32-bit integer. NSWEEPS takes 7 name bytes, a zero, 2 for the type, 2
  // for the count and 4 for the value, 16 in all.
  Bytes& intTag(const char* name, int32_t v) {
    return tag(name, 1, 1).u32(static_cast<uint32_t>(v));
  }
  // Same size as intTag but with type code 2. The reader tells the two apart, so NSAMPLES has to
  // use this one and NSWEEPS the signed one.
  Bytes& uintTag(const char* name, uint32_t v) {
    return tag(name, 2, 1).u32(v);
  }
};

// Writes a file with a single sweep of data type 1 and returns its path. The checks are EXPECT and
// not ASSERT because ASSERT can only be used in functions returning void.
std::string WriteOneRealSweep(const TempDir& dir, const std::vector<double>& s,
                              int32_t version = 2) {
  std::string path = dir.File("one.pbf");
  KPLXBinaryFileWriter w;
  EXPECT_TRUE(w.Create(path, version)) << w.ErrorText();
  EXPECT_TRUE(w.StartSweepProperties(1));
  EXPECT_TRUE(w.WriteDataSamples(s.data(), static_cast<uint32_t>(s.size())));
  EXPECT_TRUE(w.Close()) << w.ErrorText();
  return path;
}

TEST(PlxBinaryFile, OneRealSweepOfThreeSamplesIsLaidOutByteForByte) {
  TempDir dir;
  std::string path = WriteOneRealSweep(dir, {1.0, -2.5, 3.25});
  // 15 header + 16 NSWEEPS + 17 DATATYPE + 17 NSAMPLES + 3 x 8 samples.
  std::string expected = Bytes()
                             .header(2)
                             .intTag("NSWEEPS", 1)
                             .intTag("DATATYPE", 1)
                             .uintTag("NSAMPLES", 3)
                             .f64(1.0)
                             .f64(-2.5)
                             .f64(3.25)
                             .b;
  // Guards the hand-made bytes themselves: 15 + 16 + 17 + 17 + 24 = 89.
  ASSERT_EQ(expected.size(), 89u);
  EXPECT_EQ(ReadFile(path), expected);

  KPLXBinaryFileReader r;
  ASSERT_TRUE(r.Open(path)) << r.ErrorText();
  EXPECT_EQ(r.GetSweepCount(), 1);
  // Open selects the first sweep, so samples can be read without calling SelectSweep.
  EXPECT_EQ(r.CurrentSweep(), 0);
  double buf[3] = {};
  uint32_t got = 0;
  ASSERT_TRUE(r.ReadSamples(0, 3, buf, got)) << r.ErrorText();
  EXPECT_EQ(got, 3u);
  EXPECT_EQ(buf[1], -2.5);
}

TEST(PlxBinaryFile, SweepsAndTagsOfEveryTypeReadBackInBothVersions) {
  for (int32_t version : {1, 2}) {
    SCOPED_TRACE(version);
    TempDir dir;
    std::string path = dir.File("tags.pbf");
    KPLXBinaryFileWriter w;
    ASSERT_TRUE(w.Create(path, version));
    const int32_t ints[] = {-7, 9};
    // Larger than the biggest signed 32-bit value, 2147483647, so a reader that took it as signed
    // would not return it.
    const uint32_t uints[] = {4000000000u};
    const double doubles[] = {0.5, 1e-9};
    // The empty string covers a length of zero. It comes first so that "volts" is the last value
    // in both versions.
    const std::string strings[] = {"", "volts"};
    ASSERT_TRUE(w.StartSweepProperties(3));
    // Version 1 tags hold exactly one value.
    int n = version == 1 ? 1 : 2;
    ASSERT_TRUE(w.WriteTagInts("I", ints, n));
    ASSERT_TRUE(w.WriteTagUInts("U", uints, 1));
    ASSERT_TRUE(w.WriteTagDoubles("D", doubles, n));
    // With n = 1 the pointer moves on to "volts"; with n = 2 it stays at the start and both
    // strings are written.
    ASSERT_TRUE(w.WriteTagStrings("S", strings + 2 - n, n));
    if (version == 2) {
      ASSERT_TRUE(w.WriteTagNone("N"));
    }
    // Data type 3 has two doubles per sample, and the count passed is in samples. One sample uses
    // iq[0] and iq[1], so the next write starts at iq + 2, and the two writes must add up to a
    // single sweep of 2 samples.
    const double iq[] = {1, 2, 3, 4};
    ASSERT_TRUE(w.WriteDataSamples(iq, 1));
    ASSERT_TRUE(w.WriteDataSamples(iq + 2, 1));
    // A sweep with properties but no samples, then a digital one.
    ASSERT_TRUE(w.StartSweepProperties(2));
    // Starting another sweep ends the one before it, which is then recorded with 0 samples and
    // still counts towards the 3 sweeps.
    ASSERT_TRUE(w.StartSweepProperties(2));
    const double bits[] = {1, 0, 1};
    ASSERT_TRUE(w.WriteDataSamples(bits, 3));
    ASSERT_TRUE(w.Close());

    KPLXBinaryFileReader r;
    ASSERT_TRUE(r.Open(path)) << r.ErrorText();
    ASSERT_EQ(r.GetSweepCount(), 3);
    const KPLXSweepInfo& s0 = r.GetSweepInfo(0);
    EXPECT_EQ(s0.dataType, 3);
    EXPECT_EQ(s0.valuesPerSample, 2);
    EXPECT_EQ(s0.nSamples, 2u);
    EXPECT_EQ(s0.properties.at("I").ints, std::vector<int32_t>(ints, ints + n));
    EXPECT_EQ(s0.properties.at("U").uints[0], 4000000000u);
    EXPECT_EQ(s0.properties.at("D").doubles.back(), doubles[n - 1]);
    EXPECT_EQ(s0.properties.at("S").strings.back(), "volts");
    // The reader's own tags stay in the property map beside the user's.
    EXPECT_EQ(s0.properties.count("NSAMPLES"), 1u);
    if (version == 2) {
      EXPECT_EQ(s0.properties.at("N").type, PLX_TagNone);
    }
    EXPECT_EQ(r.GetSweepInfo(1).nSamples, 0u);
    EXPECT_EQ(r.GetSweepInfo(2).nSamples, 3u);

    double buf[4] = {};
    uint32_t got = 0;
    ASSERT_TRUE(r.SelectSweep(0));
    // Asks for 10 samples where 2 exist. The count is cut to 2, which is 4 doubles and just fills
    // buf.
    ASSERT_TRUE(r.ReadSamples(0, 10, buf, got));
    EXPECT_EQ(got, 2u);
    EXPECT_EQ(buf[3], 4.0);
    ASSERT_TRUE(r.SelectSweep(2));
    // Skips the first of the values 1, 0, 1, so buf receives 0 and 1.
    ASSERT_TRUE(r.ReadSamples(1, 2, buf, got));
    EXPECT_EQ(got, 2u);
    EXPECT_EQ(buf[0], 0.0);
    EXPECT_EQ(buf[1], 1.0);
  }
}

TEST(PlxBinaryFile, SweepInformationIsReadInOrderWhenALaterSweepIsAskedFirst) {
  TempDir dir;
  std::string path = dir.File("three.pbf");
  KPLXBinaryFileWriter w;
  ASSERT_TRUE(w.Create(path));
  for (int k = 0; k < 3; ++k) {
    ASSERT_TRUE(w.StartSweepProperties(1));
    double v[] = {10.0 * k, 10.0 * k + 1};
    // k + 1 exceeds 2 just for k = 2, so the sweeps hold 1, 1 and 2 samples. Unequal lengths make
    // an error in skipping over earlier samples visible.
    ASSERT_TRUE(
        w.WriteDataSamples(v, static_cast<uint32_t>(k + 1) > 2 ? 2 : 1));
  }
  ASSERT_TRUE(w.Close());
  KPLXBinaryFileReader r;
  ASSERT_TRUE(r.Open(path));
  // Sweep 2 is selected with nothing asked about sweep 1 before. Its place in the file depends on
  // the sample counts of the sweeps ahead of it, so the reader has to work through those first.
  ASSERT_TRUE(r.SelectSweep(2));
  double v[2] = {};
  uint32_t got = 0;
  ASSERT_TRUE(r.ReadSamples(0, 2, v, got));
  EXPECT_EQ(got, 2u);
  EXPECT_EQ(v[0], 20.0);
  EXPECT_EQ(v[1], 21.0);
  // Valid indexes are 0 to 2; the sweep count itself is already out of range.
  EXPECT_FALSE(r.SelectSweep(3));
}

TEST(PlxBinaryFile, SequentialReadsNeedNoSeekAndRandomReadsSeek) {
  TempDir dir;
  std::vector<double> s(300);
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<double>(i);
  std::string path = WriteOneRealSweep(dir, s);
  KPLXBinaryFileReader r;
  ASSERT_TRUE(r.Open(path));
  std::vector<double> buf(100);
  uint32_t got = 0;
  ASSERT_TRUE(r.ReadSamples(0, 100, buf.data(), got));
  // Starts where the previous read stopped, at sample 100, so the file is already in position and
  // the seek count stays at 1.
  ASSERT_TRUE(r.ReadSamples(100, 100, buf.data(), got));
  EXPECT_EQ(buf[0], 100.0);
  EXPECT_EQ(r.SampleSeekCount(), 1u);  // the first read positions the file
  // The file now stands at sample 200, so going back to 50 costs the second seek.
  ASSERT_TRUE(r.ReadSamples(50, 1, buf.data(), got));
  EXPECT_EQ(buf[0], 50.0);
  EXPECT_EQ(r.SampleSeekCount(), 2u);
  // A count past the end is cut to the samples left; at the end: 0, true.
  ASSERT_TRUE(r.ReadSamples(250, 0xFFFFFFFFu, buf.data(), got));
  // 300 - 250 = 50. The limit must be worked out without adding index and count, since 250 +
  // 0xFFFFFFFF wraps around in 32 bits.
  EXPECT_EQ(got, 50u);
  ASSERT_TRUE(r.ReadSamples(300, 5, buf.data(), got));
  EXPECT_EQ(got, 0u);
  // Index 300 is the end and gives an empty read; 301 lies beyond it and is an error.
  EXPECT_FALSE(r.ReadSamples(301, 5, buf.data(), got));
  EXPECT_EQ(r.ErrorText(),
            "The index 301 is beyond the end of the data range.");
}

TEST(PlxBinaryFile, OfTwoTagsWithOneNameTheFirstIsFound) {
  TempDir dir;
  std::string path = dir.File("dup.pbf");
  KPLXBinaryFileWriter w;
  ASSERT_TRUE(w.Create(path));
  ASSERT_TRUE(w.StartSweepProperties(1));
  double first = 1.0, second = 2.0;
  // The writer accepts a repeated name. It is the reader's map that keeps the first value, 1.0,
  // and ignores the second.
  ASSERT_TRUE(w.WriteTagDoubles("_T0", &first, 1));
  ASSERT_TRUE(w.WriteTagDoubles("_T0", &second, 1));
  ASSERT_TRUE(w.Close());
  KPLXBinaryFileReader r;
  ASSERT_TRUE(r.Open(path));
  EXPECT_EQ(r.GetSweepInfo(0).properties.at("_T0").doubles[0], 1.0);
  EXPECT_EQ(r.GetSweepInfo(0).nSamples, 0u);
}

TEST(PlxBinaryFile, WriterMisuseIsReported) {
  TempDir dir;
  KPLXBinaryFileWriter w;
  ASSERT_TRUE(w.Create(dir.File("w.pbf")));
  double v = 1;
  // Samples need a sweep to belong to. The refusal does not spoil the file, as Close still
  // succeeds below.
  EXPECT_FALSE(w.WriteDataSamples(&v, 1));
  EXPECT_EQ(w.ErrorText(),
            "WriteDataSamples() called without a call to "
            "StartSweepProperties()!");
  // The data types accepted elsewhere in these tests are 1, 2 and 3.
  EXPECT_FALSE(w.StartSweepProperties(5));
  EXPECT_EQ(w.ErrorText(), "Invalid data type.");
  EXPECT_TRUE(w.Close());

  // The same writer is used again after Close. Create does not make missing folders, so this path
  // fails.
  EXPECT_FALSE(w.Create(dir.File("no/such/folder/w.pbf")));
  EXPECT_EQ(w.ErrorText(), "Could not create the file '" +
                               dir.File("no/such/folder/w.pbf") + "'");

  // Version 1 tags always carry one value, so a valueless tag is refused
  // rather than written where the reader would find a value.
  std::string v1 = dir.File("v1.pbf");
  ASSERT_TRUE(w.Create(v1, 1));
  ASSERT_TRUE(w.StartSweepProperties(1));
  EXPECT_FALSE(w.WriteTagNone("N"));
  EXPECT_EQ(w.ErrorText(), "Tag 'N' cannot hold 0 values in format version 1.");
  // Writing goes on after the refused tag, and the file opens with one sample. That shows the
  // refusal left no partial tag in front of NSAMPLES.
  ASSERT_TRUE(w.WriteDataSamples(&v, 1));
  ASSERT_TRUE(w.Close());
  KPLXBinaryFileReader r;
  ASSERT_TRUE(r.Open(v1)) << r.ErrorText();
  EXPECT_EQ(r.GetSweepInfo(0).nSamples, 1u);
}

TEST(PlxBinaryFile, NamesLongerThan256CharactersAreCut) {
  TempDir dir;
  std::string path = dir.File("long.pbf");
  KPLXBinaryFileWriter w;
  ASSERT_TRUE(w.Create(path));
  ASSERT_TRUE(w.StartSweepProperties(1));
  // 44 characters over the limit. The value must still follow the shortened name, or the reader
  // would lose its place in the file.
  std::string name(300, 'a');
  int32_t v = 3;
  ASSERT_TRUE(w.WriteTagInts(name.c_str(), &v, 1));
  ASSERT_TRUE(w.Close());
  KPLXBinaryFileReader r;
  ASSERT_TRUE(r.Open(path)) << r.ErrorText();
  EXPECT_EQ(r.GetSweepInfo(0).properties.count(std::string(256, 'a')), 1u);
}

// Files that are not what they claim: each gives its message on Open.
TEST(PlxBinaryFile, CorruptFilesAreReportedOnOpen) {
  // A complete DATATYPE tag, so that a case appending to it gets as far as the sample count.
  const std::string sweep0 = Bytes().intTag("DATATYPE", 1).b;
  struct Case {
    const char* what;
    std::string bytes;
    std::string message;  // %s is the file name
  };
  // The cases follow the order in which Open checks a file: header, version, NSWEEPS, DATATYPE,
  // NSAMPLES. Each one is correct up to the field it breaks, so an earlier check cannot answer for
  // it. "PLXB" has 4 of the 15 header bytes and gets the shorter message, while the text file is
  // long enough to be compared and rejected.
  const Case cases[] = {
      {"text file", "t(RE,s) v(RE,V)\n0 1 1e-9 2\n",
       "'%s' is not a valid PLX binary data file (file header missing or "
       "invalid)."},
      {"short header", "PLXB", "'%s' is not a valid PLX binary data file."},
      {"second word not 1",
       Bytes().raw(std::string("PLXBFILE\0", 9)).u16(2).u32(2).b,
       "'%s' is not a valid PLX binary data file (file header missing or "
       "invalid)."},
      {"version 0", Bytes().header(0).b,
       "'%s' is not a valid PLX binary data file (file header missing or "
       "invalid)."},
      {"version 3", Bytes().header(3).b,
       "'%s' is a later PLX binary data file version (=3) and cannot be "
       "read."},
      {"no NSWEEPS tag", Bytes().header().b,
       "'%s' is not a valid PLX binary data file (could not read NSWEEPS "
       "tag)."},
      {"NSWEEPS of wrong type", Bytes().header().uintTag("NSWEEPS", 1).b,
       "'%s' is not a valid PLX binary data file (NSWEEPS tag invalid)."},
      {"negative NSWEEPS", Bytes().header().intTag("NSWEEPS", -1).b,
       "'%s' is not a valid PLX binary data file (NSWEEPS tag invalid)."},
      {"other first tag", Bytes().header().intTag("NSWEEP", 1).b,
       "'%s' is not a valid PLX binary data file (NSWEEPS tag invalid)."},
      {"sweep missing", Bytes().header().intTag("NSWEEPS", 1).b,
       "Could not read sweep 0 information, '%s' appears to be corrupt "
       "(could not read data type tag)."},
      {"DATATYPE as double",
       Bytes().header().intTag("NSWEEPS", 1).tag("DATATYPE", 3, 1).f64(1).b,
       "Could not read sweep 0 information, '%s' appears to be corrupt "
       "(data type tag invalid)."},
      {"data type 5",
       Bytes().header().intTag("NSWEEPS", 1).intTag("DATATYPE", 5).b,
       "The data type of sweep 0 is not supported, '%s' may be corrupt (read "
       "5)."},
      {"NSAMPLES signed",
       Bytes().header().intTag("NSWEEPS", 1).b + sweep0 +
           Bytes().intTag("NSAMPLES", 1).b,
       "The number of samples is not available, '%s' may be corrupt."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::string path = dir.File("bad.pbf");
    WriteFile(path, c.bytes);
    KPLXBinaryFileReader r;
    EXPECT_FALSE(r.Open(path));
    std::string expected = c.message;
    // Each message must contain %s exactly once. Without it find returns npos and replace throws.
    expected.replace(expected.find("%s"), 2, path);
    EXPECT_EQ(r.ErrorText(), expected);
    // A failed Open must not leave the reader holding the file.
    EXPECT_FALSE(r.IsOpen());
  }
}

// Tags whose heads or values are broken: ReadTag reports the fault and
// leaves the position where the tag starts.
TEST(PlxBinaryFile, CorruptTagsAreReported) {
  struct Case {
    const char* what;
    std::string tag;
    const char* message;  // after "... the file '<path>'"
  };
  // Each tag breaks one rule and keeps to those checked before it. 0x80000000 is negative as a
  // signed length. The string promises 1000 bytes and has 3. The two doubles need 16 bytes and
  // have 12, so the first one is read whole and the second gets 4 of its 8 bytes.
  const Case cases[] = {
      {"no zero byte", std::string(300, 'x'),
       "Could not read from the file '%s', the file appears corrupt (tag not "
       "found)."},
      {"negative count", Bytes().tag("A", 1, -1).b,
       "Could not read from the file '%s', the file appears corrupt (invalid "
       "number of values)."},
      {"type 5", Bytes().tag("A", 5, 0).b,
       "Could not read from the file '%s', the file appears corrupt (tag type "
       "invalid)."},
      {"valueless with values", Bytes().tag("A", 0, 1).b,
       "Error reading '%s', the file may be corrupt (valueless tag has "
       "values)."},
      {"negative string length", Bytes().tag("A", 4, 1).u32(0x80000000u).b,
       "Could not read from the file '%s', the file appears corrupt (invalid "
       "string length)."},
      {"string past the end", Bytes().tag("A", 4, 1).u32(1000).raw("abc").b,
       "Could not read from the file '%s' (too few bytes, expected 1000l, "
       "read 3l)."},
      {"doubles cut short", Bytes().tag("A", 3, 2).f64(1).u32(0).b,
       "Could not read from the file '%s' (too few bytes, expected 8l, read "
       "4l)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::string path = dir.File("tag.pbf");
    // NSWEEPS = 0 lets Open succeed without reading a sweep, which leaves the position at byte 31
    // (15 + 16), where the broken tag starts.
    WriteFile(path, Bytes().header().intTag("NSWEEPS", 0).b + c.tag);
    KPLXBinaryFileReader r;
    ASSERT_TRUE(r.Open(path)) << r.ErrorText();
    KPLXTag tag;
    EXPECT_FALSE(r.ReadTag(tag));
    std::string expected = c.message;
    expected.replace(expected.find("%s"), 2, path);
    EXPECT_EQ(r.ErrorText(), expected);
    // The position is restored: the same fault is found again.
    EXPECT_FALSE(r.ReadTag(tag));
    EXPECT_EQ(r.ErrorText(), expected);
  }
}

// Every truncation of a valid file opens with a message or reads fewer
// samples, and never reads past the end.
TEST(PlxBinaryFile, TruncatedFilesAreReportedNeverReadPastTheirEnd) {
  TempDir dir;
  std::string good = ReadFile(WriteOneRealSweep(dir, {1, 2, 3}));
  // Lengths 0 to 88 of the 89-byte file. The tags end at byte 65, so longer cuts fall into the
  // samples and shorter ones into the header or a tag.
  for (size_t len = 0; len < good.size(); ++len) {
    SCOPED_TRACE(len);
    std::string path = dir.File("cut.pbf");
    WriteFile(path, good.substr(0, len));
    KPLXBinaryFileReader r;
    if (!r.Open(path)) {
      EXPECT_FALSE(r.ErrorText().empty());
      continue;
    }
    double buf[3];
    uint32_t got = 0;
    // NSAMPLES still says 3, so the request is not shortened and must fail. Even a cut at 81
    // bytes, which keeps two whole samples, reports got as 0.
    EXPECT_FALSE(r.ReadSamples(0, 3, buf, got));
    EXPECT_NE(r.ErrorText().find("too few bytes"), std::string::npos)
        << r.ErrorText();
    EXPECT_EQ(got, 0u);
  }
}

TEST(PlxBinaryFile, OpenErrorsAndEmptyFiles) {
  TempDir dir;
  KPLXBinaryFileReader r;
  EXPECT_FALSE(r.Open(dir.File("missing.pbf")));
  EXPECT_EQ(r.ErrorText(),
            "Could not open the file '" + dir.File("missing.pbf") + "'.");
  // A folder can exist at the path and still not be a data file.
  EXPECT_FALSE(r.Open(dir.Path()));

  // A file with no sweeps opens; it has no data to read.
  std::string path = dir.File("empty.pbf");
  KPLXBinaryFileWriter w;
  ASSERT_TRUE(w.Create(path));
  ASSERT_TRUE(w.Close());
  // The reader opens normally after two failed attempts, so it needs no reset in between.
  ASSERT_TRUE(r.Open(path)) << r.ErrorText();
  EXPECT_EQ(r.GetSweepCount(), 0);
  double v;
  uint32_t got;
  EXPECT_FALSE(r.ReadSamples(0, 1, &v, got));
  EXPECT_EQ(r.ErrorText(), "'" + path + "' does not contain any data.");
  EXPECT_FALSE(r.SelectSweep(0));
  // GetSweepInfo hands back the information itself and has no failure value, so a bad index
  // throws, whereas SelectSweep returns false.
  EXPECT_THROW(r.GetSweepInfo(0), std::runtime_error);
}

TEST(PlxBinaryFile, UnfinishedFilesReadAsFewerSweeps) {
  TempDir dir;
  std::string path = dir.File("early.pbf");
  {
    KPLXBinaryFileWriter w;
    ASSERT_TRUE(w.Create(path));
    // No Close follows in this block, so the sweep and sample counts can reach the file only
    // through the destructor.
    ASSERT_TRUE(w.StartSweepProperties(1));
    double v[] = {1, 2};
    ASSERT_TRUE(w.WriteDataSamples(v, 2));
  }  // the destructor closes the file and puts the counts in place
  KPLXBinaryFileReader r;
  ASSERT_TRUE(r.Open(path));
  EXPECT_EQ(r.GetSweepInfo(0).nSamples, 2u);

  // A writer killed before Close leaves NSWEEPS = 0.
  WriteFile(path, Bytes().header().intTag("NSWEEPS", 0).b +
                      Bytes().intTag("DATATYPE", 1).uintTag("NSAMPLES", 0).b);
  // The reader goes by the count in the header: the DATATYPE and NSAMPLES tags that follow are
  // left unread.
  ASSERT_TRUE(r.Open(path));
  EXPECT_EQ(r.GetSweepCount(), 0);
}

}  // namespace
