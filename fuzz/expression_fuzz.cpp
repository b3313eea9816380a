//===- expression_fuzz.cpp - Fuzz target: parameter expressions -----------===//
//
// Parses and evaluates the input as an expression, with names for each kind
// of value (number, complex, vector, text, undefined). A result or an
// ExpressionError comes out; a finite result is required.
//
//===----------------------------------------------------------------------===//
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/Expression.h"

using zol::engine::Value;

namespace {

std::optional<Value> Lookup(const std::string& name) {
  if (name == "r") return Value::Real(1000);
  if (name == "z") return Value::Complex({1.0, -2.0});
  if (name == "v") return Value::Vector({1.0, 2.0, 3.0});
  if (name == "t") return Value::Text("abc");
  if (name == "_BLKSZ") return Value::Undefined();
  return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  try {
    zol::engine::Parse(text);
  } catch (const zol::engine::ExpressionError& e) {
    if (e.Column() < 0 || static_cast<size_t>(e.Column()) > size + 1)
      __builtin_trap();  // the column lies in the text (or just past it)
  }
  try {
    Value v = zol::engine::Evaluate(text, Lookup);
    for (const auto& c : v.items)
      if (!std::isfinite(c.real()) || !std::isfinite(c.imag()))
        __builtin_trap();
    v.ToString();
  } catch (const zol::engine::ExpressionError&) {
  }
  return 0;
}
