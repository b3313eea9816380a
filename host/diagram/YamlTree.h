//===- YamlTree.h - A YAML document read under safety limits ----*- C++ -*-===//
//
// Reads one YAML document into a small tree that keeps the position of every
// item. Refuses what a diagram never needs and what could exhaust memory:
// anchors and aliases, duplicate keys, a second document, nesting deeper
// than kMaxDepth, more than kMaxNodes items and files larger than kMaxBytes.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace zol::diagram {

/// Position in a file, both from 1 (0: unknown).
struct SourcePos {
  int line = 0, column = 0;
};

struct YamlEntry;

struct YamlNode {
  enum class Kind { Null, Scalar, Sequence, Map };
  Kind kind = Kind::Null;
  SourcePos pos;
  /// Scalar text (quotes removed).
  std::string value;
  /// True for a plain (unquoted) scalar: only those read as numbers.
  bool plain = true;
  /// Sequence items; map entries as (key, value) in file order.
  std::vector<YamlNode> items;
  std::vector<YamlEntry> entries;

  bool IsScalar() const { return kind == Kind::Scalar; }
  bool IsMap() const { return kind == Kind::Map; }
  bool IsSequence() const { return kind == Kind::Sequence; }
  /// The value of key `key` of a map, or null.
  const YamlNode* Find(const std::string& key) const;
};

/// One entry of a map.
struct YamlEntry {
  YamlNode key, value;
};

/// A YAML text that breaks the format or a limit; positions are in the file.
class YamlError : public std::runtime_error {
 public:
  YamlError(const std::string& message, SourcePos pos)
      : std::runtime_error(message), m_pos(pos) {}
  SourcePos Pos() const { return m_pos; }

 private:
  SourcePos m_pos;
};

constexpr size_t kMaxBytes = 4 << 20;
constexpr int kMaxDepth = 32;
constexpr size_t kMaxNodes = 200000;

/// Reads `text` as one YAML document; throws YamlError.
YamlNode ReadYaml(const std::string& text);

}  // namespace zol::diagram
