//===- KPLXBinaryFileWriter.cpp - Writes binary data files ----------------===//
#include "datafile/KPLXBinaryFileWriter.h"

// Writes sweeps front to back and fills in their counts afterwards. NSWEEPS and NSAMPLES are first
// stored as 0 with their positions remembered; EndSweep() and Close() seek back and overwrite
// them. The order of calls is kept in m_state: StartSweepProperties(), then property tags, then
// WriteDataSamples().
KPLXBinaryFileWriter::KPLXBinaryFileWriter() = default;

// The base destructor would close the handle without filling in the counts. The result is lost
// here, so a caller who needs to know of write errors must call Close().
KPLXBinaryFileWriter::~KPLXBinaryFileWriter() {
  if (m_state != kClosed) KPLXBinaryFileWriter::Close();
}

bool KPLXBinaryFileWriter::WriteCountTag(const char* name, int32_t value) {
  return WriteTagInts(name, &value, 1);
}

bool KPLXBinaryFileWriter::WriteSampleCountTag(uint32_t value) {
  return WriteTagUInts("NSAMPLES", &value, 1);
}

bool KPLXBinaryFileWriter::Create(const std::string& fileName,
                                  int32_t formatVersion) {
  if (m_state != kClosed) Close();
  m_state = kClosed;
  if (!KPLXBinaryFileBase::Create(fileName, formatVersion)) return false;
  m_nSweepsPos = Tell();
  if (!WriteCountTag("NSWEEPS", 0)) return false;
  m_state = kBetweenSweeps;
  m_nSweeps = 0;
  m_nSamples = 0;
  return true;
}

bool KPLXBinaryFileWriter::StartSweepProperties(int32_t dataType) {
  // Ends the previous sweep first, even if dataType then proves invalid.
  if (!EndSweep()) return false;
  if (dataType == 1 || dataType == 2) {
    m_valuesPerSample = 1;
  } else if (dataType == 3 || dataType == 4) {
    m_valuesPerSample = 2;
  } else {
    SetError("Invalid data type.");
    return false;
  }
  if (!WriteCountTag("DATATYPE", dataType)) return false;
  ++m_nSweeps;
  m_nSamples = 0;
  m_state = kProperties;
  return true;
}

bool KPLXBinaryFileWriter::WriteDataSamples(const double* samples,
                                            uint32_t count) {
  if (m_state == kProperties) {
    // Property tags must be written before this point, since a reader takes NSAMPLES as the end of
    // the sweep head.
    m_nSamplesPos = Tell();
    if (!WriteSampleCountTag(0)) return false;
    m_state = kSamples;
  } else if (m_state != kSamples) {
    SetError(
        "WriteDataSamples() called without a call to "
        "StartSweepProperties()!");
    return false;
  }
  if (!WriteDoubles(samples, static_cast<size_t>(count) *
                                 static_cast<size_t>(m_valuesPerSample)))
    return false;
  m_nSamples += count;
  return true;
}

bool KPLXBinaryFileWriter::EndSweep() {
  bool ok = true;
  if (m_state == kSamples) {
    int64_t end = Tell();
    // The rewritten tag has the same size as the placeholder, so the samples behind it stay
    // intact.
    ok = Seek(m_nSamplesPos) && WriteSampleCountTag(m_nSamples) && Seek(end);
  } else if (m_state == kProperties) {
    ok = WriteSampleCountTag(0);
  }
  if (!ok && ErrorText().empty())
    SetError("Could not write to the file '" + FileName() + "'");
  m_nSamples = 0;
  if (m_state != kClosed) m_state = kBetweenSweeps;
  return ok;
}

bool KPLXBinaryFileWriter::Close() {
  bool ok = true;
  if (m_state != kClosed) {
    ok = EndSweep();
    if (m_state == kBetweenSweeps || m_state == kProperties) {
      int64_t end = Tell();
      ok = Seek(m_nSweepsPos) && WriteCountTag("NSWEEPS", m_nSweeps) &&
           Seek(end) && ok;
    }
    m_state = kClosed;
  }
  // The base call comes first so that the handle is closed even when ok is false.
  return KPLXBinaryFileBase::Close() && ok;
}
