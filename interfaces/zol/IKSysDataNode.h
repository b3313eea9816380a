//===- IKSysDataNode.h - The host's per-node data objects -------*- C++ -*-===//
//
// One data node per node of a block instance, held by the host. It carries
// the node's data type and unit kind, the propagated properties of the
// connection, and (through QueryInterface) the input or output port that
// moves samples. Property names are 8-bit; a text-valued property is stored
// as the name "<name>.#<text>" with the single value -DBL_MAX.
//
// Properties of a connection: the output side writes the forward list, each
// input side writes its own backward list. Slot 16 on an input node reads
// the forward list of its connection; on an output node it reads the
// backward lists of every input connected to it, one after the other in
// connection order (a name may then occur once per input; the block merges
// them as it merges two inputs). Slot 17 writes this node's own list: the
// forward list on an output node, the backward list on an input node.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

#include "zol/platform/com.h"

constexpr GUID IID_IKSysDataNode =
    zol::MakeGuid("{0E1F4A02-F02A-11D3-950D-0080C82E7885}");
constexpr GUID IID_IKSysInputPort =
    zol::MakeGuid("{0E1F495C-F02A-11D3-950D-0080C82E7885}");
constexpr GUID IID_IKSysOutputPort =
    zol::MakeGuid("{0E1F495B-F02A-11D3-950D-0080C82E7885}");
constexpr GUID IID_IKSysNodeAlias =
    zol::MakeGuid("{0E1F4A03-F02A-11D3-950D-0080C82E7885}");
constexpr GUID IID_IKSysNodeLink =
    zol::MakeGuid("{0E1F4A04-F02A-11D3-950D-0080C82E7885}");

struct IKSysNodeAlias;
struct IKSysNodeLink;

/// Slots 0-32. Unlisted slots are reserved: the host answers E_NOTIMPL.
/// The block does not hold a reference on its data nodes; they live until
/// the block's next SetupSimulation or its destruction.
struct IKSysDataNode : IUnknown {
  /// 3: connection state: 0 when the node is connected to another block,
  /// 1 when it is not.
  virtual HRESULT GetConnectionState() = 0;
  /// 4: connected query: 0 when connected, 1 when not (may share slot 3's
  /// state).
  virtual HRESULT IsConnected() = 0;
  virtual HRESULT Reserved5() = 0;
  virtual HRESULT Reserved6() = 0;
  /// 7: the data type of the connection: 0 undetermined, 1 real,
  /// 2 digital, 3 complex, 4 a further two-value type.
  virtual HRESULT GetDataType(int32_t* type) = 0;
  /// 8: the unit kind of the node (0 frequency ... 15 scalar, 16 text).
  virtual HRESULT GetUnitKind(int32_t* kind) = 0;
  virtual HRESULT Reserved9() = 0;
  virtual HRESULT Reserved10() = 0;
  virtual HRESULT Reserved11() = 0;
  virtual HRESULT Reserved12() = 0;
  virtual HRESULT Reserved13() = 0;
  /// 14: input nodes: drops every sample waiting in the input's FIFO.
  /// Output nodes: nothing. 0.
  virtual HRESULT DiscardInput() = 0;
  /// 15: number of properties readable through slot 16 (0 when the other
  /// side has written no list yet).
  virtual HRESULT GetPropertyCount(int32_t* count) = 0;
  /// 16: property i (0-based, host order) of the list this node reads (see
  /// the file comment): its name, value count and values. Name and values
  /// are owned by the host and stay valid until the list is next written.
  /// E_FAIL for an index out of range (outputs then untouched).
  virtual HRESULT GetPropertyAt(int32_t i, const char** name, int32_t* count,
                                const double** values) = 0;
  /// 17: writes property `name` = values[0 .. count-1] into this node's own
  /// list (see the file comment); a name already in the list gets the new
  /// values. The call (null, {0.0}, 1) marks the list complete, after which
  /// the other side reads it (slot 18 answers 0); later writes still add
  /// to it (blocks mark RF nodes after their step). The host empties a
  /// node's lists at set-up and may empty them when a new propagation phase
  /// begins (after set-up, start and each parameter initialisation), never
  /// within one; an emptied list is incomplete until its next end marker.
  virtual HRESULT SetProperty(const char* name, const double* values,
                              int32_t count) = 0;
  /// 18: properties unavailable: non-zero when the other side (any
  /// connected input, for an output node) has not completed the list this
  /// node reads since it was last emptied, or the node is not connected;
  /// 0 when slot 16 reads complete lists.
  virtual HRESULT PropertiesUnavailable() = 0;
  virtual HRESULT Reserved19() = 0;
  virtual HRESULT Reserved20() = 0;
  virtual HRESULT Reserved21() = 0;
  virtual HRESULT Reserved22() = 0;
  virtual HRESULT Reserved23() = 0;
  /// 24: RF analyses: the node's link object (no reference added).
  virtual HRESULT GetLink(IKSysNodeLink** link) = 0;
  /// 25: RF analyses: the complex load impedances (ohms, interleaved
  /// re/im, host-owned) the node sees at *count frequencies (Hz).
  virtual HRESULT GetLoadImpedances(const double** impedances, int32_t* count,
                                    const double** frequencies) = 0;
  virtual HRESULT Reserved26() = 0;
  virtual HRESULT Reserved27() = 0;
  /// 28: looks up property `name` (exact) in the list this node reads
  /// (slot 16's list); 0 and host-owned values when found, E_FAIL when not.
  virtual HRESULT LookupProperty(const char* name, const double** values,
                                 int32_t* count) = 0;
  /// 29: looks up property `name` (exact) in this node's own list (slot
  /// 17's list); 0 when found, E_FAIL when not.
  virtual HRESULT LookupOwnProperty(const char* name, const double** values,
                                    int32_t* count) = 0;
  virtual HRESULT Reserved30() = 0;
  virtual HRESULT Reserved31() = 0;
  /// 32: RF budget: the node's alias object (no reference added).
  virtual HRESULT GetAlias(IKSysNodeAlias** alias) = 0;

 protected:
  ~IKSysDataNode() = default;
};

/// The sample side of an input node (slots 0-17), by QueryInterface on the
/// data node (a reference the node releases). Samples are ValuesPerSample
/// doubles: 1 for real and digital data, 2 (re, im) for complex and type 4.
/// FIFO mode: the host keeps the waiting samples; Advance makes the oldest
/// one current. Block mode: the host collects `samplesPerPass` samples per
/// block; slot 4 of IKSysSimulatorModel makes the next full block current.
/// Unlisted slots are reserved (E_NOTIMPL).
struct IKSysInputPort : IUnknown {
  /// 3: FIFO buffering with `pastGuard` samples kept before and
  /// `futureGuard` samples read ahead of the current one (both >= 0;
  /// `reserved` 0). Guard positions before the first sample hold zeros.
  /// Non-zero on a refused request.
  virtual HRESULT SetupFIFOBuffering(int32_t pastGuard, int32_t futureGuard,
                                     int32_t reserved) = 0;
  /// 4: block buffering: blocks of `samplesPerPass` (>= 1) samples with
  /// `pastGuard` samples before and `futureGuard` after each block
  /// (reserved arguments 0). Non-zero on a refused request.
  virtual HRESULT SetupBlockBuffering(int32_t samplesPerPass, int32_t pastGuard,
                                      int32_t futureGuard, int32_t reserved1,
                                      int32_t reserved2) = 0;
  virtual HRESULT Reserved5() = 0;
  virtual HRESULT Reserved6() = 0;
  /// 7: number of samples that Advance can still make current without
  /// reading ahead beyond the future guard (FIFO mode).
  virtual HRESULT GetAvailableCount(int32_t* count) = 0;
  virtual HRESULT Reserved8() = 0;
  /// 9: copies the sample at `offset` from the current one into `sample`
  /// (ValuesPerSample doubles): 0 the current sample, a positive offset
  /// reaches back into the past guard, a negative offset forward into the
  /// future guard. Non-zero when no sample is current or |offset| exceeds
  /// the guard.
  virtual HRESULT GetSample(double* sample, int32_t offset) = 0;
  virtual HRESULT Reserved10() = 0;
  /// 11: block mode: the current block's first sample; pastGuard samples
  /// before it and futureGuard samples after its samplesPerPass samples are
  /// readable. The pointer stays valid until the next block is made
  /// current. E_FAIL when no block is current.
  virtual HRESULT GetBlock(const double** block) = 0;
  /// 12: FIFO mode: makes the oldest waiting sample current; 0 on success,
  /// S_FALSE (1) when none is waiting (nothing changes).
  virtual HRESULT Advance() = 0;
  /// 13: FIFO mode, bulk read: as up to `maxCount` Advance + GetSample(0)
  /// calls, copying each sample (ValuesPerSample doubles) to `out` in
  /// order; the last sample read stays current. 0 with *count = samples
  /// copied (0 when none is waiting). A host without it answers E_NOTIMPL.
  virtual HRESULT ReadSamples(double* out, int32_t maxCount,
                              int32_t* count) = 0;
  /// 14: FIFO mode, bulk read in place: as ReadSamples, but *samples
  /// points at the samples read inside the host's storage instead of
  /// copying them. The pointer stays valid until the port is called again
  /// or new samples arrive (or room for them is reserved, see the output
  /// port's slots 6 and 9). A host without it answers E_NOTIMPL.
  virtual HRESULT ViewSamples(const double** samples, int32_t maxCount,
                              int32_t* count) = 0;
  virtual HRESULT Reserved15() = 0;
  virtual HRESULT Reserved16() = 0;
  /// 17: the node's index among the block's input nodes (0-based, in node
  /// definition order).
  virtual HRESULT GetInputIndex(int32_t* index) = 0;

 protected:
  ~IKSysInputPort() = default;
};

/// The sample side of an output node (slots 0-10), by QueryInterface on the
/// data node. Unlisted slots are reserved (E_NOTIMPL).
struct IKSysOutputPort : IUnknown {
  /// 3: FIFO buffering: samples are written one at a time with Put and go
  /// to every connected input at once. Non-zero on a refused request.
  virtual HRESULT SetupFIFOBuffering() = 0;
  /// 4: block buffering: each pass the block fills one block of
  /// `samplesPerPass` (>= 1) samples; AdvanceBlockOutputs (simulator model
  /// slot 6) hands it to the connected inputs. Guards are those the
  /// readers see (>= 0). Non-zero on a refused request.
  virtual HRESULT SetupBlockBuffering(int32_t samplesPerPass, int32_t pastGuard,
                                      int32_t futureGuard) = 0;
  /// 5: FIFO mode: appends one sample (ValuesPerSample doubles, copied) to
  /// every connected input; `reserved` 0. Non-zero when the output is full
  /// (the sample is dropped) or not in FIFO mode.
  virtual HRESULT Put(const double* sample, int32_t reserved) = 0;
  /// 6: block mode: this pass's buffer of samplesPerPass x ValuesPerSample
  /// doubles, owned by the host, valid until AdvanceBlockOutputs; calls
  /// within one pass answer the same buffer. Its contents at the start of
  /// a pass are unspecified (the host may place it where the samples go):
  /// the block writes every sample of it. E_FAIL when not in block mode.
  virtual HRESULT GetBlock(double** block) = 0;
  /// 7: non-zero when a Put now would drop the sample, 0 when it is taken.
  virtual HRESULT IsFull() = 0;
  /// 8: FIFO mode, bulk write: as `count` Put calls; *taken = the samples
  /// every connected input had room for, the rest is dropped. 0 when all
  /// were taken, S_FALSE otherwise. A host without it answers E_NOTIMPL.
  virtual HRESULT PutSamples(const double* samples, int32_t count,
                             int32_t* taken) = 0;
  /// 9: FIFO mode, writing in place: *space receives room for `count`
  /// samples (ValuesPerSample doubles each, contents unspecified) inside
  /// the host, where the block writes the samples it then hands on with
  /// PutSamples(*space, n, taken), n <= count, which takes them without a
  /// copy where the host can. The space is valid until the next call on
  /// this port. E_FAIL when not in FIFO mode or for a negative count. A
  /// host without it answers E_NOTIMPL.
  virtual HRESULT ReserveSamples(int32_t count, double** space) = 0;
  /// 10: the node's index among the block's output nodes (0-based, in node
  /// definition order).
  virtual HRESULT GetOutputIndex(int32_t* index) = 0;

 protected:
  ~IKSysOutputPort() = default;
};

/// RF budget: a node's alias (slot 3 the alias id).
struct IKSysNodeAlias : IUnknown {
  virtual HRESULT GetAliasId(int32_t* id) = 0;  // 3

 protected:
  ~IKSysNodeAlias() = default;
};

/// RF analyses: the link object of a node (slots 3-22; only 22 is used).
struct IKSysNodeLink : IUnknown {
#define ZOL_LINK_RESERVED(n) virtual HRESULT Reserved##n() = 0;
  ZOL_LINK_RESERVED(3)
  ZOL_LINK_RESERVED(4) ZOL_LINK_RESERVED(5) ZOL_LINK_RESERVED(6)
      ZOL_LINK_RESERVED(7) ZOL_LINK_RESERVED(8) ZOL_LINK_RESERVED(9)
          ZOL_LINK_RESERVED(10) ZOL_LINK_RESERVED(11) ZOL_LINK_RESERVED(12)
              ZOL_LINK_RESERVED(13) ZOL_LINK_RESERVED(14) ZOL_LINK_RESERVED(15)
                  ZOL_LINK_RESERVED(16) ZOL_LINK_RESERVED(17)
                      ZOL_LINK_RESERVED(18) ZOL_LINK_RESERVED(19)
                          ZOL_LINK_RESERVED(20) ZOL_LINK_RESERVED(21)
#undef ZOL_LINK_RESERVED
      /// 22: joins this link to `other` for the mode-2 preparation;
      /// direction 0 forward (input to output), 1 backward.
      virtual HRESULT
      Join(IKSysNodeLink* other, int32_t reserved, int32_t direction) = 0;

 protected:
  ~IKSysNodeLink() = default;
};
