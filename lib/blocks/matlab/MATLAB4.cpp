//===- MATLAB4.cpp - Run MATLAB(R) commands on four inputs and outputs ----===//
#include "blocks/matlab/KMATLABModelBase.h"
#include "blocks/matlab/MatlabParams.h"
#include "pages/PageCompanions.h"
#include "registry/Catalogue.h"
#include "registry/KSysBlockEleRecord.h"

namespace zol::blocks {
/// MATLAB commands on four inputs and four outputs; see KMATLABModelBase.
class MATLAB4 : public KMATLABModelBase {
 public:
  // As in MATLAB, the base gets no source name because the block has inputs.
  MATLAB4() : KMATLABModelBase(nullptr) {}

 protected:
  // The parameter list is shared with MATLAB, so P1 to P5 must sit at the same indices in both
  // tables.
  const int32_t* AssignableParams() const override {
    return matlab::kAssignableParams;
  }
  // Shared with MATLAB as well: INROWS, INCOLS and the scales are found by index, so this table
  // must keep the same row order.
  const int32_t* RoleMap() const override { return matlab::kProcessorRoles; }
  // Position in these lists selects the element of each table parameter: the third element of
  // INROWS belongs to m_in3, the third of SFRQSCL to m_out3. The base wants exactly four elements
  // for these, which is why the defaults are written as lists; a plain 1 would be refused.
  void FillNodeLists() override {
    m_inputNodes = {&m_in1, &m_in2, &m_in3, &m_in4};
    m_outputNodes = {&m_out1, &m_out2, &m_out3, &m_out4};
  }

 private:
  // A pass waits until every connected input holds a full matrix, so one slow input holds back the
  // other three. Unconnected ones do not delay it.
  KBaseInputFIFO m_in1{0, m_firstNode};
  KBaseInputFIFO m_in2{1, m_firstNode};
  KBaseInputFIFO m_in3{2, m_firstNode};
  KBaseInputFIFO m_in4{3, m_firstNode};
  // Output nodes continue the numbering after the four inputs, so they start at 4. The variable
  // names in s_nodes count from 1 across both groups, which makes node 4 'out5' and node 7 'out8'.
  KBaseOutputFIFO m_out1{4, m_firstNode};
  KBaseOutputFIFO m_out2{5, m_firstNode};
  KBaseOutputFIFO m_out3{6, m_firstNode};
  KBaseOutputFIFO m_out4{7, m_firstNode};
};
}  // namespace zol::blocks
using zol::blocks::MATLAB4;

using Record = KSysBlockEleRecord<MATLAB4, 8>;
using Tables = KConcreteEleRecord<MATLAB4>;

// The 8 in the Record type is four inputs plus four outputs and has to match both the members
// above and the rows of s_nodes.
static Record s_record ZOL_INIT_ORDER(MATLAB4, Record)(
    14, 3, L"External Applications\\MATLAB(R)\\MATLAB4",
    L"MATLAB4@sys_block.SYF", L"Run MATLAB(R) Commands (4 inputs and outputs)",
    L"ZOL", 3, 0x400, L"");

// As in MATLAB, the list holds nothing but its end marker.
template <>
const KOpPointEntry Tables::s_opPoints[] = {KOpPointEntry::End()};

template <>
const int32_t Tables::s_infoId = 7260;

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
    {L"INROWS", 2, 15, 0x900, L"{1,1,1,1}",
     L"Number of rows for each input node matrix"},
    {L"INCOLS", 2, 15, 0x900, L"{_BLKSZ,_BLKSZ,_BLKSZ,_BLKSZ}",
     L"Number of columns for each input node matrix"},
    {L"SFRQSCL", 0, 15, 0x900, L"{1,1,1,1}", L"Sampling frequency scale"},
    {L"SSYMSCL", 0, 15, 0x900, L"{1,1,1,1}", L"Samples per symbol scale"},
    zol::blocks::matlab::CurrentFolder(),
    KParamDef::Terminator(),
};

// name, description, kind, data type, unit kind, link group, attributes
template <>
const KNodeDefRec Tables::s_nodes[] ZOL_INIT_ORDER(MATLAB4, Nodes) = {
    {L"MATLAB variable 'in1'", L"", 1, 0, 15, 0, 0},
    {L"MATLAB variable 'in2'", L"", 1, 0, 15, 0, 0},
    {L"MATLAB variable 'in3'", L"", 1, 0, 15, 0, 0},
    {L"MATLAB variable 'in4'", L"", 1, 0, 15, 0, 0},
    {L"MATLAB variable 'out5'", L"", 2, 0, 15, 0, 0},
    {L"MATLAB variable 'out6'", L"", 2, 0, 15, 0, 0},
    {L"MATLAB variable 'out7'", L"", 2, 0, 15, 0, 0},
    {L"MATLAB variable 'out8'", L"", 2, 0, 15, 0, 0},
    KNodeDefRec::Terminator(),
};
