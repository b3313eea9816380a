//===- SRC_D.cpp - Digital symbols from a vector or data file -------------===//
//
// Replays VAL (whole numbers 0 ... M-1, from a vector or column COL of a
// data file) cyclically on a digital output, and writes every block to the
// data queue of each subscribed meter ("_QUE.DSRC"), so meters compare
// what they receive with the pattern. M is ALPHSZ, or one more than the
// largest value (at least 2).
//
//===----------------------------------------------------------------------===//
#include <cmath>
#include <utility>
#include <vector>

#include "blocks/sources/DataSourceBase.h"
#include "model/KPropertySet.h"
#include "model/KSysQueuePublisher.h"
#include "model/PropertyNames.h"
#include "registry/Catalogue.h"
#include "registry/KSysBlockEleRecord.h"

namespace zol::blocks {

class SRC_D : public DataSourceBase {
 public:
  enum Param : int32_t {
    kId,
    kVal,
    kCol,
    kAlphabetSize,
    kRate,
    kFrameSize,
    kBlockSize
  };

  SRC_D() : DataSourceBase("SRC_D", 1, kBlockSize) {}

 protected:
  bool OnForwardProperties(KPropertySet& set) override;
  bool OnBackwardProperties(KPropertySet& set) override {
    const bool source = DataSourceBase::OnBackwardProperties(set);
    const bool queue = m_publisher.PublishBackward(*this, set);
    return source && queue;
  }
  void FilledBlock(const double* block, int32_t samples) override {
    m_publisher.Write(block, samples);
  }

 private:
  KSysQueuePublisher m_publisher{zol::prop::kQueDSrc};
};

}  // namespace zol::blocks
using zol::blocks::SRC_D;

using Record = KSysBlockEleRecord<SRC_D, 1>;
using Tables = KConcreteEleRecord<SRC_D>;

static Record s_record ZOL_INIT_ORDER(SRC_D, Record)(7, 3, L"Sources\\SRC_D",
                                                     L"SRC_D@sys_block.syf",
                                                     L"Digital Source", L"ZOL",
                                                     1, 0x440, L"TDF");

template <>
const KOpPointEntry Tables::s_opPoints[] = {KOpPointEntry::End()};

template <>
const int32_t Tables::s_infoId = 7209;

// name, type, unit kind, attributes, default, description
template <>
const KParamDef Tables::s_params[] = {
    {L"ID", 4, 16, 0, L"A", L"Element ID"},
    {L"VAL", 3, 15, 0x2800, L"1",
     L"Values to output (vectors and data files okay)"},
    {L"COL", 2, 15, 0x800, L"1", L"Data file column to use"},
    {L"ALPHSZ", 2, 15, 0x820, L"",
     L"Alphabet size\nIf empty alphabet size is calculated as 1 + max. value "
     L"in VAL"},
    {L"RATE", 0, 15, 0x820, L"", L"Symbol rate"},
    {L"FRMSZ", 2, 15, 0x920, L"",
     L"Frame size\nIf empty the frame size is undefined"},
    {L"BLKSZ", 2, 15, 0x900, L"_BLKSZ", L"Symbols per pass"},
    KParamDef::Terminator(),
};

// name, description, kind, data type, unit kind, link group, attributes
template <>
const KNodeDefRec Tables::s_nodes[] ZOL_INIT_ORDER(SRC_D, Nodes) = {
    {L"Output", L"", 2, 2, 15, 0, 0},
    KNodeDefRec::Terminator(),
};

namespace zol::blocks {

using zol::model::kUndefined;
using zol::model::kUndefinedInt;

bool SRC_D::OnForwardProperties(KPropertySet& set) {
  const int32_t alphabet = GetParamInt(kAlphabetSize, kUndefinedInt);
  const bool alphabetGiven = alphabet != kUndefinedInt;
  if (alphabetGiven && alphabet < 2) ThrowError("ALPHSZ must be >= 2");

  const DataFile file = OpenDataFile();
  double rate = GetParamReal(kRate, kUndefined);
  if (file) rate = DefaultRate(file, rate);
  if (!SetSourceRate(m_output, rate, true, nullptr, kUndefined))
    ThrowError("RATE must be > 0.0");

  std::vector<double> table;
  int32_t rows = 0, columns = 0;
  ReadTable(file, table, rows, columns);
  if (rows < 1 || columns < 1) ThrowError("VAL must not be empty");
  const int32_t col = GetParamInt(kCol, 1);
  if (col < 1 || col > columns)
    ThrowError("COL must be >=1 and <= number of columns(=%d).", columns);
  std::vector<double> values(static_cast<size_t>(rows));
  double largest = 1.0;
  for (int32_t r = 0; r < rows; ++r) {
    const double v = table[static_cast<size_t>(r) * columns + (col - 1)];
    if (!(std::floor(v) == v)) ThrowError("VAL may contain only whole numbers");
    if (v < 0.0) ThrowError("Values in VAL must be >= 0");
    if (alphabetGiven && v >= alphabet)
      ThrowError("Values in VAL must be < %d", alphabet);
    if (v > largest) largest = v;
    values[r] = v;
  }

  // Beyond 2^31 - 1 symbols the alphabet does not fit; SetAlphabetSize
  // refuses it with its own message.
  const int32_t m = alphabetGiven            ? alphabet
                    : largest < 2147483647.0 ? static_cast<int32_t>(largest) + 1
                                             : 0;
  m_output.SetAlphabetSize(m);
  const int32_t frame = GetParamInt(kFrameSize, kUndefinedInt);
  if (frame != kUndefinedInt) {
    if (m == 2) m_output.SetProperty("_BFRM", frame);
    m_output.SetProperty(zol::prop::kFrmSz, frame);
  }
  m_output.SetProperty(zol::prop::kPatLen, static_cast<double>(rows));
  SetValues(std::move(values));
  return m_publisher.PublishForward(*this, set);
}

}  // namespace zol::blocks
