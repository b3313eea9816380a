//===- PageFixture.h - A block's pages in a property frame ------*- C++ -*-===//
#pragma once

#include <string>
#include <vector>

#include "zol/platform/ParamBufferSet.h"
#include "zol/platform/PropertySheet.h"
#include "zol/platform/text.h"

namespace zol::pages::test {

/// Parameter texts by name, in record order.
using Params = std::vector<std::pair<std::string, std::string>>;

/// The capture sinks' parameters with their record defaults.
Params FileSinkParams(bool fourInputs);
/// The MATLAB blocks' parameters with their record defaults.
Params MatlabParams(bool source, bool four);

/// A companion's pages bound to a parameter set, with the errors the pages
/// reported and the front end's answers to menus and save dialogs.
class PageFrame {
 public:
  PageFrame(IUnknown* companion, const Params& params, int32_t timeMult = 6);
  ~PageFrame();

  /// Opens the pages again (after changing what the host answers); without
  /// buffers among the page's objects when `withBuffers` is false.
  void Reopen(bool withBuffers = true);
  platform::Dialog& Page(size_t i) { return *sheet.PageDialog(i); }
  /// A parameter's text.
  std::string Text(const std::string& name) const {
    return platform::ToUtf8(buffers.Text(platform::FromUtf8(name)));
  }

  platform::ParamBufferSet buffers;
  platform::PropertySheet sheet;
  HRESULT opened = E_FAIL;
  std::vector<std::string> errors;
  /// Menus shown (their items) and the choice each gets.
  std::vector<std::vector<std::string>> menus;
  int menuChoice = -1;
  /// The last save dialog and the answer (empty: cancelled).
  platform::SaveFileRequest saveRequest;
  std::wstring savePath;
  int saveFilter = 1;

 private:
  IUnknown* m_companion;
  platform::DialogErrorSink m_oldSink;
};

}  // namespace zol::pages::test
