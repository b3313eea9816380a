//===- IKSysSimulatorModel.h - The host's view of one block -----*- C++ -*-===//
//
// The host's simulator-model object of one block instance (first argument
// of IKSysSimModel::SetupSimulation): the block's data nodes, the block
// transfers of a pass and the block's identity. Objects it hands out
// without a reference stay valid until the block's next SetupSimulation.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

#include "zol/platform/com.h"

constexpr GUID IID_IKSysSimulatorModel =
    zol::MakeGuid("{0E1F4A09-F02A-11D3-950D-0080C82E7885}");
constexpr GUID IID_IKSysNodeCollection =
    zol::MakeGuid("{0E1F4A0A-F02A-11D3-950D-0080C82E7885}");

struct IKSysDataNode;

/// The block's data nodes (slots 3-4).
struct IKSysNodeCollection : IUnknown {
  /// 3: the number of nodes of the block (the record's node count).
  virtual HRESULT GetCount(int32_t* count) = 0;
  /// 4: the data node of node `index` (0-based, record order), no
  /// reference added. E_FAIL out of range.
  virtual HRESULT GetNode(int32_t index, IKSysDataNode** node) = 0;

 protected:
  ~IKSysNodeCollection() = default;
};

/// Slots 3-11.
struct IKSysSimulatorModel : IUnknown {
  /// 3: the block's node collection (no reference added).
  virtual HRESULT GetNodes(IKSysNodeCollection** nodes) = 0;
  /// 4: block-buffered inputs: makes the next full block current on every
  /// block-buffered input of the block (IKSysInputPort::GetBlock). 0 when
  /// each such input had one waiting; 1 when some input has no full block
  /// waiting in this pass (nothing changes). Never negative.
  virtual HRESULT AdvanceInputBlocks() = 0;
  /// 5: *count = the number of samples that every connected FIFO input of
  /// the block can deliver now (the minimum of their available counts;
  /// 0 without connected FIFO inputs). The three leading arguments are 0.
  /// Negative on failure.
  virtual HRESULT MinAvailableSamples(int32_t reserved1, int32_t reserved2,
                                      int32_t reserved3, int32_t* count) = 0;
  /// 6: hands this pass's block of every block-buffered output to the
  /// connected inputs and gives the outputs fresh blocks; 0 on success.
  virtual HRESULT AdvanceBlockOutputs() = 0;
  /// 7: 0 when a signal path leads from node `from` of this block (0-based
  /// node index, an output) through the diagram back to node `to` of this
  /// block (an input), i.e. a feedback loop; 1 when none does; negative
  /// for an index out of range.
  virtual HRESULT AreNodesConnected(int32_t from, int32_t to) = 0;
  /// 8: sets a host flag of this block: flag 1 with value 1 says that the
  /// block breaks no feedback loop (it passes no samples, so the host must
  /// not rely on it to prime a loop). 0.
  virtual HRESULT SetFlag(int32_t flag, int32_t value) = 0;
  virtual HRESULT Reserved9() = 0;
  /// 10: a pending message (wide, copied) of this block, kind 1: shown only
  /// if propagation never completes. A later call replaces it.
  virtual HRESULT SetPendingMessage(const wchar_t* text, int32_t kind) = 0;
  /// 11: the block's name of `kind`: 1 the block identifier, unique in the
  /// diagram and used as the display name (e.g. "BER1"). 8-bit,
  /// host-owned, valid while the block lives. E_FAIL for other kinds.
  virtual HRESULT GetBlockName(const char** name, int32_t kind) = 0;

 protected:
  ~IKSysSimulatorModel() = default;
};
