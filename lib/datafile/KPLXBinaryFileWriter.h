//===- KPLXBinaryFileWriter.h - Writes binary data files --------*- C++ -*-===//
//
// Create, then per sweep StartSweepProperties, property tags and
// WriteDataSamples (repeatedly), EndSweep or the next sweep's
// StartSweepProperties, and Close. NSWEEPS and NSAMPLES are written as 0
// and rewritten in place (same length) when their counts are known.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "datafile/KPLXBinaryFileBase.h"

class KPLXBinaryFileWriter : public KPLXBinaryFileBase {
 public:
  enum State { kClosed = 0, kBetweenSweeps = 1, kProperties = 2, kSamples = 3 };

  KPLXBinaryFileWriter();
  ~KPLXBinaryFileWriter() override;

  /// Ends the open sweep, rewrites NSWEEPS and closes the file.
  bool Close() override;
  bool Create(const std::string& fileName, int32_t formatVersion = 2) override;
  using KPLXBinaryFileBase::Open;
  /// Ends the open sweep and starts one of `dataType` (1, 2: one double
  /// per sample; 3, 4: two, real then imaginary). Property tags may follow.
  virtual bool StartSweepProperties(int32_t dataType);
  /// Appends `count` samples (count x values-per-sample doubles).
  virtual bool WriteDataSamples(const double* samples, uint32_t count);
  /// Puts the sample count of the open sweep in place.
  virtual bool EndSweep();

  State GetState() const { return m_state; }
  int32_t SweepsWritten() const { return m_nSweeps; }

 private:
  bool WriteCountTag(const char* name, int32_t value);
  bool WriteSampleCountTag(uint32_t value);

  State m_state = kClosed;
  int32_t m_valuesPerSample = 1;
  int32_t m_nSweeps = 0;
  int64_t m_nSweepsPos = 0;
  int64_t m_nSamplesPos = 0;
  uint32_t m_nSamples = 0;
};
