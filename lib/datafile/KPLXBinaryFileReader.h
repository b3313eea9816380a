//===- KPLXBinaryFileReader.h - Reads binary data files ---------*- C++ -*-===//
//
// Random access by sample index within a sweep. Sweep information is read
// on demand and in order (sweep k starts after sweep k-1's samples).
// Sequential ReadSamples calls continue where the last one stopped and
// need no seek.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <map>

#include "datafile/KPLXBinaryFileBase.h"

struct KPLXSweepInfo {
  bool read = false;
  int64_t firstSamplePos = 0;
  /// Tags by name; the first tag of a name wins. Holds NSAMPLES.
  std::map<std::string, KPLXTag> properties;
  int32_t dataType = 0;
  int32_t valuesPerSample = 0;
  uint32_t nSamples = 0;
};

class KPLXBinaryFileReader : public KPLXBinaryFileBase {
 public:
  KPLXBinaryFileReader();
  ~KPLXBinaryFileReader() override;

  bool Close() override;
  using KPLXBinaryFileBase::Create;
  /// Opens the file, reads NSWEEPS and selects sweep 0 when there is one.
  bool Open(const std::string& fileName) override;

  int32_t GetSweepCount() const { return m_nSweeps; }
  /// The file counts no sweep but holds bytes after its sweep count: its
  /// writer never closed it (a process killed while it wrote), so the
  /// sweep and sample counts were never put in place.
  bool LeftUnfinished() const { return m_unfinished; }
  /// The information of `sweep` (0-based); throws std::runtime_error with
  /// the error text when it cannot be read.
  const KPLXSweepInfo& GetSweepInfo(int32_t sweep);
  bool SelectSweep(int32_t sweep);
  int32_t CurrentSweep() const { return m_currentSweep; }
  /// Reads up to `count` samples from sample `first` of the current sweep
  /// into `buffer` (count x values-per-sample doubles).
  bool ReadSamples(uint32_t first, uint32_t count, double* buffer,
                   uint32_t& samplesRead);
  /// Seeks made by ReadSamples since Open (sequential reads make none).
  uint64_t SampleSeekCount() const { return m_sampleSeeks; }

 private:
  bool ReadSweepInfo(int32_t sweep);
  bool ReadOneSweep(int32_t sweep, int64_t start);

  std::vector<KPLXSweepInfo> m_sweeps;  // grows as sweeps are read
  int32_t m_nSweeps = 0;
  int32_t m_currentSweep = -1;
  int64_t m_sweep0Pos = 0;
  int64_t m_firstSamplePos = 0;
  int32_t m_valuesPerSample = 0;
  int64_t m_currentSample = -1;  // -1: unknown
  uint32_t m_nSamples = 0;
  uint64_t m_sampleSeeks = 0;
  bool m_unfinished = false;
};
