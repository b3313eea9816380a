//===- ModelError.h - The exceptions of the model core ----------*- C++ -*-===//
//
// Inside the library an error is a std::runtime_error carrying its message
// (the model error). No exception leaves a host call: the model's exception
// barrier turns it into E_FAIL plus a reported message.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <stdexcept>
#include <string>

/// Base of the library's own exception classes.
class TBaseException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// An evaluation error of a data-file parameter (table readers).
class TEvalError : public TBaseException {
 public:
  using TBaseException::TBaseException;
};

/// A fatal error: the barrier shows it in a box that may end the process.
class KFatalErrorExcept : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace zol::model {

/// Throws the model error with `text`.
[[noreturn]] inline void Throw(const std::string& text) {
  throw std::runtime_error(text);
}

}  // namespace zol::model
