//===- KSystemModelRF.cpp - RF support --------------------------*- C++ -*-===//
#include "model/KSystemModel.h"

#include <cfloat>
#include <cmath>
#include <complex>

#include "model/KInputSysNode.h"
#include "model/KOutputSysNode.h"
#include "model/KSystemModelDetail.h"
#include "model/PropertyNames.h"
#include "registry/HostBinding.h"
#include "registry/ZolAssert.h"
#include "zol/IKCmplxMath.h"
#include "zol/IKSysElement.h"
#include "zol/IKSysSimulator.h"

namespace flag = zol::model::flag;
namespace prop = zol::prop;
using namespace zol::model::detail;

// ---------------------------------------------------------------------------
// RF support

namespace {

// Returns true when the first value of the node's _RF property is non-zero. `own` picks the node's
// own property list over the one LookupProperty reads. A null node, an empty list or a lookup
// result other than 0 all count as not marked, so callers may pass DataNode() without a check.
bool RFPropertySet(IKSysDataNode* node, bool own) {
  const double* values = nullptr;
  int32_t count = 0;
  if (!node) return false;
  HRESULT hr = own ? node->LookupOwnProperty(prop::kRF, &values, &count)
                   : node->LookupProperty(prop::kRF, &values, &count);
  return hr == 0 && count >= 1 && values && values[0] != 0.0;
}

/// Inverts `m` in place through the host's complex-math object (its second
/// interface when it answers one); false when there is none or the matrix
/// is singular.
bool InvertThroughHost(ComplexMatrix& m) {
  // InvertMatrix receives a single dimension, the row count, so the matrix has to be square.
  ZOL_ASSERT_CF(m.Rows() == m.Cols());
  IUnknown* math = zol::host::GetCmplxMathObj();
  if (!math) return false;
  void* q = nullptr;
  // A successful query adds a reference, which is why math2 is released once the inversion is
  // done. The pointer from GetCmplxMathObj() is used without being released here.
  if (math->QueryInterface(IID_IKCmplxMath2, &q) >= 0 && q) {
    auto* math2 = static_cast<IKCmplxMath2*>(q);
    const HRESULT hr = math2->InvertMatrix(m.RowTable(), m.Rows());
    math2->Release();
    return hr == 0;
  }
  return static_cast<IKCmplxMath*>(math)->InvertMatrix(m.RowTable(),
                                                       m.Rows()) == 0;
}

}  // namespace

// The RF flag alone is not enough: data types 2 and 4 are ruled out even when IsRF() is true.
bool KSystemModel::IsRFNode(const KBaseSysNode* n) const {
  return n->IsRF() && n->DataType() != 2 && n->DataType() != 4;
}

// Wider test than IsRFNode(): it also accepts a node that has yet to be settled as RF. Whatever
// passes IsRFNode() passes this too, as both exclude the same data types.
bool KSystemModel::IsRFCapable(const KBaseSysNode* n) const {
  return (n->IsRF() || n->MayBeRF()) && n->DataType() != 2 &&
         n->DataType() != 4;
}

// Spreads the RF marking in one direction per call. Forward, outputs announce by writing _RF = 1
// and inputs learn by reading it. Backward, the two roles swap. Announcing finishes for the whole
// node list before learning starts, so the result does not depend on the nodes' order in the list.
void KSystemModel::MarkRFNodes(bool backward) {
  for (KBaseSysNode* n = FirstNode(); n; n = n->Next()) {
    bool announcer = backward ? dynamic_cast<KInputSysNode*>(n) != nullptr
                              : dynamic_cast<KOutputSysNode*>(n) != nullptr;
    if (announcer && IsRFNode(n)) n->SetProperty(prop::kRF, 1.0);
  }
  for (KBaseSysNode* n = FirstNode(); n; n = n->Next()) {
    bool learner = backward ? dynamic_cast<KOutputSysNode*>(n) != nullptr
                            : dynamic_cast<KInputSysNode*>(n) != nullptr;
    // The lookup is made just for undecided nodes: capable of RF but not yet RF. A node that is
    // already RF needs no second marking.
    if (learner && IsRFCapable(n) && !IsRFNode(n) &&
        RFPropertySet(n->DataNode(), false))
      n->MarkRF();
  }
}

// Joins the links of RF inputs and outputs across the block, pairing each accepted "from" node
// with each accepted "to" node. Forward goes from inputs to outputs, backward from outputs to
// inputs. With 2 accepted inputs and 3 accepted outputs, up to 6 joins are made.
void KSystemModel::JoinRFLinks(bool backward) {
  auto isFrom = [&](KBaseSysNode* n) {
    return backward ? dynamic_cast<KOutputSysNode*>(n) != nullptr
                    : dynamic_cast<KInputSysNode*>(n) != nullptr;
  };
  auto isTo = [&](KBaseSysNode* n) {
    return backward ? dynamic_cast<KInputSysNode*>(n) != nullptr
                    : dynamic_cast<KOutputSysNode*>(n) != nullptr;
  };
  // Inputs read the connection's list (slot 28), outputs their own (29).
  auto rfMarked = [&](KBaseSysNode* n) {
    bool own = dynamic_cast<KOutputSysNode*>(n) != nullptr;
    return IsRFCapable(n) && n->ConnectedQuery() &&
           RFPropertySet(n->DataNode(), own);
  };
  for (KBaseSysNode* a = FirstNode(); a; a = a->Next()) {
    // The starting side may qualify by being RF itself or by carrying the mark, while the other
    // side below must be connected and carry the mark.
    if (!isFrom(a) || !(IsRFNode(a) || rfMarked(a))) continue;
    IKSysNodeLink* linkA = nullptr;
    if (a->DataNode()->GetLink(&linkA) != 0 || !linkA) continue;
    for (KBaseSysNode* b = FirstNode(); b; b = b->Next()) {
      if (!isTo(b) || !rfMarked(b)) continue;
      IKSysNodeLink* linkB = nullptr;
      // rfMarked(b) has already shown that the data node exists, because RFPropertySet() returns
      // false for a null one.
      if (b->DataNode()->GetLink(&linkB) < 0 || !linkB) continue;
      linkB->Join(linkA, 0, backward ? 1 : 0);
    }
  }
}

// Fills the port list that gives the RF matrices their row and column order. A non-empty list is
// kept as it is, so RF marks that change afterwards do not alter it. An empty one is tried again
// on the next call. If no node is RF, every node is listed.
void KSystemModel::CollectRFNodeIndices() {
  if (!m_rfNodeIndices.empty()) return;
  bool anyRF = false;
  for (KBaseSysNode* n = FirstNode(); n; n = n->Next())
    if (IsRFNode(n)) anyRF = true;
  std::vector<int32_t> collected;
  for (KBaseSysNode* n = FirstNode(); n; n = n->Next()) {
    if (!anyRF) {
      collected.push_back(n->Index());
      continue;
    }
    int32_t rf = 0;
    // Once at least one RF node exists, a node with a non-zero direction also joins the list when
    // its _RF property reads as a non-zero integer.
    if (IsRFNode(n) || (n->Direction() != 0 &&
                        n->GetIntProperty(prop::kRF, rf, true) && rf != 0))
      collected.push_back(n->Index());
  }
  // The list is stored in reverse of the walk: nodes visited as 0, 1, 2 end up as 2, 1, 0. Matrix
  // row k belongs to entry k - 1 of this reversed list, so code that fills a matrix must go
  // through the list and not use node indices directly.
  m_rfNodeIndices.assign(collected.rbegin(), collected.rend());
}

// The order of the tests decides the result. The transparent flag wins with 3. Next, a single
// input of data type 1 or 3 gives 0, whatever the outputs look like. Only a block without such
// inputs can reach 1, and it needs an output of type 1 or 3 whose own _SMPSYM is above 1.
int32_t KSystemModel::RFIKind() {
  if (m_modelFlags & flag::kRFTransparent) return 3;
  for (KBaseSysNode* n = FirstNode(); n; n = n->Next())
    if (dynamic_cast<KInputSysNode*>(n) &&
        (n->DataType() == 1 || n->DataType() == 3))
      return 0;
  for (KBaseSysNode* n = FirstNode(); n; n = n->Next()) {
    if (!dynamic_cast<KOutputSysNode*>(n) ||
        !(n->DataType() == 1 || n->DataType() == 3) || !n->DataNode())
      continue;
    const double* v = nullptr;
    int32_t c = 0;
    // The comparison is strict, so an output with exactly one sample per symbol does not count.
    if (n->DataNode()->LookupOwnProperty(prop::kSmpSym, &v, &c) == 0 &&
        c >= 1 && v && v[0] > 1.0)
      return 1;
  }
  return 0;
}

// Adapts the bool members to the host's HRESULT convention: true becomes S_OK and false becomes
// the code given in `failure`. The call runs inside Barrier(), so an exception thrown by the
// member does not travel on to the host; `phrase` names the call for the message.
template <class F>
HRESULT KSystemModel::RFCall(const char* phrase, HRESULT failure, F&& member) {
  return Barrier(phrase,
                 [&]() -> HRESULT { return member() ? S_OK : failure; });
}

// Single-frequency form of RFGetYMatrices(). It asks the simulator for the frequency behind the
// handle, computes one matrix into a cache the model owns, and hands out that cache's row table.
// The caller must not free the table, and the next call overwrites its values.
HRESULT KSystemModel::GetYMatrix(void* frequencyHandle, void** rowTable,
                                 int32_t* size) {
  return Barrier(" in GetYMatrix()", [&]() -> HRESULT {
    double f = 0.0;
    if (!m_simulator) return E_FAIL;
    HRESULT hr = m_simulator->GetAnalysisFrequency(frequencyHandle, &f);
    // Any result other than 0 is passed on unchanged, including positive success codes, and the
    // outputs are then left untouched.
    if (hr != 0) return hr;
    CollectRFNodeIndices();
    int32_t n = static_cast<int32_t>(m_rfNodeIndices.size());
    // The size given here matters only for the first allocation. GetYMatrics() later resizes the
    // matrix or assigns a whole one over it.
    if (!m_yMatrixCache) m_yMatrixCache = std::make_unique<ComplexMatrix>(n, n);
    void* matrices[1] = {m_yMatrixCache.get()};
    hr = RFGetYMatrices(1, &f, matrices);
    if (hr != 0) return hr;
    if (rowTable) *rowTable = m_yMatrixCache->RowTable();
    if (size) *size = m_yMatrixCache->Rows();
    return S_OK;
  });
}

HRESULT KSystemModel::DeclareRFCapabilities(IUnknown*, int32_t) { return S_OK; }

// Adds to each node pair w times the number of its nodes that are neither the timing input nor the
// last output. The table has n rows of n - 1 entries, since the diagonal is left out, so `weights`
// needs n * (n - 1) entries. With n = 3 and special nodes 0 and 2, pair (0,1) adds w at entries 0
// and 2, pair (0,2) adds 0, and pair (1,2) adds w at entries 3 and 5.
HRESULT KSystemModel::AddNodePairWeights(int32_t* weights, int32_t w) {
  const int32_t n = NumNodes();
  const int32_t a = m_timingInput ? m_timingInput->Index() : -1;
  const int32_t b = m_lastOutput ? m_lastOutput->Index() : -1;
  // A missing node has index -1, which no loop index equals, so one special node is enough to go
  // on. With neither, the weights stay as they are.
  if ((a < 0 && b < 0) || n < 3 || !weights) return S_OK;
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = i + 1; j < n; ++j) {
      int32_t add = w * ((i != a && i != b) + (j != a && j != b));
      // Above the diagonal the column is shifted down by one to close the gap left by the missing
      // diagonal entry. Below the diagonal no shift is needed.
      weights[(n - 1) * i + j - 1] += add;
      weights[(n - 1) * j + i] += add;
    }
  return S_OK;
}

HRESULT KSystemModel::GetRFBlockKind(int32_t* kind) {
  if (kind) *kind = (m_modelFlags & flag::kRFTransparent) ? 2 : 1;
  return S_OK;
}

// The entries of `matrices` must really point to ComplexMatrix objects, as they are cast without a
// check; null entries are skipped. After the matrices are computed, those at exactly 0 Hz lose
// their imaginary parts unless a complex node is centred at 0 Hz.
HRESULT KSystemModel::RFGetYMatrices(int32_t nFreqs, const double* frequencies,
                                     void** matrices) {
  return RFCall(" in GetYMatrics().", E_FAIL, [&] {
    auto** m = reinterpret_cast<ComplexMatrix**>(matrices);
    if (!GetYMatrics(nFreqs, frequencies, m)) return false;
    // Set when a node of data type 3 has a centre frequency below 1e-30 in magnitude. For such a
    // node 0 Hz is the middle of a complex envelope, where an imaginary part can carry meaning.
    bool dcKept = false;
    for (KBaseSysNode* node = FirstNode(); node; node = node->Next())
      if (node->DataType() == 3 &&
          !zol::model::IsAboveZero(std::abs(node->CenterFrequency())))
        dcKept = true;
    if (!dcKept)
      for (int32_t k = 0; k < nFreqs; ++k)
        if (frequencies[k] == 0.0 && m[k])
          for (int32_t i = 1; i <= m[k]->Rows(); ++i)
            for (int32_t j = 1; j <= m[k]->Cols(); ++j) (*m[k])(i, j).imag(0.0);
    return true;
  });
}

HRESULT KSystemModel::RFGetTermImpedances(int32_t nFreqs,
                                          const double* frequencies,
                                          double** perNode, int32_t nNodes) {
  return RFCall(" in GetTermImpedances().", E_FAIL, [&] {
    return GetTermImpedances(nFreqs, frequencies, perNode, nNodes);
  });
}

HRESULT KSystemModel::RFImpedancesUpdated() {
  return RFCall(" in ImpedancesUpdated().", E_FAIL,
                [&] { return ImpedancesUpdated(); });
}

// Hands out interfaces without giving the caller a reference. The element pointer is returned as
// stored, and the reference that QueryInterface() adds is dropped again at once. The caller must
// therefore not release the result, and must not use it after the model is gone.
HRESULT KSystemModel::GetRFInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IKSysElement) {
    *out = m_element;
    return m_element ? S_OK : E_NOINTERFACE;
  }
  HRESULT hr = QueryInterface(iid, out);
  if (hr >= 0 && *out) Release();
  return hr;
}

HRESULT KSystemModel::GetRFIKind(int32_t* kind) {
  if (kind) *kind = RFIKind();
  return S_OK;
}

// The returned pointer leads into the model's own vector, so the caller reads it but does not free
// it. Its order is the port order of the Y matrices.
HRESULT KSystemModel::GetRFNodeIndices(int32_t* count,
                                       const int32_t** indices) {
  CollectRFNodeIndices();
  if (count) *count = static_cast<int32_t>(m_rfNodeIndices.size());
  if (indices) *indices = m_rfNodeIndices.data();
  return S_OK;
}

// Answers S_FALSE and leaves both outputs untouched when the block's kind has no sources or no
// output is an RF node. The found indices are cached in the order of m_outputs, not reversed as in
// CollectRFNodeIndices().
HRESULT KSystemModel::GetRFSourceNodeIndices(int32_t* count,
                                             const int32_t** indices) {
  int32_t kind = RFIKind();
  if (kind != 1 && kind != 4) {
    if (kind == 2)
      ZOL_REPORT_PF(
          "RFI_DEP_SOURCE blocks must implement "
          "GetRFSourceNodeIndices()!");
    return S_FALSE;
  }
  if (m_rfSourceNodeIndices.empty())
    for (KOutputSysNode* out : m_outputs)
      if (out && IsRFNode(out)) m_rfSourceNodeIndices.push_back(out->Index());
  if (m_rfSourceNodeIndices.empty()) return S_FALSE;
  if (count) *count = static_cast<int32_t>(m_rfSourceNodeIndices.size());
  if (indices) *indices = m_rfSourceNodeIndices.data();
  return S_OK;
}

// A false result becomes S_FALSE here, not E_FAIL as in the neighbouring calls. S_FALSE is a
// success code, so a host that tests only for negative values will not see an error.
HRESULT KSystemModel::RFGenerateSourceComponents() {
  return RFCall(" in DoGenerateRFISourceComponents().", S_FALSE,
                [&] { return DoGenerateRFISourceComponents(); });
}

HRESULT KSystemModel::RFUpdateDepSourceVoltages() {
  return RFCall(" in DoUpdateRFIDepSourceVoltages().", E_FAIL,
                [&] { return DoUpdateRFIDepSourceVoltages(); });
}

HRESULT KSystemModel::RFGetCoreSignals(int32_t outputIndex, int32_t* count,
                                       const double** frequencies,
                                       const double** voltages, void* reserved,
                                       int32_t* flag) {
  return RFCall(" in DoGetRFBCoreSignals().", E_FAIL, [&] {
    return DoGetRFBCoreSignals(outputIndex, count, frequencies, voltages,
                               reserved, flag);
  });
}

HRESULT KSystemModel::RFMapFreqs(void* a1, void* a2, void* a3, void* a4,
                                 void* a5, void* a6, void* a7, void* a8) {
  return RFCall(" in DoMapRFBFreqs().", E_FAIL,
                [&] { return DoMapRFBFreqs(a1, a2, a3, a4, a5, a6, a7, a8); });
}

HRESULT KSystemModel::RFGetZ0s(int32_t nodeIndex, int32_t nFreqs,
                               const double* frequencies, double* values) {
  return RFCall(" in DoGetZ0s().", E_FAIL, [&] {
    return DoGetZ0s(nodeIndex, nFreqs, frequencies, values);
  });
}

HRESULT KSystemModel::RFPrepareForFreqs(void* a1, void* a2) {
  return RFCall(" in PrepareForFreqs().", E_FAIL,
                [&] { return PrepareForFreqs(a1, a2); });
}

HRESULT KSystemModel::RFGetAvailGain(double f1, double f2, void* a1, void* a2,
                                     void* a3, void* a4) {
  return RFCall(" in DoGetRFBAvailGain().", E_FAIL,
                [&] { return DoGetRFBAvailGain(f1, f2, a1, a2, a3, a4); });
}

HRESULT KSystemModel::RFGetVIP1dB(double f1, double f2, void* a1, void* a2,
                                  double* out) {
  return RFCall(" in DoGetRFBVIP1dB().", E_FAIL,
                [&] { return DoGetRFBVIP1dB(f1, f2, a1, a2, out); });
}

HRESULT KSystemModel::RFGetReflCoef(double f, void* a1, double* out) {
  return RFCall(" in DoGetRFBReflCoef().", E_FAIL,
                [&] { return DoGetRFBReflCoef(f, a1, out); });
}

HRESULT KSystemModel::GetRFNoiseFlags(uint8_t*) { return S_OK; }

HRESULT KSystemModel::RFGetCiMatrix(int32_t mode, double f, void* a1,
                                    void* matrix) {
  return RFCall(" in GetRFBCiMatrix().", E_FAIL, [&] {
    return GetRFBCiMatrix(mode, f, a1, static_cast<ComplexMatrix*>(matrix));
  });
}

// Purely a check that warns: it returns true on every path. It runs only in RF mode 0 with the
// value flag set and the transparent flag clear, and compares the load at each connected output
// with the system impedance.
bool KSystemModel::ImpedancesUpdated() {
  if ((m_modelFlags & flag::kRFModeMask) != flag::kRFMode0 ||
      !(m_modelFlags & flag::kRFValueSet) ||
      (m_modelFlags & flag::kRFTransparent))
    return true;
  const std::complex<double> z0(GetZ0(), 0.0);
  for (KBaseSysNode* n = FirstNode(); n; n = n->Next()) {
    if (!dynamic_cast<KOutputSysNode*>(n) || !n->ConnectedQuery()) continue;
    const double* z = nullptr;
    const double* freqs = nullptr;
    int32_t count = 0;
    if (n->DataNode()->GetLoadImpedances(&z, &count, &freqs) != 0 ||
        count < 1 || !z || !freqs)
      continue;
    for (int32_t k = 0; k < count; ++k) {
      std::complex<double> zl(z[2 * k], z[2 * k + 1]);
      // Skipped are 0 Hz, a load whose real part is the undefined value DBL_MAX, and a load equal
      // to z0, for which the reflection is exactly zero.
      if (freqs[k] == 0.0 || (zl.real() == DBL_MAX && zl.imag() == 0.0) ||
          zl == z0)
        continue;
      std::complex<double> gamma = (zl - z0) / (zl + z0);
      // std::norm is the squared magnitude, so the limit corresponds to a reflection of 1e-6. With
      // z0 = 50 and a load of 75, gamma is 25 / 125 = 0.2 and its norm 0.04, which warns.
      if (std::norm(gamma) > 1e-12) {
        ReportWarningF(
            "This block does not support impedance mismatches. The load "
            "impedance seen at node %d does not match the system impedance. "
            "The mismatch will not be modeled. Add an RF_START block to "
            "model the load mismatch.",
            n->Index() + 1);
        // The first mismatch ends the scan, so one call gives at most one warning, however many
        // nodes or frequencies are off.
        return true;
      }
    }
  }
  return true;
}

// Builds one admittance matrix per frequency, with ports in the order of m_rfNodeIndices. A
// transparent block gets a through connection between matching inputs and outputs. Any other block
// gets a diagonal matrix of terminating admittances, with no coupling between ports.
bool KSystemModel::GetYMatrics(int32_t nFreqs, const double* frequencies,
                               ComplexMatrix** matrices) {
  CollectRFNodeIndices();
  const int32_t n = static_cast<int32_t>(m_rfNodeIndices.size());
  const double z0 = GetZ0();
  if (m_modelFlags & flag::kRFTransparent) {
    // The through matrix does not depend on frequency, so it is built once and then copied to each
    // requested matrix.
    if (!m_transparentY) {
      ComplexMatrix s(n, n);
      for (int32_t i = 0; i < n; ++i) {
        auto* in =
            dynamic_cast<KInputSysNode*>(NodeByIndex(m_rfNodeIndices[i]));
        // A port takes part as an input only when an output with the same port number can exist;
        // the remaining ports keep zero rows unless an input pairs with them.
        if (!in || in->GetInputNodeIndex() >= NumOutputs()) continue;
        for (int32_t j = 0; j < n; ++j) {
          auto* out =
              dynamic_cast<KOutputSysNode*>(NodeByIndex(m_rfNodeIndices[j]));
          if (j == i || !out ||
              out->GetOutputNodeIndex() != in->GetInputNodeIndex())
            continue;
          // Slightly below 1 on purpose of the inversion that follows. For a two-port with exactly
          // 1, I + S would be all ones and singular; with 0.9999999 its determinant is about 2e-7.
          // At Z0 = 50 this gives admittances near 2e5 in magnitude, which is almost a short
          // between the two ports.
          s(i + 1, j + 1) = s(j + 1, i + 1) = 0.9999999;
        }
      }
      // Y = (2 (I + S)^-1 - I) / Z0 with one reference impedance per port.
      for (int32_t i = 1; i <= n; ++i) s(i, i) += 1.0;
      // `s` holds I + S before this call and its inverse after it. A failure throws before
      // m_transparentY is assigned, so no partial matrix is cached and a later call tries again.
      if (!InvertThroughHost(s))
        zol::model::Throw("Could not invert the scattering matrix");
      auto y = std::make_unique<ComplexMatrix>(n, n);
      for (int32_t i = 1; i <= n; ++i)
        for (int32_t j = 1; j <= n; ++j)
          (*y)(i, j) = (2.0 * s(i, j) - (i == j ? 1.0 : 0.0)) / z0;
      m_transparentY = std::move(y);
    }
    for (int32_t k = 0; k < nFreqs; ++k)
      if (matrices[k]) *matrices[k] = *m_transparentY;
    return true;
  }
  // The impedance table is indexed by node index, unlike the matrices, which follow the position
  // in m_rfNodeIndices.
  const int32_t ports = NumInputs() + NumOutputs();
  // Each row holds a real and an imaginary value per frequency. A negative count is clamped to 0,
  // as converting it to size_t would ask for a huge vector.
  std::vector<std::vector<double>> z(
      static_cast<size_t>(ports),
      std::vector<double>(2 * static_cast<size_t>(nFreqs > 0 ? nFreqs : 0)));
  std::vector<double*> rows(static_cast<size_t>(ports));
  for (int32_t p = 0; p < ports; ++p) rows[p] = z[p].data();
  // Going through the wrapper means that an exception in GetTermImpedances() arrives here as a
  // non-zero code and makes this method return false.
  if (RFGetTermImpedances(nFreqs, frequencies, rows.data(), ports) != 0)
    return false;
  for (int32_t k = 0; k < nFreqs; ++k) {
    if (!matrices[k]) continue;
    matrices[k]->Resize(n, n);
    matrices[k]->Fill(0.0);
    for (int32_t j = 0; j < n; ++j) {
      // The node index selects the impedance row, and an index outside the table falls back to the
      // real z0. An impedance of 50 becomes 0.02 on the diagonal.
      int32_t node = m_rfNodeIndices[j];
      std::complex<double> zn =
          node >= 0 && node < ports
              ? std::complex<double>(z[node][2 * k], z[node][2 * k + 1])
              : std::complex<double>(z0, 0.0);
      (*matrices[k])(j + 1, j + 1) = 1.0 / zn;
    }
  }
  return true;
}

// Clears just the diagonal, one entry per RF node, and leaves the other entries as the caller set
// them. Another mode, a transparent block or a null matrix returns true with nothing written.
bool KSystemModel::GetRFBCiMatrix(int32_t mode, double, void*,
                                  ComplexMatrix* matrix) {
  if (mode != 0 || (m_modelFlags & flag::kRFTransparent) || !matrix)
    return true;
  CollectRFNodeIndices();
  const int32_t n = static_cast<int32_t>(m_rfNodeIndices.size());
  for (int32_t j = 1; j <= n && j <= matrix->Rows() && j <= matrix->Cols(); ++j)
    (*matrix)(j, j) = 0.0;
  return true;
}

bool KSystemModel::PrepareForFreqs(void*, void*) { return true; }

// Default termination: each node sees the real system impedance at each frequency. Values are
// stored as real and imaginary pairs, so z0 = 50 and two frequencies give 50, 0, 50, 0. A row
// needs 2 * nFreqs entries; null rows and nodes outside the table are skipped.
bool KSystemModel::GetTermImpedances(int32_t nFreqs, const double*,
                                     double** perNode, int32_t nNodes) {
  const double z0 = GetZ0();
  for (KBaseSysNode* n = FirstNode(); n; n = n->Next()) {
    int32_t i = n->Index();
    if (i < 0 || i >= nNodes || !perNode || !perNode[i]) continue;
    for (int32_t k = 0; k < nFreqs; ++k) {
      perNode[i][2 * k] = z0;
      perNode[i][2 * k + 1] = 0.0;
    }
  }
  return true;
}

bool KSystemModel::DoGenerateRFISourceComponents() { return true; }
bool KSystemModel::DoUpdateRFIDepSourceVoltages() { return true; }

// Describes an RF source output as one tone, derived from the node's last centre frequency and
// signal power. For a block of another kind, an unknown output or a non-RF node it returns true
// without touching the outputs, so the caller should preset them.
bool KSystemModel::DoGetRFBCoreSignals(int32_t outputIndex, int32_t* count,
                                       const double** frequencies,
                                       const double** voltages, void*,
                                       int32_t* flagInOut) {
  // One frequency and one voltage shared by every block, valid until the
  // next call on any block.
  static double s_frequency = 0.0;
  static double s_voltage[2] = {0.0, 0.0};
  int32_t kind = RFIKind();
  KOutputSysNode* node = OutputByIndex(outputIndex);
  if ((kind != 1 && kind != 4) || !node || !IsRFNode(node)) return true;
  const bool complex = node->DataType() == 3;
  double f = node->LastCenterFrequency();
  // An undefined frequency is taken as 0 Hz, and an undefined power as a tiny positive value. At
  // 50 ohms that still gives a non-zero voltage, so the replacement voltage below is not used.
  if (f == DBL_MAX) f = 0.0;
  double p = node->LastSignalPower();
  if (p == DBL_MAX) p = 1e-30;
  // A carrier's power is V^2 / (2 R) in terms of its peak voltage, hence the factor 2; a real
  // signal at 0 Hz has V^2 / R. At 50 ohms, 1 mW gives about 0.316 V for a carrier and 0.224 V at
  // 0 Hz.
  if (f != 0.0 || complex) p *= 2.0;
  const std::complex<double> z0(GetZ0(), 0.0);
  std::complex<double> v = std::sqrt(p * z0);
  // Reached when the power or z0 is zero. The replacement is sqrt(2 * 1e-23 * 50), about 3.2e-11 V
  // at 50 ohms, and 50 also stands in for a zero z0.
  if (v == 0.0) {
    double r = z0.real() == 0.0 ? 50.0 : z0.real();
    double v0 = std::sqrt(2.0 * 1e-23 * r);
    // The flag is read here as the caller's request for both voltage parts. This must come before
    // the assignment further down, which reuses the same variable to report a complex signal at 0
    // Hz.
    if (complex && flagInOut && *flagInOut == 1) {
      v = {v0, v0};
      ReportWarningF(
          "The output voltage is 0. RF Budget Analysis simulations will use "
          "%lg+j*%lg instead.",
          v0, v0);
    } else {
      v = {v0, 0.0};
      ReportWarningF(
          "The output voltage is 0. RF Budget Analysis simulations will use "
          "%lg instead.",
          v0);
    }
  }
  if (complex && f == 0.0 && flagInOut) *flagInOut = 1;
  s_frequency = f;
  s_voltage[0] = v.real();
  s_voltage[1] = v.imag();
  if (count) *count = 1;
  if (frequencies) *frequencies = &s_frequency;
  if (voltages) *voltages = s_voltage;
  return true;
}

bool KSystemModel::DoMapRFBFreqs(void*, void*, void*, void*, void*, void*,
                                 void*, void*) {
  return true;
}

// Writes z0 as a real and imaginary pair per frequency, so `values` needs 2 * nFreqs entries. A
// null pointer just skips the loop.
bool KSystemModel::DoGetZ0s(int32_t, int32_t nFreqs, const double*,
                            double* values) {
  const double z0 = GetZ0();
  for (int32_t k = 0; values && k < nFreqs; ++k) {
    values[2 * k] = z0;
    values[2 * k + 1] = 0.0;
  }
  return true;
}

// There is no usable default, so the base version throws. When reached through RFGetAvailGain(),
// the barrier turns the exception into a failure code for the host.
bool KSystemModel::DoGetRFBAvailGain(double, double, void*, void*, void*,
                                     void*) {
  zol::model::Throw(
      "Nonlinear blocks must overload KSystemModel::DoGetRFBAvailGain()!");
}

// Reports DBL_MAX, the library's undefined value, meaning that this default gives no compression
// point.
bool KSystemModel::DoGetRFBVIP1dB(double, double, void*, void*, double* out) {
  if (out) *out = DBL_MAX;
  return true;
}

// Writes two doubles, so `out` must have room for both.
bool KSystemModel::DoGetRFBReflCoef(double, void*, double* out) {
  if (out) out[0] = out[1] = 0.0;
  return true;
}
