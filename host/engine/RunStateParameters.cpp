//===- RunStateParameters.cpp - Parameter evaluation at a sweep point -----===//
//
// The scope of the expressions (diagram variables, system options, --set
// replacements and the swept values of the current point) and the
// evaluation of every block parameter, before the run and at each point.
//
//===----------------------------------------------------------------------===//
#include <cmath>

#include "engine/RunState.h"
#include "zol/platform/text.h"

namespace zol::engine {

// Finds the value of a name used in an expression. Swept values come first and so hide a variable
// or option of the same name; then come the caches, and last the definition, which EvaluateNamed
// evaluates by calling back into this method. An empty result means the name is unknown, while an
// undefined Value means a known option that is not set.
std::optional<Value> RunState::Lookup(const std::string& name) {
  if (auto it = m_sweepValues.find(name); it != m_sweepValues.end())
    return it->second;
  if (auto it = m_cache.find(name); it != m_cache.end()) return it->second;
  // Within a sweep point, a name that does not depend on the sweep goes into m_fixedCache, which
  // outlives the point; m_cache is emptied by each EvaluateParameters. This is right only if
  // FindSweepDependentNames has run for the current axes.
  const bool fixed = m_pointScope && !m_sweepDependent.count(name);
  if (fixed)
    if (auto it = m_fixedCache.find(name); it != m_fixedCache.end())
      return it->second;
  const diagram::NamedText* def = nullptr;
  std::string kind;
  for (const auto& v : m_d.variables)
    if (v.name == name) def = &v, kind = "variable";
  for (const auto& o : m_d.options)
    if (o.name == name) def = &o, kind = "option";
  // Declared outside the if because def may point to it until EvaluateNamed is done. Its position
  // stays empty, as a --set text has no place in the diagram.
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
  (fixed ? m_fixedCache : m_cache)[name] = v;
  return v;
}

// Looks only at the names written in the text itself. Indirect dependence is covered because
// FindSweepDependentNames has already added the names that lead to a swept variable.
bool RunState::DependsOnSweep(const std::string& text) const {
  try {
    for (const std::string& n : Parse(text))
      if (m_sweepDependent.count(n)) return true;
    return false;
  } catch (const ExpressionError&) {
    return true;  // evaluated each time, to report the error where it is
  }
}

// Collects the swept variables and every name that reaches one through its definition. With x
// swept, a = x * 2 and b = a + 1, first a joins the set, then b because of a.
void RunState::FindSweepDependentNames() {
  m_sweepDependent.clear();
  for (const SweepAxis& a : m_axes) m_sweepDependent.insert(a.variable);
  std::vector<std::pair<std::string, const std::string*>> named;
  for (const auto& v : m_d.variables) named.emplace_back(v.name, &v.text);
  for (const auto& o : m_d.options) named.emplace_back(o.name, &o.text);
  // A replaced definition counts with its --set text, as in Lookup; the diagram's text may depend
  // on other names.
  for (auto& [name, text] : named)
    if (auto it = m_overrides.find(name); it != m_overrides.end())
      text = &it->second;
  // Adds the options that are set only by --set. Names already listed appear twice, which does no
  // harm because the result is a set.
  for (const auto& [name, text] : m_overrides) named.emplace_back(name, &text);
  // Another round is needed whenever a name was added, since a definition listed earlier may use
  // it. The set only grows and the list is finite, so this ends.
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& [name, text] : named)
      if (!m_sweepDependent.count(name) && DependsOnSweep(*text)) {
        m_sweepDependent.insert(name);
        grew = true;
      }
  }
  // Both hold results that were judged fixed under the old set of names, so they must not outlive
  // it.
  m_fixedCache.clear();
  m_fixedParams.clear();
}

// Evaluates one definition, with Lookup resolving the names in it. m_evaluating holds the names
// now in progress, so with a = b and b = a the second request for a finds it there and fails
// instead of recursing without end.
Value RunState::EvaluateNamed(const diagram::NamedText& n,
                              const std::string& kind) {
  if (!m_evaluating.insert(n.name).second)
    Fail(
        RunStatus::DiagramError,
        DiagramMessage(m_d, n.pos, "",
                       kind + " " + n.name + " is defined in terms of itself"));
  // Takes the name out again on every way out, exceptions included. A lenient EvaluateParameters
  // catches the failure and goes on, and a name left behind would then look like a circular
  // definition. It is set up after the check above, so a failed insert does not remove the outer
  // call's entry.
  struct Guard {
    std::set<std::string>& s;
    std::string name;
    ~Guard() { s.erase(name); }
  } guard{m_evaluating, n.name};
  try {
    return Evaluate(n.text, [this](const std::string& x) { return Lookup(x); });
  } catch (const ExpressionError& e) {
    diagram::SourcePos p = n.pos;
    // Both columns count from 1, hence the minus one: a text that starts at column 10 with an
    // error at its column 3 is reported at column 12.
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
  // Unset, text, vector and complex values all count as no answer, so a caller can supply its own
  // default, as SetPointStopTime does with 0.
  if (!v || v->kind != Value::Kind::Number || !v->IsReal()) return std::nullopt;
  return v->items[0].real();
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

/// What is wrong with `v` as the value of an integer parameter, or "".
std::string IntegerProblem(const Value& v) {
  // Every item is checked, as the value may be a vector. Infinity equals its own floor and is
  // caught by the range test; NaN differs from itself and fails the first test.
  for (const auto& c : v.items) {
    double x = c.real();
    if (std::floor(x) != x) return "takes whole numbers";
    if (x < -2147483648.0 || x > 2147483647.0)
      return "takes whole numbers from -2147483648 to 2147483647";
  }
  return "";
}

}  // namespace

// Runs once the swept values are in place, so an option that depends on the sweep is checked anew
// at each point. Lookup also means that a --set replacement is what gets checked, not the
// diagram's text.
void RunState::CheckOptions() {
  for (const auto& o : m_d.options) {
    std::optional<Value> v = Lookup(o.name);
    if (!v || v->IsUndefined()) continue;
    // System options are numbers (or left empty).
    if (v->kind != Value::Kind::Number || !v->IsReal())
      Fail(RunStatus::DiagramError,
           DiagramMessage(m_d, o.pos, "",
                          "option " + o.name + " takes a real number (got " +
                              v->ToString() + ")"));
    double x = v->items[0].real();
    if (o.name == "STOP_TIME" && x <= 0)
      Fail(RunStatus::DiagramError,
           DiagramMessage(m_d, o.pos, "",
                          "option STOP_TIME must be more than 0 s (got " +
                              v->ToString() + ")"));
    // Reported without Fail, so the run goes on. The flag keeps the message from coming back at
    // every sweep point.
    if (o.name == "_BLKSZ" && !m_blockSizeWarned && (x < 1 || x > 100000)) {
      m_blockSizeWarned = true;
      AddMessage("", true,
                 DiagramMessage(m_d, o.pos, "",
                                "_BLKSZ " + v->ToString() +
                                    " is outside 1 to 100000: sources pass " +
                                    (x < 1 ? "100" : "100000") +
                                    " symbols at a time"));
    }
  }
}

// Whether a parameter may hold a vector shows only in how its block reads it, so this is
// meaningful only after the blocks have read their parameters. Vectors of one item pass, and
// SweepValues parameters are left out.
void RunState::CheckVectorsAreRead() {
  for (auto& b : m_blocks) {
    const diagram::Block& db = m_d.blocks[b->diagramIndex];
    for (size_t i = 0; i < db.params.size() && i < b->paramList.params.size();
         ++i) {
      const HostParameter& hp = *b->paramList.params[i];
      bool numeric = hp.type == ParamType::Real ||
                     hp.type == ParamType::Integer ||
                     hp.type == ParamType::Complex;
      const Value& v = hp.Current();
      if (numeric && v.IsNumeric() && v.items.size() > 1 && !hp.ReadAsVector())
        Fail(RunStatus::DiagramError,
             DiagramMessage(m_d, db.params[i].pos, db.id,
                            "parameter " + db.params[i].name +
                                " takes one value (got " + v.ToString() + ")"));
    }
  }
}

// Sets every block parameter for one sweep point, or for the time before the run if point is
// negative. With lenient, an expression that cannot be evaluated gives an undefined value and a
// value of the wrong type is still set; otherwise either ends the run.
void RunState::EvaluateParameters(int point, bool lenient) {
  m_sweepValues.clear();
  m_cache.clear();
  m_pointScope = point >= 0;
  if (point >= 0) {
    // Point k: the last axis varies fastest.
    int rest = point;
    // Splits the point number into one index per axis, like digits. With axes of 2 and 3 values,
    // point 4 gives 4 % 3 = 1 on the last axis, then 4 / 3 = 1 and so index 1 on the first.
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
      // Names cached so far were evaluated without this sweep's variable, so they are dropped
      // before the next sweep or a parameter uses them.
      m_cache.clear();
    }
  }
  if (!lenient) CheckOptions();
  for (auto& b : m_blocks) {
    const diagram::Block& db = m_d.blocks[b->diagramIndex];
    for (size_t i = 0; i < db.params.size() && i < b->paramList.params.size();
         ++i) {
      const diagram::BlockParam& p = db.params[i];
      HostParameter& hp = *b->paramList.params[i];
      // A value that is the same at every point is set once.
      const std::pair<size_t, size_t> key{b->diagramIndex, i};
      if (m_pointScope && m_fixedParams.count(key)) continue;
      // A lenient pass marks nothing, since it may have stored an undefined value that a strict
      // pass still has to replace or report. Text that does not parse counts as dependent and is
      // not marked either.
      if (m_pointScope && !lenient && !DependsOnSweep(p.text))
        m_fixedParams.insert(key);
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
        // The shift works only for text on one line. With a line break in it, the message points
        // to the start of the parameter.
        if (pos.column > 0 && e.Column() > 0 &&
            p.text.find('\n') == std::string::npos)
          pos.column += e.Column() - 1;
        if (lenient) {
          hp.Set(p.text, Value::Undefined(), false);
          continue;
        }
        // An enumeration answers a bad expression with its list of choices instead of the parser's
        // message.
        if (hp.type == ParamType::Enum)
          Fail(RunStatus::DiagramError,
               DiagramMessage(m_d, p.pos, db.id,
                              "parameter " + p.name + " " + ChoiceHint(hp) +
                                  " (got " + p.text + ")"));
        Fail(RunStatus::DiagramError,
             DiagramMessage(m_d, pos, db.id,
                            "parameter " + p.name + ": " + e.what()));
      } catch (const RunAbort&) {
        // A failure inside a variable or option used by the text arrives as RunAbort, because
        // EvaluateNamed has already turned it into a message with its own position.
        if (!lenient) throw;
        hp.Set(p.text, Value::Undefined(), false);
        continue;
      }
      switch (hp.type) {
        case ParamType::Real:
        case ParamType::Integer:
        case ParamType::SweepValues:
          // A real parameter may hold a vector: several blocks read real
          // vectors (FVAL, SCL, PTRN, SFRQSCL, ...) from parameters of this
          // type, and only the block knows which.
          if (v.IsText() || (v.IsNumeric() && !v.IsReal()))
            problem = "takes real numbers";
          else if (hp.type == ParamType::Integer)
            problem = IntegerProblem(v);
          break;
        case ParamType::Complex:
          if (v.IsText()) problem = "takes a number";
          break;
        case ParamType::Enum: {
          // Tested first so that a vector gets its own message. After that the number must be a
          // valid index: with 3 choices 0, 1 and 2 pass, while 3 and 1.5 are refused.
          if (v.kind == Value::Kind::Vector) {
            problem = "takes one value";
            break;
          }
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
      // The value is moved only here, after the message above has had its chance to print it.
      hp.Set(p.text, std::move(v), false);
    }
  }
}

}  // namespace zol::engine
