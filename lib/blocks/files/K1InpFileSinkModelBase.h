//===- K1InpFileSinkModelBase.h - Capture sinks with one input --*- C++ -*-===//
#pragma once

#include "blocks/files/KFileSinkModelBase.h"
#include "model/KInputFIFO.h"

namespace zol::blocks {

class K1InpFileSinkModelBase : public KFileSinkModelBase {
 protected:
  void GetInputNodes(std::vector<KBaseInputFIFO*>& nodes) override {
    nodes = {&m_input};
  }

  KInputFIFO<double> m_input{0, m_firstNode};
};

}  // namespace zol::blocks
