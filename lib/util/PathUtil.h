//===- PathUtil.h - File name operations ------------------------*- C++ -*-===//
//
// Paths are 8-bit texts. Both "/" and "\" separate components; the
// operations that rewrite a path write "/". Paths written on another
// system are understood as well:
//  - a drive name has ":" as its second character ("C:\data", "C:x.txt");
//  - a UNC name starts with two or more separators followed by a name
//    ("\\server\share");
//  - a URL starts with "http:", "ftp:", "file:" or "gopher:" (any case).
// A path that starts with a single separator is rooted; the root counts as
// one component, as a drive does. A rooted path that starts with "/" is
// absolute; one that starts with "\" lies on the root (drive) of the base
// it is made absolute against.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <string>

namespace zol::util {

bool HasDriveLetter(const std::string& path);
bool IsUNC(const std::string& path);
bool IsUrl(const std::string& path);

/// File system tests; false for anything the file system cannot report.
/// An empty path is reported as a programming error.
bool FileExists(const std::string& path);
bool IsFolder(const std::string& path);
/// An existing entry that is not a folder.
bool IsFile(const std::string& path);
/// An existing entry without write permission (or on which the process
/// may not write).
bool IsReadOnly(const std::string& path);

/// Number of components; empty components (doubled separators) do not
/// count, a drive or a root counts as one.
int ComponentCount(const std::string& path);

/// Everything before the last separator ("" without one; the root "/" for
/// a path directly on it).
std::string GetFolder(const std::string& path);
/// Everything after the last separator (after the drive when there is
/// none).
std::string GetName(const std::string& path);
/// The text after the last "." when no separator follows it, else "".
std::string GetExtension(const std::string& path);
/// The path without its extension and the "." before it.
std::string RemoveExtension(const std::string& path);
/// Replaces or appends the extension: the part of `extension` after its
/// last "." (or all of it). An empty extension removes the old one.
/// "capture" and "capture." with "PBF" give "capture.PBF".
void SetExtension(std::string& path, const std::string& extension);

/// Writes "/" for "\", drops doubled separators (keeping a leading UNC
/// pair), double quotes, and blanks at the start, around separators and
/// around ":", folds runs of white space into one blank, removes "."
/// components and ".." components with the component before them
/// ("..." is two ".."). A URL keeps its "scheme://" and host.
void NormalizePath(std::string& path);

/// Normalises `path` and joins a relative one to the folder `base`. UNC
/// names, URLs, paths with a drive and a separator, and absolute "/" paths
/// stay. A drive-relative path ("C:x") joins only a base without a drive
/// or on the same drive; a "\"-rooted path joins the base's root. An
/// empty base leaves the path relative.
void MakeAbsolute(std::string& path, const std::string& base);

/// Rewrites `path` relative to the folder `base` and returns the number of
/// leading components they share (0: the path stays). Names compare
/// exactly, drive letters in any case.
int MakeRelative(std::string& path, const std::string& base);

/// The folder relative file names resolve against, with a trailing "/":
/// the folder of the path the host's common object reports, else the
/// folder of the running program. False ("") when there is neither.
bool GetDefaultFolder(std::string& folder);

/// A name with a drive, a UNC name, a URL or an absolute "/" path as it
/// is; any other name made absolute against GetDefaultFolder (as it is
/// when there is no default folder).
void ResolveFileName(const std::string& name, std::string& resolved);

/// Creates the folder `path` with every missing parent. The first
/// component (a root, a drive or the first folder of a relative path) is
/// never created. False when an existing prefix is not a folder or a
/// creation fails; true when the folder exists afterwards.
bool CreateDirectories(const std::string& path);

}  // namespace zol::util
