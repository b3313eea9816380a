//===- KDataFileInfo.h - An in-memory data file -----------------*- C++ -*-===//
//
// The text parser fills a KDataFileInfo and the data file writer holds one
// as its header. It is a list of blocks (never empty) with six file-level
// values; each block is a table of columns with numeric and text
// properties. The file is reference counted; its blocks are owned by it
// and do not count references.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cfloat>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "datafile/KDataColInfo.h"
#include "zol/IKTabularData.h"

/// The "unset" marker of a double value.
constexpr double kUnsetValue = DBL_MAX;

class KDataFileInfo : public IKTabularData, public IKEnumTabularData {
 public:
  using ColumnList = std::list<KDataColInfo>;

  class DataBlock : public IKTabularData {
   public:
    explicit DataBlock(KDataFileInfo* owner = nullptr) : m_owner(owner) {}
    DataBlock(const DataBlock& other);
    DataBlock& operator=(const DataBlock& other);
    virtual ~DataBlock() = default;

    // IUnknown: not reference counted (AddRef 1, Release 0).
    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 0; }
    // IKTabularData
    HRESULT GetNumberRows(int32_t* rows) override;
    HRESULT GetNumberCols(int32_t* cols) override;
    HRESULT GetValue(int32_t row, int32_t col, double* value) override;
    HRESULT GetNumericProperty(const char* name, double* value) override;
    HRESULT GetStringProperty(const char* name, const char** text) override;
    HRESULT GetColumnInfo(int32_t col, const char** name, const char** format,
                          const char** multiplier, const char** unit) override;

    int32_t RowCount() const { return m_rowCount; }
    void SetRowCount(int32_t n) { m_rowCount = n; }
    /// The column list; changing it invalidates the index.
    ColumnList& Columns() {
      m_indexValid = false;
      return m_columns;
    }
    const ColumnList& Columns() const { return m_columns; }
    int32_t ColumnCount() const {
      return static_cast<int32_t>(m_columns.size());
    }
    /// Column `i` (0-based) or null.
    KDataColInfo* Column(int32_t i);
    std::map<std::string, double>& NumericProperties() { return m_numeric; }
    const std::map<std::string, double>& NumericProperties() const {
      return m_numeric;
    }
    std::map<std::string, std::string>& StringProperties() { return m_text; }
    const std::map<std::string, std::string>& StringProperties() const {
      return m_text;
    }
    KDataFileInfo* Owner() const { return m_owner; }

   private:
    friend class KDataFileInfo;
    void RebuildIndex();

    KDataFileInfo* m_owner;
    int32_t m_rowCount = 0;
    ColumnList m_columns;
    std::vector<KDataColInfo*> m_index;
    bool m_indexValid = false;
    std::map<std::string, double> m_numeric;
    std::map<std::string, std::string> m_text;
  };

  KDataFileInfo();
  KDataFileInfo(const KDataFileInfo& other);
  KDataFileInfo& operator=(const KDataFileInfo& other);
  virtual ~KDataFileInfo();

  // IUnknown
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  /// Destroys the object when the last reference goes.
  ULONG Release() override;
  // IKTabularData: the first block, with the file-level values first for
  // GetNumericProperty.
  HRESULT GetNumberRows(int32_t* rows) override;
  HRESULT GetNumberCols(int32_t* cols) override;
  HRESULT GetValue(int32_t row, int32_t col, double* value) override;
  HRESULT GetNumericProperty(const char* name, double* value) override;
  HRESULT GetStringProperty(const char* name, const char** text) override;
  HRESULT GetColumnInfo(int32_t col, const char** name, const char** format,
                        const char** multiplier, const char** unit) override;
  // IKEnumTabularData
  HRESULT GetCount(int32_t* count) override;
  HRESULT GetItem(int32_t index, IKTabularData** item) override;

  const std::string& TypeName() const { return m_typeName; }
  void SetTypeName(const std::string& name) { m_typeName = name; }
  const std::string& FileName() const { return m_fileName; }
  void SetFileName(const std::string& name) { m_fileName = name; }
  double Version() const { return m_version; }
  void SetVersion(double v) { m_version = v; }

  // File-level values: at file level while there is one block, else in
  // the last block's numeric properties ("_TSTEP", ...).
  void SetTimeStep(double v) { SetValue(kTimeStep, v); }
  void SetSamplesPerSymbol(double v) { SetValue(kSmpSym, v); }
  void SetStartTime(double v) { SetValue(kStartTime, v); }
  void SetImpedance(double v) { SetValue(kImpedance, v); }
  void SetMeasFrequency(double v) { SetValue(kMeasFreq, v); }
  void SetCenterFrequency(double v) { SetValue(kCenterFreq, v); }
  void SetInputDataType(int32_t v);
  /// The value where the setters put it now; kUnsetValue when unset.
  double TimeStep() const { return Value(kTimeStep); }
  double SamplesPerSymbol() const { return Value(kSmpSym); }
  double StartTime() const { return Value(kStartTime); }
  double Impedance() const { return Value(kImpedance); }
  double MeasFrequency() const { return Value(kMeasFreq); }
  double CenterFrequency() const { return Value(kCenterFreq); }
  /// The file-level fields themselves.
  double FileTimeStep() const { return m_values[kTimeStep]; }
  double FileSamplesPerSymbol() const { return m_values[kSmpSym]; }
  double FileStartTime() const { return m_values[kStartTime]; }
  double FileImpedance() const { return m_values[kImpedance]; }
  double FileMeasFrequency() const { return m_values[kMeasFreq]; }
  double FileCenterFrequency() const { return m_values[kCenterFreq]; }
  int32_t InputDataType() const { return m_inputDataType; }

  void SetRowCount(int32_t n) { CurrentBlock().SetRowCount(n); }
  DataBlock& CurrentBlock() { return m_blocks.back(); }
  const DataBlock& CurrentBlock() const { return m_blocks.back(); }
  DataBlock& FirstBlock() { return m_blocks.front(); }
  const DataBlock& FirstBlock() const { return m_blocks.front(); }
  DataBlock& AddBlock();
  int32_t BlockCount() const { return static_cast<int32_t>(m_blocks.size()); }
  /// Block `i` (0-based) or null.
  DataBlock* Block(int32_t i);
  ColumnList& CurrentColumns() { return CurrentBlock().Columns(); }

  /// Copies names, version, file-level values and blocks; without
  /// `withData` the columns keep only their descriptions.
  void Copy(const KDataFileInfo& from, bool withData);
  ULONG RefCount() const { return m_refCount; }

 private:
  enum ValueIndex {
    kTimeStep,
    kSmpSym,
    kStartTime,
    kImpedance,
    kMeasFreq,
    kCenterFreq,
    kNumValues
  };
  static const char* const kValueNames[kNumValues];

  void SetValue(ValueIndex i, double v);
  double Value(ValueIndex i) const;
  void RebuildIndex();

  std::string m_typeName = "SysTextData";
  std::string m_fileName;
  double m_version = 0.0;
  double m_values[kNumValues];
  int32_t m_inputDataType = 0;
  std::list<DataBlock> m_blocks;
  std::vector<DataBlock*> m_index;
  bool m_indexValid = false;
  ULONG m_refCount = 0;
};
