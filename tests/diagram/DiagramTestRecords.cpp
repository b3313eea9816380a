//===- DiagramTestRecords.cpp - Records the loader tests check against ----===//
//
// Only the tables matter to the loader; the blocks are never created.
//
//   DSRC  output "Output" (real)             params ID, AMPL (real), N (int)
//   DCPX  output "Output" (complex)          params ID
//   DFLT  "Input" -> "Output" (not fixed)     params ID, MODE (enum), FILE
//   DSNK  input "Input" (real), "Aux" (any)   params ID, NAME (text), LABEL
//                                            (text, default "-")
//
//===----------------------------------------------------------------------===//
#include "registry/KSysBlockEleRecord.h"

namespace {
// Defines parameter and node tables for four block types and creates one static record object for
// each, which makes the types known before the tests run. The classes stay incomplete, since they
// serve only as template arguments that keep the tables apart. Each type gets its tables as
// explicit specializations first and its object last. The order of entries matters: the loader
// tests check parameters and nodes by index and quote the lists in error messages.
class DSRC;
class DCPX;
class DFLT;
class DSNK;

// The index of a text is its value, so Slow reads as 1. The MODE entry below states the length, 2,
// beside the array.
const wchar_t* const kModes[] = {L"Fast", L"Slow"};
}  // namespace

// Gives a type an s_opPoints table with only its end mark and an s_infoId of 0. It must be used at
// file scope, since these explicit specializations may not stand inside the unnamed namespace.
#define ZOL_NO_OPS(T)                                              \
  template <>                                                      \
  const KOpPointEntry                                              \
      KConcreteEleRecord<T, BlockClass::Pending>::s_opPoints[] = { \
          KOpPointEntry::End()};                                   \
  template <>                                                      \
  const int32_t KConcreteEleRecord<T, BlockClass::Pending>::s_infoId = 0;

template <>
const KParamDef KConcreteEleRecord<DSRC, BlockClass::Pending>::s_params[] = {
    {L"ID", 4, 16, 0, L"S", L"Element ID"},
    {L"AMPL", 0, 15, 0, L"1", L"Amplitude"},
    {L"N", 2, 15, 0, L"_BLKSZ*_SMPSYM", L"Samples per pass"},
    KParamDef::Terminator(),
};
template <>
const KNodeDefRec KConcreteEleRecord<DSRC, BlockClass::Pending>::s_nodes[] = {
    {L"Output", L"", 2, 1, 15, 0, 0},
    KNodeDefRec::Terminator(),
};
ZOL_NO_OPS(DSRC)

template <>
const KParamDef KConcreteEleRecord<DCPX, BlockClass::Pending>::s_params[] = {
    {L"ID", 4, 16, 0, L"C", L"Element ID"},
    KParamDef::Terminator(),
};
// The 3 marks complex data where DSRC has 1 for real, the mismatch behind the IncompatibleTypes
// case.
template <>
const KNodeDefRec KConcreteEleRecord<DCPX, BlockClass::Pending>::s_nodes[] = {
    {L"Output", L"", 2, 3, 15, 0, 0},
    KNodeDefRec::Terminator(),
};
ZOL_NO_OPS(DCPX)

template <>
const KParamDef KConcreteEleRecord<DFLT, BlockClass::Pending>::s_params[] = {
    {L"ID", 4, 16, 0, L"F", L"Element ID"},
    {L"MODE", 8, 15, 0, L"0", L"Mode", 2, kModes},
    {L"FILE", 3, 15, 0x2800, L"", L"Values or a data file"},
    KParamDef::Terminator(),
};
template <>
const KNodeDefRec KConcreteEleRecord<DFLT, BlockClass::Pending>::s_nodes[] = {
    {L"Input", L"", 1, 0, 15, 0, 0},
    {L"Output", L"", 2, 0, 15, 0, 0},
    KNodeDefRec::Terminator(),
};
ZOL_NO_OPS(DFLT)

template <>
const KParamDef KConcreteEleRecord<DSNK, BlockClass::Pending>::s_params[] = {
    {L"ID", 4, 16, 0, L"K", L"Element ID"},
    {L"NAME", 3, 15, 0, L"\"x\"", L"A text"},
    {L"LABEL", 3, 15, 0, L"-", L"A text whose default is no expression"},
    KParamDef::Terminator(),
};
template <>
const KNodeDefRec KConcreteEleRecord<DSNK, BlockClass::Pending>::s_nodes[] = {
    {L"Input", L"", 1, 1, 15, 0, 0},
    {L"Aux", L"", 1, 0, 15, 0, 0},
    KNodeDefRec::Terminator(),
};
ZOL_NO_OPS(DSNK)

namespace {
// The objects stand after the tables so that these are initialized first. In all four, the number
// in the template arguments equals the count of nodes and the first constructor argument the count
// of parameters, here 1 and 3.
KSysBlockEleRecord<DSRC, 1, BlockClass::Pending> s_src(3, 0, L"TEST\\DSRC", L"",
                                                       L"", L"ZOL", 1, 0, L"");
KSysBlockEleRecord<DCPX, 1, BlockClass::Pending> s_cpx(1, 0, L"TEST\\DCPX", L"",
                                                       L"", L"ZOL", 1, 0, L"");
KSysBlockEleRecord<DFLT, 2, BlockClass::Pending> s_flt(3, 0, L"TEST\\DFLT", L"",
                                                       L"", L"ZOL", 1, 0, L"");
KSysBlockEleRecord<DSNK, 2, BlockClass::Pending> s_snk(3, 0, L"TEST\\DSNK", L"",
                                                       L"", L"ZOL", 1, 0, L"");
}  // namespace
