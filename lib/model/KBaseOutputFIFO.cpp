//===- KBaseOutputFIFO.cpp - An output written one sample at a time -*- C++
//-*-===//
#include "model/KBaseOutputFIFO.h"

KBaseOutputFIFO::~KBaseOutputFIFO() = default;

bool KBaseOutputFIFO::Attach(KSystemModel* model, IKSysDataNode* dataNode) {
  if (!KOutputSysNode::Attach(model, dataNode)) return false;
  m_port->SetupFIFOBuffering();
  return true;
}
