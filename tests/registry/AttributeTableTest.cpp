//===- AttributeTableTest.cpp - Attribute and unit-kind conventions -------===//
//
// An independent copy of the catalogue's attribute table (value, parameter,
// blocks) and of its unit-kind and element-ID conventions, checked against
// the records of the plug-in as it loads. A slip in any block's parameter
// table shows up as a disagreement with this copy.
//
//===----------------------------------------------------------------------===//
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "registry/PluginFixture.h"

namespace {

// Loads the plug-in once, copies the names, values and unit kinds of its parameters and nodes into
// a Snapshot, and compares that copy with tables written out by hand. Seen() takes the snapshot on
// first use and shares it between the suites, while the Catalogue fixture stops a test when
// loading failed or found nothing. The attribute values are checked in both directions: from each
// table row to the records, and from each recorded parameter back to a row. Unit kinds and element
// IDs are checked against rules based on block and parameter names.
std::string Narrow(const std::wstring& w) {
  std::string s;
  for (wchar_t c : w) s += (c >= 32 && c < 127) ? static_cast<char>(c) : '?';
  return s;
}

// A std::wstring must not be built from a null pointer, so a text that was not supplied is stored
// as empty.
std::wstring Text(const wchar_t* t) { return t ? t : L""; }

// Holds its own strings instead of pointers obtained from the plug-in, so it stays usable after
// the plug-in object is gone.
struct ParamSeen {
  std::wstring block, name, defaultText, description;
  int index = 0;
  int32_t type = 0, unitKind = 0;
  uint32_t attributes = 0;
};

struct NodeSeen {
  std::wstring block, name;
  int32_t unitKind = 0;
};

/// Everything the tests read, copied out while the plug-in is loaded.
struct Snapshot {
  std::vector<std::wstring> blocks;  // registration order
  std::vector<ParamSeen> params;
  std::vector<NodeSeen> nodes;
  // Empty after a successful load; the fixture relies on this to tell success from failure.
  std::string loadError;

  // Returns the first exact match, or null when there is none. The pointer refers into params, so
  // it is valid only while that vector is left unchanged.
  const ParamSeen* Find(const std::wstring& block,
                        const std::wstring& name) const {
    for (const ParamSeen& p : params)
      if (p.block == block && p.name == name) return &p;
    return nullptr;
  }
  // Looks at the block list rather than at params, so a registered block without parameters is
  // still found and a missing block can be told from a missing parameter.
  bool Has(const std::wstring& block) const {
    for (const std::wstring& b : blocks)
      if (b == block) return true;
    return false;
  }
};

// The plug-in object lives inside the try block and is destroyed before the snapshot is returned,
// also when an exception is thrown. Whatever a test needs later therefore has to be copied here.
Snapshot TakeSnapshot() {
  Snapshot s;
  try {
    zol::test::LoadedPlugin plugin;
    for (IKElementRecord* r : plugin.Records()) {
      // The results of the getters are not checked. Outputs start as null or 0, so a call that
      // writes nothing leaves an empty name or an empty loop.
      const wchar_t* name = nullptr;
      r->GetName(&name);
      std::wstring block = Text(name);
      s.blocks.push_back(block);
      int32_t n = 0;
      r->GetNumParams(&n);
      for (int32_t i = 0; i < n; ++i) {
        IKParamDef* d = nullptr;
        r->GetParamDef(i, &d);
        if (!d) continue;
        ParamSeen p;
        p.block = block;
        // The position in the record, not in params: a skipped null definition leaves a gap in the
        // numbering instead of shifting later parameters down. The element ID test depends on
        // this.
        p.index = i;
        const wchar_t* t = nullptr;
        d->GetName(&t);
        p.name = Text(t);
        d->GetDefault(&t);
        p.defaultText = Text(t);
        d->GetDescription(&t);
        p.description = Text(t);
        d->GetType(&p.type);
        d->GetUnitKind(&p.unitKind);
        d->GetAttributes(&p.attributes);
        s.params.push_back(p);
      }
      void* side = nullptr;
      // A record without the block interface has no nodes to read. Its parameters were collected
      // above, so only the node part is skipped.
      if (r->QueryInterface(IID_IKBlockElementRecord, &side) != S_OK) continue;
      auto* br = static_cast<IKBlockElementRecord*>(side);
      int32_t nodes = 0;
      // The count comes from the base record, the definitions from the block interface.
      r->GetNumNodes(&nodes);
      for (int32_t i = 0; i < nodes; ++i) {
        IKNodeDef* d = nullptr;
        br->GetNodeDef(i, &d);
        if (!d) continue;
        NodeSeen node;
        node.block = block;
        const wchar_t* t = nullptr;
        d->GetName(&t);
        node.name = Text(t);
        d->GetUnitKind(&node.unitKind);
        s.nodes.push_back(node);
      }
    }
  } catch (const std::exception& e) {
    // The text is copied because the exception object ends with the handler. Storing it lets the
    // fixture report the cause in each test instead of an exception escaping from the initialiser
    // in Seen().
    s.loadError = e.what();
  }
  return s;
}

/// One row of the attribute table: `param` carries `value` in the listed
/// blocks, or (when `blocks` is empty) in `count` blocks not named.
struct Row {
  uint32_t value;
  const wchar_t* param;
  // One parameter may have several rows with different values. CTRFRQ, for example, is 0x820 in
  // two named blocks, 0x920 in one, and 0x800 in four counted ones.
  std::vector<std::wstring> blocks;
  // Read only when blocks is empty; rows that name their blocks leave it at 0.
  int count = 0;
};

const std::vector<std::wstring> kMatlabAll = {L"MATLAB", L"MATLAB4",
                                              L"MATLAB_SRC", L"MATLAB_SRC4"};
const std::vector<std::wstring> kMatlabIo = {L"MATLAB", L"MATLAB4"};
const std::vector<std::wstring> kCaptures = {L"FILE_SNK", L"FILE_SNK4"};
// BFILE_SNK shares only START, TIMETYP and DUR with the other two captures through this list, so
// it is kept out of kCaptures.
const std::vector<std::wstring> kAllCaptures = {L"BFILE_SNK", L"FILE_SNK",
                                                L"FILE_SNK4"};
const std::vector<std::wstring> kGuards = {L"TPFGRD_RD", L"TPFGRD_BLD"};
const std::vector<std::wstring> kTesters = {L"TST2IN", L"TST1IN"};
const std::vector<std::wstring> kInsert = {L"TINSERR", L"VIT_TST"};
const std::vector<std::wstring> kDataSources = {L"SRC_R", L"SRC_C", L"SRC_D"};
const std::vector<std::wstring> kSinusoids = {L"SIN_C", L"SIN_R"};
const std::vector<std::wstring> kImpulses = {L"IMPLS_C", L"IMPLS_R"};
// RND_D is left out because LB and UB, and the 0x800 value of ID, are listed for these two blocks
// alone.
const std::vector<std::wstring> kRandomAnalog = {L"RND_C", L"RND_R"};
const std::vector<std::wstring> kRandomAll = {L"RND_D", L"RND_C", L"RND_R"};

const std::vector<Row>& Rows() {
  // Built on the first call, which comes from a running test, when the block lists it copies have
  // already been constructed. A parameter added to a block needs a row here, or a higher count in
  // an existing one, before the tests pass.
  static const std::vector<Row> rows = {
      // 0
      {0x0, L"ID", {}, 39},
      {0x0, L"FRMLN", {L"FER_EXT"}},
      {0x0, L"MAP", {L"TBPRPG"}},
      {0x0, L"SCL", {L"TBPRPG"}},
      {0x0, L"PNAME", {L"TBPRPG"}},
      {0x0, L"RNAME", {L"TBPRPG"}},
      // 0x20
      {0x20, L"VAL", {L"SWEEP"}},
      {0x20, L"VAL2", {L"SWEEP"}},
      {0x20, L"FNAM", {L"TPRPGSRC"}},
      {0x20, L"FVAL", {L"TPRPGSRC"}},
      {0x20, L"BNAM", {L"TPRPGSRC"}},
      {0x20, L"BVAL", {L"TPRPGSRC"}},
      {0x20, L"BSCL", {L"TPRPGSRC"}},
      {0x20, L"RNAM", {L"TPRPGSRC"}},
      {0x20, L"RSCL", {L"TPRPGSRC"}},
      // 0x800
      {0x800, L"COL", kDataSources},
      {0x800, L"M", {L"RND_D"}},
      {0x800, L"VAL1", {L"DPULSE"}},
      {0x800, L"NVAL1", {L"DPULSE"}},
      {0x800, L"VAL2", {L"DPULSE"}},
      {0x800, L"NVAL2", {L"DPULSE"}},
      {0x800, L"NIVAL", {L"DPULSE"}},
      {0x800, L"IVAL", {L"DPULSE"}},
      {0x800, L"AMPL", {}, 4},
      {0x800, L"PHSOFF", kSinusoids},
      {0x800, L"OFFFRQ", kSinusoids},
      {0x800, L"CTRFRQ", {}, 4},
      {0x800, L"DLY", kImpulses},
      {0x800, L"P1", {}, 4},
      {0x800, L"P2", {}, 4},
      {0x800, L"P3", {}, 4},
      {0x800, L"P4", {}, 4},
      {0x800, L"P5", {}, 4},
      {0x800, L"FWDPROP", {L"PROPVIEW"}},
      {0x800, L"BKPROP", {L"PROPVIEW"}},
      {0x800, L"ENABLE", {L"PROPVIEW"}},
      {0x800, L"STARTUP", {L"PROPVIEW"}},
      {0x800, L"SWEEP", {L"PROPVIEW"}},
      {0x800, L"ID", kRandomAnalog},
      {0x800, L"O4", {L"TFDBKCHK"}},
      {0x800, L"O5", {L"TFDBKCHK"}},
      {0x800, L"O6", {L"TFDBKCHK"}},
      {0x800, L"NFDBK", {L"TFDBKCHK"}},
      {0x800, L"FLTFW", {L"TPROPFLTR"}},
      {0x800, L"FLTBK", {L"TPROPFLTR"}},
      {0x800, L"TSCL", {L"TPROPFLTR"}},
      {0x800, L"SRSCL", {L"TPROPFLTR"}},
      {0x800, L"ALLOW", {L"TPROPFLTR"}},
      {0x800, L"ALLOWBK", {L"TPROPFLTR"}},
      {0x800, L"PAST", kGuards},
      {0x800, L"PRSNT", kGuards},
      {0x800, L"FUTR", kGuards},
      {0x800, L"PTRN", {L"TREPPTRN"}},
      {0x800, L"ERATE", kInsert},
      {0x800, L"IERR", kInsert},
      {0x800, L"TOL", kTesters},
      {0x800, L"TOLTYP", kTesters},
      {0x800, L"SKIPA", {L"TST2IN"}},
      {0x800, L"SKIPB", {L"TST2IN"}},
      {0x800, L"CHKCFRQ", {L"TST2IN"}},
      {0x800, L"REFCOL", {L"TST1IN"}},
      {0x800, L"CNTRL", {L"TST1IN"}},
      {0x800, L"SKIPIN", {L"TST1IN"}},
      // 0x820
      {0x820, L"SMPFRQ", {}, 4},
      {0x820, L"CTRFRQ", {L"SRC_C", L"TPPROPCHK"}},
      {0x820, L"ALPHSZ", {L"SRC_D"}},
      {0x820, L"RATE", {L"SRC_D", L"RND_D"}},
      {0x820, L"M", {L"DPULSE", L"TGRAYCHK", L"TPPROPCHK"}},
      {0x820, L"FRQ", kImpulses},
      {0x820, L"LB", kRandomAnalog},
      {0x820, L"UB", kRandomAnalog},
      {0x820, L"TSCL", kGuards},
      {0x820, L"TSTEP", {L"TPPROPCHK"}},
      {0x820, L"SMPSYM", {L"TPPROPCHK"}},
      {0x820, L"BITW", {L"TPPROPCHK"}},
      {0x820, L"SIGDLY", {L"TPPROPCHK"}},
      {0x820, L"FLTDLY", {L"TPPROPCHK"}},
      {0x820, L"STRTTIME", {L"TPPROPCHK"}},
      {0x820, L"ISMOD", {L"TPPROPCHK"}},
      {0x820, L"NAME", {L"TPPROPCHK"}},
      {0x820, L"VAL", {L"TPPROPCHK"}},
      {0x820, L"SVAL", {L"TPPROPCHK"}},
      {0x820, L"PRD", {L"TREPPTRN"}},
      {0x820, L"MXSMP", {L"TST2IN"}},
      // 0x900
      {0x900, L"BLKSZ", {}, 12},
      {0x900, L"RNG", kRandomAll},
      {0x900, L"MNERR", {}, 5},
      {0x900, L"TBLKSZ", {}, 5},
      {0x900, L"MXTRL", {}, 5},
      {0x900, L"IGNR", {L"BER", L"SER"}},
      {0x900, L"NERRACT", {}, 5},
      {0x900, L"LOADCMD", {}, 4},
      {0x900, L"RUNCMD", {}, 4},
      {0x900, L"ENDCMD", {}, 4},
      {0x900, L"INROWS", kMatlabIo},
      {0x900, L"INCOLS", kMatlabIo},
      {0x900, L"SFRQSCL", kMatlabIo},
      {0x900, L"SSYMSCL", kMatlabIo},
      {0x900, L"CURDIR", {}, 4},
      {0x900, L"SMPSYM", {}, 4},
      // 0x920
      {0x920, L"CTRFRQ", {L"BFILE_SRC"}},
      {0x920, L"SMPFRQ", {}, 7},
      {0x920, L"SMPSYM", {}, 7},
      {0x920, L"FRMSZ", {L"SRC_D", L"RND_D"}},
      {0x920, L"RSEED", kRandomAll},
      {0x920, L"RATE", {L"DPULSE"}},
      {0x920, L"DLY", {L"BER", L"SER"}},
      {0x920, L"RPTERR", {}, 5},
      {0x920, L"IGNR", {L"BER_EXT", L"SER_EXT", L"FER_EXT"}},
      // 0x1000
      {0x1000, L"FILEN", {}, 4},
      {0x1000, L"TYPE", {L"SWEEP"}},
      {0x1000, L"SWPTYP", {L"BER_FL"}},
      // 0x1020
      {0x1020, L"VARNAME", {}, 5},
      {0x1020, L"VALUES", {}, 5},
      {0x1020, L"OUTFL", {}, 5},
      // 0x1100
      {0x1100, L"START", kAllCaptures},
      {0x1100, L"TIMETYP", kAllCaptures},
      {0x1100, L"SWPTYP", {}, 5},
      {0x1100, L"OFLFMT", {}, 5},
      {0x1100, L"EXISTS", {}, 7},
      {0x1100, L"DETACT", {}, 5},
      {0x1100, L"TIMEACT", {}, 5},
      {0x1100, L"TXTOUT", {}, 5},
      {0x1100, L"FORMAT", kCaptures},
      {0x1100, L"SIGDLY", kCaptures},
      {0x1100, L"COLNAME", kCaptures},
      {0x1100, L"SMPFRQT", kCaptures},
      {0x1100, L"CTRFRQT", kCaptures},
      {0x1100, L"SMPSYMT", kCaptures},
      {0x1100, L"Z0T", kCaptures},
      {0x1100, L"TIMET", kCaptures},
      {0x1100, L"STOPSIM", kCaptures},
      {0x1100, L"WRTOPT", kCaptures},
      // 0x1120
      {0x1120, L"DUR", kAllCaptures},
      {0x1120, L"SWPVAR", {}, 5},
      {0x1120, L"COLTYP", kCaptures},
      {0x1120, L"COLUNITS", kCaptures},
      {0x1120, L"COLFMT", kCaptures},
      {0x1120, L"COLDIG", kCaptures},
      {0x1120, L"COLNODE", {L"FILE_SNK4"}},
      // 0x2800: the value may come from a data file
      {0x2800, L"VAL", kDataSources},
      {0x2800, L"FILE", {L"BER_FL"}},
      {0x2800, L"REF", {L"TST1IN"}},
  };
  return rows;
}

/// The blocks a row names explicitly for a parameter, over every row.
std::set<std::wstring> NamedFor(const std::wstring& param) {
  // For CTRFRQ this collects SRC_C, TPPROPCHK and BFILE_SRC. The value of a row plays no part, so
  // a named block is left out of the counts for that parameter whatever value it carries.
  std::set<std::wstring> named;
  for (const Row& r : Rows())
    if (param == r.param) named.insert(r.blocks.begin(), r.blocks.end());
  return named;
}

/// Read once per process: every suite below checks the same load.
const Snapshot& Seen() {
  // A function-local static is initialised once, on first use, so the plug-in is loaded a single
  // time however many tests run.
  static const Snapshot seen = TakeSnapshot();
  return seen;
}

// The suites below are aliases of this fixture, which gives each its own name in the test report
// while they share the same guard.
class Catalogue : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running. Without it, loops over an empty
  // snapshot would check nothing and pass.
  void SetUp() override {
    ASSERT_TRUE(Seen().loadError.empty()) << Seen().loadError;
    ASSERT_FALSE(Seen().blocks.empty()) << "the plug-in registered nothing";
  }
};

std::string Hex(uint32_t v) {
  // The longest result is "0x" with eight digits and the terminator, 11 characters.
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%X", v);
  return buf;
}

using AttributeTable = Catalogue;

TEST_F(AttributeTable, NamedParametersCarryTheirValue) {
  for (const Row& row : Rows())
    for (const std::wstring& block : row.blocks) {
      std::string where = Narrow(block) + "." + Narrow(row.param);
      // Failures in this loop are not fatal, so a single run reports each disagreement. Testing
      // the block first gives a message that says whether the block or only the parameter is
      // absent.
      if (!Seen().Has(block)) {
        ADD_FAILURE() << where << ": block not registered";
        continue;
      }
      const ParamSeen* p = Seen().Find(block, row.param);
      if (!p) {
        ADD_FAILURE() << where << ": no such parameter";
        continue;
      }
      // Compared as text so that a failure prints both values in hexadecimal, as the table writes
      // them.
      EXPECT_EQ(Hex(p->attributes), Hex(row.value)) << where;
    }
}

TEST_F(AttributeTable, CountedRowsMatchTheNumberOfBlocks) {
  for (const Row& row : Rows()) {
    if (!row.blocks.empty()) continue;
    // Blocks with a row of their own are not counted again. For ID, RND_C and RND_R are named, so
    // the 39 covers the others and makes 41 blocks in all.
    std::set<std::wstring> named = NamedFor(row.param);
    std::string carriers;
    int n = 0;
    // Name and value must both match, which separates rows for the same parameter. SMPSYM expects
    // 4 blocks at 0x900 and 7 at 0x920; one block slipping from the second value to the first
    // would give 5 and 6, and both rows would fail.
    for (const ParamSeen& p : Seen().params)
      if (p.name == row.param && p.attributes == row.value &&
          !named.count(p.block)) {
        ++n;
        carriers += " " + Narrow(p.block);
      }
    // The carriers are listed in the message because the number alone would not show which block
    // is extra or missing.
    EXPECT_EQ(n, row.count)
        << Narrow(row.param) << " = " << Hex(row.value) << " in:" << carriers;
  }
}

TEST_F(AttributeTable, EveryParameterIsListed) {
  for (const ParamSeen& p : Seen().params) {
    std::set<std::wstring> named = NamedFor(p.name);
    if (named.count(p.block)) continue;  // its own row checks the value
    // This is the reverse direction, from record to table: a new parameter, or a counted one with
    // a changed value, matches no row and is reported by name.
    bool counted = false;
    for (const Row& row : Rows())
      if (row.blocks.empty() && p.name == row.param &&
          p.attributes == row.value)
        counted = true;
    EXPECT_TRUE(counted) << Narrow(p.block) << "." << Narrow(p.name) << " = "
                         << Hex(p.attributes) << " is in no row";
  }
}

/// Unit kinds: 0 frequency, 7 angle, 8 time, 16 text, 15 everything else.
int32_t ExpectedUnitKind(const std::wstring& block, const std::wstring& name) {
  // Matched by whole name, so CTRFRQT, SMPFRQT and SFRQSCL are not frequencies here and fall
  // through to 15.
  static const std::set<std::wstring> kFrequency = {L"CTRFRQ", L"FRQ",
                                                    L"OFFFRQ", L"SMPFRQ"};
  static const std::set<std::wstring> kCheckerTimes = {L"FLTDLY", L"SIGDLY",
                                                       L"STRTTIME"};
  if (name == L"ID") return 16;
  if (kFrequency.count(name)) return 0;
  if (name == L"PHSOFF") return 7;
  if (name == L"TSTEP") return 8;
  // The block matters for this name: DLY is a time in the two impulse sources, but 15 in BER and
  // SER.
  if (name == L"DLY" && (block == L"IMPLS_C" || block == L"IMPLS_R")) return 8;
  // Likewise SIGDLY is a time in TPPROPCHK and 15 in the file captures.
  if (kCheckerTimes.count(name) && block == L"TPPROPCHK") return 8;
  return 15;
}

using UnitKindConvention = Catalogue;

TEST_F(UnitKindConvention, ParametersByName) {
  for (const ParamSeen& p : Seen().params)
    EXPECT_EQ(p.unitKind, ExpectedUnitKind(p.block, p.name))
        << Narrow(p.block) << "." << Narrow(p.name);
}

TEST_F(UnitKindConvention, EveryNodeIsScalar) {
  for (const NodeSeen& n : Seen().nodes)
    EXPECT_EQ(n.unitKind, 15)
        << Narrow(n.block) << " node '" << Narrow(n.name) << "'";
}

using ElementIdConvention = Catalogue;

TEST_F(ElementIdConvention, ParameterZeroIsTheIdWithTheBlockPrefix) {
  // Only the exceptions are listed; a block that is not in the map is expected to use "A". A
  // prefix can differ from the block name, as with FER_EXT, which uses "BER".
  const std::map<std::wstring, std::wstring> kPrefix = {
      {L"BER", L"BER"},  {L"BER_EXT", L"BER"}, {L"FER_EXT", L"BER"},
      {L"SER", L"SER"},  {L"SER_EXT", L"SER"}, {L"SWEEP", L"S"},
      {L"BER_FL", L"S"}, {L"PROPVIEW", L"T"},  {L"TST1IN", L"T"},
      {L"TST2IN", L"T"}};
  // Walks the blocks rather than the parameters, so a block with no ID at all is reported instead
  // of passed over.
  for (const std::wstring& block : Seen().blocks) {
    const ParamSeen* id = Seen().Find(block, L"ID");
    if (!id) {
      ADD_FAILURE() << Narrow(block) << ": no ID parameter";
      continue;
    }
    auto it = kPrefix.find(block);
    std::wstring prefix = it == kPrefix.end() ? L"A" : it->second;
    // Being present is not enough: the ID must be the first definition in the record.
    EXPECT_EQ(id->index, 0) << Narrow(block);
    EXPECT_EQ(id->type, 4) << Narrow(block);
    EXPECT_EQ(Narrow(id->description), "Element ID") << Narrow(block);
    EXPECT_EQ(Narrow(id->defaultText), Narrow(prefix)) << Narrow(block);
  }
}

}  // namespace
