//===- RunState.cpp - The simulator object and the run loop ---------------===//
#include "engine/RunState.h"

#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <fstream>
#include <queue>

#include "factory/ele_fact/ElementFactory.h"
#include "plugin/RecordView.h"
#include "zol/IKElementRecord.h"
#include "zol/platform/text.h"

namespace zol::engine {

namespace {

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

std::string DiagramMessage(const diagram::Diagram& d, diagram::SourcePos pos,
                           const std::string& block, const std::string& text) {
  return diagram::DiagramError(d.file, pos, block, text).what();
}

bool IsKnownOption(const std::string& name) {
  const auto& k = diagram::KnownOptions();
  return std::find(k.begin(), k.end(), name) != k.end();
}

}  // namespace

// --- RunState: the simulator interface ---

RunState::RunState(const diagram::Diagram& d, const RunOptions& options)
    : m_d(d), m_options(options) {
  for (const auto& [name, text] : options.overrides) m_overrides[name] = text;
}

RunState::~RunState() {
  // Blocks are released (CleanupAll) before the host objects they point to.
  for (auto& b : m_blocks) {
    if (b->simModel) b->simModel->Release();
    if (b->model) b->model->Release();
    b->simModel = nullptr;
    b->model = nullptr;
  }
}

HRESULT RunState::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IKSysSimulator) {
    *out = static_cast<IKSysSimulator*>(this);
    AddRef();
    return S_OK;
  }
  // No RF budget service: this host runs time-domain simulations only.
  *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT RunState::PrintText(const wchar_t* text) {
  if (!text) return E_POINTER;
  std::string t = platform::ToUtf8(text);
  if (m_options.onText)
    m_options.onText(t);
  else
    m_result.text += t;
  return S_OK;
}

HRESULT RunState::GetCktDescription(IKCktDescription** out) {
  if (!out) return E_POINTER;
  *out = &m_ckt;
  return S_OK;
}

HRESULT RunState::ResetSweepPosition(int32_t* context, int32_t) {
  if (!context) return E_POINTER;
  context[0] = 0;
  context[1] = 0;
  return S_OK;
}

HostBlock* RunState::BlockOf(IKSysSimModel* m) {
  for (auto& b : m_blocks)
    if (b->simModel == m) return b.get();
  return nullptr;
}

HRESULT RunState::SweepControl(IKSysSimModel* block, int32_t code) {
  HostBlock* b = BlockOf(block);
  switch (code) {
    case SweepCode::BlockEndsSweep:
      if (!b) return E_FAIL;
      m_controllers.insert(b);
      m_doneControllers.erase(b);
      return S_OK;
    case SweepCode::Stop:
      m_stopRequested = true;
      return S_OK;
    case SweepCode::NoEnd:
      if (b) {
        m_controllers.erase(b);
        m_doneControllers.erase(b);
      }
      return S_OK;
    case SweepCode::NextSweep:
      if (b && m_controllers.count(b))
        m_doneControllers.insert(b);
      else
        m_nextRequested = true;
      return S_OK;
    default:
      return E_FAIL;
  }
}

HRESULT RunState::CheckRun(IKSysSimModel*, const char** errorText) {
  if (errorText) *errorText = "";
  return S_OK;
}

HRESULT RunState::OpenDataRegister(const char* id, int32_t,
                                   IKSysDataPipe** pipe) {
  if (!id || !pipe) return E_POINTER;
  size_t index = m_registers.size();
  for (size_t i = 0; i < m_registers.size(); ++i)
    if (m_registers[i].id == id) index = i;
  if (index == m_registers.size()) {
    RegisterData r;
    r.id = id;
    m_registers.push_back(std::move(r));
  }
  m_pipes.push_back(
      std::make_unique<HostPipe>(*this, HostPipe::Role::Register, index));
  *pipe = m_pipes.back().get();
  return S_OK;
}

HRESULT RunState::GetStopTime(double* t) {
  if (!t) return E_POINTER;
  if (m_stopTimeOverride) {
    *t = *m_stopTimeOverride;
    return S_OK;
  }
  std::optional<double> v = OptionValue("STOP_TIME");
  *t = v.value_or(0.0);
  return v ? S_OK : E_FAIL;
}

HRESULT RunState::RequestPropagation(int32_t repeat) {
  if (repeat) m_repeatRequested = true;
  return S_OK;
}

HRESULT RunState::GetPassNumber(int32_t* pass) {
  if (!pass) return E_POINTER;
  *pass = static_cast<int32_t>(std::min<uint64_t>(m_passes, INT32_MAX));
  return S_OK;
}

HRESULT RunState::CreateDataQueue(const char* name, IKSysDataPipe** pipe) {
  return OpenQueue(name, pipe, static_cast<int>(HostPipe::Role::QueueWriter));
}

HRESULT RunState::OpenDataQueue(const char* name, IKSysDataPipe** pipe) {
  return OpenQueue(name, pipe, static_cast<int>(HostPipe::Role::QueueReader));
}

HRESULT RunState::OpenQueue(const char* name, IKSysDataPipe** pipe, int role) {
  if (!name || !pipe) return E_POINTER;
  size_t index = m_queues.size();
  for (size_t i = 0; i < m_queues.size(); ++i)
    if (m_queues[i].name == name) index = i;
  if (index == m_queues.size()) {
    m_queues.emplace_back();
    m_queues.back().name = name;
  }
  m_pipes.push_back(std::make_unique<HostPipe>(
      *this, static_cast<HostPipe::Role>(role), index));
  *pipe = m_pipes.back().get();
  return S_OK;
}

HRESULT RunState::GetSetupValue(double* value) {
  if (!value) return E_POINTER;
  *value = 0.0;
  return S_OK;
}

HRESULT RunState::GetPropagationMode(int32_t* mode) {
  if (!mode) return E_POINTER;
  *mode = 0;
  return S_OK;
}

HRESULT RunState::GetRFMode(int32_t* mode) {
  if (!mode) return E_POINTER;
  *mode = 0;  // time-domain simulation
  return S_OK;
}

HRESULT RunState::SetStopTime(double t) {
  m_stopTimeOverride = t;
  m_stopTime = t;
  return S_OK;
}

HRESULT RunState::GetAnalysisFrequency(void*, double* f) {
  if (f) *f = 0.0;
  return E_NOTIMPL;
}

// --- RunState: scope of the expressions ---

void RunState::AddMessage(const std::string& block, bool warning,
                          const std::string& text) {
  Message m{block, warning, text};
  m_result.messages.push_back(m);
  if (m_options.onMessage) m_options.onMessage(m);
}

std::optional<Value> RunState::Lookup(const std::string& name) {
  if (auto it = m_sweepValues.find(name); it != m_sweepValues.end())
    return it->second;
  if (auto it = m_cache.find(name); it != m_cache.end()) return it->second;
  const diagram::NamedText* def = nullptr;
  std::string kind;
  for (const auto& v : m_d.variables)
    if (v.name == name) def = &v, kind = "variable";
  for (const auto& o : m_d.options)
    if (o.name == name) def = &o, kind = "option";
  diagram::NamedText over;
  if (auto it = m_overrides.find(name); it != m_overrides.end()) {
    over = {name, it->second, {}};
    def = &over;
    kind = "--set";
  }
  if (!def) {
    // A system option the diagram does not set is undefined.
    if (IsKnownOption(name)) return Value::Undefined();
    return std::nullopt;
  }
  Value v = EvaluateNamed(*def, kind);
  m_cache[name] = v;
  return v;
}

Value RunState::EvaluateNamed(const diagram::NamedText& n,
                              const std::string& kind) {
  if (!m_evaluating.insert(n.name).second)
    Fail(
        RunStatus::DiagramError,
        DiagramMessage(m_d, n.pos, "",
                       kind + " " + n.name + " is defined in terms of itself"));
  struct Guard {
    std::set<std::string>& s;
    std::string name;
    ~Guard() { s.erase(name); }
  } guard{m_evaluating, n.name};
  try {
    return Evaluate(n.text, [this](const std::string& x) { return Lookup(x); });
  } catch (const ExpressionError& e) {
    diagram::SourcePos p = n.pos;
    if (p.column > 0 && e.Column() > 0) p.column += e.Column() - 1;
    std::string where =
        kind == "--set" ? "--set " + n.name : kind + " " + n.name;
    Fail(RunStatus::DiagramError,
         kind == "--set" ? where + ": " + e.what()
                         : DiagramMessage(m_d, p, "", where + ": " + e.what()));
  }
}

std::optional<double> RunState::OptionValue(const std::string& name) {
  // A swept variable is answered too: a block that declared a sweep reads
  // the value of its variable at the current point.
  if (!IsKnownOption(name) && !m_sweepValues.count(name)) return std::nullopt;
  std::optional<Value> v = Lookup(name);
  if (!v || v->kind != Value::Kind::Number || !v->IsReal()) return std::nullopt;
  return v->items[0].real();
}

// --- RunState: building the run ---

void RunState::Fail(RunStatus status, const std::string& message) {
  throw RunAbort{status, message};
}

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
    void* sm = nullptr;
    if (FAILED(b->model->QueryInterface(IID_IKSysSimModel, &sm)) || !sm)
      Fail(RunStatus::Failed,
           db.id + ": " + db.type + " is not a simulation block");
    b->simModel = static_cast<IKSysSimModel*>(sm);
    m_blocks.push_back(std::move(b));
  }
  for (const auto& c : m_d.connections) {
    HostNode& out = *m_blocks[c.fromBlock]->nodes[c.fromIndex];
    HostNode& in = *m_blocks[c.toBlock]->nodes[c.toIndex];
    in.source = &out;
    out.sinks.push_back(&in);
  }
}

void RunState::ResolveDataTypes() {
  // A connection's type: the output's fixed type, else the input's, else
  // what the diagram states, else that of the feeding block's inputs.
  std::vector<int32_t> type(m_d.connections.size(), 0);
  for (size_t i = 0; i < m_d.connections.size(); ++i) {
    const auto& c = m_d.connections[i];
    int32_t ot = m_blocks[c.fromBlock]->nodes[c.fromIndex]->dataType;
    int32_t it = m_blocks[c.toBlock]->nodes[c.toIndex]->dataType;
    type[i] = ot ? ot : it ? it : c.dataType;
  }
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
    int32_t follow = 0;
    for (const auto& n : b->nodes)
      if (n->IsInput() && n->dataType && !follow) follow = n->dataType;
    for (auto& n : b->nodes)
      if (!n->dataType) n->dataType = follow;
  }
}

namespace {

/// "must be one of 0 "Fast", 1 "Slow"" for an enumeration parameter.
std::string ChoiceHint(const HostParameter& p) {
  std::string s = "must be one of";
  for (size_t i = 0; i < p.ChoiceCount(); ++i)
    s += (i ? ", " : " ") + std::to_string(i) + " \"" +
         platform::ToUtf8(p.Choice(i)) + "\"";
  return s + " (the number or the text)";
}

}  // namespace

void RunState::EvaluateParameters(int point, bool lenient) {
  m_sweepValues.clear();
  m_cache.clear();
  if (point >= 0) {
    // Point k: the last axis varies fastest.
    int rest = point;
    for (size_t a = m_axes.size(); a-- > 0;) {
      int n = static_cast<int>(m_axes[a].values.size());
      m_sweepValues[m_axes[a].variable] = m_axes[a].values[rest % n];
      rest /= n;
    }
  } else {
    for (const auto& s : m_d.sweeps) {
      // Before the sweeps are known: the first value of each diagram sweep.
      try {
        Value v = Evaluate(s.values,
                           [this](const std::string& x) { return Lookup(x); });
        if (v.IsNumeric() && !v.items.empty())
          m_sweepValues[s.variable] = Value::Complex(v.items[0]);
        else if (!v.IsUndefined())
          m_sweepValues[s.variable] = v;
      } catch (const ExpressionError&) {
      } catch (const RunAbort&) {
      }
      m_cache.clear();
    }
  }
  if (!lenient) {
    // System options are numbers (or left empty).
    for (const auto& o : m_d.options) {
      std::optional<Value> v = Lookup(o.name);
      if (v && !v->IsUndefined() &&
          (v->kind != Value::Kind::Number || !v->IsReal()))
        Fail(RunStatus::DiagramError,
             DiagramMessage(m_d, o.pos, "",
                            "option " + o.name + " takes a real number (got " +
                                v->ToString() + ")"));
    }
  }
  for (auto& b : m_blocks) {
    const diagram::Block& db = m_d.blocks[b->diagramIndex];
    for (size_t i = 0; i < db.params.size() && i < b->paramList.params.size();
         ++i) {
      const diagram::BlockParam& p = db.params[i];
      HostParameter& hp = *b->paramList.params[i];
      if (p.dataFile) {
        hp.Set(p.text, Value::Text(p.text), true);
        continue;
      }
      if (hp.type == ParamType::Id || p.literal) {  // text, not expression
        hp.Set(p.text, Value::Text(p.text), false);
        continue;
      }
      Value v;
      std::string problem;
      try {
        v = Evaluate(p.text,
                     [this](const std::string& x) { return Lookup(x); });
      } catch (const ExpressionError& e) {
        diagram::SourcePos pos = p.pos;
        if (pos.column > 0 && e.Column() > 0 &&
            p.text.find('\n') == std::string::npos)
          pos.column += e.Column() - 1;
        if (lenient) {
          hp.Set(p.text, Value::Undefined(), false);
          continue;
        }
        if (hp.type == ParamType::Enum)
          Fail(RunStatus::DiagramError,
               DiagramMessage(m_d, p.pos, db.id,
                              "parameter " + p.name + " " + ChoiceHint(hp) +
                                  " (got " + p.text + ")"));
        Fail(RunStatus::DiagramError,
             DiagramMessage(m_d, pos, db.id,
                            "parameter " + p.name + ": " + e.what()));
      } catch (const RunAbort&) {
        if (!lenient) throw;
        hp.Set(p.text, Value::Undefined(), false);
        continue;
      }
      switch (hp.type) {
        case ParamType::Real:
        case ParamType::Integer:
        case ParamType::SweepValues:
          if (v.IsText() || (v.IsNumeric() && !v.IsReal()))
            problem = "takes real numbers";
          break;
        case ParamType::Complex:
          if (v.IsText()) problem = "takes a number";
          break;
        case ParamType::Enum: {
          int32_t n = static_cast<int32_t>(hp.ChoiceCount());
          if (!v.IsUndefined() &&
              (v.kind != Value::Kind::Number || !v.IsInteger() ||
               v.items[0].real() < 0 || v.items[0].real() >= n))
            problem = ChoiceHint(hp);
          break;
        }
        case ParamType::FileName:
          if (v.IsNumeric()) problem = "takes a file name in quotes";
          break;
        default:
          break;
      }
      if (!problem.empty() && !lenient)
        Fail(RunStatus::DiagramError,
             DiagramMessage(
                 m_d, p.pos, db.id,
                 "parameter " + p.name + " " + problem + " (got " +
                     (v.ToString().empty() ? "nothing" : v.ToString()) + ")"));
      hp.Set(p.text, std::move(v), false);
    }
  }
}

std::vector<std::pair<std::string, double>> RunState::SweepAt(int point) const {
  std::vector<std::pair<std::string, double>> out(m_axes.size());
  if (point < 0 || point >= m_points) return {};
  int rest = point;
  for (size_t a = m_axes.size(); a-- > 0;) {
    int n = static_cast<int>(m_axes[a].values.size());
    const Value& v = m_axes[a].values[rest % n];
    out[a] = {m_axes[a].variable,
              v.IsNumeric() && !v.items.empty() ? v.items[0].real() : DBL_MAX};
    rest /= n;
  }
  return out;
}

void RunState::BeginDeclaredSweep(const std::string& variable,
                                  const std::string& block) {
  m_declaring = SweepAxis{variable, {}, block};
}

void RunState::AddDeclaredValue(double v) {
  if (m_declaring) m_declaring->values.push_back(Value::Real(v));
}

void RunState::EndDeclaredSweep() {
  if (!m_declaring) return;
  SweepAxis axis = std::move(*m_declaring);
  m_declaring.reset();
  if (axis.values.empty()) return;
  for (const SweepAxis& a : m_axes) {
    if (a.variable != axis.variable) continue;
    bool same = a.values.size() == axis.values.size();
    for (size_t i = 0; same && i < a.values.size(); ++i)
      same = a.values[i].items == axis.values[i].items;
    if (same) return;
    Fail(RunStatus::DiagramError,
         DiagramMessage(m_d, {}, axis.source,
                        "declares a sweep of " + axis.variable +
                            " with other values than " + a.source));
  }
  m_axes.push_back(std::move(axis));
}

void RunState::BuildSweeps() {
  m_sweepValues.clear();
  m_cache.clear();
  for (const auto& s : m_d.sweeps) {
    Value v;
    try {
      v = Evaluate(s.values,
                   [this](const std::string& x) { return Lookup(x); });
    } catch (const ExpressionError& e) {
      diagram::SourcePos p = s.pos;
      if (p.column > 0 && e.Column() > 0) p.column += e.Column() - 1;
      Fail(RunStatus::DiagramError,
           DiagramMessage(m_d, p, "",
                          "sweep of " + s.variable + ": " + e.what()));
    }
    SweepAxis axis{s.variable, {}, "the diagram"};
    if (v.IsNumeric())
      for (const auto& c : v.items) axis.values.push_back(Value::Complex(c));
    else if (v.IsText())
      axis.values.push_back(v);
    if (axis.values.empty())
      Fail(RunStatus::DiagramError,
           DiagramMessage(m_d, s.pos, "",
                          "the sweep of " + s.variable + " has no values"));
    for (const auto& a : m_axes)
      if (a.variable == s.variable)
        Fail(RunStatus::DiagramError,
             DiagramMessage(m_d, s.pos, "", s.variable + " is swept twice"));
    m_axes.push_back(std::move(axis));
  }
  for (auto& b : m_blocks) {
    void* p = nullptr;
    if (SUCCEEDED(b->model->QueryInterface(IID_IKSimControlModel, &p)) && p) {
      b->controlModel = true;
      auto* ctl = static_cast<IKSimControlModel*>(p);
      ctl->DeclareSweeps(&m_collector);
      ctl->Release();
    }
  }
  for (const auto& a : m_axes)
    if (m_overrides.count(a.variable))
      Fail(RunStatus::DiagramError, "--set " + a.variable + ": " + a.variable +
                                        " is swept (by " + a.source + ")");
  m_points = 1;
  for (const auto& a : m_axes) {
    if (m_points > 1000000 / static_cast<int>(a.values.size()))
      Fail(RunStatus::DiagramError, "the sweeps give more than 1000000 points");
    m_points *= static_cast<int>(a.values.size());
  }
}

void RunState::ComputePassOrder() {
  size_t n = m_blocks.size();
  std::vector<std::set<size_t>> upstream(n);
  for (const auto& c : m_d.connections)
    if (c.fromBlock != c.toBlock) upstream[c.toBlock].insert(c.fromBlock);
  std::vector<bool> placed(n, false);
  m_order.clear();
  while (m_order.size() < n) {
    size_t pick = n;
    for (size_t i = 0; i < n && pick == n; ++i) {
      if (placed[i]) continue;
      bool ready = true;
      for (size_t u : upstream[i])
        if (!placed[u]) ready = false;
      if (ready) pick = i;
    }
    if (pick == n) {
      // A feedback loop: its first block in diagram order that may prime
      // the loop runs first.
      for (size_t i = 0; i < n && pick == n; ++i)
        if (!placed[i] && !m_blocks[i]->noFeedbackLoop) pick = i;
      for (size_t i = 0; i < n && pick == n; ++i)
        if (!placed[i]) pick = i;
    }
    placed[pick] = true;
    m_order.push_back(pick);
  }
  std::vector<size_t> position(n);
  for (size_t k = 0; k < n; ++k) position[m_order[k]] = k;
  for (const auto& c : m_d.connections)
    m_blocks[c.toBlock]->nodes[c.toIndex]->loopClosing =
        position[c.fromBlock] >= position[c.toBlock];
}

bool RunState::PathBack(const HostBlock& b, int from, int to) const {
  const HostNode& start = *b.nodes[from];
  if (start.IsInput() || !b.nodes[to]->IsInput()) return false;
  std::queue<const HostNode*> q;
  for (const HostNode* s : start.sinks) q.push(s);
  std::set<const HostBlock*> expanded;
  while (!q.empty()) {
    const HostNode* in = q.front();
    q.pop();
    if (&in->block == &b) {
      if (in->index == to) return true;
      continue;
    }
    if (!expanded.insert(&in->block).second) continue;
    for (const auto& n : in->block.nodes)
      if (!n->IsInput())
        for (const HostNode* s : n->sinks) q.push(s);
  }
  return false;
}

double RunState::SimulatedTime() const {
  double t = -1.0;
  for (const auto& b : m_blocks) {
    bool fed = false;
    for (const auto& n : b->nodes)
      if (n->IsInput() && n->Connected()) fed = true;
    if (fed) continue;
    for (const auto& n : b->nodes) {
      if (n->IsInput() || !n->Connected()) continue;
      const PropertyList::Entry* e = n->own.Find("_TSTEP");
      if (!e || e->values.empty() || !(e->values[0] > 0.0) ||
          e->values[0] == DBL_MAX)
        continue;
      double bt = static_cast<double>(n->delivered) * e->values[0];
      t = t < 0 ? bt : std::min(t, bt);
    }
  }
  return t;
}

void RunState::Call(HostBlock& b, HRESULT hr, const char* what) {
  if (SUCCEEDED(hr)) return;
  Fail(RunStatus::Failed,
       b.id + ": " +
           (b.lastError.empty() ? std::string(what) + " failed" : b.lastError));
}

void RunState::ClearPropertyLists() {
  for (auto& b : m_blocks)
    for (auto& n : b->nodes) n->own.Clear();
}

void RunState::Propagate(const char* phase) {
  for (auto& b : m_blocks) b->pendingMessage.clear();
  std::vector<HostBlock*> incomplete;
  for (int round = 0; round < m_options.maxPropagationRounds; ++round) {
    m_repeatRequested = false;
    m_relaxLoops = round > 0;
    std::set<HostBlock*> open;
    for (size_t i : m_order) {
      HostBlock& b = *m_blocks[i];
      HRESULT hr = b.simModel->PropagateProperties(0);
      Call(b, hr, "forward propagation");
      if (hr != S_OK) open.insert(&b);
    }
    for (size_t k = m_order.size(); k-- > 0;) {
      HostBlock& b = *m_blocks[m_order[k]];
      HRESULT hr = b.simModel->PropagateProperties(1);
      Call(b, hr, "backward propagation");
      if (hr != S_OK) open.insert(&b);
    }
    if (open.empty() && !m_repeatRequested) {
      m_relaxLoops = false;
      return;
    }
    incomplete.assign(open.begin(), open.end());
  }
  m_relaxLoops = false;
  std::string list;
  for (size_t i : m_order) {
    HostBlock* b = m_blocks[i].get();
    if (std::find(incomplete.begin(), incomplete.end(), b) ==
            incomplete.end() &&
        b->pendingMessage.empty())
      continue;
    list += (list.empty() ? "" : "; ") + b->id;
    if (!b->pendingMessage.empty()) list += " (" + b->pendingMessage + ")";
  }
  Fail(RunStatus::Failed,
       std::string("property propagation after ") + phase +
           " did not complete in " +
           std::to_string(m_options.maxPropagationRounds) +
           " rounds; incomplete: " + (list.empty() ? "none" : list));
}

void RunState::ReportProgress(bool force) {
  if (!m_options.onProgress) return;
  auto now = std::chrono::steady_clock::now();
  if (!force && std::chrono::duration<double>(now - m_lastProgress).count() <
                    m_options.progressInterval)
    return;
  m_lastProgress = now;
  Progress p;
  p.sweepPoint = m_point + 1;
  p.sweepPoints = m_points;
  p.passes = m_passes;
  p.samples = PointSamples();
  p.runSamples = m_doneSamples + p.samples;
  p.simulatedTime = std::max(0.0, SimulatedTime());
  p.elapsed = std::chrono::duration<double>(now - m_start).count();
  m_options.onProgress(p);
}

uint64_t RunState::PointSamples() const {
  uint64_t most = 0;
  for (const auto& b : m_blocks)
    for (const auto& n : b->nodes)
      if (!n->IsInput()) most = std::max<uint64_t>(most, n->delivered);
  return most;
}

RunState::Activity RunState::CurrentActivity() const {
  Activity a;
  for (const auto& b : m_blocks)
    for (const auto& n : b->nodes) {
      if (n->IsInput())
        a.waiting += n->fifo.Waiting();
      else
        a.delivered += n->delivered;
    }
  for (const auto& q : m_queues) a.queued += q.traffic;
  return a;
}

void RunState::FailIdle() {
  // The blocks whose connected outputs have handed on nothing in this
  // sweep point, upstream first: where the samples should have come from.
  std::string silent;
  for (size_t i : m_order) {
    const HostBlock& b = *m_blocks[i];
    bool connected = false, moved = false;
    for (const auto& n : b.nodes)
      if (!n->IsInput() && n->Connected()) {
        connected = true;
        moved = moved || n->delivered > 0;
      }
    if (connected && !moved) silent += (silent.empty() ? "" : ", ") + b.id;
  }
  Fail(RunStatus::Failed,
       "no samples moved in " + std::to_string(m_options.maxIdlePasses) +
           " passes; " +
           (silent.empty() ? std::string("no block hands on samples")
                           : "blocks that handed on no sample: " + silent) +
           " (the run would never end)");
}

bool RunState::RunSweepPoint(int point) {
  m_point = point;
  EvaluateParameters(point, false);
  m_controllers.clear();
  m_doneControllers.clear();
  m_nextRequested = false;
  m_pointPasses = 0;
  for (auto& b : m_blocks)
    for (auto& n : b->nodes) {
      n->delivered = 0;
      if (n->IsInput()) n->fifo.Reset();
    }
  for (auto& q : m_queues) q.values.clear();
  for (size_t i : m_order) {
    HostBlock& b = *m_blocks[i];
    Call(b, b.simModel->InitParameters(), "InitParameters");
  }
  ClearPropertyLists();
  Propagate("parameter initialisation");
  m_stopTime = m_stopTimeOverride ? *m_stopTimeOverride
                                  : OptionValue("STOP_TIME").value_or(0.0);
  // A block that answers IKSimControlModel may end the run on its own
  // (a meter that does not sweep stops the run once it has counted).
  bool selfEnding = std::any_of(m_blocks.begin(), m_blocks.end(),
                                [](const auto& b) { return b->controlModel; });
  bool unbounded =
      m_controllers.empty() && !selfEnding && m_options.maxPassesPerPoint == 0;
  if (unbounded && !(m_stopTime > 0.0))
    Fail(RunStatus::DiagramError,
         "nothing ends this run: no block ends its sweep (SweepControl) and "
         "STOP_TIME is not set");
  if (unbounded && SimulatedTime() < 0.0)
    Fail(RunStatus::DiagramError,
         "STOP_TIME is set, but no source publishes its time step (_TSTEP), "
         "so the simulated time cannot be measured");

  m_inPasses = true;
  bool endRun = false;
  Activity last = CurrentActivity();
  uint64_t idlePasses = 0;
  for (;;) {
    for (size_t i : m_order) {
      HostBlock& b = *m_blocks[i];
      HRESULT hr = b.simModel->SimulationPass();
      Call(b, hr, "SimulationPass");
      if (hr == S_FALSE) endRun = true;
    }
    ++m_passes;
    ++m_pointPasses;
    ReportProgress(false);
    if (endRun || m_stopRequested) {
      endRun = true;
      break;
    }
    if (m_nextRequested) break;
    if (!m_controllers.empty()) {
      if (m_doneControllers.size() == m_controllers.size()) break;
    } else if (m_stopTime > 0.0 && SimulatedTime() >= m_stopTime) {
      break;
    }
    if (m_options.maxPassesPerPoint &&
        m_pointPasses >= m_options.maxPassesPerPoint)
      break;
    if (m_options.maxIdlePasses) {
      Activity now = CurrentActivity();
      idlePasses = now == last ? idlePasses + 1 : 0;
      last = now;
      if (idlePasses >= m_options.maxIdlePasses) FailIdle();
    }
  }
  m_inPasses = false;
  return !endRun;
}

void RunState::CleanupAll() {
  // Every block that was set up is cleaned up, in pass order, whatever
  // happened before; a failing Cleanup is reported but stops no other.
  std::vector<size_t> order = m_order;
  for (size_t i = 0; i < m_blocks.size(); ++i)
    if (std::find(order.begin(), order.end(), i) == order.end())
      order.push_back(i);
  for (size_t i : order) {
    HostBlock& b = *m_blocks[i];
    if (!b.setUp) continue;
    b.setUp = false;
    b.lastError.clear();
    if (FAILED(b.simModel->Cleanup()) && m_result.status == RunStatus::Ok) {
      m_result.status = RunStatus::Failed;
      m_result.error =
          b.id + ": " + (b.lastError.empty() ? "Cleanup failed" : b.lastError);
    }
  }
}

std::vector<ConnectionProperties> RunState::ConnectionLists() const {
  std::vector<ConnectionProperties> out;
  auto convert = [](const PropertyList& l,
                    std::vector<ConnectionProperties::Property>& to) {
    for (const auto& e : l.entries) {
      ConnectionProperties::Property p;
      p.name = e.name;
      size_t cut = e.name.rfind(".#");
      if (e.values.size() == 1 && e.values[0] == -DBL_MAX &&
          cut != std::string::npos) {
        p.isText = true;
        p.name = e.name.substr(0, cut);
        p.text = e.name.substr(cut + 2);
      } else {
        p.values = e.values;
      }
      to.push_back(std::move(p));
    }
  };
  for (const auto& c : m_d.connections) {
    ConnectionProperties cp;
    cp.from = c.from;
    cp.to = c.to;
    if (c.fromBlock >= m_blocks.size() || c.toBlock >= m_blocks.size())
      continue;
    const HostNode& o = *m_blocks[c.fromBlock]->nodes[c.fromIndex];
    const HostNode& i = *m_blocks[c.toBlock]->nodes[c.toIndex];
    cp.fromNode = c.fromNode;
    cp.toNode = c.toNode;
    cp.dataType = o.dataType;
    convert(o.own, cp.forward);
    convert(i.own, cp.backward);
    cp.forwardComplete = o.own.complete;
    cp.backwardComplete = i.own.complete;
    out.push_back(std::move(cp));
  }
  return out;
}

RunResult RunState::Execute(bool passes) {
  m_start = m_lastProgress = std::chrono::steady_clock::now();
  try {
    for (const auto& [name, text] : m_overrides) {
      bool known = IsKnownOption(name);
      for (const auto& v : m_d.variables)
        if (v.name == name) known = true;
      if (!known)
        Fail(RunStatus::DiagramError,
             "--set " + name +
                 ": the diagram has no variable or system "
                 "option of that name");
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
        if (!std::ifstream(path))
          Fail(
              RunStatus::DiagramError,
              DiagramMessage(m_d, p.pos, b.id,
                             "parameter " + p.name +
                                 ": cannot open the data file '" + path + "'"));
      }
    CreateBlocks();
    ResolveDataTypes();
    EvaluateParameters(-1, true);
    for (auto& b : m_blocks)
      Call(*b, b->model->Initialize(nullptr, &b->paramList, &b->element),
           "Initialize");
    BuildSweeps();
    // Every sweep point's parameters must evaluate before anything runs.
    for (int k = 0; k < m_points; ++k) EvaluateParameters(k, false);
    m_result.sweepPoints = m_points;
    EvaluateParameters(0, false);
    ComputePassOrder();
    for (size_t i : m_order) {
      HostBlock& b = *m_blocks[i];
      b.setUp = true;
      Call(b, b.simModel->SetupSimulation(&b, this), "SetupSimulation");
    }
    ComputePassOrder();  // blocks may have declared themselves loop-free
    ClearPropertyLists();
    Propagate("set-up");
    if (passes) {
      for (size_t i : m_order) {
        HostBlock& b = *m_blocks[i];
        Call(b, b.simModel->StartSimulation(), "StartSimulation");
      }
      ClearPropertyLists();
      Propagate("start");
      for (int k = 0; k < m_points; ++k) {
        if (m_options.runPoint &&
            !m_options.runPoint({k, m_points, &m_registers}))
          continue;
        bool more = RunSweepPoint(k);
        ReportProgress(true);
        m_doneSamples += PointSamples();
        if (m_options.onPointDone)
          m_options.onPointDone(
              {k, more, m_pointPasses, PointSamples(), &m_registers});
        if (!more) break;
      }
    }
  } catch (const RunAbort& a) {
    m_result.status = a.status;
    m_result.error = a.message;
  } catch (const std::exception& e) {
    m_result.status = RunStatus::Failed;
    m_result.error = std::string("the engine failed: ") + e.what();
  }
  m_connections = ConnectionLists();
  CleanupAll();
  m_result.passes = m_passes;
  return m_result;
}

}  // namespace zol::engine
