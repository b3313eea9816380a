//===- FILE_SNK.cpp - Capture one input into a data file ------------------===//
#include "registry/Catalogue.h"
#include "blocks/files/FileCaptureParams.h"
#include "pages/PageCompanions.h"
#include "registry/KSysBlockEleRecord.h"

namespace zol::blocks {
class FILE_SNK;  // the block class comes with its own change
}
using zol::blocks::FILE_SNK;

using Record = KSysBlockEleRecord<FILE_SNK, 1, BlockClass::Pending>;
using Tables = KConcreteEleRecord<FILE_SNK, BlockClass::Pending>;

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
