//===- MATLAB_SRC.cpp - Source whose output MATLAB(R) commands compute ----===//
#include "blocks/matlab/KMATLABModelBase.h"
#include "blocks/matlab/MatlabParams.h"
#include "pages/PageCompanions.h"
#include "registry/Catalogue.h"
#include "registry/KSysBlockEleRecord.h"

namespace zol::blocks {
/// MATLAB commands on one output; see KMATLABModelBase.
class MATLAB_SRC : public KMATLABModelBase {
 public:
  MATLAB_SRC() : KMATLABModelBase("MATLAB_SRC") {}

 protected:
  // The indices 1 to 5 are the positions of P1 to P5 in s_params, where ID holds row 0. A row
  // inserted ahead of them would make the shared list point at the wrong parameters.
  const int32_t* AssignableParams() const override {
    return matlab::kAssignableParams;
  }
  // Must agree with the row order of s_params: LOADCMD, RUNCMD and ENDCMD sit at 6 to 8, SMPFRQ at
  // 9, SMPSYM at 10 and CURDIR at 11. The four zeros stand for INROWS, INCOLS, SFRQSCL and
  // SSYMSCL, which have no row in this table.
  const int32_t* RoleMap() const override { return matlab::kSourceRoles; }
  void FillNodeLists() override {
    m_inputNodes = {};
    m_outputNodes = {&m_out1};
  }

 private:
  // Index 0 matches the only row of s_nodes.
  KBaseOutputFIFO m_out1{0, m_firstNode};
};
}  // namespace zol::blocks
using zol::blocks::MATLAB_SRC;

using Record = KSysBlockEleRecord<MATLAB_SRC, 1>;
using Tables = KConcreteEleRecord<MATLAB_SRC>;

// The 1 in the Record alias equals the number of s_nodes rows before the terminator, so an added
// output needs a change there, in s_nodes and in FillNodeLists.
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
