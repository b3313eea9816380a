//===- KSystemModelBasic.h - The direct base of every block -----*- C++ -*-===//
//
// Adds the block's node list to the model. Node members construct with
// (index, m_firstNode) and push themselves on the front, so the list runs
// from the last-constructed node to the first; every model step visits
// nodes in that order. A block defines OnInitParameters and
// OnSimulationPass and overrides the other hooks of KSystemModel as
// needed.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "model/KSystemModel.h"

class KSystemModelBasic : public KSystemModel {
 public:
  KSystemModelBasic() = default;
  ~KSystemModelBasic() override;

  KBaseSysNode* FirstNode() override { return m_firstNode; }

 protected:
  /// The head of the node list, given to the node members' constructors.
  KBaseSysNode* m_firstNode = nullptr;
};
