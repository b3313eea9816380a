//===- PluginFixture.h - The block library loaded for real ------*- C++ -*-===//
#pragma once

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "factory/ele_fact/ElementFactory.h"
#include "zol/platform/dynload.h"

namespace zol::test {

/// Loads build/bin/libzolblocks.so with dlopen; its records are the ones
/// that attached during the load, in registration order. Unloads in the
/// destructor (or on Unload()).
class LoadedPlugin {
 public:
  LoadedPlugin() {
    auto before = factory::Records();
    m_handle = platform::LoadLibrary(std::string(ZOL_BIN_DIR) + "/libzolblocks.so");
    if (!m_handle)
      throw std::runtime_error("cannot load plug-in: " + platform::LastLoadError());
    for (IKElementRecord* r : factory::Records())
      if (std::find(before.begin(), before.end(), r) == before.end())
        m_records.push_back(r);
  }
  ~LoadedPlugin() { Unload(); }
  LoadedPlugin(const LoadedPlugin&) = delete;
  LoadedPlugin& operator=(const LoadedPlugin&) = delete;

  const std::vector<IKElementRecord*>& Records() const { return m_records; }
  IKElementRecord* Find(const std::wstring& name) const {
    for (IKElementRecord* r : m_records) {
      const wchar_t* n = nullptr;
      r->GetName(&n);
      if (n && name == n) return r;
    }
    return nullptr;
  }
  void Unload() {
    if (m_handle) platform::FreeLibrary(m_handle);
    m_handle = nullptr;
    m_records.clear();
  }

 private:
  void* m_handle = nullptr;
  std::vector<IKElementRecord*> m_records;
};

}  // namespace zol::test
