//===- YamlParamPatcher.h - New parameter texts into a diagram's YAML -*- C++
//-*-===//
//
// Rewrites only the values of the parameters that changed, in the text of
// the file, so that comments, key order, quoting of other values, flow or
// block style and blank lines stay as they are. A parameter the block does
// not list yet is added to its `params` map (in the map's own style).
//
//===----------------------------------------------------------------------===//
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace zol::edit {

/// The YAML scalar for a parameter text: plain where that reads back as
/// the same text, else single-quoted.
std::string YamlScalar(const std::string& text);

/// `yaml` with block `blockId`'s parameters set to the given texts. Throws
/// std::runtime_error when the block is not found or a value cannot be
/// replaced in place (a block scalar, an alias).
std::string PatchBlockParams(
    const std::string& yaml, const std::string& blockId,
    const std::vector<std::pair<std::string, std::string>>& texts);

}  // namespace zol::edit
