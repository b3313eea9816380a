//===- IKSysSimulator.h - The simulator and its circuit description -*- C++
//-*-===//
//
// The host's simulator object of a run (second argument of
// IKSysSimModel::SetupSimulation) and the circuit description that holds
// the system options. Objects it hands out without "a reference" stay valid
// until the run's Cleanup. The simulator also answers IKSysRFBudgetService
// (IKSysRFBudget.h) when it runs RF budget analyses.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

#include "zol/platform/com.h"

constexpr GUID IID_IKSysSimulator =
    zol::MakeGuid("{0E1F4A07-F02A-11D3-950D-0080C82E7885}");
constexpr GUID IID_IKCktDescription =
    zol::MakeGuid("{0E1F4A08-F02A-11D3-950D-0080C82E7885}");

struct IKCktDescription;
struct IKSysDataPipe;
struct IKSysSimModel;

/// Sweep control codes of IKSysSimulator::SweepControl.
namespace zol::SweepCode {
/// The block bounds the current sweep point: it will ask for the end itself.
constexpr int32_t BlockEndsSweep = 0;
/// Stop the simulation after this pass.
constexpr int32_t Stop = 1;
/// The block sets no bound on the sweep point; sent during the passes by a
/// block that took control (code 0), it lets go of the point.
constexpr int32_t NoEnd = 2;
/// End the current sweep point after this pass; start the next one.
constexpr int32_t NextSweep = 3;
}  // namespace zol::SweepCode

/// Slots 3-38. Unlisted slots are reserved: the host answers E_NOTIMPL.
struct IKSysSimulator : IUnknown {
  /// 3: appends wide text (copied; "\n" ends a line) to the text window.
  virtual HRESULT PrintText(const wchar_t* text) = 0;
  /// 4: the circuit description of the run (no reference added).
  virtual HRESULT GetCktDescription(IKCktDescription** out) = 0;
  virtual HRESULT Reserved5() = 0;
  /// 6: writes the block's sweep position words: context[0] = the sweep
  /// index at which the block reads its parameters (IKSysParameter
  /// positions; the block clamps it to each parameter's sweep count),
  /// context[1] = 0. A host that re-evaluates every parameter at each sweep
  /// point writes 0 and 0. `flags` is 0. The host does not keep `context`.
  virtual HRESULT ResetSweepPosition(int32_t* context, int32_t flags) = 0;
  /// 7: notice that a SweepControl(NextSweep) follows from the same block.
  virtual HRESULT NotifyNextSweep() = 0;
  virtual HRESULT Reserved8() = 0;
  /// 9: a block's sweep request: `block` is the caller's own IKSysSimModel
  /// (identifies the block), `code` one of zol::SweepCode. Codes 1 and 3
  /// take effect after the current pass. E_FAIL for an unknown code.
  virtual HRESULT SweepControl(IKSysSimModel* block, int32_t code) = 0;
  virtual HRESULT Reserved10() = 0;
  /// 11: run check: 0 when the host sees nothing that stops `block` from
  /// running; otherwise E_FAIL and *errorText (8-bit, host-owned) says why.
  virtual HRESULT CheckRun(IKSysSimModel* block, const char** errorText) = 0;
  /// 12: the data register of the block with identifier `id` (8-bit, the
  /// text of IKSysSimulatorModel::GetBlockName kind 1); `kind` is 1. The
  /// register is kept per identifier and sweep point and written out at
  /// the end of the run. *pipe carries a reference the caller releases.
  virtual HRESULT OpenDataRegister(const char* id, int32_t kind,
                                   IKSysDataPipe** pipe) = 0;
  virtual HRESULT Reserved13() = 0;
  /// 14: the stop time of the run in seconds ("STOP_TIME"); E_FAIL (and
  /// *t = 0.0) when none is set.
  virtual HRESULT GetStopTime(double* t) = 0;
  virtual HRESULT Reserved15() = 0;
  /// 16: with 1: the calling block needs another propagation round even
  /// if every block answers 0 in this one.
  virtual HRESULT RequestPropagation(int32_t repeat) = 0;
  /// 17: the number of simulation passes already run in this run: 0
  /// during the propagations before the first pass (and during the first
  /// pass itself), then 1, 2, ...
  virtual HRESULT GetPassNumber(int32_t* pass) = 0;
  /// 18: called with 0 right after slot 16: the calling block's round
  /// result is not final (its answer of 1 is expected and not an error).
  virtual HRESULT SetPropagationFinal(int32_t final) = 0;
  /// 19: creates (or finds) the writing side of data queue `name` (8-bit).
  /// *pipe carries a reference.
  virtual HRESULT CreateDataQueue(const char* name, IKSysDataPipe** pipe) = 0;
  /// 20: opens the reading side of data queue `name`, creating the queue
  /// when the writer has not yet. *pipe carries a reference.
  virtual HRESULT OpenDataQueue(const char* name, IKSysDataPipe** pipe) = 0;
  /// 21: the set-up value of the RF analyses: 0.0 for a plain run. A host
  /// that answers a failure here counts as 0.0.
  virtual HRESULT GetSetupValue(double* value) = 0;
#define ZOL_SIM_RESERVED(n) virtual HRESULT Reserved##n() = 0;
  ZOL_SIM_RESERVED(22)
  ZOL_SIM_RESERVED(23) ZOL_SIM_RESERVED(24) ZOL_SIM_RESERVED(25)
      ZOL_SIM_RESERVED(26) ZOL_SIM_RESERVED(27) ZOL_SIM_RESERVED(28)
          ZOL_SIM_RESERVED(29) ZOL_SIM_RESERVED(30) ZOL_SIM_RESERVED(31)
      /// 32: the propagation mode: 0 the plain time-domain propagation (every
      /// run of this host), 1 and 2 the RF analyses' forms.
      virtual HRESULT GetPropagationMode(int32_t* mode) = 0;
  /// 33: the RF analysis mode: 0 time-domain simulation, 1 RF budget,
  /// 2 RF budget with components; -1 when the host runs no RF analysis.
  virtual HRESULT GetRFMode(int32_t* mode) = 0;
  ZOL_SIM_RESERVED(34)
  /// 35: replaces the stop time (seconds); 0.0 cancels it.
  virtual HRESULT SetStopTime(double t) = 0;
  ZOL_SIM_RESERVED(36)
  ZOL_SIM_RESERVED(37)
#undef ZOL_SIM_RESERVED
      /// 38: the frequency in Hz of the RF analysis point `handle` (as passed
      /// to IKElectModel::GetYMatrix).
      virtual HRESULT GetAnalysisFrequency(void* handle, double* f) = 0;

 protected:
  ~IKSysSimulator() = default;
};

/// Slots 3-7. Unlisted slots are reserved (E_NOTIMPL).
struct IKCktDescription : IUnknown {
  /// 3: system option `name` (8-bit, exact, e.g. "_DRATE", "_Z0",
  /// "STOP_TIME") evaluated as a real; `flags` is 1. E_FAIL when the
  /// option is not set or not numeric (*value untouched).
  virtual HRESULT GetSystemOption(const char* name, double* value,
                                  int32_t flags) = 0;
  virtual HRESULT Reserved4() = 0;
  virtual HRESULT Reserved5() = 0;
  virtual HRESULT Reserved6() = 0;
  /// 7: resolves `path` (wide; "/" or "\\" separators; "$PRJ" as its first
  /// component names the project folder, so "$PRJ\\." is the folder
  /// itself; a relative path is taken from the project folder) into
  /// `buffer` of `size` wide characters (520), terminated. E_FAIL when it
  /// does not fit.
  virtual HRESULT GetDataFilePath(const wchar_t* path, wchar_t* buffer,
                                  int32_t size) = 0;

 protected:
  ~IKCktDescription() = default;
};
