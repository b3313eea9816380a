//===- KSysDataFileWriter.cpp - Writes data files -------------------------===//
#include "datafile/KSysDataFileWriter.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "registry/ZolAssert.h"
#include "util/StringUtil.h"

using zol::util::FormatString;

// Turns a caller's column descriptions, header values and rows into a data file, through a format
// object and an output stream that Open creates as a pair. Open starts from an empty header, so
// columns, tags and properties have to be set after it. Those setters clear m_headerWritten, which
// makes WriteRow send the header again before its row. Finish lets the format write what it held
// back, and Close detaches the format before closing the stream. The general failure messages do
// not replace a text already in m_errorText.
int32_t CheckExistsOption(int32_t value) {
  if (value < 0 || value >= 3)
    throw std::runtime_error("EXISTS parameter invalid.");
  return value;
}
int32_t CheckWriteOption(int32_t value) {
  if (value < 0 || value >= 2)
    throw std::runtime_error("WRTOPT parameter invalid.");
  return value;
}
int32_t CheckFormatOption(int32_t value) {
  if (value < 0 || value >= 3)
    throw std::runtime_error("FORMAT parameter invalid.");
  return value;
}

KSysDataFileWriter::KSysDataFileWriter() = default;

// The result of Close is dropped here, so a caller that must know whether the file was put in
// place calls Close itself.
KSysDataFileWriter::~KSysDataFileWriter() {
  if (m_pWriterImpl) Close();
}

bool KSysDataFileWriter::Open(const std::string& fileName, int32_t exists,
                              int32_t format, int32_t writeOption) {
  // The old file is closed while m_errorText still holds its errors. Clearing the text first would
  // hide them from the stream's Close.
  if (m_pWriterImpl) Close();
  m_errorText.clear();
  // Both objects are built in locals and moved into the members after the last check, so a failed
  // Open leaves the writer closed.
  std::unique_ptr<KSysDataFileWriterImpl> impl;
  try {
    switch (format) {
      case FORMAT_TextDataFile:
        impl = std::make_unique<KTextDataFileWriterImpl>(6.0);
        break;
      case FORMAT_TextDataFile553:
        impl = std::make_unique<KTextDataFileWriterImpl>(5.53);
        break;
      case FORMAT_SignalFile:
        impl = std::make_unique<KQLMSignalFileWriterImpl>();
        break;
      default:
        FormatString(m_errorText, "Invalid format type: %d", format);
        return false;
    }
  } catch (const std::bad_alloc&) {
    FormatString(m_errorText,
                 "Not enough memory to create object for writing '%s'",
                 fileName.c_str());
    return false;
  }
  std::unique_ptr<KOutputStream> stream;
  if (writeOption == WRTOPT_ProjectTree) {
    stream =
        std::make_unique<KOutputStringStream>(fileName, exists, m_errorText);
  } else if (writeOption == WRTOPT_Disk) {
    stream = std::make_unique<KOutputFileStream>(fileName, exists, m_errorText);
  } else {
    m_errorText = "WRTOPT parameter invalid.";
    return false;
  }
  // The text was cleared above and both stream constructors receive it, so text found here means
  // that creating the stream failed.
  if (!m_errorText.empty() || !stream->GetStream()) {
    if (m_errorText.empty())
      FormatString(m_errorText, "Could not create '%s'.", fileName.c_str());
    return false;
  }
  m_stream = std::move(stream);
  m_pWriterImpl = std::move(impl);
  m_pWriterImpl->Attach(this, m_stream->GetStream());
  // Header, formatting and flag start afresh for the new file. Anything set before Open is lost at
  // this point.
  m_header = KDataFileInfo();
  m_colFormatting.clear();
  m_writeOption = writeOption;
  m_headerWritten = false;
  return true;
}

bool KSysDataFileWriter::Close() {
  bool ok = true;
  if (m_pWriterImpl) {
    // Detach may still write the line feed that ends a comment, so it has to run before the stream
    // is closed.
    ok = m_pWriterImpl->Detach();
    m_pWriterImpl.reset();
  }
  if (m_stream) {
    // The stream's Close stands left of && so that it runs even when Detach returned false.
    ok = m_stream->Close(m_errorText) && ok;
    m_stream.reset();
  }
  return ok && m_errorText.empty();
}

bool KSysDataFileWriter::OutOfNames() const {
  // rfind with position 0 tests for a prefix, so text that follows the fixed part of the message
  // does not matter.
  return m_errorText.rfind(KOutputFileStream::kOutOfNamesText, 0) == 0;
}

bool KSysDataFileWriter::NotOpen() {
  if (m_pWriterImpl) return false;
  // After a failed Open the text already gives the real reason, and it is kept.
  if (m_errorText.empty()) m_errorText = "No data file is open for writing.";
  return true;
}

void KSysDataFileWriter::SetColumns(const KDataFileInfo::ColumnList& columns) {
  m_header.CurrentColumns() = columns;
  // One pair per column keeps m_colFormatting as long as the column list, which
  // SetColumnFormatting relies on.
  m_colFormatting.assign(columns.size(), {0, -1});
  m_headerWritten = false;
}

bool KSysDataFileWriter::SetColumnFormatting(
    const std::pair<int32_t, int32_t>* pairs, int n) {
  size_t count = static_cast<size_t>(std::max(n, 0));
  count = std::min(count, m_header.CurrentColumns().size());
  if (count > m_colFormatting.size()) {
    ZOL_REPORT_PF("nFormats<=m_colFormatting.size()");
    count = m_colFormatting.size();
  }
  // Pairs past `count` keep their values. The header flag stays as it is, because formatting
  // affects rows and not the header.
  std::copy(pairs, pairs + count, m_colFormatting.begin());
  return true;
}

bool KSysDataFileWriter::SetTimeStep(double v) {
  m_header.SetTimeStep(v);
  m_headerWritten = false;
  return true;
}
bool KSysDataFileWriter::SetSamplesPerSymbol(double v) {
  m_header.SetSamplesPerSymbol(v);
  m_headerWritten = false;
  return true;
}
bool KSysDataFileWriter::SetStartTime(double v) {
  m_header.SetStartTime(v);
  m_headerWritten = false;
  return true;
}
bool KSysDataFileWriter::SetImpedance(double v) {
  m_header.SetImpedance(v);
  m_headerWritten = false;
  return true;
}
bool KSysDataFileWriter::SetMeasFrequency(double v) {
  m_header.SetMeasFrequency(v);
  m_headerWritten = false;
  return true;
}
bool KSysDataFileWriter::SetCenterFrequency(double v) {
  m_header.SetCenterFrequency(v);
  m_headerWritten = false;
  return true;
}
bool KSysDataFileWriter::SetInputDataType(int32_t v) {
  if (v < 0 || v > 4) return false;
  m_header.SetInputDataType(v);
  m_headerWritten = false;
  return true;
}

bool KSysDataFileWriter::SetNumericProperty(const std::string& name,
                                            double value) {
  // A second call with the same name overwrites the first value, as the properties are a map keyed
  // by name.
  m_header.CurrentBlock().NumericProperties()[name] = value;
  m_headerWritten = false;
  return true;
}

bool KSysDataFileWriter::SetStringProperty(const std::string& name,
                                           const std::string& text) {
  m_header.CurrentBlock().StringProperties()[name] = text;
  m_headerWritten = false;
  return true;
}

bool KSysDataFileWriter::SetSamplingFrequency(double v) {
  return SetNumericProperty("SMPFRQ", v);
}

bool KSysDataFileWriter::WriteHeader() {
  if (NotOpen()) return false;
  // Repeated calls write nothing until a setter clears the flag, so WriteRow can call this for
  // each row.
  if (m_headerWritten) return true;
  if (!m_pWriterImpl->WriteHeader(m_header)) {
    if (m_errorText.empty())
      m_errorText = "Could not write the data file header.";
    return false;
  }
  m_headerWritten = true;
  return true;
}

bool KSysDataFileWriter::WriteRow(const double* values, int32_t count) {
  // This call also covers the check for an open file, so m_pWriterImpl is not null below.
  if (!WriteHeader()) return false;
  if (!m_pWriterImpl->WriteData(values, count, m_colFormatting, m_header)) {
    if (m_errorText.empty())
      m_errorText = "Could not write a row of the data file.";
    return false;
  }
  return true;
}

bool KSysDataFileWriter::Finish() {
  if (NotOpen()) return false;
  if (!m_pWriterImpl->Finish()) {
    if (m_errorText.empty()) m_errorText = "Could not finish the data file.";
    return false;
  }
  return true;
}

bool KSysDataFileWriter::WriteVerbatim(const std::string& text) {
  if (NotOpen()) return false;
  std::ostream* out = m_stream->GetStream();
  if (!out ||
      !out->write(text.data(), static_cast<std::streamsize>(text.size()))) {
    if (m_errorText.empty()) m_errorText = "Could not write to the data file.";
    return false;
  }
  return true;
}

std::string KSysDataFileWriter::DiskFileName() const {
  // The cast gives null for a project tree stream and for a null m_stream, and both lead to the
  // empty name.
  const auto* file = dynamic_cast<const KOutputFileStream*>(m_stream.get());
  return m_pWriterImpl && file ? file->FinalName() : std::string();
}

bool KSysDataFileWriter::WriteComment(const std::string& text, bool newLine) {
  if (NotOpen()) return false;
  return m_pWriterImpl->WriteComment(text, newLine);
}
