//===- PathUtil.cpp - File name operations --------------------------------===//
#include "util/PathUtil.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <vector>

#include "registry/HostBinding.h"
#include "registry/ZolAssert.h"
#include "util/StringUtil.h"
#include "zol/platform/module.h"

namespace zol::util {

namespace {

// Inspects and rewrites file names as text, and asks the file system about them. Paths are taken
// apart in two ways: Components gives offsets into the text as written, for counting, comparing
// and creating folders, while NormalizePath rewrites the text in two steps, first separators and
// blanks, then dot components. MakeAbsolute and MakeRelative pass their joined results through
// NormalizePath, and ResolveFileName combines GetDefaultFolder with MakeAbsolute. Before a path
// reaches a system call, Native turns its "\" into "/".
bool IsSep(char c) { return c == '/' || c == '\\'; }
bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)); }

// The path as the file system reads it: "\" is a separator here too.
std::string Native(const std::string& path) {
  std::string p = path;
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

// A failure of stat of whatever kind gives false, so a missing entry and one in a folder that may
// not be searched look alike. stat follows symbolic links, so a dangling link counts as missing.
bool Stat(const std::string& path, struct stat& st) {
  if (path.empty()) {
    ZOL_REPORT_PF("src && *src");
    return false;
  }
  return ::stat(Native(path).c_str(), &st) == 0;
}

// A half-open range of offsets into the path it came from; it is valid only while that text stays
// unchanged.
struct Component {
  size_t begin, end;
};

// The components of `path`: a drive or a single leading separator (the
// root) first, then every non-empty run between separators.
std::vector<Component> Components(const std::string& path) {
  std::vector<Component> out;
  size_t i = 0;
  if (HasDriveLetter(path)) {
    out.push_back({0, 2});
    i = 2;
  } else if (!path.empty() && IsSep(path[0]) && !IsUNC(path)) {
    // A UNC name gets no root component, so its server comes first: "//srv/share/x" has three
    // components, and "/usr//lib" also has three, the root included.
    out.push_back({0, 1});
    i = 1;
  }
  while (i < path.size()) {
    while (i < path.size() && IsSep(path[i])) ++i;
    size_t b = i;
    while (i < path.size() && !IsSep(path[i])) ++i;
    if (i > b) out.push_back({b, i});
  }
  return out;
}

bool IsRoot(const std::string& text) {
  return text.size() == 1 && IsSep(text[0]);
}

// "/" and "\" are the same root, and "c:" equals "C:". Other names compare with case.
bool SameComponent(const std::string& a, const std::string& b) {
  if (IsRoot(a) && IsRoot(b)) return true;
  if (a.size() == 2 && b.size() == 2 && a[1] == ':' && b[1] == ':')
    return std::toupper(static_cast<unsigned char>(a[0])) ==
           std::toupper(static_cast<unsigned char>(b[0]));
  return a == b;
}

// Position of the "." that starts the extension, npos when there is none.
size_t ExtensionDot(const std::string& path) {
  size_t dot = path.find_last_of('.');
  if (dot == std::string::npos) return dot;
  // A separator after the dot means that the dot belongs to a folder name: "a.b/c" has no
  // extension.
  for (size_t i = dot + 1; i < path.size(); ++i)
    if (IsSep(path[i])) return std::string::npos;
  return dot;
}

size_t LastSep(const std::string& path) { return path.find_last_of("/\\"); }

// Length of a URL's "scheme:" and up to two separators after it.
size_t UrlPrefixLength(const std::string& path) {
  size_t colon = path.find(':');
  size_t n = colon + 1;
  for (int k = 0; k < 2 && n < path.size() && IsSep(path[n]); ++k) ++n;
  return n;
}

// Step 1 of NormalizePath on `text`: separators, quotes and blanks.
// `keepUncPair` keeps the second of two leading separators.
std::string CleanSeparatorsAndBlanks(const std::string& text,
                                     bool keepUncPair) {
  std::string out;
  bool blank = false;
  for (char c : text) {
    if (c == '"') continue;
    if (IsBlank(c)) {
      blank = true;
      continue;
    }
    if (c == '\\') c = '/';
    bool sep = c == '/';
    if (blank) {
      blank = false;
      char last = out.empty() ? '\0' : out.back();
      if (!out.empty() && last != '/' && last != ':' && !sep && c != ':')
        out.push_back(' ');
    }
    // With keepUncPair a "/" at the second position survives, so "\\a\\b" keeps its leading pair
    // and becomes "//a/b".
    if (sep && !out.empty() && out.back() == '/' &&
        !(keepUncPair && out.size() == 1))
      continue;
    out.push_back(c);
  }
  // A run of blanks at the very end still leaves one blank, unless the text is empty or ends in
  // "/" or ":".
  if (blank && !out.empty() && out.back() != '/' && out.back() != ':')
    out.push_back(' ');
  return out;
}

bool AllDots(const std::string& s) {
  return !s.empty() && s.find_first_not_of('.') == std::string::npos;
}

// Step 2 of NormalizePath: `lead` stays, the first `fixed` components of
// `rest` cannot be removed.
std::string RemoveDotComponents(const std::string& lead,
                                const std::string& rest, size_t fixed) {
  std::vector<std::string> parts;
  for (size_t i = 0; i < rest.size();) {
    size_t j = rest.find('/', i);
    if (j == std::string::npos) j = rest.size();
    if (j > i) parts.push_back(rest.substr(i, j - i));
    i = j + 1;
  }
  const bool trailingSep = !rest.empty() && rest.back() == '/';

  std::vector<std::string> out;
  size_t floor = 0;  // out[0 .. floor) cannot be removed
  auto up = [&] {
    if (out.size() > floor) {
      out.pop_back();
    } else {
      // A ".." with nothing left to cancel is kept, and raising the floor stops the next ".." from
      // removing it: "a/../../b" becomes "../b".
      out.push_back("..");
      floor = out.size();
    }
  };
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& p = parts[i];
    if (i < fixed) {
      // Fixed components go in untested, and the floor rises with them, so a later ".." cannot
      // climb above the host or the share.
      out.push_back(p);
      floor = out.size();
    } else if (p == ".") {
    } else if (AllDots(p)) {
      for (size_t k = 1; k < p.size(); ++k) up();  // "..." is "../.."
    } else {
      out.push_back(p);
    }
  }
  std::string result = lead;
  for (size_t i = 0; i < out.size(); ++i) {
    if (i) result.push_back('/');
    result += out[i];
  }
  // Nothing is added when no component is left; otherwise "./" would turn into the root "/".
  if (trailingSep && !out.empty()) result.push_back('/');
  return result;
}

}  // namespace

bool HasDriveLetter(const std::string& path) {
  return path.size() >= 2 && path[1] == ':';
}

bool IsUNC(const std::string& path) {
  size_t n = 0;
  while (n < path.size() && IsSep(path[n])) ++n;
  return n >= 2 && n < path.size();
}

bool IsUrl(const std::string& path) {
  static const char* const kSchemes[] = {"http:", "ftp:", "file:", "gopher:"};
  for (const char* scheme : kSchemes) {
    size_t i = 0;
    while (scheme[i] && i < path.size() &&
           std::tolower(static_cast<unsigned char>(path[i])) == scheme[i])
      ++i;
    // Reaching the end of the scheme means that the ":" matched too, so "HTTP:" passes and "http"
    // alone does not.
    if (!scheme[i]) return true;
  }
  return false;
}

bool FileExists(const std::string& path) {
  struct stat st;
  return Stat(path, st);
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return Stat(path, st) && S_ISDIR(st.st_mode);
}

bool IsFile(const std::string& path) {
  struct stat st;
  return Stat(path, st) && !S_ISDIR(st.st_mode);
}

bool IsReadOnly(const std::string& path) {
  struct stat st;
  if (!Stat(path, st)) return false;
  // Without any write bit the entry is read-only even for a privileged
  // process that access() would let through.
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
         ::access(Native(path).c_str(), W_OK) != 0;
}

int ComponentCount(const std::string& path) {
  return static_cast<int>(Components(path).size());
}

std::string GetFolder(const std::string& path) {
  size_t sep = LastSep(path);
  if (sep == std::string::npos) return {};
  // The separator stays as it was written, "/" or "\"; an empty result would mean that the path
  // has no folder.
  if (sep == 0) return path.substr(0, 1);  // directly on the root
  return path.substr(0, sep);
}

std::string GetName(const std::string& path) {
  size_t sep = LastSep(path);
  if (sep != std::string::npos) return path.substr(sep + 1);
  // "C:x.txt" has no separator, so the drive is cut off here and "x.txt" remains.
  if (HasDriveLetter(path)) return path.substr(2);
  return path;
}

std::string GetExtension(const std::string& path) {
  size_t dot = ExtensionDot(path);
  return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

std::string RemoveExtension(const std::string& path) {
  size_t dot = ExtensionDot(path);
  return dot == std::string::npos ? path : path.substr(0, dot);
}

void SetExtension(std::string& path, const std::string& extension) {
  // Both ".PBF" and "a.PBF" give "PBF", so callers may pass an extension with or without its dot.
  size_t d = extension.find_last_of('.');
  std::string ext =
      d == std::string::npos ? extension : extension.substr(d + 1);
  size_t dot = ExtensionDot(path);
  if (ext.empty()) {
    if (dot != std::string::npos) path.resize(dot);
  } else if (dot == std::string::npos) {
    path += "." + ext;
  } else {
    path = path.substr(0, dot + 1) + ext;
  }
}

void NormalizePath(std::string& path) {
  // Leading blanks and quotes go in any case; without them a URL is seen
  // before its "//" could be folded.
  size_t start = 0;
  while (start < path.size() && (IsBlank(path[start]) || path[start] == '"'))
    ++start;
  if (start > 0) path.erase(0, start);
  if (IsUrl(path)) {
    // "scheme://" and the host stay.
    size_t n = UrlPrefixLength(path);
    std::string prefix = path.substr(0, n);
    std::string rest = CleanSeparatorsAndBlanks(path.substr(n), false);
    std::string lead = prefix;
    if (!rest.empty() && rest[0] == '/') {
      lead.push_back('/');
      rest.erase(0, 1);
    }
    bool hasHost = n >= 2 && IsSep(path[n - 1]) && IsSep(path[n - 2]);
    path = RemoveDotComponents(lead, rest, hasHost ? 1 : 0);
    return;
  }
  std::string s = CleanSeparatorsAndBlanks(path, true);
  std::string lead, rest;
  size_t fixed = 0;
  // The order of the tests matters: a UNC name also starts with "/", so it must be recognised
  // before the rooted case. "C:x" keeps the lead "C:" without a separator and so stays
  // drive-relative.
  if (HasDriveLetter(s)) {
    size_t n = s.size() > 2 && s[2] == '/' ? 3 : 2;
    lead = s.substr(0, n);
    rest = s.substr(n);
  } else if (IsUNC(s)) {
    lead = "//";
    rest = s.substr(2);
    fixed = 2;  // server and share
  } else if (!s.empty() && s[0] == '/') {
    lead = "/";
    rest = s.substr(1);
  } else {
    rest = s;
  }
  path = RemoveDotComponents(lead, rest, fixed);
}

void MakeAbsolute(std::string& path, const std::string& base) {
  // A leading "\" (not "/") means the root of the base.
  const bool onBaseRoot = !path.empty() && path[0] == '\\' && !IsUNC(path);
  // Must come after onBaseRoot is computed, since it writes "/" for "\" and the two kinds of
  // rooted path then look the same.
  NormalizePath(path);
  if (IsUNC(path) || IsUrl(path)) return;
  if (base.empty()) return;

  std::string joined;
  if (HasDriveLetter(path)) {
    if (path.size() > 2 && path[2] == '/') return;
    // Drive-relative: only onto a base on the same (or no) drive.
    if (IsUNC(base)) return;
    if (HasDriveLetter(base) &&
        std::toupper(static_cast<unsigned char>(base[0])) !=
            std::toupper(static_cast<unsigned char>(path[0])))
      return;
    // The drive of `path` is dropped and that of the base, if it has one, counts: "C:x" on
    // "C:/data" gives "C:/data/x", and on "/home" it gives "/home/x".
    joined = base + "/" + path.substr(2);
  } else if (!path.empty() && path[0] == '/') {
    if (!onBaseRoot) return;  // absolute
    std::string root;
    if (HasDriveLetter(base)) {
      root = base.substr(0, 2);
    } else if (IsUNC(base)) {
      std::vector<Component> c = Components(base);
      // The root of a UNC base is its server and share: "\x" on "//srv/share/dir" gives
      // "//srv/share/x".
      root = "//";
      for (size_t i = 0; i < c.size() && i < 2; ++i)
        root += (i ? "/" : "") + base.substr(c[i].begin, c[i].end - c[i].begin);
    } else if (!IsSep(base[0])) {
      return;  // a relative base has no root
    }
    joined = root + path;
  } else {
    joined = base + "/" + path;
  }
  // The second pass resolves a leading ".." that could not be cancelled before the join: "../x" on
  // "/data/a" gives "/data/x".
  NormalizePath(joined);
  path = std::move(joined);
}

int MakeRelative(std::string& path, const std::string& base) {
  std::vector<Component> pc = Components(path);
  std::vector<Component> bc = Components(base);
  auto text = [](const std::string& s, const Component& c) {
    return s.substr(c.begin, c.end - c.begin);
  };
  // Tries the longest common length first and shortens it until all leading components agree.
  // "/data/a/x.txt" and "/data/b/c" share the root and "data", so k is 2 and the result is
  // "../../a/x.txt".
  size_t k = std::min(pc.size(), bc.size());
  for (; k > 0; --k) {
    bool same = true;
    for (size_t i = 0; i < k && same; ++i)
      same = SameComponent(text(path, pc[i]), text(base, bc[i]));
    if (same) break;
  }
  if (k == 0) return 0;
  std::string up;
  size_t remaining = bc.size() - k;
  // Without the "." the rest would start with "/" and read as absolute. NormalizePath removes it
  // again, so a path equal to the base becomes empty.
  if (remaining == 0) up = ".";
  for (size_t i = 0; i < remaining; ++i) up += i ? "/.." : "..";
  std::string rest = path.substr(pc[k - 1].end);
  // Only the root shared: it holds its separator, so the rest has none.
  if (!rest.empty() && !IsSep(rest[0])) rest.insert(0, "/");
  path = up + rest;
  NormalizePath(path);
  return static_cast<int>(k);
}

bool GetDefaultFolder(std::string& folder) {
  folder.clear();
  std::string hostPath;
  if (host::CommonObjectPath(hostPath)) {
    folder = GetFolder(hostPath);
    Trim(folder);
  }
  if (folder.empty()) folder = GetFolder(platform::ExecutablePath());
  if (folder.empty()) return false;
  // Also turns a bare drive "C:" from GetFolder into "C:/", and NormalizePath keeps the trailing
  // separator.
  if (!IsSep(folder.back())) folder.push_back('/');
  NormalizePath(folder);
  return true;
}

void ResolveFileName(const std::string& name, std::string& resolved) {
  std::string result = name;  // `resolved` may be `name`
  // A drive-relative name such as "C:x" counts as complete here, although MakeAbsolute could join
  // it. Names kept as they are do not go through NormalizePath either.
  bool asIs = HasDriveLetter(result) || IsUNC(result) || IsUrl(result) ||
              (!result.empty() && result[0] == '/');
  std::string folder;
  if (!asIs && GetDefaultFolder(folder)) MakeAbsolute(result, folder);
  resolved = std::move(result);
}

bool CreateDirectories(const std::string& path) {
  if (path.empty()) {
    ZOL_REPORT_PF("!src.empty()");
    return false;
  }
  std::vector<Component> c = Components(path);
  const size_t n = c.size();
  auto prefix = [&](size_t i) { return path.substr(0, c[i].end); };
  size_t first = 1;  // the first component is never created
  // Searches from the full path upwards for the deepest prefix that exists, so that mkdir runs
  // only below it. If the full path is already a folder, `first` becomes n and nothing is created.
  for (size_t i = n; i-- > 1;) {
    std::string p = prefix(i);
    if (FileExists(p)) {
      if (!IsFolder(p)) return false;
      first = i + 1;
      break;
    }
  }
  for (size_t i = first; i < n; ++i) {
    std::string p = Native(prefix(i));
    // EEXIST is accepted when the entry is a folder, since another process may have created it
    // after the search above.
    if (::mkdir(p.c_str(), 0777) != 0 && !(errno == EEXIST && IsFolder(p)))
      return false;
  }
  // With a single component nothing was created or checked, so the file system decides; with more,
  // each step above has already succeeded.
  return n > 1 || IsFolder(path);
}

}  // namespace zol::util
