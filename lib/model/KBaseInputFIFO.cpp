//===- KBaseInputFIFO.cpp - An input read one sample at a time --*- C++ -*-===//
#include "model/KBaseInputFIFO.h"

KBaseInputFIFO::~KBaseInputFIFO() = default;

bool KBaseInputFIFO::Attach(KSystemModel* model, IKSysDataNode* dataNode) {
  if (!KInputSysNode::Attach(model, dataNode)) return false;
  m_port->SetupFIFOBuffering(0, 0, 0);
  return true;
}
