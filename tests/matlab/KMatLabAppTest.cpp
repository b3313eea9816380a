//===- KMatLabAppTest.cpp - The client against a scripted server ----------===//
//
// A scripted dispatch object stands in for the server where the client's
// own decisions are tested: which names it looks up, what it sends, how it
// reads versions and failures. Everything Octave does is tested through
// the engine (MatlabBlocksTest.cpp).
//
//===----------------------------------------------------------------------===//
#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "matlab/KMATLABExecuter.h"
#include "matlab/KMatLabApp.h"
#include "matlab/MatlabCommand.h"
#include "model/ModelError.h"
#include "zol/platform/text.h"

namespace {

// SetUp registers this id and TearDown revokes it. The executer test registers the same id under a
// second name.
constexpr CLSID kScriptedClass =
    zol::MakeGuid("{7D3C1A55-1B2E-4C7A-9E0F-2A6B8C4D1E90}");

/// What the scripted server is told to do, and what it saw.
struct Script {
  // Left empty, it matches none of the six names, so every lookup of a known name succeeds.
  std::wstring missingName;  // GetIDsOfNames fails for it
  std::wstring version = L"ans =\n\n7.0.1.24704 (R14) Service Pack 1\n";
  std::wstring executeResult;
  // Returned from each put. DISP_E_EXCEPTION also makes the server fill in an error description.
  HRESULT putResult = S_OK;
  // This also records the version query sent while a client is created, so a test that looks at
  // later commands has to clear it first.
  std::vector<std::wstring> executed;
  std::vector<std::wstring> put;  // names
  std::vector<bool> putImaginary;
  std::vector<std::wstring> got;
};
// The server is created through its class id and the tests get no pointer to it, so both sides
// share this global.
Script g_script;

class ScriptedServer final : public IDispatch {
 public:
  // The temporary reference keeps the object alive during QueryInterface. On success the count
  // goes 1, 2, 1 and the caller holds the last reference; for a refused interface the Release
  // drops it to 0 and deletes the object.
  static HRESULT Create(REFIID iid, void** out) {
    auto* s = new ScriptedServer;
    s->AddRef();
    HRESULT hr = s->QueryInterface(iid, out);
    s->Release();
    return hr;
  }
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IDispatch) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override {
    if (--m_refs == 0) {
      delete this;
      return 0;
    }
    return m_refs;
  }
  HRESULT GetTypeInfoCount(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override {
    return DISP_E_BADINDEX;
  }
  HRESULT GetIDsOfNames(REFIID, OLECHAR** names, UINT, LCID,
                        DISPID* ids) override {
    // The order fixes the ids that Invoke switches on: Execute is 100, GetFullMatrix 101 and
    // PutFullMatrix 102. A new name in front would shift them, and the loop bound of 6 must match
    // the length of the list.
    static const wchar_t* const known[] = {L"Execute",
                                           L"GetFullMatrix",
                                           L"PutFullMatrix",
                                           L"MinimizeCommandWindow",
                                           L"MaximizeCommandWindow",
                                           L"Quit"};
    // Tested before the table, so a script can hide a name that the server otherwise knows.
    if (g_script.missingName == names[0]) return DISP_E_UNKNOWNNAME;
    for (DISPID i = 0; i < 6; ++i)
      if (std::wcscmp(names[0], known[i]) == 0) {
        ids[0] = 100 + i;
        return S_OK;
      }
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT* result,
                 EXCEPINFO* info, UINT*) override {
    switch (id) {
      case 100: {  // Execute
        // IDispatch passes arguments in reverse order, so rgvarg[0] is the last one. In the
        // four-argument matrix calls the matrix name is therefore rgvarg[3] and the imaginary part
        // rgvarg[0].
        const std::wstring command = p->rgvarg[0].bstrVal;
        g_script.executed.push_back(command);
        result->vt = VT_BSTR;
        result->bstrVal = SysAllocString(command == L"version"
                                             ? g_script.version.c_str()
                                             : g_script.executeResult.c_str());
        return S_OK;
      }
      case 101: {  // GetFullMatrix: a 1 x 2 real matrix [7 8]
        g_script.got.push_back(p->rgvarg[3].bstrVal);
        // Each bound is an element count followed by a lower bound: one row and two columns, both
        // counted from 1. The null imaginary array below marks the result as real.
        SAFEARRAYBOUND b[2] = {{1, 1}, {2, 1}};
        SAFEARRAY* re = SafeArrayCreate(VT_R8, 2, b);
        static_cast<double*>(re->pvData)[0] = 7;
        static_cast<double*>(re->pvData)[1] = 8;
        *p->rgvarg[1].pparray = re;
        *p->rgvarg[0].pparray = nullptr;
        return S_OK;
      }
      case 102:  // PutFullMatrix
        g_script.put.push_back(p->rgvarg[3].bstrVal);
        // A null array means that the client sent no imaginary part; one filled with zeros still
        // counts as sent.
        g_script.putImaginary.push_back(p->rgvarg[0].parray != nullptr);
        if (g_script.putResult == DISP_E_EXCEPTION) {
          *info = EXCEPINFO{};
          info->bstrDescription = SysAllocString(L"no room");
        }
        return g_script.putResult;
      // The window commands and Quit end up here: they succeed and leave no trace in the script.
      default:
        return S_OK;
    }
  }

 private:
  ULONG m_refs = 0;
};

class MatLabClient : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fresh script before each test keeps answers and records from leaking into the next one.
    g_script = Script{};
    ASSERT_TRUE(ZolRegisterClass(L"Zolsim.ScriptedServer", kScriptedClass,
                                 CLSCTX_LOCAL_SERVER, &ScriptedServer::Create));
  }
  void TearDown() override { ZolRevokeClass(kScriptedClass); }

  // The caller owns the returned client and must release it.
  KMatLabApp* Create() {
    KMatLabApp* app = nullptr;
    EXPECT_EQ(KMatLabApp::Create(kScriptedClass, &app), S_OK);
    return app;
  }
};

TEST_F(MatLabClient, ReadsTheVersionAndItsReleaseNumber) {
  struct Case {
    const wchar_t* text;
    int32_t version[4];
    int32_t release;
  } cases[] = {
      {L"ans =\n\n7.0.1.24704 (R14) Service Pack 1\n", {7, 0, 1, 24704}, 14},
      {L"ans =\n\n6.5.0.180913a (R13)\n", {6, 5, 0, 180913}, 13},
      {L"9.2.0.0 (x15)", {9, 2, 0, 0}, 15},
      {L"ans = 7.3.0", {7, 3, 0, 0}, 0},
  };
  // The "ans =" prefix is optional. In 6.5.0.180913a the trailing letter is dropped, and 7.3.0
  // gets 0 for its absent fourth part. The release is the number in the parentheses, whatever
  // letter precedes it, as (x15) gives 15; without parentheses it is 0.
  for (const Case& c : cases) {
    g_script.version = c.text;
    KMatLabApp* app = Create();
    ASSERT_NE(app, nullptr);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(app->Version(i), c.version[i]);
    EXPECT_EQ(app->ReleaseNumber(), c.release);
    app->Release();
  }
}

TEST_F(MatLabClient, AServerWithoutOneOfTheSixNamesIsRefused) {
  g_script.missingName = L"MaximizeCommandWindow";
  KMatLabApp* app = nullptr;
  // The code from the failed lookup reaches the caller unchanged, and no half-built client is
  // handed out.
  EXPECT_EQ(KMatLabApp::Create(kScriptedClass, &app), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(app, nullptr);
  EXPECT_TRUE(g_script.executed.empty()) << "no version query without names";
}

TEST_F(MatLabClient, RealMatricesGetAZeroImaginaryPartFromRelease14On) {
  for (const auto& [version, withImaginary] :
       {std::pair{L"6.5.0.1 (R13)", false},
        std::pair{L"7.0.1.2 (R14)", true}}) {
    // The reset discards the put recorded in the previous round, so the size check below can
    // expect exactly one. The version has to be set before Create, which is when the client asks
    // for it.
    g_script = Script{};
    g_script.version = version;
    KMatLabApp* app = Create();
    ASSERT_NE(app, nullptr);
    KMATLABMatrixEntry entry;
    entry.Init(L"in", L"", 1, 1, 3);
    entry.Put(app);
    ASSERT_EQ(g_script.putImaginary.size(), 1u);
    EXPECT_EQ(g_script.putImaginary[0], withImaginary)
        << zol::platform::ToUtf8(version);
    app->Release();
  }
}

TEST_F(MatLabClient, MatrixFailuresNameTheMatrix) {
  KMatLabApp* app = Create();
  ASSERT_NE(app, nullptr);
  KMATLABMatrixEntry entry;
  entry.Init(L"in", L"", 3, 1, 1);
  // For DISP_E_EXCEPTION the message ends with the server's own description, "no room"; a type
  // mismatch gets a fixed text instead. Both rounds use the same entry, so a failed put must leave
  // it usable.
  for (const auto& [result, expected] :
       {std::pair{DISP_E_EXCEPTION,
                  "Failed to update MATLAB matrix in. no room"},
        std::pair{DISP_E_TYPEMISMATCH,
                  "Failed to update MATLAB matrix in. Type mismatch."}}) {
    g_script.putResult = result;
    try {
      entry.Put(app);
      ADD_FAILURE() << "no error for " << expected;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), expected);
    }
  }
  try {
    // The type is checked in Init itself, so a bad one throws before any put is attempted.
    entry.Init(L"x", L"", 4, 1, 1);
    ADD_FAILURE() << "type 4 accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Unsupported data type");
  }
  app->Release();
}

TEST_F(MatLabClient, ExecuterPutsRunsAndGetsInOrder) {
  // The executer's client is the process's "Matlab.Application": here the
  // scripted server, registered under that name for this test.
  ASSERT_TRUE(ZolRegisterClass(L"Matlab.Application", kScriptedClass,
                               CLSCTX_LOCAL_SERVER, &ScriptedServer::Create));
  KMATLABExecuter executer;
  std::string error;
  ASSERT_TRUE(executer.Setup(L"out = in;", 1, error)) << error;
  executer.AddInput(L"in1", L"", 1, 1, 2);
  executer.AddInput(L"in2", L"", 3, 1, 2);
  KMATLABMatrixEntry* out = executer.AddOutput(L"out", L"", 1);
  // Drops the commands recorded during setup, so that the list starts empty for the runs below.
  g_script.executed.clear();
  g_script.executeResult = L"??? Undefined function 'f'";
  // Any text in this reply counts as failure although Invoke returned S_OK, and that text becomes
  // the error message. An empty reply, as in the next run, means success.
  EXPECT_FALSE(executer.Execute(error));
  EXPECT_EQ(error, "??? Undefined function 'f'");
  EXPECT_TRUE(g_script.got.empty()) << "no outputs after a failed command";

  g_script.executeResult = L"";
  ASSERT_TRUE(executer.Execute(error));
  // Both inputs appear twice because the failed run had already put them before its command was
  // sent. The output was fetched just once, after the run that succeeded.
  EXPECT_EQ(g_script.put,
            (std::vector<std::wstring>{L"in1", L"in2", L"in1", L"in2"}));
  EXPECT_EQ(g_script.got, (std::vector<std::wstring>{L"out"}));
  // The entry is read between Lock and Unlock. Read counts from 0, so (0, 1) is the second value
  // of the server's [7 8].
  out->Lock();
  EXPECT_EQ(out->Columns(), 2);
  EXPECT_EQ(out->Read(0, 1), std::complex<double>(8, 0));
  out->Unlock();

  // An empty command still puts and gets everything.
  ASSERT_TRUE(executer.Setup(L"", 1, error));
  executer.AddInput(L"a", L"", 1, 1, 1);
  executer.AddOutput(L"b", L"", 1);
  // Resetting after Setup leaves just what Execute does. The puts and gets then name a and b
  // alone, so the second Setup has dropped the entries of the first.
  g_script = Script{};
  ASSERT_TRUE(executer.Execute(error));
  EXPECT_TRUE(g_script.executed.empty());
  EXPECT_EQ(g_script.put, std::vector<std::wstring>{L"a"});
  EXPECT_EQ(g_script.got, std::vector<std::wstring>{L"b"});
}

TEST(MatlabCommand, SubstitutesAssignableParameters) {
  struct Case {
    const wchar_t* command;
    size_t assignable;
    const wchar_t* expected;
    std::vector<bool> used;
  } cases[] = {
      {L"x=%P2%*2", 5, L"x= ZOLPLX0_P2*2;", {false, true, false, false, false}},
      {L"%P1%+%P1%",
       5,
       L"ZOLPLX0_P1+ ZOLPLX0_P1;",
       {true, false, false, false, false}},
      {L"y = in * %P3%",
       5,
       L"y = in * ZOLPLX0_P3;",
       {false, false, true, false, false}},
      {L"", 5, L";", {false, false, false, false, false}},
      // A '%' that starts no reference ends the substitution.
      {L"a = 5 % %P1%",
       5,
       L"a = 5 % %P1%;",
       {false, false, false, false, false}},
      {L"%P1%", 0, L"%P1%;", {}},
  };
  // In x=%P2%*2 the reference becomes ZOLPLX0_P2 with a space put before it; at the start of the
  // command, or after an existing space, none is added. Each result ends in a semicolon, even for
  // an empty command. Element i of used stands for parameter i + 1, so here the second one is set.
  for (const Case& c : cases) {
    // The size of this vector is what tells the function how many parameters are assignable. With
    // size 0 a reference stays as plain text.
    std::vector<bool> used(c.assignable, false);
    EXPECT_EQ(zol::matlab::SubstituteCommand(c.command, 0, used), c.expected)
        << zol::platform::ToUtf8(c.command);
    EXPECT_EQ(used, c.used);
  }
  std::vector<bool> used(5, false);
  try {
    // With five assignable parameters, index 6 is just out of range and must throw rather than
    // stay in the command as text.
    zol::matlab::SubstituteCommand(L"out = %P6%;", 0, used);
    ADD_FAILURE() << "%P6% accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(),
                 "Invalid MATLAB command string, assignable parameter indices "
                 "must be >=1 and <=5");
  }
  // The first number goes into the prefix and the second after the P, which keeps equal parameter
  // indices apart when the first number differs.
  EXPECT_EQ(zol::matlab::AssignableName(12, 3), L"ZOLPLX12_P3");
}

}  // namespace
