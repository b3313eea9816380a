//===- SampleFifo.h - Waiting samples of one input --------------*- C++ -*-===//
//
// Internal to the engine; owned by the run (see RunOwned.h).
//
//===----------------------------------------------------------------------===//
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace zol::engine {

/// Waiting samples of one input, with past and future guards. Samples are
/// `width` doubles. FIFO mode makes one sample current per Advance; block
/// mode one block of `blockSize` samples per AdvanceBlock.
class SampleFifo {
 public:
  void Configure(int width, int32_t pastGuard, int32_t futureGuard,
                 int32_t blockSize, size_t limit);
  void Reset();
  /// Appends `count` samples; returns how many were taken (the rest is
  /// dropped at the bound).
  size_t Append(const double* samples, size_t count);
  /// Appends one sample; the caller has checked Full().
  void AppendOne(const double* sample) {
    if (m_next > kCompactFrom) Compact();
    const size_t at = m_count * m_width;
    if (at + m_width > m_stored) Grow(1);
    m_data[at] = sample[0];
    if (m_width == 2) m_data[at + 1] = sample[1];
    ++m_count;
  }
  /// Room for `count` samples after the last one, where a writer puts the
  /// samples it then commits: valid until the next Reserve, Append,
  /// Discard or Reset (views of the waiting samples are valid until then
  /// too). Its contents are unspecified.
  double* Reserve(size_t count) {
    if (m_next > kCompactFrom) Compact();
    if ((m_count + count) * m_width > m_stored) Grow(count);
    m_reserved = count;
    m_reservedAt = m_count;
    return m_data.get() + m_count * m_width;
  }
  /// Takes the first `count` samples of the reserved room, up to the
  /// bound (the rest is dropped), and ends the reservation; returns how
  /// many were taken. Nothing when the reservation ended meanwhile.
  size_t Commit(size_t count) {
    if (m_reserved == 0 || m_reservedAt != m_count) {
      m_reserved = 0;
      return 0;
    }
    count = std::min(count, m_reserved);
    m_reserved = 0;
    const size_t take = std::min(Room(), count);
    m_count += take;
    m_dropped += count - take;
    return take;
  }
  /// `space` is the room of the reservation, which still holds.
  bool Holds(const double* space) const {
    return m_reserved > 0 && m_reservedAt == m_count &&
           space == m_data.get() + m_count * m_width;
  }
  bool Full() const { return Waiting() >= m_limit; }
  size_t Waiting() const { return Size() - m_next; }
  int32_t Available() const {
    const size_t w = Waiting(), f = static_cast<size_t>(m_future);
    return static_cast<int32_t>(std::min<size_t>(w > f ? w - f : 0, INT32_MAX));
  }
  /// Makes the oldest waiting sample current (inline: once per sample).
  bool Advance() {
    if (m_count - m_next < static_cast<size_t>(m_future) + 1) return false;
    m_current = m_next++;
    m_hasCurrent = true;
    return true;
  }
  /// Up to `max` samples as that many Advance calls would make them
  /// current, copied to `out`; returns how many.
  size_t Take(double* out, size_t max);
  /// As Take, but points at the samples in place (*count of them; null
  /// when none): valid until the next Append, Reserve or Discard.
  const double* View(size_t max, size_t* count) {
    const size_t n = std::min(static_cast<size_t>(Available()), max);
    *count = n;
    if (n == 0) return nullptr;
    const double* samples = m_data.get() + m_next * m_width;
    m_next += n;
    m_current = m_next - 1;
    m_hasCurrent = true;
    return samples;
  }
  /// Samples Append would take now before the bound.
  size_t Room() const { return Waiting() >= m_limit ? 0 : m_limit - Waiting(); }
  bool AdvanceBlock();
  bool BlockReady() const;
  /// The current sample, or null (Current(0) without the guard checks).
  const double* CurrentSample() const {
    return m_hasCurrent ? m_data.get() + m_current * m_width : nullptr;
  }
  /// The sample `offset` before the current one (negative: after), or null.
  const double* Current(int32_t offset) const {
    if (!m_hasCurrent || offset > m_past || -offset > m_future) return nullptr;
    size_t idx = m_current - static_cast<size_t>(static_cast<int64_t>(offset));
    if (idx >= m_count) return nullptr;
    return m_data.get() + idx * m_width;
  }
  const double* Block() const;
  void Discard();
  bool BlockMode() const { return m_blockSize > 0; }
  int Width() const { return m_width; }
  size_t Dropped() const { return m_dropped; }
  size_t Limit() const { return m_limit; }
  /// Samples the buffer holds room for.
  size_t Capacity() const {
    return m_stored / static_cast<size_t>(m_width);
  }

 private:
  size_t Size() const { return m_count; }
  /// Samples before the kept past that make moving the rest worth it.
  static constexpr size_t kCompactFrom = 4096;
  void Compact();
  /// Storage for `count` more samples after the last one.
  void Grow(size_t count);

  int m_width = 1;
  int32_t m_past = 0, m_future = 0, m_blockSize = 0;
  size_t m_limit = 1 << 20;
  /// Samples [0, m_count), then storage not in use (m_stored doubles in
  /// all, never filled before use).
  std::unique_ptr<double[]> m_data;
  size_t m_stored = 0;
  size_t m_count = 0;  // samples held (kept to spare a division)
  /// A reservation: `m_reserved` samples from sample m_reservedAt; it holds
  /// while m_reservedAt == m_count.
  size_t m_reserved = 0;
  size_t m_reservedAt = 0;
  size_t m_next = 0;   // the sample (or block start) Advance makes current
  bool m_hasCurrent = false;
  size_t m_current = 0;
  size_t m_dropped = 0;
};

}  // namespace zol::engine
