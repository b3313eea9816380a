//===- KInputSysNode.h - A node bound to the host's input port --*- C++ -*-===//
#pragma once

#include "model/KBaseSysNode.h"

class KInputSysNode : public KBaseSysNode {
 public:
  using KBaseSysNode::KBaseSysNode;
  ~KInputSysNode() override;

  /// Takes the input port (releasing one held before); a data node without
  /// one throws "Node definition is not input node, check model
  /// definition".
  bool Attach(KSystemModel* model, IKSysDataNode* dataNode) override;

  /// The host's input port (null until attached), for blocks that drive
  /// guard buffering themselves.
  IKSysInputPort* Port() const { return m_port; }
  /// Index among the block's inputs, -1 until attached.
  int32_t GetInputNodeIndex() const { return m_ioIndex; }

 protected:
  IKSysInputPort* m_port = nullptr;
  int32_t m_ioIndex = -1;
};
