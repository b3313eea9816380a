//===- KOutputSysNode.h - A node bound to the host's output port -*- C++
//-*-===//
#pragma once

#include "model/KBaseSysNode.h"

class KOutputSysNode : public KBaseSysNode {
 public:
  using KBaseSysNode::KBaseSysNode;
  ~KOutputSysNode() override;

  /// Takes the output port (releasing one held before); a data node
  /// without one throws "Node definition is not output node, check model
  /// definition".
  bool Attach(KSystemModel* model, IKSysDataNode* dataNode) override;

  IKSysOutputPort* Port() const { return m_port; }
  /// Index among the block's outputs, -1 until attached.
  int32_t GetOutputNodeIndex() const { return m_ioIndex; }

 protected:
  IKSysOutputPort* m_port = nullptr;
  int32_t m_ioIndex = -1;
};
