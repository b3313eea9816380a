//===- K4InpFileSinkModelBase.h - Capture sinks with four inputs -*- C++
//-*-===//
#pragma once

#include "blocks/files/KFileSinkModelBase.h"
#include "model/KInputFIFO.h"

namespace zol::blocks {

class K4InpFileSinkModelBase : public KFileSinkModelBase {
 protected:
  /// Input 1 to Input 4, in this order.
  void GetInputNodes(std::vector<KBaseInputFIFO*>& nodes) override {
    nodes = {&m_input1, &m_input2, &m_input3, &m_input4};
  }

  KInputFIFO<double> m_input1{0, m_firstNode};
  KInputFIFO<double> m_input2{1, m_firstNode};
  KInputFIFO<double> m_input3{2, m_firstNode};
  KInputFIFO<double> m_input4{3, m_firstNode};
};

}  // namespace zol::blocks
