//===- FuzzHost.cpp - Host bindings for the fuzz targets ------------------===//
//
// The fuzz targets run without the host libraries. A violated internal
// condition is a finding: it is printed and the run aborts.
//
//===----------------------------------------------------------------------===//
#include <cstdio>
#include <cstdlib>

#include "registry/HostBinding.h"

namespace zol::host {

void AttachEleRecord(IKElementRecord*) {}
void RemoveEleRecord(IKElementRecord*) {}
IKElementRecord* GetEleRecord(const wchar_t*) { return nullptr; }

void ReportAssertion(const char* expr, const char* file, int line,
                     const char* code) {
  std::fprintf(stderr, "assertion %s: %s (%s:%d)\n", code, expr, file, line);
  std::abort();
}

bool CommonObjectPath(std::string&) { return false; }
int ShowMessageBox(const wchar_t*, uint32_t) { return 0; }
IUnknown* GetCmplxMathObj() { return nullptr; }
IUnknown* GetProjectDoc() { return nullptr; }
IUnknown* GetFactory(const char*) { return nullptr; }

}  // namespace zol::host
