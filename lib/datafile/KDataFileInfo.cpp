//===- KDataFileInfo.cpp - An in-memory data file -------------------------===//
#include "datafile/KDataFileInfo.h"

#include <cstring>

#include "datafile/DataFileUnits.h"
#include "registry/ZolAssert.h"

// --- DataBlock ---

KDataFileInfo::DataBlock::DataBlock(const DataBlock& other)
    : m_owner(other.m_owner),
      m_rowCount(other.m_rowCount),
      m_columns(other.m_columns),
      m_numeric(other.m_numeric),
      m_text(other.m_text) {}

// m_owner is left alone, since the assigned block still belongs to its own file.
KDataFileInfo::DataBlock& KDataFileInfo::DataBlock::operator=(
    const DataBlock& other) {
  if (this != &other) {
    m_rowCount = other.m_rowCount;
    m_columns = other.m_columns;
    // The index holds pointers into this block's old columns and must be rebuilt before its next
    // use.
    m_indexValid = false;
    m_numeric = other.m_numeric;
    m_text = other.m_text;
  }
  return *this;
}

HRESULT KDataFileInfo::DataBlock::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IKTabularData) {
    *out = static_cast<IKTabularData*>(this);
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

// Stores addresses of the elements of m_columns, so the index is good only while those elements
// stay where they are.
void KDataFileInfo::DataBlock::RebuildIndex() {
  m_index.clear();
  m_index.reserve(m_columns.size());
  for (KDataColInfo& c : m_columns) m_index.push_back(&c);
  m_indexValid = true;
}

KDataColInfo* KDataFileInfo::DataBlock::Column(int32_t i) {
  // Rebuilt on demand. The size comparison also catches columns added or removed without clearing
  // m_indexValid; a change that keeps the count must clear the flag itself.
  if (!m_indexValid || m_index.size() != m_columns.size()) RebuildIndex();
  if (i < 0 || static_cast<size_t>(i) >= m_index.size()) return nullptr;
  return m_index[static_cast<size_t>(i)];
}

HRESULT KDataFileInfo::DataBlock::GetNumberRows(int32_t* rows) {
  if (!rows) return E_POINTER;
  *rows = m_rowCount;
  return S_OK;
}

HRESULT KDataFileInfo::DataBlock::GetNumberCols(int32_t* cols) {
  if (!cols) return E_POINTER;
  *cols = ColumnCount();
  return S_OK;
}

// Past the null check the output is zero whenever the call fails. A complex column gives its real
// part only.
HRESULT KDataFileInfo::DataBlock::GetValue(int32_t row, int32_t col,
                                           double* value) {
  if (!value) return E_POINTER;
  *value = 0.0;
  KDataColInfo* c = Column(col);
  if (!c || row < 0 || row >= m_rowCount) return E_FAIL;
  size_t r = static_cast<size_t>(row);
  if (c->dataType == DCT_Complex) {
    // A column may hold fewer values than the block has rows: with 10 rows and 4 values, row 5
    // passes the check above and fails here.
    if (r >= c->complexValues.size()) return E_FAIL;
    *value = c->complexValues[r].real();
  } else {
    if (r >= c->realValues.size()) return E_FAIL;
    *value = c->realValues[r];
  }
  return S_OK;
}

HRESULT KDataFileInfo::DataBlock::GetNumericProperty(const char* name,
                                                     double* value) {
  if (!name || !value) return E_POINTER;
  auto it = m_numeric.find(name);
  // S_FALSE passes SUCCEEDED(), so a caller must compare with S_OK to know that value was written;
  // for a missing name it is left untouched.
  if (it == m_numeric.end()) return S_FALSE;
  *value = it->second;
  return S_OK;
}

// The text belongs to the block and is valid only until that property is changed or removed. A
// missing name gives S_FALSE and leaves text unwritten.
HRESULT KDataFileInfo::DataBlock::GetStringProperty(const char* name,
                                                    const char** text) {
  if (!name || !text) return E_POINTER;
  auto it = m_text.find(name);
  if (it == m_text.end()) return S_FALSE;
  *text = it->second.c_str();
  return S_OK;
}

// Each output pointer may be null when the caller does not need it. The name points into the
// column's own string and must not outlive it.
HRESULT KDataFileInfo::DataBlock::GetColumnInfo(int32_t col, const char** name,
                                                const char** format,
                                                const char** multiplier,
                                                const char** unit) {
  KDataColInfo* c = Column(col);
  if (!c) return E_FAIL;
  if (name) *name = c->name.c_str();
  if (format) *format = ColumnFormatText(c->format);
  if (multiplier) *multiplier = DataFileMultKey(c->unitMult);
  if (unit) *unit = DataFileUnitKey(c->unitType);
  return S_OK;
}

// --- KDataFileInfo ---

const char* const KDataFileInfo::kValueNames[kNumValues] = {
    "_TSTEP", "_SMPSYM", "_T0", "_Z0", "_MSFRQ", "_BSFRQ"};

// Starts with one block, because the table methods of the file forward to FirstBlock().
KDataFileInfo::KDataFileInfo() {
  for (double& v : m_values) v = kUnsetValue;
  m_blocks.emplace_back(this);
}

// The reference count is not taken over: references held on the source say nothing about the copy.
KDataFileInfo::KDataFileInfo(const KDataFileInfo& other)
    : IKTabularData(), IKEnumTabularData() {
  for (double& v : m_values) v = kUnsetValue;
  m_blocks.emplace_back(this);
  Copy(other, true);
}

KDataFileInfo& KDataFileInfo::operator=(const KDataFileInfo& other) {
  if (this != &other) Copy(other, true);  // the reference count stays
  return *this;
}

KDataFileInfo::~KDataFileInfo() = default;

HRESULT KDataFileInfo::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  // The object has two interface bases, so IUnknown must be answered through the same one each
  // time; COM compares these pointers to tell whether two interfaces are one object.
  if (iid == IID_IUnknown || iid == IID_IKTabularData) {
    *out = static_cast<IKTabularData*>(this);
  } else if (iid == IID_IKEnumTabularData) {
    *out = static_cast<IKEnumTabularData*>(this);
  } else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The caller owns this reference and gives it back with Release().
  AddRef();
  return S_OK;
}

ULONG KDataFileInfo::AddRef() { return ++m_refCount; }

ULONG KDataFileInfo::Release() {
  // Only the step from one to zero deletes the object; larger counts just drop by one.
  if (m_refCount > 1) return --m_refCount;
  ZOL_ASSERT_CF(m_refCount == 1);
  // An object never AddRef'ed is not owned by its references: it stays.
  if (m_refCount == 0) return 0;
  m_refCount = 0;
  delete this;
  return 0;
}

// Used as a table itself, the file shows its first block; the other blocks are reached through
// GetItem().
HRESULT KDataFileInfo::GetNumberRows(int32_t* rows) {
  return FirstBlock().GetNumberRows(rows);
}
HRESULT KDataFileInfo::GetNumberCols(int32_t* cols) {
  return FirstBlock().GetNumberCols(cols);
}
HRESULT KDataFileInfo::GetValue(int32_t row, int32_t col, double* value) {
  return FirstBlock().GetValue(row, col, value);
}
HRESULT KDataFileInfo::GetStringProperty(const char* name, const char** text) {
  return FirstBlock().GetStringProperty(name, text);
}
HRESULT KDataFileInfo::GetColumnInfo(int32_t col, const char** name,
                                     const char** format,
                                     const char** multiplier,
                                     const char** unit) {
  return FirstBlock().GetColumnInfo(col, name, format, multiplier, unit);
}

HRESULT KDataFileInfo::GetNumericProperty(const char* name, double* value) {
  if (!name || !value) return E_POINTER;
  // A value set at file level hides a property of the same name in the first block. Unset ones are
  // skipped, so the block's property, if there is one, answers instead.
  for (int i = 0; i < kNumValues; ++i) {
    if (m_values[i] != kUnsetValue && std::strcmp(name, kValueNames[i]) == 0) {
      *value = m_values[i];
      return S_OK;
    }
  }
  return FirstBlock().GetNumericProperty(name, value);
}

HRESULT KDataFileInfo::GetCount(int32_t* count) {
  if (!count) return E_INVALIDARG;
  *count = BlockCount();
  return S_OK;
}

HRESULT KDataFileInfo::GetItem(int32_t index, IKTabularData** item) {
  if (!item) return E_INVALIDARG;
  // An index out of range gives E_INVALIDARG and leaves item unwritten.
  DataBlock* b = Block(index);
  if (!b) return E_INVALIDARG;
  *item = b;
  return S_OK;
}

void KDataFileInfo::RebuildIndex() {
  m_index.clear();
  for (DataBlock& b : m_blocks) m_index.push_back(&b);
  m_indexValid = true;
}

KDataFileInfo::DataBlock* KDataFileInfo::Block(int32_t i) {
  // Follows the same scheme as DataBlock::Column(): rebuilt when flagged or when the number of
  // blocks has changed.
  if (!m_indexValid || m_index.size() != m_blocks.size()) RebuildIndex();
  if (i < 0 || static_cast<size_t>(i) >= m_index.size()) return nullptr;
  return m_index[static_cast<size_t>(i)];
}

// From the second block on, SetValue() and Value() work on the current block's properties instead
// of the file's own values.
KDataFileInfo::DataBlock& KDataFileInfo::AddBlock() {
  m_blocks.emplace_back(this);
  m_indexValid = false;
  return m_blocks.back();
}

// The storage depends on the block count at the time of the call. A _Z0 set while there is one
// block goes to m_values and is not moved when a second block is added.
void KDataFileInfo::SetValue(ValueIndex i, double v) {
  if (m_blocks.size() == 1)
    m_values[i] = v;
  else
    CurrentBlock().NumericProperties()[kValueNames[i]] = v;
}

// Must choose the storage by the same test as SetValue(). A property missing from the current
// block reads as kUnsetValue, as an unset file value does.
double KDataFileInfo::Value(ValueIndex i) const {
  if (m_blocks.size() == 1) return m_values[i];
  const auto& props = CurrentBlock().NumericProperties();
  auto it = props.find(kValueNames[i]);
  return it == props.end() ? kUnsetValue : it->second;
}

// Splits by block count like SetValue(), with the type kept as a numeric property once there are
// several blocks.
void KDataFileInfo::SetInputDataType(int32_t v) {
  if (m_blocks.size() == 1)
    m_inputDataType = v;
  else
    CurrentBlock().NumericProperties()["_INPDATATYPE"] = v;
}

void KDataFileInfo::Copy(const KDataFileInfo& from, bool withData) {
  // Without this test the clear() below would destroy the source's blocks before they are copied.
  if (this == &from) return;
  m_typeName = from.m_typeName;
  m_fileName = from.m_fileName;
  m_version = from.m_version;
  for (int i = 0; i < kNumValues; ++i) m_values[i] = from.m_values[i];
  m_inputDataType = from.m_inputDataType;
  m_blocks.clear();
  for (const DataBlock& b : from.m_blocks) {
    // Blocks are built with this file as owner and filled field by field; DataBlock's copy
    // constructor would carry over the source's owner.
    DataBlock& nb = m_blocks.emplace_back(this);
    nb.m_rowCount = b.m_rowCount;
    nb.m_numeric = b.m_numeric;
    nb.m_text = b.m_text;
    for (const KDataColInfo& c : b.m_columns)
      nb.m_columns.push_back(withData ? c : c.Description());
    // Without values the block must report no rows, or readers would loop over cells that all
    // fail.
    if (!withData) nb.m_rowCount = 0;
  }
  // The old index still points at the blocks removed above, and an equal block count would hide
  // that from the size check in Block().
  m_indexValid = false;
}
