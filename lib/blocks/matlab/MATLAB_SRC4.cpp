//===- MATLAB_SRC4.cpp - Source of four outputs computed by MATLAB(R) -----===//
#include "blocks/matlab/KMATLABModelBase.h"
#include "blocks/matlab/MatlabParams.h"
#include "pages/PageCompanions.h"
#include "registry/Catalogue.h"
#include "registry/KSysBlockEleRecord.h"

namespace zol::blocks {
/// MATLAB commands on four outputs; see KMATLABModelBase.
class MATLAB_SRC4 : public KMATLABModelBase {
 public:
  MATLAB_SRC4() : KMATLABModelBase("MATLAB_SRC4") {}

 protected:
  // Valid here because s_params starts with ID at row 0 and P1 to P5 at rows 1 to 5, the same
  // order that the shared list expects.
  const int32_t* AssignableParams() const override {
    return matlab::kAssignableParams;
  }
  // Extra outputs do not affect this map, since it indexes parameters and not nodes. SMPFRQ,
  // SMPSYM and CURDIR must stay at rows 9, 10 and 11 of s_params, directly after ENDCMD at 8.
  const int32_t* RoleMap() const override { return matlab::kSourceRoles; }
  // The outputs are listed in the order of their indices and of the s_nodes rows, so that 'out1'
  // to 'out4' belong to m_out1 to m_out4. The input list is empty because the block is a source.
  void FillNodeLists() override {
    m_inputNodes = {};
    m_outputNodes = {&m_out1, &m_out2, &m_out3, &m_out4};
  }

 private:
  // Numbering starts at 0 because no input node comes first. Index i belongs to row i of s_nodes,
  // so 'out3' is index 2.
  KBaseOutputFIFO m_out1{0, m_firstNode};
  KBaseOutputFIFO m_out2{1, m_firstNode};
  KBaseOutputFIFO m_out3{2, m_firstNode};
  KBaseOutputFIFO m_out4{3, m_firstNode};
};
}  // namespace zol::blocks
using zol::blocks::MATLAB_SRC4;

using Record = KSysBlockEleRecord<MATLAB_SRC4, 4>;
using Tables = KConcreteEleRecord<MATLAB_SRC4>;

// The 4 in the Record alias must keep matching the four node rows and the four members.
static Record s_record ZOL_INIT_ORDER(MATLAB_SRC4, Record)(
    12, 3, L"External Applications\\MATLAB(R)\\MATLAB_SRC4",
    L"MATLAB_SRC4@sys_block.SYF", L"Run MATLAB(R) Commands (4 outputs)", L"ZOL",
    3, 0x400, L"");

template <>
const KOpPointEntry Tables::s_opPoints[] = {KOpPointEntry::End()};

template <>
const int32_t Tables::s_infoId = 7262;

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
const KNodeDefRec Tables::s_nodes[] ZOL_INIT_ORDER(MATLAB_SRC4, Nodes) = {
    {L"MATLAB variable 'out1'", L"", 2, 0, 15, 0, 0},
    {L"MATLAB variable 'out2'", L"", 2, 0, 15, 0, 0},
    {L"MATLAB variable 'out3'", L"", 2, 0, 15, 0, 0},
    {L"MATLAB variable 'out4'", L"", 2, 0, 15, 0, 0},
    KNodeDefRec::Terminator(),
};
