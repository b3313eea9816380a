//===- KInputSysNode.cpp - A node bound to the host's input port -*- C++
//-*-===//
#include "model/KInputSysNode.h"

#include "model/ModelError.h"

// Ties a node to the host's input port and remembers its index. Attach may be repeated: once the
// base class accepts, the old port is dropped before a new one is sought.
KInputSysNode::~KInputSysNode() {
  if (m_port) m_port->Release();
}

bool KInputSysNode::Attach(KSystemModel* model, IKSysDataNode* dataNode) {
  if (!KBaseSysNode::Attach(model, dataNode)) return false;
  m_ioIndex = -1;
  if (m_port) {
    m_port->Release();
    m_port = nullptr;
  }
  // Attaching null detaches: no port, index -1, still a success.
  if (!dataNode) return true;
  void* port = nullptr;
  if (dataNode->QueryInterface(IID_IKSysInputPort, &port) < 0 || !port)
    zol::model::Throw(
        "Node definition is not input node, check model definition");
  // QueryInterface returned a counted reference, so no AddRef is needed.
  m_port = static_cast<IKSysInputPort*>(port);
  int32_t index = -1;
  if (m_port->GetInputIndex(&index) >= 0) m_ioIndex = index;
  return true;
}
