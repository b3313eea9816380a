//===- KSysDataFileWriter.h - Writes data files -----------------*- C++ -*-===//
//
// Open, describe the columns and the header (tags, properties), write rows
// (the header goes out before the first row and again after a header value
// changed), Finish, Close. The text goes to a disk file, put in place by
// the EXISTS policy only when no error occurred, or to a text data file of
// the host's project tree. Every failure returns false and leaves its
// message in ErrorText().
//
//===----------------------------------------------------------------------===//
#pragma once

#include <memory>
#include <string>

#include "datafile/KDataFileInfo.h"
#include "datafile/KOutputStream.h"
#include "datafile/KSysDataFileWriterImpl.h"

/// FORMAT choices.
enum DataFileFormatOption : int32_t {
  FORMAT_TextDataFile = 0,     // "Text Data File" (6.00)
  FORMAT_TextDataFile553 = 1,  // "Text Data File, V5.53"
  FORMAT_SignalFile = 2,       // "Quellmark Signal File"
};
/// WRTOPT choices.
enum DataFileWriteOption : int32_t {
  WRTOPT_ProjectTree = 0,  // "Write file to project tree"
  WRTOPT_Disk = 1,         // "Write file to disk"
};

/// Parameter checks of the blocks that use the writer: the value when in
/// range, else std::runtime_error ("EXISTS parameter invalid." ...).
int32_t CheckExistsOption(int32_t value);
int32_t CheckWriteOption(int32_t value);
int32_t CheckFormatOption(int32_t value);

class KSysDataFileWriter {
 public:
  KSysDataFileWriter();
  /// Closes an open file (committing it when no error occurred).
  virtual ~KSysDataFileWriter();
  KSysDataFileWriter(const KSysDataFileWriter&) = delete;
  KSysDataFileWriter& operator=(const KSysDataFileWriter&) = delete;

  bool Open(const std::string& fileName, int32_t exists, int32_t format,
            int32_t writeOption);
  bool Close();

  /// Replaces the header's columns; every column gets formatting (0, -1).
  void SetColumns(const KDataFileInfo::ColumnList& columns);
  /// Replaces the first `n` formatting pairs (n cut to the column count).
  bool SetColumnFormatting(const std::pair<int32_t, int32_t>* pairs, int n);

  bool SetTimeStep(double v);
  bool SetSamplesPerSymbol(double v);
  bool SetStartTime(double v);
  bool SetImpedance(double v);
  bool SetMeasFrequency(double v);
  bool SetCenterFrequency(double v);
  /// 0 ... 4; false for other values.
  bool SetInputDataType(int32_t v);
  bool SetNumericProperty(const std::string& name, double value);
  bool SetStringProperty(const std::string& name, const std::string& text);
  /// The numeric property "SMPFRQ".
  bool SetSamplingFrequency(double v);

  bool WriteHeader();
  bool WriteRow(const double* values, int32_t count);
  bool Finish();
  bool WriteComment(const std::string& text, bool newLine);
  /// Writes `text` as it stands, ahead of anything written after it (a
  /// file's earlier content carried into its replacement).
  bool WriteVerbatim(const std::string& text);
  /// The final name of the disk file being written; "" when the writer
  /// is closed or writes to the project tree.
  std::string DiskFileName() const;

  const std::string& ErrorText() const { return m_errorText; }
  /// Whether the last failure was that no free file name was left (999
  /// archives of Safe archive and replace, or no temporary name): every
  /// later write of the file would fail the same way.
  bool OutOfNames() const;
  /// Sets the error text: a file with an error is not committed at Close.
  void SetErrorText(const std::string& text) { m_errorText = text; }
  const KDataFileInfo& Header() const { return m_header; }
  bool IsOpen() const { return m_pWriterImpl != nullptr; }

 private:
  bool NotOpen();

  std::string m_errorText;
  int32_t m_writeOption = WRTOPT_Disk;
  std::unique_ptr<KOutputStream> m_stream;
  KDataFileInfo m_header;
  bool m_headerWritten = false;
  ColumnFormatting m_colFormatting;
  std::unique_ptr<KSysDataFileWriterImpl> m_pWriterImpl;
};
