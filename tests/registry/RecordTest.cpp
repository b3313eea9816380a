//===- RecordTest.cpp - Element records: paths, nodes, creation, op points ===//
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "factory/common/AssertionLog.h"
#include "factory/ele_fact/ElementFactory.h"
#include "registry/KSysBlockEleRecord.h"

namespace rt {

/// A model that counts live instances; ValidateInstance answers `Verdict`.
template <int Verdict>
class CountingModel : public IKElectModel {
 public:
  // Each instantiation has its own counter, so accepted and rejected models do not disturb each
  // other. Throwing derives from CountingModel<0> and therefore shares the counter of Accepted.
  static inline int live = 0;
  CountingModel() { ++live; }
  virtual ~CountingModel() { --live; }
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++m_refs; }
  // The count is kept in a local because the member no longer exists after delete this.
  ULONG Release() override {
    ULONG r = --m_refs;
    if (r == 0) delete this;
    return r;
  }
  HRESULT Reserved3(void*) override { return E_NOTIMPL; }
  HRESULT Reserved4(void*) override { return E_NOTIMPL; }
  // 0 is S_OK and 1 is S_FALSE, so none of the verdicts used here is a failure code in the COM
  // sense.
  HRESULT ValidateInstance() override { return Verdict; }
  HRESULT Initialize(void*, IKSysParamList*, IKSysElement*) override { return S_OK; }
  HRESULT GetYMatrix(void*, void**, int32_t*) override { return E_NOTIMPL; }
  HRESULT Reserved8(void*, void*, void*, void*) override { return E_NOTIMPL; }
  ULONG refs() const { return m_refs; }

 private:
  // Starts at zero, so whoever creates a model has to call AddRef once before handing it out; the
  // first Release after that deletes it.
  ULONG m_refs = 0;
};
using Accepted = CountingModel<0>;
using Rejected = CountingModel<1>;
using OddVerdict = CountingModel<2>;  // neither 0 nor 1: still handed out
class Throwing : public CountingModel<0> {
 public:
  // The base constructor has already counted the instance when this throws. C++ then runs the base
  // destructor, which brings the counter back down.
  Throwing() { throw std::runtime_error("no memory for the model"); }
};
// These types are only declared, never defined. They serve as template arguments for pending
// records, which never construct a model.
struct NotBuilt;
struct SevenLevels;
struct NoPath;
struct Feedback;
struct OpSource;
struct OpUser;
struct OpSelf;

}  // namespace rt

// Tables shared by the test records: one parameter, a 6-node feedback set.
#define RT_TABLES(T, B)                                                      \
  template <>                                                                \
  const KParamDef KConcreteEleRecord<T, B>::s_params[] = {                   \
      {L"ID", 4, 16, 0, L"A", L"Element ID"}, KParamDef::Terminator()};      \
  template <>                                                                \
  const int32_t KConcreteEleRecord<T, B>::s_infoId = 42;

// Each test block needs its own parameter table and info id. C++ wants an explicit specialization
// declared before the first use that would instantiate it, so these stay above the record objects.
RT_TABLES(rt::Accepted, BlockClass::Built)
RT_TABLES(rt::Rejected, BlockClass::Built)
RT_TABLES(rt::NotBuilt, BlockClass::Pending)
RT_TABLES(rt::SevenLevels, BlockClass::Pending)
RT_TABLES(rt::NoPath, BlockClass::Pending)
RT_TABLES(rt::Feedback, BlockClass::Pending)
RT_TABLES(rt::OpSource, BlockClass::Pending)
RT_TABLES(rt::OpUser, BlockClass::Pending)
RT_TABLES(rt::OpSelf, BlockClass::Pending)
RT_TABLES(rt::OddVerdict, BlockClass::Built)
RT_TABLES(rt::Throwing, BlockClass::Built)

#define RT_NO_OPS(T, B)                          \
  template <>                                    \
  const KOpPointEntry KConcreteEleRecord<T, B>::s_opPoints[] = { \
      KOpPointEntry::End()};
RT_NO_OPS(rt::Accepted, BlockClass::Built)
RT_NO_OPS(rt::Rejected, BlockClass::Built)
RT_NO_OPS(rt::NotBuilt, BlockClass::Pending)
RT_NO_OPS(rt::SevenLevels, BlockClass::Pending)
RT_NO_OPS(rt::NoPath, BlockClass::Pending)
RT_NO_OPS(rt::Feedback, BlockClass::Pending)
RT_NO_OPS(rt::OddVerdict, BlockClass::Built)
RT_NO_OPS(rt::Throwing, BlockClass::Built)

// A record referring to itself: the reference contributes nothing.
template <>
const KOpPointEntry KConcreteEleRecord<rt::OpSelf, BlockClass::Pending>::s_opPoints[] = {
    {L"X^RT_OPSELF", 0, KOpPointEntry::kReference}, {L"Y", 3, 0},
    KOpPointEntry::End()};

// The two entries carry different flags, 0 and 4, so the merge test can see that the source's own
// bits are kept.
template <>
const KOpPointEntry KConcreteEleRecord<rt::OpSource, BlockClass::Pending>::s_opPoints[] = {
    {L"GAIN", 1, 0}, {L"NF", 2, 4}, KOpPointEntry::End()};
// 60 + 1 + 4 ("GAIN") = 65 characters: too long; with "NF": 63, kept.
#define RT_LONG_PREFIX L"P123456789P123456789P123456789P123456789P123456789P123456789"
// 59 + 1 + 4 = 64 characters: not below 64, dropped; with "NF": 62, kept.
#define RT_59_PREFIX L"P123456789P123456789P123456789P123456789P123456789P12345678"
// Covers each form of reference: a bare record name takes the entries over unchanged,
// "prefix^name" puts "prefix." in front of them, and the last reference names a record that does
// not exist. The two long prefixes sit on either side of the length limit.
template <>
const KOpPointEntry KConcreteEleRecord<rt::OpUser, BlockClass::Pending>::s_opPoints[] = {
    {L"OWN", 7, 0},
    {L"RT_OPSRC", 0, KOpPointEntry::kReference},
    {L"AMP^RT_OPSRC", 0, KOpPointEntry::kReference},
    {RT_LONG_PREFIX L"^RT_OPSRC", 0, KOpPointEntry::kReference},
    {RT_59_PREFIX L"^RT_OPSRC", 0, KOpPointEntry::kReference},
    {L"RT_MISSING", 0, KOpPointEntry::kReference},
    KOpPointEntry::End()};

template <>
const KNodeDefRec KConcreteEleRecord<rt::Accepted, BlockClass::Built>::s_nodes[] = {
    {L"Input", L"", 1, 0, 15, 0, 0}, KNodeDefRec::Terminator()};
// The sixth value is the link group. Groups 1, 2, 3 appear once among the inputs and once among
// the outputs, so each input is tied to one output.
template <>
const KNodeDefRec KConcreteEleRecord<rt::Feedback, BlockClass::Pending>::s_nodes[] = {
    {L"In 1", L"", 1, 0, 15, 1, 0}, {L"In 2", L"", 1, 0, 15, 2, 0},
    {L"In 3", L"", 1, 0, 15, 3, 0}, {L"Out 1", L"", 2, 0, 15, 1, 0},
    {L"Out 2", L"", 2, 0, 15, 2, 0}, {L"Out 3", L"", 2, 0, 15, 3, 0},
    KNodeDefRec::Terminator()};
// All link groups are 0, which ties a node to nothing, not even to the other nodes with 0.
template <>
const KNodeDefRec KConcreteEleRecord<rt::NotBuilt, BlockClass::Pending>::s_nodes[] = {
    {L"Input A", L"", 1, 0, 15, 0, 0}, {L"Input B", L"", 1, 0, 15, 0, 0},
    {L"Output", L"", 2, 1, 15, 0, 0}, KNodeDefRec::Terminator()};

namespace {

// Constructing a record attaches it to the factory, so the order of these globals matters to
// AttachedInDefinitionOrder. The second template argument equals the number of nodes before the
// terminator, here 1. The four-letter file type is there to be cut to three.
KSysBlockEleRecord<rt::Accepted, 1> g_accepted(
    1, 3, L"Sources\\RT_ACCEPT", L"S@sys_block.syf", L"Accepts", L"ZOL", 1,
    0x400, L"TDFX");
// Shares "Sources" with g_accepted, so comparing the two has to go on to the second level. The
// null file type must read back as empty text.
KSysBlockEleRecord<rt::Rejected, 0> g_rejected(
    1, 3, L"Sources\\RT_REJECT", L"S@sys_block.syf", L"Rejects", L"ZOL", 1,
    0x400, nullptr);
KSysBlockEleRecord<rt::NotBuilt, 3, BlockClass::Pending> g_notBuilt(
    1, 11, L"Meters\\BER\\RT_PENDING", L"P@sys_block.syf", L"Pending", L"ZOL",
    1, 0x400, L"");
// The path has eight parts, of which a record keeps the first six; its name therefore becomes "f".
KSysBlockEleRecord<rt::SevenLevels, 0, BlockClass::Pending> g_seven(
    1, 3, L"a\\b\\c\\d\\e\\f\\g\\h", L"", L"", L"ZOL", 1, 0, L"");
// Without a path the record still answers: all levels are empty, the depth is -1 and the name is a
// fixed placeholder.
KSysBlockEleRecord<rt::NoPath, 0, BlockClass::Pending> g_noPath(
    1, 3, nullptr, L"", L"", L"ZOL", 1, 0, L"");
KSysBlockEleRecord<rt::Feedback, 6, BlockClass::Pending> g_feedback(
    1, 3, L"PRE_RELEASE\\TESTONLY\\RT_FDBK", L"", L"", L"ZOL", 1, 0xC00, L"");
// The last path level is the record's name, and the references in the table of g_opUser find it by
// exactly this text.
KSysBlockEleRecord<rt::OpSource, 0, BlockClass::Pending> g_opSource(
    1, 3, L"Test\\RT_OPSRC", L"", L"", L"ZOL", 1, 0, L"");
KSysBlockEleRecord<rt::OpUser, 0, BlockClass::Pending> g_opUser(
    1, 3, L"Test\\RT_OPUSER", L"", L"", L"ZOL", 1, 0, L"");
KSysBlockEleRecord<rt::OpSelf, 0, BlockClass::Pending> g_opSelf(
    1, 3, L"Test\\RT_OPSELF", L"", L"", L"ZOL", 1, 0, L"");
KSysBlockEleRecord<rt::OddVerdict, 0> g_odd(
    1, 3, L"Test\\RT_ODD", L"", L"", L"ZOL", 1, 0, L"");
KSysBlockEleRecord<rt::Throwing, 0> g_throwing(
    1, 3, L"Test\\RT_THROW", L"", L"", L"ZOL", 1, 0, L"");

// A null level turns into "<null>", which matches no expected text, so the tests can tell it from
// an empty level.
std::wstring Level(IKElementRecord& r, int i) {
  const wchar_t* t = nullptr;
  r.GetCategoryLevel(i, &t);
  return t ? t : L"<null>";
}

class ElementRecord : public ::testing::Test {
 protected:
  // The assertion log is shared by the whole process, so each test starts by dropping what others
  // left there.
  void SetUp() override { zol::common::ClearAssertions(); }
  /// The assertion texts reported since SetUp, with their codes.
  std::vector<std::string> Reported() {
    // Taking the entries also empties the log, so a second call within a test returns only what
    // was reported since the first.
    std::vector<std::string> out;
    for (auto& a : zol::common::TakeAssertions())
      out.push_back(a.expression + " " + a.code);
    return out;
  }
};

TEST_F(ElementRecord, CategoryPathSplitting) {
  struct Case {
    IKElementRecord* rec;
    std::vector<std::wstring> levels;  // all six
    const wchar_t* name;
    int32_t depth;
  } cases[] = {
      {&g_accepted, {L"Sources", L"RT_ACCEPT", L"", L"", L"", L""}, L"RT_ACCEPT", 1},
      {&g_seven, {L"a", L"b", L"c", L"d", L"e", L"f"}, L"f", 5},
      {&g_noPath, {L"", L"", L"", L"", L"", L""}, L"Name_Not_Found", -1},
  };
  for (auto& c : cases) {
    // Levels beyond the depth are valid to ask for and answer with empty text; only indices
    // outside 0 to 5 are reported.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Level(*c.rec, i), c.levels[i]) << i;
    const wchar_t* name = nullptr;
    c.rec->GetName(&name);
    EXPECT_STREQ(name, c.name);
    int32_t depth = 0;
    c.rec->GetCategoryDepth(&depth);
    EXPECT_EQ(depth, c.depth);
  }
  EXPECT_TRUE(Reported().empty());
}

TEST_F(ElementRecord, CategoryComparisons) {
  EXPECT_EQ(g_accepted.CategoryDiffers(&g_accepted), 0);
  // The comparison means "not before", so a record compared with itself gives 1, as
  // greater-or-equal would.
  EXPECT_EQ(g_accepted.CategoryNotBefore(&g_accepted), 1);
  EXPECT_EQ(g_accepted.CategoryDiffers(&g_rejected), 1);
  // "Meters" sorts before "Sources".
  EXPECT_EQ(g_notBuilt.CategoryNotBefore(&g_accepted), 0);
  EXPECT_EQ(g_accepted.CategoryNotBefore(&g_notBuilt), 1);
  // The first differing level decides, past level 0 too.
  EXPECT_EQ(g_accepted.CategoryNotBefore(&g_rejected), 0);
  // Both paths begin with "Sources", so "RT_REJECT" against "RT_ACCEPT" decides.
  EXPECT_EQ(g_rejected.CategoryNotBefore(&g_accepted), 1);
  // A null path compares as six empty levels, which sort first.
  EXPECT_EQ(g_noPath.CategoryNotBefore(&g_accepted), 0);
  EXPECT_EQ(g_noPath.CategoryDiffers(&g_noPath), 0);
}

TEST_F(ElementRecord, RangeViolationsAreReported) {
  const wchar_t* text = nullptr;
  IKParamDef* def = nullptr;
  IKNodeDef* node = nullptr;
  uint32_t u = 0;
  // 6 is the first index past the six levels. The calls up to the comparison are all out of range
  // by design, and their order has to match the expected list.
  g_accepted.GetCategoryLevel(6, &text);
  g_accepted.GetCategoryLevel(-1, &text);
  g_accepted.GetParamDef(1, &def);
  // The reported condition is b>0, so branches are numbered from 1, unlike the other tables, which
  // start at 0.
  g_accepted.GetBranch(-1, &text);
  g_accepted.GetOpPointValue(0, &u);
  g_accepted.GetNodeDef(1, &node);
  const int32_t* linked = nullptr;
  g_accepted.GetLinkedNodes(-1, &linked);
  EXPECT_EQ(Reported(), (std::vector<std::string>{
                            "level>=0 && level<MAX_DEPTH PF",
                            "level>=0 && level<MAX_DEPTH PF",
                            "p>=0 && p<numbParams PF",
                            "b>0 && b<=numbBranches PF",
                            "op>=0 && op<m_numb_op_points PF",
                            "nodeIndex>=0 && nodeIndex<node_count PF",
                            "nodeIndex>=0 && nodeIndex<node_count PF"}));
  // Shows that a valid call still works after the violations and adds nothing to the log.
  EXPECT_EQ(g_accepted.GetParamDef(0, &def), S_OK);
  const wchar_t* name = nullptr;
  def->GetName(&name);
  EXPECT_STREQ(name, L"ID");
  EXPECT_TRUE(Reported().empty());
}

TEST_F(ElementRecord, TagNameAndDataFileType) {
  // Thirty characters go in and twenty come back, so a longer tag is cut and not refused.
  g_accepted.SetTag(L"123456789012345678901234567890");
  const wchar_t* t = nullptr;
  g_accepted.GetTag(&t);
  EXPECT_STREQ(t, L"12345678901234567890");
  g_accepted.GetDataFileType(&t);
  EXPECT_STREQ(t, L"TDF");  // first three characters kept
  g_rejected.GetDataFileType(&t);
  EXPECT_STREQ(t, L"");
  EXPECT_EQ(g_seven.SetName(nullptr), E_POINTER);
}

TEST_F(ElementRecord, QueryInterface) {
  void* out = nullptr;
  for (const GUID& iid : {IID_IUnknown, IID_IKElementRecord, IID_IKElementRecord2,
                          IID_IKElementRecord3}) {
    EXPECT_EQ(g_accepted.QueryInterface(iid, &out), S_OK);
    // The record has more than one interface base, each with its own address, so the result is
    // compared with the matching base and not with the object's address. IUnknown has to give the
    // same pointer as the record interfaces.
    EXPECT_EQ(out, static_cast<IKElementRecord3*>(&g_accepted));
  }
  EXPECT_EQ(g_accepted.QueryInterface(IID_IKBlockElementRecord, &out), S_OK);
  EXPECT_EQ(out, static_cast<IKBlockElementRecord*>(&g_accepted));
  EXPECT_EQ(g_accepted.QueryInterface(IID_IKSpecifyPropertyPages, &out),
            E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(g_accepted.QueryInterface(IID_IUnknown, nullptr), E_POINTER);
  // Just the null out-pointer is reported; asking for an unsupported interface is a normal answer
  // and leaves no entry.
  EXPECT_EQ(Reported(), std::vector<std::string>{"ppvObject CF"});
  // The odd start value shows that the call itself writes the null.
  IUnknown* companion = reinterpret_cast<IUnknown*>(1);
  EXPECT_EQ(g_accepted.GetCompanionObject(&companion), S_OK);
  EXPECT_EQ(companion, nullptr);
}

TEST_F(ElementRecord, NodesCountsAndLinkedSets) {
  int32_t in = 0, out = 0, opt = 0;
  g_notBuilt.CountInputs(&in, &opt);
  g_notBuilt.CountOutputs(&out, nullptr);
  EXPECT_EQ(in, 2);
  EXPECT_EQ(opt, 2);
  EXPECT_EQ(out, 1);

  // Copies a row up to its -1 end mark; a null row gives an empty vector as well.
  auto row = [](IKBlockElementRecord& r, int i) {
    const int32_t* list = nullptr;
    r.GetLinkedNodes(i, &list);
    std::vector<int32_t> v;
    for (; list && *list != -1; ++list) v.push_back(*list);
    return v;
  };
  // Groups 1, 2, 3, 1, 2, 3.
  EXPECT_EQ(row(g_feedback, 0), (std::vector<int32_t>{0, 3}));
  // Node 5 is in group 3 together with node 2. A row lists the node itself too, in ascending
  // order.
  EXPECT_EQ(row(g_feedback, 5), (std::vector<int32_t>{2, 5}));
  EXPECT_EQ(row(g_feedback, 4), (std::vector<int32_t>{1, 4}));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(row(g_notBuilt, i).empty());
  // The table is computed once: the same row pointer every time.
  const int32_t *a = nullptr, *b = nullptr;
  g_feedback.GetLinkedNodes(3, &a);
  g_feedback.GetLinkedNodes(3, &b);
  EXPECT_EQ(a, b);
}

TEST_F(ElementRecord, CreateInstance) {
  void* out = reinterpret_cast<void*>(1);
  // Any non-null outer object will do here, since aggregation is refused whichever object asks for
  // it.
  IUnknown* outer = static_cast<IKElementRecord3*>(&g_accepted);
  EXPECT_EQ(g_accepted.CreateInstance(outer, IID_IKElectModel, &out),
            CLASS_E_NOAGGREGATION);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(g_accepted.CreateInstance(nullptr, IID_IUnknown, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(rt::Accepted::live, 0);

  ASSERT_EQ(g_accepted.CreateInstance(nullptr, IID_IKElectModel, &out), S_OK);
  auto* model = static_cast<IKElectModel*>(out);
  EXPECT_EQ(rt::Accepted::live, 1);
  // The caller receives exactly one reference. The model's own QueryInterface refuses every
  // interface, so the pointer cannot have come from there.
  EXPECT_EQ(static_cast<rt::Accepted*>(model)->refs(), 1u);
  model->Release();
  EXPECT_EQ(rt::Accepted::live, 0);

  // ValidateInstance answering 1 discards the new model.
  EXPECT_EQ(g_rejected.CreateInstance(nullptr, IID_IKElectModel, &out), 1);
  // The verdict 1 is returned as it is, and SUCCEEDED() would accept it. A caller therefore has to
  // compare with S_OK or check the pointer.
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(rt::Rejected::live, 0);

  // Any other verdict hands the model out.
  ASSERT_EQ(g_odd.CreateInstance(nullptr, IID_IKElectModel, &out), S_OK);
  EXPECT_EQ(rt::OddVerdict::live, 1);
  static_cast<IKElectModel*>(out)->Release();
  EXPECT_EQ(rt::OddVerdict::live, 0);

  // A constructor that throws does not throw through the host call.
  out = reinterpret_cast<void*>(1);
  // The exception is turned into a status, because it must not cross the COM-style boundary, and
  // the out pointer is cleared as with the other refusals.
  EXPECT_EQ(g_throwing.CreateInstance(nullptr, IID_IKElectModel, &out), E_FAIL);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(g_accepted.CreateInstance(nullptr, IID_IKElectModel, nullptr), E_POINTER);

  // A block whose class is not in the library creates nothing.
  out = reinterpret_cast<void*>(1);
  EXPECT_EQ(g_notBuilt.CreateInstance(nullptr, IID_IKElectModel, &out), E_NOTIMPL);
  EXPECT_EQ(out, nullptr);
}

TEST_F(ElementRecord, OperatingPointsMergeReferences) {
  int32_t n = -1;
  g_opSource.GetNumOpPoints(&n);
  EXPECT_EQ(n, 2);
  g_accepted.GetNumOpPoints(&n);
  EXPECT_EQ(n, 0);

  g_opUser.GetNumOpPoints(&n);
  struct Want {
    std::wstring name;
    uint32_t value, flags;
  };
  // Entries taken over gain flag 0x10, and 0x20 more when a prefix was added. NF starts with 4, so
  // it becomes 0x14 under its bare name and 0x34 as "AMP.NF".
  std::vector<Want> want = {
      // The static entries, copied as they are.
      {L"OWN", 7, 0},
      {L"RT_OPSRC", 0, 0x08},
      {L"AMP^RT_OPSRC", 0, 0x08},
      {RT_LONG_PREFIX L"^RT_OPSRC", 0, 0x08},
      {RT_59_PREFIX L"^RT_OPSRC", 0, 0x08},
      {L"RT_MISSING", 0, 0x08},  // unresolvable: contributes nothing
      // Taken over from RT_OPSRC, in reference order.
      {L"GAIN", 1, 0x10},
      {L"NF", 2, 0x14},
      {L"AMP.GAIN", 1, 0x30},
      {L"AMP.NF", 2, 0x34},
      {RT_LONG_PREFIX L".NF", 2, 0x34},  // 63 characters; ".GAIN" was 65
      {RT_59_PREFIX L".NF", 2, 0x34},    // ".GAIN" would be exactly 64
  };
  // Twelve entries: six static ones, two from the bare reference, two with "AMP", and one for each
  // long prefix. The check is fatal because the loop indexes the expected list with n.
  ASSERT_EQ(n, static_cast<int32_t>(want.size()));
  for (int32_t i = 0; i < n; ++i) {
    const wchar_t* name = nullptr;
    uint32_t value = 0, flags = 0;
    g_opUser.GetOpPointName(i, &name);
    g_opUser.GetOpPointValue(i, &value);
    g_opUser.GetOpPointFlags(i, &flags);
    EXPECT_EQ(name, want[i].name) << i;
    EXPECT_EQ(value, want[i].value) << i;
    EXPECT_EQ(flags, want[i].flags) << i;
  }
  // Neither the unknown record nor the names dropped for their length count as errors.
  EXPECT_TRUE(Reported().empty());

  // Just the two static entries remain; following the reference to itself would have added more.
  g_opSelf.GetNumOpPoints(&n);
  EXPECT_EQ(n, 2);
}

TEST_F(ElementRecord, DefinitionsReadThroughARecordAreWritable) {
  IKParamDef* def = nullptr;
  g_accepted.GetParamDef(0, &def);
  ASSERT_NE(def, nullptr);
  uint32_t before = 0, after = 0;
  def->GetAttributes(&before);
  EXPECT_EQ(def->SetAttributes(0x2000), S_OK);
  def->GetAttributes(&after);
  EXPECT_EQ(after, 0x2000u);
  // The record is shared by all tests in this program, so the old attributes are put back, and the
  // type returns to the 4 given in the table.
  def->SetAttributes(before);
  EXPECT_EQ(static_cast<KParamDef*>(def)->SetType(3), 3);
  static_cast<KParamDef*>(def)->SetType(4);
}

TEST_F(ElementRecord, AttachedInDefinitionOrder) {
  auto all = zol::factory::Records();
  // A record that is not in the list gets the position all.size(), behind all the others, so
  // g_accepted missing from the factory would fail the first comparison.
  auto pos = [&](IKElementRecord* r) {
    return std::find(all.begin(), all.end(), r) - all.begin();
  };
  EXPECT_LT(pos(&g_accepted), pos(&g_rejected));
  EXPECT_LT(pos(&g_rejected), pos(&g_opUser));
  // The lookup uses the last path level, not the full path "Test\RT_OPUSER".
  EXPECT_EQ(zol::factory::FindRecord(L"RT_OPUSER"), &g_opUser);
  EXPECT_EQ(zol::factory::FindRecord(L"NO_SUCH"), nullptr);
}

}  // namespace
