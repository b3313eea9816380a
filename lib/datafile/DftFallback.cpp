//===- DftFallback.cpp - Forward DFT without the host ---------------------===//
#include "datafile/DftFallback.h"

#include <cmath>

namespace {

using Cx = std::complex<double>;

// In place, size a power of two; sign -1 forward, +1 inverse (unscaled).
void Radix2(std::vector<Cx>& a, int sign) {
  const size_t n = a.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const double ang = sign * 2.0 * M_PI / static_cast<double>(len);
    const Cx wl(std::cos(ang), std::sin(ang));
    for (size_t i = 0; i < n; i += len) {
      Cx w(1.0, 0.0);
      for (size_t k = 0; k < len / 2; ++k) {
        Cx u = a[i + k], v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        w *= wl;
      }
    }
  }
}

}  // namespace

void ForwardDft(std::vector<Cx>& x) {
  const size_t n = x.size();
  if (n <= 1) return;
  if ((n & (n - 1)) == 0) {
    Radix2(x, -1);
    return;
  }
  // Bluestein: X(k) = conj(w_k) sum_m x(m) conj(w_m) w_(k-m), w_m =
  // exp(j pi m^2 / N), as a convolution of power-of-two length.
  size_t m = 1;
  while (m < 2 * n - 1) m <<= 1;
  std::vector<Cx> chirp(n);
  for (size_t k = 0; k < n; ++k) {
    // k^2 mod 2N keeps the angle exact for large k.
    const unsigned long long k2 =
        (static_cast<unsigned long long>(k) * k) % (2ull * n);
    const double ang = M_PI * static_cast<double>(k2) / static_cast<double>(n);
    chirp[k] = Cx(std::cos(ang), std::sin(ang));
  }
  std::vector<Cx> a(m), b(m);
  for (size_t k = 0; k < n; ++k) a[k] = x[k] * std::conj(chirp[k]);
  b[0] = chirp[0];
  for (size_t k = 1; k < n; ++k) b[k] = b[m - k] = chirp[k];
  Radix2(a, -1);
  Radix2(b, -1);
  for (size_t k = 0; k < m; ++k) a[k] *= b[k];
  Radix2(a, +1);
  for (size_t k = 0; k < n; ++k)
    x[k] = a[k] * std::conj(chirp[k]) / static_cast<double>(m);
}
