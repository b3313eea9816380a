//===- KDataConverter.h - Column values to base units -----------*- C++ -*-===//
#pragma once

#include <cstdint>

/// Converts one column's values: identity, linear, decibel to linear,
/// square or square root, each as (x + offset) * scale, then + add.
class KDataConverter {
 public:
  enum ScaleType : int32_t {
    kIdentity = 0,
    kLinear = 1,   // (x + offset) * scale + add
    kDecibel = 2,  // 10^((x + offset) * scale) + add
    kSquare = 3,   // (x + offset)^2 * scale + add
    kSqrt = 4,     // sqrt((x + offset) * scale) + add
  };

  KDataConverter() = default;
  KDataConverter(int32_t type, double scale, double offset = 0.0,
                 double add = 0.0)
      : m_scaleType(type), m_offset(offset), m_scale(scale), m_add(add) {}

  /// Throws std::runtime_error for an unknown scale type.
  double Convert(double x) const;

  int32_t ScaleTypeCode() const { return m_scaleType; }
  double Offset() const { return m_offset; }
  double Scale() const { return m_scale; }
  double Add() const { return m_add; }

 private:
  int32_t m_scaleType = kIdentity;
  double m_offset = 0.0;
  double m_scale = 1.0;
  double m_add = 0.0;
};

/// The converter to base units of a column in (data file unit code,
/// multiplier code). Decibel multipliers give watts (volts for a voltage,
/// factor 20); false for a multiplier that does not belong to the unit.
bool MakeUnitConverter(int32_t unitType, int32_t mult, KDataConverter& conv,
                       double dbFactor = 10.0, double offset = 0.0,
                       double add = 0.0);
