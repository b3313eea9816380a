//===- GuardWindowBlock.cpp - Common ground of the guard testers ----------===//
#include "blocks/testing/GuardWindowBlock.h"

#include "blocks/testing/TestParams.h"
#include "model/KPropertySet.h"

namespace zol::blocks {

void GuardWindowBlock::ReadWindow() {
  m_past = GetParamInt(kPast, kNotGivenInt);
  m_present = GetParamInt(kPresent, kNotGivenInt);
  m_future = GetParamInt(kFuture, kNotGivenInt);
}

bool GuardWindowBlock::DoForward() {
  KPropertySet set;
  if (!MergeInputs(set, Resolver())) return false;
  ReadWindow();
  double scale = GetParamReal(kTimeScale, kNotGiven);
  if (scale == kNotGiven)
    scale = m_present < 1 ? m_past + m_future + 1.0
                          : static_cast<double>(m_past) + m_future + m_present;
  ResampleDataStream(scale);
  WriteOutputs(set);
  return true;
}

}  // namespace zol::blocks
