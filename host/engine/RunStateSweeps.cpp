//===- RunStateSweeps.cpp - The sweep axes and their points ---------------===//
//
// Diagram sweeps and the sweeps blocks declare (IKSimControlModel), built
// once after Initialize; point k takes the last axis fastest.
//
//===----------------------------------------------------------------------===//
#include <cfloat>

#include "engine/RunState.h"

namespace zol::engine {

// Builds the sweep axes and turns a point number back into one value per axis. BuildSweeps
// evaluates the diagram's sweeps first, then lets each block with a control model declare more. A
// declaration is gathered in m_declaring by BeginDeclaredSweep, AddDeclaredValue and
// EndDeclaredSweep, in that order, and is checked before it joins m_axes. The product of the axis
// lengths becomes m_points, which bounds the points SweepAt accepts.
std::vector<std::pair<std::string, double>> RunState::SweepAt(int point) const {
  std::vector<std::pair<std::string, double>> out(m_axes.size());
  if (point < 0 || point >= m_points) return {};
  int rest = point;
  // Reads the point as a mixed-radix number, last axis first. With axes of 2 and 3 values, point 4
  // gives 4 % 3 = 1 on the last axis, then 4 / 3 = 1 and 1 % 2 = 1 on the first. A text value has
  // no number and shows as DBL_MAX.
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
  // Closed before any check, so values added after a refused or empty declaration are ignored
  // until the next begin.
  m_declaring.reset();
  if (axis.values.empty()) return;
  // Called by the block: a refusal waits until the block has returned, so
  // that no exception runs through its code.
  try {
    AddDeclaredAxis(std::move(axis));
  } catch (const RunAbort& a) {
    // The first refusal is kept; BuildSweeps throws it once the block's call has returned.
    if (!m_declareFailure) m_declareFailure = a;
  }
}

// Two sources may sweep one variable if their values agree in number and order; the second then
// adds no axis, so the points are not multiplied. {1, 2} against {2, 1} is refused.
void RunState::AddDeclaredAxis(SweepAxis axis) {
  CheckDeclaredVariable(axis);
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

void RunState::CheckDeclaredVariable(const SweepAxis& axis) {
  int block = m_d.FindBlock(axis.source);
  diagram::SourcePos pos =
      block >= 0 ? m_d.blocks[block].pos : diagram::SourcePos{};
  // The parameter whose text names the variable, for the message.
  if (block >= 0)
    for (const auto& p : m_d.blocks[block].params)
      if (p.text == QuoteText(axis.variable)) pos = p.pos;
  bool declared = false;
  for (const auto& v : m_d.variables) declared |= v.name == axis.variable;
  for (const auto& s : m_d.sweeps) declared |= s.variable == axis.variable;
  if (!declared)
    Fail(RunStatus::DiagramError,
         DiagramMessage(m_d, pos, axis.source,
                        "sweeps '" + axis.variable +
                            "', which is not a variable of the diagram"));
  // (Diagrams built in code may sweep what they do not use, to get points.)
  if (!m_d.file.empty() && !diagram::UsedNames(m_d).count(axis.variable))
    Fail(RunStatus::DiagramError,
         DiagramMessage(m_d, pos, axis.source,
                        "sweeps " + axis.variable + ", but no parameter uses " +
                            axis.variable +
                            ": every point would give the same result"));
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
      // Both columns count from 1, hence the minus one: an expression at column 10 with an error
      // at its column 3 is reported at column 12.
      if (p.column > 0 && e.Column() > 0) p.column += e.Column() - 1;
      Fail(RunStatus::DiagramError,
           DiagramMessage(m_d, p, "",
                          "sweep of " + s.variable + ": " + e.what()));
    }
    // A numeric result gives one point per item, a text result a single point. Any other kind
    // leaves the axis empty and is refused below, which also keeps zero out of the divisions by
    // axis length.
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
      // Released before a stored refusal is thrown, so the reference from QueryInterface is not
      // leaked.
      ctl->Release();
      if (m_declareFailure) throw RunAbort(*m_declareFailure);
    }
  }
  // Checked only now because the blocks' declared axes must be known too: a variable cannot be
  // both fixed by an override and swept.
  for (const auto& a : m_axes)
    if (m_overrides.count(a.variable))
      Fail(RunStatus::DiagramError, "--set " + a.variable + ": " + a.variable +
                                        " is swept (by " + a.source + ")");
  m_points = 1;
  for (const auto& a : m_axes) {
    // Dividing the limit tests the product before it is formed, so m_points cannot overflow. 1000
    // by 1000 passes, as 1000 is not above 1000; 1000 by 1001 fails, as 1000000 / 1001 is 999.
    if (m_points > 1000000 / static_cast<int>(a.values.size()))
      Fail(RunStatus::DiagramError, "the sweeps give more than 1000000 points");
    m_points *= static_cast<int>(a.values.size());
  }
}

}  // namespace zol::engine
