//===- KOutputStream.cpp - Where the data file writer's text goes ---------===//
#include "datafile/KOutputStream.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <streambuf>
#include <vector>

#include "registry/HostBinding.h"
#include "util/PathUtil.h"
#include "util/StringUtil.h"
#include "zol/IKProjectDoc.h"
#include "zol/platform/text.h"

using zol::util::FileExists;
using zol::util::FormatString;
using zol::util::GetExtension;
using zol::util::RemoveExtension;

// A buffered stream over a file descriptor, so that the file can be
// flushed to the disk before it is renamed.
class KOutputFileStream::FdBuf : public std::streambuf {
 public:
  // Takes ownership of `fd`; the put area is the whole 65536-byte buffer, so text reaches the
  // descriptor only when the buffer fills, on a flush or in Finish().
  explicit FdBuf(int fd) : m_fd(fd), m_buffer(1 << 16) {
    setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
  }
  // Closes the descriptor without writing what is still buffered. Text that must be kept has to go
  // through Finish() first.
  ~FdBuf() override {
    if (m_fd >= 0) ::close(m_fd);
  }
  /// Flushes, syncs to the disk and closes; false on any failure.
  bool Finish() {
    bool ok = Drain() && !m_failed;
    if (m_fd >= 0) {
      // The system call stands to the left of `ok`, so that an earlier failure does not skip it:
      // with the operands swapped, a failed Drain() would leave the descriptor open.
      ok = ::fsync(m_fd) == 0 && ok;
      ok = ::close(m_fd) == 0 && ok;
      // Marks the descriptor as gone, so that the destructor does not close the same number a
      // second time.
      m_fd = -1;
    }
    return ok;
  }
  void Discard() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
  }

 protected:
  // Called by the stream when the buffer has no room for `ch`. Drain() empties the buffer, after
  // which `ch` becomes its first character. With eof there is nothing to store and the call is
  // just a flush, which is why not_eof() is returned: a plain eof would signal failure.
  int_type overflow(int_type ch) override {
    if (!Drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(ch, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(ch);
      pbump(1);
    }
    return traits_type::not_eof(ch);
  }
  int sync() override { return Drain() ? 0 : -1; }

 private:
  // Writes out the whole buffer. write() may take fewer bytes than asked, so the loop goes on from
  // where it stopped: of 65536 bytes with 40000 taken, 25536 remain for the next round. A call
  // interrupted by a signal is repeated.
  bool Drain() {
    const char* p = pbase();
    size_t n = static_cast<size_t>(pptr() - pbase());
    while (n > 0 && m_fd >= 0) {
      ssize_t w = ::write(m_fd, p, n);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        m_failed = true;
        break;
      }
      p += w;
      n -= static_cast<size_t>(w);
    }
    // The buffer is emptied even after a failed write, which drops the text. The loss is not
    // forgotten, because `m_failed` stays set and makes each later Drain(), and so Finish(),
    // report failure.
    setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
    return !m_failed;
  }

  int m_fd;
  std::vector<char> m_buffer;
  bool m_failed = false;
};

namespace {

// Shared by the code that makes temporary names and the code that recognises leftovers; both must
// agree on the length, or leftovers would no longer be matched.
constexpr size_t kSuffixLength = 6;

// A rename changes the folder and not the file, so the folder needs its own fsync for the new name
// to survive a power loss. This is best effort: failures are ignored and the caller is not told.
void SyncFolderOf(const std::string& path) {
  std::string folder = zol::util::GetFolder(path);
  int fd = ::open(folder.empty() ? "." : folder.c_str(),
                  O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

/// The system's reason for `err`, on a line of its own after a message.
std::string SystemReason(int err) {
  return err ? std::string("\n(") + std::strerror(err) + ")" : std::string();
}

bool RenameFile(const std::string& from, const std::string& to,
                std::string& errorText) {
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  // Saved at once, because the FileExists() calls below may change errno.
  int err = errno;
  // ENOENT also arises when the folder of `to` is missing, so the source is blamed only if it is
  // really absent; otherwise the general message at the end is used.
  if (err == ENOENT && !FileExists(from)) {
    FormatString(errorText, "'%s' does not exist.", from.c_str());
  } else if (err == EACCES || err == EPERM || err == EROFS) {
    FormatString(errorText, "Could not rename '%s' as '%s', access was denied.",
                 from.c_str(), to.c_str());
  } else if (err == EINVAL || err == ENAMETOOLONG) {
    FormatString(errorText, "'%s' contains invalid characters for file names.",
                 to.c_str());
  } else if (FileExists(to)) {
    FormatString(errorText, "Could not rename '%s' as '%s', '%s' exists.",
                 from.c_str(), to.c_str(), to.c_str());
  } else {
    FormatString(errorText, "Could not rename '%s' as '%s'.", from.c_str(),
                 to.c_str());
  }
  return false;
}

}  // namespace

// Puts `suffix` and the number before the extension: "Data.txt" with ".Old" gives
// "Data.Old(1).txt", then "Data.Old(2).txt" and so on. The name is only tested and not reserved,
// and `out` is left alone when all 999 are taken.
bool KOutputFileStream::FreeNumberedName(const std::string& name,
                                         const std::string& suffix,
                                         std::string& out,
                                         std::string& errorText) {
  std::string ext = GetExtension(name);
  std::string base = RemoveExtension(name) + suffix;
  for (int n = 1; n <= 999; ++n) {
    std::string candidate;
    FormatString(candidate, "%s(%d)", base.c_str(), n);
    if (!ext.empty()) candidate += "." + ext;
    if (!FileExists(candidate)) {
      out = candidate;
      return true;
    }
  }
  FormatString(errorText, "%s for '%s'.", kOutOfNamesText, name.c_str());
  return false;
}

namespace {

/// The folder of `path` with its separator ("" for none).
std::string FolderPart(const std::string& path) {
  std::string folder = zol::util::GetFolder(path);
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

// The temporary has to lie in the target's own folder, since rename() does not work across file
// systems. For example, "out/Data.txt" gives "out/.Data.txt.tmp-".
std::string KOutputFileStream::TemporaryPrefix(const std::string& finalName) {
  return FolderPart(finalName) + "." + zol::util::GetName(finalName) + ".tmp-";
}

void KOutputFileStream::RemoveStaleTemporaries(const std::string& finalName) {
  const std::string folder = FolderPart(finalName);
  // Directory entries come without their folder, so the folder part is cut off the prefix before
  // comparing.
  const std::string head = TemporaryPrefix(finalName).substr(folder.size());
  DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return;
  while (const dirent* e = ::readdir(d)) {
    const std::string entry = e->d_name;
    if (entry.compare(0, head.size(), head) != 0) continue;
    // "<pid>-XXXXXX" after the prefix.
    const std::string rest = entry.substr(head.size());
    const size_t dash = rest.find('-');
    // Accepts only one to nine digits, a dash and six more characters. "1234-ab12cd" passes: the
    // dash is at 4, the size is 4 + 1 + 6 = 11, and the first non-digit is the dash itself.
    // Anything else is left alone, as it may be someone's own file. The limit of nine digits also
    // keeps the number within the range of a 32-bit pid.
    if (dash == 0 || dash == std::string::npos || dash > 9 ||
        rest.size() != dash + 1 + kSuffixLength ||
        rest.find_first_not_of("0123456789") != dash)
      continue;
    // Zero must not reach kill(), where it means the caller's process group and not one process.
    // This process's own ID is skipped because another stream here may still be writing the same
    // file.
    const long pid = std::strtol(rest.substr(0, dash).c_str(), nullptr, 10);
    if (pid <= 0 || pid == ::getpid()) continue;
    // ESRCH: no such process; EPERM means it runs under another user.
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    ::unlink((folder + entry).c_str());
  }
  ::closedir(d);
}

// Each failure returns early with `errorText` set and no stream, so GetStream() gives null. The
// checks on the target come before anything is created on the disk.
KOutputFileStream::KOutputFileStream(const std::string& fileName,
                                     int32_t exists, std::string& errorText)
    : KOutputStream(exists) {
  zol::util::ResolveFileName(fileName, m_finalName);
  const char* finalName = m_finalName.c_str();
  if (m_finalName.empty()) {
    FormatString(errorText, "Could not create '%s'.", fileName.c_str());
    return;
  }
  if (zol::util::IsFolder(m_finalName)) {
    FormatString(errorText, "'%s' is a folder.", finalName);
    return;
  }
  // rename() asks for write permission on the folder and not on the file it replaces, so without
  // this test a read-only target would be replaced.
  if (FileExists(m_finalName) && zol::util::IsReadOnly(m_finalName)) {
    FormatString(errorText,
                 "'%s' is read-only or you do not have permission to modify "
                 "it.",
                 finalName);
    return;
  }
  std::string folder = zol::util::GetFolder(m_finalName);
  if (!folder.empty() && !zol::util::IsFolder(folder) &&
      !zol::util::CreateDirectories(folder)) {
    FormatString(errorText, "Could not create directories for '%s'",
                 m_finalName.c_str());
    return;
  }
  // Even a new file is written under a temporary name first, so that the
  // final name never holds a partial file. The temporary is hidden and
  // carries this process's ID, so that it is never taken for data and a
  // later run can tell a dead process's leftover from a live one's.
  RemoveStaleTemporaries(m_finalName);
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::random_device entropy;
  std::mt19937 pick(entropy());
  std::uniform_int_distribution<int> digit(0, 35);
  const std::string stem =
      TemporaryPrefix(m_finalName) + std::to_string(::getpid()) + "-";
  std::string temp;
  int fd = -1;
  // Six characters out of 36 give 2176782336 names, so a second attempt is rare. O_EXCL makes
  // open() fail on an existing name instead of opening another writer's file. Only that collision
  // is worth another try; other errors end the loop at once.
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = stem;
    for (size_t i = 0; i < kSuffixLength; ++i) temp += kDigits[digit(pick)];
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    const int err = errno;
    // EEXIST can be left here only when all 100 attempts hit a taken name.
    if (err == EEXIST) {
      FormatString(errorText, "%s for '%s'.", kOutOfNamesText, finalName);
    } else {
      FormatString(errorText, "Could not create '%s'.", fileName.c_str());
      errorText += SystemReason(err);
    }
    return;
  }
  try {
    m_buf = std::make_unique<FdBuf>(fd);
    m_stream = std::make_unique<std::ostream>(m_buf.get());
  } catch (const std::bad_alloc&) {
    // Once the FdBuf exists it owns the descriptor and reset() closes it; if its construction
    // failed, the descriptor must be closed here. Either way it is closed exactly once.
    if (!m_buf) ::close(fd);
    m_buf.reset();
    ::unlink(temp.c_str());
    errorText = "Could not create output file stream.";
    return;
  }
  // Set last, together with a live `m_buf`: the destructor and Close() rely on a non-null `m_buf`
  // meaning that this name is a file of ours to remove or rename.
  m_tempName = temp;
}

KOutputFileStream::~KOutputFileStream() {
  if (m_buf) {
    // Never closed: the text is not complete, so it does not replace
    // anything.
    m_buf->Discard();
    ::unlink(m_tempName.c_str());
  }
}

std::ostream* KOutputFileStream::GetStream() { return m_stream.get(); }

bool KOutputFileStream::Close(std::string& errorText) {
  // With no buffer, the stream was either not opened or is already closed, so a repeated call does
  // no work and just reports whether `errorText` is empty.
  if (!m_buf) return errorText.empty();
  if (m_stream) m_stream->flush();
  // Finish() comes first so that the descriptor is synced and closed even if the stream is in a
  // bad state. The stream's own state is checked too, as it may record an error that the buffer
  // does not know of.
  bool written = m_buf->Finish() && m_stream && m_stream->good();
  m_stream.reset();
  m_buf.reset();
  if (errorText.empty() && !written)
    FormatString(errorText, "Could not write to '%s'.", m_tempName.c_str());
  if (!errorText.empty()) {
    ::unlink(m_tempName.c_str());
    return false;
  }
  bool ok = HandleFileArchiving(m_tempName, m_finalName, m_exists, errorText);
  // A temporary that could not be put in place goes too: nothing is left
  // behind, whatever the way out.
  if (!ok) ::unlink(m_tempName.c_str());
  SyncFolderOf(m_finalName);
  if (ok) zol::host::NoteFileWritten(m_finalName);
  return ok;
}

bool KOutputFileStream::HandleFileArchiving(const std::string& temp,
                                            const std::string& final,
                                            int32_t exists,
                                            std::string& errorText) {
  // When both names are the same, ignoring case, the text is already in place and there is nothing
  // to archive or rename.
  if (strcasecmp(temp.c_str(), final.c_str()) == 0) return true;
  if (FileExists(final)) {
    std::string archive;
    switch (exists) {
      case EXISTS_Replace:
        // The rename below replaces the old file in one step.
        break;
      case EXISTS_ArchiveReplace:
        // "Data.txt" is kept as "Data.Old.txt". An earlier archive of that name is deleted first,
        // so this policy keeps one old version.
        archive = RemoveExtension(final) + ".Old";
        if (!GetExtension(final).empty()) archive += "." + GetExtension(final);
        if (FileExists(archive) && ::unlink(archive.c_str()) != 0) {
          FormatString(errorText, "Could not rename '%s' as '%s', '%s' exists.",
                       final.c_str(), archive.c_str(), archive.c_str());
          return false;
        }
        if (!RenameFile(final, archive, errorText)) return false;
        break;
      case EXISTS_SafeArchiveReplace:
        // Each run takes a new number, so earlier archives stay. The order matters: the first call
        // fills `archive`, which the second one uses.
        if (!FreeNumberedName(final, ".Old", archive, errorText) ||
            !RenameFile(final, archive, errorText))
          return false;
        break;
      default:
        errorText =
            "exists invalid in KSysDataFileWriter::HandleFileArchiving()";
        return false;
    }
  }
  // Reached with the old file moved away, still in place for EXISTS_Replace, or absent from the
  // start; in the last case `exists` was not looked at.
  return RenameFile(temp, final, errorText);
}

// --- project tree ---

KOutputStringStream::KOutputStringStream(const std::string& fileName,
                                         int32_t exists, std::string& errorText)
    : KOutputStream(exists), m_name(DataFileNameOf(fileName)) {
  try {
    m_stream = std::make_unique<std::ostringstream>();
  } catch (const std::bad_alloc&) {
    errorText = "Could not create output string stream.";
  }
}

KOutputStringStream::~KOutputStringStream() = default;

// "out/Run.txt" becomes "Run". Disk files that differ only in folder or extension therefore share
// one project data file.
std::string KOutputStringStream::DataFileNameOf(const std::string& fileName) {
  return zol::util::GetName(RemoveExtension(fileName));
}

bool KOutputStringStream::DataFileExists(const std::string& name) {
  IUnknown* host = zol::host::GetProjectDoc();
  IKProjectDoc* project = nullptr;
  if (!host ||
      FAILED(host->QueryInterface(IID_IKProjectDoc,
                                  reinterpret_cast<void**>(&project))) ||
      !project)
    return false;
  const std::wstring wname = zol::platform::FromUtf8(name);
  IUnknown* doc = nullptr;
  const bool found =
      SUCCEEDED(project->FindDataFile(wname.c_str(), &doc)) && doc;
  // Only the existence matters here, so the reference that FindDataFile() handed out is given back
  // at once.
  if (doc) doc->Release();
  project->Release();
  return found;
}

bool KOutputStringStream::Close(std::string& errorText) {
  if (!m_stream) return errorText.empty();
  // An error text passed in by the caller skips the write, so the project tree is left untouched.
  // The stream is dropped in either case, and a second Close() finds nothing to deliver.
  bool ok = errorText.empty() && WriteDataFile(errorText);
  m_stream.reset();
  return ok;
}

// Gets the target document first, by finding or creating it according to `m_exists`, and then sets
// its text. Errors after `project` is obtained only clear `ok` instead of returning, so that the
// releases at the end are reached on each path.
bool KOutputStringStream::WriteDataFile(std::string& errorText) {
  IUnknown* host = zol::host::GetProjectDoc();
  IKProjectDoc* project = nullptr;
  if (!host ||
      FAILED(host->QueryInterface(IID_IKProjectDoc,
                                  reinterpret_cast<void**>(&project))) ||
      !project) {
    errorText = "Could not create data file in project tree.";
    return false;
  }
  const std::wstring wname = zol::platform::FromUtf8(m_name);
  IUnknown* doc = nullptr;
  bool ok = true;
  if (m_exists == EXISTS_ProjectReplace || m_exists == EXISTS_ProjectAppend) {
    if (SUCCEEDED(project->FindDataFile(wname.c_str(), &doc)) && doc) {
      // Found: it must be a text data file.
      int32_t count = 0;
      if (FAILED(project->GetDataFileCount(&count))) {
        errorText =
            "Could not determine the number of data files in the project.";
        ok = false;
      }
      // The type is asked for by index, while FindDataFile() gave only the document, so the list
      // is searched for the entry of the same name.
      for (int32_t i = 0; ok && i < count; ++i) {
        wchar_t buffer[kProjectNameBuffer] = {};
        if (FAILED(project->GetDataFileName(i, buffer))) {
          errorText = "Could not get data file name.";
          ok = false;
          break;
        }
        // Ends the text by force, so that the comparison cannot run past the buffer if the name
        // filled it completely.
        buffer[kProjectNameBuffer - 1] = 0;
        if (wname != buffer) continue;
        int32_t type = 0;
        if (FAILED(project->GetDataFileType(i, &type)) ||
            type != kProjectTextDataFile) {
          FormatString(errorText,
                       "Data file named '%s' exists but it is not a text data "
                       "file.",
                       m_name.c_str());
          ok = false;
        }
        break;
      }
    } else if (FAILED(project->CreateDataFile(wname.c_str(),
                                              kProjectTextDataFile, &doc)) ||
               !doc) {
      FormatString(errorText,
                   "Could not create data file named '%s' in project tree.",
                   m_name.c_str());
      ok = false;
    }
  } else if (m_exists == EXISTS_ProjectCreateNew) {
    if (FAILED(project->CreateDataFile(wname.c_str(), kProjectTextDataFile,
                                       &doc)) ||
        !doc) {
      errorText = "Could not create data file in project tree.";
      ok = false;
    }
  } else {
    errorText = "Invalid 'exists' enum in KOutputStringStream::WriteDataFile()";
    ok = false;
  }
  // While `ok` holds, `doc` is not null: each branch above either obtained a document or cleared
  // `ok`.
  if (ok) {
    IKTextDataDoc* text = nullptr;
    const std::string body = m_stream->str();
    if (FAILED(doc->QueryInterface(IID_IKTextDataDoc,
                                   reinterpret_cast<void**>(&text))) ||
        !text ||
        FAILED(text->SetText(body.c_str(),
                             m_exists == EXISTS_ProjectAppend ? 2 : 0))) {
      errorText = "Error writing text to the data file.";
      ok = false;
    }
    // Released outside the failure branch because `text` may have been obtained even though
    // SetText() failed.
    if (text) text->Release();
  }
  if (doc) doc->Release();
  project->Release();
  return ok;
}
