//===- AtomicFile.h - Replacing a file in one step --------------*- C++ -*-===//
//
// Readers of a report file see either the old file or the whole new one,
// never a half-written file, even when the program dies mid-way.
//
// How to call:
//   zol::report::WriteFileAtomically("out/BER1.csv", text);  // throws
//
//===----------------------------------------------------------------------===//
#pragma once

#include <string>
#include <string_view>

namespace zol::report {

/// Writes `content` to a new file "<path>.tmp-XXXXXX" in the same folder
/// (mode 0666 less the umask), flushes it to disk (fsync), and renames it
/// over `path`; the folder is then synced too. On any failure the
/// temporary file is removed, a file already at `path` is left as it was,
/// and std::runtime_error says which path and why ("cannot write
/// out/BER1.csv: No space left on device").
void WriteFileAtomically(const std::string& path, std::string_view content);

}  // namespace zol::report
