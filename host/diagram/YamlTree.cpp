//===- YamlTree.cpp - A YAML document read under safety limits ------------===//
#include "diagram/YamlTree.h"

#include <set>
#include <sstream>

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/mark.h>
#include <yaml-cpp/parser.h>

namespace zol::diagram {

// The pointer leads into this node's entries and is good only while they stay unchanged. In a tree
// from ReadYaml a key occurs once, as Close refuses duplicates.
const YamlNode* YamlNode::Find(const std::string& key) const {
  for (const auto& [k, v] : entries)
    if (k.value == key) return &v;
  return nullptr;
}

namespace {

// yaml-cpp counts lines and columns from 0, messages count from 1. A mark without a place has a
// negative line and gives the empty position.
SourcePos PosOf(const YAML::Mark& m) {
  if (m.line < 0) return {};
  return {m.line + 1, m.column + 1};
}

/// Builds the tree from the parser's events.
class TreeBuilder : public YAML::EventHandler {
 public:
  YamlNode root;
  // Never reset, so that the first item of a second document is recognized in Open.
  bool started = false;

  void OnDocumentStart(const YAML::Mark&) override {}
  void OnDocumentEnd() override {}
  void OnNull(const YAML::Mark& mark, YAML::anchor_t anchor) override {
    CheckAnchor(mark, anchor);
    YamlNode& n = Open(mark);
    n.kind = YamlNode::Kind::Null;
    Close();
  }
  void OnAlias(const YAML::Mark& mark, YAML::anchor_t) override {
    throw YamlError("aliases are not allowed in a diagram", PosOf(mark));
  }
  void OnAnchor(const YAML::Mark& mark, const std::string&) override {
    throw YamlError("anchors are not allowed in a diagram", PosOf(mark));
  }
  void OnScalar(const YAML::Mark& mark, const std::string& tag,
                YAML::anchor_t anchor, const std::string& value) override {
    CheckAnchor(mark, anchor);
    YamlNode& n = Open(mark);
    n.kind = YamlNode::Kind::Scalar;
    n.value = value;
    // yaml-cpp reports an unquoted scalar without a tag as "?", which is how a quoted 1 can be
    // told from a plain one.
    n.plain = tag == "?";
    Close();
  }
  void OnSequenceStart(const YAML::Mark& mark, const std::string&,
                       YAML::anchor_t anchor,
                       YAML::EmitterStyle::value) override {
    CheckAnchor(mark, anchor);
    // The node stays open: until the matching end event, further nodes become its children.
    Open(mark).kind = YamlNode::Kind::Sequence;
  }
  void OnSequenceEnd() override { Close(); }
  void OnMapStart(const YAML::Mark& mark, const std::string&,
                  YAML::anchor_t anchor, YAML::EmitterStyle::value) override {
    CheckAnchor(mark, anchor);
    Open(mark).kind = YamlNode::Kind::Map;
    m_keys.emplace_back();
  }
  void OnMapEnd() override {
    m_keys.pop_back();
    Close();
  }

 private:
  struct Frame {
    // Points into the parent's vector. This stays valid because a parent gets a new child only
    // after the previous one is closed, so no open node is ever moved.
    YamlNode* node;
    bool isKey;  // the node is a map key
  };

  void CheckAnchor(const YAML::Mark& mark, YAML::anchor_t anchor) {
    if (anchor != YAML::NullAnchor)
      throw YamlError("anchors are not allowed in a diagram", PosOf(mark));
  }

  // Places a new node by the state of the innermost open one: next item of a sequence, value of
  // the key just read, or a new key. Both limits are tested before anything is added, and each
  // Open needs one Close.
  YamlNode& Open(const YAML::Mark& mark) {
    if (++m_count > kMaxNodes)
      throw YamlError(
          "the diagram has more than " + std::to_string(kMaxNodes) + " items",
          PosOf(mark));
    if (static_cast<int>(m_stack.size()) >= kMaxDepth)
      throw YamlError("the diagram nests deeper than " +
                          std::to_string(kMaxDepth) + " levels",
                      PosOf(mark));
    YamlNode* n = nullptr;
    bool isKey = false;
    if (m_stack.empty()) {
      if (started)
        throw YamlError("a diagram file holds one document only", PosOf(mark));
      started = true;
      n = &root;
    } else {
      YamlNode& parent = *m_stack.back().node;
      if (parent.kind == YamlNode::Kind::Sequence) {
        parent.items.emplace_back();
        n = &parent.items.back();
      } else if (!m_awaitValue.empty() && m_awaitValue.back()) {
        n = &parent.entries.back().value;
        m_awaitValue.back() = false;
      } else {
        parent.entries.emplace_back();
        n = &parent.entries.back().key;
        isKey = true;
      }
    }
    n->pos = PosOf(mark);
    m_stack.push_back({n, isKey});
    m_awaitValue.push_back(false);
    return *n;
  }

  void Close() {
    Frame f = m_stack.back();
    m_stack.pop_back();
    m_awaitValue.pop_back();
    if (f.isKey) {
      if (f.node->kind != YamlNode::Kind::Scalar)
        throw YamlError("a key must be a plain text", f.node->pos);
      if (!m_keys.back().insert(f.node->value).second)
        throw YamlError("duplicate key '" + f.node->value + "'", f.node->pos);
      // The key's own entry was removed above, so this marks the enclosing map: the next node
      // opened there is the value.
      m_awaitValue.back() = true;
    }
  }

  std::vector<Frame> m_stack;
  // Per open node: a map key has been read and its value comes next.
  std::vector<bool> m_awaitValue;
  // One set per open map, innermost last, so the same key may occur again in a nested or
  // neighbouring map.
  std::vector<std::set<std::string>> m_keys;
  size_t m_count = 0;
};

}  // namespace

YamlNode ReadYaml(const std::string& text) {
  // Tested before parsing, for callers that pass a text directly and not through LoadDiagram.
  if (text.size() > kMaxBytes)
    throw YamlError("the diagram file is larger than " +
                        std::to_string(kMaxBytes >> 20) + " MiB",
                    {});
  std::istringstream in(text);
  TreeBuilder builder;
  try {
    YAML::Parser parser(in);
    parser.HandleNextDocument(builder);
    // A second document is refused at its first item.
    parser.HandleNextDocument(builder);
  } catch (const YAML::Exception& e) {
    // Takes the bare message, since the position travels separately and is added once by
    // DiagramError.
    throw YamlError(e.msg, PosOf(e.mark));
  }
  return std::move(builder.root);
}

}  // namespace zol::diagram
