//===- KOutputStream.h - Where the data file writer's text goes -*- C++ -*-===//
//
// KOutputFileStream writes a disk file crash-safely: the text goes to a
// fresh temporary file beside the target, which is flushed to the disk
// (fsync) and only then renamed into place according to the EXISTS
// policy. The temporary is hidden and carries the writer's process ID
// (".Data.txt.tmp-<pid>-XXXXXX"); it is removed on every way out but a
// killed process, and the next writer of the same file removes those of
// processes that no longer run. The target is either the old file or the
// complete new one.
// KOutputStringStream collects the text and hands it to a text data file
// of the host's project tree.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>

/// EXISTS policies of a disk file.
enum DiskExistsOption : int32_t {
  EXISTS_Replace = 0,
  EXISTS_ArchiveReplace = 1,
  EXISTS_SafeArchiveReplace = 2,
};
/// EXISTS policies of a project tree file.
enum ProjectExistsOption : int32_t {
  EXISTS_ProjectReplace = 0,
  EXISTS_ProjectAppend = 1,
  EXISTS_ProjectCreateNew = 2,
};
/// What EXISTS 0, 1 and 2 mean for a project tree file (the choice texts
/// are those of a disk file).
inline constexpr const char* kProjectExistsTexts[] = {"Replace", "Append",
                                                      "Create new file"};

class KOutputStream {
 public:
  explicit KOutputStream(int32_t exists) : m_exists(exists) {}
  virtual ~KOutputStream() = default;
  KOutputStream(const KOutputStream&) = delete;
  KOutputStream& operator=(const KOutputStream&) = delete;

  /// The character stream, or null when the stream could not be opened.
  virtual std::ostream* GetStream() = 0;
  /// Delivers the text when `errorText` is empty, else discards it; a
  /// failure sets `errorText`.
  virtual bool Close(std::string& errorText) = 0;

  int32_t Exists() const { return m_exists; }

 protected:
  int32_t m_exists;
};

class KOutputFileStream : public KOutputStream {
 public:
  /// How the error text of a file without a free name begins.
  static constexpr const char kOutOfNamesText[] =
      "Could not generate a temporary file name";

  /// Resolves `fileName`, creates the folders, picks the temporary name
  /// and opens the temporary file; a failure sets `errorText`.
  KOutputFileStream(const std::string& fileName, int32_t exists,
                    std::string& errorText);
  ~KOutputFileStream() override;

  std::ostream* GetStream() override;
  bool Close(std::string& errorText) override;

  const std::string& FinalName() const { return m_finalName; }
  const std::string& TempName() const { return m_tempName; }

  /// Puts `temp` in place as `final` by the EXISTS policy.
  static bool HandleFileArchiving(const std::string& temp,
                                  const std::string& final, int32_t exists,
                                  std::string& errorText);
  /// ".<name>.tmp-" in the folder of `finalName`: the start of the names
  /// of its temporaries, which go on with "<pid>-" and six letters or
  /// digits.
  static std::string TemporaryPrefix(const std::string& finalName);
  /// Removes the temporaries of `finalName` whose process no longer runs.
  static void RemoveStaleTemporaries(const std::string& finalName);
  /// The first free name `base(n)ext` for n = 1 ... 999 ("Data(1).txt"):
  /// the archive names of Safe archive and replace.
  static bool FreeNumberedName(const std::string& name,
                               const std::string& suffix, std::string& out,
                               std::string& errorText);

 private:
  class FdBuf;
  std::unique_ptr<FdBuf> m_buf;
  std::unique_ptr<std::ostream> m_stream;
  std::string m_finalName;
  std::string m_tempName;
};

class KOutputStringStream : public KOutputStream {
 public:
  KOutputStringStream(const std::string& fileName, int32_t exists,
                      std::string& errorText);
  ~KOutputStringStream() override;

  std::ostream* GetStream() override { return m_stream.get(); }
  bool Close(std::string& errorText) override;

  const std::string& DataFileName() const { return m_name; }
  /// The project data file name of `fileName`: no folder, no extension.
  static std::string DataFileNameOf(const std::string& fileName);
  /// True when the project tree holds a data file named `name`.
  static bool DataFileExists(const std::string& name);

 private:
  bool WriteDataFile(std::string& errorText);

  std::unique_ptr<std::ostringstream> m_stream;
  std::string m_name;
};
