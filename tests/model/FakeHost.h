//===- FakeHost.h - Scriptable host objects for model tests -----*- C++ -*-===//
//
// Minimal host objects whose answers a test sets, for the paths the real
// engine never takes: failing host calls, null values, stale port indices.
// Objects live on the test's stack; reference counts are not kept.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cfloat>
#include <string>
#include <vector>

#include "zol/IKSysDataNode.h"
#include "zol/IKSysElement.h"
#include "zol/IKSysParamList.h"
#include "zol/IKSysSimulator.h"
#include "zol/IKSysSimulatorModel.h"

namespace fakehost {

// These structs implement the host interfaces that model code calls, with public fields a test
// fills in beforehand or reads afterwards. A SimulatorModel hands out its Nodes, these hand out
// DataNodes, and a DataNode gives its port through QueryInterface; a ParamList hands out
// Parameters in the same way. The links are plain pointers that nobody here owns, so the test must
// keep every linked object alive while the model uses it. Calls without a scripted field give a
// fixed answer, and texts and properties sent by the model are recorded for the test to compare.
#define FAKE_UNREFERENCED               \
  ULONG AddRef() override { return 1; } \
  ULONG Release() override { return 1; }
// Fills a slot without parameters with a failing answer, so a model that calls it by mistake gets
// an error code. Both macros are undefined at the end of the header to keep them out of the files
// that include it.
#define FAKE_NOTIMPL(name) \
  HRESULT name() override { return E_NOTIMPL; }

// A null pointer gives an empty string. Each character is cut down to a char, so only plain ASCII
// text can be compared reliably.
inline std::string Narrow(const wchar_t* text) {
  std::string s;
  for (; text && *text; ++text) s += static_cast<char>(*text);
  return s;
}

// An input that never has samples; only the answer about its index can be scripted.
struct InputPort : IKSysInputPort {
  // A negative value makes GetInputIndex fail and leave the caller's variable untouched. Any other
  // value, S_FALSE included, has the index delivered with S_OK.
  HRESULT indexResult = S_OK;
  // Not checked against any node list, so a test can set an index that no longer matches a node.
  int32_t index = 0;

  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  FAKE_UNREFERENCED
  HRESULT SetupFIFOBuffering(int32_t, int32_t, int32_t) override {
    return S_OK;
  }
  HRESULT SetupBlockBuffering(int32_t, int32_t, int32_t, int32_t,
                              int32_t) override {
    return S_OK;
  }
  FAKE_NOTIMPL(Reserved5)
  FAKE_NOTIMPL(Reserved6)
  HRESULT GetAvailableCount(int32_t* count) override {
    *count = 0;
    return S_OK;
  }
  FAKE_NOTIMPL(Reserved8)
  HRESULT GetSample(double*, int32_t) override { return E_FAIL; }
  FAKE_NOTIMPL(Reserved10)
  HRESULT GetBlock(const double**) override { return E_FAIL; }
  // S_FALSE counts as success when only the sign is tested but differs from S_OK, so it matters
  // which of the two tests the model makes.
  HRESULT Advance() override { return S_FALSE; }
  HRESULT ReadSamples(double*, int32_t, int32_t* count) override {
    *count = 0;
    return S_OK;
  }
  // Succeeds with a count of 0 and does not write the sample pointer, so a caller must look at the
  // count before it uses the pointer.
  HRESULT ViewSamples(const double**, int32_t, int32_t* count) override {
    *count = 0;
    return S_OK;
  }
  FAKE_NOTIMPL(Reserved15)
  FAKE_NOTIMPL(Reserved16)
  HRESULT GetInputIndex(int32_t* i) override {
    if (indexResult < 0) return indexResult;
    *i = index;
    return S_OK;
  }
};

// An output that accepts samples and drops them; a test cannot read back what was put.
struct OutputPort : IKSysOutputPort {
  HRESULT indexResult = S_OK;
  int32_t index = 0;

  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  FAKE_UNREFERENCED
  HRESULT SetupFIFOBuffering() override { return S_OK; }
  HRESULT SetupBlockBuffering(int32_t, int32_t, int32_t) override {
    return S_OK;
  }
  HRESULT Put(const double*, int32_t) override { return S_OK; }
  HRESULT GetBlock(double**) override { return E_FAIL; }
  HRESULT IsFull() override { return S_OK; }
  // Takes everything offered in one call, so a caller that loops until all its samples are taken
  // finishes after the first round.
  HRESULT PutSamples(const double*, int32_t count, int32_t* taken) override {
    *taken = count;
    return S_OK;
  }
  HRESULT ReserveSamples(int32_t, double**) override { return E_NOTIMPL; }
  HRESULT GetOutputIndex(int32_t* i) override {
    if (indexResult < 0) return indexResult;
    *i = index;
    return S_OK;
  }
};

/// One property of the list a data node reads; `values` may be null.
struct Property {
  std::string name;
  // Handed on as it stands, even beside null values, so a test can offer a property that claims
  // three values and has none.
  int32_t count;
  const double* values;
};

struct DataNode : IKSysDataNode {
  int32_t dataType = 1;
  int32_t unitKind = 15;
  // Which of the two pointers is set decides whether the node answers as an input or an output.
  // With neither set, a query for a port fails with E_NOINTERFACE.
  InputPort* input = nullptr;
  OutputPort* output = nullptr;
  // GetPropertyAt hands out pointers into these entries, so the list must not change while the
  // model still holds a name from it.
  std::vector<Property> read;
  /// Names written through slot 17, in order (the end marker as "").
  std::vector<std::string> written;
  // Runs parallel to `written`: entry i holds the values sent with name i and is empty if the
  // values were null.
  std::vector<std::vector<double>> writtenValues;

  HRESULT QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    // Each pointer is cast to the interface asked for before it becomes a void*, because the
    // caller will use it as exactly that type.
    if (iid == IID_IKSysInputPort && input)
      *out = static_cast<IKSysInputPort*>(input);
    else if (iid == IID_IKSysOutputPort && output)
      *out = static_cast<IKSysOutputPort*>(output);
    else if (iid == IID_IKSysDataNode || iid == IID_IUnknown)
      *out = static_cast<IKSysDataNode*>(this);
    return *out ? S_OK : E_NOINTERFACE;
  }
  FAKE_UNREFERENCED
  HRESULT GetConnectionState() override { return 0; }
  HRESULT IsConnected() override { return 0; }
  FAKE_NOTIMPL(Reserved5)
  FAKE_NOTIMPL(Reserved6)
  HRESULT GetDataType(int32_t* type) override {
    *type = dataType;
    return S_OK;
  }
  HRESULT GetUnitKind(int32_t* kind) override {
    *kind = unitKind;
    return S_OK;
  }
  FAKE_NOTIMPL(Reserved9)
  FAKE_NOTIMPL(Reserved10)
  FAKE_NOTIMPL(Reserved11)
  FAKE_NOTIMPL(Reserved12)
  FAKE_NOTIMPL(Reserved13)
  HRESULT DiscardInput() override { return S_OK; }
  HRESULT GetPropertyCount(int32_t* count) override {
    *count = static_cast<int32_t>(read.size());
    return S_OK;
  }
  HRESULT GetPropertyAt(int32_t i, const char** name, int32_t* count,
                        const double** values) override {
    // A bad index fails before anything is written, so the caller's name, count and values keep
    // what they held.
    if (i < 0 || i >= static_cast<int32_t>(read.size())) return E_FAIL;
    *name = read[i].name.c_str();
    *count = read[i].count;
    *values = read[i].values;
    return S_OK;
  }
  HRESULT SetProperty(const char* name, const double* values,
                      int32_t count) override {
    written.push_back(name ? name : "");
    // The values are copied, so the caller's buffer may go away after the call. For null values
    // the range is empty whatever the count: {1, 2} with count 2 stores two numbers, null with
    // count 2 stores none.
    writtenValues.emplace_back(values, values + (values ? count : 0));
    return S_OK;
  }
  HRESULT PropertiesUnavailable() override { return 0; }
  FAKE_NOTIMPL(Reserved19)
  FAKE_NOTIMPL(Reserved20)
  FAKE_NOTIMPL(Reserved21)
  FAKE_NOTIMPL(Reserved22)
  FAKE_NOTIMPL(Reserved23)
  HRESULT GetLink(IKSysNodeLink** link) override {
    *link = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetLoadImpedances(const double**, int32_t*, const double**) override {
    return E_NOTIMPL;
  }
  FAKE_NOTIMPL(Reserved26)
  FAKE_NOTIMPL(Reserved27)
  HRESULT LookupProperty(const char*, const double**, int32_t*) override {
    // Fails whatever `read` contains; the listed properties can be reached only by index, through
    // GetPropertyAt.
    return E_FAIL;
  }
  HRESULT LookupOwnProperty(const char*, const double**, int32_t*) override {
    return E_FAIL;
  }
  FAKE_NOTIMPL(Reserved30)
  FAKE_NOTIMPL(Reserved31)
  HRESULT GetAlias(IKSysNodeAlias** alias) override {
    *alias = nullptr;
    return E_NOTIMPL;
  }
};

struct Nodes : IKSysNodeCollection {
  std::vector<DataNode*> nodes;
  // A failure code here makes GetCount return it without writing the count.
  HRESULT countResult = S_OK;

  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  FAKE_UNREFERENCED
  HRESULT GetCount(int32_t* count) override {
    if (countResult < 0) return countResult;
    *count = static_cast<int32_t>(nodes.size());
    return S_OK;
  }
  HRESULT GetNode(int32_t i, IKSysDataNode** node) override {
    // The size is cast to a signed type so that a negative index compares correctly. With two
    // nodes, 0 and 1 succeed while -1 and 2 give E_FAIL. A null entry in the list is handed out
    // with S_OK, which lets a test offer a missing node.
    if (i < 0 || i >= static_cast<int32_t>(nodes.size())) return E_FAIL;
    *node = nodes[i];
    return S_OK;
  }
};

struct SimulatorModel : IKSysSimulatorModel {
  Nodes* nodes = nullptr;  // null: GetNodes fails
  // Returned unchanged by AdvanceBlockOutputs, so a test can script success codes other than S_OK
  // as well as failures.
  HRESULT advanceOutputs = S_OK;
  HRESULT minAvailable = S_OK;
  // Holds the latest message only; each call of SetPendingMessage replaces the one before.
  std::string pending;

  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  FAKE_UNREFERENCED
  HRESULT GetNodes(IKSysNodeCollection** out) override {
    *out = nodes;
    return nodes ? S_OK : E_FAIL;
  }
  HRESULT AdvanceInputBlocks() override { return 1; }
  HRESULT MinAvailableSamples(int32_t, int32_t, int32_t,
                              int32_t* count) override {
    *count = 0;
    // The count has already been set to 0 here, even if the scripted result is a failure. The
    // index and setup getters differ: they leave their output alone when they fail.
    return minAvailable;
  }
  HRESULT AdvanceBlockOutputs() override { return advanceOutputs; }
  HRESULT AreNodesConnected(int32_t, int32_t) override { return 1; }
  HRESULT SetFlag(int32_t, int32_t) override { return S_OK; }
  FAKE_NOTIMPL(Reserved9)
  HRESULT SetPendingMessage(const wchar_t* text, int32_t) override {
    pending = Narrow(text);
    return S_OK;
  }
  HRESULT GetBlockName(const char** name, int32_t kind) override {
    // Only kind 1 has a name, the same "B1" that Element gives.
    if (kind != 1) return E_FAIL;
    *name = "B1";
    return S_OK;
  }
};

struct Simulator : IKSysSimulator {
  // A negative value makes GetSetupValue fail without writing; otherwise setupValue is delivered
  // with S_OK.
  HRESULT setupResult = S_OK;
  double setupValue = 0.0;
  // Does not advance by itself; a test that needs a later pass changes it between calls.
  int32_t pass = 0;
  // Counts the calls of RequestPropagation, whatever argument they pass.
  int32_t propagationRequests = 0;

  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  FAKE_UNREFERENCED
  HRESULT PrintText(const wchar_t*) override { return S_OK; }
  HRESULT GetCktDescription(IKCktDescription** out) override {
    *out = nullptr;
    return E_FAIL;
  }
  FAKE_NOTIMPL(Reserved5)
  HRESULT ResetSweepPosition(int32_t* context, int32_t) override {
    // Writes two elements, so the caller's array must have room for both.
    context[0] = context[1] = 0;
    return S_OK;
  }
  HRESULT NotifyNextSweep() override { return S_OK; }
  FAKE_NOTIMPL(Reserved8)
  HRESULT SweepControl(IKSysSimModel*, int32_t) override { return S_OK; }
  FAKE_NOTIMPL(Reserved10)
  HRESULT CheckRun(IKSysSimModel*, const char**) override { return S_OK; }
  HRESULT OpenDataRegister(const char*, int32_t, IKSysDataPipe**) override {
    return E_NOTIMPL;
  }
  FAKE_NOTIMPL(Reserved13)
  HRESULT GetStopTime(double* t) override {
    *t = 0.0;
    return E_FAIL;
  }
  FAKE_NOTIMPL(Reserved15)
  HRESULT RequestPropagation(int32_t) override {
    ++propagationRequests;
    return S_OK;
  }
  HRESULT GetPassNumber(int32_t* p) override {
    *p = pass;
    return S_OK;
  }
  HRESULT SetPropagationFinal(int32_t) override { return S_OK; }
  HRESULT CreateDataQueue(const char*, IKSysDataPipe**) override {
    return E_NOTIMPL;
  }
  HRESULT OpenDataQueue(const char*, IKSysDataPipe**) override {
    return E_NOTIMPL;
  }
  HRESULT GetSetupValue(double* value) override {
    if (setupResult < 0) return setupResult;
    *value = setupValue;
    return S_OK;
  }
  FAKE_NOTIMPL(Reserved22)
  FAKE_NOTIMPL(Reserved23)
  FAKE_NOTIMPL(Reserved24)
  FAKE_NOTIMPL(Reserved25)
  FAKE_NOTIMPL(Reserved26)
  FAKE_NOTIMPL(Reserved27)
  FAKE_NOTIMPL(Reserved28)
  FAKE_NOTIMPL(Reserved29)
  FAKE_NOTIMPL(Reserved30)
  FAKE_NOTIMPL(Reserved31)
  HRESULT GetPropagationMode(int32_t* mode) override {
    *mode = 0;
    return S_OK;
  }
  HRESULT GetRFMode(int32_t* mode) override {
    *mode = -1;
    return S_OK;
  }
  FAKE_NOTIMPL(Reserved34)
  HRESULT SetStopTime(double) override { return S_OK; }
  FAKE_NOTIMPL(Reserved36)
  FAKE_NOTIMPL(Reserved37)
  HRESULT GetAnalysisFrequency(void*, double*) override { return E_NOTIMPL; }
};

/// A real parameter with one value per sweep point; a point whose entry in
/// `fails` is true answers E_FAIL (and DBL_MAX).
struct Parameter : IKSysParameter {
  // By default there is one sweep point holding DBL_MAX, the same number a failed read leaves
  // behind. Only the returned code tells the two apart.
  std::vector<double> sweep{DBL_MAX};
  // May be shorter than `sweep`; points beyond its end do not fail.
  std::vector<bool> fails;

  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  FAKE_UNREFERENCED
  FAKE_NOTIMPL(Reserved3)
  HRESULT GetValueKind(int32_t* kind) override {
    *kind = 0;
    return S_OK;
  }
  HRESULT GetName(const wchar_t** name) override {
    *name = L"P";
    return S_OK;
  }
  HRESULT GetValueCount(int32_t* count) override {
    *count = 1;
    return S_OK;
  }
  HRESULT GetSweepCount(int32_t* count) override {
    *count = static_cast<int32_t>(sweep.size());
    return S_OK;
  }
  HRESULT GetRealValue(int32_t i, int32_t s, double* value) override {
    *value = DBL_MAX;
    // The range of s is checked before it indexes either vector. With sweep {1, 2, 3} and fails
    // {false, true}, point 0 gives 1, point 1 gives E_FAIL with DBL_MAX, point 2 gives 3 because
    // `fails` has no entry for it, and point 3 is out of range.
    if (i != 0 || s < 0 || s >= static_cast<int32_t>(sweep.size()) ||
        (s < static_cast<int32_t>(fails.size()) && fails[s]))
      return E_FAIL;
    *value = sweep[s];
    return S_OK;
  }
  HRESULT GetComplexValue(int32_t i, int32_t s, double* value) override {
    // The caller needs room for two doubles. The imaginary part is 0 even when the read of the
    // real part fails and leaves DBL_MAX.
    value[1] = 0.0;
    return GetRealValue(i, s, value);
  }
  HRESULT GetIntValue(int32_t, int32_t, int32_t* value) override {
    *value = 0x7fffffff;
    return E_FAIL;
  }
  HRESULT GetText(const char** text) override {
    *text = "";
    return S_OK;
  }
};

struct ParamList : IKSysParamList {
  // Not owned. A null entry is handed out with S_OK, while an index outside the list gives E_FAIL.
  std::vector<Parameter*> params;

  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  FAKE_UNREFERENCED
  HRESULT GetParameter(int32_t i, IKSysParameter** out) override {
    if (i < 0 || i >= static_cast<int32_t>(params.size())) return E_FAIL;
    *out = params[i];
    return S_OK;
  }
  HRESULT GetCount(int32_t* count) override {
    *count = static_cast<int32_t>(params.size());
    return S_OK;
  }
};

/// Collects the block's errors and warnings (narrowed).
struct Element : IKSysElement3 {
  // Texts are kept in the order of the calls. Error, and Message with kind 0, add to `errors`;
  // Warning, and Message with any other kind, add to `warnings`.
  std::vector<std::string> errors, warnings;

  HRESULT QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    // The four element interfaces are all answered with the same IKSysElement3 pointer, so texts
    // sent through any of them end up in the same two lists.
    if (iid == IID_IKSysElement || iid == IID_IKSysElement2 ||
        iid == IID_IKSysParamDataElement || iid == IID_IKSysElement3)
      *out = static_cast<IKSysElement3*>(this);
    return *out ? S_OK : E_NOINTERFACE;
  }
  FAKE_UNREFERENCED
  HRESULT GetName(const char** name) override {
    *name = "B1";
    return S_OK;
  }
  HRESULT Warning(const wchar_t* text) override {
    warnings.push_back(Narrow(text));
    return S_OK;
  }
  HRESULT Error(const wchar_t* text, int32_t) override {
    errors.push_back(Narrow(text));
    return S_OK;
  }
  FAKE_NOTIMPL(Reserved6)
  FAKE_NOTIMPL(Reserved7)
  FAKE_NOTIMPL(Reserved8)
  FAKE_NOTIMPL(Reserved9)
  HRESULT GetIntValue(const char*, int32_t*) override { return E_FAIL; }
  HRESULT GetParamDataObject(IUnknown** out, int32_t) override {
    *out = nullptr;
    return E_FAIL;
  }
  FAKE_NOTIMPL(Reserved12)
  HRESULT Message(int32_t kind, int32_t, const wchar_t* text) override {
    (kind == 0 ? errors : warnings).push_back(Narrow(text));
    return S_OK;
  }
};

#undef FAKE_UNREFERENCED
#undef FAKE_NOTIMPL

}  // namespace fakehost
