//===- BinaryFileName.h - File name of the binary capture blocks -*- C++
//-*-===//
#pragma once

#include <string>

#include "model/KSystemModel.h"
#include "util/PathUtil.h"

namespace zol::blocks {

/// FILEN (parameter `param`) without trailing blanks, resolved like every
/// output file name, with the extension "PBF" when it has none. Empty:
/// "FILEN must not be empty.".
inline std::string BinaryFileName(KSystemModel& model, int32_t param) {
  std::string name = model.GetParamString(param);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
    name.pop_back();
  if (name.empty()) model.ThrowError("FILEN must not be empty.");
  std::string resolved;
  zol::util::ResolveFileName(name, resolved);
  if (zol::util::GetExtension(resolved).empty())
    zol::util::SetExtension(resolved, "PBF");
  return resolved;
}

}  // namespace zol::blocks
