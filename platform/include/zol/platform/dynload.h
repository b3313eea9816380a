//===- dynload.h - Loading a library and binding entry points ---*- C++ -*-===//
#pragma once

#include <functional>
#include <string>

namespace zol::platform {

using LibraryHandle = void*;

/// Loads a shared library by file name or path; null on failure
/// (LastLoadError tells why). Loading the same file again returns the same
/// library.
LibraryHandle LoadLibrary(const std::string& nameOrPath);
void FreeLibrary(LibraryHandle lib);
std::string LastLoadError();

/// Binds an entry point: the plain name first, then the decorated form
/// "_name@N" with N the bytes of its arguments. Null when neither exists.
void* BindEntryPoint(LibraryHandle lib, const char* name, int argumentBytes);
/// The same order of names over any symbol lookup.
void* BindEntryPoint(const std::function<void*(const std::string&)>& lookup,
                     const char* name, int argumentBytes);
/// "_name@N".
std::string DecoratedName(const char* name, int argumentBytes);

/// Loads `name` as a host library is looked for: beside the running
/// program, then by name through the system's search, then, when the name
/// holds no ":" and $zoldir is set, from that folder; the working folder is
/// restored afterwards.
LibraryHandle LoadHostLibrary(const std::string& name);

}  // namespace zol::platform
