//===- TINSERR.cpp - Insert errors into a real or digital stream ----------===//
#include "blocks/testing/TINSERR.h"

#include <algorithm>

#include "registry/Catalogue.h"
#include "registry/KSysBlockEleRecord.h"

using zol::blocks::TINSERR;

using Record = KSysBlockEleRecord<TINSERR, 2>;
using Tables = KConcreteEleRecord<TINSERR>;

static Record s_record ZOL_INIT_ORDER(TINSERR, Record)(
    3, 3, L"PRE_RELEASE\\TESTONLY\\TINSERR", L"basic_1_1@sys_block.SYF",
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
const KNodeDefRec Tables::s_nodes[] ZOL_INIT_ORDER(TINSERR, Nodes) = {
    {L"Input", L"", 1, 0, 15, 1, 0},
    {L"Output", L"", 2, 0, 15, 1, 0},
    KNodeDefRec::Terminator(),
};

namespace zol::blocks {

namespace {
constexpr int32_t kReal = 1;
constexpr int32_t kDigital = 2;
}  // namespace

void TINSERR::OnInitParameters() {
  m_dataType = m_input.DataType();
  if (m_dataType != kReal && m_dataType != kDigital)
    ThrowError("Must be digital or real signal");
  if (m_dataType == kDigital && !m_input.GetAlphabetSize(m_alphabetSize))
    m_alphabetSize = 2;
  m_samplesPerError = GetParamInt(kErrorRate, 0);
  m_initialErrors = GetParamInt(kInitialErrors, 0);
  if (m_samplesPerError < 0) m_samplesPerError = 0;
  if (m_initialErrors < 0) m_initialErrors = 0;
  m_count = 0;
  ScheduleNextError();
}

void TINSERR::ScheduleNextError() {
  // Periodic errors fall where (count - IERR) is a positive multiple of
  // ERATE: the first such count after both the samples already seen and
  // the initial errors.
  if (m_samplesPerError <= 0) {
    m_nextError = std::numeric_limits<int64_t>::max();
    return;
  }
  const int64_t from =
      m_count > m_initialErrors ? m_count - m_initialErrors : 0;
  m_nextError =
      m_initialErrors + (from / m_samplesPerError + 1) * m_samplesPerError;
}

void TINSERR::DisturbChunk(double* samples, int32_t n, int32_t width) {
  // Sample k of the chunk (from 0) has count m_count + 1 + k.
  const int64_t first = m_count + 1;
  const int64_t last = m_count + n;
  const int64_t initialEnd = last < m_initialErrors ? last : m_initialErrors;
  for (int64_t c = first; c <= initialEnd; ++c) {
    double& v = samples[(c - first) * width];
    v = Disturb(v);
  }
  for (; m_nextError <= last; m_nextError += m_samplesPerError) {
    double& v = samples[(m_nextError - first) * width];
    v = Disturb(v);
  }
  m_count = last;
}

bool TINSERR::OnSimulationPass() {
  // Whole chunks go from the input's storage straight into the room the
  // output gives, in one copy; only the first value of a sample is
  // disturbed (real and digital samples have one).
  const int32_t width = m_input.ValuesPerSample() > 1 ? 2 : 1;
  for (;;) {
    const double* in = nullptr;
    const int32_t n = m_input.View(in, kChunkSamples);
    if (n <= 0) break;
    double* out = m_output.Reserve(n);
    if (!out) break;
    std::copy(in, in + static_cast<size_t>(n) * width, out);
    DisturbChunk(out, n, width);
    m_output.Commit(n);  // a full output drops the rest
    if (n < kChunkSamples) break;
  }
  return true;
}

}  // namespace zol::blocks
