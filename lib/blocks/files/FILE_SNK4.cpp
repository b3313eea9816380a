//===- FILE_SNK4.cpp - Capture four inputs into a data file ---------------===//
//
// Four inputs; COLNODE says which input each column reads. The signal
// format, a spectrum of one signal, is refused.
//
//===----------------------------------------------------------------------===//
#include "blocks/files/FileCaptureParams.h"
#include "blocks/files/K4InpFileSinkModelBase.h"
#include "pages/PageCompanions.h"
#include "registry/Catalogue.h"
#include "registry/KSysBlockEleRecord.h"

namespace zol::blocks {

// Connects the four-input capture engine to its parameter table and registers the block. The
// engine asks for parameters by role; GetParamMap turns each role into a row of s_params, whose
// row 0 is ID, so FILEN is 1 and WRTOPT is 20. OnInitParameters turns the signal format away
// before the base sets up the columns. The table defaults give five columns: time, then the real
// and imaginary parts of input 1 and of input 2.
class FILE_SNK4 : public K4InpFileSinkModelBase {
 protected:
  const int32_t* GetParamMap() override {
    // Rows are counted with ID as 0, so a row inserted into s_params shifts each entry behind it.
    // An entry of 0 would tell the engine that the block lacks that parameter.
    static const int32_t kMap[kRoleCount] = {
        1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    return kMap;
  }

  void OnInitParameters() override {
    if (GetParamInt(ParamOf(kFormat), 0) == FORMAT_SignalFile)
      ThrowError(
          "Quellmark signal file format is not supported by FILE_SNK4.  Use "
          "FILE_SNK instead.");
    // The base call builds the columns and clears the sample count, so a pass has nothing valid to
    // work on without it.
    KFileSinkModelBase::OnInitParameters();
  }
};

}  // namespace zol::blocks
using zol::blocks::FILE_SNK4;

using Record = KSysBlockEleRecord<FILE_SNK4, 4>;
using Tables = KConcreteEleRecord<FILE_SNK4>;

// The template argument 4 in Record goes with the four input rows of s_nodes.
static Record s_record ZOL_INIT_ORDER(FILE_SNK4, Record)(
    21, 3, L"Miscellaneous\\Files\\FILE_SNK4", L"FILE_SNK_4@sys_block.syf",
    L"File Capture (4 inputs)", L"ZOL", 1, 0x400, L"");

template <>
const KOpPointEntry Tables::s_opPoints[] = {KOpPointEntry::End()};

template <>
const int32_t Tables::s_infoId = 7206;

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
    {L"COLTYP", 2, 15, 0x1120, L"{1,4,5,4,5}", L"Column types"},
    zol::blocks::capture::COLNAME(),
    {L"COLNODE", 2, 15, 0x1120, L"{1,1,1,2,2}", L"Column input node numbers"},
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
const KNodeDefRec Tables::s_nodes[] ZOL_INIT_ORDER(FILE_SNK4, Nodes) = {
    {L"Input 1", L"", 1, 0, 15, 0, 0}, {L"Input 2", L"", 1, 0, 15, 0, 0},
    {L"Input 3", L"", 1, 0, 15, 0, 0}, {L"Input 4", L"", 1, 0, 15, 0, 0},
    KNodeDefRec::Terminator(),
};
