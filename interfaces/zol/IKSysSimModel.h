//===- IKSysSimModel.h - What a block answers to the simulator --*- C++ -*-===//
//
// The block side of a run: the host obtains IKSysSimModel2 from a block's
// IKElectModel by QueryInterface and drives the run through it; RF analyses
// use IKSysRFBlock. Every call returns 0 on success, E_FAIL when the block
// failed (its message already reported through its element).
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

#include "zol/platform/com.h"

constexpr GUID IID_IKSysSimModel =
    zol::MakeGuid("{0E1F4922-F02A-11D3-950D-0080C82E7885}");
constexpr GUID IID_IKSysSimModel2 =
    zol::MakeGuid("{0E1F495F-F02A-11D3-950D-0080C82E7885}");
constexpr GUID IID_IKSysRFBlock =
    zol::MakeGuid("{0E1F491F-F02A-11D3-950D-0080C82E7885}");

struct IKSysSimulatorModel;
struct IKSysSimulator;

/// Slots 3-8. Calling order per run: SetupSimulation; PropagateProperties
/// rounds until complete; StartSimulation; rounds; per sweep point
/// InitParameters, rounds, SimulationPass calls; Cleanup (always).
struct IKSysSimModel : IUnknown {
  /// 3: binds the block to the host's objects of this run (both required;
  /// the block keeps them without a reference until the next set-up).
  virtual HRESULT SetupSimulation(IKSysSimulatorModel* simulatorModel,
                                  IKSysSimulator* simulator) = 0;
  /// 4: start of the run (files open).
  virtual HRESULT StartSimulation() = 0;
  /// 5: start of a sweep point: the block reads its parameters.
  virtual HRESULT InitParameters() = 0;
  /// 6: one pass: 0 continue, 1 the block ends the run, E_FAIL failure.
  virtual HRESULT SimulationPass() = 0;
  /// 7: end of the run.
  virtual HRESULT Cleanup() = 0;
  /// 8: one propagation step, forward (backward 0) or backward (1):
  /// 0 complete, 1 not complete yet (ask again in a later round).
  virtual HRESULT PropagateProperties(int32_t backward) = 0;

 protected:
  ~IKSysSimModel() = default;
};

/// Slots 9-10.
struct IKSysSimModel2 : IKSysSimModel {
  /// 9: RF capabilities: 0, the object is not called.
  virtual HRESULT DeclareRFCapabilities(IUnknown* object, int32_t arg) = 0;
  /// 10: adds `w` to the scheduling weights of node pairs: `weights` holds
  /// n*(n-1) entries for a block of n nodes, entry (n-1)*i + j - (i < j)
  /// for the ordered pair (i, j), i != j. 0.
  virtual HRESULT AddNodePairWeights(int32_t* weights, int32_t w) = 0;

 protected:
  ~IKSysSimModel2() = default;
};

/// Slots 3-21: the block as a linear network between its RF nodes. Complex
/// values are interleaved (re, im) doubles; frequencies in Hz; impedances in
/// ohms. Matrices are the library's complex matrices (1-based row tables).
/// The slot names differ from the block's virtual members they call (which
/// return bool), e.g. slot 4 RFGetYMatrices calls GetYMatrics.
struct IKSysRFBlock : IUnknown {
  /// 3: 1 an ordinary block, 2 a transparent one.
  virtual HRESULT GetRFBlockKind(int32_t* kind) = 0;
  /// 4: admittance matrices (siemens) at nFreqs frequencies into
  /// matrices[0 .. nFreqs-1] (complex matrices, resized by the block).
  virtual HRESULT RFGetYMatrices(int32_t nFreqs, const double* frequencies,
                                 void** matrices) = 0;
  /// 5: perNode[node][0 .. nFreqs-1] = the terminating impedance of each
  /// node (complex); entries of null rows are skipped.
  virtual HRESULT RFGetTermImpedances(int32_t nFreqs, const double* frequencies,
                                      double** perNode, int32_t nNodes) = 0;
  /// 6: the host changed the load impedances.
  virtual HRESULT RFImpedancesUpdated() = 0;
  /// 7: another interface of the block without a reference; the element
  /// interface {5B0B39C7-...} gives the block's schematic element.
  virtual HRESULT GetRFInterface(REFIID iid, void** out) = 0;
  /// 8: 0 no RFI source, 1 source, 2 dependent source, 3 transparent.
  virtual HRESULT GetRFIKind(int32_t* kind) = 0;
  /// 9: the block's RF node indices (block-owned array).
  virtual HRESULT GetRFNodeIndices(int32_t* count, const int32_t** indices) = 0;
  /// 10: the block's RF source outputs; 1 when it has none.
  virtual HRESULT GetRFSourceNodeIndices(int32_t* count,
                                         const int32_t** indices) = 0;
  /// 11.
  virtual HRESULT RFGenerateSourceComponents() = 0;
  /// 12.
  virtual HRESULT RFUpdateDepSourceVoltages() = 0;
  /// 13: the core signal of output `outputIndex`: *count points at
  /// *frequencies with complex *voltages (storage valid until the next
  /// call on any block); *flag in/out.
  virtual HRESULT RFGetCoreSignals(int32_t outputIndex, int32_t* count,
                                   const double** frequencies,
                                   const double** voltages, void* reserved,
                                   int32_t* flag) = 0;
  /// 14: arguments passed through; 0.
  virtual HRESULT RFMapFreqs(void* a1, void* a2, void* a3, void* a4, void* a5,
                             void* a6, void* a7, void* a8) = 0;
  /// 15: values[0 .. nFreqs-1] = the reference impedance of `nodeIndex`
  /// (complex).
  virtual HRESULT RFGetZ0s(int32_t nodeIndex, int32_t nFreqs,
                           const double* frequencies, double* values) = 0;
  /// 16: arguments passed through; 0.
  virtual HRESULT RFPrepareForFreqs(void* a1, void* a2) = 0;
  /// 17: available gain between f1 and f2 (Hz).
  virtual HRESULT RFGetAvailGain(double f1, double f2, void* a1, void* a2,
                                 void* a3, void* a4) = 0;
  /// 18: *out = the input 1 dB compression voltage (DBL_MAX: linear).
  virtual HRESULT RFGetVIP1dB(double f1, double f2, void* a1, void* a2,
                              double* out) = 0;
  /// 19: *out (complex) = the reflection coefficient at f.
  virtual HRESULT RFGetReflCoef(double f, void* a1, double* out) = 0;
  /// 20: two noise flag bytes, left as the host set them.
  virtual HRESULT GetRFNoiseFlags(uint8_t* flags) = 0;
  /// 21: the noise correlation matrix (a complex matrix) at f.
  virtual HRESULT RFGetCiMatrix(int32_t mode, double f, void* a1,
                                void* matrix) = 0;

 protected:
  ~IKSysRFBlock() = default;
};
