//===- KMATLABExecuter.cpp - Put matrices, run a command, get matrices ----===//
#include "matlab/KMATLABExecuter.h"

#include <cwchar>

#include "matlab/KMatLabApp.h"
#include "registry/ZolAssert.h"
#include "zol/platform/text.h"

// Exchanges matrices with MATLAB for one block. Setup comes first: it stores the command, empties
// both lists and fetches the shared client. AddInput and AddOutput then register entries, and each
// Execute pass puts the inputs, runs the command and reads the outputs. PutRealRow, PutComplexRow
// and Run bypass the lists and go straight to the client. The executer owns its command string and
// one client reference, both given up here.
KMATLABExecuter::~KMATLABExecuter() {
  SysFreeString(m_command);
  if (m_app) m_app->Release();
}

bool KMATLABExecuter::Setup(const std::wstring& command, int32_t flag,
                            std::string& errorText) {
  errorText.clear();
  m_inputs.clear();
  m_outputs.clear();
  SysFreeString(m_command);
  m_command = SysAllocString(command.c_str());
  m_flag = flag;
  // A client already held is kept across repeated Setup calls, so the single Release in the
  // destructor balances the single reference taken here.
  if (!m_app && FAILED(GetMATLAB(&m_app, errorText))) {
    m_app = nullptr;
    return false;
  }
  return true;
}

KMATLABMatrixEntry* KMATLABExecuter::AddInput(const std::wstring& name,
                                              const std::wstring& workspace,
                                              int32_t type, int32_t rows,
                                              int32_t columns) {
  auto entry = std::make_unique<KMATLABMatrixEntry>();
  entry->Init(name, workspace, type, rows, columns);
  m_inputs.push_back(std::move(entry));
  // The list owns the entry through a unique_ptr, so this pointer survives later additions but
  // dies with the next Setup.
  return m_inputs.back().get();
}

KMATLABMatrixEntry* KMATLABExecuter::AddOutput(const std::wstring& name,
                                               const std::wstring& workspace,
                                               int32_t type) {
  auto entry = std::make_unique<KMATLABMatrixEntry>();
  // The 1 x 1 size is only a placeholder, as Get drops these arrays and takes the size MATLAB
  // returns.
  entry->Init(name, workspace, type, 1, 1);
  m_outputs.push_back(std::move(entry));
  return m_outputs.back().get();
}

void KMATLABExecuter::PutRealRow(const std::wstring& name,
                                 const std::vector<double>& values) {
  ZOL_ASSERT_CF(m_app);
  if (!m_app) return;
  KMATLABMatrixEntry entry;
  const auto n = static_cast<int32_t>(values.size());
  entry.Init(name, L"", 1, 1, n);
  // Write needs the locked data; Put unlocks the entry itself.
  entry.Lock();
  for (int32_t i = 0; i < n; ++i) entry.Write(0, i, values[i]);
  entry.Put(m_app);
}

void KMATLABExecuter::PutComplexRow(
    const std::wstring& name, const std::vector<std::complex<double>>& values) {
  ZOL_ASSERT_CF(m_app);
  if (!m_app) return;
  KMATLABMatrixEntry entry;
  const auto n = static_cast<int32_t>(values.size());
  entry.Init(name, L"", 3, 1, n);
  entry.Lock();
  for (int32_t i = 0; i < n; ++i) entry.Write(0, i, values[i]);
  entry.Put(m_app);
}

std::string KMATLABExecuter::Run(const std::wstring& command) {
  ZOL_ASSERT_CF(m_app);
  if (!m_app) return "";
  BSTR text = SysAllocString(command.c_str());
  BSTR result = m_app->Execute(text);
  SysFreeString(text);
  std::string out = zol::platform::ToUtf8(result);
  SysFreeString(result);
  return out;
}

bool KMATLABExecuter::Execute(std::string& errorText) {
  ZOL_ASSERT_CF(m_app);
  if (!m_app) return false;
  for (auto& entry : m_inputs) entry->Put(m_app);
  // With an empty command the pass still moves the matrices both ways.
  if (m_command && SysStringLen(m_command) > 0) {
    BSTR result = m_app->Execute(m_command);
    // A call that fails outright is a failure too, not a silent success.
    const bool failed = !result || std::wcsncmp(result, L"???", 3) == 0;
    if (failed)
      errorText = result ? zol::platform::ToUtf8(result)
                         : "??? The MATLAB server did not answer the command";
    SysFreeString(result);
    if (failed) return false;
  }
  // Reached only when the command succeeded, so a failed one leaves the output entries as they
  // were.
  for (auto& entry : m_outputs) entry->Get(m_app);
  return true;
}
