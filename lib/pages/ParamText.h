//===- ParamText.h - Parameter texts as the pages read and write them -*- C++
//-*-===//
//
// The encodings a page uses in the host's parameter buffers: integers,
// integer vectors, the column-name list and quoted file names.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zol::pages {

/// The empty integer value.
constexpr int32_t kEmptyInt = 2147483647;

/// Decimal text; "" for kEmptyInt.
std::string IntText(int32_t value);

/// Reads an integer; kEmptyInt for an empty or unreadable text.
int32_t ParseInt(const std::string& text);

/// An integer vector read from a parameter text: the values (kEmptyInt
/// where an item is empty or not an integer) and the items as written.
struct IntVector {
  std::vector<int32_t> values;
  std::vector<std::string> items;
};
IntVector ParseIntVector(const std::string& text);

/// One entry as that entry, several as "{a,b,c}". Trailing empty entries
/// are dropped; an empty entry inside keeps the item text it had in `old`
/// or is written as 0.
std::string IntVectorText(const std::vector<int32_t>& values,
                          const std::vector<std::string>& old = {});

/// The column names as one double-quoted text: names separated by commas,
/// a comma in a name written "\,", a double quote replaced by a single one.
std::string NameListText(const std::vector<std::string>& names);
/// The names of such a text (quotes optional, "\" takes the next character).
std::vector<std::string> ParseNameList(const std::string& text);

/// The text with one leading and one trailing double quote removed and the
/// outer white space trimmed.
std::string Unquoted(const std::string& text);

}  // namespace zol::pages
