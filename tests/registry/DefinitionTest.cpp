//===- DefinitionTest.cpp - Parameter and node definitions ----------------===//
#include <gtest/gtest.h>

#include "factory/common/AssertionLog.h"
#include "registry/KNodeDefRec.h"
#include "registry/KParamDef.h"

namespace {

// Tests parameter and node definitions on their own, without a record around them. The first two
// tests share the two global parameter definitions, one with choices and one without; the others
// build theirs locally. Results are judged by the return code and by what the out variable holds
// afterwards, which is why many start with a value that no correct call would leave.
const wchar_t* const kChoices[] = {L"Linear", L"Log", L"Table"};
// The count of 3 has to match kChoices, because the array is passed as a bare pointer that does
// not carry its length.
KParamDef g_withChoices(L"SWPTYP", 8, 15, 0x1100, L"0", L"Sweep type", 3,
                        kChoices);
KParamDef g_plain(L"BLKSZ", 2, 15, 0x900, L"_BLKSZ", L"Block size");

TEST(ParamDefinition, EnumTextRange) {
  struct Case {
    KParamDef* def;
    int32_t index;
    HRESULT result;
    const wchar_t* text;
  } cases[] = {
      {&g_withChoices, -1, E_FAIL, nullptr},
      {&g_withChoices, 0, S_OK, L"Linear"},
      {&g_withChoices, 2, S_OK, L"Table"},  // enumCount - 1 is the last
      {&g_withChoices, 3, E_FAIL, nullptr},
      {&g_plain, 0, E_FAIL, nullptr},  // no choices at all
  };
  for (const Case& c : cases) {
    // A failing call must leave the caller's pointer alone, so the old text has to survive it.
    const wchar_t* out = L"untouched";
    EXPECT_EQ(c.def->GetEnumText(c.index, &out), c.result) << c.index;
    if (c.text) EXPECT_STREQ(out, c.text);
    else EXPECT_STREQ(out, L"untouched");
  }
  int32_t n = -1;
  g_plain.GetEnumCount(&n);
  EXPECT_EQ(n, 0);
  // Leaves an empty log for the next tests, whatever the failing calls above have reported.
  zol::common::ClearAssertions();
}

TEST(ParamDefinition, QueryInterfaceAndStaticLifetime) {
  zol::common::ClearAssertions();
  EXPECT_EQ(g_plain.QueryInterface(IID_IKParamDef, nullptr), E_POINTER);
  auto log = zol::common::TakeAssertions();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].expression, "ppvObject");
  EXPECT_EQ(log[0].code, "CF");

  void* out = nullptr;
  EXPECT_EQ(g_plain.QueryInterface(IID_IUnknown, &out), S_OK);
  EXPECT_EQ(out, static_cast<IKParamDef*>(&g_plain));
  EXPECT_EQ(g_plain.QueryInterface(IID_IKNodeDef, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);

  // The answers are constants, not a running count: one AddRef followed by five Releases would
  // take a real counter below zero and destroy a static object.
  EXPECT_EQ(g_plain.AddRef(), 2u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(g_plain.Release(), 1u);
  const wchar_t* name = nullptr;
  g_plain.GetName(&name);
  EXPECT_STREQ(name, L"BLKSZ");  // still alive
  EXPECT_EQ(g_plain.Reserved10(nullptr), E_FAIL);
}

TEST(ParamDefinition, SettersAndTerminator) {
  KParamDef def(L"X", 0, 15, 0, L"", L"");
  // Unlike the COM-style methods, SetType returns the new type and not a status.
  EXPECT_EQ(def.SetType(3), 3);
  int32_t type = 0;
  def.GetType(&type);
  EXPECT_EQ(type, 3);
  def.SetAttributes(0x2000);
  uint32_t attr = 0;
  def.GetAttributes(&attr);
  EXPECT_EQ(attr, 0x2000u);

  // Type 7 is what marks the end of a parameter table.
  KParamDef end = KParamDef::Terminator();
  int32_t unit = 0;
  end.GetType(&type);
  end.GetUnitKind(&unit);
  EXPECT_EQ(type, 7);
  EXPECT_EQ(unit, 15);
}

TEST(NodeDefinition, DescriptionDefaultsToName) {
  struct Case {
    const wchar_t* name;
    const wchar_t* description;
    const wchar_t* wantName;
    const wchar_t* wantDescription;
  } cases[] = {
      {L"Output", L"", L"Output", L"Output"},
      {L"Output", nullptr, L"Output", L"Output"},
      {L"Input A", L"First input", L"Input A", L"First input"},
      // The capture input of the binary sink has no name but a description.
      {L"", L"Signal to Capture", L"", L"Signal to Capture"},
  };
  for (const Case& c : cases) {
    // An empty or null description is replaced by the name. The reverse does not hold: an empty
    // name stays empty.
    KNodeDefRec def(c.name, c.description, 1, 0, 15, 0, 0);
    const wchar_t* n = nullptr;
    const wchar_t* d = nullptr;
    def.GetName(&n);
    def.GetDescription(&d);
    EXPECT_STREQ(n, c.wantName);
    EXPECT_STREQ(d, c.wantDescription);
  }
}

TEST(NodeDefinition, NullOutPointers) {
  KNodeDefRec def(L"Test Result", L"", 2, 1, 15, 0, 1);
  EXPECT_EQ(def.GetName(nullptr), E_POINTER);
  EXPECT_EQ(def.GetKind(nullptr), E_POINTER);
  EXPECT_EQ(def.GetLinkGroup(nullptr), E_POINTER);
  EXPECT_EQ(def.QueryInterface(IID_IKNodeDef, nullptr), E_POINTER);
  uint32_t attr = 0;
  EXPECT_EQ(def.GetAttributes(&attr), S_OK);
  EXPECT_EQ(attr, 1u);
  void* out = nullptr;
  EXPECT_EQ(def.QueryInterface(IID_IKNodeDef, &out), S_OK);
  EXPECT_EQ(out, static_cast<IKNodeDef*>(&def));
  // A refused interface also clears the pointer that the successful query before it had set.
  EXPECT_EQ(def.QueryInterface(IID_IKParamDef, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
}

}  // namespace
