//===- KSysDataFileWriterImpl.h - Data file formats -------------*- C++ -*-===//
//
// A format turns the writer's header and rows into text on the output
// stream. Lines end with a line feed.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <complex>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "datafile/KDataFileInfo.h"

class KSysDataFileWriter;

/// (style, digits) per column; style 0 general, 1 scientific,
/// 2 engineering, 3 fixed.
using ColumnFormatting = std::vector<std::pair<int32_t, int32_t>>;

class KSysDataFileWriterImpl {
 public:
  virtual ~KSysDataFileWriterImpl() = default;

  virtual bool Attach(KSysDataFileWriter* writer, std::ostream* stream);
  virtual bool Detach();
  virtual bool WriteHeader(const KDataFileInfo& header) = 0;
  virtual bool WriteData(const double* values, int32_t count,
                         const ColumnFormatting& formatting,
                         const KDataFileInfo& header) = 0;
  /// Starts a new comment line first when `newLine` is set.
  virtual bool WriteComment(const std::string& text, bool newLine);
  virtual void EndComment();
  virtual bool Finish() { return true; }
  virtual bool WriteStringTag(const std::string& name, const std::string& value,
                              bool quote);
  virtual bool WriteNumericTag(const std::string& name, double value);
  /// The heading of `column`: name(format,units).
  virtual bool WriteColumnHeading(const KDataColInfo& column, bool isFirst);

 protected:
  /// The tag lines of a header: VERSION, the last block's numeric and text
  /// properties, then TSTEP, [CTRFRQ, MEASFRQ,] SMPSYM, Z0, T0 when set;
  /// an empty line when anything followed VERSION.
  void WriteTagLines(const KDataFileInfo& header, double version,
                     bool withFrequencies);
  /// The heading text of `column` in the given version.
  static std::string ColumnHeading(const KDataColInfo& column, bool oldVersion);

  KSysDataFileWriter* m_writer = nullptr;
  std::ostream* m_stream = nullptr;
  bool m_inComment = false;
};

/// The text data file, version 6.00 or 5.53.
class KTextDataFileWriterImpl : public KSysDataFileWriterImpl {
 public:
  explicit KTextDataFileWriterImpl(double version)
      : m_version(version), m_oldVersion(version <= 5.53) {}

  bool WriteHeader(const KDataFileInfo& header) override;
  bool WriteData(const double* values, int32_t count,
                 const ColumnFormatting& formatting,
                 const KDataFileInfo& header) override;
  bool WriteColumnHeading(const KDataColInfo& column, bool isFirst) override;

 private:
  double m_version;
  bool m_oldVersion;
};

/// The signal file: the header, then the spectrum of the captured samples
/// in dB and degrees, one bin per line.
class KQLMSignalFileWriterImpl : public KSysDataFileWriterImpl {
 public:
  bool WriteHeader(const KDataFileInfo& header) override;
  /// Captures one (real, imaginary) pair; writes nothing.
  bool WriteData(const double* values, int32_t count,
                 const ColumnFormatting& formatting,
                 const KDataFileInfo& header) override;
  bool Finish() override;
  bool WriteColumnHeading(const KDataColInfo& column, bool isFirst) override;

  /// The scaled spectrum X(k)/N of `samples` by the host's transform (a
  /// standard DFT without the host).
  static std::vector<std::complex<double>> Spectrum(
      const std::vector<std::complex<double>>& samples);

 private:
  std::vector<std::complex<double>> m_samples;
  int32_t m_inputDataType = 5;
  double m_version = 6.0;
  double m_samplesPerSymbol = 0.0;
  double m_samplingFrequency = 0.0;
  std::string m_headingLine;
};
