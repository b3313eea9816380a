//===- KElementRecord.h - The block-independent part of a record -*- C++
//-*-===//
//
// A record names a block and its place in the host's element tree,
// describes its parameters and nodes and creates its instances. Records are
// statics of the library: nothing is reference counted.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "zol/IKElementRecord.h"

/// An operating-point entry; a table ends with an entry whose name is null.
struct KOpPointEntry {
  const wchar_t* name;
  uint32_t value;
  uint32_t flags;
  static constexpr uint32_t kReference = 0x08;  // name is a record name
  static constexpr uint32_t kTakenOver = 0x10;  // merged from another record
  static constexpr uint32_t kOwnedName = 0x20;  // name is an owned copy
  static constexpr KOpPointEntry End() { return {nullptr, 0, 0}; }
};

class KElementRecord : public IKElementRecord3 {
 public:
  static constexpr int kMaxDepth = 6;
  static constexpr int kTagLength = 20;

  KElementRecord(const wchar_t* categoryPath, int32_t modelClass,
                 uint32_t recordFlags, const wchar_t* dataFileType);
  KElementRecord(const KElementRecord&) = delete;
  KElementRecord& operator=(const KElementRecord&) = delete;

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT LockServer(int32_t) override { return S_OK; }
  HRESULT GetName(const wchar_t** out) override;
  HRESULT GetCategoryLevel(int32_t level, const wchar_t** out) override;
  HRESULT GetCategoryDepth(int32_t* out) override;
  HRESULT CategoryDiffers(IKElementRecord* other) override;
  HRESULT CategoryNotBefore(IKElementRecord* other) override;
  HRESULT GetModelClass(int32_t* out) override;
  HRESULT GetFlags(uint32_t* out) override;
  HRESULT SetName(const wchar_t* name) override;
  HRESULT GetTag(const wchar_t** out) override;
  HRESULT SetTag(const wchar_t* tag) override;
  HRESULT GetCompanionObject(IUnknown** out) override;
  HRESULT GetDataFileType(const wchar_t** out) override;
  HRESULT GetNumOpPoints(int32_t* out) override;
  HRESULT GetOpPointName(int32_t op, const wchar_t** out) override;
  HRESULT GetOpPointValue(int32_t op, uint32_t* out) override;
  HRESULT GetOpPointFlags(int32_t op, uint32_t* out) override;
  virtual ~KElementRecord();                           // 32
  virtual const KOpPointEntry* GetOpPointTable() = 0;  // 33

  /// Companion objects that answer further interfaces (statics, not owned).
  void SetCompanion(int index, IUnknown* companion);

 protected:
  /// Detaches from the factory; called by the most derived destructor
  /// so the record is still whole when the factory forgets it.
  void Detach();

 private:
  void BuildOpPoints();
  bool OpIndexValid(int32_t op);

  const KOpPointEntry* m_opPoints = nullptr;
  int32_t m_numb_op_points = 0;
  const wchar_t* m_levels[kMaxDepth];
  std::wstring m_name;
  wchar_t m_tag[kTagLength + 1] = {};
  wchar_t m_dataFileType[4] = {};
  int32_t m_levelCount = 0;
  int32_t m_modelClass;
  uint32_t m_recordFlags;
  IUnknown* m_companions[4] = {};
  wchar_t* m_pathCopy = nullptr;
  bool m_opPointsOwned = false;
  bool m_buildingOpPoints = false;
  std::vector<std::unique_ptr<wchar_t[]>> m_ownedNames;  // prefixed op names
  bool m_detached = false;
};
