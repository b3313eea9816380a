//===- RecordView.h - A record read into plain values -----------*- C++ -*-===//
//
// What the host reads from an element record through its interfaces:
// record values, the parameter table and the node table.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct IKElementRecord;

namespace zol::host {

struct ParamView {
  std::wstring name, defaultText, description;
  int32_t type = 0, unitKind = 0;
  uint32_t attributes = 0;
  std::vector<std::wstring> choices;
};

struct NodeView {
  std::wstring name, description;
  int32_t kind = 0, dataType = 0, unitKind = 0, linkGroup = 0;
  uint32_t attributes = 0;
};

struct RecordView {
  std::wstring name, symbol, description, vendor, dataFileType;
  std::vector<std::wstring> categoryLevels;  // levels in use, name last
  uint32_t recordFlags = 0, classFlags = 0;
  int32_t modelClass = 0, infoId = 0, opPoints = 0;
  int32_t inputs = 0, outputs = 0;
  /// False while the library has the record but not the block's class;
  /// ReadRecord leaves it true, IsAvailable tells.
  bool available = true;
  std::vector<ParamView> params;
  std::vector<NodeView> nodes;

  std::wstring CategoryPath() const;  // levels joined with "\"
};

RecordView ReadRecord(IKElementRecord* record);
/// Whether the library has the record's block class. It creates (and
/// releases) a block, which ReadRecord never does: blocks number some of
/// their identities in creation order, so a run's blocks must not depend on
/// how many records the host read before.
bool IsAvailable(IKElementRecord* record);

/// How `zolsim blocks`, `describe` and the loader say that a block's class
/// is not in the library yet.
inline constexpr const char* kNotAvailable = "not available in this version";

/// Human-readable texts of the codes.
const char* ParamTypeName(int32_t type);
const char* UnitKindName(int32_t kind);
const char* DataTypeName(int32_t type);

}  // namespace zol::host
