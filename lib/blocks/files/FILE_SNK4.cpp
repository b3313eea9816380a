//===- FILE_SNK4.cpp - Capture four inputs into a data file ---------------===//
#include "registry/Catalogue.h"
#include "registry/KSysBlockEleRecord.h"

namespace zol::blocks {
class FILE_SNK4;  // the block class comes with its own change
}
using zol::blocks::FILE_SNK4;

using Record = KSysBlockEleRecord<FILE_SNK4, 4, BlockClass::Pending>;
using Tables = KConcreteEleRecord<FILE_SNK4, BlockClass::Pending>;

static Record s_record ZOL_INIT_ORDER(FILE_SNK4, Record)(
    21, 3, L"Miscellaneous\\Files\\FILE_SNK4", L"FILE_SNK_4@sys_block.syf",
    L"File Capture (4 inputs)", L"ZOL", 1, 0x400, L"");

template <>
const KOpPointEntry Tables::s_opPoints[] = {KOpPointEntry::End()};

template <>
const int32_t Tables::s_infoId = 7206;

namespace {
const wchar_t* const kExistsChoices[] = {L"Replace", L"Archive and replace",
                                         L"Safe archive and replace"};
const wchar_t* const kFormatChoices[] = {
    L"Text Data File", L"Text Data File, V5.53", L"Quellmark Signal File"};
const wchar_t* const kTimeTypChoices[] = {L"Time", L"Samples", L"Symbols"};
const wchar_t* const kSigDlyChoices[] = {L"Ignore", L"Skip signal delay"};
const wchar_t* const kSmpFrqTChoices[] = {L"None", L"Sampling frequency",
                                          L"Time step"};
const wchar_t* const kCtrFrqTChoices[] = {L"None", L"Center frequency",
                                          L"Measurement frequency"};
const wchar_t* const kSmpSymTChoices[] = {L"None", L"Samples per symbol"};
const wchar_t* const kZ0TChoices[] = {L"None", L"Z0"};
const wchar_t* const kTimeTChoices[] = {L"None", L"Start time"};
const wchar_t* const kStopSimChoices[] = {L"No", L"Yes"};
const wchar_t* const kWrtOptChoices[] = {L"Write file to project tree",
                                         L"Write file to disk"};
}  // namespace

// name, type, unit kind, attributes, default, description[, choices]
template <>
const KParamDef Tables::s_params[] = {
    {L"ID", 4, 16, 0, L"A", L"Element ID"},
    {L"FILEN", 10, 15, 0x1000, L"\"Data.txt\"", L"Name of file to create"},
    {L"EXISTS", 8, 15, 0x1100, L"1", L"Action to perform if file exists", 3,
     kExistsChoices},
    {L"FORMAT", 8, 15, 0x1100, L"0", L"File format", 3, kFormatChoices},
    {L"START", 0, 15, 0x1100, L"0", L"Capture start time"},
    {L"DUR", 0, 15, 0x1120, L"", L"Capture duration"},
    {L"TIMETYP", 8, 15, 0x1100, L"0", L"Interpretaton of START and DUR", 3,
     kTimeTypChoices},
    {L"SIGDLY", 8, 15, 0x1100, L"0", L"Handling of signal delay", 2,
     kSigDlyChoices},
    {L"COLTYP", 2, 15, 0x1120, L"{1,4,5,4,5}", L"Column types"},
    {L"COLNAME", 3, 15, 0x1100, L"", L"Column names"},
    {L"COLNODE", 2, 15, 0x1120, L"{1,1,1,2,2}", L"Column input node numbers"},
    {L"COLUNITS", 2, 15, 0x1120, L"", L"Column units"},
    {L"COLFMT", 2, 15, 0x1120, L"", L"Column formatting"},
    {L"COLDIG", 2, 15, 0x1120, L"", L"Column digits"},
    {L"SMPFRQT", 8, 15, 0x1100, L"1", L"Sampling frequency tag", 3,
     kSmpFrqTChoices},
    {L"CTRFRQT", 8, 15, 0x1100, L"1", L"Center frequency tag", 3,
     kCtrFrqTChoices},
    {L"SMPSYMT", 8, 15, 0x1100, L"1", L"Samples per symbol tag", 2,
     kSmpSymTChoices},
    {L"Z0T", 8, 15, 0x1100, L"1", L"Impedance tag", 2, kZ0TChoices},
    {L"TIMET", 8, 15, 0x1100, L"0", L"Start time tag", 2, kTimeTChoices},
    {L"STOPSIM", 8, 15, 0x1100, L"0", L"Stop simulation after data capture?",
     2, kStopSimChoices},
    {L"WRTOPT", 8, 15, 0x1100, L"0", L"File write option", 2,
     kWrtOptChoices},
    KParamDef::Terminator(),
};

// name, description, kind, data type, unit kind, link group, attributes
template <>
const KNodeDefRec Tables::s_nodes[] ZOL_INIT_ORDER(FILE_SNK4, Nodes) = {
    {L"Input 1", L"", 1, 0, 15, 0, 0},
    {L"Input 2", L"", 1, 0, 15, 0, 0},
    {L"Input 3", L"", 1, 0, 15, 0, 0},
    {L"Input 4", L"", 1, 0, 15, 0, 0},
    KNodeDefRec::Terminator(),
};
