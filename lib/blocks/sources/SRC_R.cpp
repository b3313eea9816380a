//===- SRC_R.cpp - Real values from a vector or data file -----------------===//
//
// Replays VAL (a vector, or column COL of a data file) cyclically on a real
// output. A data file's header fills an empty SMPFRQ (`_TSTEP`) and SMPSYM
// (`_SMPSYM`, else the system option). The signal power written is the
// squared mean over Z0, halved unless every value is the same.
//
//===----------------------------------------------------------------------===//
#include <cfloat>
#include <utility>
#include <vector>

#include "blocks/sources/DataSourceBase.h"
#include "model/PropertyNames.h"
#include "model/SignalMeasure.h"
#include "registry/Catalogue.h"
#include "registry/KSysBlockEleRecord.h"

namespace zol::blocks {

class SRC_R : public DataSourceBase {
 public:
  enum Param : int32_t {
    kId,
    kVal,
    kCol,
    kSamplingFrequency,
    kSamplesPerSymbol,
    kBlockSize
  };

  SRC_R() : DataSourceBase("SRC_R", 1, kBlockSize) {}

 protected:
  bool OnForwardProperties(KPropertySet& set) override;
  /// An RFI source whenever the host's RF mode is 1.
  int32_t RFIKind() override;
};

}  // namespace zol::blocks
using zol::blocks::SRC_R;

using Record = KSysBlockEleRecord<SRC_R, 1>;
using Tables = KConcreteEleRecord<SRC_R>;

static Record s_record ZOL_INIT_ORDER(SRC_R, Record)(6, 3, L"Sources\\SRC_R",
                                                     L"SRC_R@sys_block.syf",
                                                     L"Real Source", L"ZOL", 1,
                                                     0x640, L"TDF");

template <>
const KOpPointEntry Tables::s_opPoints[] = {KOpPointEntry::End()};

template <>
const int32_t Tables::s_infoId = 7210;

// name, type, unit kind, attributes, default, description
template <>
const KParamDef Tables::s_params[] = {
    {L"ID", 4, 16, 0, L"A", L"Element ID"},
    {L"VAL", 3, 15, 0x2800, L"1",
     L"Values to output (vector & data files okay)"},
    {L"COL", 2, 15, 0x800, L"1", L"Data file column to use"},
    {L"SMPFRQ", 0, 0, 0x820, L"", L"Sampling frequency"},
    {L"SMPSYM", 0, 15, 0x920, L"", L"Samples per symbol"},
    {L"BLKSZ", 2, 15, 0x900, L"_BLKSZ*_SMPSYM", L"Samples per pass"},
    KParamDef::Terminator(),
};

// name, description, kind, data type, unit kind, link group, attributes
template <>
const KNodeDefRec Tables::s_nodes[] ZOL_INIT_ORDER(SRC_R, Nodes) = {
    {L"Output", L"", 2, 1, 15, 0, 0},
    KNodeDefRec::Terminator(),
};

namespace zol::blocks {

using zol::model::kUndefined;

bool SRC_R::OnForwardProperties(KPropertySet&) {
  const DataFile file = OpenDataFile();
  double smpfrq = GetParamReal(kSamplingFrequency, kUndefined);
  double smpsym = GetParamReal(kSamplesPerSymbol, kUndefined);
  if (file) {
    smpsym = DefaultSamplesPerSymbol(file, smpsym);
    smpfrq = DefaultRate(file, smpfrq);
  }
  if (!SetSourceRate(m_output, smpfrq, false, nullptr, kUndefined))
    ThrowError("SMPFRQ must be > 0.0");
  // An empty SMPSYM with VAL a vector leaves the samples per symbol
  // unset rather than set to the undefined value, which blocks downstream
  // would read as a number.
  if (zol::model::IsDefined(smpsym))
    SetDoubleProperty(m_output, zol::prop::kSmpSym, smpsym);

  std::vector<double> table;
  int32_t rows = 0, columns = 0;
  ReadTable(file, table, rows, columns);
  if (rows < 1 || columns < 1) ThrowError("VAL must not be empty");
  const int32_t col = GetParamInt(kCol, 1);
  if (col < 1 || col > columns)
    ThrowError("COL must be >=1 and <= the number of columns (=%d).", columns);
  std::vector<double> values(static_cast<size_t>(rows));
  for (int32_t r = 0; r < rows; ++r)
    values[r] = table[static_cast<size_t>(r) * columns + (col - 1)];

  double sum = 0.0;
  bool constant = true;
  for (double v : values) {
    sum += v;
    constant = constant && v == values[0];
  }
  const double mean = sum / static_cast<double>(values.size());
  const double z0 = GetZ0();
  double power = mean * mean / z0;
  if (!constant) power /= 2.0;
  SetSignalPower(this, nullptr, m_output, power, kUndefined, z0, 0.0);
  if (constant) SetDoubleProperty(m_output, zol::prop::kPSigBw, DBL_MAX);
  SetValues(std::move(values));
  return true;
}

int32_t SRC_R::RFIKind() {
  if ((ModelFlags() & zol::model::flag::kRFModeMask) ==
      zol::model::flag::kRFMode1)
    return 1;
  return DataSourceBase::RFIKind();
}

}  // namespace zol::blocks
