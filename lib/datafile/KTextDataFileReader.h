//===- KTextDataFileReader.h - Loads a data file into a table ---*- C++ -*-===//
#pragma once

#include <string>

#include "datafile/KDataFileInfo.h"

/// A reader of one kind of data file.
class KSysDataFileReader {
 public:
  virtual ~KSysDataFileReader() = default;
  /// Reads `fileName` into `info`; `wasRead` is set on success. False
  /// with `errorText` on failure; warnings go to `warningText` when given.
  virtual bool Read(const std::string& fileName, KDataFileInfo& info,
                    bool& wasRead, std::string& errorText,
                    std::string* warningText = nullptr) = 0;
  /// Whether the reader reads binary files.
  virtual bool IsBinary() const = 0;
};

/// Reads text data files through KTextDataFileParser.
class KTextDataFileReader : public KSysDataFileReader {
 public:
  bool Read(const std::string& fileName, KDataFileInfo& info, bool& wasRead,
            std::string& errorText,
            std::string* warningText = nullptr) override;
  bool IsBinary() const override { return false; }
};
