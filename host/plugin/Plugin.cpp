//===- Plugin.cpp ---------------------------------------------------------===//
#include "plugin/Plugin.h"

#include <stdexcept>

#include "zol/platform/dynload.h"
#include "zol/platform/module.h"

namespace zol::host {

// Keeps the block library loaded for the lifetime of one object: construction loads it or throws,
// and an explicit unload or destruction lets it go.
std::string Plugin::DefaultPath() {
  return platform::FolderOf(platform::ExecutablePath()) + "/libzolblocks.so";
}

Plugin::Plugin(const std::string& path) : m_path(path) {
  m_handle = platform::LoadLibrary(path);
  if (!m_handle)
    throw std::runtime_error("cannot load the block library " + path + ": " +
                             platform::LastLoadError());
}

Plugin::~Plugin() { Unload(); }

void Plugin::Unload() {
  platform::FreeLibrary(m_handle);
  // Cleared so that the destructor, which unloads again, does not pass on the old handle.
  m_handle = nullptr;
}

}  // namespace zol::host
