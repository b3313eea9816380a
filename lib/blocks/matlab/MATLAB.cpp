//===- MATLAB.cpp - Run MATLAB(R) commands on one input, one output -------===//
#include "registry/Catalogue.h"
#include "registry/KSysBlockEleRecord.h"

namespace zol::blocks {
class MATLAB;  // the block class comes with its own change
}
using zol::blocks::MATLAB;

using Record = KSysBlockEleRecord<MATLAB, 2, BlockClass::Pending>;
using Tables = KConcreteEleRecord<MATLAB, BlockClass::Pending>;

static Record s_record ZOL_INIT_ORDER(MATLAB, Record)(
    14, 3, L"External Applications\\MATLAB(R)\\MATLAB", L"MATLAB@sys_block.SYF",
    L"Run MATLAB(R) Commands", L"ZOL", 3, 0x400, L"");

template <>
const KOpPointEntry Tables::s_opPoints[] = {KOpPointEntry::End()};

template <>
const int32_t Tables::s_infoId = 7259;

namespace {
const wchar_t* const kCurDirChoices[] = {L"Project directory", L"Leave alone"};
}

// name, type, unit kind, attributes, default, description
template <>
const KParamDef Tables::s_params[] = {
    {L"ID", 4, 16, 0, L"A", L"Element ID"},
    {L"P1", 1, 15, 0x800, L"0", L"Assignable parameter %P1%"},
    {L"P2", 1, 15, 0x800, L"0", L"Assignable parameter %P2%"},
    {L"P3", 1, 15, 0x800, L"0", L"Assignable parameter %P3%"},
    {L"P4", 1, 15, 0x800, L"0", L"Assignable parameter %P4%"},
    {L"P5", 1, 15, 0x800, L"0", L"Assignable parameter %P5%"},
    {L"LOADCMD", 3, 15, 0x900, L"",
     L"MATLAB command to execute when parameters are loaded"},
    {L"RUNCMD", 3, 15, 0x900, L"", L"MATLAB command to execute each pass"},
    {L"ENDCMD", 3, 15, 0x900, L"",
     L"MATLAB command to execute when the simulation ends"},
    {L"INROWS", 2, 15, 0x900, L"1",
     L"Number of rows for each input node matrix"},
    {L"INCOLS", 2, 15, 0x900, L"_BLKSZ",
     L"Number of columns for each input node matrix"},
    {L"SFRQSCL", 0, 15, 0x900, L"1.0", L"Sampling frequency scale"},
    {L"SSYMSCL", 0, 15, 0x900, L"1.0", L"Samples per symbol scale"},
    {L"CURDIR", 8, 15, 0x900, L"0", L"MATLAB current directory", 2,
     kCurDirChoices},
    KParamDef::Terminator(),
};

// name, description, kind, data type, unit kind, link group, attributes
template <>
const KNodeDefRec Tables::s_nodes[] ZOL_INIT_ORDER(MATLAB, Nodes) = {
    {L"MATLAB variable 'in'", L"", 1, 0, 15, 0, 0},
    {L"MATLAB variable 'out'", L"", 2, 0, 15, 0, 0},
    KNodeDefRec::Terminator(),
};
