//===- MATLAB.cpp - Run MATLAB(R) commands on one input, one output -------===//
#include "blocks/matlab/KMATLABModelBase.h"
#include "blocks/matlab/MatlabParams.h"
#include "pages/PageCompanions.h"
#include "registry/Catalogue.h"
#include "registry/KSysBlockEleRecord.h"

namespace zol::blocks {
/// MATLAB commands on one input and one output; see KMATLABModelBase.
class MATLAB : public KMATLABModelBase {
 public:
  // The base takes a source name; this block has inputs and passes null.
  MATLAB() : KMATLABModelBase(nullptr) {}

 protected:
  // The list ends with 0, and its order fixes the numbers of P1 to P5 in the variable names.
  const int32_t* AssignableParams() const override {
    return matlab::kAssignableParams;
  }
  // The map holds indices into the parameter table, and MATLAB4 returns the same map. Adding,
  // moving or removing a row in one table therefore means changing the map and the other block's
  // table with it.
  const int32_t* RoleMap() const override { return matlab::kProcessorRoles; }
  // Runs during propagation and again at every sweep start. Assigning the lists, instead of
  // appending, keeps them at one node each. With one input, INROWS and INCOLS must hold exactly
  // one element.
  void FillNodeLists() override {
    m_inputNodes = {&m_in1};
    m_outputNodes = {&m_out1};
  }

 private:
  // The numbers 0 and 1 are the positions of the nodes in s_nodes below, input first, so the table
  // and these members must change together.
  KBaseInputFIFO m_in1{0, m_firstNode};
  KBaseOutputFIFO m_out1{1, m_firstNode};
};
}  // namespace zol::blocks
using zol::blocks::MATLAB;

using Record = KSysBlockEleRecord<MATLAB, 2>;
using Tables = KConcreteEleRecord<MATLAB>;

// The node count 2 in the Record type matches the rows of s_nodes before its terminator.
static Record s_record ZOL_INIT_ORDER(MATLAB, Record)(
    14, 3, L"External Applications\\MATLAB(R)\\MATLAB", L"MATLAB@sys_block.SYF",
    L"Run MATLAB(R) Commands", L"ZOL", 3, 0x400, L"");

// Only the end marker, so the block lists no operating point entries.
template <>
const KOpPointEntry Tables::s_opPoints[] = {KOpPointEntry::End()};

template <>
const int32_t Tables::s_infoId = 7259;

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
    {L"INROWS", 2, 15, 0x900, L"1",
     L"Number of rows for each input node matrix"},
    {L"INCOLS", 2, 15, 0x900, L"_BLKSZ",
     L"Number of columns for each input node matrix"},
    {L"SFRQSCL", 0, 15, 0x900, L"1.0", L"Sampling frequency scale"},
    {L"SSYMSCL", 0, 15, 0x900, L"1.0", L"Samples per symbol scale"},
    zol::blocks::matlab::CurrentFolder(),
    KParamDef::Terminator(),
};

// name, description, kind, data type, unit kind, link group, attributes
template <>
const KNodeDefRec Tables::s_nodes[] ZOL_INIT_ORDER(MATLAB, Nodes) = {
    {L"MATLAB variable 'in'", L"", 1, 0, 15, 0, 0},
    {L"MATLAB variable 'out'", L"", 2, 0, 15, 0, 0},
    KNodeDefRec::Terminator(),
};
