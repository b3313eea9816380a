//===- KDataColInfo.h - One column of a data file block ---------*- C++ -*-===//
#pragma once

#include <complex>
#include <cstdint>
#include <string>
#include <vector>

/// Column formats; the texts are what IKTabularData::GetColumnInfo gives.
enum DataColFormat : int32_t {
  DCF_None = 0,
  DCF_Re = 1,
  DCF_Im = 2,
  DCF_Mag = 3,
  DCF_Phs = 4,
  DCF_Scalar = 5,
};
constexpr int32_t NUM_COLUMN_FORMATS = 6;

/// Unit type codes of data file columns (the node unit kinds).
enum DataFileUnit : int32_t {
  DFU_Frequency = 0,
  DFU_Capacitance = 1,
  DFU_Inductance = 2,
  DFU_Resistance = 3,
  DFU_Conductance = 4,
  DFU_Length = 5,
  DFU_Temperature = 6,
  DFU_Angle = 7,
  DFU_Time = 8,
  DFU_Voltage = 9,
  DFU_Current = 10,
  DFU_Power = 11,
  DFU_PowerLog = 12,
  DFU_Power2 = 13,
  DFU_Decibel = 14,
  DFU_Scalar = 15,
  DFU_Text = 16,
};

/// Data types of a column.
enum DataColType : int32_t {
  DCT_Real = 0,
  DCT_Complex = 1,
  DCT_Unset = 7,
};

/// The format text of a column format code ("", "RE", ... "SCALAR"); a
/// code outside 0..5 is reported and gives "".
const char* ColumnFormatText(int32_t format);

struct KDataColInfo {
  std::string name;
  int32_t dataType = DCT_Unset;
  int32_t isDb = 0;  // 1: a voltage given in decibels
  int32_t unitType = DFU_Scalar;
  int32_t unitMult = 6;  // multiplier none
  int32_t format = DCF_None;
  bool hasFormat = false;
  std::vector<double> realValues;                   // data type not 1
  std::vector<std::complex<double>> complexValues;  // data type 1

  /// The number of values the column holds.
  size_t Size() const {
    return dataType == DCT_Complex ? complexValues.size() : realValues.size();
  }
  /// The description without the values.
  KDataColInfo Description() const;
};
