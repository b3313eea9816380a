//===- KPLXBinaryFileBase.h - Binary data file: header and tags -*- C++ -*-===//
//
// A binary data file holds sweeps of double-precision samples, each with a
// data type and named property tags. All numbers are little-endian:
//
//   header   "PLXBFILE\0", u16 1, i32 format version (1 or 2)
//   tag      name bytes, 0, u16 value type, [v2: i16 count], values
//   file     header, tag NSWEEPS (i32), sweep 0, sweep 1, ...
//   sweep    tag DATATYPE (i32), property tags, tag NSAMPLES (u32),
//            NSAMPLES x values-per-sample doubles
//
// The base owns the file handle, the header and the tag encoding; every
// failure returns false with a message in ErrorText().
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

/// Value types of a tag.
enum KPLXTagType : uint16_t {
  PLX_TagNone = 0,
  PLX_TagInt = 1,     // signed 32-bit integers
  PLX_TagUInt = 2,    // unsigned 32-bit integers
  PLX_TagDouble = 3,  // IEEE doubles
  PLX_TagString = 4,  // u32 length + bytes, per string
};

/// A tag as read: only the vector of its value type is filled.
struct KPLXTag {
  std::string name;
  uint16_t type = PLX_TagNone;
  std::vector<int32_t> ints;
  std::vector<uint32_t> uints;
  std::vector<double> doubles;
  std::vector<std::string> strings;

  /// The number of values the tag holds.
  size_t Count() const;
};

class KPLXBinaryFileBase {
 public:
  /// Longest tag name written; longer names are cut.
  static constexpr size_t kMaxTagName = 256;
  /// Most values a format version 2 tag holds (signed 16-bit count).
  static constexpr int kMaxTagValues = 32767;

  KPLXBinaryFileBase();
  virtual ~KPLXBinaryFileBase();
  KPLXBinaryFileBase(const KPLXBinaryFileBase&) = delete;
  KPLXBinaryFileBase& operator=(const KPLXBinaryFileBase&) = delete;

  /// Closes the handle; true when nothing was open.
  virtual bool Close();
  /// Creates (or replaces) `fileName` for exclusive writing and writes the
  /// 15-byte header with `formatVersion`.
  virtual bool Create(const std::string& fileName, int32_t formatVersion = 2);
  /// Opens `fileName` for shared reading and checks its header.
  virtual bool Open(const std::string& fileName);

  bool WriteTagNone(const char* name);
  bool WriteTagInts(const char* name, const int32_t* values, int count);
  bool WriteTagUInts(const char* name, const uint32_t* values, int count);
  bool WriteTagDoubles(const char* name, const double* values, int count);
  bool WriteTagStrings(const char* name, const std::string* values, int count);
  /// Reads the tag at the current position; on failure the position is
  /// restored.
  bool ReadTag(KPLXTag& tag);

  const std::string& ErrorText() const { return m_errorText; }
  const std::string& FileName() const { return m_fileName; }
  int32_t FormatVersion() const { return m_formatVersion; }
  bool IsOpen() const { return m_file != nullptr; }

 protected:
  bool WriteBytes(const void* data, size_t n);
  /// Reads exactly n bytes; a short read restores the position and
  /// reports the counts.
  bool ReadBytes(void* data, size_t n);
  bool ReadDoubles(double* data, size_t n);
  bool WriteDoubles(const double* data, size_t n);
  int64_t Tell();
  bool Seek(int64_t pos);
  /// Bytes from the current position to the end of the file.
  int64_t Remaining();
  void SetError(std::string text) { m_errorText = std::move(text); }
  void ClearError() { m_errorText.clear(); }
  std::FILE* File() const { return m_file; }

 private:
  bool AllocateBuffer(size_t n);
  bool WriteTagHead(const char* name, uint16_t type, int count);
  bool ReadTagValues(KPLXTag& tag, int count);

  std::string m_fileName;
  bool m_readMode = false;
  int32_t m_formatVersion = 2;
  std::FILE* m_file = nullptr;
  std::string m_errorText;
  int64_t m_fileSize = 0;            // when reading
  std::unique_ptr<char[]> m_buffer;  // stdio buffer of the open file
  size_t m_bufferSize = 0;
};
