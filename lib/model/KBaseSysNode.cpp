//===- KBaseSysNode.cpp - A block's connection point ------------*- C++ -*-===//
#include "model/KBaseSysNode.h"

#include <cstring>

#include "model/KPropertySet.h"
#include "model/KSystemModel.h"
#include "model/ModelError.h"
#include "model/PropertyNames.h"
#include "registry/ZolAssert.h"
#include "util/StringUtil.h"

using zol::model::kTextMarker;
namespace prop = zol::prop;

namespace {
// Wraps one host data node for a block: Attach reads its type, unit and direction, and the other
// methods then read or write properties through it. Lookups scan the host's list through
// PropertyAt, and writes go through SetProperty, which also remembers the last signal power and
// center frequency. MergePropertySet brings the host's list into a KPropertySet, multiplying by
// the node's scales; SetProperties goes the other way, dividing by them and closing the list. Both
// can return false when a time-scaled node finds no time step. Without a data node, lookups find
// nothing and writes are dropped.
bool Is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }
}  // namespace

KBaseSysNode::KBaseSysNode(int32_t index, KBaseSysNode*& nodeList)
    : m_next(nodeList), m_index(index) {
  // m_next took the old head in the initializer list, before it is overwritten here. Nodes built
  // as a, b, c therefore chain as c, b, a.
  nodeList = this;
}

KBaseSysNode::~KBaseSysNode() = default;

bool KBaseSysNode::Attach(KSystemModel* model, IKSysDataNode* dataNode) {
  m_model = model;
  m_dataNode = dataNode;
  // Reported, but not a failure: the node stays usable with direction 0, because the host accesses
  // below check m_dataNode first.
  if (!dataNode) {
    ZOL_REPORT_CF("data_node");
    m_direction = 0;
    return true;
  }
  int32_t v = 0;
  if (dataNode->GetDataType(&v) >= 0) m_dataType = v;
  // Preset to 15, the kind UnitsCompatible matches with every other, in case the call succeeds
  // without writing a value.
  v = 15;
  if (dataNode->GetUnitKind(&v) >= 0) m_unitKind = v;
  int32_t direction = 0;
  void* port = nullptr;
  // The query only probes for the interface, so the reference it gained is released at once. The
  // two probes set separate bits, giving 3 when both ports exist.
  if (dataNode->QueryInterface(IID_IKSysInputPort, &port) >= 0 && port) {
    static_cast<IUnknown*>(port)->Release();
    direction |= 1;
  }
  port = nullptr;
  if (dataNode->QueryInterface(IID_IKSysOutputPort, &port) >= 0 && port) {
    static_cast<IUnknown*>(port)->Release();
    direction |= 2;
  }
  m_direction = direction;
  return true;
}

int32_t KBaseSysNode::ValuesPerSample() const {
  switch (m_dataType) {
    case 1:
    case 2:
      return 1;
    case 3:
    case 4:
      return 2;
    default:
      return 0;
  }
}

bool KBaseSysNode::IsConnected() const {
  return m_dataNode && m_dataNode->GetConnectionState() == 0;
}

bool KBaseSysNode::ConnectedQuery() const {
  return m_dataNode && m_dataNode->IsConnected() == 0;
}

bool KBaseSysNode::PropertiesUnavailable() const {
  // A missing data node counts as unavailable, which makes MergePropertySet return false before it
  // touches the set.
  return !m_dataNode || m_dataNode->PropertiesUnavailable() != 0;
}

void KBaseSysNode::DiscardInput() {
  if (m_dataNode) m_dataNode->DiscardInput();
}

void KBaseSysNode::SetTimeScale(double s) {
  // SetProperties divides by the scale, so zero must never be stored.
  if (!zol::model::IsAboveZero(s))
    zol::model::Throw("Time scale must be > 0.0");
  m_timeScale = s;
}

void KBaseSysNode::SetSampleRateScale(double s) {
  if (!zol::model::IsAboveZero(s))
    zol::model::Throw("Sample rate scale must be > 0.0");
  m_sampleRateScale = s;
}

int32_t KBaseSysNode::PropertyCount() const {
  int32_t n = 0;
  if (!m_dataNode || m_dataNode->GetPropertyCount(&n) < 0) return 0;
  return n;
}

const char* KBaseSysNode::PropertyAt(int32_t i, int32_t& count,
                                     const double*& values) const {
  const char* name = nullptr;
  // The outputs are reset first, so that without a data node the caller sees count 0 and null
  // values instead of leftovers.
  count = 0;
  values = nullptr;
  if (!m_dataNode || m_dataNode->GetPropertyAt(i, &name, &count, &values) < 0)
    return nullptr;
  return name;
}

bool KBaseSysNode::FindProperty(const char* name, const double*& values,
                                int32_t& count) const {
  if (!name) return false;
  int32_t n = PropertyCount();
  // The first exact match wins. When none is found the outputs stay untouched, so callers must
  // test the result before using them.
  for (int32_t i = 0; i < n; ++i) {
    int32_t c;
    const double* v;
    const char* pn = PropertyAt(i, c, v);
    if (pn && Is(pn, name)) {
      values = v;
      count = c;
      return true;
    }
  }
  return false;
}

const char* KBaseSysNode::FindPropertyWithPrefix(const char* prefix,
                                                 int32_t start) const {
  if (!prefix) {
    ZOL_REPORT_PF("start != 0");
    return nullptr;
  }
  size_t len = std::strlen(prefix);
  // An open prefix accepts whatever follows: "A." matches "A.B", while "A" matches "A" and "A.B"
  // but not "AB". The length test comes first because an empty prefix has no last character.
  bool open = len == 0 || prefix[len - 1] == '.';
  int32_t n = PropertyCount();
  for (int32_t i = start < 0 ? 0 : start; i < n; ++i) {
    int32_t c;
    const double* v;
    const char* pn = PropertyAt(i, c, v);
    if (!pn || std::strncmp(pn, prefix, len) != 0) continue;
    if (open || pn[len] == '\0' || pn[len] == '.') return pn;
  }
  return nullptr;
}

bool KBaseSysNode::GetProperty(const char* name, double& value) const {
  const double* v;
  int32_t c;
  if (!FindProperty(name, v, c)) return false;
  if (c <= 0 || !v) {
    ZOL_REPORT_PF("count > 0");
    return false;
  }
  value = v[0];
  return true;
}

bool KBaseSysNode::GetIntProperty(const char* name, int32_t& value,
                                  bool mustBeInteger) const {
  double v;
  if (!GetProperty(name, v)) return false;
  int32_t r;
  if (zol::model::RoundToInt(v, -2147483647.0, 2147483647.0, r)) {
    value = r;
    return true;
  }
  if (mustBeInteger)
    zol::model::Throw(std::string("Propagated property ") + name +
                      " is not a integer");
  return false;
}

bool KBaseSysNode::GetStringProperty(const char* name,
                                     std::string& text) const {
  if (!name) return false;
  // Builds the start of the stored name: "MODE" and "MODE." both become "MODE.#", so an entry
  // "MODE.#QAM" yields the text "QAM".
  std::string head = name;
  if (head.empty() || head.back() != '.') head += '.';
  head += '#';
  int32_t n = PropertyCount();
  for (int32_t i = 0; i < n; ++i) {
    int32_t c;
    const double* v;
    const char* pn = PropertyAt(i, c, v);
    if (!pn || std::strncmp(pn, head.c_str(), head.size()) != 0) continue;
    // The first entry with this start decides: without exactly one marker value the search ends
    // here instead of trying later entries.
    if (c != 1 || !v || v[0] != kTextMarker) return false;
    text = pn + head.size();
    return true;
  }
  return false;
}

bool KBaseSysNode::GetPropertyValues(const char* name,
                                     std::vector<double>& values) const {
  const double* v;
  int32_t c;
  if (!FindProperty(name, v, c)) return false;
  // A null pointer or a count of 0 or less gives an empty vector and still returns true, as the
  // property itself exists.
  values.assign(v, v + (v && c > 0 ? c : 0));
  return true;
}

bool KBaseSysNode::GetComplexPropertyValues(
    const char* name, std::vector<std::complex<double>>& values) const {
  const double* v;
  int32_t c;
  if (!FindProperty(name, v, c)) return false;
  values.clear();
  // Values are read as real, imaginary pairs. An odd last value gets imaginary part 0, so {1, 2,
  // 3} becomes 1+2i and 3+0i.
  for (int32_t i = 0; v && i < c; i += 2)
    values.emplace_back(v[i], i + 1 < c ? v[i + 1] : 0.0);
  return true;
}

void KBaseSysNode::SetProperty(const char* name, const double* values,
                               int32_t count) {
  // The null name of the end-of-list marker skips this caching but is still passed to the host.
  // The caches change even without a data node, and DBL_MAX means no value, as it does after
  // construction.
  if (name) {
    if (Is(name, prop::kSPwr))
      m_lastSignalPower = count >= 1 && values ? values[0] : DBL_MAX;
    else if (Is(name, prop::kBsFrq))
      m_lastCenterFrequency = count >= 1 && values ? values[0] : DBL_MAX;
  }
  if (m_dataNode) m_dataNode->SetProperty(name, values, count);
}

void KBaseSysNode::SetComplexProperty(const char* name,
                                      const std::complex<double>* values,
                                      int32_t count) {
  if (count > 0 && !values) {
    ZOL_REPORT_PF("(count==0) || (values != 0)");
    return;
  }
  // Flattened to real, imaginary pairs, so 3 complex values are sent with a count of 6.
  // GetComplexPropertyValues reads the same layout back.
  std::vector<double> flat;
  flat.reserve(2 * static_cast<size_t>(count > 0 ? count : 0));
  for (int32_t i = 0; i < count; ++i) {
    flat.push_back(values[i].real());
    flat.push_back(values[i].imag());
  }
  SetProperty(name, flat.data(), static_cast<int32_t>(flat.size()));
}

void KBaseSysNode::SetIntProperties(const char* name, const int32_t* values,
                                    int32_t count) {
  if (count > 0 && !values) {
    ZOL_REPORT_PF("(count==0) || (values != 0)");
    return;
  }
  // A negative count is treated as 0 and sends an empty property.
  std::vector<double> d(values, values + (count > 0 ? count : 0));
  SetProperty(name, d.data(), static_cast<int32_t>(d.size()));
}

void KBaseSysNode::SetStringProperty(const char* name, const char* text) {
  if (!name) return;
  std::string stored = name;
  if (stored.empty() || stored.back() != '.') stored += '.';
  stored += '#';
  // The text travels in the name: "MODE" with "QAM" is stored as "MODE.#QAM", with the marker as
  // its only value. Null text is stored like empty text.
  if (text) stored += text;
  double marker = kTextMarker;
  SetProperty(stored.c_str(), &marker, 1);
}

void KBaseSysNode::EndPropertyList() {
  double zero = 0.0;
  SetProperty(nullptr, &zero, 1);
}

void KBaseSysNode::SetAlphabetSize(int32_t m) {
  if (m < 2) zol::model::Throw("Alphabet size must be >= 2 and <= 2^31");
  SetProperty(prop::kAlphSz, static_cast<double>(m));
  // GetAlphabetSize reads the size first and falls back to this width when the size is absent.
  SetProperty(prop::kBitW, static_cast<double>(zol::model::BitWidthFor(m)));
}

bool KBaseSysNode::GetAlphabetSize(int32_t& m, bool mustExist) const {
  double v;
  if (GetProperty(prop::kAlphSz, v)) {
    int32_t r;
    // A size that is present but out of range ends the lookup; the bit width is not tried.
    if (!zol::model::RoundToInt(v, -2147483648.0, 2147483647.0, r))
      return false;
    m = r;
    return true;
  }
  if (GetProperty(prop::kBitW, v)) {
    int32_t b;
    if (zol::model::RoundToInt(v, 1.0, 31.0, b)) {
      // The shift is done in 64 bits because a width of 31 gives 2^31, one more than int32_t
      // holds, and is cut to 2147483647. A width of 4 gives 16.
      int64_t a = int64_t{1} << b;
      m = a > 2147483647 ? 2147483647 : static_cast<int32_t>(a);
      return true;
    }
    if (mustExist) zol::model::Throw("Bit width must be >= 1 and <= 31");
  }
  return false;
}

void KBaseSysNode::SetIsModulated(bool flag) {
  SetProperty(prop::kIsMsg, flag ? 1.0 : 0.0);
}

double KBaseSysNode::CenterFrequency() const {
  double f;
  return GetProperty(prop::kBsFrq, f) ? f : 0.0;
}

void KBaseSysNode::SetCenterFrequency(double f) {
  SetProperty(prop::kBsFrq, f);
  // The flag is written along with the frequency so that the two agree: 0.0 sets it to 0, other
  // values to 1.
  SetIsModulated(f != 0.0);
}

bool KBaseSysNode::SplitTextProperty(const char* storedName, int32_t count,
                                     const double* values, std::string& name,
                                     std::string& text) {
  if (!storedName || count != 1 || !values || values[0] != kTextMarker)
    return false;
  const char* cut = nullptr;
  // Keeps the last separator found, so "A.#B.#C" splits into the name "A.#B" and the text "C".
  for (const char* p = std::strstr(storedName, ".#"); p;
       p = std::strstr(p + 1, ".#"))
    cut = p;
  if (!cut) return false;
  name.assign(storedName, cut);
  text = cut + 2;
  return true;
}

bool KBaseSysNode::MergePropertySet(KPropertySet& set,
                                    KMergeResolver* resolver) {
  if (PropertiesUnavailable()) return false;
  // A scale of 1.0 counts as already seen, since nothing has to be converted and a missing entry
  // is then no obstacle.
  bool timeSeen = m_timeScale == 1.0;
  bool rateSeen = m_sampleRateScale == 1.0;
  int32_t n = PropertyCount();
  for (int32_t i = 0; i < n; ++i) {
    int32_t count;
    const double* values;
    const char* name = PropertyAt(i, count, values);
    if (!name) {
      ZOL_REPORT_PF("propName != 0");
      continue;
    }
    if (count > 0 && !values) {
      ZOL_REPORT_CF("(count==0) || (values != 0)");
      continue;
    }
    // The type entry is only checked against this node's unit kind and is not merged into the set.
    if (Is(name, prop::kPType)) {
      if (count > 0) {
        int32_t kind;
        if (!zol::model::RoundToInt(values[0], 0.0, 2147483647.0, kind))
          zol::model::Throw("Propagated parameter type invalid");
        CheckSignalUnits(m_direction, m_unitKind, kind, m_model);
      }
      continue;
    }
    if (m_timeScale != 1.0 &&
        (Is(name, prop::kTStep) || Is(name, prop::kSTStep))) {
      if (count != 1)
        zol::model::Throw(
            Is(name, prop::kTStep)
                ? "Node::MergePropertySet(): Time Step property must be 1 "
                  "element"
                : "Node::MergePropertySet(): Secondary Time Step property "
                  "must be 1 element");
      // With a scale of 4, a node value of 0.5 is merged as 2.0. One element is required because
      // only values[0] is converted.
      double v = values[0] * m_timeScale;
      set.MergeValues(name, &v, 1, resolver);
      timeSeen = true;
      continue;
    }
    if (m_sampleRateScale != 1.0 && Is(name, prop::kSmpSym)) {
      if (count != 1)
        zol::model::Throw(
            "Node::MergePropertySet(): Sample Rate property must be 1 "
            "element");
      double v = values[0] * m_sampleRateScale;
      set.MergeValues(name, &v, 1, resolver);
      rateSeen = true;
      continue;
    }
    // By data type, kBsFrq is merged only from complex nodes (3), and kRF only from real (1) or
    // complex ones.
    if (Is(name, prop::kBsFrq) && m_dataType != 3) continue;
    if (Is(name, prop::kRF) && m_dataType != 1 && m_dataType != 3) continue;
    std::string base, text;
    if (SplitTextProperty(name, count, values, base, text)) {
      // Drops the dot left over from a stored name such as "A..#T", but keeps a base that is just
      // ".".
      if (base.size() > 1 && base.back() == '.') base.pop_back();
      set.MergeString(base.c_str(), text.c_str(), resolver);
      continue;
    }
    set.MergeValues(name, values, count, resolver);
  }
  // Only a pure input has to find its time step. On this false return the entries handled so far
  // are already in the set.
  if (m_direction == 1) {
    if (!timeSeen) return false;
    // A missing samples-per-symbol entry counts as 1, so the scale itself is merged: 1 x 4 = 4.
    if (!rateSeen)
      set.MergeValues(prop::kSmpSym, &m_sampleRateScale, 1, resolver);
  }
  return true;
}

bool KBaseSysNode::SetProperties(const KPropertySet& set) {
  bool timeSeen = m_timeScale == 1.0;
  bool rateSeen = m_sampleRateScale == 1.0;
  const bool complex = m_dataType == 3;
  for (const std::string& s : set.Names()) {
    const char* name = s.c_str();
    const char* text;
    if (set.GetString(name, &text)) {
      SetStringProperty(name, text);
      continue;
    }
    const double* values;
    int32_t count;
    if (!set.GetValues(name, &values, &count)) continue;
    // Complex nodes do not receive kSCtrFrq and kSIsMsg, and the other types do not receive kBsFrq
    // and kIsMsg. Digital nodes (2) get neither kRF nor kSmpSym.
    if (complex) {
      if (Is(name, prop::kSCtrFrq) || Is(name, prop::kSIsMsg)) continue;
    } else {
      if (Is(name, prop::kBsFrq) || Is(name, prop::kIsMsg)) continue;
      if (Is(name, prop::kRF) && m_dataType != 1) continue;
      if (Is(name, prop::kSmpSym) && m_dataType == 2) continue;
    }
    if (m_timeScale != 1.0 &&
        (Is(name, prop::kTStep) || Is(name, prop::kSTStep))) {
      if (count != 1)
        zol::model::Throw(
            Is(name, prop::kTStep)
                ? "Node::SetProperties(): Time Step property must be 1 "
                  "element"
                : "Node::SetProperties(): Secondary Time Step property must "
                  "be 1 element");
      // Inverse of the merge: with a scale of 4, a set value of 2.0 is written to the node as 0.5.
      SetProperty(name, values[0] / m_timeScale);
      timeSeen = true;
      continue;
    }
    if (m_sampleRateScale != 1.0 && Is(name, prop::kSmpSym)) {
      if (count != 1)
        zol::model::Throw(
            "Node::SetProperties(): Sample Rate property must be 1 element");
      SetProperty(name, values[0] / m_sampleRateScale);
      rateSeen = true;
      continue;
    }
    SetProperty(name, values, count);
  }
  // Only a pure output has to find its time step. Returning false here skips EndPropertyList, so
  // the list stays without its end marker although entries have been written.
  if (m_direction == 2) {
    if (!timeSeen) return false;
    // Digital nodes had kSmpSym filtered out above, so rateSeen may be false for them without a
    // default being due. For other types a missing entry counts as 1 and is divided by the scale.
    if (!rateSeen && m_dataType != 2)
      SetProperty(prop::kSmpSym, 1.0 / m_sampleRateScale);
  }
  EndPropertyList();
  return true;
}

const char* KBaseSysNode::UnitKindWord(int32_t kind) {
  static const char* const kWords[] = {
      "frequency", "capacitance", "inductance",  "resistance", "conductance",
      "length",    "temperature", "angle",       "time",       "voltage",
      "current",   "power",       "power in dB", "power",      "dB",
      "scalar",    "text"};
  // The bounds match the 17 words of the table and must change with it. Kinds 11 and 13 share the
  // word "power".
  if (kind < 0 || kind > 16) return "unknown";
  return kWords[kind];
}

bool KBaseSysNode::UnitsCompatible(int32_t a, int32_t b) {
  // Kind 15 matches everything, and 11 matches 12 and 13 in either order. The relation does not
  // chain: 12 and 13 do not match each other.
  if (a == b || a == 15 || b == 15) return true;
  return (a == 11 && (b == 12 || b == 13)) || (b == 11 && (a == 12 || a == 13));
}

void KBaseSysNode::CheckSignalUnits(int32_t direction, int32_t ownUnit,
                                    int32_t connectedUnit,
                                    KSystemModel* model) {
  if (UnitsCompatible(ownUnit, connectedUnit)) return;
  // An input of kind 9 on a signal of kind 10 reads "The node expects voltage, but is connected to
  // current signal." Each format must keep two %s, own unit first.
  const char* format =
      direction == 1   ? "The node expects %s, but is connected to %s signal."
      : direction == 2 ? "The node outputs %s, but is connected to %s signal."
                       : "The node requires %s, but is connected to a %s "
                         "signal.";
  std::string text = zol::util::FormatString(format, UnitKindWord(ownUnit),
                                             UnitKindWord(connectedUnit));
  if (!model) zol::model::Throw(text);
  model->ReportWarning(text.c_str());
}
