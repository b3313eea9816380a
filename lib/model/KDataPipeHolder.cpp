//===- KDataPipeHolder.cpp - One host data pipe held by a block -----------===//
#include "model/KDataPipeHolder.h"

#include <cmath>
#include <cstring>
#include <string>

#include "model/KPropertySet.h"
#include "model/KSystemModel.h"
#include "model/ModelError.h"
#include "model/PropertyNames.h"
#include "registry/ZolAssert.h"
#include "zol/IKSysDataPipe.h"
#include "zol/IKSysSimulator.h"

// Keeps one counted reference to a host pipe and feeds the pipe named values. Ownership changes go
// through Reset, which the destructor and move assignment share, so a replaced pipe is released as
// the new one takes its place. OpenRegister fills an empty holder or restarts the pipe already
// held, and has to come before the writes unless a pipe was handed in.
KDataPipeHolder::~KDataPipeHolder() { Reset(); }

KDataPipeHolder::KDataPipeHolder(KDataPipeHolder&& other) noexcept
    : m_dataPipeInput(other.m_dataPipeInput) {
  // Emptying the source keeps its destructor from releasing the reference that now belongs here.
  other.m_dataPipeInput = nullptr;
}

KDataPipeHolder& KDataPipeHolder::operator=(KDataPipeHolder&& other) noexcept {
  // On self-assignment the code below would null the pointer without releasing it.
  if (this != &other) {
    Reset(other.m_dataPipeInput);
    other.m_dataPipeInput = nullptr;
  }
  return *this;
}

void KDataPipeHolder::Reset(IKSysDataPipe* pipe) {
  IKSysDataPipe* old = m_dataPipeInput;
  m_dataPipeInput = pipe;
  // Passing the pipe already held must not release it, since the holder goes on using it.
  if (old && old != pipe) old->Release();
}

void KDataPipeHolder::OpenRegister(KSystemModel& model, int32_t format) {
  if (!m_dataPipeInput) {
    std::string id = model.GetBlockName(1);
    IKSysDataPipe* pipe = nullptr;
    IKSysSimulator* simulator = model.GetSimulator();
    if (!simulator || simulator->OpenDataRegister(id.c_str(), 1, &pipe) < 0 ||
        !pipe) {
      // A pipe handed back along with a failure code is still released before the throw.
      if (pipe) pipe->Release();
      zol::model::Throw("Could not obtain data register '" + id);
    }
    m_dataPipeInput = pipe;
  }
  m_dataPipeInput->SetFormat(format);
  m_dataPipeInput->Begin();
}

void KDataPipeHolder::WriteValues(const char* name, const double* values,
                                  int32_t count) {
  if (!m_dataPipeInput) {
    ZOL_REPORT_PF("m_dataPipeInput != 0");
    return;
  }
  m_dataPipeInput->WriteNamed(name, values, count);
}

void KDataPipeHolder::WriteProperties(const KPropertySet& set) {
  for (const std::string& name : set.Names()) {
    const double* values = nullptr;
    int32_t count = 0;
    // Text properties have no values and are skipped.
    if (!set.GetValues(name.c_str(), &values, &count)) continue;
    WriteValues(name.c_str(), values, count);
    // The range test precedes the cast because converting a double outside int32 is undefined; 3.9
    // becomes 3.
    if (count == 1 && m_dataPipeInput &&
        std::strcmp(name.c_str(), zol::prop::kPType) == 0 &&
        std::isfinite(values[0]) && std::fabs(values[0]) < 2147483648.0)
      m_dataPipeInput->SetUnitKind(static_cast<int32_t>(values[0]));
  }
}
