//===- module.h - Module file names and the current folder ------*- C++ -*-===//
#pragma once

#include <string>

namespace zol::platform {

/// Full path of the running program ("" when it cannot be read).
std::string ExecutablePath();
/// Full path of the shared object or program that contains `address`.
std::string ModulePath(const void* address);
/// The process's working folder ("" when it cannot be read).
std::string CurrentFolder();
bool SetCurrentFolder(const std::string& folder);
/// Everything before the last "/" ("" without one).
std::string FolderOf(const std::string& path);

}  // namespace zol::platform
