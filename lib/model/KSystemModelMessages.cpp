//===- KSystemModelMessages.cpp - Messages and host helpers -----*- C++ -*-===//
#include "model/KSystemModel.h"

#include <cstdarg>
#include <cstdlib>
#include <typeinfo>

#include <cxxabi.h>

#include "model/KSystemModelDetail.h"
#include "model/PropertyNames.h"
#include "model/TextWiden.h"
#include "registry/ZolAssert.h"
#include "zol/IKSysElement.h"
#include "zol/IKSysSimulator.h"
#include "zol/IKSysSimulatorModel.h"

using zol::util::FormatString;
using namespace zol::model::detail;

// ---------------------------------------------------------------------------
// Reporting and host helpers

std::string KSystemModel::ClassName() const {
  // On a polymorphic object typeid gives the dynamic type, so the name is that of the concrete
  // block and not KSystemModel.
  const char* mangled = typeid(*this).name();
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  // The string copies the text before the demangled buffer is freed. When demangling fails the raw
  // name is returned, and free accepts the null pointer.
  std::string name = status == 0 && demangled ? demangled : mangled;
  std::free(demangled);
  return name;
}

// Returns true when the element offers IKSysElement3 and accepts the message. ReportError and
// ReportFatalError take false as the cue to fall back to the element's Error call.
bool KSystemModel::SendMessage(int32_t kind, int32_t code,
                               const std::wstring& text) {
  if (!m_element) return false;
  void* q = nullptr;
  if (m_element->QueryInterface(IID_IKSysElement3, &q) < 0 || !q) return false;
  Held<IKSysElement3> e3{static_cast<IKSysElement3*>(q)};
  return e3.p->Message(kind, code, text.c_str()) >= 0;
}

void KSystemModel::ShowBox(const char* caption, const char* bodyFormat,
                           uint32_t style) {
  // The class name is the one argument of bodyFormat, so that format must hold a single %s and no
  // other conversion.
  std::string body = FormatString(bodyFormat, ClassName().c_str());
  std::string text = Truncated(caption, 127) + "\n\n" + body;
  zol::host::ShowMessageBox(zol::model::Widen(text).c_str(), style);
}

void KSystemModel::ReportWarning(const char* text, int32_t code) {
  std::wstring wide = zol::model::Widen(text ? text : "");
  if (m_element) {
    void* q = nullptr;
    if (m_element->QueryInterface(IID_IKSysElement3, &q) >= 0 && q) {
      Held<IKSysElement3> e3{static_cast<IKSysElement3*>(q)};
      // The code is a bit position in the 32-bit mask m_warningsGiven, so a value outside 0 to 31
      // must not reach the shift. Such a code sends a fixed text, and the caller's own text goes
      // out through Warning if that message fails.
      if (code < 0 || code >= 32) {
        if (e3.p->Message(0, 0, L"Warning code out of range") >= 0) return;
      } else {
        uint32_t bit = 1u << code;
        // A code that was given before is dropped without a message. The bit is set before
        // sending, so if Message fails the text still goes out once through Warning below, and
        // repeats are dropped after that.
        if (m_warningsGiven & bit) return;
        m_warningsGiven |= bit;
        if (e3.p->Message(1, code, wide.c_str()) >= 0) return;
      }
    }
    m_element->Warning(wide.c_str());
    return;
  }
  ShowBox(text, "Unexpected Warning In System Model %s", kBoxWarning);
}

void KSystemModel::ReportWarningF(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // FormatBounded cuts the text to 16383 bytes, one less than 1024 x 16.
  std::string text = FormatBounded(format, args);
  va_end(args);
  ReportWarning(text.c_str());
}

void KSystemModel::ReportError(const char* text) {
  std::wstring wide = zol::model::Widen(text ? text : "");
  if (m_element) {
    if (SendMessage(0, 0, wide)) return;
    m_element->Error(wide.c_str(), 0);
    return;
  }
  ShowBox(text, "Unexpected Error In System Model %s", kBoxError);
}

void KSystemModel::ReportFatalError(const char* text) {
  std::wstring wide = zol::model::Widen(text ? text : "");
  if (m_element) {
    if (SendMessage(0, 0, wide)) return;
    // The last argument is 1 here and 0 in ReportError. Through SendMessage the two kinds of error
    // are sent alike.
    m_element->Error(wide.c_str(), 1);
    return;
  }
  ShowBox(text, "Fatal Error In Model Class %s", kBoxError);
}

void KSystemModel::ThrowError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatBounded(format, args);
  va_end(args);
  // The text is complete and the argument list closed before the throw, so the exception does not
  // skip va_end.
  zol::model::Throw(text);
}

void KSystemModel::PrintText(const char* text) {
  if (m_simulator) m_simulator->PrintText(zol::model::Widen(text).c_str());
}

int32_t KSystemModel::GetPassNumber() {
  int32_t pass = 0;
  if (m_simulator) m_simulator->GetPassNumber(&pass);
  return pass;
}

// The result points into m_elementNameBuffer and holds until the next call changes that buffer. A
// missing element or a failed query gives an empty string, not null.
const char* KSystemModel::GetElementName() {
  const char* name = nullptr;
  m_elementNameBuffer.clear();
  if (m_element && m_element->GetName(&name) >= 0 && name)
    m_elementNameBuffer = name;
  return m_elementNameBuffer.c_str();
}

// Works as GetElementName does but with a buffer of its own, so both names can be held at once. A
// second call with another kind overwrites the first block name.
const char* KSystemModel::GetBlockName(int32_t kind) {
  const char* name = nullptr;
  m_blockNameBuffer.clear();
  if (m_simulator_model && m_simulator_model->GetBlockName(&name, kind) >= 0 &&
      name)
    m_blockNameBuffer = name;
  return m_blockNameBuffer.c_str();
}

// Throws when the description can't be had, whereas GetSystemOption returns false for the same
// condition.
IKCktDescription* KSystemModel::GetCktDescription() {
  IKCktDescription* ckt = nullptr;
  if (!m_simulator || m_simulator->GetCktDescription(&ckt) < 0 || !ckt)
    zol::model::Throw("KSystemModel::GetCktDescription() failed!");
  return ckt;
}

bool KSystemModel::GetSystemOption(const char* name, double& value) {
  IKCktDescription* ckt = nullptr;
  if (!m_simulator || m_simulator->GetCktDescription(&ckt) < 0 || !ckt)
    return false;
  double v = 0.0;
  if (ckt->GetSystemOption(name, &v, 1) < 0) return false;
  // The caller's variable is written on success alone, so a failed lookup leaves it as it was.
  value = v;
  return true;
}

// This getter and the three below leave v uninitialized, because v is read only after
// GetSystemOption has returned true and so assigned it.
double KSystemModel::GetZ0() {
  double v;
  return GetSystemOption("_Z0", v) ? v : 50.0;
}
double KSystemModel::GetStopTime() {
  double v;
  return GetSystemOption("STOP_TIME", v) ? v : 0.0;
}
double KSystemModel::GetZeroTol() {
  double v;
  return GetSystemOption("ZERO_TOL", v) ? v : 1e-30;
}
double KSystemModel::GetTamb() {
  double v;
  return GetSystemOption("_TAMB", v) ? v : 290.0;
}
