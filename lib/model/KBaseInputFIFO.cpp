//===- KBaseInputFIFO.cpp - An input read one sample at a time --*- C++ -*-===//
#include "model/KBaseInputFIFO.h"

// Takes waiting samples from the port in bulk, and falls back to single reads only when the port
// answers E_NOTIMPL; other failures give 0 samples. View lends the port's storage where it can,
// else it fills m_viewBuffer through Read. The next View may overwrite or move that buffer.
KBaseInputFIFO::~KBaseInputFIFO() = default;

bool KBaseInputFIFO::Attach(KSystemModel* model, IKSysDataNode* dataNode) {
  if (!KInputSysNode::Attach(model, dataNode)) return false;
  // A null data node is reported by the base and leaves no port.
  if (m_port) m_port->SetupFIFOBuffering(0, 0, 0);
  return true;
}

int32_t KBaseInputFIFO::Read(double* out, int32_t maxCount) {
  if (!m_port || !out || maxCount <= 0) return 0;
  int32_t count = 0;
  const HRESULT hr = m_port->ReadSamples(out, maxCount, &count);
  if (hr != E_NOTIMPL) return hr >= 0 ? count : 0;
  // Data types without a known width report 0 values; a stride of 1 keeps the output position
  // moving.
  const int32_t width = ValuesPerSample() > 0 ? ValuesPerSample() : 1;
  int32_t n = 0;
  while (n < maxCount && Read(static_cast<void*>(out + n * width))) ++n;
  return n;
}

int32_t KBaseInputFIFO::View(const double*& samples, int32_t maxCount) {
  samples = nullptr;
  if (!m_port || maxCount <= 0) return 0;
  int32_t count = 0;
  const HRESULT hr = m_port->ViewSamples(&samples, maxCount, &count);
  if (hr != E_NOTIMPL) {
    if (hr >= 0 && count > 0) return count;
    samples = nullptr;
    return 0;
  }
  const size_t width =
      static_cast<size_t>(ValuesPerSample() > 0 ? ValuesPerSample() : 1);
  // The buffer only grows, so repeated views of one size do not reallocate.
  if (m_viewBuffer.size() < static_cast<size_t>(maxCount) * width)
    m_viewBuffer.resize(static_cast<size_t>(maxCount) * width);
  count = Read(m_viewBuffer.data(), maxCount);
  if (count > 0) samples = m_viewBuffer.data();
  return count;
}
