//===- SRC_C.cpp - Complex values from a vector or data file --------------===//
//
// Replays VAL (a complex vector, or the complex signal that starts at
// column COL of a data file) cyclically on a complex output. A data file's
// header fills an empty CTRFRQ (`_BSFRQ`, else the system option), SMPFRQ
// (`_TSTEP`) and SMPSYM (`_SMPSYM`, else the system option). The signal
// power written is the mean of |v|^2 / (2 Z0).
//
//===----------------------------------------------------------------------===//
#include <cfloat>
#include <complex>
#include <string>
#include <utility>
#include <vector>

#include "blocks/sources/DataSourceBase.h"
#include "datafile/ColumnReaders.h"
#include "datafile/KDataColInfo.h"
#include "model/PropertyNames.h"
#include "model/SignalMeasure.h"
#include "registry/Catalogue.h"
#include "registry/KSysBlockEleRecord.h"

namespace zol::blocks {

class SRC_C : public DataSourceBase {
 public:
  enum Param : int32_t {
    kId,
    kVal,
    kCol,
    kCenterFrequency,
    kSamplingFrequency,
    kSamplesPerSymbol,
    kBlockSize
  };

  SRC_C() : DataSourceBase("SRC_C", 2, kBlockSize) {}

 protected:
  bool OnForwardProperties(KPropertySet& set) override;
  /// An RFI source whenever the host's RF mode is 1.
  int32_t RFIKind() override;

 private:
  /// VAL's complex values: the data file's signal at COL, or the vector.
  std::vector<std::complex<double>> ReadValues(const DataFile& file);
};

}  // namespace zol::blocks
using zol::blocks::SRC_C;

using Record = KSysBlockEleRecord<SRC_C, 1>;
using Tables = KConcreteEleRecord<SRC_C>;

static Record s_record ZOL_INIT_ORDER(SRC_C, Record)(7, 3, L"Sources\\SRC_C",
                                                     L"SRC_R@sys_block.syf",
                                                     L"Complex Source", L"ZOL",
                                                     1, 0x640, L"TDF");

template <>
const KOpPointEntry Tables::s_opPoints[] = {KOpPointEntry::End()};

template <>
const int32_t Tables::s_infoId = 7208;

// name, type, unit kind, attributes, default, description
template <>
const KParamDef Tables::s_params[] = {
    {L"ID", 4, 16, 0, L"A", L"Element ID"},
    {L"VAL", 3, 15, 0x2800, L"1+j",
     L"Values to output (vectors and data files okay)"},
    {L"COL", 2, 15, 0x800, L"1", L"Data file column to use"},
    {L"CTRFRQ", 0, 0, 0x820, L"", L"Center frequency"},
    {L"SMPFRQ", 0, 0, 0x820, L"", L"Sampling frequency"},
    {L"SMPSYM", 0, 15, 0x920, L"", L"Samples per symbol"},
    {L"BLKSZ", 2, 15, 0x900, L"_BLKSZ*_SMPSYM", L"Samples per pass"},
    KParamDef::Terminator(),
};

// name, description, kind, data type, unit kind, link group, attributes
template <>
const KNodeDefRec Tables::s_nodes[] ZOL_INIT_ORDER(SRC_C, Nodes) = {
    {L"Output", L"", 2, 3, 15, 0, 0},
    KNodeDefRec::Terminator(),
};

namespace zol::blocks {

using zol::model::IsDefined;
using zol::model::kUndefined;

namespace {
enum WarningCode : int32_t {
  kNegativeCenterFrequency = DataSourceBase::kFirstBlockWarning
};
}  // namespace

bool SRC_C::OnForwardProperties(KPropertySet&) {
  double ctrfrq = GetParamReal(kCenterFrequency, kUndefined);
  if (IsDefined(ctrfrq) && ctrfrq < 0.0)
    ReportWarning(
        "Negative center frequencies are not supported. Spectrum based "
        "measurements may fail. Use caution.",
        kNegativeCenterFrequency);
  const DataFile file = OpenDataFile();
  double smpfrq = GetParamReal(kSamplingFrequency, kUndefined);
  double smpsym = GetParamReal(kSamplesPerSymbol, kUndefined);
  if (file) {
    if (!IsDefined(ctrfrq)) {
      ctrfrq = file.Header(zol::prop::kBsFrq);
      double option;
      if (!IsDefined(ctrfrq) && GetSystemOption("_CTRFRQ", option))
        ctrfrq = option;
    }
    smpsym = DefaultSamplesPerSymbol(file, smpsym);
    smpfrq = DefaultRate(file, smpfrq);
  }
  if (!SetSourceRate(m_output, smpfrq, false, nullptr, kUndefined))
    ThrowError("SMPFRQ must be > 0.0");
  SetSourceCenterFrequency(m_output, ctrfrq, &ctrfrq);
  // An empty SMPSYM with VAL a vector leaves the samples per symbol
  // unset rather than set to the undefined value, which blocks downstream
  // would read as a number.
  if (zol::model::IsDefined(smpsym))
    SetDoubleProperty(m_output, zol::prop::kSmpSym, smpsym);

  const std::vector<std::complex<double>> values = ReadValues(file);
  double sum = 0.0;
  bool constant = true;
  std::vector<double> interleaved;
  interleaved.reserve(2 * values.size());
  for (const std::complex<double>& v : values) {
    sum += std::norm(v);
    constant = constant && v == values[0];
    interleaved.push_back(v.real());
    interleaved.push_back(v.imag());
  }
  const double z0 = GetZ0();
  const double power = sum / (2.0 * z0 * static_cast<double>(values.size()));
  SetSignalPower(this, nullptr, m_output, power, kUndefined, z0, 0.0);
  if (constant) SetDoubleProperty(m_output, zol::prop::kPSigBw, DBL_MAX);
  SetValues(std::move(interleaved));
  return true;
}

std::vector<std::complex<double>> SRC_C::ReadValues(const DataFile& file) {
  std::vector<std::complex<double>> values;
  if (file) {
    const int32_t columns = file.Columns();
    if (columns < 1) ThrowError("Data file must contain at least one column.");
    const int32_t col = GetParamInt(kCol, 1);
    if (col < 1 || col > columns)
      ThrowError("COL must be >= 1 and <= the number of columns(=%d).",
                 columns);
    std::string error;
    if (!ReadComplexColumns(file.get(), col - 1, DFU_Scalar, GetZ0(), values,
                            nullptr, 0, error))
      ThrowError("Could not obtain complex values: %s", error.c_str());
  } else {
    const int32_t n = GetParamComplexVector(kVal, nullptr, 0);
    values.resize(static_cast<size_t>(n));
    GetParamComplexVector(kVal, values.data(), n);
  }
  // A data file without rows would leave nothing to replay.
  if (values.empty()) ThrowError("VAL must not be empty");
  return values;
}

int32_t SRC_C::RFIKind() {
  if ((ModelFlags() & zol::model::flag::kRFModeMask) ==
      zol::model::flag::kRFMode1)
    return 1;
  return DataSourceBase::RFIKind();
}

}  // namespace zol::blocks
