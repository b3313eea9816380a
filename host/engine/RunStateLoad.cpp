//===- RunStateLoad.cpp - Checks and block creation before the run --------===//
//
// What runs first: the --set replacements and the data files named by
// parameters are checked, the blocks are created through their element
// records and connected, and every connection's data type is resolved.
//
//===----------------------------------------------------------------------===//
#include <fstream>

#include "engine/RunState.h"
#include "factory/ele_fact/ElementFactory.h"
#include "plugin/RecordView.h"
#include "zol/IKElementRecord.h"
#include "zol/platform/text.h"

namespace zol::engine {

namespace {

// Only feeds the message texts of ResolveDataTypes; 0, the mark for a type not settled yet, falls
// to the default.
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

}  // namespace

// Checks what can be checked without blocks or values. The code after a Fail call, here and in the
// methods below, relies on Fail not returning, so the first problem found is the one reported.
void RunState::CheckInputs() {
  for (const auto& [name, text] : m_overrides) {
    bool known = IsKnownOption(name);
    for (const auto& v : m_d.variables)
      if (v.name == name) known = true;
    if (!known)
      Fail(RunStatus::DiagramError,
           "--set " + name +
               ": the diagram has no variable or system "
               "option of that name");
    // Only the syntax is checked and the result is dropped. The value is worked out later, when
    // Lookup puts this text in place of the diagram's own definition.
    try {
      Parse(text);
    } catch (const ExpressionError& e) {
      Fail(RunStatus::DiagramError, "--set " + name + ": " + e.what());
    }
  }
  // Data files named by parameters must be there before anything runs.
  for (const auto& b : m_d.blocks)
    for (const auto& p : b.params) {
      if (!p.dataFile) continue;
      std::string path = ResolveDataFilePath(m_options.projectFolder, p.text);
      // The temporary stream only tests that the file opens; it is closed again at the end of the
      // condition.
      if (!std::ifstream(path))
        Fail(RunStatus::DiagramError,
             DiagramMessage(m_d, p.pos, b.id,
                            "parameter " + p.name +
                                ": cannot open the data file '" + path + "'"));
    }
}

// Builds m_blocks in the order of m_d.blocks, so one index serves both. The connections below, and
// the other methods that go from a block to its diagram entry, rely on this.
void RunState::CreateBlocks() {
  for (size_t i = 0; i < m_d.blocks.size(); ++i) {
    const diagram::Block& db = m_d.blocks[i];
    IKElementRecord* rec = factory::FindRecord(platform::FromUtf8(db.type));
    if (!rec)
      Fail(RunStatus::DiagramError,
           DiagramMessage(m_d, db.pos, db.id,
                          "unknown block type '" + db.type + "'"));
    host::RecordView rv = host::ReadRecord(rec);
    auto b = std::make_unique<HostBlock>(*this, i);
    b->id = db.id;
    b->type = db.type;
    // Inputs and outputs are numbered separately, beside the overall node index n. Nodes of kinds
    // input, output, input get n = 0, 1, 2 but io = 0, 0, 1.
    int32_t inputs = 0, outputs = 0;
    for (size_t n = 0; n < rv.nodes.size(); ++n) {
      const auto& nv = rv.nodes[n];
      int32_t io = nv.kind == NodeKind::Input ? inputs++ : outputs++;
      auto node =
          std::make_unique<HostNode>(*b, static_cast<int>(n), nv.kind, io);
      node->name = platform::ToUtf8(nv.name);
      node->dataType = nv.dataType;
      node->unitKind = nv.unitKind;
      b->nodes.push_back(std::move(node));
    }
    // Parameters keep the record's order, because EvaluateParameters pairs them with the diagram's
    // parameters by position, not by name.
    for (int32_t p = 0; p < static_cast<int32_t>(rv.params.size()); ++p) {
      IKParamDef* def = nullptr;
      rec->GetParamDef(p, &def);
      const auto& pv = rv.params[p];
      b->paramList.params.push_back(std::make_unique<HostParameter>(
          def, platform::ToUtf8(pv.name), pv.type, pv.choices));
    }
    void* obj = nullptr;
    HRESULT hr = rec->CreateInstance(nullptr, IID_IKElectModel, &obj);
    if (FAILED(hr) || !obj)
      Fail(RunStatus::Failed,
           db.id + ": the " + db.type + " record could not create the block");
    b->model = static_cast<IKElectModel*>(obj);
    // QueryInterface hands out a reference of its own, so the block holds two, model and simModel,
    // and ~RunState releases each of them.
    void* sm = nullptr;
    if (FAILED(b->model->QueryInterface(IID_IKSysSimModel, &sm)) || !sm)
      Fail(RunStatus::Failed,
           db.id + ": " + db.type + " is not a simulation block");
    b->simModel = static_cast<IKSysSimModel*>(sm);
    m_blocks.push_back(std::move(b));
  }
  // Connections wait until every block exists, since one may lead back to a block that comes
  // earlier or on to one that comes later.
  for (const auto& c : m_d.connections) {
    HostNode& out = *m_blocks[c.fromBlock]->nodes[c.fromIndex];
    HostNode& in = *m_blocks[c.toBlock]->nodes[c.toIndex];
    in.source = &out;
    // The id belongs to the output, not to the single connection: an output that feeds three
    // inputs takes one id, at its first sink, and raises m_connectionCount once.
    if (out.sinks.empty()) out.connectionId = m_connectionCount++;
    out.sinks.push_back(&in);
  }
}

// Needs the blocks and nodes made by CreateBlocks. Types are worked out per connection in a local
// list and written back to the nodes at the end, so both ends of a connection agree.
void RunState::ResolveDataTypes() {
  // A connection's type: the output's fixed type, else the input's, else
  // what the diagram states, else that of the feeding block's inputs.
  std::vector<int32_t> type(m_d.connections.size(), 0);
  for (size_t i = 0; i < m_d.connections.size(); ++i) {
    const auto& c = m_d.connections[i];
    int32_t ot = m_blocks[c.fromBlock]->nodes[c.fromIndex]->dataType;
    int32_t it = m_blocks[c.toBlock]->nodes[c.toIndex]->dataType;
    // Zero means undetermined, so the first nonzero type wins. With an undetermined output, a
    // complex input and a connection stated real, the result is complex, and the check further
    // down then rejects the stated type.
    type[i] = ot ? ot : it ? it : c.dataType;
  }
  // Repeats until a round settles nothing, so a type can travel through a chain of blocks whatever
  // the order of the connections. A settled type is not changed again, so the loop must end. A
  // feedback loop that no typed connection feeds stays at 0 and is reported below.
  for (bool changed = true; changed;) {
    changed = false;
    for (size_t i = 0; i < m_d.connections.size(); ++i) {
      if (type[i]) continue;
      const auto& c = m_d.connections[i];
      for (size_t j = 0; j < m_d.connections.size(); ++j)
        if (m_d.connections[j].toBlock == c.fromBlock && type[j]) {
          type[i] = type[j];
          changed = true;
          break;
        }
    }
  }
  for (size_t i = 0; i < m_d.connections.size(); ++i) {
    const auto& c = m_d.connections[i];
    if (!type[i])
      Fail(RunStatus::DiagramError,
           DiagramMessage(m_d, c.pos, c.to,
                          "the data type of the connection " + c.from + " '" +
                              c.fromNode + "' -> " + c.to + " '" + c.toNode +
                              "' cannot be determined; state it (real, "
                              "complex or digital)"));
    if (c.dataType && c.dataType != type[i])
      Fail(RunStatus::DiagramError,
           DiagramMessage(m_d, c.pos, c.to,
                          std::string("the connection is stated ") +
                              TypeWord(c.dataType) + " but carries " +
                              TypeWord(type[i])));
    m_blocks[c.fromBlock]->nodes[c.fromIndex]->dataType = type[i];
    m_blocks[c.toBlock]->nodes[c.toIndex]->dataType = type[i];
  }
  // A node left undetermined (not connected) follows its block's inputs.
  for (auto& b : m_blocks) {
    // The first input with a type decides. This has to come after the connections are resolved, as
    // they give the connected inputs their types; a block with no typed input leaves its open
    // nodes at 0.
    int32_t follow = 0;
    for (const auto& n : b->nodes)
      if (n->IsInput() && n->dataType && !follow) follow = n->dataType;
    for (auto& n : b->nodes)
      if (!n->dataType) n->dataType = follow;
  }
}

}  // namespace zol::engine
