//===- MATLAB_SRC.cpp - Source whose output MATLAB(R) commands compute ----===//
#include "registry/Catalogue.h"
#include "blocks/matlab/MatlabParams.h"
#include "pages/PageCompanions.h"
#include "registry/KSysBlockEleRecord.h"

namespace zol::blocks {
class MATLAB_SRC;  // the block class comes with its own change
}
using zol::blocks::MATLAB_SRC;

using Record = KSysBlockEleRecord<MATLAB_SRC, 1, BlockClass::Pending>;
using Tables = KConcreteEleRecord<MATLAB_SRC, BlockClass::Pending>;

static Record s_record ZOL_INIT_ORDER(MATLAB_SRC, Record)(
    12, 3, L"External Applications\\MATLAB(R)\\MATLAB_SRC",
    L"MATLAB_SRC@sys_block.SYF", L"Run MATLAB(R) Commands", L"ZOL", 3, 0x400,
    L"");

template <>
const KOpPointEntry Tables::s_opPoints[] = {KOpPointEntry::End()};

template <>
const int32_t Tables::s_infoId = 7261;

// name, type, unit kind, attributes, default, description
template <>
const KParamDef Tables::s_params[] = {
    {L"ID", 4, 16, 0, L"A", L"Element ID"},
    zol::blocks::matlab::Assignable(1),
    zol::blocks::matlab::Assignable(2),
    zol::blocks::matlab::Assignable(3),
    zol::blocks::matlab::Assignable(4),
    zol::blocks::matlab::Assignable(5),
    zol::blocks::matlab::LoadCommand(),
    zol::blocks::matlab::RunCommand(),
    zol::blocks::matlab::EndCommand(),
    {L"SMPFRQ", 0, 0, 0x820, L"", L"Sampling frequency"},
    {L"SMPSYM", 2, 15, 0x900, L"_SMPSYM", L"Samples per symbol"},
    zol::blocks::matlab::CurrentFolder(),
    KParamDef::Terminator(),
};

// name, description, kind, data type, unit kind, link group, attributes
template <>
const KNodeDefRec Tables::s_nodes[] ZOL_INIT_ORDER(MATLAB_SRC, Nodes) = {
    {L"MATLAB variable 'out'", L"", 2, 0, 15, 0, 0},
    KNodeDefRec::Terminator(),
};
