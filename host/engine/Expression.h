//===- Expression.h - Parameter expressions ---------------------*- C++ -*-===//
//
// Parameter values, system options and diagram variables are expression
// texts. The grammar, from lowest to highest precedence:
//
//   expr    := term (('+' | '-') term)*
//   term    := unary (('*' | '/') unary)*
//   unary   := ('-' | '+') unary | power
//   power   := primary ('^' unary)?          right associative
//   primary := number | number 'j' | 'j' | name | name '(' args ')'
//            | '"' text '"' | '{' [expr (',' expr)*] '}' | '(' expr ')'
//
// Numbers take exponents ("1e-3", "2.5E6"); a number followed directly by
// "j" (or "i") is imaginary ("3j"), "j" (or "i") alone is the imaginary
// unit, a constant rather than a name, so "1+j" and "2-3j" are complex.
// Arithmetic works element by element on vectors, a scalar operand being
// applied to every element. A quoted text doubles its
// quote to hold one ("say ""hi""" is: say "hi"). The empty text is the
// undefined value; arithmetic and functions of an undefined value give the
// undefined value.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <complex>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zol::engine {

/// The result of an expression.
struct Value {
  enum class Kind { Undefined, Number, Vector, Text };
  Kind kind = Kind::Undefined;
  /// Number: one element; Vector: any count (imaginary parts 0 for reals).
  std::vector<std::complex<double>> items;
  std::string text;

  static Value Undefined() { return {}; }
  static Value Real(double v);
  static Value Complex(std::complex<double> v);
  static Value Text(std::string t);
  static Value Vector(std::vector<std::complex<double>> v);

  bool IsUndefined() const { return kind == Kind::Undefined; }
  bool IsText() const { return kind == Kind::Text; }
  bool IsNumeric() const {
    return kind == Kind::Number || kind == Kind::Vector;
  }
  /// True when every element has imaginary part 0.
  bool IsReal() const;
  /// True when every element is a whole number.
  bool IsInteger() const;
  /// Number of values: elements of a vector, 1 for a number or text, 0
  /// for the undefined value.
  size_t Count() const;
  /// The written form, e.g. "3", "1+2j", "{1, 2}", "\"a\"".
  std::string ToString() const;
};

/// An expression that cannot be read or evaluated. `column` counts from 1
/// within the expression text (0 when the error has no position).
class ExpressionError : public std::runtime_error {
 public:
  ExpressionError(const std::string& message, int column)
      : std::runtime_error(message), m_column(column) {}
  int Column() const { return m_column; }

 private:
  int m_column;
};

/// Answers names: returns the value of `name` or nothing when the name is
/// unknown. It may itself evaluate expressions (variables defined by other
/// variables) and throw ExpressionError.
using NameLookup = std::function<std::optional<Value>(const std::string& name)>;

/// Evaluates `text`; throws ExpressionError.
Value Evaluate(const std::string& text, const NameLookup& lookup);

/// Checks that `text` reads as an expression without evaluating it; throws
/// ExpressionError. Returns the names it refers to (not the functions).
std::vector<std::string> Parse(const std::string& text);

/// Quotes `text` as an expression text literal.
std::string QuoteText(const std::string& text);

}  // namespace zol::engine
