//===- DataSourceBase.cpp - The base of the replaying data sources --------===//
#include "blocks/sources/DataSourceBase.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "datafile/ColumnReaders.h"
#include "datafile/KDataColInfo.h"
#include "model/ModelError.h"
#include "model/PropertyNames.h"
#include "model/SignalMeasure.h"
#include "util/StringUtil.h"

namespace zol::blocks {

using zol::model::IsAboveZero;
using zol::model::IsDefined;
using zol::model::kUndefined;

// Loads the values of VAL from a data file or a vector and replays them in a loop, one output
// block per pass. A source opens the file, reads its table and hands the chosen values to
// SetValues; the two default helpers look in the same file's header for the sampling data that was
// left empty. OnInitParameters only raises a flag, and the next OnSimulationPass acts on it, so
// SetValues has to run before that pass. The read position is the state that links one pass to the
// next.
double DataSourceBase::DataFile::Header(const char* name) const {
  double v = kUndefined;
  // Only S_OK counts as found; a success code such as S_FALSE gives kUndefined as well.
  if (!m_table || m_table->GetNumericProperty(name, &v) != S_OK)
    return kUndefined;
  return v;
}

int32_t DataSourceBase::DataFile::Columns() const {
  int32_t n = 0;
  // A failed call or a negative count becomes 0, so ReadTable can cast the result to size_t
  // without getting a huge size.
  if (!m_table || m_table->GetNumberCols(&n) < 0 || n < 0) return 0;
  return n;
}

int32_t DataSourceBase::DataFile::Rows() const {
  int32_t n = 0;
  if (!m_table || m_table->GetNumberRows(&n) < 0 || n < 0) return 0;
  return n;
}

DataSourceBase::DataSourceBase(const char* sourceName, int32_t valuesPerSample,
                               int32_t blockSizeParam)
    : KSysSourceModel(sourceName),
      m_width(valuesPerSample),
      m_blockSizeParam(blockSizeParam) {}

DataSourceBase::~DataSourceBase() = default;

DataSourceBase::DataFile DataSourceBase::OpenDataFile() {
  void* table = nullptr;
  if (!GetParamDataFile(IID_IKTabularData, &table, kValues)) {
    // The host has reported why (the parser's message with file and
    // line); going on with VAL as an empty vector would only add a
    // misleading second message.
    if (IsParamDataFile(kValues))
      ThrowError("The data file of VAL could not be read");
    return DataFile(nullptr);
  }
  // The holder takes over the reference before anything below can throw, so its destructor
  // releases the table on each way out.
  DataFile file(static_cast<IKTabularData*>(table));
  // A text line among the values starts a new data block; the sources
  // replay the first block only, which must not go unnoticed.
  void* blocks = nullptr;
  // Stays 1 when the table does not offer the enumeration interface, which then gives no warning.
  int32_t count = 1;
  if (file.get()->QueryInterface(IID_IKEnumTabularData, &blocks) == S_OK &&
      blocks) {
    auto* list = static_cast<IKEnumTabularData*>(blocks);
    if (list->GetCount(&count) < 0) count = 1;
    // QueryInterface handed out a reference of its own, separate from the one that the holder
    // releases.
    list->Release();
  }
  if (count > 1)
    ReportWarning(zol::util::FormatString("The data file of VAL holds %d data "
                                          "blocks; only the first (%d rows) "
                                          "is replayed",
                                          count, file.Rows())
                      .c_str(),
                  kWarnFirstBlockOnly);
  return file;
}

void DataSourceBase::ReadTable(const DataFile& file,
                               std::vector<double>& values, int32_t& rows,
                               int32_t& columns) {
  values.clear();
  if (!file) {
    // The first call has no buffer and only yields the length; the second fills the vector sized
    // from it.
    const int32_t n = GetParamRealVector(kValues, nullptr, 0);
    values.resize(static_cast<size_t>(n));
    GetParamRealVector(kValues, values.data(), n);
    rows = n;
    columns = n > 0 ? 1 : 0;
    return;
  }
  rows = file.Rows();
  columns = file.Columns();
  // The zeros remain wherever a column turns out shorter than the row count.
  values.assign(static_cast<size_t>(rows) * columns, 0.0);
  std::vector<double> column;
  std::string error;
  for (int32_t c = 0; c < columns; ++c) {
    if (!ReadRealColumn(file.get(), c, DFU_Scalar, 1.0, column, error))
      throw TEvalError(error);
    const size_t n = std::min(column.size(), static_cast<size_t>(rows));
    // Row-major: with 2 columns, row 3 of column 1 lands at index 3 * 2 + 1 = 7.
    for (size_t r = 0; r < n; ++r) values[r * columns + c] = column[r];
  }
}

double DataSourceBase::DefaultSamplesPerSymbol(const DataFile& file,
                                               double smpsym) {
  if (IsDefined(smpsym)) return smpsym;
  smpsym = file.Header(zol::prop::kSmpSym);
  // The system option is asked only when the header has no value, so the file takes precedence.
  if (!IsDefined(smpsym) && !GetSystemOption("_SMPSYM", smpsym))
    ThrowError("SMPSYM could not be determined.");
  if (!IsAboveZero(smpsym)) ThrowError("SMPSYM must be > 0.0");
  return smpsym;
}

double DataSourceBase::DefaultRate(const DataFile& file, double rate) {
  if (IsDefined(rate)) return rate;
  const double timeStep = file.Header(zol::prop::kTStep);
  // Still undefined here, which leaves the choice of a rate to the caller.
  if (!IsDefined(timeStep)) return rate;
  if (!IsAboveZero(timeStep))
    ThrowError("SMPFRQ or TSTEP in the data file must be > 0.0");
  // A time step of 0.001 s gives 1000 Hz; the check above keeps a zero out of the division.
  return 1.0 / timeStep;
}

void DataSourceBase::SetValues(std::vector<double> values) {
  m_values = std::move(values);
}

void DataSourceBase::OnInitParameters() { m_pointStart = true; }

void DataSourceBase::StartPoint() {
  int64_t n = GetParamInt(m_blockSizeParam, 0);
  // Counted in samples, not doubles: 600 doubles of a complex source make a block of 300.
  if (n < 1) n = static_cast<int64_t>(ValueCount());
  m_samplesPerPass = ClampBlockSize(n);
  m_position = 0;
  m_output.SetupBlockBuffering(m_samplesPerPass, 0, 0);
  m_bufferedSamples = m_samplesPerPass;
  m_pointStart = false;
}

bool DataSourceBase::OnSimulationPass() {
  // Has to come before BlockBuffer, because StartPoint sets up the buffer with this point's block
  // size.
  if (m_pointStart) StartPoint();
  // An empty list would also keep the copy loop below from ending, as each round would copy 0
  // values.
  if (m_values.empty()) ThrowError("VAL must not be empty");
  double* block = m_output.BlockBuffer();
  if (!block) ThrowError("Could not get the output block buffer");
  // Whole stretches of the list at a time; the position wraps to the first
  // value when it passes the last.
  const size_t total = static_cast<size_t>(m_samplesPerPass) * m_width;
  const size_t size = m_values.size();
  // With 5 real values and 8 samples per pass, the first pass copies 5 and 3 and stops at position
  // 3; the next copies 2, 5 and 1 and stops at 1.
  for (size_t done = 0; done < total;) {
    if (m_position >= size) m_position = 0;
    const size_t n = std::min(total - done, size - m_position);
    std::memcpy(block + done, m_values.data() + m_position, n * sizeof(double));
    done += n;
    m_position += n;
  }
  // The hook runs while the block is complete but not yet passed on by AdvanceBlockOutputs.
  FilledBlock(block, m_samplesPerPass);
  AdvanceBlockOutputs();
  return true;
}

void DataSourceBase::FilledBlock(const double*, int32_t) {}

}  // namespace zol::blocks
