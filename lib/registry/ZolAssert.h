//===- ZolAssert.h - The assertion channel ----------------------*- C++ -*-===//
//
// A violated condition is reported to the host's common object as
// (expression text, source file, line, code) and the caller goes on.
// Code "PF" marks a violated precondition on an argument, "CF" any other.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "registry/HostBinding.h"

/// Reports `cond` (its source text is the expression) when it is false.
#define ZOL_ASSERT_PF(cond) \
  ((cond) ? (void)0         \
          : ::zol::host::ReportAssertion(#cond, __FILE__, __LINE__, "PF"))
#define ZOL_ASSERT_CF(cond) \
  ((cond) ? (void)0         \
          : ::zol::host::ReportAssertion(#cond, __FILE__, __LINE__, "CF"))

/// Reports a fixed expression text, for checks whose quoted text differs
/// from the C++ condition that tests it.
#define ZOL_REPORT_PF(text) \
  ::zol::host::ReportAssertion(text, __FILE__, __LINE__, "PF")
#define ZOL_REPORT_CF(text) \
  ::zol::host::ReportAssertion(text, __FILE__, __LINE__, "CF")
/// An assertion without a code ("Unit not recognized").
#define ZOL_REPORT(text) \
  ::zol::host::ReportAssertion(text, __FILE__, __LINE__, "")
