//===- ChoiceTextsTest.cpp - The texts option-list parameters take --------===//
#include "diagram/ChoiceTexts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zol::diagram {
namespace {

// A capture's record as far as the texts go: EXISTS with the texts of a
// disk file, and WRTOPT (0 project tree, 1 disk).
host::RecordView CaptureRecord() {
  host::RecordView r;
  host::ParamView exists;
  exists.name = L"EXISTS";
  exists.type = 8;
  exists.choices = {L"Replace", L"Archive and replace",
                    L"Safe archive and replace"};
  host::ParamView wrtopt;
  wrtopt.name = L"WRTOPT";
  wrtopt.type = 8;
  wrtopt.defaultText = L"0";
  wrtopt.choices = {L"Write file to project tree", L"Write file to disk"};
  r.params = {exists, wrtopt};
  return r;
}

TEST(ChoiceTexts, ExistsTakesTheTextsOfItsWriteOption) {
  struct Case {
    const char* wrtopt;  // nullptr: left at its default
    const char* text;
    int index;  // -1: names no choice
  };
  const Case cases[] = {
      {nullptr, "Append", 1},
      {nullptr, " create NEW file ", 2},
      {nullptr, "\"Append\"", 1},
      {nullptr, "Replace", 0},
      {nullptr, "Archive and replace", -1},  // would append in the tree
      {"0", "append", 1},
      {"1", "Append", -1},
      {"1", "Safe archive and replace", 2},
      {"Write file to disk", "archive and replace", 1},
      {"Write file to disk", "Create new file", -1},
      {"mode", "Append", 1},  // an expression: either mode's texts
      {"mode", "Archive and replace", 1},
      {"mode", "Fresh", -1},
  };
  const host::RecordView record = CaptureRecord();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.wrtopt ? c.wrtopt : "default") + " / " + c.text);
    std::vector<BlockParam> given;
    if (c.wrtopt) {
      BlockParam p;
      p.name = "WRTOPT";
      p.text = c.wrtopt;
      p.given = true;
      given.push_back(p);
    }
    EXPECT_EQ(FindChoice(ChoiceTexts(record, record.params[0], given), c.text),
              c.index);
  }
}

TEST(ChoiceTexts, OtherParametersTakeTheRecordsTexts) {
  const host::RecordView record = CaptureRecord();
  const auto choices = ChoiceTexts(record, record.params[1], {});
  EXPECT_EQ(FindChoice(choices, "write file to DISK"), 1);
  EXPECT_EQ(FindChoice(choices, "Append"), -1);
  EXPECT_EQ(ListChoices(choices),
            "0 \"Write file to project tree\", 1 \"Write file to disk\"");
}

}  // namespace
}  // namespace zol::diagram
