//===- ScratchText.h - Short-lived texts of the formatters ------*- C++ -*-===//
//
// A pool of texts that stay valid until the next FormatString call. The
// pool is per thread.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <string>

namespace zol::util {

/// Moves `text` into the pool; the characters stay valid until
/// ReleaseScratchTexts.
const char* KeepScratchText(std::string text);
/// Forgets every pooled text.
void ReleaseScratchTexts();

}  // namespace zol::util
