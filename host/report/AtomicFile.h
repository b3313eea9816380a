//===- AtomicFile.h - Replacing a file in one step --------------*- C++ -*-===//
//
// Readers of a report file see either the old file or the whole new one,
// never a half-written file, even when the program dies mid-way.
//
// The temporary beside the target is hidden and carries the writer's
// process ID: ".BER1.csv.tmp-<pid>-XXXXXX". No two writers ever share one,
// and one whose process is gone is a leftover that the next run into the
// folder removes (RemoveStaleTemporaries).
//
// How to call:
//   zol::report::WriteFileAtomically("out/BER1.csv", text);  // throws
//   zol::report::RemoveStaleTemporaries("out");  // before writing there
//
//===----------------------------------------------------------------------===//
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zol::report {

/// Writes `content` to a new temporary file in the same folder (mode 0666
/// less the umask), flushes it to disk (fsync) when `sync`, and renames it
/// over `path`; the folder is then synced too. Without `sync` the file is
/// still replaced in one step for every reader and survives the writer
/// being killed, only not a power failure. On any failure the temporary
/// file is removed, a file already at `path` is left as it was, and
/// std::runtime_error says which path and why ("cannot write
/// out/BER1.csv: No space left on device").
void WriteFileAtomically(const std::string& path, std::string_view content,
                         bool sync = true);

/// The process ID in a temporary's file name ("<.name>.tmp-<pid>-<six
/// letters or digits>"), or 0 when `fileName` is no such name. The data
/// file writer of the blocks names its temporaries the same way.
long TemporaryOwner(std::string_view fileName);

/// Removes the temporaries in `dir` whose process no longer runs; returns
/// the paths removed. Those of live processes (another run writing into
/// the same folder) are left alone.
std::vector<std::string> RemoveStaleTemporaries(const std::string& dir);

/// Removes the temporary a WriteFileAtomically in progress is writing;
/// safe to call from a signal handler that ends the process.
void RemovePendingTemporary();

}  // namespace zol::report
