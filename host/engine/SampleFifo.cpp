//===- SampleFifo.cpp - Waiting samples of one input ----------------------===//
#include "engine/SampleFifo.h"

#include <algorithm>

namespace zol::engine {

// m_data holds samples [0, Size()) and, after them, storage not in use;
// m_next is the next sample (or block start) to become current. At least
// m_past samples are kept before the current one; the front is dropped once
// it is large enough to be worth moving, so a long run keeps its memory
// bounded by the limit. The storage only grows, so that a steady stream
// neither allocates nor fills memory once it has settled.

void SampleFifo::Configure(int width, int32_t pastGuard, int32_t futureGuard,
                           int32_t blockSize, size_t limit) {
  m_width = width < 1 ? 1 : width;
  m_past = std::max<int32_t>(pastGuard, 0);
  m_future = std::max<int32_t>(futureGuard, 0);
  m_blockSize = std::max<int32_t>(blockSize, 0);
  m_limit =
      std::max<size_t>(limit, static_cast<size_t>(m_blockSize + m_future) + 1);
  Reset();
}

void SampleFifo::Reset() {
  m_count = 0;
  Grow(static_cast<size_t>(m_past));
  std::fill(m_data.get(), m_data.get() + static_cast<size_t>(m_past) * m_width,
            0.0);
  m_count = static_cast<size_t>(m_past);
  m_reserved = 0;
  m_next = static_cast<size_t>(m_past);
  m_hasCurrent = false;
  m_current = 0;
  m_dropped = 0;
}

void SampleFifo::Grow(size_t count) {
  const size_t need = (m_count + count) * m_width;
  if (need <= m_stored) return;
  // At least double, so that growth stays amortised; the samples held move
  // over, the rest of the new storage is written before it is read.
  const size_t stored = std::max(need, 2 * m_stored);
  auto data = std::make_unique_for_overwrite<double[]>(stored);
  std::copy(m_data.get(), m_data.get() + m_count * m_width, data.get());
  m_data = std::move(data);
  m_stored = stored;
}

size_t SampleFifo::Append(const double* samples, size_t count) {
  size_t take = std::min(Room(), count);
  Compact();
  Grow(take);
  std::copy(samples, samples + take * m_width,
            m_data.get() + m_count * m_width);
  m_count += take;
  m_dropped += count - take;
  return take;
}

size_t SampleFifo::Take(double* out, size_t max) {
  size_t n = 0;
  const double* samples = View(max, &n);
  if (n > 0) std::copy(samples, samples + n * m_width, out);
  return n;
}

bool SampleFifo::BlockReady() const {
  return Waiting() >= static_cast<size_t>(m_blockSize + m_future);
}

bool SampleFifo::AdvanceBlock() {
  if (!BlockReady()) return false;
  m_current = m_next;
  m_next += static_cast<size_t>(m_blockSize);
  m_hasCurrent = true;
  return true;
}

const double* SampleFifo::Block() const {
  if (!m_hasCurrent) return nullptr;
  return m_data.get() + m_current * m_width;
}

void SampleFifo::Discard() {
  // The waiting samples go; the current sample and its past stay readable.
  m_count = m_next;
  m_reserved = 0;
}

void SampleFifo::Compact() {
  // Keep the current sample (or block) and its past guard.
  size_t keepFrom = m_hasCurrent ? m_current : m_next;
  keepFrom = keepFrom > static_cast<size_t>(m_past) ? keepFrom - m_past : 0;
  if (keepFrom < kCompactFrom || keepFrom * 2 < Size()) return;
  std::copy(m_data.get() + keepFrom * m_width,
            m_data.get() + m_count * m_width, m_data.get());
  m_count -= keepFrom;
  m_reserved = 0;
  m_next -= keepFrom;
  m_current -= m_hasCurrent ? keepFrom : 0;
}

}  // namespace zol::engine
