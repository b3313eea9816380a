//===- KSystemModelParameters.cpp - Parameters and data files ---*- C++ -*-===//
#include "model/KSystemModel.h"

#include <cfloat>
#include <complex>

#include "datafile/ColumnReaders.h"
#include "model/KSystemModelDetail.h"
#include "model/PropertyNames.h"
#include "registry/ZolAssert.h"
#include "zol/IKParamDef.h"
#include "zol/IKSysElement.h"
#include "zol/IKSysParamList.h"

using zol::model::IsDefined;
using zol::model::kUndefined;
using zol::model::kUndefinedInt;
using namespace zol::model::detail;

// ---------------------------------------------------------------------------
// Parameters

IKSysParameter* KSystemModel::Param(int32_t param) {
  // The bounds test covers negative indices too, so callers may pass an index that was never set
  // and get null. Those that use the result must test it, as an entry of m_parameters is returned
  // unchecked.
  if (!(param >= 0 && param < m_nParams)) {
    ZOL_REPORT_PF("param>=0 && param < m_nParams");
    return nullptr;
  }
  return m_parameters[param];
}

// Maps the host's sweep position onto the points this parameter has. With 3 points, position 5
// gives 2, the last one, and a negative position gives 0; a parameter with one point gives 0 at
// any position.
int32_t KSystemModel::SweepIndex(IKSysParameter* p) {
  int32_t count = 1;
  if (p->GetSweepCount(&count) < 0 || count < 1) return 0;
  int32_t s = m_hostContext[0];
  if (s < 0) return 0;
  return s >= count ? count - 1 : s;
}

// A failed query or a negative count becomes 0, so callers can use the result as a loop bound and
// a size.
int32_t KSystemModel::ValueCount(IKSysParameter* p) {
  int32_t n = 0;
  if (p->GetValueCount(&n) < 0 || n < 0) return 0;
  return n;
}

double KSystemModel::GetParamReal(int32_t param, double def) {
  IKSysParameter* p = Param(param);
  double v = kUndefined;
  // The value is set back to undefined on failure, since the failed call may have written to it.
  if (!p || p->GetRealValue(0, SweepIndex(p), &v) < 0) v = kUndefined;
  if (IsDefined(v)) return v;
  // For the SMPRATE parameter def is not used. The rate is the one MergeInputs stored, and it is
  // kUndefined when the merged inputs carry none.
  return param == m_smpRateParam ? m_inputSamplesPerSymbol : def;
}

// A value set on the parameter wins, then the input rate for the SMPRATE parameter, then def. The
// rate is rounded by adding 0.5 and truncating, so 7.6 becomes 8.1 and then 8. The range test
// comes before the cast because converting a double that doesn't fit is undefined behavior.
int32_t KSystemModel::GetParamInt(int32_t param, int32_t def) {
  IKSysParameter* p = Param(param);
  int32_t v = kUndefinedInt;
  if (!p || p->GetIntValue(0, SweepIndex(p), &v) < 0) v = kUndefinedInt;
  if (v != kUndefinedInt) return v;
  // The SMPRATE parameter follows the input's samples per symbol, when
  // that is known and fits.
  if (param == m_smpRateParam && IsDefined(m_inputSamplesPerSymbol) &&
      m_inputSamplesPerSymbol + 0.5 < 2147483647.0 &&
      m_inputSamplesPerSymbol + 0.5 > -2147483648.0)
    return static_cast<int32_t>(m_inputSamplesPerSymbol + 0.5);
  return def;
}

std::complex<double> KSystemModel::GetParamComplex(int32_t param,
                                                   std::complex<double> def) {
  IKSysParameter* p = Param(param);
  double v[2] = {kUndefined, 0.0};
  if (!p || p->GetComplexValue(0, SweepIndex(p), v) < 0) v[0] = kUndefined;
  // The real part alone tells whether the value is defined; the imaginary part is not tested.
  if (!IsDefined(v[0])) return def;
  return {v[0], v[1]};
}

// An invalid index, a failed query and a null text all give an empty string, so a caller can't
// tell them from a parameter that is set to empty.
std::string KSystemModel::GetParamString(int32_t param) {
  IKSysParameter* p = Param(param);
  const char* text = nullptr;
  if (!p || p->GetText(&text) < 0 || !text) return "";
  return text;
}

// Returns the number of values the parameter has, not the number copied. With 5 values and
// maxCount 3, three are written and 5 is returned. A null out copies nothing, which lets callers
// ask for the size first.
int32_t KSystemModel::GetParamRealVector(int32_t param, double* out,
                                         int32_t maxCount) {
  IKSysParameter* p = Param(param);
  if (!p) return 0;
  int32_t n = ValueCount(p), s = SweepIndex(p);
  double first = kUndefined;
  // A single undefined value means that the parameter is not set and counts as no values. With two
  // or more values, undefined ones are kept in their places.
  if (n == 1 && (p->GetRealValue(0, s, &first) < 0 || !IsDefined(first)))
    return 0;
  for (int32_t i = 0; out && i < n && i < maxCount; ++i) {
    // Starting again from undefined for each element keeps a failed read from repeating the value
    // before it.
    double v = kUndefined;
    p->GetRealValue(i, s, &v);
    out[i] = v;
  }
  return n;
}

// Follows the same rules for size and copying as GetParamRealVector, with kUndefinedInt as the
// mark of a missing value.
int32_t KSystemModel::GetParamIntVector(int32_t param, int32_t* out,
                                        int32_t maxCount) {
  IKSysParameter* p = Param(param);
  if (!p) return 0;
  int32_t n = ValueCount(p), s = SweepIndex(p);
  int32_t first = kUndefinedInt;
  if (n == 1 && (p->GetIntValue(0, s, &first) < 0 || first == kUndefinedInt))
    return 0;
  for (int32_t i = 0; out && i < n && i < maxCount; ++i) {
    int32_t v = kUndefinedInt;
    p->GetIntValue(i, s, &v);
    out[i] = v;
  }
  return n;
}

int32_t KSystemModel::GetParamComplexVector(int32_t param,
                                            std::complex<double>* out,
                                            int32_t maxCount) {
  IKSysParameter* p = Param(param);
  if (!p) return 0;
  int32_t n = ValueCount(p), s = SweepIndex(p);
  double first[2] = {kUndefined, 0.0};
  // As in GetParamComplex, an undefined real part is enough to make a lone value count as missing.
  if (n == 1 && (p->GetComplexValue(0, s, first) < 0 || !IsDefined(first[0])))
    return 0;
  for (int32_t i = 0; out && i < n && i < maxCount; ++i) {
    double v[2] = {kUndefined, 0.0};
    p->GetComplexValue(i, s, v);
    out[i] = {v[0], v[1]};
  }
  return n;
}

int32_t KSystemModel::GetParamRange(int32_t param, double& min, double& max) {
  // The limits start reversed so that the first defined value replaces both. If no value is found
  // they stay that way, and min > max tells the caller that the range is empty.
  min = DBL_MAX;
  max = -DBL_MAX;
  IKSysParameter* p = Param(param);
  if (!p) return 0;
  int32_t count = 0;
  if (p->GetSweepCount(&count) < 0 || count < 0) return 0;
  // Undefined points are skipped for the limits but still counted in the result. Points 2,
  // undefined and 7 give min 2, max 7 and a return value of 3.
  for (int32_t s = 0; s < count; ++s) {
    double v = kUndefined;
    if (p->GetRealValue(0, s, &v) < 0 || !IsDefined(v)) continue;
    if (v < min) min = v;
    if (v > max) max = v;
  }
  return count;
}

bool KSystemModel::IsParamDataFile(int32_t param) {
  IKSysParameter* p = Param(param);
  int32_t kind = 0;
  return p && p->GetValueKind(&kind) >= 0 && kind == 3;
}

// On success *out holds a reference that the caller must release. On the failure paths before the
// final QueryInterface *out is null, provided out itself is not.
bool KSystemModel::GetParamDataFile(REFIID iid, void** out, int32_t param) {
  if (!out) return false;
  *out = nullptr;
  if (!m_element) return false;
  // A negative param skips the parameter checks below and asks the element for the object at index
  // 1.
  int32_t index = 1;
  if (param >= 0) {
    if (!(param < m_nParams)) {
      ZOL_REPORT_PF("param_index < m_nParams");
      return false;
    }
    IKSysParameter* p = m_parameters[param];
    if (!p) return false;
    void* q = nullptr;
    if (p->QueryInterface(IID_IKParamDef, &q) < 0 || !q) return false;
    Held<IKParamDef> def{static_cast<IKParamDef*>(q)};
    int32_t type = -1;
    uint32_t attributes = 0;
    def.p->GetType(&type);
    def.p->GetAttributes(&attributes);
    // The type must be Expression or the data-file attribute must be set. Both variables start at
    // values that fail this test, so a query that fails without writing them rejects the
    // parameter.
    if (type != zol::ParamType::Expression &&
        !(attributes & kParamAttrDataFile))
      return false;
    index = param;
  }
  void* q = nullptr;
  if (m_element->QueryInterface(IID_IKSysParamDataElement, &q) < 0 || !q)
    return false;
  Held<IKSysParamDataElement> element{static_cast<IKSysParamDataElement*>(q)};
  IUnknown* object = nullptr;
  if (element.p->GetParamDataObject(&object, index) < 0 || !object)
    return false;
  Held<IUnknown> held{object};
  // The reference held on object is dropped at return, while the interface placed in *out has its
  // own reference from QueryInterface.
  return object->QueryInterface(iid, out) >= 0 && *out;
}

namespace {

/// The table of a data-file parameter; null when the parameter has none.
IKTabularData* TableOf(KSystemModel& model, IKSysParameter* p, int32_t param) {
  // The returned table carries a reference, which each caller hands to a Held. The value kind is
  // tested first, so parameters without a file don't reach the element at all.
  int32_t kind = 0;
  if (!p || p->GetValueKind(&kind) < 0 || kind != 3) return nullptr;
  void* q = nullptr;
  if (!model.GetParamDataFile(IID_IKTabularData, &q, param)) return nullptr;
  return static_cast<IKTabularData*>(q);
}

// NaN gives 0 and values out of range go to the nearest limit, because casting either would be
// undefined. Halves round away from zero: 2.5 gives 3, -2.5 gives -3, and 3e9 gives 2147483647.
int32_t RoundClamped(double v) {
  if (!(v == v)) return 0;
  double r = std::round(v);
  if (r >= 2147483647.0) return 2147483647;
  if (r <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(r);
}

/// The complex signals of a table, row-major; throws TEvalError.
void ReadComplexTable(IKTabularData* table,
                      std::vector<std::complex<double>>& values, int32_t& rows,
                      int32_t& signals) {
  int32_t cols = 0;
  rows = 0;
  if (table->GetNumberCols(&cols) < 0 || table->GetNumberRows(&rows) < 0)
    throw TEvalError("Unable to obtain values");
  if (cols < 1 || rows < 1)
    throw TEvalError(
        "Equation Error: Not enough data in the columns of the data file");
  std::vector<std::vector<std::complex<double>>> columns;
  std::string error;
  for (int32_t c = 0; c < cols;) {
    std::vector<std::complex<double>> signal;
    // The reader may take more than one column for a signal and reports in next where to go on.
    // Starting at column 0 with next set to 2, the two columns form one signal, so there can be
    // fewer signals than columns.
    int32_t next = c + 1;
    if (!ReadComplexColumns(table, c, 15, 1.0, signal, &next, 0, error))
      throw TEvalError("Could not determine complex column information");
    // The fill loop below indexes each signal up to rows, so a short one is an error here. Values
    // past that count are ignored.
    if (static_cast<int32_t>(signal.size()) < rows)
      throw TEvalError(
          "Equation Error: Not enough data in the columns of the data file");
    columns.push_back(std::move(signal));
    // Moves on by at least one column even if the reader leaves next at or before c, so the loop
    // ends.
    c = next > c ? next : c + 1;
  }
  signals = static_cast<int32_t>(columns.size());
  values.clear();
  values.reserve(static_cast<size_t>(rows) * signals);
  // Signal c of row r lands at r * signals + c, the layout that GetParamComplexMatrix relies on.
  for (int32_t r = 0; r < rows; ++r)
    for (const auto& column : columns) values.push_back(column[r]);
}

}  // namespace

// False means that the parameter has no table and the caller should read its plain values. A
// column that can't be read throws TEvalError instead.
bool KSystemModel::ReadTableColumns(int32_t param,
                                    std::vector<std::vector<double>>& columns,
                                    int32_t& rows) {
  IKSysParameter* p = Param(param);
  IKTabularData* table = TableOf(*this, p, param);
  if (!table) return false;
  Held<IKTabularData> held{table};
  int32_t cols = 0;
  rows = 0;
  // A failed count becomes 0, so the method can return true with no columns. GetParamRealMatrix
  // rejects that case itself.
  if (table->GetNumberCols(&cols) < 0 || cols < 0) cols = 0;
  if (table->GetNumberRows(&rows) < 0 || rows < 0) rows = 0;
  columns.assign(static_cast<size_t>(cols), {});
  std::string error;
  for (int32_t c = 0; c < cols; ++c) {
    if (!ReadRealColumn(table, c, 15, 1.0, columns[c], error))
      throw TEvalError(error);
    // Brings the columns to one length, padding short ones with zeros and cutting long ones, so
    // callers can index up to rows without a check.
    columns[c].resize(static_cast<size_t>(rows), 0.0);
  }
  return true;
}

void KSystemModel::GetParamTable(int32_t param, std::vector<double>& values) {
  values.clear();
  if (!Param(param)) return;
  std::vector<std::vector<double>> columns;
  int32_t rows = 0;
  if (ReadTableColumns(param, columns, rows)) {
    values.reserve(static_cast<size_t>(rows) * columns.size());
    // Values are stored row by row: a table with rows (1, 2, 3) and (4, 5, 6) gives 1 to 6 in
    // order.
    for (int32_t r = 0; r < rows; ++r)
      for (const auto& column : columns) values.push_back(column[r]);
    return;
  }
  // The first call has no output and returns the count, and the second fills the vector. With a
  // count of 0 nothing is written.
  int32_t n = GetParamRealVector(param, nullptr, 0);
  values.resize(static_cast<size_t>(n));
  GetParamRealVector(param, values.data(), n);
}

void KSystemModel::GetParamIntTable(int32_t param,
                                    std::vector<int32_t>& values) {
  std::vector<double> real;
  // The values are read as doubles, from a table or from the parameter, and rounded afterwards, so
  // both sources follow the same rounding rule.
  GetParamTable(param, real);
  values.resize(real.size());
  for (size_t i = 0; i < real.size(); ++i) values[i] = RoundClamped(real[i]);
}

void KSystemModel::GetParamComplexTable(
    int32_t param, std::vector<std::complex<double>>& values) {
  values.clear();
  IKSysParameter* p = Param(param);
  if (!p) return;
  // A parameter with no table falls through to its plain values. A table with a signal that is too
  // short throws, where the real-valued readers pad with zeros.
  if (IKTabularData* table = TableOf(*this, p, param)) {
    Held<IKTabularData> held{table};
    int32_t rows = 0, signals = 0;
    ReadComplexTable(table, values, rows, signals);
    return;
  }
  int32_t n = GetParamComplexVector(param, nullptr, 0);
  values.resize(static_cast<size_t>(n));
  GetParamComplexVector(param, values.data(), n);
}

void KSystemModel::GetParamRealMatrix(int32_t param, RealMatrix& matrix) {
  if (!Param(param)) {
    matrix.Resize(0, 0);
    return;
  }
  std::vector<std::vector<double>> columns;
  int32_t rows = 0;
  if (ReadTableColumns(param, columns, rows)) {
    // An empty table is an error for a matrix, although GetParamTable returns an empty vector for
    // it.
    if (columns.empty() || rows < 1)
      throw TEvalError("Unable to obtain values");
    matrix.Resize(rows, static_cast<int32_t>(columns.size()));
    // Matrix indices start at 1 while the columns count from 0, hence the added ones.
    for (int32_t r = 0; r < rows; ++r)
      for (size_t c = 0; c < columns.size(); ++c)
        matrix(r + 1, static_cast<int32_t>(c) + 1) = columns[c][r];
    return;
  }
  // Without a table, the values form a matrix of one row; no values give 0 by 0.
  std::vector<double> values;
  GetParamTable(param, values);
  matrix.Resize(values.empty() ? 0 : 1, static_cast<int32_t>(values.size()));
  for (size_t c = 0; c < values.size(); ++c)
    matrix(1, static_cast<int32_t>(c) + 1) = values[c];
}

void KSystemModel::GetParamComplexMatrix(int32_t param, ComplexMatrix& matrix) {
  IKSysParameter* p = Param(param);
  if (!p) {
    matrix.Resize(0, 0);
    return;
  }
  if (IKTabularData* table = TableOf(*this, p, param)) {
    Held<IKTabularData> held{table};
    std::vector<std::complex<double>> values;
    int32_t rows = 0, signals = 0;
    ReadComplexTable(table, values, rows, signals);
    // The width is the number of signals, which can be less than the number of file columns.
    matrix.Resize(rows, signals);
    // With 3 signals, the element at r = 1, c = 2 comes from values[5] and goes to matrix(2, 3).
    for (int32_t r = 0; r < rows; ++r)
      for (int32_t c = 0; c < signals; ++c)
        matrix(r + 1, c + 1) = values[static_cast<size_t>(r) * signals + c];
    return;
  }
  std::vector<std::complex<double>> values;
  GetParamComplexTable(param, values);
  matrix.Resize(values.empty() ? 0 : 1, static_cast<int32_t>(values.size()));
  for (size_t c = 0; c < values.size(); ++c)
    matrix(1, static_cast<int32_t>(c) + 1) = values[c];
}
