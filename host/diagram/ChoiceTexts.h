//===- ChoiceTexts.h - The texts an option-list parameter takes -*- C++ -*-===//
//
// A diagram may give an option-list parameter as its number or as one of
// the texts `describe` shows for it: the record's choices and, for a
// capture's EXISTS in the project tree (WRTOPT 0), the texts that mode
// gives 0, 1 and 2 ("Replace", "Append", "Create new file"). Case, spaces
// around the text and one pair of quotes around it do not matter.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <string>
#include <vector>

#include "diagram/Diagram.h"
#include "plugin/RecordView.h"

namespace zol::diagram {

struct ChoiceText {
  int index = 0;
  std::string text;
};

/// The texts parameter `param` of a block of `record` takes, with the
/// numbers they stand for. `given` are the parameters the diagram gives the
/// block (WRTOPT decides what EXISTS means); empty for a parameter that is
/// not an option list.
std::vector<ChoiceText> ChoiceTexts(const host::RecordView& record,
                                    const host::ParamView& param,
                                    const std::vector<BlockParam>& given);

/// The number `text` names among `choices`; -1 when it names none.
int FindChoice(const std::vector<ChoiceText>& choices, const std::string& text);

/// "0 "Replace", 1 "Append", 2 "Create new file"".
std::string ListChoices(const std::vector<ChoiceText>& choices);

}  // namespace zol::diagram
