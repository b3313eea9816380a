//===- Expression.cpp - Parameter expressions -----------------------------===//
#include "engine/Expression.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

namespace zol::engine {

// Real numbers are stored as complex ones with an imaginary part of exactly 0; IsReal and the
// real-only shortcuts below test for that.
Value Value::Real(double v) { return Complex({v, 0.0}); }
Value Value::Complex(std::complex<double> v) {
  Value r;
  r.kind = Kind::Number;
  // A Number holds exactly one item, which ToString and Elementwise rely on.
  r.items = {v};
  return r;
}
Value Value::Text(std::string t) {
  Value r;
  r.kind = Kind::Text;
  r.text = std::move(t);
  return r;
}
// A vector keeps its kind at any length, so {5} stays distinct from the number 5.
Value Value::Vector(std::vector<std::complex<double>> v) {
  Value r;
  r.kind = Kind::Vector;
  r.items = std::move(v);
  return r;
}

// The test is exact, so a tiny imaginary rounding residue makes a value complex. A vector must be
// real in every element, and an empty one passes.
bool Value::IsReal() const {
  if (!IsNumeric()) return false;
  for (const auto& c : items)
    if (c.imag() != 0.0) return false;
  return true;
}

bool Value::IsInteger() const {
  if (!IsReal()) return false;
  // The finiteness test is needed because the floor of infinity equals infinity and would count as
  // whole.
  for (const auto& c : items)
    if (!std::isfinite(c.real()) || std::floor(c.real()) != c.real())
      return false;
  return true;
}

// A text counts as one value whatever its length, and an empty vector gives 0 just as an undefined
// value does.
size_t Value::Count() const {
  switch (kind) {
    case Kind::Undefined:
      return 0;
    case Kind::Text:
      return 1;
    default:
      return items.size();
  }
}

namespace {

std::string NumberText(double v) {
  char buf[40];
  // Fifteen significant digits print 0.1 as "0.1" instead of exposing its binary rounding, at the
  // cost of the last bits of some values.
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

std::string ComplexText(std::complex<double> c) {
  if (c.imag() == 0.0) return NumberText(c.real());
  if (c.real() == 0.0) return NumberText(c.imag()) + "j";
  std::string im = NumberText(c.imag());
  // A negative part brings its own sign; others need the '+' as joiner: 2 and 3 give "2+3j", 2 and
  // -3 give "2-3j".
  if (im[0] != '-') im = "+" + im;
  return NumberText(c.real()) + im + "j";
}

}  // namespace

// The text is in the syntax the parser reads: a quoted text, a braced list, a "j" suffix. An
// undefined value becomes the empty text, which Evaluate turns back into undefined.
std::string Value::ToString() const {
  switch (kind) {
    case Kind::Undefined:
      return "";
    case Kind::Text:
      return QuoteText(text);
    case Kind::Number:
      return ComplexText(items[0]);
    case Kind::Vector: {
      std::string s = "{";
      for (size_t i = 0; i < items.size(); ++i)
        s += (i ? ", " : "") + ComplexText(items[i]);
      return s + "}";
    }
  }
  return "";
}

std::string QuoteText(const std::string& text) {
  std::string s = "\"";
  for (char c : text) {
    // A quote is escaped by doubling, the form Parser::Quoted undoes.
    if (c == '"') s += '"';
    s += c;
  }
  return s + "\"";
}

namespace {

using Cplx = std::complex<double>;

// One node type serves all operators: literal is used by Literal, name by Name and Call, and args
// by the rest and by Call. Each node owns its children and copies its strings, so a tree may
// outlive the parser.
struct Node {
  enum class Op {
    Literal,
    Name,
    Call,
    Vector,
    Neg,
    Chain,
    Add,
    Sub,
    Mul,
    Div,
    Pow
  };
  Op op = Op::Literal;
  int column = 0;  // 1-based position of the node's first character
  Value literal;
  std::string name;
  std::vector<std::unique_ptr<Node>> args;
  /// A Chain folds args from the left: args[i + 1] joins the result so far
  /// by steps[i]. Sums and products are kept flat so that a long chain of
  /// terms is neither built nor walked (nor destroyed) recursively.
  struct Step {
    Op op;
    int column;
  };
  // Holds one entry fewer than args. All steps of a chain are of one precedence, either sums or
  // products, because Join starts a new chain when that changes.
  std::vector<Step> steps;
};
using NodePtr = std::unique_ptr<Node>;

// Counts active DepthGuards, not brackets. A pair of parentheses passes through Expr, Unary and
// Primary and costs three, so 65 pairs around a number reach 198 and pass, while 66 reach 201 and
// fail. The limit bounds the recursion of the parser and so of the tree walks after it.
constexpr size_t kMaxDepth = 200;

// A recursive descent parser with one method per precedence level, from Expr (sums) through Term,
// Unary and Power to Primary. Errors leave as ExpressionError with the 1-based column of m_pos, so
// code that wants to blame an earlier character moves m_pos back first.
class Parser {
 public:
  explicit Parser(const std::string& text) : m_s(text) {}

  NodePtr ParseAll() {
    NodePtr n = Expr();
    SkipSpace();
    // A complete expression may be followed only by blanks: "2 3" parses the 2 and then fails at
    // the 3.
    if (m_pos < m_s.size()) Fail("unexpected '" + Rest() + "'");
    return n;
  }

 private:
  [[noreturn]] void Fail(const std::string& message) {
    throw ExpressionError(message, static_cast<int>(m_pos) + 1);
  }
  std::string Rest() const {
    // Twelve characters at most keep the message short; substr stops by itself at the end of the
    // text.
    std::string r = m_s.substr(m_pos, 12);
    return r;
  }
  void SkipSpace() {
    while (m_pos < m_s.size() &&
           std::isspace(static_cast<unsigned char>(m_s[m_pos])))
      ++m_pos;
  }
  bool Accept(char c) {
    // Blanks are consumed even when the character does not match, so a following Fail points at
    // the next real character.
    SkipSpace();
    if (m_pos < m_s.size() && m_s[m_pos] == c) {
      ++m_pos;
      return true;
    }
    return false;
  }
  NodePtr Make(Node::Op op, int column) {
    auto n = std::make_unique<Node>();
    n->op = op;
    n->column = column;
    return n;
  }
  NodePtr Binary(Node::Op op, int column, NodePtr a, NodePtr b) {
    NodePtr n = Make(op, column);
    n->args.push_back(std::move(a));
    n->args.push_back(std::move(b));
    return n;
  }
  // Scoped counter: the destructor takes the level back on every return path and when an exception
  // passes through.
  struct DepthGuard {
    explicit DepthGuard(Parser& p) : p(p) {
      if (++p.m_depth > kMaxDepth) p.Fail("expression nested too deeply");
    }
    ~DepthGuard() { --p.m_depth; }
    Parser& p;
  };

  /// Adds `next` to the chain that starts with `left`.
  /// (Folding left, a chain may continue the chain of its first operand.)
  NodePtr Join(NodePtr left, Node::Op op, int column, NodePtr next) {
    // The first step stands for the whole chain. In "2*3+4" the left side is a product chain, so
    // the '+' wraps it as the first operand of a new sum chain; in "1+2-3" the '-' simply extends
    // the existing one.
    if (left->op != Node::Op::Chain ||
        IsSum(left->steps.front().op) != IsSum(op)) {
      NodePtr chain = Make(Node::Op::Chain, left->column);
      chain->args.push_back(std::move(left));
      left = std::move(chain);
    }
    left->steps.push_back({op, column});
    left->args.push_back(std::move(next));
    return left;
  }
  static bool IsSum(Node::Op op) {
    return op == Node::Op::Add || op == Node::Op::Sub;
  }

  NodePtr Expr() {
    DepthGuard guard(*this);
    NodePtr left = Term();
    for (;;) {
      SkipSpace();
      // Taken after the blanks and before Accept, so it is the operator's own column, which later
      // marks errors such as a division by zero.
      int col = static_cast<int>(m_pos) + 1;
      if (Accept('+'))
        left = Join(std::move(left), Node::Op::Add, col, Term());
      else if (Accept('-'))
        left = Join(std::move(left), Node::Op::Sub, col, Term());
      else
        return left;
    }
  }
  NodePtr Term() {
    NodePtr left = Unary();
    for (;;) {
      SkipSpace();
      int col = static_cast<int>(m_pos) + 1;
      if (Accept('*'))
        left = Join(std::move(left), Node::Op::Mul, col, Unary());
      else if (Accept('/'))
        left = Join(std::move(left), Node::Op::Div, col, Unary());
      else
        return left;
    }
  }
  NodePtr Unary() {
    DepthGuard guard(*this);
    SkipSpace();
    int col = static_cast<int>(m_pos) + 1;
    if (Accept('-')) {
      NodePtr n = Make(Node::Op::Neg, col);
      // The operand is another Unary, which reaches Power, so the minus binds looser than '^':
      // "-2^2" is -(2^2) = -4. It still binds tighter than '*'.
      n->args.push_back(Unary());
      return n;
    }
    if (Accept('+')) return Unary();
    return Power();
  }
  NodePtr Power() {
    NodePtr base = Primary();
    SkipSpace();
    int col = static_cast<int>(m_pos) + 1;
    // The exponent is read as a Unary, which allows "2^-1" and makes powers group from the right:
    // "2^3^2" is 2^9 = 512.
    if (Accept('^'))
      return Binary(Node::Op::Pow, col, std::move(base), Unary());
    return base;
  }
  static bool NameStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
  }
  // A dot may appear inside a name but not start one, so "a.b" is a single name.
  static bool NameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
  }
  NodePtr Primary() {
    DepthGuard guard(*this);
    SkipSpace();
    int col = static_cast<int>(m_pos) + 1;
    if (m_pos >= m_s.size()) Fail("expression ends too early");
    char c = m_s[m_pos];
    // A dot starts a number only if a digit follows, as in ".5"; a lone dot ends in the error at
    // the bottom.
    if (std::isdigit(static_cast<unsigned char>(c)) ||
        (c == '.' && m_pos + 1 < m_s.size() &&
         std::isdigit(static_cast<unsigned char>(m_s[m_pos + 1]))))
      return Number(col);
    if (c == '"') return Quoted(col);
    if (c == '(') {
      ++m_pos;
      NodePtr n = Expr();
      if (!Accept(')')) Fail("')' expected");
      return n;
    }
    if (c == '{') {
      ++m_pos;
      NodePtr n = Make(Node::Op::Vector, col);
      // The closing brace is tried first so that "{}" gives an empty vector. After a comma another
      // element is required.
      if (!Accept('}')) {
        do {
          n->args.push_back(Expr());
        } while (Accept(','));
        if (!Accept('}')) Fail("'}' or ',' expected");
      }
      return n;
    }
    if (NameStart(c)) {
      size_t start = m_pos;
      while (m_pos < m_s.size() && NameChar(m_s[m_pos])) ++m_pos;
      std::string name = m_s.substr(start, m_pos - start);
      // Calls are recognised before the imaginary unit, so "j(1)" is a call of a function named j
      // and only a bare "j" or "i" is the constant.
      if (Accept('(')) {
        NodePtr n = Make(Node::Op::Call, col);
        n->name = name;
        if (!Accept(')')) {
          do {
            n->args.push_back(Expr());
          } while (Accept(','));
          if (!Accept(')')) Fail("')' or ',' expected");
        }
        return n;
      }
      NodePtr n = Make(Node::Op::Literal, col);
      if (name == "j" || name == "i") {
        // The imaginary unit is a constant, not a name a diagram defines.
        n->literal = Value::Complex({0.0, 1.0});
        return n;
      }
      n->op = Node::Op::Name;
      n->name = name;
      return n;
    }
    Fail(std::string("unexpected '") + c + "'");
  }
  NodePtr Number(int col) {
    const char* begin = m_s.c_str() + m_pos;
    char* end = nullptr;
    double v = std::strtod(begin, &end);
    // The length strtod consumed. The loop below judges those characters while m_pos is still at
    // the start, so its error points at the number's beginning.
    size_t len = static_cast<size_t>(end - begin);
    // strtod also reads hexadecimal and "inf"; only decimal forms are numbers.
    for (size_t i = 0; i < len; ++i) {
      char ch = begin[i];
      if (!(std::isdigit(static_cast<unsigned char>(ch)) || ch == '.' ||
            ch == 'e' || ch == 'E' || ch == '+' || ch == '-'))
        Fail("malformed number");
    }
    // "1e999" overflows to infinity and is refused here.
    if (std::isinf(v)) Fail("number out of range");
    m_pos += len;
    NodePtr n = Make(Node::Op::Literal, col);
    // The suffix counts only if no name character follows: "2j" is imaginary, while in "2jx" the j
    // is left for the check below to reject.
    if (m_pos < m_s.size() && (m_s[m_pos] == 'j' || m_s[m_pos] == 'i') &&
        !(m_pos + 1 < m_s.size() && NameChar(m_s[m_pos + 1]))) {
      ++m_pos;
      n->literal = Value::Complex({0.0, v});
    } else {
      n->literal = Value::Real(v);
    }
    // A letter directly after a number is an error, not a product: "2x" and "1e" both fail. m_pos
    // goes back because it has already moved past the digits.
    if (m_pos < m_s.size() && NameStart(m_s[m_pos])) {
      m_pos = static_cast<size_t>(col - 1);
      Fail("malformed number");
    }
    return n;
  }
  NodePtr Quoted(int col) {
    ++m_pos;
    std::string text;
    for (;;) {
      if (m_pos >= m_s.size()) {
        // The column reported is that of the opening quote, since the end of the text would not
        // show which quote is unmatched.
        m_pos = static_cast<size_t>(col - 1);
        Fail("text without closing quote");
      }
      char ch = m_s[m_pos++];
      if (ch == '"') {
        // Two quotes in a row add one to the text and reading goes on, so "a""b" yields a"b.
        if (m_pos < m_s.size() && m_s[m_pos] == '"') {
          text += '"';
          ++m_pos;
          continue;
        }
        break;
      }
      text += ch;
    }
    NodePtr n = Make(Node::Op::Literal, col);
    n->literal = Value::Text(std::move(text));
    return n;
  }

  // A reference, so the text must outlive the parser.
  const std::string& m_s;
  size_t m_pos = 0;
  size_t m_depth = 0;
};

// Names come out in the order they are written, with repeats. Function names and the imaginary
// unit are left out, but "pi" is listed because it is parsed as an ordinary name.
void CollectNames(const Node& n, std::vector<std::string>& out) {
  if (n.op == Node::Op::Name) out.push_back(n.name);
  for (const auto& a : n.args) CollectNames(*a, out);
}

[[noreturn]] void FailAt(const Node& n, const std::string& message) {
  throw ExpressionError(message, n.column);
}

// Gives access to the items after ruling out undefined values and texts. The reference points into
// `v`, which must stay alive while it is used.
const std::vector<Cplx>& Numbers(const Node& n, const Value& v,
                                 const char* what) {
  if (v.IsUndefined()) FailAt(n, std::string(what) + " of an undefined value");
  if (v.IsText()) FailAt(n, std::string(what) + " of a text");
  return v.items;
}

/// A result no parameter can hold is refused where it arises.
Value Finite(Value v, int at, const std::string& what) {
  // Both parts of each element are tested, so one bad element rejects a whole vector. NaN is
  // tested first and names the error when an element has both.
  for (const Cplx& c : v.items) {
    if (std::isnan(c.real()) || std::isnan(c.imag()))
      throw ExpressionError(what + " is not a number", at);
    if (std::isinf(c.real()) || std::isinf(c.imag()))
      throw ExpressionError(what + " is infinite", at);
  }
  return v;
}

/// `a` and `b` combined element by element; `at` is the operator's column
/// and `lhs`/`rhs` the operands' nodes, for messages.
template <class F>
Value Elementwise(int at, const Node& lhs, const Node& rhs, const Value& a,
                  const Value& b, const char* what, F f) {
  const auto& x = Numbers(lhs, a, what);
  const auto& y = Numbers(rhs, b, what);
  // A number is combined with every element of a vector: {1, 2, 3} * 2 gives {2, 4, 6}. Two
  // vectors must have equal length; a one-element vector is not stretched, so {5} + {1, 2} is an
  // error.
  bool vector = a.kind == Value::Kind::Vector || b.kind == Value::Kind::Vector;
  if (a.kind == Value::Kind::Vector && b.kind == Value::Kind::Vector &&
      x.size() != y.size())
    throw ExpressionError("vectors of " + std::to_string(x.size()) + " and " +
                              std::to_string(y.size()) + " values do not match",
                          at);
  size_t count = a.kind == Value::Kind::Vector ? x.size() : y.size();
  // Two numbers give one result, which is returned as a number and not as a vector of one.
  if (!vector) count = 1;
  std::vector<Cplx> r(count);
  for (size_t i = 0; i < count; ++i)
    r[i] = f(x.size() == 1 && a.kind != Value::Kind::Vector ? x[0] : x[i],
             y.size() == 1 && b.kind != Value::Kind::Vector ? y[0] : y[i]);
  if (vector) return Value::Vector(std::move(r));
  return Value::Complex(r[0]);
}

Cplx PowC(Cplx a, Cplx b) {
  // Real arithmetic is used where the result is real, which avoids the rounding residue a complex
  // power can leave: (-2)^3 is exactly -8. A negative base with a fractional exponent has no real
  // result in general and takes the complex branch.
  if (a.imag() == 0.0 && b.imag() == 0.0 &&
      (a.real() >= 0.0 || std::floor(b.real()) == b.real()))
    return {std::pow(a.real(), b.real()), 0.0};
  return std::pow(a, b);
}

using Fn1 = Cplx (*)(Cplx);

Cplx FnSqrt(Cplx c) {
  if (c.imag() == 0.0 && c.real() >= 0.0) return {std::sqrt(c.real()), 0.0};
  // A negative real gives a purely imaginary root, so sqrt(-4) is 2j with a real part of exactly
  // 0.
  if (c.imag() == 0.0) return {0.0, std::sqrt(-c.real())};
  return std::sqrt(c);
}
Cplx FnLog10(Cplx c) {
  // Only positive reals take the real path. A negative number gets a complex logarithm, and the
  // infinity that zero produces is refused by Finite in Eval.
  if (c.imag() == 0.0 && c.real() > 0.0) return {std::log10(c.real()), 0.0};
  return std::log10(c);
}
Cplx FnLog(Cplx c) {
  if (c.imag() == 0.0 && c.real() > 0.0) return {std::log(c.real()), 0.0};
  return std::log(c);
}
Cplx FnExp(Cplx c) { return std::exp(c); }
Cplx FnAbs(Cplx c) { return {std::abs(c), 0.0}; }
Cplx FnSin(Cplx c) { return std::sin(c); }
Cplx FnCos(Cplx c) { return std::cos(c); }
Cplx FnTan(Cplx c) { return std::tan(c); }
Cplx FnAtan(Cplx c) {
  if (c.imag() == 0.0) return {std::atan(c.real()), 0.0};
  return std::atan(c);
}
Cplx FnReal(Cplx c) { return {c.real(), 0.0}; }
Cplx FnImag(Cplx c) { return {c.imag(), 0.0}; }
Cplx FnAngle(Cplx c) { return {std::arg(c), 0.0}; }
Cplx FnConj(Cplx c) { return std::conj(c); }
// Rounding acts on the real and imaginary parts separately, here and in the next two functions.
Cplx FnFloor(Cplx c) { return {std::floor(c.real()), std::floor(c.imag())}; }
Cplx FnCeil(Cplx c) { return {std::ceil(c.real()), std::ceil(c.imag())}; }
// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
Cplx FnRound(Cplx c) { return {std::round(c.real()), std::round(c.imag())}; }
// The factor is 10 and the magnitude is used, so 100 gives 20. Zero gives minus infinity, which
// Finite then refuses.
Cplx FnDb(Cplx c) { return {10.0 * std::log10(std::abs(c)), 0.0}; }
// The reverse with factor 10, so 20 gives 100. The imaginary part is ignored.
Cplx FnDbToLin(Cplx c) { return {std::pow(10.0, c.real() / 10.0), 0.0}; }

// The table is built once, on first use. Every entry maps one number to one number; Eval applies
// it to each element of a vector. "log" and "ln" are both the natural logarithm.
const std::map<std::string, Fn1>& Functions() {
  static const std::map<std::string, Fn1> fns = {
      {"sqrt", FnSqrt},      {"log10", FnLog10}, {"log", FnLog},
      {"ln", FnLog},         {"exp", FnExp},     {"abs", FnAbs},
      {"sin", FnSin},        {"cos", FnCos},     {"tan", FnTan},
      {"atan", FnAtan},      {"real", FnReal},   {"imag", FnImag},
      {"angle", FnAngle},    {"conj", FnConj},   {"floor", FnFloor},
      {"ceil", FnCeil},      {"round", FnRound}, {"db", FnDb},
      {"dbtolin", FnDbToLin}};
  return fns;
}

/// One arithmetic operator at column `at` on the values of `lhs` and `rhs`.
Value Apply(Node::Op op, int at, const Node& lhs, const Node& rhs,
            const Value& a, const Value& b) {
  using Op = Node::Op;
  // An undefined operand (an empty value, an option not set) makes the
  // result undefined, so defaults such as "_BLKSZ*_SMPSYM" leave the block
  // to its own fallback.
  if (a.IsUndefined() || b.IsUndefined()) return Value::Undefined();
  Value r;
  switch (op) {
    case Op::Add:
      r = Elementwise(at, lhs, rhs, a, b, "sum",
                      [](Cplx x, Cplx y) { return x + y; });
      break;
    case Op::Sub:
      r = Elementwise(at, lhs, rhs, a, b, "difference",
                      [](Cplx x, Cplx y) { return x - y; });
      break;
    case Op::Mul:
      r = Elementwise(at, lhs, rhs, a, b, "product",
                      [](Cplx x, Cplx y) { return x * y; });
      break;
    case Op::Div:
      r = Elementwise(at, lhs, rhs, a, b, "quotient", [at](Cplx x, Cplx y) {
        // Tested first so that a zero divisor gets its own message instead of the general one from
        // Finite. One zero in a vector of divisors rejects the whole quotient.
        if (y == Cplx(0.0, 0.0)) throw ExpressionError("division by zero", at);
        if (x.imag() == 0.0 && y.imag() == 0.0)
          return Cplx(x.real() / y.real(), 0.0);
        return x / y;
      });
      break;
    // Pow is the one operator left for this branch.
    default:
      r = Elementwise(at, lhs, rhs, a, b, "power", PowC);
      break;
  }
  return Finite(std::move(r), at, "the result");
}

// Walks the tree and computes each node from its children. Names are resolved at this point, so
// one tree can give different values with different lookups.
Value Eval(const Node& n, const NameLookup& lookup) {
  using Op = Node::Op;
  switch (n.op) {
    case Op::Literal:
      return n.literal;
    case Op::Name: {
      // The lookup may be empty. It is asked before "pi", so a definition of that name takes
      // precedence over the constant. A name found with an undefined value is returned as
      // undefined and is not an unknown name.
      if (lookup) {
        if (std::optional<Value> v = lookup(n.name)) return *v;
      }
      if (n.name == "pi") return Value::Real(M_PI);
      FailAt(n, "unknown name '" + n.name + "'");
    }
    case Op::Call: {
      auto it = Functions().find(n.name);
      if (it == Functions().end())
        FailAt(n, "unknown function '" + n.name + "'");
      if (n.args.size() != 1) FailAt(n, n.name + "() takes one argument");
      Value a = Eval(*n.args[0], lookup);
      if (a.IsUndefined()) return a;
      const auto& x = Numbers(n, a, (n.name + "()").c_str());
      // A copy keeps the argument's kind and length, so abs({3+4j, -2}) gives the vector {5, 2}.
      // `x` still refers to `a`, so writing to `r` does not disturb the input.
      Value r = a;
      for (size_t i = 0; i < x.size(); ++i) r.items[i] = it->second(x[i]);
      return Finite(std::move(r), n.column, n.name + "()");
    }
    case Op::Vector: {
      std::vector<Cplx> items;
      for (const auto& arg : n.args) {
        Value v = Eval(*arg, lookup);
        // Unlike in arithmetic, an undefined element is an error here. Elements that are vectors
        // themselves are spliced in: {1, {2, 3}} becomes {1, 2, 3}.
        const auto& x = Numbers(*arg, v, "a vector element");
        items.insert(items.end(), x.begin(), x.end());
      }
      return Value::Vector(std::move(items));
    }
    case Op::Neg: {
      Value a = Eval(*n.args[0], lookup);
      if (a.IsUndefined()) return a;
      // Called only for its checks: a text has no items, so without this it would pass through
      // unchanged.
      Numbers(n, a, "negation");
      // -(x + 0j) stays on the real axis (no -0j for the branch cuts).
      for (auto& c : a.items)
        c = Cplx(-c.real(), c.imag() == 0.0 ? 0.0 : -c.imag());
      return a;
    }
    case Op::Chain: {
      // Folding from the left gives subtraction and division their usual meaning: 10-4-3 goes 10,
      // 6, 3. The right operand is evaluated even when the result so far is undefined, so an
      // unknown name in it is still reported.
      Value acc = Eval(*n.args[0], lookup);
      for (size_t i = 0; i < n.steps.size(); ++i) {
        Value b = Eval(*n.args[i + 1], lookup);
        acc = Apply(n.steps[i].op, n.steps[i].column, *n.args[i],
                    *n.args[i + 1], acc, b);
      }
      return acc;
    }
    case Op::Add:
    case Op::Sub:
    case Op::Mul:
    case Op::Div:
    case Op::Pow:
      return Apply(n.op, n.column, *n.args[0], *n.args[1],
                   Eval(*n.args[0], lookup), Eval(*n.args[1], lookup));
  }
  FailAt(n, "bad expression");
}

}  // namespace

Value Evaluate(const std::string& text, const NameLookup& lookup) {
  size_t first = text.find_first_not_of(" \t\r\n");
  // A blank text means "not set", whereas the parser would reject it as ending too early.
  if (first == std::string::npos) return Value::Undefined();
  // The whole text is parsed before anything is evaluated, so a syntax error is reported ahead of
  // any unknown name.
  NodePtr root = Parser(text).ParseAll();
  return Eval(*root, lookup);
}

// Checks the syntax and lists the names without evaluating. Unknown functions and wrong argument
// counts therefore pass here and show up only in Evaluate.
std::vector<std::string> Parse(const std::string& text) {
  std::vector<std::string> names;
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) return names;
  NodePtr root = Parser(text).ParseAll();
  CollectNames(*root, names);
  return names;
}

}  // namespace zol::engine
