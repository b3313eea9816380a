//===- MatlabCommandEdit.h - Where the Add buttons put their text -*- C++
//-*-===//
//
// The insertions of the MATLAB command page, on 8-bit text with the edit
// box's selection [selStart, selEnd). Statements are separated by ";" or
// "," outside parentheses, brackets, braces and quoted texts.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <string>

namespace zol::pages {

/// A replacement of the characters [start, end) by `text`.
struct TextEdit {
  size_t start = 0, end = 0;
  std::string text;
};

/// A parameter reference or an input name replaces the selection, with a
/// "," before it when the character before the selection is a letter, a
/// digit or "_", and after it when the character after the selection is.
TextEdit InsertAtSelection(const std::string& command, size_t selStart,
                           size_t selEnd, const std::string& token);

/// An output name goes onto the left-hand side of the statement that holds
/// the selection.
TextEdit InsertOutputName(const std::string& command, size_t selStart,
                          size_t selEnd, const std::string& name);

}  // namespace zol::pages
