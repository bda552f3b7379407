#pragma once

#include <functional>

#include "xml/node.h"

namespace wendrel::xml {

// A walk over the nodes of an axis, one step at a time from its start node.
class TXpBaseAxis {
 public:
  explicit TXpBaseAxis(TXpNode* startNode) : startNode_(startNode) {}
  virtual ~TXpBaseAxis() = default;

  // The node after node on the axis; nullptr at the end.
  virtual TXpNode* Next(TXpNode* node) = 0;
  TXpNode* StartNode() const { return startNode_; }

 private:
  TXpNode* startNode_;
};

// Every node before the start node in document order, nearest first, its ancestors left out.
class TXpPrecedingAxis : public TXpBaseAxis {
 public:
  explicit TXpPrecedingAxis(TXpNode* startNode);
  TXpNode* Next(TXpNode* node) override;

 private:
  TXpNode* ancestor_;  // the nearest ancestor not yet passed
};

// Every node after the start node in document order, its descendants left out.
class TXpFollowingAxis : public TXpBaseAxis {
 public:
  using TXpBaseAxis::TXpBaseAxis;
  TXpNode* Next(TXpNode* node) override;
};

// Appends every node of the axis (after its start node) that test accepts, or every node without a test.
void CollectAxisNodes(TXpBaseAxis& axis, TXpNodeList& list, const std::function<bool(const TXpNode&)>& test = {});

}  // namespace wendrel::xml
