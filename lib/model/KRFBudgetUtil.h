//===- KRFBudgetUtil.h - Signal power from the host's RF budget -*- C++ -*-===//
//
// When the host runs an RF budget analysis beside the simulation, the power
// of the signal at a node can come from the budget's complex voltages and
// currents at the node's port instead of the propagated `_SPWR`. RF mode 1
// sums the node's budget entries; mode 2 integrates the components attached
// to the node over frequency. Voltages and currents are peak phasors, so a
// point at a non-zero frequency carries half of their product.
//
// A port is (the block's IKSysSimModel, node index); Z0 is the model's
// reference impedance (`_Z0`, 50 ohms when absent).
//
//===----------------------------------------------------------------------===//
#pragma once

#include <complex>
#include <cstdint>

#include "zol/IKSysRFBudget.h"

class KBaseSysNode;

class KRFBudgetUtil {
 public:
  using Complex = std::complex<double>;

  /// One budget entry of a node: its host object (released by the
  /// destructor; null when the host gave none) and a copy of its
  /// descriptor.
  class BudgetData {
   public:
    BudgetData(IKSysRFNodeBudget* nodeBudget, int32_t index);
    virtual ~BudgetData();
    BudgetData(const BudgetData&) = delete;
    BudgetData& operator=(const BudgetData&) = delete;

    /// One voltage per point; throws "Could not obtain the RF Budget core
    /// voltages!".
    const Complex* Voltages() const;
    /// One current per point for `portIndex`, null when the port has none;
    /// throws "Could not obtain the RF Budget core currents!".
    const Complex* Currents(int32_t portIndex) const;

    IKSysRFBudgetData* m_pBudgetData = nullptr;
    int32_t m_index;
    ZolRFBudgetDescriptor m_descriptor{0, 0, 0, nullptr, 0, 0, 0, 0.0, 1.0};
  };

  /// The budget's power at `node`, for GetSignalPower in RF modes 1 and 2;
  /// false when the host gives no budget for it.
  static bool EstimateRFBudgetPower(const KBaseSysNode& node, double& power);

  /// Index of `port` among the node budget's ports; -1 when there is no
  /// budget, no port or no match.
  static int32_t FindPortIndex(IKSysRFNodeBudget* nodeBudget,
                               const ZolRFPortId& port);
  /// |v conj(i)|, or |v|^2 without a current; halved when f is not 0.
  static double PointPower(const Complex& v, const Complex* i, double f);
  /// One point: its point power. Several: the trapezoid integral over
  /// frequency of the unhalved point powers. `i` may be null.
  static double IntegratePower(int32_t n, const double* frequencies,
                               const Complex* v, const Complex* i);
  /// The phase of v with the magnitude of (v + Z0 i) / 2; v when it is 0.
  static Complex IncidentVoltage(const Complex& v, const Complex& i,
                                 const Complex& z0);
  /// Mode 1: the power of every point of every entry.
  static bool EntryBudgetPower(IKSysRFNodeBudget* nodeBudget,
                               const ZolRFPortId& port, const Complex& z0,
                               double& power);
  /// Mode 2: the incident power of the components with currents at the
  /// port; ComponentPowerSum when none has any.
  static bool ComponentBudgetPower(IKSysRFNodeBudget* nodeBudget,
                                   const ZolRFPortId& port, const Complex& z0,
                                   double& power);
  /// Mode 2 fallback: the integrated power of every component, a
  /// voltage-only one taken into Re(Z0).
  static bool ComponentPowerSum(IKSysRFNodeBudget* nodeBudget,
                                const ZolRFPortId& port, const Complex& z0,
                                double& power);
};
