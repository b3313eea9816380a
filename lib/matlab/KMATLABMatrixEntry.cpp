//===- KMATLABMatrixEntry.cpp - One matrix moved to or from MATLAB --------===//
#include "matlab/KMATLABMatrixEntry.h"

#include <cstring>
#include <cwchar>
#include <vector>

#include "matlab/KMatLabApp.h"
#include "model/ModelError.h"
#include "zol/platform/text.h"

// Holds one named matrix as a real and an imaginary safe array and moves it to or from MATLAB.
// Init names and sizes it, and Lock must come before Write, Read or ReadReturned. Put and Get
// unlock both arrays themselves, so the entry has to be locked again before its elements are
// touched. An empty imaginary array stands for a matrix without an imaginary part. Failed
// transfers end in Fail, which raises.
KMATLABMatrixEntry::~KMATLABMatrixEntry() {
  SysFreeString(m_name);
  SysFreeString(m_workspace);
}

void KMATLABMatrixEntry::Init(const std::wstring& name,
                              const std::wstring& workspace, int32_t type,
                              int32_t rows, int32_t columns) {
  SysFreeString(m_name);
  SysFreeString(m_workspace);
  m_name = SysAllocString(name.c_str());
  m_workspace = SysAllocString(workspace.empty() ? L"base" : workspace.c_str());
  m_type = type;
  m_rows = rows;
  m_columns = columns;
  m_count = rows * columns;
  if (type == 1 || type == 2) {
    m_real.CreateMatrix(rows, columns);
    // An entry reused after a complex matrix would otherwise keep its old imaginary part.
    m_imaginary.Destroy();
  } else if (type == 3) {
    m_real.CreateMatrix(rows, columns);
    m_imaginary.CreateMatrix(rows, columns);
  } else {
    ZOL_REPORT_CF("type == 1 || type == 2 || type == 3");
    zol::model::Throw("Unsupported data type");
  }
}

void KMATLABMatrixEntry::Lock() {
  m_real.Lock();
  m_imaginary.Lock();
}

void KMATLABMatrixEntry::Unlock() {
  m_real.Unlock();
  m_imaginary.Unlock();
}

void KMATLABMatrixEntry::Write(int32_t r, int32_t c,
                               std::complex<double> value) {
  m_real.At(r, c) = value.real();
  if (m_type == 3) m_imaginary.At(r, c) = value.imag();
}

std::complex<double> KMATLABMatrixEntry::Read(int32_t r, int32_t c) {
  // For types 1 and 2 the imaginary part is ignored even if an array is present, whereas
  // ReadReturned looks only at whether there is one.
  if (m_type == 3 && !m_imaginary.IsEmpty())
    return {m_real.At(r, c), m_imaginary.At(r, c)};
  return {m_real.At(r, c), 0.0};
}

std::complex<double> KMATLABMatrixEntry::ReadReturned(int32_t r, int32_t c) {
  if (m_imaginary.IsEmpty()) return {m_real.At(r, c), 0.0};
  return {m_real.At(r, c), m_imaginary.At(r, c)};
}

void KMATLABMatrixEntry::Put(KMatLabApp* app) {
  Unlock();
  // The array made here stays with the entry, so a second Put finds it and skips this step.
  if (app->ReleaseNumber() >= 14 && m_imaginary.IsEmpty()) {
    // From release 14 on the server is given an explicit zero imaginary
    // part of the real part's size.
    m_imaginary.CreateMatrix(m_real.Rows(), m_real.Columns());
  }
  HRESULT hr =
      app->PutFullMatrix(m_name, m_workspace, m_real.Get(), m_imaginary.Get());
  if (FAILED(hr)) Fail("update", hr, app);
}

void KMATLABMatrixEntry::Get(KMatLabApp* app) {
  Unlock();
  m_real.Destroy();
  m_imaginary.Destroy();
  // Each Receive gives the address of the emptied member, so the entry owns whatever array the
  // server stores there. If no imaginary array arrives, that member stays empty and ReadReturned
  // yields 0.
  HRESULT hr = app->GetFullMatrix(m_name, m_workspace, m_real.Receive(),
                                  m_imaginary.Receive());
  if (FAILED(hr)) Fail("read", hr, app);
  m_rows = m_real.Rows();
  m_columns = m_real.Columns();
  m_count = m_rows * m_columns;
}

void KMATLABMatrixEntry::Fail(const char* action, HRESULT hr, KMatLabApp* app) {
  const std::string name = zol::platform::ToUtf8(m_name);
  std::string text =
      std::string("Failed to ") + action + " MATLAB matrix " + name + ". ";
  // This code means the server raised an error of its own, whose description the client kept;
  // other codes get the system's message text.
  if (hr == DISP_E_EXCEPTION) {
    text += zol::platform::ToUtf8(app->LastExceptionText());
  } else {
    wchar_t system[1024];
    FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                  nullptr, static_cast<DWORD>(hr), 0, system, 1024, nullptr);
    text += zol::platform::ToUtf8(system);
  }
  zol::model::Throw(text);
}
