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
  // Locals: the members belong to the run, which a propagation after its
  // start must not change.
  const double past = GetParamInt(kPast, kNotGivenInt);
  const double present = GetParamInt(kPresent, kNotGivenInt);
  const double future = GetParamInt(kFuture, kNotGivenInt);
  double scale = GetParamReal(kTimeScale, kNotGiven);
  if (scale == kNotGiven)
    scale = present < 1 ? past + future + 1.0 : past + future + present;
  ResampleDataStream(scale);
  WriteOutputs(set);
  return true;
}

}  // namespace zol::blocks
