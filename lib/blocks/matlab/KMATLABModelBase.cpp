//===- KMATLABModelBase.cpp - The base of the MATLAB blocks ---------------===//
#include "blocks/matlab/KMATLABModelBase.h"

#include <cmath>
#include <complex>
#include <cstdio>
#include <cwctype>

#include "matlab/MatlabCommand.h"
#include "model/KPropertySet.h"
#include "model/ModelError.h"
#include "model/PropertyNames.h"
#include "model/SignalMeasure.h"
#include "model/TextWiden.h"
#include "util/StringUtil.h"
#include "zol/IKSysSimulator.h"
#include "zol/platform/text.h"

namespace zol::blocks {

namespace {
// DataType() codes that this file compares against. Digital outputs get special treatment under
// SSYMSCL, and a complex sample takes two doubles in the pass buffers where other types take one.
constexpr int32_t kDigital = 2;
constexpr int32_t kComplex = 3;
// Size of the folder buffer in characters, not bytes, as it is handed to GetDataFilePath together
// with the buffer.
constexpr int32_t kMaxPathChars = 520;
constexpr int32_t kSampleRateScaleIgnored = 1;

// Counts MATLAB blocks constructed in this process; names their
// assignable parameters apart.
uint32_t s_instanceCount = 0;

bool IsDefinedReal(double v) { return v != zol::model::kUndefined; }
}  // namespace

// The post-increment gives the first block number 0. The count is not lowered when a block goes
// away, so a later block does not take over the variable names of an earlier one.
KMATLABModelBase::KMATLABModelBase(const char* sourceName)
    : KSysSourceModel(sourceName), m_instance(s_instanceCount++) {}

KMATLABModelBase::~KMATLABModelBase() = default;

// Counts the entries before the terminating 0, so a list without that 0 would be read past its
// end. The result sizes the `used` flags, which keeps PutAssignable off the terminator.
int32_t KMATLABModelBase::NumAssignable() const {
  int32_t n = 0;
  for (const int32_t* p = AssignableParams(); *p; ++p) ++n;
  return n;
}

// --- propagation ---

bool KMATLABModelBase::ForwardStep() {
  // The node lists must be filled before ValidateAndScale and SetSourceRates index them, and the
  // scales and rates must be set before WriteOutputs. False comes back both when the inputs do not
  // merge and when a step raises RatePending; other errors pass through to the caller.
  try {
    KPropertySet set;
    if (!MergeInputs(set, Resolver())) return false;
    FillNodeLists();
    ValidateAndScale(set);
    if (RoleParam(kSmpFrq)) SetSourceRates();
    WriteOutputs(set);
    return true;
  } catch (const RatePending&) {
    return false;
  }
}

// Gives each output its SMPFRQ rate. One value serves all outputs and otherwise the count must
// match: with three outputs {1e9} sets 1e9 three times, while {1e9,2e9} raises the error. An empty
// table or an undefined first element leaves all the rates undefined.
void KMATLABModelBase::SetSourceRates() {
  const size_t outputs = m_outputNodes.size();
  std::vector<double> rates;
  GetParamTable(RoleParam(kSmpFrq), rates);
  std::vector<double> perOutput(outputs, zol::model::kUndefined);
  if (!rates.empty() && IsDefinedReal(rates[0])) {
    if (rates.size() != 1 && rates.size() != outputs)
      ThrowError("SMPFRQ must either contain 1 or %d elements",
                 static_cast<int>(outputs));
    for (size_t i = 0; i < outputs; ++i)
      perOutput[i] = rates.size() == 1 ? rates[0] : rates[i];
  }
  // Keeps one time step slot per output even if BackwardStep has not filled the list for the
  // present number of outputs.
  if (m_requestedTimeSteps.size() != outputs)
    m_requestedTimeSteps.assign(outputs, zol::model::kUndefined);
  for (size_t i = 0; i < outputs; ++i) {
    double rate = perOutput[i];
    // A rate of 0 means the same as no rate given.
    if (rate == 0.0) rate = zol::model::kUndefined;
    if (!SetSourceRate(*m_outputNodes[i], rate, false, nullptr,
                       zol::model::kUndefined))
      ThrowError("Could not determine sampling frequency to use");
  }
}

bool KMATLABModelBase::BackwardStep() {
  if (!KSysSourceModel::BackwardStep()) return false;
  // Only a block without inputs asks its outputs for the time steps wanted downstream. The list is
  // rebuilt from empty in output order, so repeated steps do not make it grow.
  if (m_inputNodes.empty()) {
    m_requestedTimeSteps.clear();
    for (KBaseOutputFIFO* out : m_outputNodes)
      m_requestedTimeSteps.push_back(DownstreamTimeStep(*out));
  }
  return true;
}

// Returns quietly when the count fits, or when it is 1 and `orOne` allows that; otherwise it
// raises an error worded for one or for several elements.
void KMATLABModelBase::CheckCount(const char* name, size_t count,
                                  size_t expected, bool orOne) {
  if (count == expected || (orOne && count == 1)) return;
  if (expected == 1) ThrowError("%s must contain one element", name);
  ThrowError("%s must contain %d elements", name, static_cast<int>(expected));
}

// Checks the table parameters and sets the outputs' scales. A role whose index is 0 is skipped,
// since the block has no such parameter. The SSYMSCL part reads the samples per symbol from `set`
// and the SMPSYM part removes that property, so these two must stay in this order.
void KMATLABModelBase::ValidateAndScale(KPropertySet& set) {
  const size_t inputs = m_inputNodes.size();
  const size_t outputs = m_outputNodes.size();
  for (Role role : {kInRows, kInCols}) {
    if (!RoleParam(role)) continue;
    const char* name = role == kInRows ? "INROWS" : "INCOLS";
    std::vector<int32_t> v;
    GetParamIntTable(RoleParam(role), v);
    CheckCount(name, v.size(), inputs, false);
    for (size_t i = 0; i < inputs; ++i) {
      // An unconnected input still needs its element in the table, but the value is not checked:
      // {1,0,1,1} passes when the second input is unconnected and fails when it is connected.
      if (!m_inputNodes[i]->IsConnected() || v[i] > 0) continue;
      if (inputs == 1) ThrowError("%s must be > 0", name);
      ThrowError("All elements of %s must be > 0", name);
    }
  }
  if (RoleParam(kSFrqScl)) {
    std::vector<double> v;
    GetParamTable(RoleParam(kSFrqScl), v);
    if (v.size() != outputs) {
      if (outputs == 1) ThrowError("SFRQSCL must contain 1 element");
      ThrowError("SFRQSCL must contain %d elements", static_cast<int>(outputs));
    }
    for (size_t i = 0; i < outputs; ++i) {
      if (!zol::model::IsAboveZero(v[i])) {
        if (outputs == 1) ThrowError("SFRQSCL must be > 0.0");
        ThrowError("All elements of SFRQSCL must be > 0.0");
      }
      m_outputNodes[i]->SetTimeScale(v[i]);
    }
  }
  if (RoleParam(kSSymScl)) {
    std::vector<double> v;
    GetParamTable(RoleParam(kSSymScl), v);
    if (v.size() != outputs) {
      if (outputs == 1) ThrowError("SSYMSCL must contain 1 element");
      ThrowError("SSYMSCL must contain %d elements", static_cast<int>(outputs));
    }
    int32_t s = 1;
    // A missing or non-positive count becomes 1, so the divisions by `s` below are always defined.
    if (!GetIntValue(set, zol::prop::kSmpSym, s) || s < 1) s = 1;
    for (size_t i = 0; i < outputs; ++i) {
      double e = v[i];
      if (!zol::model::IsAboveZero(e)) {
        if (outputs == 1) ThrowError("SSYMSCL must be > 0.0");
        ThrowError("All elements of SSYMSCL must be > 0.0");
      }
      const bool digital = m_outputNodes[i]->DataType() == kDigital;
      // A scale of 1 on a digital output means one sample per symbol. With s = 8, e becomes 0.125
      // and the sample rate scale set below is 8. For other outputs 1 stays 1.
      if (zol::util::ApproxEqual(e, 1.0)) {
        e = digital ? 1.0 / s : 1.0;
      } else if (digital && !zol::util::ApproxEqual(e, 1.0 / s)) {
        if (outputs == 1)
          ReportWarning(
              "Samples per symbol not used for digital output, ignoring "
              "SSYMSCL",
              kSampleRateScaleIgnored);
        else
          ReportWarningF(
              "Samples per symbol not used for digital output, ignoring "
              "SSYMSCL[%d]",
              static_cast<int>(i));
        // (ReportWarningF reports without a code; the one-element form
        // above carries it.)
        e = 1.0 / s;
      }
      // The output takes the reciprocal: an SSYMSCL of 2 on an analog output sets a sample rate
      // scale of 0.5.
      m_outputNodes[i]->SetSampleRateScale(1.0 / e);
    }
  }
  if (RoleParam(kSmpSym)) {
    std::vector<double> given;
    GetParamTable(RoleParam(kSmpSym), given);
    std::vector<int32_t> v;
    // Without a usable first element the system option _SMPSYM supplies a single value for all
    // outputs, or 1 if that option cannot be read either.
    if (given.empty() || !IsDefinedReal(given[0])) {
      double option = 1.0;
      if (!GetSystemOption("_SMPSYM", option)) option = 1.0;
      v.push_back(static_cast<int32_t>(std::round(option)));
    } else {
      // Rounding comes before the range check, so 2.5 becomes 3, and 0.4 becomes 0 and is refused
      // below.
      for (double g : given) v.push_back(static_cast<int32_t>(std::round(g)));
    }
    if (v.size() != 1 && v.size() != outputs)
      ThrowError("SMPSYM must contain either 1 or %d elements",
                 static_cast<int>(outputs));
    for (int32_t e : v)
      if (e < 1) {
        if (v.size() == 1) ThrowError("SMPSYM must be >= 1");
        ThrowError("All elements of SMPSYM must be >= 1");
      }
    // The merged value is taken out of the set before each output gets its own, so WriteOutputs,
    // which runs later with the same set, no longer finds the inputs' value in it.
    set.Remove(zol::prop::kSmpSym);
    for (size_t i = 0; i < outputs; ++i)
      SetIntegerProperty(*m_outputNodes[i], zol::prop::kSmpSym,
                         v.size() == 1 ? v[0] : v[i]);
  }
}

// --- sweep start ---

void KMATLABModelBase::ReadCommands(std::wstring& load, std::wstring& run,
                                    std::wstring& end) {
  // These three roles are used without the test for index 0 that the optional ones get, so a
  // block's role map has to supply them.
  load = zol::model::Widen(GetParamString(RoleParam(kLoadCmd)));
  run = zol::model::Widen(GetParamString(RoleParam(kRunCmd)));
  end = zol::model::Widen(GetParamString(RoleParam(kEndCmd)));
}

// Prepares a sweep point, and the order matters. Substitution marks in `used` which assignable
// parameters the two commands name, so it precedes PutAssignable. The folder and the variables
// must be in place before LOADCMD runs, because the command may depend on both.
void KMATLABModelBase::OnInitParameters() {
  FillNodeLists();
  // The pairs are built anew at every sweep start; without clearing, each matrix would be listed
  // and served once more per sweep point.
  m_inputPairs.clear();
  m_outputPairs.clear();
  std::wstring load, run, end;
  ReadCommands(load, run, end);
  std::vector<bool> used(static_cast<size_t>(NumAssignable()), false);
  load = zol::matlab::SubstituteCommand(load, m_instance, used);
  // The same `used` flags go through both calls, so a parameter named in either command is put.
  run = zol::matlab::SubstituteCommand(run, m_instance, used);
  m_endCommand = end;
  if (!m_executer.Setup(run, 1, m_lastError))
    ThrowError("%s", m_lastError.c_str());
  RegisterMatrices();
  ChangeFolder();
  PutAssignable(used);
  const std::string result = m_executer.Run(load);
  if (result.rfind("???", 0) == 0)
    ThrowError("Executing LOADCMD: %s", result.c_str());
}

// Unconnected nodes are treated differently by direction. An input keeps a pair with a null matrix
// so that the pass can still empty it, while an output gets no pair at all. Names come from the
// node's position among all nodes, so unconnected ones do not shift the numbering of the others.
void KMATLABModelBase::RegisterMatrices() {
  const auto inputs = static_cast<int32_t>(m_inputNodes.size());
  const auto outputs = static_cast<int32_t>(m_outputNodes.size());
  std::vector<int32_t> rows, cols;
  if (RoleParam(kInRows)) GetParamIntTable(RoleParam(kInRows), rows);
  if (RoleParam(kInCols)) GetParamIntTable(RoleParam(kInCols), cols);
  for (int32_t i = 0; i < inputs; ++i) {
    KBaseInputFIFO* node = m_inputNodes[static_cast<size_t>(i)];
    if (!node->IsConnected()) {
      m_inputPairs.emplace_back(node, nullptr);
      continue;
    }
    // A block without the parameter gets 1. A table that is too short yields 0, which the check
    // below refuses, instead of being read past its end.
    const int32_t r =
        RoleParam(kInRows)
            ? (i < static_cast<int32_t>(rows.size()) ? rows[i] : 0)
            : 1;
    const int32_t c =
        RoleParam(kInCols)
            ? (i < static_cast<int32_t>(cols.size()) ? cols[i] : 0)
            : 1;
    if (r <= 0) ThrowError("All elements of INROWS must be > 0");
    if (c <= 0) ThrowError("All elements of INCOLS must be > 0");
    m_inputPairs.emplace_back(
        node, m_executer.AddInput(zol::matlab::InputName(i, inputs), L"base",
                                  node->DataType(), r, c));
  }
  for (int32_t j = 0; j < outputs; ++j) {
    KBaseOutputFIFO* node = m_outputNodes[static_cast<size_t>(j)];
    if (!node->IsConnected()) continue;
    m_outputPairs.emplace_back(
        node, m_executer.AddOutput(zol::matlab::OutputName(j, inputs, outputs),
                                   L"base", node->DataType()));
  }
}

// CURDIR 0 moves MATLAB to the project folder, 1 leaves its folder alone, and other values are an
// error. An absent parameter acts like 1.
void KMATLABModelBase::ChangeFolder() {
  if (!RoleParam(kCurDir)) return;
  const int32_t choice = GetParamInt(RoleParam(kCurDir), 0);
  if (choice == 1) return;  // Leave alone
  if (choice != 0) ThrowError("CURDIR parameter invalid");
  IKCktDescription* ckt = GetCktDescription();
  if (!ckt) ThrowError("KSystemModel::GetCktDescription() failed!");
  wchar_t folder[kMaxPathChars];
  if (FAILED(ckt->GetDataFilePath(L"$PRJ\\.", folder, kMaxPathChars)))
    ThrowError("IKCktDescription::GetDataFilePath() failed!");
  // Quotes in the folder name are doubled, as a MATLAB text literal needs.
  std::wstring quoted;
  for (const wchar_t* p = folder; *p; ++p) {
    quoted += *p;
    if (*p == L'\'') quoted += L'\'';
  }
  // A folder D:\it's is sent as cd 'D:\it''s'; so the quote does not end the literal early.
  const std::string result = m_executer.Run(L"cd '" + quoted + L"';");
  if (result.rfind("???", 0) == 0)
    ThrowError("Executing LOADCMD: %s", result.c_str());
}

// Position k in `used` belongs to params[k], while the variable name takes the 1-based number k +
// 1. Parameters that neither LOADCMD nor RUNCMD names are not evaluated or sent.
void KMATLABModelBase::PutAssignable(const std::vector<bool>& used) {
  const int32_t* params = AssignableParams();
  for (size_t k = 0; k < used.size(); ++k) {
    if (!used[k]) continue;
    std::vector<std::complex<double>> values;
    GetParamComplexTable(params[k], values);
    bool real = true;
    // One nonzero imaginary part makes the whole row complex; an empty table counts as real.
    for (const auto& v : values) real = real && v.imag() == 0.0;
    const std::wstring name =
        zol::matlab::AssignableName(m_instance, static_cast<int32_t>(k + 1));
    if (real) {
      std::vector<double> re;
      for (const auto& v : values) re.push_back(v.real());
      m_executer.PutRealRow(name, re);
    } else {
      m_executer.PutComplexRow(name, values);
    }
  }
}

// --- passes ---

bool KMATLABModelBase::OnSimulationPass() {
  // Stays false for a source and for a block with no connected input. The loop below then runs
  // once per pass, since nothing would ever make it wait for samples.
  bool anyInputMatrix = false;
  for (const auto& [node, entry] : m_inputPairs)
    anyInputMatrix = anyInputMatrix || entry;
  do {
    // This check covers all connected inputs before any is read, so a short input leaves the
    // others' samples untouched for a later pass. With a 1 by 4 matrix and 10 samples waiting, the
    // commands run twice and 2 samples stay behind.
    for (const auto& [node, entry] : m_inputPairs)
      if (entry && node->AvailableCount() < entry->Count()) return true;
    for (const auto& [node, entry] : m_inputPairs) {
      if (!entry) {
        // Samples on an input without a matrix are dropped; otherwise they would pile up.
        node->DiscardInput();
        continue;
      }
      const int32_t width = entry->Type() == kComplex ? 2 : 1;
      m_samples.resize(static_cast<size_t>(entry->Count()) * width);
      node->Read(m_samples.data(), entry->Count());
      entry->Lock();
      const int32_t rows = entry->Rows(), cols = entry->Columns();
      const double* s = m_samples.data();
      // Samples fill the matrix row by row: six samples into 2 by 3 give the rows 1 2 3 and 4 5 6.
      for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < cols; ++c, s += width)
          entry->Write(r, c, {s[0], width == 2 ? s[1] : 0.0});
    }
    if (!m_executer.Execute(m_lastError))
      ThrowError("Executing RUNCMD: %s", m_lastError.c_str());
    for (const auto& [node, entry] : m_outputPairs) {
      entry->Lock();
      // The size is read after the command has run, so the result decides how many samples go out:
      // a 2 by 3 matrix writes six, row by row.
      const int32_t rows = entry->Rows(), cols = entry->Columns();
      const int32_t width = node->DataType() == kComplex ? 2 : 1;
      m_samples.resize(static_cast<size_t>(rows) * cols * width);
      double* s = m_samples.data();
      for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < cols; ++c, s += width) {
          const std::complex<double> v = entry->Read(r, c);
          s[0] = v.real();
          if (width == 2) {
            // Only real and digital connections reach this test, as a complex one has already
            // stored both parts.
            s[1] = v.imag();
          } else if (const std::complex<double> got = entry->ReadReturned(r, c);
                     got.imag() != 0.0) {
            // RefuseComplexResult does not return, so the matrix has to be unlocked before the
            // call. The element number is 0-based and counts along rows: row 1, column 0 of a 2 by
            // 3 matrix is 3, shown as element 4.
            entry->Unlock();
            RefuseComplexResult(*entry, r * cols + c, got);
          }
        }
      entry->Unlock();
      node->Write(m_samples.data(), rows * cols);
    }
  } while (anyInputMatrix);
  return true;
}

void KMATLABModelBase::RefuseComplexResult(KMATLABMatrixEntry& entry,
                                           int32_t element,
                                           std::complex<double> value) {
  // Dropping the imaginary part would change the data without a word.
  const std::string name = zol::platform::ToUtf8(entry.Name());
  ThrowError(
      "MATLAB variable %s is complex (element %d is %.15g%+.15gi), but its "
      "output connection is not: the imaginary part would be lost. Make the "
      "connection complex, or take real() of the result in the command.",
      name.c_str(), element + 1, value.real(), value.imag());
}

void KMATLABModelBase::OnCleanup() {
  // Without a MATLAB client there is nothing to run ENDCMD on, and it is skipped.
  if (!m_endCommand.empty() && m_executer.Client()) {
    const std::wstring command = m_endCommand;
    // Cleared before the command runs, so a second cleanup does not repeat it even if this one
    // ends in an error.
    m_endCommand.clear();
    const std::string result = m_executer.Run(command);
    if (result.rfind("???", 0) == 0)
      ThrowError("Executing ENDCMD: %s", result.c_str());
  }
  KSysSourceModel::OnCleanup();
}

}  // namespace zol::blocks
