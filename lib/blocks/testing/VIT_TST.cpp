//===- VIT_TST.cpp - Insert errors; per-pass step of TINSERR only ---------===//
#include "blocks/testing/TINSERR.h"
#include "registry/Catalogue.h"
#include "registry/KSysBlockEleRecord.h"

namespace zol::blocks {

/// TINSERR without its start-of-run step (the sweep point's start).
/// Nothing sets the error pattern, so it stays at its initial state (no
/// initial errors, no error rate): every sample, of any data type, passes
/// unchanged.
class VIT_TST : public TINSERR {
 protected:
  void OnInitParameters() override {}
};

}  // namespace zol::blocks
using zol::blocks::VIT_TST;

using Record = KSysBlockEleRecord<VIT_TST, 2>;
using Tables = KConcreteEleRecord<VIT_TST>;

static Record s_record ZOL_INIT_ORDER(VIT_TST, Record)(
    3, 3, L"PRE_RELEASE\\TESTONLY\\VIT_TST", L"basic_1_1@sys_block.SYF",
    L"Insert Errors", L"ZOL", 1, 0xC00, L"");

template <>
const KOpPointEntry Tables::s_opPoints[] = {KOpPointEntry::End()};

template <>
const int32_t Tables::s_infoId = 0;

// name, type, unit kind, attributes, default, description
template <>
const KParamDef Tables::s_params[] = {
    {L"ID", 4, 16, 0, L"A", L"Element ID"},
    {L"ERATE", 2, 15, 0x800, L"0", L"Samples per Error"},
    {L"IERR", 2, 15, 0x800, L"0", L"Initial Errors"},
    KParamDef::Terminator(),
};

// name, description, kind, data type, unit kind, link group, attributes
template <>
const KNodeDefRec Tables::s_nodes[] ZOL_INIT_ORDER(VIT_TST, Nodes) = {
    {L"Input", L"", 1, 0, 15, 1, 0},
    {L"Output", L"", 2, 0, 15, 1, 0},
    KNodeDefRec::Terminator(),
};
