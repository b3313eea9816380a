//===- KPropertySet.h - Named property values of a block --------*- C++ -*-===//
//
// An ordered map (byte order of names) from property name to either a text
// or a vector of doubles. A property whose vector is empty is a text
// property. Each property also holds indexed values, addressed by the name
// form "base.<N>." plus any rest, which double as a stack of saved values
// for Push and Pop (index 1 the most recently pushed).
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class KMergeResolver;

class KPropertySet {
 public:
  KPropertySet() = default;
  virtual ~KPropertySet();

  /// The exact name, or its indexed form, is present.
  virtual bool Has(const char* name) const;
  /// Present with an empty value vector.
  virtual bool IsString(const char* name) const;
  /// Creates or replaces a text value.
  virtual void SetString(const char* name, const char* text);
  /// Creates or replaces a vector value (count 0 makes it an empty text).
  virtual void SetValues(const char* name, const double* values, int32_t count);
  /// As SetString; when the name exists and a resolver is given, the
  /// resolver decides and false from it leaves the set unchanged.
  virtual void MergeString(const char* name, const char* text,
                           KMergeResolver* resolver);
  /// As SetValues, through the resolver's ResolveValues.
  virtual void MergeValues(const char* name, const double* values,
                           int32_t count, KMergeResolver* resolver);
  /// True only for a text property; `text` stays valid until it changes.
  virtual bool GetString(const char* name, const char** text) const;
  /// True only for a property with at least one value; the pointer stays
  /// valid until the property changes.
  virtual bool GetValues(const char* name, const double** values,
                         int32_t* count) const;
  virtual bool Remove(const char* name);
  virtual void Clear();
  /// Saves the current value (if present) and sets the text.
  virtual void PushString(const char* name, const char* text);
  virtual void PushValues(const char* name, const double* values,
                          int32_t count);
  /// Restores the last pushed value; removes the property when nothing
  /// was pushed. False when absent.
  virtual bool Pop(const char* name);
  /// Pop for every property whose name matches `pattern`: "*" matches any
  /// run of characters, "?" one character, anything else itself.
  virtual void PopMatching(const char* pattern);
  /// Every property of `other`, in name order, through MergeString or
  /// MergeValues with `resolver`.
  virtual void MergeFrom(const KPropertySet& other, KMergeResolver* resolver);

  /// Number of properties (indexed values not counted).
  int32_t Count() const { return static_cast<int32_t>(m_props.size()); }
  /// Names in order.
  std::vector<std::string> Names() const;

  /// Splits "base.<N>.rest" into base and N (N >= 0, all digits); false
  /// when the name has no such form.
  static bool ParseIndexedName(const char* name, std::string& base,
                               int32_t& index);

 private:
  struct Value {
    std::vector<double> values;
    std::string text;
    bool IsText() const { return values.empty(); }
  };
  struct Property {
    Value value;
    std::vector<std::pair<int32_t, Value>> indexed;  // ascending index
  };

  /// The value addressed by `name` (exact, else indexed), or null.
  const Value* Find(const char* name) const;
  /// The value `name` addresses, created if needed.
  Value& Slot(const char* name);

  std::map<std::string, Property> m_props;
};

// Free operations on a set.

/// First value of `name`; a present property without values is reported.
bool GetValue(const KPropertySet& set, const char* name, double& value);
/// First value rounded half away from zero, when it lies in the int32 range.
bool GetIntValue(const KPropertySet& set, const char* name, int32_t& value);
/// Copies a text property.
bool GetStringValue(const KPropertySet& set, const char* name,
                    std::string& text);
/// `_ALPHSZ` = M and `_BITW` = smallest b >= 1 with 2^b >= M; M < 2 throws.
void SetAlphabetSize(KPropertySet& set, int32_t m);
/// `_BITW` = b and `_ALPHSZ` = 2^b; b outside 1 ... 31 throws.
void SetBitWidth(KPropertySet& set, int32_t b);
/// M from `_ALPHSZ`, else 2^`_BITW`; false when neither gives one (with
/// `mustExist`, an out-of-range `_BITW` throws).
bool GetAlphabetSize(const KPropertySet& set, int32_t& m,
                     bool mustExist = false);

namespace zol::model {
/// Smallest b >= 1 with 2^b >= m (m >= 2).
int32_t BitWidthFor(int64_t m);
/// Rounds half away from zero into int32 when `v` lies in [lo, hi].
bool RoundToInt(double v, double lo, double hi, int32_t& out);
}  // namespace zol::model
