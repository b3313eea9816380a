//===- KElementRecord.cpp -------------------------------------------------===//
#include "registry/KElementRecord.h"

#include <cwchar>
#include <memory>
#include <vector>

#include "registry/HostBinding.h"
#include "registry/ZolAssert.h"

namespace {

// Holds the part of a block record that does not depend on the block's class: its category path,
// name, tag, companions and operating points. The constructor cuts a private copy of the path into
// levels, and the category getters and comparisons read those levels. QueryInterface answers for
// the record itself first and then passes chosen interfaces on to companions. The operating-point
// getters go through BuildOpPoints, which on first use merges the block's own table with entries
// taken from other records found by name through the host factory. Detach withdraws the record
// from that factory once, at the latest in the destructor.
const wchar_t kEmpty[] = L"";

constexpr GUID kCompanion0Iids[] = {
    zol::MakeGuid("{EE4D05A5-7BED-11D2-9CDA-00A0C982B3B6}"),
    zol::MakeGuid("{FD91D0BF-23B3-4BAB-B91D-11FB0FE1D7CD}"),
    zol::MakeGuid("{7587AC21-5F3A-4F5D-802D-BABD3B195223}")};
constexpr GUID kCompanion2Iid =
    zol::MakeGuid("{BA4F7897-D347-477D-AB10-00798B1F6550}");
constexpr GUID kCompanion3Iid =
    zol::MakeGuid("{1AD9E58C-0FA7-416E-9778-74C196954A02}");

// Ties each companion index to the interfaces it may be asked for, so a companion is not consulted
// about others. Any index other than 0 to 2 is treated as 3.
bool CompanionStandsFor(int index, REFIID iid) {
  switch (index) {
    case 0:
      for (const GUID& g : kCompanion0Iids)
        if (g == iid) return true;
      return false;
    case 1:
      return iid == IID_IKSpecifyPropertyPages;
    case 2:
      return iid == kCompanion2Iid;
    default:
      return iid == kCompanion3Iid;
  }
}

const wchar_t* OrEmpty(const wchar_t* t) { return t ? t : kEmpty; }

/// The other record's level text, null counting as "".
const wchar_t* LevelOf(IKElementRecord* rec, int level) {
  const wchar_t* t = nullptr;
  rec->GetCategoryLevel(level, &t);
  return OrEmpty(t);
}

}  // namespace

// The path is split in place: each backslash in the copy becomes a terminator and the levels point
// into that one buffer. "A\B" gives the levels "A" and "B", and the last level, "B", becomes the
// name. The buffer must therefore live as long as the record.
KElementRecord::KElementRecord(const wchar_t* path, int32_t modelClass,
                               uint32_t recordFlags,
                               const wchar_t* dataFileType)
    : m_modelClass(modelClass), m_recordFlags(recordFlags) {
  for (auto& l : m_levels) l = kEmpty;
  if (path) {
    size_t n = std::wcslen(path);
    m_pathCopy = new wchar_t[n + 1];
    std::wmemcpy(m_pathCopy, path, n + 1);
    m_levelCount = 1;
    m_levels[0] = m_pathCopy;
    for (wchar_t* p = m_pathCopy; *p; ++p) {
      if (*p != L'\\') continue;
      *p = L'\0';
      // The separator has already been overwritten, so the last level that fits ends cleanly and
      // also supplies the name.
      if (m_levelCount == kMaxDepth) break;  // the rest is dropped
      m_levels[m_levelCount++] = p + 1;
    }
    m_name = m_levels[m_levelCount - 1];
  } else {
    m_name = L"Name_Not_Found";
  }
  if (dataFileType) {
    // Keeps at most three characters and stops early at the terminator of a shorter text.
    for (int i = 0; i < 3 && dataFileType[i]; ++i)
      m_dataFileType[i] = dataFileType[i];
  }
}

KElementRecord::~KElementRecord() {
  // Comes first, so that the factory gives up the record before the texts and tables it hands out
  // are freed.
  Detach();
  // Without references m_opPoints is the block's static table, which must not be deleted; the flag
  // marks a merged array from the heap.
  if (m_opPointsOwned) delete[] m_opPoints;
  m_ownedNames.clear();
  delete[] m_pathCopy;
  for (auto& c : m_companions) c = nullptr;
}

// May be called ahead of destruction; the flag is set before the host call, so a repeated or
// nested call does not remove the record twice.
void KElementRecord::Detach() {
  if (m_detached) return;
  m_detached = true;
  zol::host::RemoveEleRecord(this);
}

HRESULT KElementRecord::QueryInterface(REFIID iid, void** out) {
  if (!out) {
    ZOL_REPORT_CF("ppvObject");
    return E_POINTER;
  }
  if (iid == IID_IKElementRecord || iid == IID_IUnknown ||
      iid == IID_IKElementRecord2 || iid == IID_IKElementRecord3) {
    *out = static_cast<IKElementRecord3*>(this);
    return S_OK;
  }
  for (int i = 0; i < 4; ++i)
    if (m_companions[i] && CompanionStandsFor(i, iid))
      return m_companions[i]->QueryInterface(iid, out);
  *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT KElementRecord::GetName(const wchar_t** out) {
  *out = m_name.c_str();
  return S_OK;
}

// Levels past the end of the path read as "", which lets the comparisons walk all kMaxDepth levels
// without knowing either path's length. An index outside the range is reported and gives null,
// still with S_OK.
HRESULT KElementRecord::GetCategoryLevel(int32_t level, const wchar_t** out) {
  if (level < 0 || level >= kMaxDepth) {
    ZOL_REPORT_PF("level>=0 && level<MAX_DEPTH");
    *out = nullptr;
    return S_OK;
  }
  *out = level < m_levelCount ? m_levels[level] : kEmpty;
  return S_OK;
}

// The last level, which is also the initial name, is not counted: "A\B" has depth 1.
HRESULT KElementRecord::GetCategoryDepth(int32_t* out) {
  *out = m_levelCount - 1;
  return S_OK;
}

// Answers through the result code: 1 if some level differs, 0 if all match. Neither value counts
// as a failure under FAILED.
HRESULT KElementRecord::CategoryDiffers(IKElementRecord* other) {
  for (int i = 0; i < kMaxDepth; ++i)
    if (std::wcscmp(LevelOf(this, i), LevelOf(other, i)) != 0) return 1;
  return 0;
}

// The first differing level decides. For "A\B" against "A\C" level 0 ties and level 1 compares
// lower, giving 0; equal paths give 1, so this is "not before" rather than "after".
HRESULT KElementRecord::CategoryNotBefore(IKElementRecord* other) {
  for (int i = 0; i < kMaxDepth; ++i) {
    int c = std::wcscmp(LevelOf(this, i), LevelOf(other, i));
    if (c < 0) return 0;
    if (c > 0) return 1;
  }
  return 1;
}

HRESULT KElementRecord::GetModelClass(int32_t* out) {
  *out = m_modelClass;
  return S_OK;
}

HRESULT KElementRecord::GetFlags(uint32_t* out) {
  *out = m_recordFlags;
  return S_OK;
}

// Replaces the name alone; the category levels keep the text from the path. A pointer obtained
// earlier from GetName may no longer be valid afterwards.
HRESULT KElementRecord::SetName(const wchar_t* name) {
  if (!name) return E_POINTER;
  m_name = name;
  return S_OK;
}

HRESULT KElementRecord::GetTag(const wchar_t** out) {
  *out = m_tag;
  return S_OK;
}

// Text beyond kTagLength characters is cut off, and a null tag fails the loop test at once, which
// leaves the tag empty.
HRESULT KElementRecord::SetTag(const wchar_t* tag) {
  int i = 0;
  for (; tag && i < kTagLength && tag[i]; ++i) m_tag[i] = tag[i];
  m_tag[i] = L'\0';
  return S_OK;
}

HRESULT KElementRecord::GetCompanionObject(IUnknown** out) {
  *out = nullptr;
  // Having no companion is not an error: the caller gets S_OK with a null object and must test the
  // pointer.
  if (!m_companions[2]) return S_OK;
  IKElementRecord3* target = nullptr;
  HRESULT hr = m_companions[2]->QueryInterface(
      kCompanion2Iid, reinterpret_cast<void**>(&target));
  if (FAILED(hr) || !target) return hr;
  // Slot 3 of the companion's interface takes the same out-argument.
  struct Forward : IUnknown {
    virtual HRESULT Get(IUnknown** out) = 0;
  };
  auto* forward = reinterpret_cast<Forward*>(target);
  hr = forward->Get(out);
  // Gives back the reference obtained from the query above; whatever Get stored in `out` is left
  // to the caller.
  forward->Release();
  return hr;
}

HRESULT KElementRecord::GetDataFileType(const wchar_t** out) {
  *out = m_dataFileType;
  return S_OK;
}

void KElementRecord::SetCompanion(int index, IUnknown* companion) {
  if (index >= 0 && index < 4) m_companions[index] = companion;
}

void KElementRecord::BuildOpPoints() {
  // A reference back to a record still building (itself, or a cycle)
  // contributes nothing.
  if (m_opPoints || m_buildingOpPoints) return;
  m_buildingOpPoints = true;
  const KOpPointEntry* table = GetOpPointTable();
  std::vector<KOpPointEntry> copied, entriesTaken;
  bool anyReference = false;
  for (const KOpPointEntry* e = table; e && e->name; ++e) {
    // A reference entry is itself kept in the list, and what it brings in goes after all of the
    // block's own entries, so those keep their table indices.
    copied.push_back(*e);
    if (!(e->flags & KOpPointEntry::kReference)) continue;
    anyReference = true;
    std::wstring text = e->name, prefix;
    // "P^Rec" means the entries of record "Rec" with "P." put before their names; without a caret
    // the whole text is the record's name and the names stay unchanged.
    if (size_t caret = text.find(L'^'); caret != std::wstring::npos) {
      prefix = text.substr(0, caret);
      text = text.substr(caret + 1);
    }
    IKElementRecord* other = zol::host::GetEleRecord(text.c_str());
    IKElementRecord3* rec3 = nullptr;
    // A record that is not registered, or lacks the newer interface, adds nothing, and the build
    // goes on with the next entry.
    if (!other ||
        FAILED(other->QueryInterface(IID_IKElementRecord3,
                                     reinterpret_cast<void**>(&rec3))) ||
        !rec3)
      continue;
    // This call makes the other record build its own list first, so references are followed
    // through several records.
    int32_t n = 0;
    rec3->GetNumOpPoints(&n);
    struct ReleaseAtEnd {
      IUnknown* p;
      ~ReleaseAtEnd() { p->Release(); }
    } release{rec3};
    for (int32_t i = 0; i < n; ++i) {
      const wchar_t* name = nullptr;
      uint32_t value = 0, flags = 0;
      rec3->GetOpPointName(i, &name);
      rec3->GetOpPointValue(i, &value);
      rec3->GetOpPointFlags(i, &flags);
      uint32_t taken = flags | KOpPointEntry::kTakenOver;
      if (prefix.empty()) {
        entriesTaken.push_back(
            {name, value, taken});  // the other's static text
        continue;
      }
      std::wstring full = name ? name : L"";
      // Names are limited to 63 characters: a prefix of 10, the dot and a name of 52 make 63 and
      // are kept, while a name of 53 makes 64 and the entry is left out.
      if (prefix.size() + 1 + full.size() >= 64) continue;
      full = prefix + L"." + full;
      auto owned = std::make_unique<wchar_t[]>(full.size() + 1);
      std::wmemcpy(owned.get(), full.c_str(), full.size() + 1);
      entriesTaken.push_back(
          {owned.get(), value, taken | KOpPointEntry::kOwnedName});
      // Moving the pointer does not move the characters, so the address stored in the entry above
      // stays valid while m_ownedNames holds them.
      m_ownedNames.push_back(std::move(owned));
    }
  }
  m_buildingOpPoints = false;
  if (!anyReference) {
    // With nothing to merge, the static table is used directly and stays unowned.
    m_opPoints = table;
    m_numb_op_points = static_cast<int32_t>(copied.size());
    return;
  }
  m_numb_op_points = static_cast<int32_t>(copied.size() + entriesTaken.size());
  // One element more than the count, for the end marker, so the merged array can be walked like a
  // static table.
  auto* merged = new KOpPointEntry[static_cast<size_t>(m_numb_op_points) + 1];
  size_t k = 0;
  for (const auto& e : copied) merged[k++] = e;
  for (const auto& e : entriesTaken) merged[k++] = e;
  merged[k] = KOpPointEntry::End();
  m_opPoints = merged;
  m_opPointsOwned = true;
}

// Builds the list before testing, because the count is not known until then; this lets the getters
// be called without asking for the count first.
bool KElementRecord::OpIndexValid(int32_t op) {
  BuildOpPoints();
  if (op >= 0 && op < m_numb_op_points) return true;
  ZOL_REPORT_PF("op>=0 && op<m_numb_op_points");
  return false;
}

HRESULT KElementRecord::GetNumOpPoints(int32_t* out) {
  BuildOpPoints();
  *out = m_numb_op_points;
  return S_OK;
}

// For an invalid index the problem is reported, `out` stays untouched and the result is still
// S_OK, so callers should preset their variable. The value and flags getters behave the same way.
HRESULT KElementRecord::GetOpPointName(int32_t op, const wchar_t** out) {
  if (OpIndexValid(op)) *out = m_opPoints[op].name;
  return S_OK;
}

HRESULT KElementRecord::GetOpPointValue(int32_t op, uint32_t* out) {
  if (OpIndexValid(op)) *out = m_opPoints[op].value;
  return S_OK;
}

HRESULT KElementRecord::GetOpPointFlags(int32_t op, uint32_t* out) {
  if (OpIndexValid(op)) *out = m_opPoints[op].flags;
  return S_OK;
}
