//===- ExpressionTest.cpp - Parameter expressions -------------------------===//
#include "engine/Expression.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace zol::engine {
namespace {

// Checks the expression evaluator through Evaluate, Parse and QuoteText. Names plays the part of a
// diagram's variables and is passed to Evaluate as the lookup; an empty optional means the name is
// unknown and ends in an ExpressionError, while an undefined Value is a known name without a
// value. Results are compared mostly as ToString text, faults by message and 1-based column, and
// two tests stress deep nesting and long chains.
std::optional<Value> Names(const std::string& name) {
  static const std::map<std::string, Value> names = {
      {"_BLKSZ", Value::Real(100)}, {"_SMPSYM", Value::Real(8)},
      {"r", Value::Real(1000)},     {"v", Value::Vector({1.0, 2.0, 3.0})},
      {"t", Value::Text("abc")},
  };
  auto it = names.find(name);
  if (it == names.end()) return std::nullopt;
  return it->second;
}

struct ValueCase {
  const char* text;
  const char* expected;  // Value::ToString of the result
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.text; }

class ExpressionValues : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ExpressionValues, EvaluateTo) {
  EXPECT_EQ(Evaluate(GetParam().text, Names).ToString(), GetParam().expected)
      << GetParam().text;
}

// Power groups from the right and binds tighter than the sign: 2^3^2 is 2^9 = 512 and -2^2 is
// -(2^2). A vector inside braces is spliced in, so {v, 4} has four values. Inside a text a doubled
// quote stands for one.
INSTANTIATE_TEST_SUITE_P(
    Engine, ExpressionValues,
    ::testing::Values(
        ValueCase{"42", "42"}, ValueCase{"1e6", "1000000"},
        ValueCase{"2.5E-3", "0.0025"}, ValueCase{".5", "0.5"},
        ValueCase{"-3", "-3"}, ValueCase{"2^3^2", "512"},  // right assoc.
        ValueCase{"-2^2", "-4"}, ValueCase{"2*-3", "-6"},
        ValueCase{"(1+2)*3", "9"}, ValueCase{"1+2*3", "7"},
        ValueCase{"7/2", "3.5"}, ValueCase{"1+j", "1+1j"},
        ValueCase{"2-3j", "2-3j"}, ValueCase{"3j*2j", "-6"},
        ValueCase{"(1+j)/(1-j)", "1j"}, ValueCase{"_BLKSZ*_SMPSYM", "800"},
        ValueCase{"{1, 2, 3}", "{1, 2, 3}"}, ValueCase{"{}", "{}"},
        ValueCase{"{1, -2j}", "{1, -2j}"}, ValueCase{"2*v", "{2, 4, 6}"},
        ValueCase{"v+v", "{2, 4, 6}"}, ValueCase{"{v, 4}", "{1, 2, 3, 4}"},
        ValueCase{"\"r\"", "\"r\""},
        ValueCase{"\"say \"\"hi\"\"\"", "\"say \"\"hi\"\"\""},
        ValueCase{"t", "\"abc\""}, ValueCase{"sqrt(16)", "4"},
        ValueCase{"sqrt(-4)", "2j"}, ValueCase{"log10(r)", "3"},
        ValueCase{"exp(0)", "1"}, ValueCase{"round(pi*1000)", "3142"},
        ValueCase{"abs(3+4j)", "5"}, ValueCase{"10^(-30/10)", "0.001"},
        ValueCase{"", ""}, ValueCase{"   ", ""}));

TEST(Expression, EmptyTextIsUndefinedAndUndefinedPropagates) {
  EXPECT_TRUE(Evaluate("", Names).IsUndefined());
  EXPECT_TRUE(Evaluate(" \t", Names).IsUndefined());
  // _BLKSZ is known here but has no value; other names go on to Names.
  auto withUnset = [](const std::string& n) -> std::optional<Value> {
    if (n == "_BLKSZ") return Value::Undefined();
    return Names(n);
  };
  EXPECT_TRUE(Evaluate("_BLKSZ*_SMPSYM", withUnset).IsUndefined());
  EXPECT_TRUE(Evaluate("-sqrt(_BLKSZ)", withUnset).IsUndefined());
  // Arithmetic passes an undefined operand on, but a vector cannot hold one.
  EXPECT_THROW(Evaluate("{1, _BLKSZ}", withUnset), ExpressionError);
}

TEST(Expression, KindsOfResults) {
  EXPECT_TRUE(Evaluate("{1, 2}", Names).IsInteger());
  // One fractional value is enough to make the whole vector non-integer.
  EXPECT_FALSE(Evaluate("{1, 2.5}", Names).IsInteger());
  EXPECT_TRUE(Evaluate("2.5", Names).IsReal());
  EXPECT_FALSE(Evaluate("2j", Names).IsReal());
  EXPECT_EQ(Evaluate("{}", Names).Count(), 0u);
  EXPECT_EQ(Evaluate("v", Names).Count(), 3u);
}

struct ErrorCase {
  const char* text;
  const char* message;
  int column;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.text; }

class ExpressionErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ExpressionErrors, NameTheFaultAndItsColumn) {
  const ErrorCase& c = GetParam();
  try {
    Evaluate(c.text, Names);
    FAIL() << c.text << " evaluated";
  } catch (const ExpressionError& e) {
    EXPECT_EQ(std::string(e.what()), c.message) << c.text;
    EXPECT_EQ(e.Column(), c.column) << c.text;
  }
}

// A text that ends too early is reported one past its last character, so "1 +" gives 4. A division
// by zero or a length mismatch points at the operator, a text operand at the operand itself. In
// 2^2^2^2^2^2 evaluation starts at the right: 4, 16, 65536, and then 2^65536 overflows a double at
// the second operator, column 4.
INSTANTIATE_TEST_SUITE_P(
    Engine, ExpressionErrors,
    ::testing::Values(ErrorCase{"1 +", "expression ends too early", 4},
                      ErrorCase{"2 * (3 + 4", "')' expected", 11},
                      ErrorCase{"{1, 2", "'}' or ',' expected", 6},
                      ErrorCase{"1 2", "unexpected '2'", 3},
                      ErrorCase{"x + 1", "unknown name 'x'", 1},
                      ErrorCase{"1 + foo(2)", "unknown function 'foo'", 5},
                      ErrorCase{"sqrt(1, 2)", "sqrt() takes one argument", 1},
                      ErrorCase{"\"abc", "text without closing quote", 1},
                      ErrorCase{"1 / 0", "division by zero", 3},
                      ErrorCase{"t * 2", "product of a text", 1},
                      ErrorCase{"v + {1, 2}",
                                "vectors of 3 and 2 values do not match", 3},
                      ErrorCase{"2e", "malformed number", 1},
                      ErrorCase{"0x10", "malformed number", 1},
                      ErrorCase{"1 $ 2", "unexpected '$ 2'", 3},
                      ErrorCase{"1 + 1e400", "number out of range", 5},
                      ErrorCase{"2^2^2^2^2^2", "the result is infinite", 4},
                      ErrorCase{"{1, log(0)}", "log() is infinite", 5},
                      ErrorCase{"1 + 2 * 3 - t", "difference of a text", 13},
                      ErrorCase{"1 + v * {1, 2}",
                                "vectors of 3 and 2 values do not match", 7}));

TEST(Expression, DeepNestingIsAnErrorNotACrash) {
  // Unbounded recursion this deep could overflow the stack, so the evaluator has to stop at a
  // limit; a run of signs nests just as parentheses do.
  std::string deep(100000, '(');
  EXPECT_THROW(Evaluate(deep + "1", Names), ExpressionError);
  std::string minus(100000, '-');
  EXPECT_THROW(Evaluate(minus + "1", Names), ExpressionError);
}

TEST(Expression, LongOperatorChainsEvaluateWithoutRecursion) {
  // Chains of 50 000 terms, left to right as written.
  std::string sum = "1", product = "1", mixed = "0";
  for (int k = 0; k < 50000; ++k) {
    sum += "+1";
    product += "*1";
    // Each pair of steps adds 3 and takes 2 away, so 50000 steps leave 25000.
    mixed += k % 2 ? "-2" : "+3";
  }
  EXPECT_EQ(Evaluate(sum, Names).ToString(), "50001");
  EXPECT_EQ(Evaluate(product, Names).ToString(), "1");
  EXPECT_EQ(Evaluate(mixed, Names).ToString(), "25000");
  EXPECT_EQ(Parse(sum + "+x").size(), 1u);
  // Left to right, 8/2/2 is 4/2 = 2, where grouping from the right would give 8.
  EXPECT_EQ(Evaluate("8/2/2", Names).ToString(), "2");
  EXPECT_EQ(Evaluate("10-2-3", Names).ToString(), "5");
  EXPECT_EQ(Evaluate("2*3+4*5-6/2", Names).ToString(), "23");
  EXPECT_EQ(Evaluate("(1-2)-(3-4)*2", Names).ToString(), "1");
}

TEST(Expression, ParseListsTheNamesWithoutEvaluating) {
  // Names come in order of appearance, and the function name sqrt is not among them.
  EXPECT_EQ(Parse("a * sqrt(b) + {c, 1}"),
            (std::vector<std::string>{"a", "b", "c"}));
  // The imaginary unit is a constant; names merely starting with j are not.
  EXPECT_EQ(Parse("1+j"), std::vector<std::string>{});
  EXPECT_EQ(Parse("i*jx + 2j"), std::vector<std::string>{"jx"});
  EXPECT_THROW(Parse("a +"), ExpressionError);
}

TEST(Expression, QuoteTextRoundTrips) {
  // QuoteText has to escape the inner quotes, or the text would end at the first of them and the
  // rest be an error.
  std::string t = "a \"quoted\" word";
  EXPECT_EQ(Evaluate(QuoteText(t), Names).text, t);
}

}  // namespace
}  // namespace zol::engine
