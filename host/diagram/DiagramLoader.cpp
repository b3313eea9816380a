//===- DiagramLoader.cpp - Reading and checking diagram files -------------===//
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "diagram/ChoiceTexts.h"
#include "diagram/Diagram.h"
#include "engine/Expression.h"
#include "factory/ele_fact/ElementFactory.h"
#include "plugin/RecordView.h"
#include "report/ReferenceCurve.h"
#include "zol/IKParamDef.h"
#include "zol/platform/text.h"

namespace zol::diagram {

// Scans in diagram order and compares exactly, so the first match wins. CheckDiagram refuses a
// second block with the same id, so in a checked diagram there is at most one match.
int Diagram::FindBlock(const std::string& id) const {
  for (size_t i = 0; i < blocks.size(); ++i)
    if (blocks[i].id == id) return static_cast<int>(i);
  return -1;
}

// Built on the first call and shared afterwards, so callers may keep the reference. The list works
// both ways: a name added here is accepted under options and at the same time refused as a
// variable name, in the file reader and in CheckDiagram.
const std::vector<std::string>& KnownOptions() {
  static const std::vector<std::string> names = {
      "_DRATE", "_SMPFRQ",   "_BLKSZ",   "_SMPSYM", "_Z0",
      "_TAMB",  "STOP_TIME", "ZERO_TOL", "_CTRFRQ"};
  return names;
}

namespace {

// A position without a positive line adds nothing, and a column is written only after a line:
// "a.yaml" at 12:5 gives "a.yaml:12:5", an empty name without a position gives "diagram".
std::string Where(const std::string& file, SourcePos pos) {
  std::string s = file.empty() ? "diagram" : file;
  if (pos.line > 0) {
    s += ":" + std::to_string(pos.line);
    if (pos.column > 0) s += ":" + std::to_string(pos.column);
  }
  return s;
}

}  // namespace

// what() carries the full text, Message() only the last part. File "a.yaml" at 12:5 with block
// "S1" and message "bad" reads "a.yaml:12:5: block S1: bad"; an empty block id drops the middle
// part.
DiagramError::DiagramError(const std::string& file, SourcePos pos,
                           const std::string& block, const std::string& message)
    : std::runtime_error(Where(file, pos) + ": " +
                         (block.empty() ? "" : "block " + block + ": ") +
                         message),
      m_message(message),
      m_block(block),
      m_pos(pos) {}

namespace {

using zol::host::RecordView;

/// Reading one file: errors carry its name.
class Reader {
 public:
  explicit Reader(const std::string& file) : m_file(file) {}

  // Being [[noreturn]], it lets callers go on without an else branch, and lets ExpressionText end
  // in a call to it without returning a value.
  [[noreturn]] void Fail(SourcePos pos, const std::string& message,
                         const std::string& block = "") const {
    throw DiagramError(m_file, pos, block, message);
  }

  // Only turns the tree into a Diagram. Sections may come in any order because none is compared
  // with another here; whatever needs two sections or the block records is left to CheckDiagram.
  Diagram Read(const YamlNode& root) {
    Diagram d;
    d.file = m_file;
    if (!root.IsMap())
      Fail(root.pos,
           "the diagram must be a mapping (metadata, options, "
           "variables, sweeps, blocks, connections)");
    for (const auto& [key, value] : root.entries) {
      const std::string& k = key.value;
      if (k == "metadata")
        ReadMetadata(value, d);
      else if (k == "options")
        ReadNamed(value, d.options, true);
      else if (k == "variables")
        ReadNamed(value, d.variables, false);
      else if (k == "sweeps")
        ReadSweeps(value, d);
      else if (k == "blocks")
        ReadBlocks(value, d);
      else if (k == "connections")
        ReadConnections(value, d);
      else
        Fail(key.pos, "unknown section '" + k +
                          "' (expected metadata, options, variables, sweeps, "
                          "blocks or connections)");
    }
    // Tests only that the section is there: an empty list "blocks: []" passes.
    if (!root.Find("blocks")) Fail(root.pos, "the diagram has no blocks");
    return d;
  }

 private:
  // The reference points into the node, so it is good only as long as the tree that was read.
  const std::string& Scalar(const YamlNode& n, const std::string& what) const {
    if (!n.IsScalar()) Fail(n.pos, what + " must be a single value");
    return n.value;
  }

  /// Start of a scalar's text (after its opening quote).
  static SourcePos TextPos(const YamlNode& n) {
    // A quoted scalar's position is that of its quote. With the quote in column 10 the text starts
    // in column 11, and CheckExpression counts its error columns from there.
    SourcePos p = n.pos;
    if (!n.plain && p.column > 0) ++p.column;
    return p;
  }

  void ReadMetadata(const YamlNode& n, Diagram& d) {
    if (!n.IsMap()) Fail(n.pos, "metadata must be a mapping");
    for (const auto& [key, value] : n.entries) {
      if (key.value == "format") {
        // Compared as text and only when unquoted, so "1" in quotes, 01 and 1.0 are all refused. A
        // diagram that leaves format out is accepted.
        if (!value.IsScalar() || !value.plain || value.value != "1")
          Fail(value.pos,
               "unsupported diagram format (this program reads "
               "format 1)");
      } else if (key.value == "description") {
        d.description = Scalar(value, "description");
      } else if (key.value == "reference") {
        ReadReferences(value, d);
      } else {
        Fail(key.pos, "unknown metadata '" + key.value +
                          "' (expected format, description or reference)");
      }
    }
  }

  /// reference: {METER: CURVE, ...}
  void ReadReferences(const YamlNode& n, Diagram& d) {
    if (!n.IsMap())
      Fail(n.pos, "reference must be a mapping of meter IDs to curve names");
    for (const auto& [key, value] : n.entries) {
      const std::string curve = Scalar(value, "reference");
      // Looked up while reading, when the position of the name is still known; Diagram::references
      // keeps no positions for a later message.
      if (!report::FindReferenceCurve(curve))
        Fail(value.pos, "unknown reference curve '" + curve +
                            "' (known: " + report::ReferenceCurveNames() + ")");
      d.references.emplace_back(key.value, curve);
    }
  }

  static bool IsIdentifier(const std::string& s) {
    // The casts matter: a byte of a UTF-8 character can be a negative char, which isalpha and
    // isalnum must not be given.
    if (s.empty() ||
        !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_'))
      return false;
    for (char c : s)
      if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_'))
        return false;
    return true;
  }

  /// A scalar or a list of scalars as an expression text.
  std::string ExpressionText(const YamlNode& n, const std::string& what) const {
    // A name with nothing after it becomes an empty text. Whether that is acceptable is decided
    // later, when CheckDiagram parses it.
    if (n.kind == YamlNode::Kind::Null) return "";
    if (n.IsScalar()) return n.value;
    if (n.IsSequence()) {
      // A list is rewritten as a vector expression: [1, 2*N, 5] becomes "{1, 2*N, 5}". Elements
      // must be single values, so a list inside a list is refused.
      std::string s = "{";
      for (size_t i = 0; i < n.items.size(); ++i)
        s += (i ? ", " : "") + Scalar(n.items[i], "an element of " + what);
      return s + "}";
    }
    Fail(n.pos, what + " must be a value or a list of values");
  }

  // With `options` set, a name must be in KnownOptions; without it, the name must not be there and
  // must also be a proper variable name.
  void ReadNamed(const YamlNode& n, std::vector<NamedText>& out, bool options) {
    if (!n.IsMap())
      Fail(n.pos, std::string(options ? "options" : "variables") +
                      " must be a mapping of names to values");
    for (const auto& [key, value] : n.entries) {
      const std::string& name = key.value;
      if (options) {
        const auto& known = KnownOptions();
        if (std::find(known.begin(), known.end(), name) == known.end()) {
          std::string list;
          for (const auto& k : known) list += (list.empty() ? "" : ", ") + k;
          Fail(key.pos,
               "unknown system option '" + name + "' (known: " + list + ")");
        }
      } else if (std::find(KnownOptions().begin(), KnownOptions().end(),
                           name) != KnownOptions().end()) {
        // Tested before the general name rule because STOP_TIME and ZERO_TOL would pass that rule
        // as ordinary variables. For the names with a leading '_' it gives the more helpful
        // message.
        Fail(key.pos,
             "'" + name + "' is a system option; set it under options");
      } else if (!IsIdentifier(name) || name[0] == '_') {
        // IsIdentifier is tested first, so name[0] is read only when the name is not empty.
        Fail(key.pos, "variable name '" + name +
                          "' must be a name of letters, digits and '_' not "
                          "starting with '_'");
      }
      out.push_back(
          {name, ExpressionText(value, "'" + name + "'"), TextPos(value)});
    }
  }

  void ReadSweeps(const YamlNode& n, Diagram& d) {
    if (!n.IsSequence()) Fail(n.pos, "sweeps must be a list");
    for (const YamlNode& s : n.items) {
      if (!s.IsMap())
        Fail(s.pos, "a sweep must be a mapping {variable: NAME, values: ...}");
      Sweep sw;
      sw.pos = s.pos;
      // Both entries are collected first and evaluated after the loop, so they may stand in either
      // order and a missing one is noticed.
      const YamlNode* var = nullptr;
      const YamlNode* values = nullptr;
      for (const auto& [key, value] : s.entries) {
        if (key.value == "variable")
          var = &value;
        else if (key.value == "values")
          values = &value;
        else
          Fail(key.pos, "unknown sweep entry '" + key.value +
                            "' (expected variable or values)");
      }
      if (!var || !values) Fail(s.pos, "a sweep needs a variable and values");
      sw.variable = Scalar(*var, "the sweep variable");
      // Unlike a variable's name, a leading '_' is allowed here, so a sweep may name a system
      // option such as _TAMB.
      if (!IsIdentifier(sw.variable))
        Fail(var->pos, "sweep variable '" + sw.variable + "' is not a name");
      sw.values = ExpressionText(*values, "sweep values");
      // Replaces the position of the whole sweep, so that an error in the values expression points
      // into that text.
      sw.pos = TextPos(*values);
      // The order in the file is kept because it is the nesting order, the first sweep being the
      // outermost.
      d.sweeps.push_back(std::move(sw));
    }
  }

  void ReadBlocks(const YamlNode& n, Diagram& d) {
    if (!n.IsSequence()) Fail(n.pos, "blocks must be a list");
    for (const YamlNode& b : n.items) {
      if (!b.IsMap())
        Fail(b.pos,
             "a block must be a mapping {id: ..., type: ..., "
             "params: {...}}");
      Block blk;
      blk.pos = b.pos;
      // Kept aside until all entries are read, so that errors in the parameters can name the block
      // even when params stands before id.
      const YamlNode* params = nullptr;
      for (const auto& [key, value] : b.entries) {
        if (key.value == "id")
          blk.id = Scalar(value, "the block id");
        else if (key.value == "type")
          blk.type = Scalar(value, "the block type");
        else if (key.value == "params")
          params = &value;
        else
          Fail(key.pos,
               "unknown block entry '" + key.value +
                   "' (expected id, type or params)",
               blk.id);
      }
      if (blk.id.empty()) Fail(b.pos, "a block needs an id");
      if (blk.type.empty()) Fail(b.pos, "a block needs a type", blk.id);
      // A bare "params:" counts as a block without parameters, the same as leaving the entry out.
      if (params && params->kind != YamlNode::Kind::Null) {
        if (!params->IsMap())
          Fail(params->pos, "params must be a mapping of names to values",
               blk.id);
        // Stored in file order and not yet compared with the block type. CheckDiagram finds
        // unknown names and puts the list into the record's order.
        for (const auto& [key, value] : params->entries) {
          BlockParam p;
          p.name = key.value;
          p.given = true;
          p.pos = TextPos(value);
          p.namePos = key.pos;
          // A mapping as a value has one meaning only, {file: NAME} with nothing beside it. The
          // flag set here keeps the name from being parsed as an expression later.
          if (value.IsMap()) {
            const YamlNode* file = value.Find("file");
            if (!file || value.entries.size() != 1 || !file->IsScalar())
              Fail(value.pos, "a data-file value is written {file: NAME}",
                   blk.id);
            p.dataFile = true;
            p.text = file->value;
          } else {
            p.text = ExpressionText(value, "parameter " + p.name);
          }
          blk.params.push_back(std::move(p));
        }
      }
      d.blocks.push_back(std::move(blk));
    }
  }

  void ReadConnections(const YamlNode& n, Diagram& d) {
    // A "connections:" line with nothing under it is allowed, as is a diagram without the section.
    if (n.kind == YamlNode::Kind::Null) return;
    if (!n.IsSequence()) Fail(n.pos, "connections must be a list");
    for (const YamlNode& c : n.items) {
      Connection con;
      con.pos = c.pos;
      // Both notations leave their data type here, so one piece of code below reads it. When it
      // stays null, con.dataType remains 0, meaning not stated.
      const YamlNode* type = nullptr;
      if (c.IsSequence()) {
        if (c.items.size() != 4 && c.items.size() != 5)
          Fail(c.pos,
               "a connection is [from block, output, to block, input] "
               "or the same with a data type last");
        con.from = Scalar(c.items[0], "a block id");
        con.fromNode = Scalar(c.items[1], "a node");
        con.to = Scalar(c.items[2], "a block id");
        con.toNode = Scalar(c.items[3], "a node");
        if (c.items.size() == 5) type = &c.items[4];
      } else if (c.IsMap()) {
        for (const auto& [key, value] : c.entries) {
          const std::string& k = key.value;
          if (k == "from")
            con.from = Scalar(value, "a block id");
          else if (k == "output")
            con.fromNode = Scalar(value, "a node");
          else if (k == "to")
            con.to = Scalar(value, "a block id");
          else if (k == "input")
            con.toNode = Scalar(value, "a node");
          else if (k == "type")
            type = &value;
          else
            Fail(key.pos, "unknown connection entry '" + k +
                              "' (expected from, output, to, input, type)");
        }
        // The list form is known to be complete from its length; in the mapping form a missing
        // entry shows only as a text that stayed empty.
        if (con.from.empty() || con.to.empty() || con.fromNode.empty() ||
            con.toNode.empty())
          Fail(c.pos, "a connection needs from, output, to and input");
      } else {
        Fail(c.pos, "a connection is a list or a mapping");
      }
      if (type) {
        // The words must match exactly, in lower case.
        const std::string& t = Scalar(*type, "a data type");
        if (t == "real")
          con.dataType = DataType::Real;
        else if (t == "complex")
          con.dataType = DataType::Complex;
        else if (t == "digital")
          con.dataType = DataType::Digital;
        else
          Fail(type->pos, "unknown data type '" + t +
                              "' (expected real, complex or digital)");
      }
      d.connections.push_back(std::move(con));
    }
  }

  std::string m_file;
};

const char* TypeWord(int32_t t) {
  switch (t) {
    case DataType::Real:
      return "real";
    case DataType::Digital:
      return "digital";
    case DataType::Complex:
      return "complex";
    default:
      return "undetermined";
  }
}

// Works byte by byte. In the "C" locale only ASCII letters change, so the bytes of other UTF-8
// characters stay as they are.
std::string Lower(std::string s) {
  for (char& c : s)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

/// Position of node `ref` (a name or a number from 0) in the node table.
int ResolveNode(const RecordView& rec, const std::string& ref) {
  // Tries a position first, then the exact name, then the name without regard to case. Returns -1
  // when nothing fits or the last step is ambiguous.
  bool number = !ref.empty();
  for (char c : ref)
    if (!std::isdigit(static_cast<unsigned char>(c))) number = false;
  // Up to five digits always fit an int, so std::stoi cannot overflow; longer digit strings are
  // looked up as names. A short number is never tried as a name: with two nodes, "2" gives -1.
  if (number && ref.size() < 6) {
    int n = std::stoi(ref);
    return n < static_cast<int>(rec.nodes.size()) ? n : -1;
  }
  // The exact spelling goes first so that nodes whose names differ only in case can each be
  // reached.
  for (size_t i = 0; i < rec.nodes.size(); ++i)
    if (platform::ToUtf8(rec.nodes[i].name) == ref) return static_cast<int>(i);
  int found = -1;
  for (size_t i = 0; i < rec.nodes.size(); ++i)
    if (Lower(platform::ToUtf8(rec.nodes[i].name)) == Lower(ref)) {
      // A second match means that the spelling does not tell the nodes apart, so none is chosen.
      if (found >= 0) return -1;
      found = static_cast<int>(i);
    }
  return found;
}

// The numbers are positions in the whole node table, not counted per kind, so they can be used in
// a connection as printed. With inputs 0 and 1 and one output, the output is listed as 2.
std::string NodeList(const RecordView& rec, int32_t kind) {
  std::string s;
  for (size_t i = 0; i < rec.nodes.size(); ++i)
    if (rec.nodes[i].kind == kind)
      s += (s.empty() ? "" : ", ") + std::to_string(i) + " \"" +
           platform::ToUtf8(rec.nodes[i].name) + "\"";
  return s.empty() ? "none" : s;
}

void CheckExpression(const std::string& file, const std::string& block,
                     const std::string& what, const std::string& text,
                     SourcePos pos, const char* hint = "") {
  try {
    engine::Parse(text);
  } catch (const engine::ExpressionError& e) {
    // Both columns count from 1, hence the - 1 below: text starting in column 11 with an error in
    // its column 4 is reported at column 14. With a line break in the text, the start of the text
    // is reported instead.
    SourcePos p = pos;
    // The column is exact for texts on one line.
    if (p.column > 0 && e.Column() > 0 && text.find('\n') == std::string::npos)
      p.column += e.Column() - 1;
    throw DiagramError(file, p, block, what + ": " + e.what() + hint);
  }
}

// For places where a text that does not parse is a case to handle and not yet an error.
bool ReadsAsExpression(const std::string& text) {
  try {
    engine::Parse(text);
    return true;
  } catch (const engine::ExpressionError&) {
    return false;
  }
}

/// `text` is a whole number other than 0 ... count-1.
bool IsOtherWholeNumber(const std::string& text, size_t count) {
  // With a count of 3, "3", "12" and "-1" give true, while "2", " 0 " and "1+1" give false; the
  // last is no plain number and stays an expression.
  size_t a = text.find_first_not_of(" \t"), b = text.find_last_not_of(" \t");
  if (a == std::string::npos) return false;
  const std::string t = text.substr(a, b - a + 1);
  // Index of the first digit, after a possible minus sign. A lone "-" has no digits and is no
  // number.
  size_t digits = t[0] == '-' ? 1 : 0;
  if (digits == t.size()) return false;
  for (size_t i = digits; i < t.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(t[i]))) return false;
  // Any number with a minus sign counts as outside. The length test must come before std::stoul:
  // nine digits fit even a 32-bit unsigned long, longer strings might not.
  return t[0] == '-' || t.size() > 9 ||
         std::stoul(t) >= static_cast<unsigned long>(count);
}

/// `text` is one name that is no variable, option or constant of `d`.
bool IsUnknownName(const Diagram& d, const std::string& text) {
  // Tells a mistyped choice text from a reference: "Gausian" is unknown, while a variable of the
  // diagram, a system option or "pi" may still give the choice its number. Anything beyond a
  // single name, such as "N+1", gives false.
  size_t a = text.find_first_not_of(" \t"), b = text.find_last_not_of(" \t");
  if (a == std::string::npos) return false;
  const std::string t = text.substr(a, b - a + 1);
  if (!std::isalpha(static_cast<unsigned char>(t[0])) && t[0] != '_')
    return false;
  for (char c : t)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  if (t == "pi") return false;
  for (const NamedText& v : d.variables)
    if (v.name == t) return false;
  return std::find(KnownOptions().begin(), KnownOptions().end(), t) ==
         KnownOptions().end();
}

}  // namespace

// Works in place and in a fixed order: blocks first, which fills the id and record tables, then
// names and expressions, then connections, which look up both tables. After an exception the
// diagram may be partly updated.
void CheckDiagram(Diagram& d) {
  // Throws on every call. The code after each test relies on that, for example by using `rec`
  // right after the null check.
  auto fail = [&d](SourcePos pos, const std::string& block,
                   const std::string& message) {
    throw DiagramError(d.file, pos, block, message);
  };
  // One record view per block type, read at its first use. `recOf` keeps pointers into this map,
  // which stay valid because inserting into a std::map does not move its elements.
  std::map<std::string, RecordView> records;
  std::map<std::string, int> ids;  // block index by id
  std::vector<const RecordView*> recOf;
  for (Block& b : d.blocks) {
    // The distance from the start of the vector is the block's index. This holds because no block
    // is added or removed during the loop. The emplace fails when the id is already there.
    if (!ids.emplace(b.id, static_cast<int>(&b - d.blocks.data())).second)
      fail(b.pos, b.id, "a second block with id '" + b.id + "'");
    auto it = records.find(b.type);
    if (it == records.end()) {
      IKElementRecord* rec = factory::FindRecord(platform::FromUtf8(b.type));
      if (!rec) fail(b.pos, b.id, "unknown block type '" + b.type + "'");
      it = records.emplace(b.type, host::ReadRecord(rec)).first;
    }
    const RecordView& rec = it->second;
    // Exactly one entry per block, so recOf[i] belongs to d.blocks[i] and can be indexed with the
    // values in `ids`.
    recOf.push_back(&rec);
    // Parameters in the record's order; the given ones first checked by name.
    for (const BlockParam& p : b.params) {
      bool known = false;
      for (const auto& pv : rec.params)
        if (platform::ToUtf8(pv.name) == p.name) known = true;
      if (!known) {
        std::string list;
        for (const auto& pv : rec.params)
          list += (list.empty() ? "" : ", ") + platform::ToUtf8(pv.name);
        // Reported at the parameter's name, not its value, and with the names the record does
        // know.
        fail(p.namePos, b.id,
             "unknown parameter '" + p.name + "' of " + b.type +
                 " (parameters: " + list + ")");
      }
    }
    // Ends up with one entry for each parameter of the record, in the same order, so equal
    // positions correspond. For a record with A, B and C and a block that sets only C, A and B
    // carry defaults and C the given text.
    std::vector<BlockParam> ordered;
    for (const auto& pv : rec.params) {
      BlockParam p;
      p.name = platform::ToUtf8(pv.name);
      p.text = platform::ToUtf8(pv.defaultText);
      p.pos = b.pos;
      p.namePos = b.pos;
      // The search goes on after a match in order to count. The YAML reader already refuses a
      // repeated key, so this catches diagrams built in code.
      int given = 0;
      for (const BlockParam& g : b.params)
        if (g.name == p.name) {
          // Replaces the default completely, flags and positions included. For diagrams built in
          // code, `given` therefore comes from the caller, and the id and choice rules below apply
          // only where it is set.
          p = g;
          ++given;
        }
      if (given > 1)
        fail(p.namePos, b.id, "parameter " + p.name + " given twice");
      // The text always becomes the block's id; writing the parameter out is tolerated only with
      // that same value. An id is not parsed as an expression.
      if (pv.type == ParamType::Id) {
        if (p.given && p.text != b.id)
          fail(p.namePos, b.id,
               "parameter " + p.name + " is the block's id; set it with 'id'");
        p.text = b.id;
        p.dataFile = false;
      } else if (p.dataFile) {
        // Files are accepted for expression parameters and for those whose record carries the
        // data-file attribute. The file itself is not opened here, only its name must not be
        // empty.
        if (pv.type != ParamType::Expression &&
            !(pv.attributes & kParamAttrDataFile))
          fail(p.pos, b.id,
               "parameter " + p.name + " does not take a data file");
        if (p.text.empty())
          fail(p.pos, b.id,
               "parameter " + p.name + ": the data file has no name");
      } else {
        if (pv.type == ParamType::Enum && p.given) {
          // A choice may be written as its text; a text that names none
          // (a word no expression knows) is refused with the list.
          const std::vector<ChoiceText> choices =
              ChoiceTexts(rec, pv, b.params);
          const int c = FindChoice(choices, p.text);
          // The text is replaced by its number, so later code sees "2" and not the wording of the
          // choice. Otherwise a number outside the list or an unknown word is refused, while an
          // expression such as "N+1" passes.
          if (c >= 0)
            p.text = std::to_string(c);
          else if (!ReadsAsExpression(p.text) || IsUnknownName(d, p.text) ||
                   IsOtherWholeNumber(p.text, pv.choices.size()))
            fail(p.pos, b.id,
                 "parameter " + p.name + " must be one of " +
                     ListChoices(choices) + " (the number or the text; got " +
                     p.text + ")");
        }
        if (pv.type == ParamType::Expression && !p.given &&
            !ReadsAsExpression(p.text)) {
          // A text parameter's record default need not be an expression
          // ("-"): it is taken as it stands. A diagram's own text must
          // read, so that a typo is reported rather than taken as text.
          p.literal = true;
        } else {
          // Also reached by defaults of the other parameter types, whose errors are then reported
          // at the block's position.
          CheckExpression(d.file, b.id, "parameter " + p.name, p.text, p.pos,
                          pv.type == ParamType::Expression
                              ? " (a text is written in double quotes)"
                              : "");
        }
      }
      ordered.push_back(std::move(p));
    }
    // Only now is the given list replaced. Until here ChoiceTexts and the search for given values
    // need it as the diagram wrote it.
    b.params = std::move(ordered);
  }
  // Names as the file reader checks them, for diagrams built in code.
  std::set<std::string> names;
  for (const NamedText& o : d.options) {
    if (std::find(KnownOptions().begin(), KnownOptions().end(), o.name) ==
        KnownOptions().end())
      fail(o.pos, "", "unknown system option '" + o.name + "'");
    // The set is shared with the variables below, so a name can be taken only once across both
    // lists.
    if (!names.insert(o.name).second)
      fail(o.pos, "", "option " + o.name + " is set twice");
  }
  for (const NamedText& v : d.variables) {
    // The emptiness test comes first, which makes reading v.name[0] meaningful. The rest repeats
    // the file reader's rule, one character at a time.
    bool ok = !v.name.empty() && v.name[0] != '_' &&
              !std::isdigit(static_cast<unsigned char>(v.name[0]));
    for (char c : v.name)
      ok = ok && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
    // "j" and "i" are the imaginary unit in every expression.
    if (v.name == "j" || v.name == "i") ok = false;
    if (!ok || names.count(v.name) ||
        std::find(KnownOptions().begin(), KnownOptions().end(), v.name) !=
            KnownOptions().end())
      fail(v.pos, "", "'" + v.name + "' cannot name a variable");
    names.insert(v.name);
  }
  // Tests only whether the texts read. The parser gets nothing but the text, so it cannot tell
  // whether a name used in it is defined.
  for (const NamedText& o : d.options)
    CheckExpression(d.file, "", "option " + o.name, o.text, o.pos);
  for (const NamedText& v : d.variables)
    CheckExpression(d.file, "", "variable " + v.name, v.text, v.pos);
  for (const Sweep& s : d.sweeps)
    CheckExpression(d.file, "", "sweep of " + s.variable, s.values, s.pos);

  // Holds block index and node position of each input already connected.
  std::set<std::pair<size_t, int>> fedInputs;
  for (Connection& c : d.connections) {
    auto index = [&ids](const std::string& id) {
      auto it = ids.find(id);
      return it == ids.end() ? -1 : it->second;
    };
    int from = index(c.from), to = index(c.to);
    if (from < 0) fail(c.pos, c.from, "no block with id '" + c.from + "'");
    if (to < 0) fail(c.pos, c.to, "no block with id '" + c.to + "'");
    // The two ids were found just above, so both indices are valid for `recOf` and `d.blocks`.
    const RecordView& fr = *recOf[from];
    const RecordView& tr = *recOf[to];
    c.fromBlock = static_cast<size_t>(from);
    c.toBlock = static_cast<size_t>(to);
    c.fromIndex = ResolveNode(fr, c.fromNode);
    // Finding the node is not enough, its kind must fit too. If node 0 is an input, "0" resolves
    // but is refused as the source of a connection.
    if (c.fromIndex < 0 || fr.nodes[c.fromIndex].kind != NodeKind::Output)
      fail(c.pos, c.from,
           "'" + c.fromNode + "' is not an output of " + c.from + " (" +
               platform::ToUtf8(fr.name) +
               "; outputs: " + NodeList(fr, NodeKind::Output) + ")");
    c.toIndex = ResolveNode(tr, c.toNode);
    if (c.toIndex < 0 || tr.nodes[c.toIndex].kind != NodeKind::Input)
      fail(c.pos, c.to,
           "'" + c.toNode + "' is not an input of " + c.to + " (" +
               platform::ToUtf8(tr.name) +
               "; inputs: " + NodeList(tr, NodeKind::Input) + ")");
    // Compares resolved positions, so the same input written once as "0" and once by its name is
    // still noticed. Outputs are not recorded: one output may feed several inputs.
    if (!fedInputs.insert({c.toBlock, c.toIndex}).second)
      fail(c.pos, c.to,
           "input '" + platform::ToUtf8(tr.nodes[c.toIndex].name) +
               "' is connected twice");
    int32_t ot = fr.nodes[c.fromIndex].dataType;
    int32_t it = tr.nodes[c.toIndex].dataType;
    // Type 0 means the node leaves its type open, so it fits anything; only two different fixed
    // types clash.
    if (ot && it && ot != it)
      fail(c.pos, c.to,
           std::string("incompatible data types: ") + c.from + " '" +
               platform::ToUtf8(fr.nodes[c.fromIndex].name) + "' outputs " +
               TypeWord(ot) + ", " + c.to + " '" +
               platform::ToUtf8(tr.nodes[c.toIndex].name) + "' takes " +
               TypeWord(it));
    // The type that at least one end prescribes, or 0 when both leave it open; then any stated
    // type is accepted. With an open output and a complex input, a connection stated as real is
    // refused.
    int32_t fixed = ot ? ot : it;
    if (c.dataType && fixed && c.dataType != fixed)
      fail(c.pos, c.to,
           std::string("the connection is stated ") + TypeWord(c.dataType) +
               " but its nodes carry " + TypeWord(fixed));
  }
}

namespace {

/// A sweep of a variable nothing uses would run identical points. (Checked
/// for files only: diagrams built in code sweep to get points.)
void CheckSweepsAreUsed(const Diagram& d) {
  // Needs a checked diagram: the defaults must be filled in, since a default text can be what uses
  // the variable, and the literal flags must be set.
  std::set<std::string> used = UsedNames(d);
  for (const Sweep& s : d.sweeps) {
    bool named = used.count(s.variable) > 0;
    // A meter may name the variable as a text (VARNAME) and sweep it itself.
    for (const Block& b : d.blocks)
      for (const BlockParam& p : b.params)
        if (!p.dataFile && p.text == engine::QuoteText(s.variable))
          named = true;
    if (!named)
      throw DiagramError(d.file, s.pos, "",
                         "the sweep of " + s.variable +
                             " changes nothing: no parameter uses " +
                             s.variable + ", directly or through a variable");
  }
}

}  // namespace

// Follows references round by round until nothing new turns up. With a parameter "A*2", A = "B+1"
// and B = "3", the first round finds A, the second B through A's text, and the third adds no text
// and returns both.
std::set<std::string> UsedNames(const Diagram& d) {
  std::set<std::string> used;
  // Points at strings inside the diagram and not at copies. Growing this vector does not disturb
  // them.
  std::vector<const std::string*> texts;
  for (const Block& b : d.blocks)
    for (const BlockParam& p : b.params)
      if (!p.dataFile && !p.literal) texts.push_back(&p.text);
  // Option texts are starting points like the parameters, whether or not anything refers to the
  // option.
  for (const NamedText& o : d.options) texts.push_back(&o.text);
  // Texts of used variables and of sweeps of used variables join in turn.
  std::set<const void*> taken;
  for (size_t next = 0;;) {
    // `next` is not reset between rounds, so each text is parsed once. A text that does not parse
    // adds no names and does not end the search.
    for (; next < texts.size(); ++next) try {
        for (std::string& n : engine::Parse(*texts[next]))
          used.insert(std::move(n));
      } catch (const engine::ExpressionError&) {
      }
    size_t before = texts.size();
    // `taken` lets each variable and each sweep join only once. That bounds the number of rounds,
    // even when two variables refer to each other.
    for (const NamedText& v : d.variables)
      if (used.count(v.name) && taken.insert(&v).second)
        texts.push_back(&v.text);
    for (const Sweep& s : d.sweeps)
      if (used.count(s.variable) && taken.insert(&s).second)
        texts.push_back(&s.values);
    if (texts.size() == before) return used;
  }
}

// The steps build on one another: the tree is read, turned into a Diagram, completed and checked
// against the records, and only then searched for sweeps without effect.
Diagram ParseDiagram(const std::string& yamlText, const std::string& name) {
  YamlNode root;
  try {
    root = ReadYaml(yamlText);
  } catch (const YamlError& e) {
    // Rethrown with the file name, which the YAML reader does not know, so callers have one
    // exception type to handle.
    throw DiagramError(name, e.Pos(), "", e.what());
  }
  Diagram d = Reader(name).Read(root);
  CheckDiagram(d);
  CheckSweepsAreUsed(d);
  return d;
}

Diagram LoadDiagram(const std::string& path) {
  // Binary mode keeps the bytes as they are in the file, without line-end translation on Windows.
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw DiagramError(
        path, {}, "",
        std::string("cannot open the file: ") + std::strerror(errno));
  std::string text;
  char buf[65536];
  // The last, short piece makes read() fail although it delivered bytes, hence the second test. A
  // file of 70000 bytes arrives as 65536 and 4464; the next attempt delivers 0 and ends the loop.
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    text.append(buf, static_cast<size_t>(in.gcount()));
    // Tested after each piece, so an oversized file is given up at most one buffer past the limit
    // and not read to its end.
    if (text.size() > kMaxBytes)
      throw DiagramError(path, {}, "",
                         "the diagram file is larger than " +
                             std::to_string(kMaxBytes >> 20) + " MiB");
  }
  Diagram d = ParseDiagram(text, path);
  // Refused here rather than in CheckDiagram, which the loader's own tests
  // run against records that have no class.
  for (const Block& b : d.blocks)
    if (IKElementRecord* rec = factory::FindRecord(platform::FromUtf8(b.type));
        rec && !host::IsAvailable(rec))
      throw DiagramError(path, b.pos, b.id,
                         "block type " + b.type + " is " + host::kNotAvailable);
  return d;
}

}  // namespace zol::diagram
