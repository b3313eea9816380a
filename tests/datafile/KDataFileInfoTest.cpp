//===- KDataFileInfoTest.cpp - The in-memory data file as a table ---------===//
#include <gtest/gtest.h>

#include <cstring>

#include "datafile/KDataFileInfo.h"
#include "factory/common/AssertionLog.h"

namespace {

// Exercises the in-memory data file as a table, as a list of blocks and as a reference-counted
// object. Column builds a real-valued column that goes into the current block, and the file object
// then answers row, column and property queries for its first block. Setters write to the file
// itself while it has a single block and to the last block after AddBlock, so the order of those
// calls decides where a value ends up. The reference tests need a heap object, because the last
// Release deletes it.
KDataColInfo Column(const char* name, int32_t format, int32_t unit,
                    int32_t mult, std::vector<double> values) {
  KDataColInfo c;
  c.name = name;
  c.dataType = DCT_Real;
  c.format = format;
  c.unitType = unit;
  c.unitMult = mult;
  c.realValues = std::move(values);
  return c;
}

TEST(DataFileInfo, AnswersAsATableThroughItsFirstBlock) {
  KDataFileInfo info;
  info.CurrentColumns().push_back(
      Column("f", DCF_None, DFU_Frequency, 7, {1, 2}));
  info.CurrentColumns().push_back(Column("p", DCF_Phs, DFU_Angle, 19, {3, 4}));
  info.SetRowCount(2);
  info.FirstBlock().StringProperties()["LABEL"] = "abc";

  int32_t n = 0;
  EXPECT_EQ(info.GetNumberRows(&n), S_OK);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(info.GetNumberCols(&n), S_OK);
  EXPECT_EQ(n, 2);
  double v = -1;
  EXPECT_EQ(info.GetValue(1, 1, &v), S_OK);
  EXPECT_EQ(v, 4.0);
  // One row past the end, one column past the end and a negative row. v is set to -1 before each
  // call, so reading 0.0 afterwards shows that GetValue clears its output even when it fails.
  for (auto [row, col] : {std::pair{2, 0}, {0, 2}, {-1, 0}}) {
    v = -1;
    EXPECT_EQ(info.GetValue(row, col, &v), E_FAIL);
    EXPECT_EQ(v, 0.0);
  }
  const char *name, *format, *mult, *unit;
  ASSERT_EQ(info.GetColumnInfo(0, &name, &format, &mult, &unit), S_OK);
  EXPECT_STREQ(name, "f");
  EXPECT_STREQ(format, "");
  EXPECT_STREQ(mult, "k");
  EXPECT_STREQ(unit, "Hz");
  // Null is allowed for outputs the caller does not want. For an angle column the "Deg" text comes
  // back as the multiplier, not as the unit.
  ASSERT_EQ(info.GetColumnInfo(1, nullptr, &format, &mult, nullptr), S_OK);
  EXPECT_STREQ(format, "PHS");
  EXPECT_STREQ(mult, "Deg");
  EXPECT_EQ(info.GetColumnInfo(2, &name, nullptr, nullptr, nullptr), E_FAIL);
  const char* text = nullptr;
  EXPECT_EQ(info.GetStringProperty("LABEL", &text), S_OK);
  EXPECT_STREQ(text, "abc");
  EXPECT_EQ(info.GetStringProperty("OTHER", &text), S_FALSE);
}

TEST(DataFileInfo, FileLevelValuesMoveIntoBlocksOnceThereAreSeveral) {
  KDataFileInfo info;
  double v = 0;
  // Unset: the first block answers.
  EXPECT_EQ(info.GetNumericProperty("_TSTEP", &v), S_FALSE);
  info.FirstBlock().NumericProperties()["_TSTEP"] = 7.0;
  EXPECT_EQ(info.GetNumericProperty("_TSTEP", &v), S_OK);
  EXPECT_EQ(v, 7.0);
  // The file-level value now hides the 7.0 stored in the first block's properties.
  info.SetTimeStep(1e-9);
  info.SetImpedance(50);
  EXPECT_EQ(info.GetNumericProperty("_TSTEP", &v), S_OK);
  EXPECT_EQ(v, 1e-9);

  // From here the setters store into the new last block, so the file keeps 1e-9 while the block
  // gets 2e-9 under "_TSTEP".
  info.AddBlock();
  info.SetTimeStep(2e-9);
  info.SetInputDataType(3);
  EXPECT_EQ(info.FileTimeStep(), 1e-9);
  EXPECT_EQ(info.TimeStep(), 2e-9);
  EXPECT_EQ(info.CurrentBlock().NumericProperties().at("_TSTEP"), 2e-9);
  EXPECT_EQ(info.CurrentBlock().NumericProperties().at("_INPDATATYPE"), 3.0);
  // The 50 was set while there was one block and stayed at file level. The getter does not fall
  // back to it.
  EXPECT_EQ(info.Impedance(), kUnsetValue);  // the last block has none

  KDataFileInfo copy;
  copy.Copy(info, false);
  EXPECT_EQ(copy.BlockCount(), 2);
  EXPECT_EQ(copy.FileTimeStep(), 1e-9);
  EXPECT_EQ(copy.Block(1)->NumericProperties().at("_TSTEP"), 2e-9);
}

TEST(DataFileInfo, EnumeratesBlocksAndCountsReferences) {
  KDataFileInfo* info = new KDataFileInfo;
  info->AddBlock();
  IKEnumTabularData* blocks = nullptr;
  ASSERT_EQ(info->QueryInterface(IID_IKEnumTabularData,
                                 reinterpret_cast<void**>(&blocks)),
            S_OK);
  // A new file starts at zero references, and the successful query adds the first.
  EXPECT_EQ(info->RefCount(), 1u);
  int32_t n = 0;
  EXPECT_EQ(blocks->GetCount(&n), S_OK);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(blocks->GetCount(nullptr), E_INVALIDARG);
  IKTabularData* item = nullptr;
  EXPECT_EQ(blocks->GetItem(1, &item), S_OK);
  EXPECT_EQ(item, info->Block(1));
  EXPECT_EQ(item->AddRef(), 1u);  // blocks count nothing
  EXPECT_EQ(item->Release(), 0u);
  EXPECT_EQ(blocks->GetItem(2, &item), E_INVALIDARG);
  EXPECT_EQ(blocks->GetItem(0, nullptr), E_INVALIDARG);

  void* p = nullptr;
  EXPECT_EQ(info->QueryInterface(
                zol::MakeGuid("{11111111-2222-3333-4444-555555555555}"), &p),
            E_NOINTERFACE);
  IUnknown* unk = nullptr;
  ASSERT_EQ(
      blocks->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unk)),
      S_OK);
  // COM identity: IUnknown asked through the enumerator must be the same pointer as the one
  // reached through the table interface.
  EXPECT_EQ(unk, static_cast<IKTabularData*>(info));
  // The two successful queries made the count 2, so this makes 3. The failed query for the unknown
  // GUID added nothing, and three releases bring the count to zero.
  EXPECT_EQ(info->AddRef(), 3u);
  EXPECT_EQ(info->Release(), 2u);
  EXPECT_EQ(info->Release(), 1u);
  EXPECT_EQ(blocks->Release(), 0u);  // destroyed
}

TEST(DataFileInfo, ReleaseOfAnUnreferencedFileIsReportedAndHarmless) {
  zol::common::ClearAssertions();
  KDataFileInfo info;  // on the stack: must not delete itself
  EXPECT_EQ(info.Release(), 0u);
  auto reported = zol::common::TakeAssertions();
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].expression, "m_refCount == 1");
  EXPECT_EQ(reported[0].code, "CF");
}

TEST(DataFileInfo, FormatCodesOutOfRangeAreReported) {
  zol::common::ClearAssertions();
  EXPECT_STREQ(ColumnFormatText(DCF_Scalar), "SCALAR");
  EXPECT_STREQ(ColumnFormatText(6), "");
  auto reported = zol::common::TakeAssertions();
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].expression,
            "(colFormat>=0) && (colFormat<NUM_COLUMN_FORMATS)");
}

}  // namespace
