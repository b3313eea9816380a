//===- KBaseOutputBlock.cpp - An output written a block per pass -*- C++
//-*-===//
#include "model/KBaseOutputBlock.h"

#include "model/ModelError.h"

// Asks the port for block buffering and turns both a missing port and a nonzero answer into a
// model error, so it must follow Attach.
KBaseOutputBlock::~KBaseOutputBlock() = default;

void KBaseOutputBlock::SetupBlockBuffering(int32_t samplesPerPass,
                                           int32_t pastGuard,
                                           int32_t futureGuard) {
  if (!m_port ||
      m_port->SetupBlockBuffering(samplesPerPass, pastGuard, futureGuard) != 0)
    zol::model::Throw("Could not setup block buffering for output node");
}
