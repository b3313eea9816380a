//===- ModelTestBlocks.h - Small blocks on the model base -------*- C++ -*-===//
//
// Blocks registered by this test program so that the engine creates them
// by name. Each records what it saw under its block identifier.
//
//   MTSRC  block-buffered source: TSTEP (s, empty: follow downstream), N
//          samples per pass, START first value, TEXT a `_SRC` text, SPS
//          `_SMPSYM`, FREQ `_BSFRQ` (Hz), BPT `_BPTSTP`
//   MTFSRC the same with a FIFO output
//   MTSNK  FIFO sink: TSTEP asked for backward, THROWAT pass that throws
//   MTVSRC MTFSRC with a voltage output; MTTSNK MTSNK with a time input
//   MTMRG  inputs A, B; output Y = A + B (B may be missing); OPT resolver
//          options, TIMING choose the timing input, LOOP B is a loop input
//   MTGRD  input with one past and one future guard sample; FIFO mode
//          writes (past, current, future) per input sample, BLOCKS mode
//          (past, two samples, future) per block of two
//   MTPRB  pass-through probe: reads its parameters and system options,
//          scales its nodes (OSCL, ISCL), warns (WARN), throws (THROW),
//          reads TABLE (values or a data file) as real and complex tables
//   MTRF   pass-through that asks itself for its admittance matrix at 1 GHz
//          (TRANSP: transparent)
//   MTBAD  a node index beyond the record's node count
//
//===----------------------------------------------------------------------===//
#pragma once

#include <map>
#include <string>
#include <vector>

namespace modeltest {

struct Observed {
  std::vector<double> samples;
  std::map<std::string, double> numbers;  // forward properties seen
  std::map<std::string, std::string> texts;
  int passes = 0;
};

/// What each block saw, by block identifier; cleared by Reset.
std::map<std::string, Observed>& Observations();
void Reset();

}  // namespace modeltest
