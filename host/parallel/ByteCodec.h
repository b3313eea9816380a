//===- ByteCodec.h - Plain binary encoding of run records -------*- C++ -*-===//
//
// Little-endian integers, doubles as their 64 bits (so every value, NaN
// and infinities included, reads back exactly) and length-prefixed strings.
// A reader that runs past its data throws CodecError instead of reading
// garbage.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zol::parallel {

struct CodecError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class ByteWriter {
 public:
  void U64(uint64_t v) {
    for (int i = 0; i < 8; ++i) m_out.push_back(static_cast<char>(v >> 8 * i));
  }
  void I64(int64_t v) { U64(static_cast<uint64_t>(v)); }
  void F64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    U64(bits);
  }
  void Bool(bool v) { U64(v ? 1 : 0); }
  void Str(std::string_view s) {
    U64(s.size());
    m_out.append(s);
  }
  void F64s(const std::vector<double>& v) {
    U64(v.size());
    for (double x : v) F64(x);
  }
  const std::string& Bytes() const { return m_out; }
  std::string Take() { return std::move(m_out); }

 private:
  std::string m_out;
};

class ByteReader {
 public:
  explicit ByteReader(std::string_view in) : m_in(in) {}
  uint64_t U64() {
    Need(8);
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
      v |= static_cast<uint64_t>(static_cast<unsigned char>(m_in[m_at + i]))
           << 8 * i;
    m_at += 8;
    return v;
  }
  int64_t I64() { return static_cast<int64_t>(U64()); }
  double F64() {
    uint64_t bits = U64();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
  bool Bool() { return U64() != 0; }
  std::string Str() {
    uint64_t n = Count(1);
    std::string s(m_in.substr(m_at, n));
    m_at += n;
    return s;
  }
  std::vector<double> F64s() {
    std::vector<double> v(Count(8));
    for (double& x : v) x = F64();
    return v;
  }
  /// A count of items of at least `itemBytes` each that must still fit.
  uint64_t Count(uint64_t itemBytes) {
    uint64_t n = U64();
    if (itemBytes && n > (m_in.size() - m_at) / itemBytes)
      throw CodecError("record ends early");
    return n;
  }
  bool AtEnd() const { return m_at == m_in.size(); }

 private:
  void Need(size_t n) const {
    if (m_in.size() - m_at < n) throw CodecError("record ends early");
  }
  std::string_view m_in;
  size_t m_at = 0;
};

}  // namespace zol::parallel
