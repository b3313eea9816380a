//===- KPropPage_MATLAB_Cmd.h - The MATLAB command page ---------*- C++ -*-===//
//
// LOADCMD, RUNCMD and ENDCMD in three edit boxes, with buttons that insert
// references to the assignable parameters (%P1% ...) and the MATLAB names
// of the input and output nodes. Edits are written at Apply.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

#include "pages/KPropertyPageBase.h"
#include "pages/MatlabRoles.h"

namespace zol::pages {

class KPropPage_MATLAB_Cmd final : public KPropertyPageBase {
 public:
  enum ControlId : int {
    kLoadCommand = 1001,
    kRunCommand,
    kEndCommand,
    kAddLoadParameter,
    kAddRunParameter,
    kAddEndParameter,
    kAddOutputNode,
    kAddInputNode,
    kLabels = 2000,
  };

  /// `assignable`: parameter indices ended by 0; `roles`: the role table.
  KPropPage_MATLAB_Cmd(const int32_t* assignable, const int32_t* roles,
                       int inputs, int outputs);

 protected:
  void BuildDialog(platform::Dialog& dialog) override;
  bool Bind(IKElementParamBuffers* buffers) override;
  void Unbind() override;
  void ShowValues() override;
  void OnCommand(int id, platform::Notification n) override;
  HRESULT OnApply() override;

 private:
  void AddParameter(int editId, int buttonId);
  void AddNode(bool output);
  /// The candidate chosen: at once when there is one, else from a menu
  /// below the button; -1 when dismissed.
  int Choose(int buttonId, const std::vector<std::wstring>& items);
  void Replace(int editId, size_t start, size_t end, const std::string& text);

  const int32_t* m_assignable;
  const int32_t* m_roles;
  int m_inputs, m_outputs;
  IKParamBuffer* m_buffers[3] = {};
};

}  // namespace zol::pages
