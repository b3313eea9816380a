//===- KPropertySet.cpp - Named property values of a block ------*- C++ -*-===//
#include "model/KPropertySet.h"

#include <cmath>
#include <cstring>

#include "model/KMergeResolver.h"
#include "model/ModelError.h"
#include "model/PropertyNames.h"
#include "registry/ZolAssert.h"

// Stores properties as texts or vectors of doubles, with an emptiness test on the vector telling
// the two apart. Reads go through Find and writes through Slot, which both understand the indexed
// name form. Push and Pop use the indexed values as a stack, and the merge methods let a resolver
// choose the value before the ordinary setters store it. The free functions add typed access and
// keep alphabet size and bit width in step.
KPropertySet::~KPropertySet() = default;

bool KPropertySet::ParseIndexedName(const char* name, std::string& base,
                                    int32_t& index) {
  if (!name) return false;
  const char* open = std::strstr(name, ".<");
  if (!open) return false;
  // Skips the two characters ".<" to reach the digits: "gain.<12>.x" gives base "gain" and index
  // 12.
  const char* p = open + 2;
  if (*p < '0' || *p > '9') return false;
  int64_t n = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    n = n * 10 + (*p - '0');
    // Checked after each digit, so the 64-bit n cannot overflow however long the number is.
    if (n > INT32_MAX) return false;
  }
  // Text after ">." is ignored, so "a.<3>.x" and "a.<3>.y" address the same value.
  if (p[0] != '>' || p[1] != '.') return false;
  base.assign(name, open);
  index = static_cast<int32_t>(n);
  return true;
}

const KPropertySet::Value* KPropertySet::Find(const char* name) const {
  if (!name) return nullptr;
  auto it = m_props.find(name);
  if (it != m_props.end()) return &it->second.value;
  std::string base;
  int32_t index;
  if (!ParseIndexedName(name, base, index)) return nullptr;
  it = m_props.find(base);
  if (it == m_props.end()) return nullptr;
  for (const auto& [i, v] : it->second.indexed)
    if (i == index) return &v;
  return nullptr;
}

KPropertySet::Value& KPropertySet::Slot(const char* name) {
  std::string base;
  int32_t index;
  // Parsing comes first, so a name in indexed form never becomes a key of its own.
  if (!ParseIndexedName(name, base, index)) return m_props[name].value;
  // Writing "a.<2>." while "a" is absent also creates "a" itself, as an empty text.
  auto& list = m_props[base].indexed;
  auto at = list.begin();
  while (at != list.end() && at->first < index) ++at;
  if (at != list.end() && at->first == index) return at->second;
  // Inserting at the first larger index keeps the list ascending, which Pop relies on. It may move
  // the other entries, so earlier pointers or references to indexed values of this property become
  // invalid.
  return list.insert(at, {index, Value{}})->second;
}

bool KPropertySet::Has(const char* name) const { return Find(name) != nullptr; }

bool KPropertySet::IsString(const char* name) const {
  const Value* v = Find(name);
  return v && v->IsText();
}

void KPropertySet::SetString(const char* name, const char* text) {
  if (!name) {
    ZOL_REPORT_PF("propName != 0");
    return;
  }
  Value& v = Slot(name);
  // The vector must be emptied, because IsText looks at nothing else.
  v.values.clear();
  v.text = text ? text : "";
}

void KPropertySet::SetValues(const char* name, const double* values,
                             int32_t count) {
  if (!name) {
    ZOL_REPORT_PF("propName != 0");
    return;
  }
  if (count > 0 && !values) {
    ZOL_REPORT_PF("(count==0) || (values != 0)");
    return;
  }
  // `values` may point into this set (MergeFrom of itself): copy first.
  std::vector<double> copy(values, values + (count > 0 ? count : 0));
  Value& v = Slot(name);
  v.text.clear();
  // A zero or negative count stores an empty vector, which turns the property into an empty text.
  v.values = std::move(copy);
}

void KPropertySet::MergeString(const char* name, const char* text,
                               KMergeResolver* resolver) {
  const Value* old = Find(name);
  if (old && resolver) {
    // Starts as the incoming text, so a resolver that returns true without setting it accepts that
    // text.
    const char* out = text;
    std::string orig = old->text;
    if (!resolver->ResolveString(name, orig.c_str(), text ? text : "", &out))
      return;
    std::string keep = out ? out : "";
    SetString(name, keep.c_str());
    return;
  }
  SetString(name, text);
}

void KPropertySet::MergeValues(const char* name, const double* values,
                               int32_t count, KMergeResolver* resolver) {
  const Value* old = Find(name);
  if (old && resolver) {
    // A copy, so the resolver's pointers do not depend on the stored vector. If the old property
    // is a text, the resolver gets null and count 0.
    std::vector<double> orig = old->values;
    const double* out = values;
    int32_t nOut = count;
    if (!resolver->ResolveValues(name, orig.empty() ? nullptr : orig.data(),
                                 static_cast<int32_t>(orig.size()), values,
                                 count, &out, &nOut))
      return;
    // A null result or a count below 1 gives an empty vector, and so an empty text property.
    std::vector<double> keep(out, out + (out && nOut > 0 ? nOut : 0));
    SetValues(name, keep.data(), static_cast<int32_t>(keep.size()));
    return;
  }
  SetValues(name, values, count);
}

bool KPropertySet::GetString(const char* name, const char** text) const {
  if (!text) {
    ZOL_REPORT_PF("str_prop != 0");
    return false;
  }
  const Value* v = Find(name);
  if (!v || !v->IsText()) return false;
  *text = v->text.c_str();
  return true;
}

bool KPropertySet::GetValues(const char* name, const double** values,
                             int32_t* count) const {
  const Value* v = Find(name);
  if (!v || v->values.empty()) return false;
  // Either output may be null; GetAlphabetSize passes null for both just to test for values.
  if (values) *values = v->values.data();
  if (count) *count = static_cast<int32_t>(v->values.size());
  return true;
}

bool KPropertySet::Remove(const char* name) {
  if (!name) return false;
  // Matches the exact key only, so "a.<2>." gives false, while removing "a" also drops its indexed
  // values.
  return m_props.erase(name) > 0;
}

void KPropertySet::Clear() { m_props.clear(); }

void KPropertySet::PushString(const char* name, const char* text) {
  // A null name skips the saving step and is left for SetString to report. An indexed name is no
  // key either, so its value is overwritten without being saved.
  auto it = name ? m_props.find(name) : m_props.end();
  if (it != m_props.end()) {
    auto& p = it->second;
    // Moves the saved values up by one to free index 1. Pushing "z" onto "y" with "x" saved at 1
    // leaves "x" at 2, "y" at 1 and "z" current.
    for (auto& e : p.indexed) ++e.first;
    p.indexed.insert(p.indexed.begin(), {1, p.value});
  }
  SetString(name, text);
}

void KPropertySet::PushValues(const char* name, const double* values,
                              int32_t count) {
  auto it = name ? m_props.find(name) : m_props.end();
  if (it != m_props.end()) {
    auto& p = it->second;
    for (auto& e : p.indexed) ++e.first;
    // The whole Value is saved, so a text can lie under a pushed vector and come back as a text.
    p.indexed.insert(p.indexed.begin(), {1, p.value});
  }
  SetValues(name, values, count);
}

bool KPropertySet::Pop(const char* name) {
  auto it = name ? m_props.find(name) : m_props.end();
  if (it == m_props.end()) return false;
  auto& p = it->second;
  if (p.indexed.empty()) {
    m_props.erase(it);
    return true;
  }
  // The front entry has the lowest index, so it is the one restored even if that index is not 1.
  p.value = std::move(p.indexed.front().second);
  p.indexed.erase(p.indexed.begin());
  int32_t n = 1;
  // Renumbering closes gaps: entries left at 4 and 7 become 1 and 2.
  for (auto& e : p.indexed) e.first = n++;
  return true;
}

namespace {
bool Matches(const char* pattern, const char* text) {
  if (*pattern == '\0') return *text == '\0';
  if (*pattern == '*') {
    // Tries the rest of the pattern at each position, the end of the text included, so "*" also
    // matches an empty run. For "a*c" on "abc" it fails at "bc" and succeeds at "c".
    for (const char* t = text;; ++t) {
      if (Matches(pattern + 1, t)) return true;
      if (*t == '\0') return false;
    }
  }
  if (*text == '\0') return false;
  if (*pattern == '?' || *pattern == *text)
    return Matches(pattern + 1, text + 1);
  return false;
}
}  // namespace

void KPropertySet::PopMatching(const char* pattern) {
  if (!pattern) return;
  // Names returns a copy, so Pop can erase map entries during the loop. Each match goes back by
  // one saved value only.
  for (const std::string& name : Names())
    if (Matches(pattern, name.c_str())) Pop(name.c_str());
}

void KPropertySet::MergeFrom(const KPropertySet& other,
                             KMergeResolver* resolver) {
  if (&other == this) return;
  // Only current values are merged; the indexed values of `other` are not carried over.
  for (const auto& [name, p] : other.m_props) {
    if (p.value.IsText())
      MergeString(name.c_str(), p.value.text.c_str(), resolver);
    else
      MergeValues(name.c_str(), p.value.values.data(),
                  static_cast<int32_t>(p.value.values.size()), resolver);
  }
}

std::vector<std::string> KPropertySet::Names() const {
  std::vector<std::string> names;
  names.reserve(m_props.size());
  for (const auto& e : m_props) names.push_back(e.first);
  return names;
}

namespace zol::model {

int32_t BitWidthFor(int64_t m) {
  // The 64-bit shift lets the comparison reach 2^31 and beyond. For m = 5 it tries 2, 4 and 8 and
  // returns 3.
  int32_t b = 1;
  while ((int64_t{1} << b) < m) ++b;
  return b;
}

bool RoundToInt(double v, double lo, double hi, int32_t& out) {
  // Written as a negation so that NaN is refused too. The bounds apply before rounding: with 1 to
  // 31, both 0.9 and 31.4 are refused.
  if (!(v >= lo && v <= hi)) return false;
  double r = std::round(v);  // half away from zero
  if (r > 2147483647.0 || r < -2147483648.0) return false;
  out = static_cast<int32_t>(r);
  return true;
}

}  // namespace zol::model

bool GetValue(const KPropertySet& set, const char* name, double& value) {
  if (!set.Has(name)) return false;
  const double* v;
  int32_t n;
  // An absent name fails silently above; here the name exists but holds a text, which is reported.
  if (!set.GetValues(name, &v, &n)) {
    ZOL_REPORT_PF("valuesCount > 0");
    return false;
  }
  value = v[0];
  return true;
}

bool GetIntValue(const KPropertySet& set, const char* name, int32_t& value) {
  double v;
  if (!GetValue(set, name, v)) return false;
  return zol::model::RoundToInt(v, -2147483648.0, 2147483647.0, value);
}

bool GetStringValue(const KPropertySet& set, const char* name,
                    std::string& text) {
  const char* t;
  if (!set.GetString(name, &t)) return false;
  text = t;
  return true;
}

void SetAlphabetSize(KPropertySet& set, int32_t m) {
  if (m < 2) zol::model::Throw("Alphabet size must be >= 2 and <= 2^31");
  double a = m;
  // For m = 5 the set receives size 5 and width 3.
  double b = zol::model::BitWidthFor(m);
  set.SetValues(zol::prop::kAlphSz, &a, 1);
  set.SetValues(zol::prop::kBitW, &b, 1);
}

void SetBitWidth(KPropertySet& set, int32_t b) {
  if (b < 1 || b > 31) zol::model::Throw("Bit width must be >= 1 and <= 31");
  double bw = b;
  // For b = 31 the result 2^31 exceeds int32, so the shift is 64-bit; a double holds it exactly.
  double a = static_cast<double>(int64_t{1} << b);
  set.SetValues(zol::prop::kBitW, &bw, 1);
  set.SetValues(zol::prop::kAlphSz, &a, 1);
}

bool GetAlphabetSize(const KPropertySet& set, int32_t& m, bool mustExist) {
  double v;
  // The first call checks that there are values, so a text property is passed over without the
  // report GetValue would make.
  if (set.GetValues(zol::prop::kAlphSz, nullptr, nullptr) &&
      GetValue(set, zol::prop::kAlphSz, v)) {
    int32_t r;
    if (!zol::model::RoundToInt(v, -2147483648.0, 2147483647.0, r))
      return false;
    m = r;
    return true;
  }
  if (set.GetValues(zol::prop::kBitW, nullptr, nullptr) &&
      GetValue(set, zol::prop::kBitW, v)) {
    int32_t b;
    if (zol::model::RoundToInt(v, 1.0, 31.0, b)) {
      // Width 31 gives 2^31, one more than int32 can hold, so it is capped at 2147483647.
      m = static_cast<int32_t>(
          int64_t{1} << b >= 2147483648LL ? 2147483647 : int64_t{1} << b);
      return true;
    }
    if (mustExist) zol::model::Throw("Bit width must be >= 1 and <= 31");
  }
  return false;
}
