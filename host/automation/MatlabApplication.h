//===- MatlabApplication.h - The "Matlab.Application" server -----*- C++
//-*-===//
//
// An automation object served by one Octave child process: Execute runs a
// command in the base workspace, PutFullMatrix and GetFullMatrix move
// matrices as raw float64 (bit for bit), Quit ends the child. An Octave
// error comes back as the result text "??? " + Octave's message, as does a
// missed deadline or a child that stopped during the command; a matrix
// call that fails answers DISP_E_EXCEPTION with the reason as description.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "automation/OctaveProcess.h"
#include "zol/platform/automation.h"

namespace zol::automation {

/// Class ID registered under "Matlab.Application".
constexpr CLSID CLSID_MatlabApplication =
    zol::MakeGuid("{4E4D8A30-7C1B-4F2E-9A61-3D5B0C2E8F17}");

class MatlabApplication final : public IDispatch {
 public:
  enum Method : DISPID {
    kExecute = 1,
    kGetFullMatrix,
    kPutFullMatrix,
    kMinimizeCommandWindow,
    kMaximizeCommandWindow,
    kQuit
  };

  /// Starts the child; CO_E_SERVER_EXEC_FAILURE when it does not start.
  static HRESULT Create(REFIID iid, void** out);

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
  HRESULT GetIDsOfNames(REFIID iid, OLECHAR** names, UINT count, LCID lcid,
                        DISPID* ids) override;
  HRESULT Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags,
                 DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo,
                 UINT* argError) override;

  /// The child's process ID (-1 when none runs); for tests.
  pid_t ProcessId() const { return m_octave.Pid(); }

 private:
  MatlabApplication() = default;
  ~MatlabApplication() = default;

  HRESULT Execute(const std::string& command, VARIANT* result);
  HRESULT PutFullMatrix(DISPPARAMS* params, EXCEPINFO* excepInfo);
  HRESULT GetFullMatrix(DISPPARAMS* params, EXCEPINFO* excepInfo);
  /// A put held back until the next call, so that the puts, the command
  /// after them and the reads of its outputs go out as one pass.
  struct HeldPut {
    std::string name;
    int workspace = 0;
    ULONG rows = 0, cols = 0;
    bool complex = false;
    std::vector<double> re, im;
  };
  /// Sends the held puts as puts of their own.
  bool SendHeldPuts();
  /// Sends the held puts, `command` and the `count` names to read after it
  /// as a pass (with its layout first when Octave does not hold it yet).
  bool SendPass(const std::string& command, const std::string& names,
                size_t count);
  /// Sends a request header and its text.
  bool SendRequest(double op, const std::string& text, double global = 0,
                   double rows = 0, double cols = 0, double complex = 0);
  /// Reads a reply header, taking the failures of earlier puts first.
  bool ReadReply(double reply[4]);
  /// A matrix (or the reason it cannot be read) as a Get reply brings it.
  struct Fetched {
    std::string name;
    bool ok = false;
    std::string message;
    ULONG rows = 0, cols = 0;
    bool complex = false;
    std::vector<double> re, im;
  };
  /// Reads one Get reply; false when the child failed.
  bool ReadFetched(Fetched& f);
  /// Reads the rest of an error reply of `bytes` bytes.
  bool ReadText(double bytes, std::string& text);
  static HRESULT Exception(EXCEPINFO* excepInfo, const std::string& text);

  std::atomic<ULONG> m_refs{0};
  /// The first put failure reported during the current call.
  std::string m_putFailure;
  /// Base-workspace names read since the last Execute: the next Execute
  /// asks for them along with the command, and while no other call
  /// intervenes they are served from m_fetched.
  std::vector<std::string> m_readAfterExecute;
  std::vector<Fetched> m_fetched;
  std::vector<HeldPut> m_heldPuts;
  size_t m_heldBytes = 0;
  /// The last layout request sent, and to which child (OctaveProcess::
  /// Starts); a pass of the same layout is sent without it.
  std::string m_layout;
  unsigned m_layoutStarts = 0;
  OctaveProcess m_octave;
};

}  // namespace zol::automation
