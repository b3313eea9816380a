//===- KOutputSysNode.cpp - A node bound to the host's output port -*- C++
//-*-===//
#include "model/KOutputSysNode.h"

#include "model/ModelError.h"

// Ties a node to the host's output port and remembers its index. Attach may be repeated: once the
// base class accepts, the old port is dropped before a new one is sought.
KOutputSysNode::~KOutputSysNode() {
  if (m_port) m_port->Release();
}

bool KOutputSysNode::Attach(KSystemModel* model, IKSysDataNode* dataNode) {
  if (!KBaseSysNode::Attach(model, dataNode)) return false;
  m_ioIndex = -1;
  if (m_port) {
    m_port->Release();
    m_port = nullptr;
  }
  // Attaching null detaches: no port, index -1, still a success.
  if (!dataNode) return true;
  void* port = nullptr;
  if (dataNode->QueryInterface(IID_IKSysOutputPort, &port) < 0 || !port)
    zol::model::Throw(
        "Node definition is not output node, check model definition");
  m_port = static_cast<IKSysOutputPort*>(port);
  int32_t index = -1;
  // If the host gives no index, the port is kept and the index stays -1.
  if (m_port->GetOutputIndex(&index) >= 0) m_ioIndex = index;
  return true;
}
