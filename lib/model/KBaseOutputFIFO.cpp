//===- KBaseOutputFIFO.cpp - An output written one sample at a time -*- C++
//-*-===//
#include "model/KBaseOutputFIFO.h"

#include <algorithm>

// Writes samples to the port in bulk, or one at a time when the port answers E_NOTIMPL. Reserve
// hands out room from the port or from m_reserveBuffer and remembers it in m_reserved, which
// Commit passes to Write. A failed Reserve leaves m_reserved null, so a Commit after it writes
// nothing and returns 0.
KBaseOutputFIFO::~KBaseOutputFIFO() = default;

bool KBaseOutputFIFO::Attach(KSystemModel* model, IKSysDataNode* dataNode) {
  if (!KOutputSysNode::Attach(model, dataNode)) return false;
  // A null data node is reported by the base and leaves no port.
  if (m_port) m_port->SetupFIFOBuffering();
  return true;
}

int32_t KBaseOutputFIFO::Write(const double* samples, int32_t count) {
  if (!m_port || !samples || count <= 0) return 0;
  int32_t taken = 0;
  const HRESULT hr = m_port->PutSamples(samples, count, &taken);
  if (hr != E_NOTIMPL) return hr >= 0 ? taken : 0;
  const int32_t width = ValuesPerSample() > 0 ? ValuesPerSample() : 1;
  taken = 0;
  for (int32_t i = 0; i < count; ++i)
    if (Write(static_cast<const void*>(samples + i * width))) ++taken;
  return taken;
}

double* KBaseOutputFIFO::Reserve(int32_t count) {
  m_reserved = nullptr;
  if (!m_port || count < 0) return nullptr;
  double* space = nullptr;
  const HRESULT hr = m_port->ReserveSamples(count, &space);
  if (hr != E_NOTIMPL) return m_reserved = hr >= 0 ? space : nullptr;
  const size_t width =
      static_cast<size_t>(ValuesPerSample() > 0 ? ValuesPerSample() : 1);
  const size_t values = static_cast<size_t>(count) * width;
  // At least one value is allocated, so that Reserve(0) also returns a non-null pointer here.
  if (m_reserveBuffer.size() < std::max<size_t>(values, 1))
    m_reserveBuffer.resize(std::max<size_t>(values, 1));
  return m_reserved = m_reserveBuffer.data();
}
