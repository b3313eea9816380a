//===- Diagram.h - A system diagram as loaded from its file -----*- C++ -*-===//
//
// Blocks, connections, system options, variables and sweeps of one diagram,
// each with its place in the file so that errors can point at it. A Diagram
// is also what tests build in code (see engine/Simulator.h).
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "diagram/YamlTree.h"

namespace zol::diagram {

/// A named expression text: a system option or a diagram variable.
struct NamedText {
  std::string name;
  std::string text;
  SourcePos pos;
};

/// One parameter of a block, in the record's parameter order.
struct BlockParam {
  std::string name;
  /// Expression text; the record's default when the diagram leaves it out.
  std::string text;
  /// Where the text starts (the block's position for a default).
  SourcePos pos;
  /// Where the parameter's name stands (the block's position for a default).
  SourcePos namePos;
  bool given = false;
  /// The value is a data file named by `text` (a plain path).
  bool dataFile = false;
  /// The value is `text` itself, not an expression: a text parameter's
  /// record default that does not read as an expression (e.g. "-").
  bool literal = false;
};

struct Block {
  std::string id;
  std::string type;
  SourcePos pos;
  std::vector<BlockParam> params;
};

/// An output of block `from` feeds an input of block `to`. A node is given
/// by its name or by its position in the block's node table, from 0 (the
/// "#" column of `zolsim describe`).
struct Connection {
  std::string from, fromNode, to, toNode;
  /// Data type stated by the diagram (zol::DataType), 0 when not stated.
  int32_t dataType = 0;
  SourcePos pos;
  // Resolved by CheckDiagram: block indices and node positions.
  size_t fromBlock = 0, toBlock = 0;
  int fromIndex = -1, toIndex = -1;
};

/// A diagram-level sweep of one variable over the values of an expression.
/// Several sweeps nest, the first outermost.
struct Sweep {
  std::string variable;
  std::string values;  // expression text of a vector
  SourcePos pos;
};

struct Diagram {
  /// The file name as given (used in messages); "" for diagrams in code.
  std::string file;
  std::string description;
  /// Meter ID -> name of the reference curve its summary shows
  /// (report/ReferenceCurve.h).
  std::vector<std::pair<std::string, std::string>> references;
  std::vector<NamedText> options;
  std::vector<NamedText> variables;
  std::vector<Sweep> sweeps;
  std::vector<Block> blocks;
  std::vector<Connection> connections;

  /// Index of the block with `id`, or -1.
  int FindBlock(const std::string& id) const;
};

/// The system options a diagram may set.
const std::vector<std::string>& KnownOptions();

/// A diagram that cannot run: the message names file, line and block.
class DiagramError : public std::runtime_error {
 public:
  DiagramError(const std::string& file, SourcePos pos, const std::string& block,
               const std::string& message);
  const std::string& Message() const { return m_message; }
  const std::string& BlockId() const { return m_block; }
  SourcePos Pos() const { return m_pos; }

 private:
  std::string m_message, m_block;
  SourcePos m_pos;
};

/// Reads and checks a diagram. Block types, parameter names and node names
/// are checked against the records attached to the element factory, so the
/// block library must be loaded first. `name` is the file name for messages.
/// Throws DiagramError.
Diagram ParseDiagram(const std::string& yamlText, const std::string& name);
/// Reads the file at `path` (at most kMaxBytes); throws DiagramError.
Diagram LoadDiagram(const std::string& path);

/// Fills the defaults of every parameter a block leaves out, resolves node
/// names and checks the diagram against the records: known block types and
/// parameters, unique IDs, each input fed at most once, compatible data
/// types, expressions that read. Used by ParseDiagram and for diagrams
/// built in code (whose blocks may list only the parameters they set and
/// whose node numbers are already resolved). Throws DiagramError.
void CheckDiagram(Diagram& d);

/// The names the blocks' parameters refer to, directly or through the
/// variables they use, the system options and the values of sweeps of used
/// variables. The diagram must have been checked.
std::set<std::string> UsedNames(const Diagram& d);

}  // namespace zol::diagram
