//===- KSystemModel.h - The model base of every block -----------*- C++ -*-===//
//
// What a record creates and the host holds while a simulation runs. The
// model answers the block's three host interfaces, keeps the host objects
// it is given, turns each host call into calls of the virtual members
// below, runs every host call under the exception barrier (an exception
// becomes E_FAIL plus a reported error), reads parameters and system
// options, reports warnings and errors, and runs the model side of
// property propagation.
//
// Host calling order: ValidateInstance; Initialize (again whenever the
// parameters are re-bound); per run SetupSimulation (OnSetupSimulation,
// then node binding), PropagateProperties rounds until every block answers
// 0, StartSimulation (OnStartSimulation), rounds, per sweep point
// InitParameters (OnInitParameters), rounds, SimulationPass calls
// (OnSimulationPass; false ends the run); Cleanup (OnCleanup); Release.
//
// A block overrides the On... hooks, and for propagation either DoForward
// and DoBackward or the hooks between their merge and write steps:
//   DoForward:  MergeInputs -> OnForwardProperties -> WriteOutputs
//   DoBackward: MergeOutputs -> (time step, centre frequency, _IQCH)
//               -> OnBackwardProperties -> WriteInputs
// With the propagationMode flag the mode-0 steps use ForwardHook and
// BackwardHook instead. A hook that needs more input returns false; the
// host then asks again in a later round.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <complex>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/ComplexMatrix.h"
#include "model/KSysModelMergeResolver.h"
#include "zol/IKElectModel.h"
#include "zol/IKSysSimModel.h"

struct IKSysSimulatorModel;
struct IKSysSimulator;
struct IKCktDescription;
struct IKSysParameter;
struct IKSysParamList;
struct IKSysElement;
class KBaseSysNode;
class KInputSysNode;
class KOutputSysNode;
class KPropertySet;

/// Model flag bits.
namespace zol::model::flag {
inline constexpr uint32_t kSetUp = 0x1;
inline constexpr uint32_t kStarted = 0x2;
inline constexpr uint32_t kParamsInitialized = 0x4;
inline constexpr uint32_t kNewPropagation = 0x8;
inline constexpr uint32_t kNoBackwardInfo = 0x10;
inline constexpr uint32_t kTimeStepKnown = 0x20;
inline constexpr uint32_t kTimeStepUnknown = 0x40;
inline constexpr uint32_t kTimeStepSuggested = 0x80;
inline constexpr uint32_t kTimingFromInputs = 0x100;
inline constexpr uint32_t kFirstPropagation = 0x200;
inline constexpr uint32_t kCenterFrequencyChecks = 0x400;
inline constexpr uint32_t kRFTransparent = 0x800;
inline constexpr uint32_t kPropagationMode = 0x1000;
inline constexpr uint32_t kRFBlock = 0x2000;
inline constexpr uint32_t kRFMode0 = 0x8000;
inline constexpr uint32_t kRFMode1 = 0x10000;
inline constexpr uint32_t kRFModeMask = 0x18000;
inline constexpr uint32_t kRFValueSet = 0x40000;
}  // namespace zol::model::flag

class KSystemModel : public IKElectModel,
                     public IKSysSimModel2,
                     public IKSysRFBlock {
 public:
  KSystemModel();
  KSystemModel(const KSystemModel&) = delete;
  KSystemModel& operator=(const KSystemModel&) = delete;

  // --- IUnknown (shared by the three interfaces) ---
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;

  // --- IKElectModel ---
  HRESULT Reserved3(void* arg) override;
  HRESULT Reserved4(void* arg) override;
  HRESULT ValidateInstance() override;
  HRESULT Initialize(void* reserved, IKSysParamList* params,
                     IKSysElement* element) override;
  HRESULT GetYMatrix(void* frequencyHandle, void** rowTable,
                     int32_t* size) override;
  HRESULT Reserved8(void* a, void* b, void* c, void* d) override;

  // --- IKSysSimModel2 ---
  HRESULT SetupSimulation(IKSysSimulatorModel* simulatorModel,
                          IKSysSimulator* simulator) override;
  HRESULT StartSimulation() override;
  HRESULT InitParameters() override;
  HRESULT SimulationPass() override;
  HRESULT Cleanup() override;
  HRESULT PropagateProperties(int32_t backward) override;
  HRESULT DeclareRFCapabilities(IUnknown* object, int32_t arg) override;
  HRESULT AddNodePairWeights(int32_t* weights, int32_t w) override;

  // --- IKSysRFBlock ---
  HRESULT GetRFBlockKind(int32_t* kind) override;
  HRESULT RFGetYMatrices(int32_t nFreqs, const double* frequencies,
                         void** matrices) override;
  HRESULT RFGetTermImpedances(int32_t nFreqs, const double* frequencies,
                              double** perNode, int32_t nNodes) override;
  HRESULT RFImpedancesUpdated() override;
  HRESULT GetRFInterface(REFIID iid, void** out) override;
  HRESULT GetRFIKind(int32_t* kind) override;
  HRESULT GetRFNodeIndices(int32_t* count, const int32_t** indices) override;
  HRESULT GetRFSourceNodeIndices(int32_t* count,
                                 const int32_t** indices) override;
  HRESULT RFGenerateSourceComponents() override;
  HRESULT RFUpdateDepSourceVoltages() override;
  HRESULT RFGetCoreSignals(int32_t outputIndex, int32_t* count,
                           const double** frequencies, const double** voltages,
                           void* reserved, int32_t* flag) override;
  HRESULT RFMapFreqs(void* a1, void* a2, void* a3, void* a4, void* a5, void* a6,
                     void* a7, void* a8) override;
  HRESULT RFGetZ0s(int32_t nodeIndex, int32_t nFreqs, const double* frequencies,
                   double* values) override;
  HRESULT RFPrepareForFreqs(void* a1, void* a2) override;
  HRESULT RFGetAvailGain(double f1, double f2, void* a1, void* a2, void* a3,
                         void* a4) override;
  HRESULT RFGetVIP1dB(double f1, double f2, void* a1, void* a2,
                      double* out) override;
  HRESULT RFGetReflCoef(double f, void* a1, double* out) override;
  HRESULT GetRFNoiseFlags(uint8_t* flags) override;
  HRESULT RFGetCiMatrix(int32_t mode, double f, void* a1,
                        void* matrix) override;

  // --- virtual members for blocks ---
  virtual ~KSystemModel();
  /// Real values of a data-file parameter, rows x columns row-major (or the
  /// parameter's values; empty for one undefined value).
  virtual void GetParamTable(int32_t param, std::vector<double>& values);
  /// Number of values; copies the first min(n, maxCount) into out (when
  /// not null). A single undefined value gives 0.
  virtual int32_t GetParamRealVector(int32_t param, double* out,
                                     int32_t maxCount);
  /// The value at the current sweep position; undefined gives `def` (the
  /// input's samples per symbol for the SMPRATE parameter).
  virtual double GetParamReal(int32_t param, double def);
  virtual void GetParamIntTable(int32_t param, std::vector<int32_t>& values);
  virtual int32_t GetParamIntVector(int32_t param, int32_t* out,
                                    int32_t maxCount);
  virtual int32_t GetParamInt(int32_t param, int32_t def);
  virtual void GetParamComplexTable(int32_t param,
                                    std::vector<std::complex<double>>& values);
  virtual int32_t GetParamComplexVector(int32_t param,
                                        std::complex<double>* out,
                                        int32_t maxCount);
  virtual std::complex<double> GetParamComplex(int32_t param,
                                               std::complex<double> def);
  /// The host text of the parameter; "" when the host fails.
  virtual std::string GetParamString(int32_t param);
  virtual void GetParamRealMatrix(int32_t param, RealMatrix& matrix);
  virtual void GetParamComplexMatrix(int32_t param, ComplexMatrix& matrix);
  /// Smallest and largest defined first value over the sweep points (points
  /// whose value the host cannot give are skipped; DBL_MAX and
  /// -DBL_MAX when none); returns the number of points.
  virtual int32_t GetParamRange(int32_t param, double& min, double& max);
  /// System option `name` of the circuit description.
  virtual bool GetSystemOption(const char* name, double& value);
  /// `_Z0` in ohms, 50.0 when absent.
  virtual double GetZ0();
  /// "STOP_TIME" in seconds, 0.0 when absent.
  virtual double GetStopTime();
  /// "ZERO_TOL", 1e-30 when absent.
  virtual double GetZeroTol();
  /// "_TAMB" in kelvin, 290.0 when absent.
  virtual double GetTamb();
  /// Every output gets time scale `scale` and sample-rate scale 1/scale;
  /// scale not above 0 throws.
  virtual void ResampleDataStream(double scale);
  /// No connected forward input lacks its properties.
  virtual bool InputsReady();
  virtual bool OutputsReady();
  /// The head of the block's node list.
  virtual KBaseSysNode* FirstNode() = 0;
  virtual void OnStartSimulation();
  /// Reads and checks the parameters of this sweep point.
  virtual void OnInitParameters() = 0;
  /// One pass; false ends the run.
  virtual bool OnSimulationPass() = 0;
  virtual void OnCleanup();
  virtual bool ForwardStep();
  virtual bool ForwardHook(KPropertySet& set);
  virtual bool BackwardStep();
  virtual bool BackwardHook(KPropertySet& set);
  virtual bool ForwardStepMode1();
  virtual bool BackwardStepMode1();
  virtual bool PrepareForward();
  virtual bool PrepareBackward();
  virtual bool DoForward();
  virtual bool OnForwardProperties(KPropertySet& set);
  virtual bool DoBackward();
  virtual bool OnBackwardProperties(KPropertySet& set);
  /// Merges every connected forward input, in node-list order, into `set`.
  virtual bool MergeInputs(KPropertySet& set, KSysModelMergeResolver& resolver);
  virtual bool OnInputsMerged(KPropertySet& set);
  virtual void WriteOutputs(const KPropertySet& set);
  virtual bool MergeOutputs(KPropertySet& set,
                            KSysModelMergeResolver& resolver);
  virtual bool OnOutputsMerged(KPropertySet& set);
  virtual void WriteInputs(const KPropertySet& set);
  // RF members: the block as a linear network between its RF nodes.
  virtual bool ImpedancesUpdated();
  virtual bool GetYMatrics(int32_t nFreqs, const double* frequencies,
                           ComplexMatrix** matrices);
  virtual bool GetRFBCiMatrix(int32_t mode, double f, void* arg,
                              ComplexMatrix* matrix);
  virtual bool PrepareForFreqs(void* a1, void* a2);
  virtual bool GetTermImpedances(int32_t nFreqs, const double* frequencies,
                                 double** perNode, int32_t nNodes);
  virtual bool DoGenerateRFISourceComponents();
  virtual bool DoUpdateRFIDepSourceVoltages();
  virtual bool DoGetRFBCoreSignals(int32_t outputIndex, int32_t* count,
                                   const double** frequencies,
                                   const double** voltages, void* reserved,
                                   int32_t* flag);
  virtual bool DoMapRFBFreqs(void* a1, void* a2, void* a3, void* a4, void* a5,
                             void* a6, void* a7, void* a8);
  virtual bool DoGetZ0s(int32_t nodeIndex, int32_t nFreqs,
                        const double* frequencies, double* values);
  virtual bool DoGetRFBAvailGain(double f1, double f2, void* a1, void* a2,
                                 void* a3, void* a4);
  virtual bool DoGetRFBVIP1dB(double f1, double f2, void* a1, void* a2,
                              double* out);
  virtual bool DoGetRFBReflCoef(double f, void* a1, double* out);
  /// Checks every connected forward input against `timeStep` (s) and the
  /// centre frequency. A mismatch at pass 0 becomes a pending message and
  /// another propagation round (false); later it throws.
  virtual bool EnforceTimeStep(double timeStep, const char* format,
                               bool fromTimingChoice);
  /// Chooses the input whose time step the block follows and enforces it.
  virtual bool ChooseTimingInput(const char* format, bool currentOnly);
  /// `_PTYPE` = unit kind on the outputs (forward) or inputs (backward).
  virtual void WriteSignalTypes(bool backward);
  virtual void OnSetupSimulation();
  /// RFI kind: 0 no RFI source, 1 a source, 2 a dependent source, 3 a
  /// transparent block. Sources override it for the host's RF modes.
  virtual int32_t RFIKind();

  // --- helpers for blocks ---
  void ReportWarning(const char* text, int32_t code = 0);
  void ReportWarningF(const char* format, ...)
      __attribute__((format(printf, 2, 3)));
  void ReportError(const char* text);
  void ReportFatalError(const char* text);
  [[noreturn]] void ThrowError(const char* format, ...)
      __attribute__((format(printf, 2, 3)));
  /// Appends to the host's text window.
  void PrintText(const char* text);
  int32_t GetPassNumber();
  /// The element's name; the buffer is overwritten by the next call.
  const char* GetElementName();
  /// The host's block name of `kind` (1: identifier and display name); the
  /// buffer is overwritten by the next call.
  const char* GetBlockName(int32_t kind = 1);
  /// The data object of parameter `param` (-1: the element's own) queried
  /// for `iid`; *out carries a reference.
  bool GetParamDataFile(REFIID iid, void** out, int32_t param);
  /// The host names a data file as the value of parameter `param` (value
  /// kind 3), whether or not the file can be read.
  bool IsParamDataFile(int32_t param);
  /// The run's circuit description (no reference); throws when the host
  /// gives none.
  IKCktDescription* GetCktDescription();

  // pass services
  void AdvanceBlockOutputs();
  int32_t MinAvailableSamples();
  /// A feedback path leads from node `from` (an output) to node `to` (an
  /// input) of this block.
  bool AreNodesConnected(int32_t from, int32_t to);

  IKSysSimulatorModel* GetSimulatorModel() const { return m_simulator_model; }
  IKSysSimulator* GetSimulator() const { return m_simulator; }
  IKSysElement* GetElement() const { return m_element; }
  int32_t ParamCount() const { return m_nParams; }
  uint32_t ModelFlags() const { return m_modelFlags; }
  void SetModelFlags(uint32_t set, uint32_t clear = 0) {
    m_modelFlags = (m_modelFlags & ~clear) | set;
  }
  KSysModelMergeResolver& Resolver() { return m_resolver; }
  int32_t ModelVersion() const { return m_modelVersion; }
  const int32_t* HostContext() const { return m_hostContext; }

  double TimeStep() const { return m_timeStep; }
  double CenterFrequency() const { return m_centerFrequency; }
  int32_t IqChannel() const { return m_iqChannel; }
  double DownstreamTimeStep() const { return m_downstreamTimeStep; }
  double DownstreamCenterFrequency() const {
    return m_downstreamCenterFrequency;
  }
  int32_t DownstreamIqChannel() const { return m_downstreamIqChannel; }
  double InputSamplesPerSymbol() const { return m_inputSamplesPerSymbol; }
  KInputSysNode* TimingInput() const { return m_timingInput; }
  KOutputSysNode* LastOutput() const { return m_lastOutput; }
  int32_t NumInputs() const { return static_cast<int32_t>(m_inputs.size()); }
  int32_t NumOutputs() const { return static_cast<int32_t>(m_outputs.size()); }
  int32_t NumNodes() const { return static_cast<int32_t>(m_nodes.size()); }
  /// Nodes by their index among all nodes, inputs or outputs (null for a
  /// gap or an index out of range); valid after set-up.
  KBaseSysNode* NodeByIndex(int32_t i) const;
  KInputSysNode* InputByIndex(int32_t i) const;
  KOutputSysNode* OutputByIndex(int32_t i) const;

 protected:
  void SetTimeStep(double t) { m_timeStep = t; }
  void SetCenterFrequency(double f) { m_centerFrequency = f; }
  void SetIqChannel(int32_t c) { m_iqChannel = c; }
  void SetDownstreamTimeStep(double t) { m_downstreamTimeStep = t; }
  void SetDownstreamCenterFrequency(double f) {
    m_downstreamCenterFrequency = f;
  }

 private:
  template <class F>
  HRESULT Barrier(const char* phrase, F&& body);
  void HandleFatal(const char* text, const char* phrase);
  /// Sends a message through the element's message interface; true when
  /// the host handled it.
  bool SendMessage(int32_t kind, int32_t code, const std::wstring& text);
  void ShowBox(const char* caption, const char* bodyFormat, uint32_t style);
  std::string ClassName() const;
  void ResetHostContext();
  void BindNodes();
  void MarkRFNodes(bool backward);
  bool IsRFNode(const KBaseSysNode* node) const;
  bool IsRFCapable(const KBaseSysNode* node) const;
  void CollectRFNodeIndices();
  /// Mode-2 preparation: joins the link objects of RF inputs and outputs.
  void JoinRFLinks(bool backward);
  /// Runs an RF member under the barrier: false gives `failure`.
  template <class F>
  HRESULT RFCall(const char* phrase, HRESULT failure, F&& member);
  /// Steps of DoBackward after the merge, with `hook` between the
  /// bookkeeping and the write.
  bool FinishBackward(KPropertySet& set,
                      bool (KSystemModel::*hook)(KPropertySet&));
  IKSysParameter* Param(int32_t param);
  /// Sweep index of `p` at the current host position.
  int32_t SweepIndex(IKSysParameter* p);
  /// Values of `param` at the current sweep point.
  int32_t ValueCount(IKSysParameter* p);
  /// The parameter's table from its data file; false when it has none.
  bool ReadTableColumns(int32_t param, std::vector<std::vector<double>>& cols,
                        int32_t& rows);
  void RequireSimulatorModel();

  IKSysSimulatorModel* m_simulator_model = nullptr;
  IKSysSimulator* m_simulator = nullptr;
  int32_t m_hostContext[2] = {0, 0};
  std::vector<IKSysParameter*> m_parameters;
  int32_t m_nParams = 0;
  int32_t m_refCount = 0;
  IKSysElement* m_element = nullptr;
  KSysModelMergeResolver m_resolver;
  uint32_t m_modelFlags = 0x500;
  double m_timeStep;
  double m_centerFrequency;
  int32_t m_iqChannel;
  double m_downstreamTimeStep;
  double m_downstreamCenterFrequency;
  int32_t m_downstreamIqChannel;
  KInputSysNode* m_timingInput = nullptr;
  KOutputSysNode* m_lastOutput = nullptr;
  std::vector<KBaseSysNode*> m_nodes;
  std::vector<KInputSysNode*> m_inputs;
  std::vector<KOutputSysNode*> m_outputs;
  int32_t m_smpRateParam = -1;
  double m_inputSamplesPerSymbol;
  int32_t m_modelVersion = 0;
  uint32_t m_warningsGiven = 0;
  std::vector<int32_t> m_rfNodeIndices;
  std::vector<int32_t> m_rfSourceNodeIndices;
  std::unique_ptr<ComplexMatrix> m_yMatrixCache;
  std::unique_ptr<ComplexMatrix> m_transparentY;
  std::string m_elementNameBuffer;
  std::string m_blockNameBuffer;
};
