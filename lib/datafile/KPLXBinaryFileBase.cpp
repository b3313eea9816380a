//===- KPLXBinaryFileBase.cpp - Binary data file: header and tags ---------===//
#include "datafile/KPLXBinaryFileBase.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "util/StringUtil.h"

using zol::util::FormatString;

namespace {

// Stores and reads the header and property tags of a binary data file through one buffered, locked
// stdio stream. Create() and Open() close what was open, take a lock, attach the buffer and then
// write or check the header; the format version set there decides how tag heads are laid out from
// then on. Writing a tag emits its head and then its packed values, while ReadTag() looks ahead
// for the head, seeks to the values and decodes them. Numbers pass through little-endian
// conversion, so a file does not depend on the byte order of the host.
constexpr char kMagic[9] = {'P', 'L', 'X', 'B', 'F', 'I', 'L', 'E', 0};
// 9 magic bytes, a 2-byte number and the 4-byte format version: 9 + 2 + 4 = 15.
constexpr size_t kHeaderSize = 15;
constexpr size_t kWriteBuffer = 1 << 20;  // bytes
constexpr size_t kReadBuffer = 1 << 16;   // large reads bypass it

void PutU16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}
// The lowest byte goes out first on any host: 0x01020304 is appended as 04 03 02 01.
void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}
void PutU64(std::string& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}
// Bytes 34 12 give 0x34 | (0x12 << 8) = 0x1234. Reading byte by byte also means p needs no
// alignment.
uint16_t GetU16(const unsigned char* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
// Each byte is widened to uint32_t before its shift; as a signed int, a p[3] of 0x80 or more would
// be shifted into the sign bit.
uint32_t GetU32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
uint64_t GetU64(const unsigned char* p) {
  return static_cast<uint64_t>(GetU32(p)) |
         (static_cast<uint64_t>(GetU32(p + 4)) << 32);
}

}  // namespace

size_t KPLXTag::Count() const {
  switch (type) {
    case PLX_TagInt:
      return ints.size();
    case PLX_TagUInt:
      return uints.size();
    case PLX_TagDouble:
      return doubles.size();
    case PLX_TagString:
      return strings.size();
    default:
      return 0;
  }
}

KPLXBinaryFileBase::KPLXBinaryFileBase() = default;

// fclose() still flushes from m_buffer, so the stream must go first; members are destroyed only
// after this body. Overrides of Close() in derived classes are out of reach here, so a derived
// class with work left to finish must do it in its own destructor.
KPLXBinaryFileBase::~KPLXBinaryFileBase() {
  if (m_file) std::fclose(m_file);
}

// fclose() flushes what is still buffered, so a late write failure such as a full disk may show up
// only in this result. A message left by an earlier failure is kept, because the first cause tells
// more.
bool KPLXBinaryFileBase::Close() {
  if (!m_file) return true;
  bool ok = std::fclose(m_file) == 0;  // releases the lock with the handle
  m_file = nullptr;
  m_fileSize = 0;
  if (!ok && !m_readMode && m_errorText.empty())
    FormatString(m_errorText, "Could not write to the file '%s'",
                 m_fileName.c_str());
  return ok;
}

bool KPLXBinaryFileBase::Create(const std::string& fileName,
                                int32_t formatVersion) {
  Close();
  ClearError();
  m_fileName = fileName;
  m_readMode = false;
  // O_TRUNC is left out on purpose: it would empty the file before the lock is held, and so wipe
  // data that another process is still writing or reading. ftruncate() does it once the lock is
  // ours.
  int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  // LOCK_NB makes a file locked elsewhere fail at once instead of blocking the caller.
  if (fd >= 0 &&
      (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ftruncate(fd, 0) != 0)) {
    ::close(fd);
    fd = -1;
  }
  if (fd < 0) {
    FormatString(m_errorText, "Could not create the file '%s'",
                 fileName.c_str());
    return false;
  }
  // Until fdopen() succeeds the descriptor has no other owner, so the failure paths up to there
  // close it by hand. Afterwards fclose() closes it together with the stream.
  if (!AllocateBuffer(kWriteBuffer)) {
    ::close(fd);
    m_errorText = "Not enough memory to create the file.";
    return false;
  }
  m_file = ::fdopen(fd, "wb");
  if (!m_file) {
    ::close(fd);
    FormatString(m_errorText, "Could not create the file '%s'",
                 fileName.c_str());
    return false;
  }
  // setvbuf() has to come before the first read or write on the stream. The stream only borrows
  // the buffer, so m_buffer must stay allocated until fclose().
  std::setvbuf(m_file, m_buffer.get(), _IOFBF, m_bufferSize);
  m_formatVersion = formatVersion;
  std::string head(kMagic, sizeof kMagic);
  PutU16(head, 1);
  PutU32(head, static_cast<uint32_t>(formatVersion));
  return WriteBytes(head.data(), head.size());
}

bool KPLXBinaryFileBase::Open(const std::string& fileName) {
  Close();
  ClearError();
  m_fileName = fileName;
  m_readMode = true;
  int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  // open() with O_RDONLY succeeds on a directory, hence the S_ISDIR test. The shared lock lets
  // several readers in together but fails while a writer holds its exclusive one.
  struct stat st {};
  if (fd >= 0 && (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) ||
                  ::flock(fd, LOCK_SH | LOCK_NB) != 0)) {
    ::close(fd);
    fd = -1;
  }
  if (fd < 0) {
    FormatString(m_errorText, "Could not open the file '%s'.",
                 fileName.c_str());
    return false;
  }
  if (!AllocateBuffer(kReadBuffer)) {
    ::close(fd);
    m_errorText = "Not enough memory to open the file.";
    return false;
  }
  m_file = ::fdopen(fd, "rb");
  if (!m_file) {
    ::close(fd);
    FormatString(m_errorText, "Could not open the file '%s'.",
                 fileName.c_str());
    return false;
  }
  std::setvbuf(m_file, m_buffer.get(), _IOFBF, m_bufferSize);
  // The size is taken once, at opening; Remaining() measures against this value and does not
  // notice later growth.
  m_fileSize = static_cast<int64_t>(st.st_size);

  unsigned char head[kHeaderSize];
  if (std::fread(head, 1, kHeaderSize, m_file) != kHeaderSize) {
    Close();
    FormatString(m_errorText, "'%s' is not a valid PLX binary data file.",
                 fileName.c_str());
    return false;
  }
  // The version follows the 9 magic bytes and the 2-byte number, at offset 11. Bytes 02 00 00 00
  // give 2; a value with the top bit set turns negative and is refused by the version < 1 test.
  int32_t version = static_cast<int32_t>(GetU32(head + 11));
  if (std::memcmp(head, kMagic, sizeof kMagic) != 0 || GetU16(head + 9) != 1 ||
      version < 1) {
    Close();
    FormatString(m_errorText,
                 "'%s' is not a valid PLX binary data file (file header "
                 "missing or invalid).",
                 fileName.c_str());
    return false;
  }
  // A later version is told apart from a damaged header, so that the user learns the file itself
  // may be fine.
  if (version > 2) {
    Close();
    FormatString(m_errorText,
                 "'%s' is a later PLX binary data file version (=%d) and "
                 "cannot be read.",
                 fileName.c_str(), version);
    return false;
  }
  m_formatVersion = version;
  return true;
}

// Reuses a buffer of the same size and otherwise frees the old one, so no stream may still be
// using it: Create() and Open() call Close() first. The nothrow form turns lack of memory into a
// false result, with m_bufferSize at 0.
bool KPLXBinaryFileBase::AllocateBuffer(size_t n) {
  if (m_buffer && m_bufferSize == n) return true;
  m_buffer.reset(new (std::nothrow) char[n]);
  m_bufferSize = m_buffer ? n : 0;
  return m_buffer != nullptr;
}

// --- raw access ---

bool KPLXBinaryFileBase::WriteBytes(const void* data, size_t n) {
  if (!m_file || m_readMode || std::fwrite(data, 1, n, m_file) != n) {
    FormatString(m_errorText, "Could not write to the file '%s'",
                 m_fileName.c_str());
    return false;
  }
  return true;
}

bool KPLXBinaryFileBase::ReadBytes(void* data, size_t n) {
  if (!m_file) {
    FormatString(m_errorText, "Could not read from the file '%s' (read error).",
                 m_fileName.c_str());
    return false;
  }
  // Remembered so that a short read can be undone: fread() has by then consumed the bytes it did
  // get.
  int64_t start = Tell();
  size_t got = std::fread(data, 1, n, m_file);
  if (got == n) return true;
  if (std::ferror(m_file)) {
    std::clearerr(m_file);
    FormatString(m_errorText, "Could not read from the file '%s' (read error).",
                 m_fileName.c_str());
  } else {
    FormatString(m_errorText,
                 "Could not read from the file '%s' (too few bytes, expected "
                 "%ul, read %ul).",
                 m_fileName.c_str(), static_cast<unsigned>(n),
                 static_cast<unsigned>(got));
  }
  // Drops the end-of-file flag as well, so that the stream stays usable after a read past the end.
  std::clearerr(m_file);
  if (start >= 0) Seek(start);
  return false;
}

bool KPLXBinaryFileBase::ReadDoubles(double* data, size_t n) {
  if (!ReadBytes(data, n * sizeof(double))) return false;
  // The bytes are already in host order on a little-endian machine; elsewhere each double is
  // rebuilt in place from its 8 bytes.
  if constexpr (std::endian::native != std::endian::little) {
    for (size_t i = 0; i < n; ++i) {
      unsigned char b[8];
      std::memcpy(b, &data[i], 8);
      data[i] = std::bit_cast<double>(GetU64(b));
    }
  }
  return true;
}

bool KPLXBinaryFileBase::WriteDoubles(const double* data, size_t n) {
  if constexpr (std::endian::native == std::endian::little) {
    return WriteBytes(data, n * sizeof(double));
  } else {
    std::string chunk;
    for (size_t i = 0; i < n; ++i) {
      PutU64(chunk, std::bit_cast<uint64_t>(data[i]));
      // Flushes in chunks of 8192 bytes, that is 1024 doubles, to bound the memory used for the
      // converted copy. The last value flushes whatever is left.
      if (chunk.size() >= 8192 || i + 1 == n) {
        if (!WriteBytes(chunk.data(), chunk.size())) return false;
        chunk.clear();
      }
    }
    return true;
  }
}

int64_t KPLXBinaryFileBase::Tell() {
  return m_file ? static_cast<int64_t>(::ftello(m_file)) : -1;
}

bool KPLXBinaryFileBase::Seek(int64_t pos) {
  return m_file && pos >= 0 &&
         ::fseeko(m_file, static_cast<off_t>(pos), SEEK_SET) == 0;
}

// Yields 0 rather than a negative number when the position is unknown or past the recorded size.
int64_t KPLXBinaryFileBase::Remaining() {
  int64_t pos = Tell();
  return pos < 0 || pos > m_fileSize ? 0 : m_fileSize - pos;
}

// --- tags ---

bool KPLXBinaryFileBase::WriteTagHead(const char* name, uint16_t type,
                                      int count) {
  // Only the first 256 bytes of a name are stored, so names that differ after that become equal in
  // the file.
  size_t len = std::min(std::strlen(name), kMaxTagName);
  // A version 1 tag has no count: it always holds one value, so a
  // valueless tag cannot be stored.
  bool fits = m_formatVersion == 1 ? type != PLX_TagNone && count == 1
                                   : count >= 0 && count <= kMaxTagValues;
  if (!fits) {
    FormatString(m_errorText,
                 "Tag '%s' cannot hold %d values in format version %d.",
                 std::string(name, len).c_str(), count, m_formatVersion);
    return false;
  }
  // The head is built whole and written in one call. For "NSWEEPS" in version 2 it takes 7 + 1 + 2
  // + 2 = 12 bytes; version 1 leaves out the count and takes 10.
  std::string head(name, len);
  head.push_back('\0');
  PutU16(head, type);
  if (m_formatVersion != 1) PutU16(head, static_cast<uint16_t>(count));
  return WriteBytes(head.data(), head.size());
}

bool KPLXBinaryFileBase::WriteTagNone(const char* name) {
  return WriteTagHead(name, PLX_TagNone, 0);
}

bool KPLXBinaryFileBase::WriteTagInts(const char* name, const int32_t* values,
                                      int count) {
  if (!WriteTagHead(name, PLX_TagInt, count)) return false;
  std::string body;
  for (int i = 0; i < count; ++i)
    PutU32(body, static_cast<uint32_t>(values[i]));
  return WriteBytes(body.data(), body.size());
}

bool KPLXBinaryFileBase::WriteTagUInts(const char* name, const uint32_t* values,
                                       int count) {
  if (!WriteTagHead(name, PLX_TagUInt, count)) return false;
  std::string body;
  for (int i = 0; i < count; ++i) PutU32(body, values[i]);
  return WriteBytes(body.data(), body.size());
}

bool KPLXBinaryFileBase::WriteTagDoubles(const char* name, const double* values,
                                         int count) {
  if (!WriteTagHead(name, PLX_TagDouble, count)) return false;
  std::string body;
  for (int i = 0; i < count; ++i)
    PutU64(body, std::bit_cast<uint64_t>(values[i]));
  return WriteBytes(body.data(), body.size());
}

bool KPLXBinaryFileBase::WriteTagStrings(const char* name,
                                         const std::string* values, int count) {
  if (!WriteTagHead(name, PLX_TagString, count)) return false;
  std::string body;
  for (int i = 0; i < count; ++i) {
    // Strings carry their length instead of a terminator, so they may contain zero bytes.
    PutU32(body, static_cast<uint32_t>(values[i].size()));
    body += values[i];
  }
  return WriteBytes(body.data(), body.size());
}

// Reads a block that may run past the head, finds the end of the name in it and then seeks to the
// exact start of the values. Failures found in the head leave the caller's tag untouched; once
// decoding of the values has begun, a failed read can leave it partly filled.
bool KPLXBinaryFileBase::ReadTag(KPLXTag& tag) {
  const char* file = m_fileName.c_str();
  int64_t start = Tell();
  if (!m_file || start < 0) {
    FormatString(m_errorText, "Could not read from the file '%s' (read error).",
                 file);
    return false;
  }
  // A tag head is at most 256 name bytes, the zero and a 4-byte tail.
  unsigned char peek[kMaxTagName + 5];
  // Getting fewer bytes than asked is normal for a tag near the end of the file, so only a stream
  // error counts as failure here.
  size_t got = std::fread(peek, 1, sizeof peek, m_file);
  bool readError = std::ferror(m_file) != 0;
  std::clearerr(m_file);
  Seek(start);
  if (readError) {
    FormatString(m_errorText, "Could not read from the file '%s' (read error).",
                 file);
    return false;
  }
  // The zero byte must leave room for the tail that follows it.
  const size_t tail = m_formatVersion == 1 ? 3 : 5;  // zero byte included
  // Limits the search so that the type and count after the zero byte lie within the bytes read.
  // With version 2 and got = 20, limit is min(257, 16) = 16: a zero at index 15 has its last tail
  // byte at index 19. With fewer bytes than a tail, limit is 0 and no tag is found.
  size_t limit = got >= tail ? std::min(kMaxTagName + 1, got - tail + 1) : 0;
  const unsigned char* zero =
      static_cast<const unsigned char*>(std::memchr(peek, 0, limit));
  if (!zero) {
    FormatString(m_errorText,
                 "Could not read from the file '%s', the file appears corrupt "
                 "(tag not found).",
                 file);
    return false;
  }
  size_t nameLen = static_cast<size_t>(zero - peek);
  uint16_t type = GetU16(zero + 1);
  int count = 1;
  if (m_formatVersion != 1) {
    if (zero[0] != 0) {
      FormatString(m_errorText,
                   "Could not read from the file '%s', the file appears "
                   "corrupt (tag tail invalid).",
                   file);
      return false;
    }
    // The count is signed on disk, so FF FF reads as -1 and is refused below.
    count = static_cast<int16_t>(GetU16(zero + 3));
    if (count < 0) {
      FormatString(m_errorText,
                   "Could not read from the file '%s', the file appears "
                   "corrupt (invalid number of values).",
                   file);
      return false;
    }
  }
  if (type > PLX_TagString) {
    FormatString(m_errorText,
                 "Could not read from the file '%s', the file appears corrupt "
                 "(tag type invalid).",
                 file);
    return false;
  }
  // Clears values from an earlier read, since callers reuse one tag object and the value vectors
  // are only appended to.
  tag = KPLXTag{};
  tag.name.assign(reinterpret_cast<const char*>(peek), nameLen);
  tag.type = type;
  // Skips the name and tail: in version 2, "NSWEEPS" puts the values at start + 7 + 5.
  if (!Seek(start + static_cast<int64_t>(nameLen + tail)) ||
      !ReadTagValues(tag, count)) {
    if (m_errorText.empty())
      FormatString(m_errorText,
                   "Could not read from the file '%s' (read error).", file);
    Seek(start);
    return false;
  }
  return true;
}

// Decodes count values from the current position into the vector that matches tag.type. The values
// already stored stay in the tag when a later one fails; ReadTag() restores the file position.
bool KPLXBinaryFileBase::ReadTagValues(KPLXTag& tag, int count) {
  const char* file = m_fileName.c_str();
  if (count < 0) {
    FormatString(m_errorText,
                 "Error reading '%s', the file may be corrupt (invalid number "
                 "of values for properties).",
                 file);
    return false;
  }
  const size_t n = static_cast<size_t>(count);
  unsigned char raw[8];
  switch (tag.type) {
    case PLX_TagNone:
      // A version 1 head has no count and is taken as 1, so a valueless tag in such a file is
      // refused here.
      if (count != 0) {
        FormatString(m_errorText,
                     "Error reading '%s', the file may be corrupt (valueless "
                     "tag has values).",
                     file);
        return false;
      }
      return true;
    case PLX_TagInt:
    case PLX_TagUInt:
      for (size_t i = 0; i < n; ++i) {
        if (!ReadBytes(raw, 4)) return false;
        if (tag.type == PLX_TagInt)
          tag.ints.push_back(static_cast<int32_t>(GetU32(raw)));
        else
          tag.uints.push_back(GetU32(raw));
      }
      return true;
    case PLX_TagDouble:
      for (size_t i = 0; i < n; ++i) {
        if (!ReadBytes(raw, 8)) return false;
        tag.doubles.push_back(std::bit_cast<double>(GetU64(raw)));
      }
      return true;
    case PLX_TagString:
      for (size_t i = 0; i < n; ++i) {
        if (!ReadBytes(raw, 4)) return false;
        // Lengths from 0x80000000 up turn negative and are refused, which limits a string to
        // 2147483647 bytes.
        int32_t len = static_cast<int32_t>(GetU32(raw));
        if (len < 0) {
          FormatString(m_errorText,
                       "Could not read from the file '%s', the file appears "
                       "corrupt (invalid string length).",
                       file);
          return false;
        }
        // Never allocate more than the file can still deliver.
        int64_t left = Remaining();
        if (len > left) {
          FormatString(m_errorText,
                       "Could not read from the file '%s' (too few bytes, "
                       "expected %ul, read %ul).",
                       file, static_cast<unsigned>(len),
                       static_cast<unsigned>(left));
          return false;
        }
        std::string text(static_cast<size_t>(len), '\0');
        if (len > 0 && !ReadBytes(text.data(), text.size())) return false;
        tag.strings.push_back(std::move(text));
      }
      return true;
    default:
      FormatString(m_errorText,
                   "Error reading '%s', the file may be corrupt (invalid tag "
                   "type).",
                   file);
      return false;
  }
}
