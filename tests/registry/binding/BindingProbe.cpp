//===- BindingProbe.cpp - Drives the host bindings in a process of its own ===//
// Run by BindingTest from a folder chosen to hold no factory library, or a
// partial one; the boxes it causes go to stderr.
#include <cstdio>

#include "factory/common/AssertionLog.h"
#include "registry/HostBinding.h"

int main() {
  zol::common::SetPrintAssertions(true);
  zol::host::AttachEleRecord(nullptr);
  zol::host::RemoveEleRecord(nullptr);
  zol::host::GetEleRecord(L"BER");
  zol::host::GetCmplxMathObj();
  zol::host::GetCmplxMathObj();
  std::fprintf(stderr, "probe done\n");
  return 0;
}
