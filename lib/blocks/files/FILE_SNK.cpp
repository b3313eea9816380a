//===- FILE_SNK.cpp - Capture one input into a data file ------------------===//
//
// One input; the Quellmark signal format takes each row as the raw sample
// (real part, imaginary part) and writes its spectrum when the window
// ends.
//
//===----------------------------------------------------------------------===//
#include "blocks/files/FileCaptureParams.h"
#include "blocks/files/K1InpFileSinkModelBase.h"
#include "pages/PageCompanions.h"
#include "registry/Catalogue.h"
#include "registry/KSysBlockEleRecord.h"

namespace zol::blocks {

class FILE_SNK : public K1InpFileSinkModelBase {
 protected:
  const int32_t* GetParamMap() override {
    // FILEN ... WRTOPT by role; no COLNODE.
    static const int32_t kMap[kRoleCount] = {
        1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    return kMap;
  }

  bool OpenWriter(const std::string& fileName, int32_t exists, int32_t format,
                  int32_t writeOption) override {
    if (!KFileSinkModelBase::OpenWriter(fileName, exists, format, writeOption))
      return false;
    Writer().SetInputDataType(m_input.DataType());
    return true;
  }

  double ComputeColumnValue(const ColumnInfo& c, std::complex<double> v,
                            double k, int32_t n, double T) override {
    if (Format() != FORMAT_SignalFile)
      return KFileSinkModelBase::ComputeColumnValue(c, v, k, n, T);
    return c.type == kColPhase ? v.imag() : v.real();
  }
};

}  // namespace zol::blocks
using zol::blocks::FILE_SNK;

using Record = KSysBlockEleRecord<FILE_SNK, 1>;
using Tables = KConcreteEleRecord<FILE_SNK>;

static Record s_record ZOL_INIT_ORDER(FILE_SNK, Record)(
    20, 3, L"Miscellaneous\\Files\\FILE_SNK", L"FILE_SNK_1@sys_block.syf",
    L"File Capture", L"ZOL", 1, 0x400, L"");

template <>
const KOpPointEntry Tables::s_opPoints[] = {KOpPointEntry::End()};

template <>
const int32_t Tables::s_infoId = 7203;

// name, type, unit kind, attributes, default, description[, choices]
template <>
const KParamDef Tables::s_params[] = {
    {L"ID", 4, 16, 0, L"A", L"Element ID"},
    zol::blocks::capture::FILEN(),
    zol::blocks::capture::EXISTS(),
    zol::blocks::capture::FORMAT(),
    zol::blocks::capture::START(),
    zol::blocks::capture::DUR(),
    zol::blocks::capture::TIMETYP(),
    zol::blocks::capture::SIGDLY(),
    {L"COLTYP", 2, 15, 0x1120, L"{4,5}", L"Column types"},
    zol::blocks::capture::COLNAME(),
    zol::blocks::capture::COLUNITS(),
    zol::blocks::capture::COLFMT(),
    zol::blocks::capture::COLDIG(),
    zol::blocks::capture::SMPFRQT(),
    zol::blocks::capture::CTRFRQT(),
    zol::blocks::capture::SMPSYMT(),
    zol::blocks::capture::Z0T(),
    zol::blocks::capture::TIMET(),
    zol::blocks::capture::STOPSIM(),
    zol::blocks::capture::WRTOPT(),
    KParamDef::Terminator(),
};

// name, description, kind, data type, unit kind, link group, attributes
template <>
const KNodeDefRec Tables::s_nodes[] ZOL_INIT_ORDER(FILE_SNK, Nodes) = {
    {L"Signal to Capture", L"", 1, 0, 15, 0, 0},
    KNodeDefRec::Terminator(),
};
