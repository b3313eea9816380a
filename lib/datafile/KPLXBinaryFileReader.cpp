//===- KPLXBinaryFileReader.cpp - Reads binary data files -----------------===//
#include "datafile/KPLXBinaryFileReader.h"

#include <limits>
#include <stdexcept>

#include "util/StringUtil.h"

using zol::util::FormatString;

// Finds sweeps in a file and reads their samples by index. Open() checks NSWEEPS and selects sweep
// 0; SelectSweep() has ReadSweepInfo() parse the sweep heads up to the wanted one, caches them in
// m_sweeps and copies the position and layout that ReadSamples() works with. The file position is
// shared by head parsing and sample reading, so m_currentSample records which sample the stream
// stands at, and -1 forces a seek.
KPLXBinaryFileReader::KPLXBinaryFileReader() = default;
KPLXBinaryFileReader::~KPLXBinaryFileReader() = default;

// Resets the sweep state before closing the handle. m_sampleSeeks is kept, so the count can still
// be asked for after closing; Open() resets it.
bool KPLXBinaryFileReader::Close() {
  m_sweeps.clear();
  m_nSweeps = 0;
  m_currentSweep = -1;
  m_currentSample = -1;
  m_nSamples = 0;
  m_unfinished = false;
  return KPLXBinaryFileBase::Close();
}

bool KPLXBinaryFileReader::Open(const std::string& fileName) {
  Close();
  m_sampleSeeks = 0;
  if (!KPLXBinaryFileBase::Open(fileName)) return false;
  // Collects the message, which replaces the one from ReadTag() and is set only after Close().
  std::string text;
  KPLXTag tag;
  if (!ReadTag(tag)) {
    FormatString(text,
                 "'%s' is not a valid PLX binary data file (could not read %s "
                 "tag).",
                 fileName.c_str(), "NSWEEPS");
  } else if (tag.name != "NSWEEPS" || tag.type != PLX_TagInt ||
             tag.ints.size() != 1 || tag.ints[0] < 0) {
    FormatString(text,
                 "'%s' is not a valid PLX binary data file (%s tag invalid).",
                 fileName.c_str(), "NSWEEPS");
  }
  if (!text.empty()) {
    Close();
    SetError(text);
    return false;
  }
  m_sweep0Pos = Tell();
  m_nSweeps = tag.ints[0];
  // A finished file without sweeps ends right after the NSWEEPS tag: in version 2 at 15 + 12 + 4 =
  // 31 bytes. Bytes beyond that with a count of 0 mean the count was not filled in.
  m_unfinished = m_nSweeps == 0 && Remaining() > 0;
  if (m_nSweeps > 0 && !SelectSweep(0)) {
    text = ErrorText();
    Close();
    SetError(text);
    return false;
  }
  return true;
}

// Parses one sweep head at start: DATATYPE, then property tags up to NSAMPLES. The result is built
// in a local and stored only when complete, so a failure leaves m_sweeps as it was.
bool KPLXBinaryFileReader::ReadOneSweep(int32_t sweep, int64_t start) {
  const char* file = FileName().c_str();
  std::string text;
  KPLXSweepInfo info;
  KPLXTag tag;
  if (!Seek(start) || !ReadTag(tag)) {
    FormatString(text,
                 "Could not read sweep %d information, '%s' appears to be "
                 "corrupt (could not read data type tag).",
                 sweep, file);
  } else if (tag.name != "DATATYPE" || tag.type != PLX_TagInt ||
             tag.ints.size() != 1) {
    FormatString(text,
                 "Could not read sweep %d information, '%s' appears to be "
                 "corrupt (data type tag invalid).",
                 sweep, file);
  } else if (tag.ints[0] < 1 || tag.ints[0] > 4) {
    FormatString(text,
                 "The data type of sweep %d is not supported, '%s' may be "
                 "corrupt (read %d).",
                 sweep, file, tag.ints[0]);
  }
  if (!text.empty()) {
    SetError(text);
    return false;
  }
  info.dataType = tag.ints[0];
  // Types 1 and 2 hold one double per sample, types 3 and 4 hold two.
  info.valuesPerSample = info.dataType <= 2 ? 1 : 2;
  for (;;) {
    if (!ReadTag(tag)) return false;
    bool isCount = tag.name == "NSAMPLES";
    // Each tag read advances by at least its zero byte and tail, so a
    // corrupt file ends this loop at its end.
    info.properties.emplace(tag.name, tag);
    if (isCount) break;
  }
  // The map took a copy, so tag still holds the NSAMPLES tag that ended the loop.
  if (tag.type != PLX_TagUInt || tag.uints.size() != 1) {
    FormatString(text,
                 "The number of samples is not available, '%s' may be "
                 "corrupt.",
                 file);
    SetError(text);
    return false;
  }
  info.nSamples = tag.uints[0];
  info.firstSamplePos = Tell();
  info.read = true;
  if (m_sweeps.size() <= static_cast<size_t>(sweep))
    m_sweeps.resize(static_cast<size_t>(sweep) + 1);
  m_sweeps[static_cast<size_t>(sweep)] = std::move(info);
  return true;
}

// Makes sure m_sweeps holds the given sweep. A sweep already cached returns without touching the
// file, so sequential sample reading goes on undisturbed.
bool KPLXBinaryFileReader::ReadSweepInfo(int32_t sweep) {
  if (sweep < 0 || sweep >= m_nSweeps) {
    std::string text;
    FormatString(text, "The sweep %d is not in '%s'.", sweep,
                 FileName().c_str());
    SetError(text);
    return false;
  }
  size_t k = static_cast<size_t>(sweep);
  if (k < m_sweeps.size() && m_sweeps[k].read) return true;
  // Sweeps are read in order: from the one after the last read sweep.
  size_t next = 0;
  while (next < m_sweeps.size() && m_sweeps[next].read) ++next;
  for (size_t s = next; s <= k; ++s) {
    int64_t start = m_sweep0Pos;
    if (s > 0) {
      const KPLXSweepInfo& prev = m_sweeps[s - 1];
      // A sweep starts where the samples of the one before it end. With firstSamplePos 100, 10
      // samples and 2 values each, that is 100 + 10 * 2 * 8 = 260. The 64-bit cast keeps large
      // sample counts from overflowing.
      start = prev.firstSamplePos +
              static_cast<int64_t>(prev.nSamples) * prev.valuesPerSample * 8;
    }
    if (!ReadOneSweep(static_cast<int32_t>(s), start)) return false;
  }
  // Reading sweep information moved the file: the next sample read seeks.
  m_currentSample = -1;
  return true;
}

// The reference points into m_sweeps, so it holds only until a later sweep is read, which can move
// the elements, or until Close() clears them.
const KPLXSweepInfo& KPLXBinaryFileReader::GetSweepInfo(int32_t sweep) {
  if (!ReadSweepInfo(sweep)) throw std::runtime_error(ErrorText());
  return m_sweeps[static_cast<size_t>(sweep)];
}

// The current sweep changes only after its head has been read; on failure the earlier selection
// stays.
bool KPLXBinaryFileReader::SelectSweep(int32_t sweep) {
  if (m_nSweeps <= 0) {
    std::string text;
    FormatString(text, "'%s' does not contain any data.", FileName().c_str());
    SetError(text);
    return false;
  }
  if (!ReadSweepInfo(sweep)) return false;
  const KPLXSweepInfo& info = m_sweeps[static_cast<size_t>(sweep)];
  m_currentSweep = sweep;
  m_firstSamplePos = info.firstSamplePos;
  m_valuesPerSample = info.valuesPerSample;
  m_nSamples = info.nSamples;
  m_currentSample = -1;
  return true;
}

bool KPLXBinaryFileReader::ReadSamples(uint32_t first, uint32_t count,
                                       double* buffer, uint32_t& samplesRead) {
  samplesRead = 0;
  if (m_currentSweep < 0) {
    std::string text;
    FormatString(text, "'%s' does not contain any data.", FileName().c_str());
    SetError(text);
    return false;
  }
  // Equal means the stream already stands at this sample and no seek is needed. The -1 for unknown
  // can never equal an unsigned index.
  if (static_cast<int64_t>(first) != m_currentSample) {
    // Asking exactly at the end is a normal end of data, with samplesRead 0, whereas an index past
    // it is an error.
    if (first == m_nSamples) return true;
    if (first > m_nSamples) {
      std::string text;
      FormatString(text, "The index %ld is beyond the end of the data range.",
                   static_cast<long>(first));
      SetError(text);
      return false;
    }
    ++m_sampleSeeks;
    if (!Seek(m_firstSamplePos +
              static_cast<int64_t>(first) * m_valuesPerSample * 8)) {
      std::string text;
      FormatString(text, "Could not read from the file '%s' (read error).",
                   FileName().c_str());
      SetError(text);
      m_currentSample = -1;
      return false;
    }
    m_currentSample = first;
  }
  // Summed in 64 bits, because first + count could wrap around in 32.
  uint64_t end = static_cast<uint64_t>(first) + count;
  if (end > std::numeric_limits<uint32_t>::max())
    end = std::numeric_limits<uint32_t>::max();
  // Cuts the request at the end of the sweep: first 900 and count 200 in a sweep of 1000 samples
  // read 100.
  if (end > m_nSamples) end = m_nSamples;
  uint32_t n = end > first ? static_cast<uint32_t>(end - first) : 0;
  if (n == 0) return true;
  if (!ReadDoubles(buffer, static_cast<size_t>(n) * m_valuesPerSample)) {
    // Makes the next call seek instead of relying on the position after a failed read.
    m_currentSample = -1;
    return false;
  }
  samplesRead = n;
  m_currentSample += n;
  return true;
}
