//===- KMatlabNodePage.h - A MATLAB page with one row per node --*- C++ -*-===//
//
// Two edit boxes per node row: the matrix size of each input, or the rate
// scaling (the source blocks: sampling frequency and samples per symbol)
// of each output. The rows are written as vectors at Apply.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <string>

#include "pages/KPropertyPageBase.h"

namespace zol::pages {

/// What the companion tells a node page.
struct NodePageSettings {
  int32_t columnA = 0, columnB = 0;  // parameter indices
  const char* nameA = "";
  const char* nameB = "";
  /// Row label format with the node number ("Output node %d:"), or null
  /// for the dialog's own labels.
  const char* rowLabel = nullptr;
  int firstNode = 1;
  int nodes = 0;
  /// Replacement headings and explanation, or null.
  const char* headingA = nullptr;
  const char* headingB = nullptr;
  const char* explanation = nullptr;
  /// The source blocks' output page: missing SMPFRQ entries show "0",
  /// missing SMPSYM entries the first one.
  bool sourceRates = false;
};

class KMatlabNodePage : public KPropertyPageBase {
 public:
  enum ControlId : int {
    kExplanation = 1001,
    kHeadingA,
    kHeadingB,
    kRowLabel = 1100,  // + row
    kColumnA = 1110,
    kColumnB = 1120,
    kFillColumnsFirst = 1130,
  };
  static constexpr int kNodeControls = 4;

  /// The dialog's own texts: explanation, headings and row labels.
  struct Template {
    const char* explanation;
    const char* headingA;
    const char* headingB;
    const char* rowLabel;  // with %d
    bool fillColumnsFirst;
  };

 protected:
  KMatlabNodePage(int titleString, const Template& dialogTexts,
                  const NodePageSettings& settings);

  void BuildDialog(platform::Dialog& dialog) override;
  bool Bind(IKElementParamBuffers* buffers) override;
  void Unbind() override;
  void ShowValues() override;
  void OnCommand(int id, platform::Notification n) override;
  HRESULT OnApply() override;

 private:
  Template m_template;
  NodePageSettings m_settings;
  IKParamBuffer* m_bufferA = nullptr;
  IKParamBuffer* m_bufferB = nullptr;
};

}  // namespace zol::pages
