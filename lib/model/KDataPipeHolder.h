//===- KDataPipeHolder.h - One host data pipe held by a block ---*- C++ -*-===//
//
// Holds one reference to a host data pipe: a block's data register, through
// which it writes named values and result rows for the host's result store,
// or one side of a data queue. The reference is released when the holder
// lets go of the pipe or is destroyed.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

struct IKSysDataPipe;
class KPropertySet;
class KSystemModel;

class KDataPipeHolder {
 public:
  KDataPipeHolder() = default;
  /// Takes over the reference that `pipe` carries.
  explicit KDataPipeHolder(IKSysDataPipe* pipe) : m_dataPipeInput(pipe) {}
  virtual ~KDataPipeHolder();
  KDataPipeHolder(const KDataPipeHolder&) = delete;
  KDataPipeHolder& operator=(const KDataPipeHolder&) = delete;
  KDataPipeHolder(KDataPipeHolder&& other) noexcept;
  KDataPipeHolder& operator=(KDataPipeHolder&& other) noexcept;

  /// When no pipe is held: the data register of the block identifier of
  /// `model` (a refusal throws "Could not obtain data register '" followed
  /// by the identifier). Then sets the register's layout code `format` and
  /// starts it.
  void OpenRegister(KSystemModel& model, int32_t format);
  /// The named vector values[0 .. count-1] into the register.
  void WriteValues(const char* name, const double* values, int32_t count);
  void WriteValue(const char* name, double value) {
    WriteValues(name, &value, 1);
  }
  /// WriteValues for every property of `set` that has values; a one-value
  /// `_PTYPE` also sets the pipe's unit kind (truncated to an integer).
  void WriteProperties(const KPropertySet& set);

  /// Holds `pipe` (taking over its reference), releasing the one held.
  void Reset(IKSysDataPipe* pipe = nullptr);
  IKSysDataPipe* Pipe() const { return m_dataPipeInput; }
  bool IsOpen() const { return m_dataPipeInput != nullptr; }

 private:
  IKSysDataPipe* m_dataPipeInput = nullptr;
};
