//===- CatalogueTest.cpp - The 41 records of the block library ------------===//
//
// Loads libzolblocks.so for real and checks every record against the
// catalogue below, then unloads it and checks that every record left the
// factory, last registered first.
//
//===----------------------------------------------------------------------===//
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "factory/common/AssertionLog.h"
#include "factory/ele_fact/ElementFactory.h"
#include "registry/PluginFixture.h"

namespace {

// Checks the block library by comparing what its loaded records answer with a hand-written table.
// The fixture loads the plug-in once per suite and shares it through a static pointer; one test
// compares the names position by position, and a parameterized test finds each row's record by
// name and reads it through its base, version 3 and block interfaces. A separate test makes its
// own load, notes the names and compares the factory's removal log with them after the unload. Two
// loads must not overlap: the loader counts only records that were absent before, so a second one
// would find none.
struct CatalogueRow {
  const wchar_t* name;
  const wchar_t* path;
  const wchar_t* symbol;
  const wchar_t* description;
  uint32_t recordFlags, classFlags;
  int32_t modelClass;
  const wchar_t* dataFileType;
  int32_t infoId, params, inputs, outputs;
};

// The catalogue in registration order.
const CatalogueRow kCatalogue[] = {
    {L"BFILE_SNK", L"Miscellaneous\\Files\\BFILE_SNK", L"BFILE_SNK_1@sys_block.syf",
     L"Huge Binary File Capture",
     0x400, 3, 1, L"", 7198, 5, 1, 0},
    {L"BFILE_SRC", L"Miscellaneous\\Files\\BFILE_SRC", L"BFILE_SRC_1@sys_block.syf",
     L"Huge Binary File Source",
     0x400, 3, 1, L"", 7197, 6, 0, 1},
    {L"SRC_R", L"Sources\\SRC_R", L"SRC_R@sys_block.syf",
     L"Real Source",
     0x640, 3, 1, L"TDF", 7210, 6, 0, 1},
    {L"SRC_C", L"Sources\\SRC_C", L"SRC_R@sys_block.syf",
     L"Complex Source",
     0x640, 3, 1, L"TDF", 7208, 7, 0, 1},
    {L"SRC_D", L"Sources\\SRC_D", L"SRC_D@sys_block.syf",
     L"Digital Source",
     0x440, 3, 1, L"TDF", 7209, 7, 0, 1},
    {L"RND_D", L"Sources\\Random\\RND_D", L"RND_D@SYS_BLOCK.SYF",
     L"Random Digital Source",
     0x400, 7, 1, L"", 7221, 7, 0, 1},
    {L"DPULSE", L"PRE_RELEASE\\Sources\\Waveforms\\DPULSE", L"RND_D@sys_block.syf",
     L"Digital Pulse",
     0x400, 3, 1, L"", 0, 10, 0, 1},
    {L"SIN_C", L"_Obsolete\\Sources\\Waveforms\\SIN_C", L"SIN_1@sys_block.syf",
     L"Complex Sinusoid (Complex Envelope Sinusoid)",
     0x600, 3, 1, L"", 7225, 8, 0, 1},
    {L"SIN_R", L"_Obsolete\\Sources\\Waveforms\\SIN_R", L"SIN_1@sys_block.syf",
     L"Real Sinusoid (Complex Envelope)",
     0x600, 3, 1, L"", 7228, 8, 0, 1},
    {L"BER", L"Meters\\BER\\BER", L"BER_1@SYS_BLOCK.SYF",
     L"BER (Bit Error Rate) Meter, Internal Reference Source",
     0x800400, 11, 1, L"", 7124, 18, 1, 0},
    {L"SER", L"Meters\\BER\\SER", L"SER_1@SYS_BLOCK.SYF",
     L"SER (Symbol Error Rate) Meter, Internal Reference Source",
     0x800400, 11, 1, L"", 7126, 18, 1, 0},
    {L"BER_EXT", L"Meters\\BER\\BER_EXT", L"BER_2@SYS_BLOCK.SYF",
     L"BER (Bit Error Rate) Meter, External Reference Source",
     0x800400, 11, 1, L"", 7125, 17, 2, 0},
    {L"SER_EXT", L"Meters\\BER\\SER_EXT", L"SER_2@SYS_BLOCK.SYF",
     L"SER (Symbol Error Rate) Meter, External Reference Source",
     0x800400, 11, 1, L"", 7127, 17, 2, 0},
    {L"FER_EXT", L"Meters\\BER\\FER_EXT", L"FER_2@SYS_BLOCK.SYF",
     L"FER (Frame Error Rate) Meter, External Reference Source",
     0x800400, 11, 1, L"", 7108, 18, 2, 0},
    {L"SWEEP", L"_Obsolete\\Meters\\SWEEP", L"SWEEP_1@SYS_BLOCK.SYF",
     L"Generic Simulation Sweeper",
     0x400, 3, 1, L"", 7211, 4, 1, 0},
    {L"BER_FL", L"Meters\\BER\\BER_FL", L"BER_FL@SYS_BLOCK.SYF",
     L"BER From Data File",
     0x440, 11, 1, L"TDF", 7186, 3, 0, 0},
    {L"FILE_SNK", L"Miscellaneous\\Files\\FILE_SNK", L"FILE_SNK_1@sys_block.syf",
     L"File Capture",
     0x400, 3, 1, L"", 7203, 20, 1, 0},
    {L"FILE_SNK4", L"Miscellaneous\\Files\\FILE_SNK4", L"FILE_SNK_4@sys_block.syf",
     L"File Capture (4 inputs)",
     0x400, 3, 1, L"", 7206, 21, 4, 0},
    {L"IMPLS_C", L"Sources\\Pulse\\IMPLS_C", L"IMPULSE_1@sys_block.syf",
     L"Complex Impulse Source",
     0x600, 3, 1, L"", 7218, 8, 0, 1},
    {L"IMPLS_R", L"Sources\\Pulse\\IMPLS_R", L"IMPULSE_1@sys_block.syf",
     L"Real Impulse Source",
     0x600, 3, 1, L"", 7220, 7, 0, 1},
    {L"MATLAB", L"External Applications\\MATLAB(R)\\MATLAB", L"MATLAB@sys_block.SYF",
     L"Run MATLAB(R) Commands",
     0x400, 3, 3, L"", 7259, 14, 1, 1},
    {L"MATLAB4", L"External Applications\\MATLAB(R)\\MATLAB4", L"MATLAB4@sys_block.SYF",
     L"Run MATLAB(R) Commands (4 inputs and outputs)",
     0x400, 3, 3, L"", 7260, 14, 4, 4},
    {L"MATLAB_SRC", L"External Applications\\MATLAB(R)\\MATLAB_SRC", L"MATLAB_SRC@sys_block.SYF",
     L"Run MATLAB(R) Commands",
     0x400, 3, 3, L"", 7261, 12, 0, 1},
    {L"MATLAB_SRC4", L"External Applications\\MATLAB(R)\\MATLAB_SRC4", L"MATLAB_SRC4@sys_block.SYF",
     L"Run MATLAB(R) Commands (4 outputs)",
     0x400, 3, 3, L"", 7262, 12, 0, 4},
    {L"PROPVIEW", L"PRE_RELEASE\\TESTONLY\\PROPVIEW", L"PROPVIEW@sys_block.syf",
     L"Node Property Viewer",
     0xC00, 3, 1, L"", 0, 6, 1, 1},
    {L"RND_C", L"Sources\\Random\\RND_C", L"NOISE_1@sys_block.syf",
     L"Random Complex Source",
     0x400, 3, 1, L"", 7223, 9, 0, 1},
    {L"RND_R", L"Sources\\Random\\RND_R", L"NOISE_1@sys_block.syf",
     L"Random Real Source",
     0x400, 3, 1, L"", 7224, 8, 0, 1},
    {L"TPRPGSRC", L"PRE_RELEASE\\TESTONLY\\TPRPGSRC", L"BASIC_1_1@Sys_block.SYF",
     L"Test Property Propagation Source",
     0xC00, 3, 1, L"", 0, 8, 1, 1},
    {L"TBPRPG", L"PRE_RELEASE\\TESTONLY\\TBPRPG", L"BASIC_3_0@sys_block.SYF",
     L"Test Back Property Propagation",
     0xC00, 3, 1, L"", 0, 5, 3, 0},
    {L"TFDBKCHK", L"PRE_RELEASE\\TESTONLY\\TFDBKCHK", L"basic_3_3@sys_block.SYF",
     L"Feedback Loop Detection Tester",
     0xC00, 3, 1, L"", 0, 5, 3, 3},
    {L"TPROPFLTR", L"PRE_RELEASE\\TESTONLY\\TPROPFLTR", L"basic_1_1@sys_block.SYF",
     L"Propagated Property Filter",
     0xC00, 3, 1, L"", 0, 7, 1, 1},
    {L"TPFGRD_RD", L"PRE_RELEASE\\TESTONLY\\TPFGRD_RD", L"basic_1_1@sys_block.SYF",
     L"Past & Future Guard Tester",
     0xC00, 3, 1, L"", 0, 5, 1, 1},
    {L"TPFGRD_BLD", L"PRE_RELEASE\\TESTONLY\\TPFGRD_BLD", L"basic_1_1@sys_block.SYF",
     L"Past & Future Guard Unpacker",
     0xC00, 3, 1, L"", 0, 5, 1, 1},
    {L"TGRAYCHK", L"PRE_RELEASE\\TESTONLY\\TGRAYCHK", L"basic_1_1@sys_block.SYF",
     L"Gray Coding Checker",
     0xC00, 3, 1, L"", 0, 2, 1, 1},
    {L"TPPROPCHK", L"PRE_RELEASE\\TESTONLY\\TPPROPCHK", L"basic_1_1@sys_block.SYF",
     L"Propagated Property Checker",
     0xC00, 3, 1, L"", 0, 13, 1, 0},
    {L"TREPPTRN", L"PRE_RELEASE\\TESTONLY\\TREPPTRN", L"basic_1_1@sys_block.SYF",
     L"Repeated Pattern Checker",
     0xC00, 3, 1, L"", 0, 3, 1, 0},
    {L"TINSERR", L"PRE_RELEASE\\TESTONLY\\TINSERR", L"basic_1_1@sys_block.SYF",
     L"Insert Errors",
     0xC00, 3, 1, L"", 0, 3, 1, 1},
    {L"VIT_TST", L"PRE_RELEASE\\TESTONLY\\VIT_TST", L"basic_1_1@sys_block.SYF",
     L"Insert Errors",
     0xC00, 3, 1, L"", 0, 3, 1, 1},
    {L"TSIMTIME", L"PRE_RELEASE\\TESTONLY\\TSIMTIME", L"BER_FL@sys_block.SYF",
     L"Simulation Time",
     0xC00, 3, 1, L"", 0, 1, 0, 0},
    {L"TST2IN", L"Testing\\TST2IN", L"TESTER_2_1@sys_block.syf",
     L"Tests if Two Inputs are Within a Specified Tolerance",
     0x400, 3, 1, L"", 7233, 7, 2, 1},
    {L"TST1IN", L"Testing\\TST1IN", L"TESTER_1_1@sys_block.syf",
     L"Tests the Input versus a Specified Vector",
     0x440, 3, 1, L"TDF", 7232, 7, 1, 1},
};

// Converts character by character, which keeps only ASCII text intact. That is enough for the
// block names and for the decimal digits of a default choice.
std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }
// Maps a null pointer to visible text, because building a std::wstring from null is undefined. A
// getter that answers null then shows up as an ordinary mismatch with "<null>" in the message.
std::wstring Text(const wchar_t* t) { return t ? t : L"<null>"; }

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of CatalogueRow. Without it a failing row would be printed as raw bytes.
void PrintTo(const CatalogueRow& row, std::ostream* os) { *os << Narrow(row.name); }

// Loads the plug-in once for a whole suite instead of once per test. CatalogueRecord inherits the
// set-up, and GoogleTest runs it for each suite separately, so the library is loaded and unloaded
// again for the parameterized tests.
class Catalogue : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    zol::common::ClearAssertions();
    // The constructor throws if the library cannot be loaded; the assignment then does not happen
    // and the pointer stays null.
    s_plugin = new zol::test::LoadedPlugin();
  }
  static void TearDownTestSuite() {
    // Deleting the object unloads the library, so no record pointer taken from Records() or Find()
    // may be used after this point.
    delete s_plugin;
    s_plugin = nullptr;
  }
  static inline zol::test::LoadedPlugin* s_plugin = nullptr;
};

TEST_F(Catalogue, RegistrationOrder) {
  const auto& recs = s_plugin->Records();
  // Fatal on purpose: the loop below indexes the table with the record count, and one record too
  // many would read past the end of kCatalogue.
  ASSERT_EQ(recs.size(), std::size(kCatalogue));
  for (size_t i = 0; i < recs.size(); ++i) {
    const wchar_t* name = nullptr;
    recs[i]->GetName(&name);
    EXPECT_EQ(Text(name), kCatalogue[i].name) << "position " << i;
  }
}

// Joins the shared plug-in with one table row as the parameter, so a wrong record fails under its
// own test name while the others still run.
class CatalogueRecord : public Catalogue,
                        public ::testing::WithParamInterface<CatalogueRow> {};

TEST_P(CatalogueRecord, MatchesCatalogue) {
  const CatalogueRow& row = GetParam();
  // Find() returns null for an unknown name, and everything below dereferences the result, hence
  // the fatal check that follows.
  IKElementRecord* rec = s_plugin->Find(row.name);
  ASSERT_NE(rec, nullptr);
  const wchar_t* t = nullptr;

  // The name is the last level of the path; the path splits at "\".
  std::wstring path = row.path, joined;
  // A record without a path answers -1, so -2 can only mean that the call wrote nothing. In both
  // cases the loop below does not run and the joined path stays empty.
  int32_t depth = -2;
  rec->GetCategoryDepth(&depth);
  // The depth is the index of the last level, not a count, so the bound is inclusive. For
  // "Sources\SRC_R" the depth is 1, and levels 0 and 1 are joined with one separator between them.
  for (int32_t l = 0; l <= depth; ++l) {
    rec->GetCategoryLevel(l, &t);
    joined += (l ? L"\\" : L"") + Text(t);
  }
  EXPECT_EQ(joined, path);
  rec->GetCategoryLevel(depth, &t);
  EXPECT_EQ(Text(t), row.name);

  rec->GetSymbol(&t);
  EXPECT_EQ(Text(t), row.symbol);
  rec->GetDescription(&t);
  EXPECT_EQ(Text(t), row.description);
  rec->GetVendor(&t);
  EXPECT_EQ(Text(t), L"ZOL");
  uint32_t u = 0;
  rec->GetFlags(&u);
  EXPECT_EQ(u, row.recordFlags);
  rec->GetClassFlags(&u);
  EXPECT_EQ(u, row.classFlags);
  int32_t i = 0;
  rec->GetModelClass(&i);
  EXPECT_EQ(i, row.modelClass);
  // Starts as a non-null pointer so that the null check below proves the call really wrote to it.
  const wchar_t* infoText = L"x";
  rec->GetInfoId(&infoText, &i);
  EXPECT_EQ(infoText, nullptr);
  EXPECT_EQ(i, row.infoId);
  rec->GetNumBranches(&i);
  EXPECT_EQ(i, 0);
  rec->GetAuxCount(&i);
  EXPECT_EQ(i, 0);

  IKElementRecord3* rec3 = nullptr;
  ASSERT_EQ(rec->QueryInterface(IID_IKElementRecord3,
                                reinterpret_cast<void**>(&rec3)), S_OK);
  rec3->GetDataFileType(&t);
  EXPECT_EQ(Text(t), row.dataFileType);
  rec3->GetNumOpPoints(&i);
  EXPECT_EQ(i, 0);

  // Parameter 0 is the element identifier; the table before its
  // terminator has exactly the counted entries.
  int32_t nParams = 0;
  rec->GetNumParams(&nParams);
  EXPECT_EQ(nParams, row.params);
  IKParamDef* def = nullptr;
  rec->GetParamDef(0, &def);
  ASSERT_NE(def, nullptr);
  def->GetName(&t);
  EXPECT_EQ(Text(t), L"ID");
  def->GetType(&i);
  EXPECT_EQ(i, 4);
  def->GetUnitKind(&i);
  EXPECT_EQ(i, 16);
  def->GetDescription(&t);
  EXPECT_EQ(Text(t), L"Element ID");
  // Walks only the counted entries. Type 7 is what KParamDef::Terminator() carries, so meeting it
  // here would mean that the count runs past the real end of the table.
  for (int32_t p = 0; p < nParams; ++p) {
    rec->GetParamDef(p, &def);
    def->GetType(&i);
    EXPECT_NE(i, 7) << "terminator inside the counted table at " << p;
    int32_t n = 0;
    def->GetEnumCount(&n);
    // Type 8 marks an enumeration, and its default is the zero-based index of a choice written as
    // text. With three choices "0" to "2" pass and "3" fails.
    if (i == 8) {
      EXPECT_GT(n, 0) << "enumeration without choices at " << p;
      def->GetDefault(&t);
      // std::stoi throws when the text does not start with a number, so a default such as a
      // variable name also fails the test here.
      int index = std::stoi(Narrow(Text(t)));
      EXPECT_TRUE(index >= 0 && index < n) << "default choice at " << p;
    } else {
      EXPECT_EQ(n, 0) << "choices on a non-enumeration at " << p;
    }
  }

  // Starts at -1 because zero is a valid answer: BER_FL and TSIMTIME have neither inputs nor
  // outputs.
  int32_t nNodes = -1;
  rec->GetNumNodes(&nNodes);
  // Inputs and outputs together make up the whole node table; MATLAB4, with four of each, must
  // report 8.
  EXPECT_EQ(nNodes, row.inputs + row.outputs);
  IKBlockElementRecord* blk = nullptr;
  ASSERT_EQ(rec->QueryInterface(IID_IKBlockElementRecord,
                                reinterpret_cast<void**>(&blk)), S_OK);
  int32_t in = -1, out = -1;
  // The second out-pointer may be null when the caller wants only the first count.
  blk->CountInputs(&in, nullptr);
  blk->CountOutputs(&out, nullptr);
  EXPECT_EQ(in, row.inputs);
  EXPECT_EQ(out, row.outputs);
  for (int32_t n = 0; n < nNodes; ++n) {
    IKNodeDef* node = nullptr;
    blk->GetNodeDef(n, &node);
    ASSERT_NE(node, nullptr);
    node->GetUnitKind(&i);
    EXPECT_EQ(i, 15) << "node " << n;
  }
}

// Builds the test name suffix, for example "BFILESNK" from BFILE_SNK. GoogleTest needs these
// suffixes to be unique, so two blocks whose names differ only in underscores would clash.
std::string RowName(const ::testing::TestParamInfo<CatalogueRow>& info) {
  std::string out;
  for (char c : Narrow(info.param.name))
    if (c != '_') out += c;  // test names carry no underscores
  return out;
}

// ValuesIn copies the rows, but their text pointers refer to string literals and stay valid for
// the whole run. A new row in the table gets its own test without further changes.
INSTANTIATE_TEST_SUITE_P(AllBlocks, CatalogueRecord,
                         ::testing::ValuesIn(kCatalogue), RowName);

// Needs a load of its own, since it has to look at the factory after the library is gone.
TEST(PluginLoad, UnloadRemovesEveryRecordInReverseOrder) {
  zol::common::ClearAssertions();
  // The log also collects removals from earlier unloads, such as the one at the end of the
  // Catalogue suite; left in place they would make the comparison below fail.
  zol::factory::ClearRemovalLog();
  // Holds copies of the names, because the text behind the record pointers cannot be read once the
  // library is unloaded.
  std::vector<std::wstring> loaded;
  {
    // The inner scope ends the plug-in's life, so the unload has finished before the removal log
    // is read.
    zol::test::LoadedPlugin plugin;
    for (IKElementRecord* r : plugin.Records()) {
      const wchar_t* n = nullptr;
      r->GetName(&n);
      loaded.push_back(n);
    }
  }
  std::vector<std::wstring> removed = zol::factory::RemovalLog();
  std::vector<std::wstring> reversed(loaded.rbegin(), loaded.rend());
  EXPECT_EQ(removed, reversed);
  // The log only tells what was reported as removed; this asks the factory itself whether a name
  // can still be found.
  for (const auto& name : loaded)
    EXPECT_EQ(zol::factory::FindRecord(name), nullptr) << Narrow(name);
  // The log was emptied before the load, so it covers both loading and unloading, and each entry
  // left in it becomes a failure of its own.
  auto log = zol::common::TakeAssertions();
  for (const auto& a : log)
    ADD_FAILURE() << "assertion left behind: " << a.expression << " at "
                  << a.file << ":" << a.line;
}

}  // namespace
