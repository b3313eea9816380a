//===- HostDataFile.cpp - Data files of parameters as tables --------------===//
#include <fstream>

#include "datafile/KDataFileInfo.h"
#include "datafile/KTextDataFileParser.h"
#include "engine/RunState.h"

namespace zol::engine {

/// `path` taken from the project folder unless it is absolute; "\" is read
/// as "/".
std::string ResolveDataFilePath(const std::string& folder, std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  if (path.rfind("$PRJ", 0) == 0) {
    // The prefix is cut without asking for a separator, so "$PRJdata.txt" and "$PRJ/data.txt" both
    // give "data.txt".
    path = path.substr(4);
    // The slash left behind by the prefix has to go, or the next test would take the rest for an
    // absolute path and skip the folder.
    if (!path.empty() && path[0] == '/') path = path.substr(1);
  }
  if (!path.empty() && path[0] == '/') return path;
  if (folder.empty()) return path;
  return folder + (folder.back() == '/' ? "" : "/") + path;
}

// Turns the data file named by a parameter into a table object. The output is cleared first and
// set only after a successful parse, so every later failure leaves it null.
HRESULT HostElement::GetParamDataObject(IUnknown** out, int32_t index) {
  if (!out) return E_POINTER;
  *out = nullptr;
  auto& params = m_block.paramList.params;
  if (index < 0 || index >= static_cast<int32_t>(params.size())) return E_FAIL;
  HostParameter& p = *params[index];
  int32_t kind = 0;
  p.GetValueKind(&kind);
  // Only a parameter of value kind 3 is read as a file name; others fail without a message.
  if (kind != 3) return E_FAIL;
  const char* name = nullptr;
  p.GetText(&name);
  std::string path = ResolveDataFilePath(m_block.run.ProjectFolder(), name ? name : "");
  std::ifstream in(path);
  if (!in) {
    m_block.run.AddMessage(m_block.id, false,
                           "cannot open data file '" + path + "' of " + p.name);
    return E_FAIL;
  }
  auto* info = new KDataFileInfo();
  info->AddRef();  // the caller's reference
  KTextDataFileParser parser;
  std::string error, warning;
  if (!parser.Parse(path, in, *info, error, &warning)) {
    info->Release();
    m_block.run.AddMessage(m_block.id, false,
                           "data file '" + path + "' of " + p.name + ": " + error);
    return E_FAIL;
  }
  // A warning is reported but does not stop the table from being handed out.
  if (!warning.empty())
    m_block.run.AddMessage(m_block.id, true,
                           "data file '" + path + "': " + warning);
  *out = static_cast<IKTabularData*>(info);
  return S_OK;
}

}  // namespace zol::engine
