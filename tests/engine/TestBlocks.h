//===- TestBlocks.h - Small blocks that exercise the engine -----*- C++ -*-===//
//
// Blocks on the model base, registered with the element factory when the
// test program starts, so that diagrams in the tests create them by name:
//
//   TSRC   source: VAL (values, cycled), BLKSZ samples per pass, RATE (Hz,
//          published as _TSTEP), STOPAT (passes after which it ends the run)
//   TGAIN  FIFO in, FIFO out: each sample times G
//   TADD   two FIFO inputs, one FIFO output; input B closes a feedback loop
//          and is primed with one zero sample per sweep point
//   TSINK  FIFO input; NSMP > 0 takes control of the sweep and asks for the
//          next one after NSMP samples; CODE at pass PASS sends SweepControl
//          CODE (or throws for CODE -1); register: row {count, sum}; prints
//          "<ID> read <n> samples" at Cleanup; IDLE 1 never reads; notes
//          "<ID>:label <LABEL>" at InitParameters (LABEL: text, default "-");
//          STOPSET > 0 sets the stop time there (SetStopTime) and says so,
//          STOPSET < 0 sets it to -STOPSET when the run starts
//   TSTOP  FIFO input; answers IKSimControlModel but takes no control;
//          ends the run (SweepControl 1) after NSMP samples; prints
//          "<ID> read <n> samples" at Cleanup
//   TMUTE  source publishing _TSTEP (1 ms) that never puts out a sample
//   TSTALL FIFO input; its forward step never completes (pending message
//          "waiting for Godot")
//
//===----------------------------------------------------------------------===//
#pragma once

#include <string>
#include <vector>

namespace zol::testblocks {

/// Calls seen by the blocks, in order ("K:Cleanup", ...), since Clear().
std::vector<std::string>& Calls();
void ClearCalls();

}  // namespace zol::testblocks
