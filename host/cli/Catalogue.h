//===- Catalogue.h - The loaded block catalogue for commands ----*- C++ -*-===//
#pragma once

#include <string>
#include <vector>

#include "plugin/RecordView.h"

namespace zol::cli {

/// Loads the block library, reads every record in registration order and
/// unloads it again.
std::vector<host::RecordView> ReadCatalogue();

/// Names close to `name` (edit distance, letter case ignored, or
/// containing it), best first.
std::vector<std::wstring> CloseMatches(
    const std::wstring& name, const std::vector<host::RecordView>& all);

std::string Narrow(const std::wstring& w);

}  // namespace zol::cli
