//===- ComplexMathTest.cpp - The host's complex matrix inversion ----------===//
#include <gtest/gtest.h>

#include <complex>
#include <vector>

#include "factory/ele_fact/ComplexMath.h"

namespace {

using C = std::complex<double>;

/// A 1-based row table over owned storage, as matrices hand it over.
struct RowTable {
  // Row i points at its unused column 0, so element (i, j) lies at (i - 1) * n + j. For n = 3 the
  // last element is at 6 + 3 = 9, which is why storage needs n * n + 1 entries. A copy of the
  // table would still point into the storage of the original.
  explicit RowTable(int n) : n(n), storage(static_cast<size_t>(n * n + 1)), rows(n + 1) {
    rows[0] = storage.data();
    for (int i = 1; i <= n; ++i) rows[i] = storage.data() + (i - 1) * n;
  }
  C& at(int i, int j) { return rows[i][j]; }
  int n;
  std::vector<C> storage;
  std::vector<C*> rows;
};

TEST(ComplexMath, InverseTimesMatrixIsIdentity) {
  // Needs a row swap: the first pivot is 0.
  const C m[3][3] = {{C(0, 0), C(2, 1), C(1, 0)},
                     {C(1, -1), C(0, 3), C(2, 2)},
                     {C(4, 0), C(1, 1), C(0, -1)}};
  RowTable t(3);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) t.at(i + 1, j + 1) = m[i][j];
  ASSERT_TRUE(zol::factory::InvertComplexMatrix(t.rows.data(), 3));
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      C sum = 0;
      // The inverse has replaced the contents of t, so the product uses the untouched m, with
      // indices shifted from 0-based to 1-based.
      for (int k = 0; k < 3; ++k) sum += m[i][k] * t.at(k + 1, j + 1);
      EXPECT_NEAR(std::abs(sum - C(i == j ? 1.0 : 0.0)), 0.0, 1e-12) << i << j;
    }
}

TEST(ComplexMath, SingularMatrixIsRefusedAndKept) {
  RowTable t(2);
  t.at(1, 1) = C(1, 1);
  t.at(1, 2) = C(2, 2);
  t.at(2, 1) = C(2, 2);
  t.at(2, 2) = C(4, 4);  // row 2 = 2 · row 1
  EXPECT_FALSE(zol::factory::InvertComplexMatrix(t.rows.data(), 2));
  // Subtracting twice row 1 from row 2 would leave 0 here, so the old value shows that no
  // half-finished elimination was written back.
  EXPECT_EQ(t.at(2, 2), C(4, 4));
  EXPECT_FALSE(zol::factory::InvertComplexMatrix(nullptr, 2));
}

TEST(ComplexMath, OneByOne) {
  RowTable t(1);
  t.at(1, 1) = C(0, 2);
  ASSERT_TRUE(zol::factory::InvertComplexMatrix(t.rows.data(), 1));
  EXPECT_NEAR(std::abs(t.at(1, 1) - C(0, -0.5)), 0.0, 1e-15);
}

}  // namespace
