//===- ColumnReaders.h - Table columns as sample vectors --------*- C++ -*-===//
//
// Blocks turn the columns of an IKTabularData into real or complex sample
// vectors in base units. The readers never throw: they return false with
// the message in `errorText`, which is empty on success. Every caller in
// the system asks for base units (target DFU_Scalar) with a reference
// impedance of 1 Ohm.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "zol/IKTabularData.h"

/// Options of ReadComplexColumns.
enum ComplexColumnOptions : int32_t {
  /// A magnitude column may stand alone when it is the last column.
  CCO_MagnitudeAlone = 1,
  /// An unformatted first column is scalar unless a phase column follows.
  CCO_UnformattedScalar = 2,
};

/// The raw values of column `col` (0-based).
bool ReadColumnValues(IKTabularData* table, int32_t col,
                      std::vector<double>& values, std::string& errorText);

/// Column `col` converted to `targetUnit`: DFU_Scalar (base units),
/// DFU_Angle (radians), DFU_Voltage or a power code (through `refZ`, Ohm).
bool ReadRealColumn(IKTabularData* table, int32_t col, int32_t targetUnit,
                    double refZ, std::vector<double>& values,
                    std::string& errorText);

/// One complex signal from column `col` and, when it belongs to the
/// signal, column col+1: (RE, IM), (IM, RE), (MAG, PHS), (PHS, MAG), a
/// scalar or a lone real column. `nextCol` (optional) receives one past
/// the last column used.
bool ReadComplexColumns(IKTabularData* table, int32_t col, int32_t targetUnit,
                        double refZ, std::vector<std::complex<double>>& values,
                        int32_t* nextCol, int32_t options,
                        std::string& errorText);

/// The column where the signal after the one starting at `col` begins.
bool NextSignalColumn(IKTabularData* table, int32_t col, int32_t& nextCol);

/// The column's format code, data file unit code and multiplier code; an
/// unformatted angle column counts as phase.
bool GetColumnFormat(IKTabularData* table, int32_t col, int32_t& format,
                     int32_t& unitType, int32_t& mult);
