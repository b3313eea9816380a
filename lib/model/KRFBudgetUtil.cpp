//===- KRFBudgetUtil.cpp - Signal power from the host's RF budget ---------===//
#include "model/KRFBudgetUtil.h"

#include <cmath>
#include <vector>

#include "model/KBaseSysNode.h"
#include "model/KSystemModel.h"
#include "model/ModelError.h"
#include "registry/ZolAssert.h"
#include "zol/IKSysDataNode.h"
#include "zol/IKSysSimulator.h"

namespace flag = zol::model::flag;
using Complex = KRFBudgetUtil::Complex;

namespace {

/// Releases a COM pointer at the end of a scope.
template <class T>
struct Held {
  // Filled by host calls through its address, with a reference that is already counted. A Held
  // must not be copied, or both copies would release the same pointer.
  T* p = nullptr;
  ~Held() {
    if (p) p->Release();
  }
};

const Complex* AsComplex(const double* values) {
  // std::complex<double> has the layout of two doubles, real part first, so n points take 2n
  // doubles. A null pointer stays null.
  return reinterpret_cast<const Complex*>(values);
}

bool IsExactlyZero(const Complex& c) {
  return c.real() == 0.0 && c.imag() == 0.0;
}

/// The components of a node budget, walked from the start; null on a
/// failure.
IKSysRFComponentEnum* Components(IKSysRFNodeBudget* nodeBudget) {
  IKSysRFComponentEnum* e = nullptr;
  if (!nodeBudget || nodeBudget->GetComponents(&e) < 0 || !e) {
    if (e) e->Release();
    return nullptr;
  }
  e->Reset(0);
  return e;
}

/// The port index of `port` at the component's node.
int32_t ComponentPortIndex(IKSysRFComponent* c, const ZolRFPortId& port) {
  Held<IKSysRFNodeBudget> nodeData;
  c->GetNodeBudget(&nodeData.p);
  // A missing node budget is only reported; FindPortIndex then returns -1, and ComponentCurrents
  // answers that with null.
  if (!nodeData.p) ZOL_REPORT_PF("pNodeData!=0");
  return KRFBudgetUtil::FindPortIndex(nodeData.p, port);
}

/// The component's currents at `portIndex`; null when the port is not
/// found, the call fails or every value is exactly zero.
const Complex* ComponentCurrents(IKSysRFComponent* c, int32_t portIndex,
                                 int32_t count) {
  if (portIndex < 0) return nullptr;
  const double* currents = nullptr;
  if (c->GetCurrents(portIndex, 0, 0, &currents) < 0 || !currents)
    return nullptr;
  const Complex* i = AsComplex(currents);
  // One nonzero value is enough to accept the whole array. With a count of 0 the result is null.
  for (int32_t k = 0; k < count; ++k)
    if (!IsExactlyZero(i[k])) return i;
  return nullptr;
}

}  // namespace

// --- BudgetData ------------------------------------------------------------

KRFBudgetUtil::BudgetData::BudgetData(IKSysRFNodeBudget* nodeBudget,
                                      int32_t index)
    : m_index(index) {
  IKSysRFBudgetData* data = nullptr;
  // On failure m_pBudgetData stays null, which EntryBudgetPower checks before using the entry.
  if (!nodeBudget || nodeBudget->GetEntry(index, &data) < 0) {
    if (data) data->Release();
    return;
  }
  m_pBudgetData = data;
  const ZolRFBudgetDescriptor* descriptor = nullptr;
  if (m_pBudgetData && m_pBudgetData->GetDescriptor(&descriptor) >= 0 &&
      descriptor)
    m_descriptor = *descriptor;
}

KRFBudgetUtil::BudgetData::~BudgetData() {
  if (m_pBudgetData) m_pBudgetData->Release();
}

const Complex* KRFBudgetUtil::BudgetData::Voltages() const {
  if (!m_pBudgetData) ZOL_REPORT_PF("m_pBudgetData!=0");
  const double* v = nullptr;
  // The null test comes first so that a missing entry ends in the throw, not in a call through
  // null.
  if (!m_pBudgetData || m_pBudgetData->GetVoltages(0, &v) < 0 || !v)
    zol::model::Throw("Could not obtain the RF Budget core voltages!");
  return AsComplex(v);
}

const Complex* KRFBudgetUtil::BudgetData::Currents(int32_t portIndex) const {
  if (!m_pBudgetData) ZOL_REPORT_PF("m_pBudgetData!=0");
  const double* i = nullptr;
  const HRESULT hr =
      m_pBudgetData ? m_pBudgetData->GetCurrents(0, portIndex, &i) : E_FAIL;
  if (hr < 0)
    zol::model::Throw("Could not obtain the RF Budget core currents!");
  // S_FALSE is a success code, so it passes the test above; callers get null and compute from the
  // voltage alone.
  return hr == S_FALSE ? nullptr : AsComplex(i);
}

// --- Arithmetic --------------------------------------------------------------

double KRFBudgetUtil::PointPower(const Complex& v, const Complex* i, double f) {
  // std::norm is the squared magnitude, so without a current this is |v|^2, not yet divided by an
  // impedance. With v = 2 and i = 3 the result is 6 at frequency 0 and 3 elsewhere.
  const double p = i ? std::abs(v * std::conj(*i)) : std::norm(v);
  return f != 0.0 ? p / 2.0 : p;
}

double KRFBudgetUtil::IntegratePower(int32_t n, const double* frequencies,
                                     const Complex* v, const Complex* i) {
  if (n < 1) return 0.0;
  // A single point spans no width to integrate over, so its point power is returned.
  if (n == 1) return PointPower(v[0], i, frequencies[0]);
  double sum = 0.0;
  // Frequency 0.0 is passed on purpose, to keep PointPower from halving the samples.
  double previous = PointPower(v[0], i, 0.0);
  for (int32_t k = 1; k < n; ++k) {
    const double p = PointPower(v[k], i ? i + k : nullptr, 0.0);
    // Trapezoid rule: powers 2, 4, 4 at frequencies 0, 1, 3 give 3 * 1 + 4 * 2 = 11. Frequencies
    // have to ascend, or steps count negative.
    sum += (previous + p) / 2.0 * (frequencies[k] - frequencies[k - 1]);
    previous = p;
  }
  return sum;
}

Complex KRFBudgetUtil::IncidentVoltage(const Complex& v, const Complex& i,
                                       const Complex& z0) {
  // Avoids dividing by a voltage that is practically zero.
  if (std::abs(v) < 1e-30) return v;
  const Complex t = z0 * i / v;
  // Only the magnitude of 1 + t scales v, so its phase is kept. With v = 10 and z0 = 50, a current
  // of 0.2 gives t = 1 and the full 10, no current gives 5, and -0.2 gives 0.
  return v * (std::abs(1.0 + t) / 2.0);
}

int32_t KRFBudgetUtil::FindPortIndex(IKSysRFNodeBudget* nodeBudget,
                                     const ZolRFPortId& port) {
  int32_t n = 0;
  if (!nodeBudget || nodeBudget->GetPortCount(&n) < 0 || n < 1) return -1;
  for (int32_t i = 0; i < n; ++i) {
    ZolRFPortId p{nullptr, 0};
    // Only a return of exactly 0 counts, so a port the host cannot describe is passed over and the
    // search goes on.
    if (nodeBudget->GetPortAt(i, &p) == 0 && p.block == port.block &&
        p.nodeIndex == port.nodeIndex)
      return i;
  }
  return -1;
}

// --- The two modes -----------------------------------------------------------

bool KRFBudgetUtil::EntryBudgetPower(IKSysRFNodeBudget* nodeBudget,
                                     const ZolRFPortId& port, const Complex& z0,
                                     double& power) {
  // May be -1 when the port is not found; it is passed on to Currents as it is.
  const int32_t portIndex = FindPortIndex(nodeBudget, port);
  int32_t entries = 0;
  if (!nodeBudget || nodeBudget->GetEntryCount(&entries) < 0) return false;
  power = 0.0;
  for (int32_t j = 0; j < entries; ++j) {
    BudgetData entry(nodeBudget, j);
    // Power may already hold a partial sum here, so callers must use it only when the result is
    // true.
    if (!entry.m_pBudgetData) return false;
    const int32_t n = entry.m_descriptor.pointCount;
    const double* f = entry.m_descriptor.frequencies;
    if (n < 1 || !f) continue;
    // A failure here throws instead of returning false; the destructor of `entry` still releases
    // the data.
    const Complex* v = entry.Voltages();
    const Complex* i = entry.Currents(portIndex);
    for (int32_t k = 0; k < n; ++k) {
      double p;
      if (!i || IsExactlyZero(i[k])) {
        // Without a current the full voltage is taken across z0: v = 10 and z0 = 50 give 100 / 50
        // = 2.
        p = std::fabs((std::norm(v[k]) / z0).real());
      } else {
        const Complex a = IncidentVoltage(v[k], i[k], z0);
        // With a current only the scaled voltage counts. For v = 10, i = 0.2 and z0 = 50 it is
        // again 10, and the power 2.
        p = std::abs(a * std::conj(a / z0));
      }
      // Points are summed as separate tones, with no weighting by frequency spacing; those off
      // frequency 0 count half.
      power += f[k] != 0.0 ? p / 2.0 : p;
    }
  }
  return true;
}

bool KRFBudgetUtil::ComponentBudgetPower(IKSysRFNodeBudget* nodeBudget,
                                         const ZolRFPortId& port,
                                         const Complex& z0, double& power) {
  uint32_t flags = 0;
  if (nodeBudget) nodeBudget->GetBudgetFlags(&flags);
  if (flags & 2u) return EntryBudgetPower(nodeBudget, port, z0, power);
  Held<IKSysRFComponentEnum> e{Components(nodeBudget)};
  if (!e.p) return false;
  int32_t count = 0;
  if (e.p->GetCount(&count) < 0 || count < 1) return false;
  power = 0.0;
  bool contributed = false;
  for (;;) {
    // Declared inside the loop, so each component is released before the next one is fetched.
    Held<IKSysRFComponent> c;
    if (e.p->Next(1, &c.p, nullptr) != 0 || !c.p) break;
    const int32_t portIndex = ComponentPortIndex(c.p, port);
    int32_t n = 0;
    const double* f = nullptr;
    const double* voltages = nullptr;
    if (c.p->GetVoltages(&n, &f, &voltages) < 0 || n < 1 || !f || !voltages)
      continue;
    const Complex* i = ComponentCurrents(c.p, portIndex, n);
    // Components without a usable current add nothing in this pass and leave `contributed` as it
    // was.
    if (!i) continue;
    const Complex* v = AsComplex(voltages);
    std::vector<Complex> a(n), b(n);
    for (int32_t k = 0; k < n; ++k) {
      a[k] = IncidentVoltage(v[k], i[k], z0);
      // Dividing by z0 gives the current that belongs to a[k], so IntegratePower works on |a|^2 /
      // |z0|.
      b[k] = a[k] / z0;
    }
    double p = IntegratePower(n, f, a.data(), b.data());
    if (n == 1 && f[0] == 0.0) p *= 2.0;
    power += p;
    contributed = true;
  }
  if (contributed) return true;
  // Reached only when no component had currents. The call walks the components again with its own
  // enumerator and sets power back to 0.
  return ComponentPowerSum(nodeBudget, port, z0, power);
}

bool KRFBudgetUtil::ComponentPowerSum(IKSysRFNodeBudget* nodeBudget,
                                      const ZolRFPortId& port,
                                      const Complex& z0, double& power) {
  Held<IKSysRFComponentEnum> e{Components(nodeBudget)};
  if (!e.p) return false;
  power = 0.0;
  // Turns the |v|^2 integral of a component without currents into a power. An impedance with
  // almost no real part leaves the value unscaled, which avoids dividing by zero.
  const double factor = std::fabs(z0.real()) < 1e-30 ? 1.0 : 1.0 / z0.real();
  bool enumerated = false;
  for (;;) {
    Held<IKSysRFComponent> c;
    if (e.p->Next(1, &c.p, nullptr) != 0 || !c.p) break;
    // Set before the checks below, so the result is true with power 0 even if every component is
    // skipped.
    enumerated = true;
    int32_t kind = 0, n = 0;
    const double* f = nullptr;
    const double* voltages = nullptr;
    // Zero points are allowed with null arrays, since IntegratePower then returns 0 without
    // reading them.
    if (c.p->GetComponentKind(&kind) < 0 ||
        c.p->GetVoltages(&n, &f, &voltages) < 0 || (n > 0 && (!f || !voltages)))
      continue;
    const int32_t portIndex = ComponentPortIndex(c.p, port);
    const Complex* i = ComponentCurrents(c.p, portIndex, n);
    double value = 0.0;
    // Kinds 0 to 2 are integrated; kind 3 adds 0 silently, and any other kind adds 0 after a
    // report.
    if (kind >= 0 && kind <= 2)
      value = IntegratePower(n, f, AsComplex(voltages), i);
    else if (kind != 3)
      ZOL_REPORT_PF("component kind 0 ... 3");
    // The count is tested first, so f is not read when there are no points.
    const bool dcOnly = n == 1 && f[0] == 0.0;
    if (!i) {
      value *= factor;
      if (!dcOnly) value *= 0.5;
    }
    power += value;
  }
  return enumerated;
}

// --- Dispatch
// ------------------------------------------------------------------

bool KRFBudgetUtil::EstimateRFBudgetPower(const KBaseSysNode& node,
                                          double& power) {
  KSystemModel* model = node.Model();
  IKSysDataNode* dataNode = node.DataNode();
  if (!model || !dataNode || !model->GetSimulator()) return false;
  Held<IKSysRFBudgetService> service;
  void* q = nullptr;
  if (model->GetSimulator()->QueryInterface(IID_IKSysRFBudgetService, &q) < 0 ||
      !q)
    return false;
  // The queried reference is already counted; `service` releases it on every return below.
  service.p = static_cast<IKSysRFBudgetService*>(q);
  IKSysNodeAlias* alias = nullptr;
  if (dataNode->GetAlias(&alias) < 0) return false;
  if (!alias) {
    ZOL_REPORT_PF("pNodeAlias!=0");
    return false;
  }
  int32_t aliasId = 0;
  if (alias->GetAliasId(&aliasId) < 0) return false;
  Held<IKSysRFNodeBudget> budget;
  if (service.p->GetNodeBudget(aliasId, model->HostContext(), &budget.p) < 0 ||
      !budget.p)
    return false;
  // FindPortIndex compares block pointers, so the model is passed as its IKSysSimModel base, whose
  // address can differ from that of the object.
  const ZolRFPortId port{static_cast<IKSysSimModel*>(model), node.Index()};
  const Complex z0(model->GetZ0(), 0.0);
  const uint32_t mode = model->ModelFlags() & flag::kRFModeMask;
  if (mode == flag::kRFMode1)
    return EntryBudgetPower(budget.p, port, z0, power);
  // Here all bits of the mask must be set. Any other mode returns false and leaves power
  // untouched.
  if (mode == flag::kRFModeMask)
    return ComponentBudgetPower(budget.p, port, z0, power);
  return false;
}
