//===- MatlabApplication.cpp - The "Matlab.Application" server ------------===//
#include "automation/MatlabApplication.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <vector>

#include "zol/platform/text.h"

namespace zol::automation {

namespace {
const wchar_t* const kMethodNames[] = {L"Execute",
                                       L"GetFullMatrix",
                                       L"PutFullMatrix",
                                       L"MinimizeCommandWindow",
                                       L"MaximizeCommandWindow",
                                       L"Quit"};

// Ignores case. The loop stops at the first end of either string, so the last comparison is true
// only when both have ended.
bool SameName(const wchar_t* a, const wchar_t* b) {
  for (; *a && *b; ++a, ++b)
    if (std::towlower(*a) != std::towlower(*b)) return false;
  return *a == *b;
}

/// A text argument, by value or by reference; false for anything else.
bool TextArg(const VARIANT& v, std::string& out) {
  BSTR text = nullptr;
  if (v.vt == VT_BSTR)
    text = v.bstrVal;
  else if (v.vt == (VT_BSTR | VT_BYREF) && v.pbstrVal)
    text = *v.pbstrVal;
  else
    return false;
  // The length comes from the BSTR itself, so embedded zeros survive; a null BSTR counts as empty
  // text.
  out = zol::platform::ToUtf8(text ? std::wstring(text, SysStringLen(text))
                                   : std::wstring());
  return true;
}

/// An array of doubles by value or by reference (null when the variant
/// holds none); false for a variant of another type.
bool ArrayArg(const VARIANT& v, SAFEARRAY*& out) {
  out = nullptr;
  // An omitted optional argument arrives as VT_ERROR. It counts as "no array", which a put accepts
  // for the imaginary part but refuses for the real one.
  if (v.vt == VT_EMPTY || v.vt == VT_ERROR) return true;
  if (v.vt == (VT_ARRAY | VT_R8)) {
    out = v.parray;
    return true;
  }
  if (v.vt == (VT_ARRAY | VT_R8 | VT_BYREF)) {
    out = v.pparray ? *v.pparray : nullptr;
    return true;
  }
  return false;
}

/// Rows and columns of a one- or two-dimensional array.
bool Shape(SAFEARRAY* a, ULONG& rows, ULONG& cols) {
  if (!a || a->cbElements != sizeof(double)) return false;
  // A one-dimensional array counts as a row: 3 elements give 1 x 3.
  if (a->cDims == 1) {
    rows = 1;
    cols = a->rgsabound[0].cElements;
    return true;
  }
  if (a->cDims != 2) return false;
  rows = a->rgsabound[0].cElements;
  cols = a->rgsabound[1].cElements;
  return true;
}

// Reserved words, compared with their exact case. Most would pass the character test in
// NameProblem and have to be refused by name.
const char* const kKeywords[] = {"__FILE__",
                                 "__LINE__",
                                 "break",
                                 "case",
                                 "catch",
                                 "classdef",
                                 "continue",
                                 "do",
                                 "else",
                                 "elseif",
                                 "end",
                                 "end_try_catch",
                                 "end_unwind_protect",
                                 "endclassdef",
                                 "endenumeration",
                                 "endevents",
                                 "endfor",
                                 "endfunction",
                                 "endif",
                                 "endmethods",
                                 "endparfor",
                                 "endproperties",
                                 "endspmd",
                                 "endswitch",
                                 "endwhile",
                                 "enumeration",
                                 "events",
                                 "for",
                                 "function",
                                 "global",
                                 "if",
                                 "methods",
                                 "otherwise",
                                 "parfor",
                                 "persistent",
                                 "properties",
                                 "return",
                                 "spmd",
                                 "switch",
                                 "try",
                                 "until",
                                 "unwind_protect",
                                 "unwind_protect_cleanup",
                                 "while"};

/// "" when `name` can name a variable, else why not.
std::string NameProblem(const std::string& name) {
  // "x_1" passes; "_x", "1x" and "a b" do not. Execute joins names with spaces and splits them
  // there again, so a name containing a space would shift all names after it.
  bool ok = !name.empty() && name.size() <= 63 &&
            (std::isalpha(static_cast<unsigned char>(name[0])));
  for (char c : name)
    ok = ok && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
  for (const char* k : kKeywords) ok = ok && name != k;
  return ok ? "" : "\"" + name + "\" is not a valid variable name";
}

/// 0 for the base workspace, 1 for the global one, -1 for any other.
int WorkspaceCode(const std::string& workspace) {
  if (workspace.empty() || workspace == "base") return 0;
  if (workspace == "global") return 1;
  return -1;
}

// Held puts beyond this go out at once, so that a large put to an Octave
// that has gone fails at the put.
constexpr size_t kHoldBytes = 1 << 16;

void Append(std::string& out, const void* data, size_t bytes) {
  out.append(static_cast<const char*>(data), bytes);
}

// Both dimensions count from 1. The result is null when the allocation fails, and the caller owns
// it otherwise.
SAFEARRAY* NewMatrix(ULONG rows, ULONG cols) {
  SAFEARRAYBOUND b[2] = {{rows, 1}, {cols, 1}};
  return SafeArrayCreate(VT_R8, 2, b);
}
}  // namespace

HRESULT MatlabApplication::Create(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  auto* app = new MatlabApplication;
  // This reference keeps the object alive during creation. The closing Release leaves the client's
  // own reference, or deletes the object when the requested interface is refused.
  app->AddRef();
  // Octave is made ready here, so that a failure shows up as a failed creation and not at the
  // first command.
  if (!app->m_octave.BeginCall()) {
    // The client sees only the code: the reason goes to the terminal.
    std::fprintf(stderr, "zolsim: %s\n", app->m_octave.Failure().c_str());
    app->Release();
    return CO_E_SERVER_EXEC_FAILURE;
  }
  HRESULT hr = app->QueryInterface(iid, out);
  app->Release();
  return hr;
}

HRESULT MatlabApplication::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IDispatch) {
    *out = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG MatlabApplication::AddRef() { return ++m_refs; }

ULONG MatlabApplication::Release() {
  // The count is copied first because the member must not be read once the object is deleted.
  const ULONG left = --m_refs;
  if (left == 0) delete this;
  return left;
}

HRESULT MatlabApplication::GetTypeInfoCount(UINT* count) {
  // No type information is offered, so clients have to go through GetIDsOfNames and Invoke.
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT MatlabApplication::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info) *info = nullptr;
  return DISP_E_BADINDEX;
}

HRESULT MatlabApplication::GetIDsOfNames(REFIID, OLECHAR** names, UINT count,
                                         LCID, DISPID* ids) {
  if (!names || !ids || count == 0) return E_INVALIDARG;
  HRESULT hr = S_OK;
  ids[0] = -1;
  // IDs are table positions counted from 1: "PutFullMatrix" at index 2 gets 3. The constants in
  // Invoke have to follow the same order.
  for (DISPID i = 0; i < 6; ++i)
    if (names[0] && SameName(names[0], kMethodNames[i])) ids[0] = i + 1;
  if (ids[0] < 0) hr = DISP_E_UNKNOWNNAME;
  // The methods take no named arguments.
  for (UINT k = 1; k < count; ++k) {
    // An argument name makes the whole call fail, though ids[0] still holds the method's ID if
    // that was found.
    ids[k] = -1;
    hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

HRESULT MatlabApplication::Invoke(DISPID id, REFIID, LCID, WORD flags,
                                  DISPPARAMS* params, VARIANT* result,
                                  EXCEPINFO* excepInfo, UINT*) {
  // Only the method bit is tested, so a caller that combines it with the property-get bit is
  // served as well.
  if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  if (!params) params = &none;
  if (params->cNamedArgs) return DISP_E_BADPARAMCOUNT;
  // Emptied before any argument check, so the caller finds a defined result after an error and
  // after methods that return nothing.
  if (result) VariantInit(result);
  switch (id) {
    case kExecute: {
      if (params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
      std::string command;
      if (!TextArg(params->rgvarg[0], command)) return DISP_E_TYPEMISMATCH;
      return Execute(command, result);
    }
    case kPutFullMatrix:
      return PutFullMatrix(params, excepInfo);
    case kGetFullMatrix:
      return GetFullMatrix(params, excepInfo);
    case kMinimizeCommandWindow:
    case kMaximizeCommandWindow:
      // There is no window; what Octave prints goes to the text window.
      return params->cArgs ? DISP_E_BADPARAMCOUNT : S_OK;
    case kQuit:
      if (params->cArgs) return DISP_E_BADPARAMCOUNT;
      // Puts still waiting are dropped, not sent, before Octave is stopped.
      m_heldPuts.clear();
      m_heldBytes = 0;
      m_octave.Stop();
      return S_OK;
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}

bool MatlabApplication::SendRequest(double op, const std::string& text,
                                    double global, double rows, double cols,
                                    double complex) {
  // Each request opens with eight doubles: the operation, the byte length of the text that
  // follows, then operands. Operation 1 runs a command, 2 puts a matrix, 3 gets one and 4 is the
  // "version" command. Execute passes the length and count of its prefetch names in the slots that
  // a put uses for workspace and rows.
  const double header[8] = {
      op, static_cast<double>(text.size()), global, rows, cols, complex, 0, 0};
  return m_octave.Write(header, sizeof header) &&
         m_octave.Write(text.data(), text.size());
}

bool MatlabApplication::SendHeldPuts() {
  bool ok = true;
  for (const HeldPut& p : m_heldPuts) {
    const size_t bytes = p.re.size() * sizeof(double);
    // After a failed write the remaining puts are skipped, yet the queue is emptied below, so none
    // of them is tried again. The imaginary values directly follow the real ones.
    ok = ok && SendRequest(2, p.name, p.workspace, p.rows, p.cols, p.complex) &&
         m_octave.Write(p.re.data(), bytes) &&
         (!p.complex || m_octave.Write(p.im.data(), bytes));
  }
  m_heldPuts.clear();
  m_heldBytes = 0;
  return ok;
}

bool MatlabApplication::SendPass(const std::string& command,
                                 const std::string& names, size_t count) {
  // The layout describes a pass without its values. With puts x and y, the command "z=x" and the
  // prefetch name "z", the text is "xyz=xz" and the header starts 5, 6, 2, 1, 3: operation, text
  // bytes, puts, names and command bytes. The name lengths in the shapes tell where to cut the
  // text.
  std::string shapes, text;
  for (const HeldPut& p : m_heldPuts) {
    const double shape[5] = {static_cast<double>(p.name.size()),
                             static_cast<double>(p.rows),
                             static_cast<double>(p.cols), p.complex ? 1.0 : 0.0,
                             static_cast<double>(p.workspace)};
    Append(shapes, shape, sizeof shape);
    text += p.name;
  }
  text += command;
  text += names;
  const double header[8] = {5,
                            static_cast<double>(text.size()),
                            static_cast<double>(m_heldPuts.size()),
                            static_cast<double>(count),
                            static_cast<double>(command.size()),
                            0,
                            0,
                            0};
  std::string layout;
  Append(layout, header, sizeof header);
  layout += shapes;
  layout += text;
  bool ok = true;
  // The layout goes out only when it differs from the last one sent or when Octave has been
  // started again since and no longer knows it. A repeated pass with equal names, sizes and
  // command thus sends just the short header and the values.
  if (layout != m_layout || m_layoutStarts != m_octave.Starts()) {
    ok = m_octave.Write(layout.data(), layout.size());
    // After a failed write the stored layout is emptied. No real layout is empty, so the next pass
    // sends it again.
    m_layout = ok ? std::move(layout) : std::string();
    m_layoutStarts = m_octave.Starts();
  }
  const double pass[8] = {6, 0, 0, 0, 0, 0, 0, 0};
  ok = ok && m_octave.Write(pass, sizeof pass);
  // The values carry no names or sizes, so they must go out in the order in which the layout lists
  // the puts.
  for (const HeldPut& p : m_heldPuts) {
    const size_t bytes = p.re.size() * sizeof(double);
    ok = ok && m_octave.Write(p.re.data(), bytes) &&
         (!p.complex || m_octave.Write(p.im.data(), bytes));
  }
  m_heldPuts.clear();
  m_heldBytes = 0;
  return ok;
}

bool MatlabApplication::ReadReply(double reply[4]) {
  // Reply code 2 announces a failed put and comes ahead of the awaited reply. With two failed puts
  // the loop reads both messages and returns the third reply.
  for (;;) {
    if (!m_octave.Read(reply, 4 * sizeof(double))) return false;
    if (reply[0] != 2) return true;
    // A put that failed after it was sent; it is reported with this call.
    std::string message;
    if (!ReadText(reply[1], message)) return false;
    // The first failure is kept; later messages are still read, or the next reply would start in
    // the middle of their text.
    if (m_putFailure.empty()) m_putFailure = message;
  }
}

bool MatlabApplication::ReadText(double bytes, std::string& text) {
  // The length must be the one the reply announced, since the bytes of the next reply follow
  // directly.
  text.assign(static_cast<size_t>(bytes), '\0');
  return m_octave.Read(text.data(), text.size());
}

bool MatlabApplication::ReadFetched(Fetched& f) {
  double reply[4];
  if (!ReadReply(reply)) return false;
  // The return value tells whether the exchange worked, f.ok whether there is a value. A variable
  // that cannot be fetched gives true with f.ok false and a message, and the stream stays in step.
  f.ok = reply[0] == 0;
  if (!f.ok) return ReadText(reply[1], f.message);
  f.rows = static_cast<ULONG>(reply[1]);
  f.cols = static_cast<ULONG>(reply[2]);
  f.complex = reply[3] != 0;
  // Widened before multiplying, so that the product is not limited to the range of ULONG.
  const size_t n = static_cast<size_t>(f.rows) * f.cols;
  f.re.resize(n);
  f.im.resize(f.complex ? n : 0);
  return m_octave.Read(f.re.data(), n * sizeof(double)) &&
         (!f.complex || m_octave.Read(f.im.data(), n * sizeof(double)));
}

HRESULT MatlabApplication::Execute(const std::string& command,
                                   VARIANT* result) {
  std::string text;
  double reply[4];
  // "version" has an operation of its own and fetches nothing along with it.
  const bool version = command == "version";
  m_putFailure.clear();
  m_fetched.clear();
  std::string names;
  if (!version)
    for (const std::string& n : m_readAfterExecute)
      names += (names.empty() ? "" : " ") + n;
  const size_t prefetch = version ? 0 : m_readAfterExecute.size();
  // The list starts afresh with each command. A name not read again before the next one drops out
  // of the prefetch.
  m_readAfterExecute.clear();
  bool ok = m_octave.BeginCall();
  // Held puts and the command share one pass. Otherwise any puts are sent first, so that they take
  // effect before the command.
  if (ok && !version && !m_heldPuts.empty())
    ok = SendPass(command, names, prefetch);
  else
    ok =
        ok && SendHeldPuts() &&
        SendRequest(version ? 4 : 1, command, static_cast<double>(names.size()),
                    static_cast<double>(prefetch)) &&
        m_octave.Write(names.data(), names.size());
  ok = ok && ReadReply(reply) && ReadText(reply[1], text);
  // Fetched values follow the command's reply in the order of the names. One without a value does
  // not end the loop; its message is given when that name is read.
  for (size_t i = 0; ok && i < prefetch; ++i) {
    Fetched f;
    ok = ReadFetched(f);
    m_fetched.push_back(std::move(f));
  }
  if (ok) {
    // For "a bc" the first cut gives "a" and start 2. The second search finds no space, so the
    // rest, "bc", is taken; start then wraps to 0, but the loop is over.
    size_t i = 0;
    for (size_t start = 0; i < m_fetched.size(); ++i) {
      const size_t end = names.find(' ', start);
      m_fetched[i].name = names.substr(start, end - start);
      start = end + 1;
    }
  } else {
    m_fetched.clear();
  }
  // A broken exchange takes precedence over a failed put, and either one replaces the command's
  // own output. The call itself still returns S_OK.
  if (!ok)
    text = "??? " + m_octave.Failure() + "; the command was: " + command;
  else if (!m_putFailure.empty())
    text = "??? " + m_putFailure;
  if (result) {
    result->vt = VT_BSTR;
    const std::wstring wide = zol::platform::FromUtf8(text);
    result->bstrVal =
        SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  }
  return S_OK;
}

HRESULT MatlabApplication::PutFullMatrix(DISPPARAMS* params,
                                         EXCEPINFO* excepInfo) {
  if (params->cArgs != 4) return DISP_E_BADPARAMCOUNT;
  // Arguments arrive last first: name, workspace, real, imaginary.
  std::string name, workspace;
  SAFEARRAY *re = nullptr, *im = nullptr;
  if (!TextArg(params->rgvarg[3], name) ||
      !TextArg(params->rgvarg[2], workspace) ||
      !ArrayArg(params->rgvarg[1], re) || !ArrayArg(params->rgvarg[0], im))
    return DISP_E_TYPEMISMATCH;
  ULONG rows = 0, cols = 0, imRows = 0, imCols = 0;
  if (!Shape(re, rows, cols))
    return Exception(excepInfo, "the real part must be a matrix of doubles");
  // A missing imaginary part makes the matrix real; one that is present must match in both
  // dimensions.
  if (im && (!Shape(im, imRows, imCols) || imRows != rows || imCols != cols))
    return Exception(excepInfo,
                     "the imaginary part must have the real part's size");
  const std::string problem = NameProblem(name);
  if (!problem.empty()) return Exception(excepInfo, problem);
  const int ws = WorkspaceCode(workspace);
  if (ws < 0)
    return Exception(excepInfo, "unknown workspace \"" + workspace + "\"");
  // The put waits for the next call (the loop answers a put only when it
  // fails; the failure comes with that call's reply). A put and the
  // command after it go out as one pass.
  m_fetched.clear();
  const size_t count = static_cast<size_t>(rows) * cols;
  const size_t bytes = count * sizeof(double);
  HeldPut p;
  p.name = name;
  p.workspace = ws;
  p.rows = rows;
  p.cols = cols;
  p.complex = im != nullptr;
  // The values are copied because the client may change or free its arrays before the put is sent.
  const auto* reData = static_cast<const double*>(re->pvData);
  p.re.assign(reData, reData + count);
  if (im) {
    const auto* imData = static_cast<const double*>(im->pvData);
    p.im.assign(imData, imData + count);
  }
  // A complex matrix counts twice: 5000 elements make 80000 bytes and exceed the limit of 65536,
  // while a real one of that size makes 40000 and waits. Sending empties the whole queue, earlier
  // puts included.
  m_heldBytes += im ? 2 * bytes : bytes;
  m_heldPuts.push_back(std::move(p));
  if (m_heldBytes > kHoldBytes && (!m_octave.BeginCall() || !SendHeldPuts()))
    return Exception(excepInfo, m_octave.Failure());
  return S_OK;
}

HRESULT MatlabApplication::GetFullMatrix(DISPPARAMS* params,
                                         EXCEPINFO* excepInfo) {
  if (params->cArgs != 4) return DISP_E_BADPARAMCOUNT;
  std::string name, workspace;
  if (!TextArg(params->rgvarg[3], name) ||
      !TextArg(params->rgvarg[2], workspace))
    return DISP_E_TYPEMISMATCH;
  VARIANT& reArg = params->rgvarg[1];
  VARIANT& imArg = params->rgvarg[0];
  constexpr VARTYPE kOut = VT_ARRAY | VT_R8 | VT_BYREF;
  // Both outputs must be arrays by reference, even when the matrix turns out to be real.
  if (reArg.vt != kOut || !reArg.pparray || imArg.vt != kOut || !imArg.pparray)
    return DISP_E_TYPEMISMATCH;
  const std::string problem = NameProblem(name);
  if (!problem.empty()) return Exception(excepInfo, problem);
  const int ws = WorkspaceCode(workspace);
  if (ws < 0)
    return Exception(excepInfo, "unknown workspace \"" + workspace + "\"");
  // Only base workspace names are noted for the next command's prefetch, each of them once.
  if (ws == 0 && std::find(m_readAfterExecute.begin(), m_readAfterExecute.end(),
                           name) == m_readAfterExecute.end())
    m_readAfterExecute.push_back(name);
  Fetched f;
  auto cached = std::find_if(m_fetched.begin(), m_fetched.end(),
                             [&](const Fetched& c) { return c.name == name; });
  if (ws == 0 && cached != m_fetched.end()) {
    // A prefetched value serves one read. Reading the same name again asks Octave.
    f = std::move(*cached);
    m_fetched.erase(cached);
  } else {
    m_putFailure.clear();
    // Held puts go first, so that the read sees them.
    if (!m_octave.BeginCall() || !SendHeldPuts() || !SendRequest(3, name, ws) ||
        !ReadFetched(f))
      return Exception(excepInfo, m_octave.Failure());
    // Checked after the value has been read completely, so the stream stays in step even though a
    // failed put fails this read.
    if (!m_putFailure.empty()) return Exception(excepInfo, m_putFailure);
  }
  if (!f.ok) return Exception(excepInfo, f.message);
  SAFEARRAY* re = NewMatrix(f.rows, f.cols);
  SAFEARRAY* im = f.complex ? NewMatrix(f.rows, f.cols) : nullptr;
  if (!re || (f.complex && !im)) {
    // SafeArrayDestroy accepts null, so either array may be missing here.
    SafeArrayDestroy(re);
    SafeArrayDestroy(im);
    return E_OUTOFMEMORY;
  }
  // An empty matrix has nothing to copy, and its vector's data pointer may be null.
  if (!f.re.empty())
    std::memcpy(re->pvData, f.re.data(), f.re.size() * sizeof(double));
  if (im && !f.im.empty())
    std::memcpy(im->pvData, f.im.data(), f.im.size() * sizeof(double));
  // The client's old arrays are freed only once the new ones are complete, so an earlier failure
  // leaves them untouched. For a real matrix the imaginary output becomes null.
  SafeArrayDestroy(*reArg.pparray);
  SafeArrayDestroy(*imArg.pparray);
  *reArg.pparray = re;
  *imArg.pparray = im;
  return S_OK;
}

HRESULT MatlabApplication::Exception(EXCEPINFO* excepInfo,
                                     const std::string& text) {
  // Without a record the client gets only the code. The strings allocated here pass to the caller,
  // who has to free them.
  if (excepInfo) {
    *excepInfo = EXCEPINFO{};
    excepInfo->bstrSource = SysAllocString(L"Octave");
    const std::wstring wide = zol::platform::FromUtf8(text);
    excepInfo->bstrDescription =
        SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    excepInfo->scode = E_FAIL;
  }
  return DISP_E_EXCEPTION;
}

}  // namespace zol::automation
