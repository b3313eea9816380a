//===- AtomicFile.cpp -----------------------------------------------------===//
#include "report/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <random>
#include <stdexcept>

namespace zol::report {
namespace {

// Replaces a file by writing a hidden temporary beside it and renaming that over the target. The
// temporary's name is also kept in a static buffer with a flag, so that a signal handler can
// delete it while the write is in progress. The name carries the writer's process ID, which the
// cleanup pass parses back to find files whose process is gone. The code that builds names and the
// code that parses them must therefore change together.
constexpr std::string_view kTemporaryMark = ".tmp-";
constexpr size_t kSuffixLength = 6;

/// The temporary being written, for RemovePendingTemporary; empty when
/// none. Only whole names are ever published in it.
char s_pending[PATH_MAX + 1];
volatile sig_atomic_t s_pendingSet = 0;

[[noreturn]] void Fail(const std::string& path, int error) {
  throw std::runtime_error("cannot write " + path + ": " +
                           std::strerror(error));
}

std::string FolderOf(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The flag is down during the copy, so a handler that runs then does not use a partial name. A
// name too long for the buffer is not published at all.
void SetPending(const std::string& name) {
  s_pendingSet = 0;
  if (name.size() > PATH_MAX) return;
  std::memcpy(s_pending, name.c_str(), name.size() + 1);
  s_pendingSet = 1;
}

/// Creates a new temporary beside `path`; returns its descriptor and sets
/// `name`. O_EXCL makes a name already taken (by anyone) a retry.
int CreateTemporary(const std::string& path, std::string& name) {
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::random_device entropy;
  std::mt19937 pick(entropy());
  std::uniform_int_distribution<int> digit(0, 35);
  const std::string::size_type slash = path.rfind('/');
  const std::string folder =
      slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string file =
      slash == std::string::npos ? path : path.substr(slash + 1);
  // For "out/BER1.csv" in process 1234 the stem is "out/.BER1.csv.tmp-1234-". Staying in the
  // target's folder matters because rename cannot cross file systems.
  const std::string stem = folder + "." + file + std::string(kTemporaryMark) +
                           std::to_string(::getpid()) + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = stem;
    for (size_t i = 0; i < kSuffixLength; ++i) name += kDigits[digit(pick)];
    // Published before the file exists, so that a signal just after the open already finds the
    // name.
    SetPending(name);
    const int fd =
        ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    s_pendingSet = 0;
    // Only a name collision is worth another try; a missing folder or a denied permission would
    // fail the same way each time.
    if (errno != EEXIST) Fail(path, errno);
  }
  Fail(path, EEXIST);
}

// A write may take only part of the data, so the loop goes on with the rest. On false, errno still
// holds the reason.
bool WriteAll(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t written = ::write(fd, content.data(), content.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    content.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

bool IsAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
         (c >= 'A' && c <= 'Z');
}

}  // namespace

void WriteFileAtomically(const std::string& path, std::string_view content,
                         bool sync) {
  if (path.empty() || path.back() == '/') Fail(path, EISDIR);
  std::string temporary;
  const int fd = CreateTemporary(path, temporary);
  int error = 0;
  if (!WriteAll(fd, content) || (sync && ::fsync(fd) != 0)) error = errno;
  // The descriptor is closed even after a failed write, but the first error is the one reported.
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0)
    error = errno;
  // The error was saved in a local, so this call cannot change the reason reported. The name stays
  // published until the temporary is renamed or removed.
  if (error != 0) ::unlink(temporary.c_str());
  s_pendingSet = 0;
  if (error != 0) Fail(path, error);
  if (!sync) return;
  // The rename itself becomes durable with the folder's entry. The new
  // file is in place whether or not this succeeds, so a failure here is
  // not reported as a failed write.
  const int folder =
      ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
}

// Parses from the end, since the target's own name may contain dots, dashes and digits.
// ".BER1.csv.tmp-1234-a1b2c3" loses its suffix, then the trailing digits give 1234, and what
// remains must end in the mark.
long TemporaryOwner(std::string_view name) {
  // ".<name>.tmp-<pid>-XXXXXX"
  if (name.size() < 2 || name[0] != '.' || name.size() < kSuffixLength + 1 ||
      name[name.size() - kSuffixLength - 1] != '-')
    return 0;
  for (size_t i = name.size() - kSuffixLength; i < name.size(); ++i)
    if (!IsAlnum(name[i])) return 0;
  std::string_view head = name.substr(0, name.size() - kSuffixLength - 1);
  const size_t digits = head.find_last_not_of("0123456789");
  // At most nine digits are accepted, so the value fits a 32-bit process ID.
  if (digits == std::string_view::npos || digits + 1 == head.size() ||
      head.size() - digits - 1 > 9)
    return 0;
  const std::string_view pid = head.substr(digits + 1);
  head = head.substr(0, digits + 1);
  // Before the mark there must be the leading dot and at least one more character.
  if (head.size() <= kTemporaryMark.size() + 1 ||
      head.substr(head.size() - kTemporaryMark.size()) != kTemporaryMark)
    return 0;
  long owner = 0;
  for (char c : pid) owner = owner * 10 + (c - '0');
  return owner;
}

std::vector<std::string> RemoveStaleTemporaries(const std::string& dir) {
  std::vector<std::string> removed;
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return removed;
  while (const dirent* e = ::readdir(d)) {
    const long owner = TemporaryOwner(e->d_name);
    // Zero marks a foreign name and must not reach kill, where it would mean the whole process
    // group.
    if (owner <= 0 || owner == ::getpid()) continue;
    // ESRCH: no such process. EPERM means it lives under another user.
    if (::kill(static_cast<pid_t>(owner), 0) == 0 || errno != ESRCH) continue;
    const std::string path = (dir.empty() ? "." : dir) + "/" + e->d_name;
    // Only a file this call really deleted is listed.
    if (::unlink(path.c_str()) == 0) removed.push_back(path);
  }
  ::closedir(d);
  return removed;
}

void RemovePendingTemporary() {
  // unlink is a call POSIX permits inside a signal handler.
  if (s_pendingSet) ::unlink(s_pending);
}

}  // namespace zol::report
