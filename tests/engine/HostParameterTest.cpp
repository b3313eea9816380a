//===- HostParameterTest.cpp - Evaluated parameters as blocks read them ---===//
#include "engine/HostParameter.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>

#include "zol/IKParamDef.h"

namespace zol::engine {
namespace {

// Checks what a block gets when it reads an evaluated parameter as an integer, a real, a complex
// number or a text. Param takes the expression text and its value separately, so a test can pair
// them freely, and the getters then read by position and sweep point. A missing or undefined
// number reads as DBL_MAX or INT32_MAX, and the HRESULT tells whether the read itself was valid.
HostParameter Param(int32_t type, const std::string& expr, Value v,
                    std::vector<std::wstring> choices = {}) {
  HostParameter p(nullptr, "P", type, std::move(choices));
  p.Set(expr, std::move(v), false);
  return p;
}

// Out-of-range values give INT32_MAX on both sides: -3e9 does not become INT32_MIN. That is also
// what an undefined value reads as.
TEST(HostParameter, IntegersRoundHalfAwayFromZeroAndClamp) {
  struct Case {
    double value;
    int32_t expected;
  } cases[] = {{2.5, 3},         {-2.5, -3},        {2.4999, 2},
               {3e9, INT32_MAX}, {-3e9, INT32_MAX}, {2147483647.0, INT32_MAX}};
  for (const Case& c : cases) {
    HostParameter p = Param(ParamType::Integer, "x", Value::Real(c.value));
    int32_t v = 0;
    EXPECT_EQ(p.GetIntValue(0, 0, &v), S_OK);
    EXPECT_EQ(v, c.expected) << c.value;
  }
}

TEST(HostParameter, EmptyExpressionIsOneUndefinedValue) {
  HostParameter p = Param(ParamType::Real, "", Value::Undefined());
  int32_t n = 0;
  p.GetValueCount(&n);
  EXPECT_EQ(n, 1);
  // c[1] starts at 1.0 so that the 0.0 expected below proves the call wrote the imaginary part.
  double r = 0.0, c[2] = {0.0, 1.0};
  int32_t i = 0;
  EXPECT_EQ(p.GetRealValue(0, 0, &r), S_OK);
  EXPECT_EQ(r, DBL_MAX);
  EXPECT_EQ(p.GetComplexValue(0, 0, c), S_OK);
  EXPECT_EQ(c[0], DBL_MAX);
  EXPECT_EQ(c[1], 0.0);
  EXPECT_EQ(p.GetIntValue(0, 0, &i), S_OK);
  EXPECT_EQ(i, INT32_MAX);
}

TEST(HostParameter, VectorsByPositionAndOutOfRange) {
  HostParameter p = Param(ParamType::Expression, "{1, 2+3j}",
                          Value::Vector({1.0, {2.0, 3.0}}));
  int32_t n = 0, sweeps = 0;
  p.GetValueCount(&n);
  p.GetSweepCount(&sweeps);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(sweeps, 1);
  double c[2];
  EXPECT_EQ(p.GetComplexValue(1, 0, c), S_OK);
  EXPECT_EQ(c[0], 2.0);
  EXPECT_EQ(c[1], 3.0);
  double r = 0.0;
  EXPECT_EQ(p.GetRealValue(1, 0, &r), S_OK);
  EXPECT_EQ(r, 2.0);  // the real part
  // Position 2 is past the two elements. The call fails but still overwrites the 2.0 of the read
  // before with DBL_MAX.
  EXPECT_EQ(p.GetRealValue(2, 0, &r), E_FAIL);
  EXPECT_EQ(r, DBL_MAX);
  EXPECT_EQ(p.GetRealValue(0, 1, &r), E_FAIL);  // one sweep point only
  // An empty vector counts 0 values, while an empty expression counts 1.
  HostParameter empty = Param(ParamType::Expression, "{}", Value::Vector({}));
  empty.GetValueCount(&n);
  EXPECT_EQ(n, 0);
}

TEST(HostParameter, TextsAsTheBlocksReadThem) {
  const char* t = nullptr;
  HostParameter text = Param(ParamType::Expression, "\"r\"", Value::Text("r"));
  text.GetText(&t);
  EXPECT_STREQ(t, "r");
  double r = 0.0;
  EXPECT_EQ(text.GetRealValue(0, 0, &r), E_FAIL);

  HostParameter e = Param(ParamType::Enum, "1", Value::Real(1), {L"A", L"B"});
  e.GetText(&t);
  EXPECT_STREQ(t, "B");
  int32_t i = -1;
  e.GetIntValue(0, 0, &i);
  EXPECT_EQ(i, 1);

  // A numeric parameter gives its expression as written, not the evaluated 6.
  HostParameter num = Param(ParamType::Real, "2 * 3", Value::Real(6));
  num.GetText(&t);
  EXPECT_STREQ(t, "2 * 3");

  HostParameter file(nullptr, "F", ParamType::Expression, {});
  file.Set("data.txt", Value::Text("data.txt"), true);
  int32_t kind = -1;
  file.GetValueKind(&kind);
  EXPECT_EQ(kind, 3);
  file.GetText(&t);
  EXPECT_STREQ(t, "data.txt");
}

}  // namespace
}  // namespace zol::engine
