//===- RecordView.cpp -----------------------------------------------------===//
#include "plugin/RecordView.h"

#include "zol/IKElectModel.h"
#include "zol/IKElementRecord.h"

namespace zol::host {

namespace {
// Copies what an element record reports through its interfaces into plain strings, numbers and
// lists, and turns numeric codes into display words. Reading goes from the record's own values to
// its parameters and then its nodes, and each text passes through one helper that makes a null
// pointer an empty string. Reading creates no block; only the separate availability check does.
std::wstring Text(const wchar_t* t) { return t ? t : L""; }
}  // namespace

std::wstring RecordView::CategoryPath() const {
  std::wstring path;
  // The separator goes before each level but the first: levels A, B, C give A\B\C, and no levels
  // give an empty path.
  for (size_t i = 0; i < categoryLevels.size(); ++i)
    path += (i ? L"\\" : L"") + categoryLevels[i];
  return path;
}

RecordView ReadRecord(IKElementRecord* rec) {
  RecordView v;
  // Shared by the text getters below, so each text is copied before the next call overwrites the
  // pointer.
  const wchar_t* t = nullptr;
  rec->GetName(&t);
  v.name = Text(t);
  rec->GetSymbol(&t);
  v.symbol = Text(t);
  rec->GetDescription(&t);
  v.description = Text(t);
  rec->GetVendor(&t);
  v.vendor = Text(t);
  // The depth is the index of the last level, not a count: 2 reads levels 0, 1 and 2. Starting at
  // -1 makes the loop read nothing if the call leaves it unset.
  int32_t depth = -1;
  rec->GetCategoryDepth(&depth);
  for (int32_t i = 0; i <= depth; ++i) {
    rec->GetCategoryLevel(i, &t);
    v.categoryLevels.push_back(Text(t));
  }
  rec->GetFlags(&v.recordFlags);
  rec->GetClassFlags(&v.classFlags);
  rec->GetModelClass(&v.modelClass);
  rec->GetInfoId(&t, &v.infoId);

  IKElementRecord3* rec3 = nullptr;
  // A record without this interface is still read; its data file type stays empty and its
  // operating points 0.
  if (SUCCEEDED(rec->QueryInterface(IID_IKElementRecord3,
                                    reinterpret_cast<void**>(&rec3))) &&
      rec3) {
    rec3->GetDataFileType(&t);
    v.dataFileType = Text(t);
    rec3->GetNumOpPoints(&v.opPoints);
  }

  int32_t nParams = 0;
  rec->GetNumParams(&nParams);
  for (int32_t p = 0; p < nParams; ++p) {
    IKParamDef* def = nullptr;
    rec->GetParamDef(p, &def);
    // A missing definition is skipped, so a position in the list can be lower than the record's
    // own parameter index.
    if (!def) continue;
    ParamView pv;
    def->GetName(&t);
    pv.name = Text(t);
    def->GetDefault(&t);
    pv.defaultText = Text(t);
    def->GetDescription(&t);
    pv.description = Text(t);
    def->GetType(&pv.type);
    def->GetUnitKind(&pv.unitKind);
    def->GetAttributes(&pv.attributes);
    int32_t n = 0;
    def->GetEnumCount(&n);
    for (int32_t i = 0; i < n; ++i) {
      const wchar_t* c = nullptr;
      if (SUCCEEDED(def->GetEnumText(i, &c))) pv.choices.push_back(Text(c));
    }
    v.params.push_back(std::move(pv));
  }

  IKBlockElementRecord* blk = nullptr;
  int32_t nNodes = 0;
  rec->GetNumNodes(&nNodes);
  // Without nodes the block interface is not even requested, and the input and output counts stay
  // 0.
  if (nNodes > 0 &&
      SUCCEEDED(rec->QueryInterface(IID_IKBlockElementRecord,
                                    reinterpret_cast<void**>(&blk))) &&
      blk) {
    blk->CountInputs(&v.inputs, nullptr);
    blk->CountOutputs(&v.outputs, nullptr);
    for (int32_t i = 0; i < nNodes; ++i) {
      IKNodeDef* def = nullptr;
      blk->GetNodeDef(i, &def);
      if (!def) continue;
      NodeView nv;
      def->GetName(&t);
      nv.name = Text(t);
      def->GetDescription(&t);
      nv.description = Text(t);
      def->GetKind(&nv.kind);
      def->GetDataType(&nv.dataType);
      def->GetUnitKind(&nv.unitKind);
      def->GetLinkGroup(&nv.linkGroup);
      def->GetAttributes(&nv.attributes);
      v.nodes.push_back(std::move(nv));
    }
  }
  return v;
}

bool IsAvailable(IKElementRecord* rec) {
  // A record whose block class is not in the library yet creates nothing.
  void* model = nullptr;
  // Only E_NOTIMPL means the class is absent; a creation that fails for another reason still
  // counts as available.
  const bool available =
      rec->CreateInstance(nullptr, IID_IKElectModel, &model) != E_NOTIMPL;
  if (model) static_cast<IKElectModel*>(model)->Release();
  return available;
}

const char* ParamTypeName(int32_t type) {
  switch (type) {
    case 0:
      return "real";
    case 1:
      return "complex";
    case 2:
      return "integer";
    case 3:
      return "expression";
    case 4:
      return "identifier";
    case 8:
      return "choice";
    case 9:
      return "swept values";
    case 10:
      return "file name";
    default:
      return "other";
  }
}

const char* UnitKindName(int32_t kind) {
  static const char* const kNames[] = {
      "frequency", "capacitance", "inductance",  "resistance", "conductance",
      "length",    "temperature", "angle",       "time",       "voltage",
      "current",   "power",       "power in dB", "power",      "dB",
      "scalar",    "text"};
  // The bound must match the table's 17 entries, 0 to 16. Codes 11 and 13 both read "power", so
  // the text cannot be mapped back to a code.
  return kind >= 0 && kind <= 16 ? kNames[kind] : "?";
}

const char* DataTypeName(int32_t type) {
  switch (type) {
    case 0:
      return "any";
    case 1:
      return "real";
    case 2:
      return "digital";
    case 3:
      return "complex";
    default:
      return "other";
  }
}

}  // namespace zol::host
