//===- text_parser_fuzz.cpp - Fuzz target: text data file parser ----------===//
//
// Parses the input, reads every column of every block through the column
// readers, and writes the result back through the text format.
//
//===----------------------------------------------------------------------===//
#include <complex>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "datafile/ColumnReaders.h"
#include "datafile/KDataColInfo.h"
#include "datafile/KSysDataFileWriterImpl.h"
#include "datafile/KTextDataFileParser.h"

// The input's length also picks the variant under test. An odd length is parsed under the name
// "fuzz.txt" and an even one under an empty name, while a length divisible by 3 is written back
// with 5.53 instead of 6.0. The parsed info feeds both the column readers and the writer; reading
// stops at 64 columns a block and writing at 64 rows, so that one large input cannot hold up the
// run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  KDataFileInfo info;
  KTextDataFileParser parser;
  std::string error, warnings;
  bool ok =
      parser.Parse(size % 2 ? "fuzz.txt" : "", in, info, error, &warnings);
  if (!ok && error.empty()) __builtin_trap();  // a failure must say why

  // This runs after a failed parse too, so blocks the parser left behind must still be readable.
  for (int32_t b = 0; b < info.BlockCount(); ++b) {
    KDataFileInfo::DataBlock* block = info.Block(b);
    for (int32_t c = 0; c < block->ColumnCount() && c < 64; ++c) {
      std::vector<double> re;
      std::vector<std::complex<double>> cx;
      std::string e;
      ReadRealColumn(block, c, DFU_Scalar, 1.0, re, e);
      ReadComplexColumns(block, c, DFU_Scalar, 1.0, cx, nullptr,
                         static_cast<int32_t>(c % 4), e);
      // A reader may return fewer values than the block has rows, but not more.
      if (static_cast<int32_t>(re.size()) > block->RowCount()) __builtin_trap();
    }
  }

  // Every block written back as text.
  std::ostringstream out;
  KTextDataFileWriterImpl writer(size % 3 ? 6.0 : 5.53);
  writer.Attach(nullptr, &out);
  ColumnFormatting formatting;
  for (int32_t b = 0; b < info.BlockCount(); ++b) {
    KDataFileInfo one;
    // The writer gets a fresh info whose current block is a copy of this one.
    one.CurrentBlock() = *info.Block(b);
    writer.WriteHeader(one);
    std::vector<double> row(
        static_cast<size_t>(one.CurrentBlock().ColumnCount()));
    for (int32_t r = 0; r < one.CurrentBlock().RowCount() && r < 64; ++r) {
      for (size_t c = 0; c < row.size(); ++c)
        one.CurrentBlock().GetValue(r, static_cast<int32_t>(c), &row[c]);
      writer.WriteData(row.data(), static_cast<int32_t>(row.size()), formatting,
                       one);
    }
  }
  writer.Detach();
  return 0;
}
