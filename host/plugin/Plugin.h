//===- Plugin.h - Loading the block library ---------------------*- C++ -*-===//
//
// Loading libzolblocks.so makes its records attach to the element factory;
// unloading it makes them remove themselves again, last first.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <string>

namespace zol::host {

class Plugin {
 public:
  /// The plug-in beside the running program.
  static std::string DefaultPath();

  /// Loads the library at `path`; throws std::runtime_error with the
  /// loader's reason when it cannot.
  explicit Plugin(const std::string& path = DefaultPath());
  ~Plugin();
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  /// Unloads now (also done by the destructor).
  void Unload();
  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
  void* m_handle = nullptr;
};

}  // namespace zol::host
