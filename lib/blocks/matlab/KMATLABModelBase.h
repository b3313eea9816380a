//===- KMATLABModelBase.h - The base of the MATLAB blocks --------*- C++
//-*-===//
//
// Each pass hands the waiting input samples to MATLAB as matrices, runs
// RUNCMD and writes the output matrices MATLAB holds afterwards to the
// outputs. LOADCMD runs at every sweep start, after the used assignable
// parameters P1..P5 have been put under their own variable names; ENDCMD
// runs when the simulation ends. A block supplies its node lists, its
// assignable-parameter list and its role map; sources (no inputs) settle
// their rates like every other source.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <complex>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "matlab/KMATLABExecuter.h"
#include "model/KBaseInputFIFO.h"
#include "model/KBaseOutputFIFO.h"
#include "model/KSysSourceModel.h"

namespace zol::blocks {

class KMATLABModelBase : public KSysSourceModel {
 public:
  /// Positions in the role map: parameter indices, 0 when absent.
  enum Role : int32_t {
    kLoadCmd,
    kRunCmd,
    kEndCmd,
    kInRows,
    kInCols,
    kSFrqScl,
    kSSymScl,
    kSmpFrq,
    kSmpSym,
    kCurDir,
    kRoles
  };

  explicit KMATLABModelBase(const char* sourceName);
  ~KMATLABModelBase() override;

 protected:
  /// Checks INROWS, INCOLS, SFRQSCL, SSYMSCL and SMPSYM against the node
  /// lists and sets the outputs' scales.
  virtual void ValidateAndScale(KPropertySet& set);
  virtual void ReadCommands(std::wstring& load, std::wstring& run,
                            std::wstring& end);
  /// Pairs every connected input and output with a matrix of the executer.
  virtual void RegisterMatrices();
  /// Parameter indices of P1..P5, ended by 0.
  virtual const int32_t* AssignableParams() const = 0;
  /// kRoles parameter indices.
  virtual const int32_t* RoleMap() const = 0;
  /// Fills m_inputNodes and m_outputNodes in node order.
  virtual void FillNodeLists() = 0;

  bool ForwardStep() override;
  bool BackwardStep() override;
  void OnInitParameters() override;
  bool OnSimulationPass() override;
  void OnCleanup() override;

  std::vector<KBaseInputFIFO*> m_inputNodes;
  std::vector<KBaseOutputFIFO*> m_outputNodes;

 private:
  int32_t RoleParam(Role r) const { return RoleMap()[r]; }
  int32_t NumAssignable() const;
  void SetSourceRates();
  void ChangeFolder();
  /// Raises the error for a complex `value` at 0-based `element` of an
  /// output whose connection is real or digital.
  [[noreturn]] void RefuseComplexResult(KMATLABMatrixEntry& entry,
                                        int32_t element,
                                        std::complex<double> value);
  void PutAssignable(const std::vector<bool>& used);
  void CheckCount(const char* name, size_t count, size_t expected, bool orOne);

  std::wstring m_endCommand;
  std::string m_lastError;
  KMATLABExecuter m_executer;
  std::vector<std::pair<KBaseInputFIFO*, KMATLABMatrixEntry*>> m_inputPairs;
  std::vector<std::pair<KBaseOutputFIFO*, KMATLABMatrixEntry*>> m_outputPairs;
  std::vector<double> m_requestedTimeSteps;
  std::vector<double> m_samples;
  uint32_t m_instance;
};

}  // namespace zol::blocks
