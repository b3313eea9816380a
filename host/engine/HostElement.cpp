//===- HostElement.cpp - The schematic element of a block -----------------===//
#include <fstream>

#include "datafile/KDataFileInfo.h"
#include "datafile/KTextDataFileParser.h"
#include "engine/RunState.h"
#include "zol/platform/text.h"

namespace zol::engine {

// All five ids get the same pointer, cast to IKSysElement3.
HRESULT HostElement::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IKSysElement ||
      iid == IID_IKSysElement2 || iid == IID_IKSysParamDataElement ||
      iid == IID_IKSysElement3) {
    *out = static_cast<IKSysElement3*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT HostElement::GetName(const char** name) {
  if (!name) return E_POINTER;
  *name = m_block.id.c_str();
  return S_OK;
}

// A null text is still reported, as an empty message.
HRESULT HostElement::Warning(const wchar_t* text) {
  m_block.run.AddMessage(m_block.id, true, text ? platform::ToUtf8(text) : "");
  return S_OK;
}

// Records the text as the block's last error as well as in the run's messages. The call returns
// S_OK even when fatal, so the model's code runs on after it.
HRESULT HostElement::Error(const wchar_t* text, int32_t fatal) {
  std::string t = text ? platform::ToUtf8(text) : "";
  m_block.lastError = t;
  m_block.run.AddMessage(m_block.id, false, t);
  // After a fatal error the run ends with the current pass.
  if (fatal) m_block.run.SweepControl(m_block.simModel, SweepCode::Stop);
  return S_OK;
}

HRESULT HostElement::GetIntValue(const char* name, int32_t* value) {
  if (!name || !value) return E_POINTER;
  // The name is made a std::string so that the characters are compared, not the pointers. This is
  // the only name known here.
  if (std::string(name) == "ModVersion") {
    *value = 0;
    return S_OK;
  }
  return E_FAIL;
}

// Kind 1 is a warning and every other kind an error. The error is passed on as not fatal, so a
// message sent this way never stops the run.
HRESULT HostElement::Message(int32_t kind, int32_t, const wchar_t* text) {
  if (kind == 1) return Warning(text);
  return Error(text, 0);
}

// Opens and parses the file anew on each call, so two calls for one parameter give two separate
// objects, each with a reference the caller must release.
HRESULT HostElement::GetParamDataObject(IUnknown** out, int32_t index) {
  if (!out) return E_POINTER;
  *out = nullptr;
  auto& params = m_block.paramList.params;
  if (index < 0 || index >= static_cast<int32_t>(params.size())) return E_FAIL;
  HostParameter& p = *params[index];
  int32_t kind = 0;
  p.GetValueKind(&kind);
  // This test comes before GetText so that a value of another kind is not taken for a path.
  if (kind != 3) return E_FAIL;
  const char* name = nullptr;
  p.GetText(&name);
  std::string path =
      ResolveDataFilePath(m_block.run.ProjectFolder(), name ? name : "");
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
    // On a parse error the reference taken above is given back here, as the caller receives no
    // object to release.
    info->Release();
    m_block.run.AddMessage(
        m_block.id, false,
        "data file '" + path + "' of " + p.name + ": " + error);
    return E_FAIL;
  }
  if (!warning.empty())
    m_block.run.AddMessage(m_block.id, true,
                           "data file '" + path + "': " + warning);
  *out = static_cast<IKTabularData*>(info);
  return S_OK;
}

}  // namespace zol::engine
