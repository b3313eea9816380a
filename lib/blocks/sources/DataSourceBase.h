//===- DataSourceBase.h - The base of the replaying data sources -*- C++
//-*-===//
//
// A source that replays a list of values cyclically, one block per pass:
// SRC_R (real), SRC_C (complex) and SRC_D (digital symbols). Every block
// of the family has VAL (a vector, or a data file of which COL picks the
// column) and COL as parameters 1 and 2.
//
// The block's forward step reads its values (SetValues); at the start of
// each sweep point the replay returns to the first value and the samples
// per pass are settled: BLKSZ, or the number of values when BLKSZ is below
// 1 or empty, clamped to 1 ... 100000. Both are applied at the first pass
// of the point, after the forward step of that point has read the values.
// The read position carries over from pass to pass, so the list repeats
// without a seam.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <vector>

#include "model/KBaseOutputBlock.h"
#include "model/KSysSourceModel.h"
#include "zol/IKTabularData.h"

namespace zol::blocks {

class DataSourceBase : public KSysSourceModel {
 public:
  enum CommonParam : int32_t { kValues = 1, kColumn = 2 };
  /// Warning codes of the family; a block's own start after them.
  enum CommonWarning : int32_t { kWarnFirstBlockOnly = 1, kFirstBlockWarning };

  /// `sourceName`: "SRC_R", "SRC_C" or "SRC_D"; `valuesPerSample`: 2 for
  /// complex samples, else 1; `blockSizeParam`: the index of BLKSZ.
  DataSourceBase(const char* sourceName, int32_t valuesPerSample,
                 int32_t blockSizeParam);
  ~DataSourceBase() override;

  /// A reference to VAL's data file, released when the holder goes.
  class DataFile {
   public:
    explicit DataFile(IKTabularData* table) : m_table(table) {}
    DataFile(DataFile&& other) noexcept : m_table(other.m_table) {
      other.m_table = nullptr;
    }
    DataFile(const DataFile&) = delete;
    DataFile& operator=(const DataFile&) = delete;
    ~DataFile() {
      if (m_table) m_table->Release();
    }
    IKTabularData* get() const { return m_table; }
    explicit operator bool() const { return m_table != nullptr; }
    /// The file's header value `name` (`_TSTEP` ...); DBL_MAX when absent.
    double Header(const char* name) const;
    int32_t Columns() const;
    int32_t Rows() const;

   private:
    IKTabularData* m_table;
  };

 protected:
  /// VAL's data file; empty when VAL is a vector.
  DataFile OpenDataFile();
  /// The values of VAL as a table, row-major (a vector is one column):
  /// each data-file column read as a real column in base units, as
  /// GetParamTable does, from `file` (which may be empty).
  void ReadTable(const DataFile& file, std::vector<double>& values,
                 int32_t& rows, int32_t& columns);
  /// Samples per symbol from an empty SMPSYM (DBL_MAX): the file's
  /// `_SMPSYM`, else the system option; "SMPSYM could not be determined."
  /// without either, "SMPSYM must be > 0.0" for a value not above zero.
  double DefaultSamplesPerSymbol(const DataFile& file, double smpsym);
  /// Sampling frequency from the file's `_TSTEP` when SMPFRQ is empty;
  /// "SMPFRQ or TSTEP in the data file must be > 0.0" for a time step not
  /// above zero.
  double DefaultRate(const DataFile& file, double rate);

  /// The values to replay, `valuesPerSample` doubles each.
  void SetValues(std::vector<double> values);
  size_t ValueCount() const { return m_values.size() / m_width; }
  const std::vector<double>& Values() const { return m_values; }

  void OnInitParameters() override;
  /// Fills the block buffer, hands it to FilledBlock, then on.
  bool OnSimulationPass() override;
  /// The block of this pass (samplesPerPass samples), before it goes on.
  virtual void FilledBlock(const double* block, int32_t samples);

  KBaseOutputBlock m_output{0, m_firstNode};

 private:
  /// The start of a sweep point, at its first pass.
  void StartPoint();

  const int32_t m_width;
  const int32_t m_blockSizeParam;
  std::vector<double> m_values;
  size_t m_position = 0;  // in doubles
  int32_t m_samplesPerPass = 0;
  int32_t m_bufferedSamples = 0;
  bool m_pointStart = true;
};

}  // namespace zol::blocks
