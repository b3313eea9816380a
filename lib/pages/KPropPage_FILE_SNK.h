//===- KPropPage_FILE_SNK.h - The file capture property page ----*- C++ -*-===//
//
// One page for FILE_SNK and FILE_SNK4: file name and Browse, format, the
// action when the file exists, the capture window, header tags and a grid
// of five column definitions. Every change is written to the parameter
// buffers at once. The page keeps EXISTS's texts in step with WRTOPT and
// presets the columns of the signal file format.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <string>

#include "pages/FileCaptureRoles.h"
#include "pages/KPropertyPageBase.h"
#include "pages/ParamText.h"

namespace zol::pages {

class KPropPage_FILE_SNK final : public KPropertyPageBase {
 public:
  /// Control identifiers of the page's dialog.
  enum ControlId : int {
    kWriteToTree = 1001,
    kWriteToDisk,
    kFileName,
    kBrowse,
    kFormat,
    kExists,
    kStart,
    kDuration,
    kTimeType,
    kSignalDelay,
    kStopSim,
    kSamplingRateTag,
    kCenterFrequencyTag,
    kSamplesPerSymbolTag,
    kZ0Tag,
    kStartTimeTag,
    kNodeHeading,
    kColumnType = 1100,  // + row (0 ... 4)
    kColumnUnits = 1110,
    kColumnFormat = 1120,
    kColumnDigits = 1130,
    kColumnNode = 1140,
    kColumnName = 1150,
    kLabels = 2000,
  };
  static constexpr int kRows = 5;
  static constexpr int32_t kSignalFormat = 2;

  /// `paramMap`: twenty parameter indices in role order (static table).
  KPropPage_FILE_SNK(const int32_t* paramMap, int inputs);

 protected:
  void BuildDialog(platform::Dialog& dialog) override;
  bool Bind(IKElementParamBuffers* buffers) override;
  void Unbind() override;
  void ShowValues() override;
  void OnCommand(int id, platform::Notification n) override;
  HRESULT OnApply() override;

 private:
  bool Has(FileCaptureRole r) const { return m_buffers[r] != nullptr; }
  std::string Text(FileCaptureRole r) const;
  void Write(FileCaptureRole r, const std::string& text);
  int32_t Value(FileCaptureRole r, int32_t fallback) const;
  void WriteValue(FileCaptureRole r, int32_t value);

  void FillExists(int32_t writeOption);
  void ShowTimes();
  void WriteTime(FileCaptureRole r, int controlId);
  void ShowColumns();
  void LockColumns(bool signalFormat);
  void FillUnits(int row, int32_t type, int32_t units);
  void SetColumnEntry(FileCaptureRole r, int row, int32_t value);
  void SetColumnName(int row, const std::string& name);
  void ApplySignalPreset();
  void Browse();
  bool TimeInProjectUnit() const;

  const int32_t* m_paramMap;
  int m_inputs;
  IKElementParamBuffers* m_paramBuffers = nullptr;
  IKParamBuffer* m_buffers[kFileCaptureRoles] = {};
  int32_t m_timeMultiplier = 6;
  int32_t m_exists = 0;
  int32_t m_lastFormat = 0;
};

}  // namespace zol::pages
