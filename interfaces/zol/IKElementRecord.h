//===- IKElementRecord.h - Element record interfaces ------------*- C++ -*-===//
//
// A record is a block class's entry in the host's catalogue (class-factory
// style). Slot numbers count from 0 with IUnknown first.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "zol/IKParamDef.h"

// Declares the identifiers and abstract interfaces through which the host reads a block's
// catalogue record. The three element record interfaces form one inheritance chain on top of
// IClassFactory, each adding its slots after those of its base, while the node side is a separate
// interface derived straight from IUnknown. Results come back through out pointers, with the
// HRESULT as status. Declaration order is the binary contract: inserting, removing or reordering a
// method shifts every later slot for callers already built against it.
constexpr GUID IID_IKElementRecord = zol::MakeGuid("{5B0B39C6-DA25-11D1-9C8A-00A0C982B3B6}");
constexpr GUID IID_IKElementRecord2 = zol::MakeGuid("{5B0B39D0-DA25-11D1-9C8A-00A0C982B3B6}");
constexpr GUID IID_IKElementRecord3 = zol::MakeGuid("{188BFB8D-5390-4514-B60B-CB1DC43F0245}");
constexpr GUID IID_IKBlockElementRecord = zol::MakeGuid("{0E1F4987-F02A-11D3-950D-0080C82E7885}");
// Only the identifier lives here; the interface it names is declared in IKPropertyPages.h, which
// includes this header.
constexpr GUID IID_IKSpecifyPropertyPages = zol::MakeGuid("{7587AC22-5F3A-4F5D-802D-BABD3B195223}");

// IUnknown fills slots 0 to 2 and IClassFactory adds CreateInstance and LockServer as 3 and 4, so
// the first method here is slot 5.
struct IKElementRecord : IClassFactory {
  virtual HRESULT GetClassFlags(uint32_t* flags) = 0;                       // 5
  virtual HRESULT GetNumNodes(int32_t* count) = 0;                          // 6
  virtual HRESULT GetName(const wchar_t** name) = 0;                        // 7
  virtual HRESULT GetCategoryLevel(int32_t level, const wchar_t** text) = 0;  // 8
  virtual HRESULT GetSymbol(const wchar_t** symbol) = 0;                    // 9
  virtual HRESULT GetDescription(const wchar_t** text) = 0;                 // 10
  virtual HRESULT GetInfoId(const wchar_t** text, int32_t* id) = 0;         // 11
  virtual HRESULT GetNumParams(int32_t* count) = 0;                         // 12
  virtual HRESULT GetParamDef(int32_t p, IKParamDef** def) = 0;             // 13
  virtual HRESULT GetCategoryDepth(int32_t* depth) = 0;                     // 14
  // This method and the next have no out parameter, so the answer can only travel in the HRESULT
  // itself.
  virtual HRESULT CategoryDiffers(IKElementRecord* other) = 0;              // 15
  virtual HRESULT CategoryNotBefore(IKElementRecord* other) = 0;            // 16
  virtual HRESULT GetNumBranches(int32_t* count) = 0;                       // 17
  virtual HRESULT GetBranch(int32_t b, const wchar_t** text) = 0;           // 18
  virtual HRESULT GetAuxCount(int32_t* count) = 0;                          // 19
  virtual HRESULT GetModelClass(int32_t* modelClass) = 0;                   // 20
  virtual HRESULT GetVendor(const wchar_t** vendor) = 0;                    // 21
  virtual HRESULT GetFlags(uint32_t* flags) = 0;                            // 22

 protected:
  // Protected and non-virtual: it takes no vtable slot, which lets the derived interface start at
  // 23, and it stops callers from deleting through an interface pointer instead of calling
  // Release.
  ~IKElementRecord() = default;
};

struct IKElementRecord2 : IKElementRecord {
  virtual HRESULT SetName(const wchar_t* name) = 0;    // 23
  virtual HRESULT GetTag(const wchar_t** tag) = 0;     // 24
  virtual HRESULT SetTag(const wchar_t* tag) = 0;      // 25

 protected:
  ~IKElementRecord2() = default;
};

// Through single inheritance a pointer to this interface also serves as either of its bases, with
// slots 5 to 25 unchanged.
struct IKElementRecord3 : IKElementRecord2 {
  virtual HRESULT GetCompanionObject(IUnknown** out) = 0;                 // 26
  virtual HRESULT GetDataFileType(const wchar_t** type) = 0;              // 27
  virtual HRESULT GetNumOpPoints(int32_t* count) = 0;                     // 28
  virtual HRESULT GetOpPointName(int32_t op, const wchar_t** name) = 0;   // 29
  virtual HRESULT GetOpPointValue(int32_t op, uint32_t* value) = 0;       // 30
  virtual HRESULT GetOpPointFlags(int32_t op, uint32_t* flags) = 0;       // 31

 protected:
  ~IKElementRecord3() = default;
};

/// The node side of a block record.
struct IKBlockElementRecord : IUnknown {
  // Numbering restarts at 3 because the base is IUnknown alone. A class that implements this next
  // to an element record has two vtables, so its QueryInterface must cast to the requested
  // interface before storing the pointer.
  virtual HRESULT GetNodeDef(int32_t nodeIndex, IKNodeDef** def) = 0;       // 3
  virtual HRESULT CountInputs(int32_t* count, int32_t* optional) = 0;       // 4
  virtual HRESULT CountOutputs(int32_t* count, int32_t* optional) = 0;      // 5
  virtual HRESULT GetLinkedNodes(int32_t nodeIndex, const int32_t** list) = 0;  // 6

 protected:
  ~IKBlockElementRecord() = default;
};
