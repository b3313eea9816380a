//===- KBaseSysNode.h - A block's connection point --------------*- C++ -*-===//
//
// A node is a block member that wraps the host's data node of one of the
// block's node definitions. It gives the block the node's identity,
// direction, data type and unit kind, typed access to the propagated
// properties of the connection (text values encoded in the name as
// "<name>.#<text>" with the single value -DBL_MAX), the time and sample-rate
// scales of multi-rate blocks, and the transfer of whole property sets.
// Constructing a node pushes it on the front of its block's node list.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cfloat>
#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "zol/IKSysDataNode.h"

class KSystemModel;
class KPropertySet;
class KMergeResolver;

class KBaseSysNode {
 public:
  /// `index`: position among the block's node definitions (from 0);
  /// `nodeList`: the head of the block's node list.
  KBaseSysNode(int32_t index, KBaseSysNode*& nodeList);
  virtual ~KBaseSysNode();
  KBaseSysNode(const KBaseSysNode&) = delete;
  KBaseSysNode& operator=(const KBaseSysNode&) = delete;

  /// Binds the node to the host's data node; reads data type, unit kind
  /// and direction. Subclasses also take their port.
  virtual bool Attach(KSystemModel* model, IKSysDataNode* dataNode);

  // --- identity ---
  int32_t Index() const { return m_index; }
  KBaseSysNode* Next() const { return m_next; }
  KSystemModel* Model() const { return m_model; }
  IKSysDataNode* DataNode() const { return m_dataNode; }
  /// 0 undetermined, 1 input, 2 output, 3 both.
  int32_t Direction() const { return m_direction; }
  bool IsInput() const { return (m_direction & 1) != 0; }
  bool IsOutput() const { return (m_direction & 2) != 0; }
  /// 0 undetermined, 1 real, 2 digital, 3 complex, 4 two-value.
  int32_t DataType() const { return m_dataType; }
  int32_t UnitKind() const { return m_unitKind; }
  /// 1 for real and digital data, 2 for complex and type 4, else 0.
  int32_t ValuesPerSample() const;
  /// Connection state of the host (slot 3): 0 connected.
  bool IsConnected() const;
  /// Host connected query (slot 4): 0 connected.
  bool ConnectedQuery() const;
  /// The other side has not written a complete property list.
  bool PropertiesUnavailable() const;
  /// Drops every sample waiting on an input.
  void DiscardInput();

  // --- propagation flags and scales ---
  /// Skipped by the forward step: an input is not merged, an output not
  /// written.
  bool ExcludeForward() const { return m_excludeForward; }
  void SetExcludeForward(bool on) { m_excludeForward = on; }
  /// Skipped by the backward step: an output is not merged, an input not
  /// written.
  bool ExcludeBackward() const { return m_excludeBackward; }
  void SetExcludeBackward(bool on) { m_excludeBackward = on; }
  /// RF marking (never cleared once set) and whether it may be set.
  bool IsRF() const { return m_isRF; }
  void MarkRF() { m_isRF = true; }
  bool MayBeRF() const { return m_mayBeRF; }
  void SetMayBeRF(bool on) { m_mayBeRF = on; }
  double TimeScale() const { return m_timeScale; }
  double SampleRateScale() const { return m_sampleRateScale; }
  /// Node time step = block time step x s; s >= 1e-30 else throws.
  void SetTimeScale(double s);
  /// Node samples per symbol = block samples per symbol x s.
  void SetSampleRateScale(double s);
  double LastCenterFrequency() const { return m_lastCenterFrequency; }
  double LastSignalPower() const { return m_lastSignalPower; }

  // --- property access on the host list this node reads ---
  int32_t PropertyCount() const;
  /// Name of property i (count and values out), null on failure.
  const char* PropertyAt(int32_t i, int32_t& count,
                         const double*& values) const;
  bool FindProperty(const char* name, const double*& values,
                    int32_t& count) const;
  /// From index `start`, the first name beginning with `prefix` that ends
  /// there, continues with ".", or follows a prefix ending in "." (or an
  /// empty one); null when none.
  const char* FindPropertyWithPrefix(const char* prefix,
                                     int32_t start = 0) const;
  bool GetProperty(const char* name, double& value) const;
  /// First value in [-2147483647, 2147483647] rounded half away from zero;
  /// outside it false, or with `mustBeInteger` the model error.
  bool GetIntProperty(const char* name, int32_t& value,
                      bool mustBeInteger = false) const;
  bool GetStringProperty(const char* name, std::string& text) const;
  bool GetPropertyValues(const char* name, std::vector<double>& values) const;
  bool GetComplexPropertyValues(
      const char* name, std::vector<std::complex<double>>& values) const;

  // --- property writes into this node's own host list ---
  void SetProperty(const char* name, const double* values, int32_t count);
  void SetProperty(const char* name, double value) {
    SetProperty(name, &value, 1);
  }
  void SetComplexProperty(const char* name, const std::complex<double>* values,
                          int32_t count);
  void SetIntProperties(const char* name, const int32_t* values, int32_t count);
  void SetStringProperty(const char* name, const char* text);
  /// The end-of-list marker (null, {0.0}, 1).
  void EndPropertyList();

  // --- derived properties ---
  void SetAlphabetSize(int32_t m);
  bool GetAlphabetSize(int32_t& m, bool mustExist = false) const;
  void SetIsModulated(bool flag);
  /// `_BSFRQ`, 0.0 when absent.
  double CenterFrequency() const;
  void SetCenterFrequency(double f);

  // --- whole sets ---
  /// The host properties of this node into `set`; false when they are not
  /// complete yet.
  bool MergePropertySet(KPropertySet& set, KMergeResolver* resolver);
  /// `set` onto this node's host list, ended by the end-of-list marker;
  /// false when an output lacks its time step.
  bool SetProperties(const KPropertySet& set);

  /// The words of the unit kinds used in messages ("frequency" ... "text").
  static const char* UnitKindWord(int32_t kind);
  static bool UnitsCompatible(int32_t a, int32_t b);
  /// Warns through `model` (throws without one) when the unit kinds do not
  /// match: direction 1 input, 2 output, other any.
  static void CheckSignalUnits(int32_t direction, int32_t ownUnit,
                               int32_t connectedUnit, KSystemModel* model);
  /// Splits a stored text property name at its last ".#"; false when the
  /// entry is not a text property.
  static bool SplitTextProperty(const char* storedName, int32_t count,
                                const double* values, std::string& name,
                                std::string& text);

 protected:
  IKSysDataNode* m_dataNode = nullptr;
  int32_t m_direction = 0;
  KBaseSysNode* m_next;
  int32_t m_index;
  KSystemModel* m_model = nullptr;
  int32_t m_dataType = 0;
  int32_t m_unitKind = 15;

 private:
  bool m_excludeForward = false;
  bool m_excludeBackward = false;
  double m_timeScale = 1.0;
  double m_sampleRateScale = 1.0;
  double m_lastCenterFrequency = DBL_MAX;
  double m_lastSignalPower = DBL_MAX;
  bool m_isRF = false;
  bool m_mayBeRF = true;
};
