//===- IKSysDataPipe.h - Data queues and data registers ---------*- C++ -*-===//
//
// A data pipe is a named channel of doubles that does not travel on a signal
// connection: either one side of a data queue between two blocks (a source
// writes, a meter reads) or a data register through which a block hands
// results to the host. Pipes are obtained from the simulator (slots 12, 19
// and 20 of IKSysSimulator) with one reference that the caller releases.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

#include "zol/platform/com.h"

constexpr GUID IID_IKSysDataPipe =
    zol::MakeGuid("{0E1F4A01-F02A-11D3-950D-0080C82E7885}");

/// Slots 0-18. Unlisted slots are reserved: the host answers E_NOTIMPL.
struct IKSysDataPipe : IUnknown {
  /// 3: the layout code of a register's values (the meters pass the
  /// `_DREGFMT.BER` value, 1). Queues ignore it and answer 0.
  virtual HRESULT SetFormat(int32_t format) = 0;
  /// 4: the unit kind (0 ... 16, the node unit-kind codes) of the values.
  virtual HRESULT SetUnitKind(int32_t unitKind) = 0;
  /// 5: starts the pipe. A register (re)starts its selected data set empty
  /// (values and named values of that set discarded). A queue keeps the
  /// values waiting in it (begin is called at every propagation); 0.
  virtual HRESULT Begin() = 0;
  /// 6: writing side (a register, or a queue created with slot 19): appends
  /// `count` values from `values` (count >= 0; `available` may be null and
  /// is not written). Reading side (a queue opened with slot 20): `count`
  /// is 0, `values` null, and *available receives the number of values
  /// waiting. E_POINTER for a null pointer that is needed.
  virtual HRESULT Write(int32_t count, const double* values,
                        int32_t* available) = 0;
  /// 7: reading side of a queue: removes the `count` oldest values into
  /// out[0 .. count-1]; 0 on success; S_FALSE (1) and nothing read when
  /// fewer than `count` are waiting. `reserved` is 0. A register or the
  /// writing side of a queue answers E_NOTIMPL.
  virtual HRESULT Read(int32_t count, double* out, int32_t reserved) = 0;
  /// 8: register: stores the named vector `name` (8-bit, copied) =
  /// values[0 .. count-1] in the selected data set, replacing an earlier
  /// vector of that name. Queues answer E_NOTIMPL.
  virtual HRESULT WriteNamed(const char* name, const double* values,
                             int32_t count) = 0;
  /// 9: reading side of a queue, in place: as Read, but *values points at
  /// the `count` values removed inside the host's storage instead of
  /// copying them; valid until the queue is next written or read. S_FALSE
  /// (1), nothing removed and *values null when fewer than `count` are
  /// waiting. A register or the writing side of a queue answers E_NOTIMPL,
  /// as does a host without it.
  virtual HRESULT ViewValues(int32_t count, const double** values) = 0;
  virtual HRESULT Reserved10() = 0;
  virtual HRESULT Reserved11() = 0;
  virtual HRESULT Reserved12() = 0;
  virtual HRESULT Reserved13() = 0;
  /// 14: register: sets value `index` (0-based) of the selected data set's
  /// value row to `value`; the row grows as needed, new positions holding
  /// DBL_MAX. A negative index gives E_FAIL.
  virtual HRESULT SetValue(int32_t index, double value) = 0;
  /// 15: register: as SetValue for values[0 .. count-1] at index ..
  /// index + count - 1, in one call. E_FAIL for a negative index or
  /// count, E_POINTER for null values with count > 0. Queues answer
  /// E_NOTIMPL, as does a host without it.
  virtual HRESULT SetValues(int32_t index, const double* values,
                            int32_t count) = 0;
  virtual HRESULT Reserved16() = 0;
  virtual HRESULT Reserved17() = 0;
  /// 18: register: selects data set position[1] (position[0] is 0) for the
  /// following writes; sets are created on first selection. Until this is
  /// first called the selected data set follows the run's current sweep
  /// point (0-based). E_FAIL for a negative set number.
  virtual HRESULT SelectDataSet(const int32_t* position) = 0;

 protected:
  ~IKSysDataPipe() = default;
};
