//===- KPropPage_FILE_SNK.cpp - The file capture property page ------------===//
#include "pages/KPropPage_FILE_SNK.h"

#include <cstdio>

#include "units/Units.h"
#include "util/PathUtil.h"
#include "util/StringUtil.h"
#include "zol/platform/module.h"
#include "zol/platform/text.h"

namespace zol::pages {

using platform::ControlKind;
using platform::Dialog;
using platform::Notification;

namespace {

// Edits the file capture parameters through one buffer per FileCaptureRole. Bind obtains the
// buffers, ShowValues fills the controls from their text, and OnCommand writes an edit to its
// buffer at once and then marks the page changed. The buffers are therefore the state the methods
// share: the column grid is parsed from them again whenever it is redrawn, so a write must come
// before the redraw. The signal format imposes a fixed column layout and locks most of the grid.
// OnApply has only the column units left to correct.
constexpr int kWidth = 369, kHeight = 250;

const char* const kFormatTexts[] = {"Text Data File", "Text Data File, V5.53",
                                    "Quellmark Signal File"};
const char* const kTreeExistsTexts[] = {"Replace", "Append", "Create new file"};
const char* const kDiskExistsTexts[] = {"Replace", "Archive and replace",
                                        "Safe archive and replace"};
const char* const kTimeTypeTexts[] = {"Time", "Samples", "Symbols"};
const char* const kTypeTexts[] = {
    "None",      "Time",          "Samples, base 0", "Samples, base 1",
    "I (real)",  "Q (imaginary)", "Magnitude",       "Phase",
    "Power, dB", "Power, W"};
const char* const kStyleTexts[] = {"General", "Scientific", "Engineering",
                                   "Fixed"};

/// A tag list: its role, control, label and entries.
struct TagList {
  FileCaptureRole role;
  int id;
  const char* label;
  // The position of a text is the value stored in the parameter: ShowValues adds each entry with
  // its index as data, so reordering the texts changes what a stored number means.
  std::vector<const char*> texts;
};
const TagList kTagLists[] = {
    {kRoleSMPFRQT,
     KPropPage_FILE_SNK::kSamplingRateTag,
     "Sampling rate:",
     {"None", "Sampling frequency", "Time step"}},
    {kRoleCTRFRQT,
     KPropPage_FILE_SNK::kCenterFrequencyTag,
     "Center frequency:",
     {"None", "Center frequency", "Measurement frequency"}},
    {kRoleSMPSYMT,
     KPropPage_FILE_SNK::kSamplesPerSymbolTag,
     "Samples/symbol:",
     {"None", "Samples per symbol"}},
    {kRoleZ0T, KPropPage_FILE_SNK::kZ0Tag, "Z0:", {"None", "Z0"}},
    {kRoleTIMET,
     KPropPage_FILE_SNK::kStartTimeTag,
     "Start time:",
     {"None", "Start time"}},
};

/// Column roles of the grid, their control bases and the value a new
/// vector entry gets.
struct ColumnList {
  FileCaptureRole role;
  int base;
  int32_t fill;
};
const ColumnList kColumnLists[] = {
    {kRoleCOLTYP, KPropPage_FILE_SNK::kColumnType, 0},
    {kRoleCOLUNITS, KPropPage_FILE_SNK::kColumnUnits, -1},
    {kRoleCOLFMT, KPropPage_FILE_SNK::kColumnFormat, 0},
    {kRoleCOLDIG, KPropPage_FILE_SNK::kColumnDigits, 0},
    {kRoleCOLNODE, KPropPage_FILE_SNK::kColumnNode, 1},
};

std::wstring W(const std::string& s) { return platform::FromUtf8(s); }

std::string NumberText(double v) {
  char buf[64];
  // Fifteen significant digits hide binary rounding noise after a unit conversion, so 0.1 prints
  // as 0.1.
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

/// The unit type (of the units module) of a column type's values.
units::UnitType ColumnUnitType(int32_t type) {
  switch (type) {
    case 1:
      return units::UT_Time;
    case 7:
      return units::UT_Angle;
    case 8:
      return units::UT_PowerLog;
    case 9:
      return units::UT_Power;
    default:
      return units::UT_Scalar;
  }
}

/// The unit choices of a column type: first code and count.
void UnitRange(int32_t type, int32_t& first, int32_t& count) {
  switch (type) {
    case 1:
    case 4:
    case 5:
    case 6:
    case 9:
      first = 1, count = 10;
      break;
    case 7:
      first = 18, count = 2;
      break;
    case 8:
      first = 20, count = 2;
      break;
    default:
      first = 6, count = 1;
  }
}

/// The name a units list shows for `mult`: the unit module's name, else
/// the plain prefix ("cs" for centiseconds, "none" for no scaling).
std::string UnitLabel(units::UnitType type, int32_t mult) {
  std::string name = units::UnitName(type, static_cast<units::UnitMult>(mult));
  if (!name.empty()) return name;
  static const char* const kPrefixes[] = {"f",    "p", "n", "u", "m", "c",
                                          "none", "k", "M", "G", "T"};
  if (type == units::UT_Time && mult == 5) return "cs";
  if (type == units::UT_Time && mult == 6) return "s";
  return mult >= 0 && mult <= 10 ? kPrefixes[mult] : "";
}

}  // namespace

KPropPage_FILE_SNK::KPropPage_FILE_SNK(const int32_t* paramMap, int inputs)
    : KPropertyPageBase("File Capture", kWidth, kHeight),
      m_paramMap(paramMap),
      m_inputs(inputs) {}

void KPropPage_FILE_SNK::BuildDialog(Dialog& d) {
  // Static texts and group boxes take consecutive ids from this counter, so the ids depend on the
  // order of the calls below.
  int label = kLabels;
  auto Label = [&](int x, int y, int w, const char* text) {
    d.Add(ControlKind::Label, label++, {x, y, w, 8}, W(text));
  };
  d.Add(ControlKind::RadioButton, kWriteToTree, {7, 6, 130, 10},
        L"Write data file to project tree")
      .group = 1;
  d.Add(ControlKind::RadioButton, kWriteToDisk, {145, 6, 120, 10},
        L"Write data file to disk")
      .group = 1;
  Label(7, 23, 40, "File name:");
  d.Add(ControlKind::Edit, kFileName, {52, 21, 252, 12});
  d.Add(ControlKind::Button, kBrowse, {310, 20, 52, 14}, L"Browse...");
  Label(7, 40, 44, "File format:");
  d.Add(ControlKind::DropList, kFormat, {52, 38, 122, 60});
  Label(184, 40, 70, "Action if file exists:");
  d.Add(ControlKind::DropList, kExists, {256, 38, 106, 60});

  d.Add(ControlKind::GroupBox, label++, {7, 56, 172, 78}, L"Data Capture");
  Label(14, 71, 34, "Start:");
  d.Add(ControlKind::Edit, kStart, {52, 69, 58, 12});
  Label(14, 87, 34, "Duration:");
  d.Add(ControlKind::Edit, kDuration, {52, 85, 58, 12});
  d.Add(ControlKind::DropList, kTimeType, {114, 69, 60, 60});
  d.Add(ControlKind::CheckBox, kSignalDelay, {14, 103, 150, 10},
        L"Start after signal delay");
  d.Add(ControlKind::CheckBox, kStopSim, {14, 117, 150, 10},
        L"Stop sim after data capture");

  d.Add(ControlKind::GroupBox, label++, {186, 56, 176, 78},
        L"Information to Include");
  int y = 67;
  for (const TagList& t : kTagLists) {
    Label(193, y + 2, 64, t.label);
    d.Add(ControlKind::DropList, t.id, {258, y, 98, 60});
    y += 13;
  }

  d.Add(ControlKind::GroupBox, label++, {7, 138, 355, 106}, L"Columns");
  Label(24, 149, 70, "Type");
  Label(104, 149, 50, "Units");
  Label(160, 149, 56, "Format");
  Label(220, 149, 38, "Digits");
  d.Add(ControlKind::Label, kNodeHeading, {263, 149, 26, 8}, L"Node");
  Label(294, 149, 60, "Name");
  // Each grid control has the id of its column base plus the row, which OnCommand takes apart
  // again to find the column and row.
  for (int k = 0; k < kRows; ++k) {
    int ry = 160 + 16 * k;
    Label(12, ry + 2, 10, (std::to_string(k + 1) + ":").c_str());
    d.Add(ControlKind::DropList, kColumnType + k, {24, ry, 76, 120});
    d.Add(ControlKind::DropList, kColumnUnits + k, {104, ry, 52, 120});
    d.Add(ControlKind::DropList, kColumnFormat + k, {160, ry, 56, 60});
    d.Add(ControlKind::DropList, kColumnDigits + k, {220, ry, 39, 120});
    d.Add(ControlKind::DropList, kColumnNode + k, {263, ry, 27, 60});
    d.Add(ControlKind::Edit, kColumnName + k, {294, ry, 62, 12});
  }
}

bool KPropPage_FILE_SNK::Bind(IKElementParamBuffers* buffers) {
  m_paramBuffers = buffers;
  // The reference taken here is given back in Unbind.
  m_paramBuffers->AddRef();
  if (buffers->GetUnitMultiplier(8, &m_timeMultiplier) != S_OK)
    m_timeMultiplier = 6;
  // WRTOPT first: the other roles' texts depend on it.
  std::vector<FileCaptureRole> order = {kRoleWRTOPT};
  // WRTOPT is the last role of the enum, so stopping before it covers all the others exactly once.
  for (int r = 0; r < kRoleWRTOPT; ++r)
    order.push_back(static_cast<FileCaptureRole>(r));
  for (FileCaptureRole r : order) {
    if (m_paramMap[r] <= 0) continue;
    m_buffers[r] =
        ObtainBuffer(buffers, m_paramMap[r], kFileCaptureRoleNames[r], *this);
    if (!m_buffers[r]) return false;
  }
  m_exists = Value(kRoleEXISTS, 1);
  m_lastFormat = Value(kRoleFORMAT, 0);
  return true;
}

void KPropPage_FILE_SNK::Unbind() {
  for (IKParamBuffer*& b : m_buffers) ReleaseBuffer(b);
  if (m_paramBuffers) m_paramBuffers->Release();
  m_paramBuffers = nullptr;
}

std::string KPropPage_FILE_SNK::Text(FileCaptureRole r) const {
  return ReadText(m_buffers[r]);
}

void KPropPage_FILE_SNK::Write(FileCaptureRole r, const std::string& text) {
  WriteText(m_buffers[r], text);
}

int32_t KPropPage_FILE_SNK::Value(FileCaptureRole r, int32_t fallback) const {
  // The fallback stands in only for a role the block lacks; a parameter that exists goes through
  // ParseInt whatever its text is.
  if (!Has(r)) return fallback;
  return ParseInt(Text(r));
}

void KPropPage_FILE_SNK::WriteValue(FileCaptureRole r, int32_t value) {
  Write(r, IntText(value));
}

// Reloads the whole page from the buffers, both on opening and after Browse. Each list is filled
// before its value is selected, because the selection looks for an entry with matching data.
void KPropPage_FILE_SNK::ShowValues() {
  Dialog& d = *Window();
  // A block without WRTOPT counts as writing to disk, which selects the disk wording of the
  // file-exists list and allows browsing; both radio buttons are then disabled.
  int32_t wrt = Value(kRoleWRTOPT, 1);
  d.SetCheck(kWriteToTree, wrt == 0);
  d.SetCheck(kWriteToDisk, wrt == 1);
  d.Enable(kWriteToTree, Has(kRoleWRTOPT));
  d.Enable(kWriteToDisk, Has(kRoleWRTOPT));

  d.SetText(kFileName, W(Text(kRoleFILEN)));
  d.Enable(kFileName, Has(kRoleFILEN));
  d.Enable(kBrowse, Has(kRoleFILEN) && wrt == 1);

  d.ClearEntries(kFormat);
  // With more than one input the signal format, the third entry, is not offered.
  int formats = m_inputs > 1 ? 2 : 3;
  for (int i = 0; i < formats; ++i) d.AddEntry(kFormat, W(kFormatTexts[i]), i);
  d.SelectData(kFormat, Value(kRoleFORMAT, 0));
  d.Enable(kFormat, Has(kRoleFORMAT));

  FillExists(wrt);
  d.SelectData(kExists, m_exists);
  d.Enable(kExists, Has(kRoleEXISTS));

  d.ClearEntries(kTimeType);
  for (int i = 0; i < 3; ++i) {
    std::string text = kTimeTypeTexts[i];
    if (i == 0)
      text += " (" + UnitLabel(units::UT_Time, m_timeMultiplier) + ")";
    d.AddEntry(kTimeType, W(text), i);
  }
  d.SelectData(kTimeType, Value(kRoleTIMETYP, 1));
  d.Enable(kTimeType, Has(kRoleTIMETYP));
  // The time type has to be selected before this call, since TimeInProjectUnit reads the control
  // and not the parameter.
  ShowTimes();
  d.Enable(kStart, Has(kRoleSTART));
  d.Enable(kDuration, Has(kRoleDUR));

  d.SetCheck(kSignalDelay, Value(kRoleSIGDLY, 0) == 1);
  d.Enable(kSignalDelay, Has(kRoleSIGDLY));
  d.SetCheck(kStopSim, Value(kRoleSTOPSIM, 0) == 1);
  d.Enable(kStopSim, Has(kRoleSTOPSIM));

  for (const TagList& t : kTagLists) {
    d.ClearEntries(t.id);
    for (size_t i = 0; i < t.texts.size(); ++i)
      d.AddEntry(t.id, W(t.texts[i]), static_cast<intptr_t>(i));
    d.SelectData(t.id, Value(t.role, 0));
    d.Enable(t.id, Has(t.role));
  }

  for (int k = 0; k < kRows; ++k) {
    d.ClearEntries(kColumnType + k);
    for (int i = 0; i < 10; ++i)
      d.AddEntry(kColumnType + k, W(kTypeTexts[i]), i);
    d.ClearEntries(kColumnFormat + k);
    for (int i = 0; i < 4; ++i)
      d.AddEntry(kColumnFormat + k, W(kStyleTexts[i]), i);
    d.ClearEntries(kColumnDigits + k);
    // Data 0 means automatic, so a digit count is stored one higher: 3 digits is stored as 4, and
    // 0 digits as 1.
    d.AddEntry(kColumnDigits + k, L"Auto", 0);
    for (int i = 0; i <= 15; ++i)
      d.AddEntry(kColumnDigits + k, std::to_wstring(i), i + 1);
    d.ClearEntries(kColumnNode + k);
    for (int i = 1; i <= m_inputs; ++i)
      d.AddEntry(kColumnNode + k, std::to_wstring(i), i);
  }
  // A role the block lacks hides its column with the heading.
  for (const ColumnList& c : kColumnLists)
    for (int k = 0; k < kRows; ++k) d.Show(c.base + k, Has(c.role));
  for (int k = 0; k < kRows; ++k) d.Show(kColumnName + k, Has(kRoleCOLNAME));
  d.Show(kNodeHeading, Has(kRoleCOLNODE));

  ShowColumns();
  // Opening a page that is already in the signal format also writes the preset, replacing stored
  // column types, units and names that differ from it.
  if (Value(kRoleFORMAT, 0) == kSignalFormat) ApplySignalPreset();
}

void KPropPage_FILE_SNK::FillExists(int32_t writeOption) {
  Dialog& d = *Window();
  d.ClearEntries(kExists);
  // Both lists use the data 0 to 2, so the same stored value has another meaning per target: 1 is
  // "Append" in the project tree but "Archive and replace" on disk.
  const char* const* texts =
      writeOption == 1 ? kDiskExistsTexts : kTreeExistsTexts;
  for (int i = 0; i < 3; ++i) d.AddEntry(kExists, W(texts[i]), i);
}

bool KPropPage_FILE_SNK::TimeInProjectUnit() const {
  return Window()->SelectedData(kTimeType, Value(kRoleTIMETYP, 1)) == 0;
}

// Start and duration are stored in base units and only displayed in the project unit. With a
// factor of 0.001, a stored 0.002 shows as 2. Text that does not parse as a number, such as a
// variable name, appears unchanged, as do values counted in samples or symbols.
void KPropPage_FILE_SNK::ShowTimes() {
  Dialog& d = *Window();
  double factor = units::UnitFactor(
      units::UT_Time, static_cast<units::UnitMult>(m_timeMultiplier));
  for (auto [role, id] : {std::pair{kRoleSTART, int(kStart)},
                          std::pair{kRoleDUR, int(kDuration)}}) {
    std::string text = Text(role);
    double v = 0;
    if (TimeInProjectUnit() && factor > 0 && util::ParseDouble(text.c_str(), v))
      text = NumberText(v / factor);
    d.SetText(id, W(text));
  }
}

// The inverse of ShowTimes, with the same condition, so that what is displayed and what is stored
// stay in step: 2 typed under a factor of 0.001 is stored as 0.002. Text that is not a number is
// stored as typed, apart from trimming.
void KPropPage_FILE_SNK::WriteTime(FileCaptureRole r, int controlId) {
  std::string text = platform::ToUtf8(Window()->GetText(controlId));
  util::Trim(text);
  double v = 0;
  if (TimeInProjectUnit() && util::ParseDouble(text.c_str(), v))
    text = NumberText(units::ToBaseUnits(
        units::UT_Time, static_cast<units::UnitMult>(m_timeMultiplier), v));
  Write(r, text);
}

// Rebuilds the units list of one row for its column type and selects `units`. Only the control
// changes here; the parameter keeps its value. For type 8 the list holds 20 and 21, so a stored 5
// or -1 finds no entry and 20 is selected.
void KPropPage_FILE_SNK::FillUnits(int row, int32_t type, int32_t units) {
  Dialog& d = *Window();
  int id = kColumnUnits + row;
  d.ClearEntries(id);
  int32_t first = 0, count = 0;
  UnitRange(type, first, count);
  units::UnitType ut = ColumnUnitType(type);
  for (int32_t i = 0; i < count; ++i)
    d.AddEntry(id, W(UnitLabel(ut, first + i)), first + i);
  if (d.SelectData(id, units)) return;
  // No fitting entry: the units the capture uses instead.
  int32_t fallback = type == 7 ? 18 : type == 8 ? 20 : 6;
  d.SelectData(id, fallback);
}

// Redraws the grid from the parameters, so callers write their change first. The vectors may be
// shorter than the grid or differ in length; each row falls back on its own per column.
void KPropPage_FILE_SNK::ShowColumns() {
  Dialog& d = *Window();
  IntVector types = ParseIntVector(Text(kRoleCOLTYP));
  IntVector units = ParseIntVector(Text(kRoleCOLUNITS));
  IntVector styles = ParseIntVector(Text(kRoleCOLFMT));
  IntVector digits = ParseIntVector(Text(kRoleCOLDIG));
  IntVector nodes = ParseIntVector(Text(kRoleCOLNODE));
  std::vector<std::string> names = ParseNameList(Text(kRoleCOLNAME));
  // An entry left empty inside a vector is treated like one past its end.
  auto at = [](const IntVector& v, int k, int32_t fallback) {
    return k < static_cast<int>(v.values.size()) && v.values[k] != kEmptyInt
               ? v.values[k]
               : fallback;
  };
  for (int k = 0; k < kRows; ++k) {
    int32_t type = at(types, k, 0);
    d.SelectData(kColumnType + k, type);
    // The fallback -1 matches no unit code, which makes FillUnits choose the default of the type.
    FillUnits(k, type, at(units, k, -1));
    d.SelectData(kColumnFormat + k, at(styles, k, 0));
    d.SelectData(kColumnDigits + k, at(digits, k, 0));
    d.SelectData(kColumnNode + k, at(nodes, k, 1));
    d.SetText(kColumnName + k,
              W(k < static_cast<int>(names.size()) ? names[k] : ""));
  }
  // Runs after the loop because the digits lists are enabled according to the number formats just
  // selected.
  LockColumns(Value(kRoleFORMAT, 0) == kSignalFormat);
}

// In the signal format only the first two rows keep an editable number format and digit count,
// while the node stays selectable in all rows. Digits also need a number format other than
// "General", whose data is 0.
void KPropPage_FILE_SNK::LockColumns(bool signalFormat) {
  Dialog& d = *Window();
  for (int k = 0; k < kRows; ++k) {
    bool general = d.SelectedData(kColumnFormat + k, 0) == 0;
    bool free = !signalFormat;
    d.Enable(kColumnType + k, free);
    d.Enable(kColumnUnits + k, free);
    d.Enable(kColumnName + k, free);
    d.Enable(kColumnNode + k, true);
    d.Enable(kColumnFormat + k, free || k < 2);
    d.Enable(kColumnDigits + k, (free || k < 2) && !general);
  }
}

// Sets the columns of the signal format: power in dBW (type 8, units 21), phase in degrees (type
// 7, units 19) and three unused ones, with the names cleared. Nodes, number formats and digits are
// left as the user set them.
void KPropPage_FILE_SNK::ApplySignalPreset() {
  Write(kRoleCOLTYP, "{8,7,0,0,0}");
  Write(kRoleCOLUNITS, "{21,19,6,6,6}");
  Write(kRoleCOLNAME, NameListText({}));
  ShowColumns();
}

void KPropPage_FILE_SNK::SetColumnEntry(FileCaptureRole r, int row,
                                        int32_t value) {
  int32_t fill = 0;
  for (const ColumnList& c : kColumnLists)
    if (c.role == r) fill = c.fill;
  // Setting row 2 (zero-based) of a type vector {1} to 9 pads the gap first and gives {1,0,9}. In
  // COLUNITS the padding is -1, which OnApply later replaces by a unit that fits the type.
  IntVector v = ParseIntVector(Text(r));
  if (static_cast<int>(v.values.size()) < row + 1)
    v.values.resize(row + 1, fill);
  v.values[row] = value;
  Write(r, IntVectorText(v.values, v.items));
}

void KPropPage_FILE_SNK::SetColumnName(int row, const std::string& name) {
  std::vector<std::string> names = ParseNameList(Text(kRoleCOLNAME));
  // Rows skipped over get empty names, so the new name stays at its own row.
  if (static_cast<int>(names.size()) < row + 1) names.resize(row + 1);
  names[row] = name;
  Write(kRoleCOLNAME, NameListText(names));
}

// Handles one notification: the matching branch writes its parameter and falls through to
// SetChanged at the end. Branches that return early leave the page's changed state alone, so a new
// branch must return when it has written nothing.
void KPropPage_FILE_SNK::OnCommand(int id, Notification n) {
  if (!Bound()) return;
  Dialog& d = *Window();
  auto selected = [&] { return static_cast<int32_t>(d.SelectedData(id, 0)); };

  if ((id == kWriteToTree || id == kWriteToDisk) &&
      n == Notification::Clicked) {
    int32_t wrt = id == kWriteToDisk ? 1 : 0;
    WriteValue(kRoleWRTOPT, wrt);
    // The list is refilled with the other wording, which would lose the selection, so the position
    // is carried over. With nothing selected the position is negative and EXISTS is not written.
    int position = d.SelectedIndex(kExists);
    FillExists(wrt);
    d.SelectIndex(kExists, position);
    if (position >= 0) {
      m_exists = static_cast<int32_t>(d.SelectedData(kExists));
      WriteValue(kRoleEXISTS, m_exists);
    }
    d.Enable(kBrowse, Has(kRoleFILEN) && wrt == 1);
  } else if (id == kFileName && n == Notification::Changed) {
    // A Changed notification for a box not marked as modified would otherwise write FILEN again
    // and mark the page changed.
    if (!d.IsModified(id)) return;
    std::string text = platform::ToUtf8(d.GetText(id));
    util::EnsureQuoted(text);
    Write(kRoleFILEN, text);
  } else if (id == kBrowse && n == Notification::Clicked) {
    Browse();
    return;  // Browse marks the page changed only when the user confirms
  } else if ((id == kStart || id == kDuration) && n == Notification::Changed) {
    WriteTime(id == kStart ? kRoleSTART : kRoleDUR, id);
  } else if (id == kFormat && n == Notification::SelectionChanged) {
    int32_t format = selected();
    WriteValue(kRoleFORMAT, format);
    if (format == kSignalFormat)
      ApplySignalPreset();
    else if (m_lastFormat == kSignalFormat)
      ShowColumns();
    m_lastFormat = format;
  } else if (id == kExists && n == Notification::SelectionChanged) {
    m_exists = selected();
    WriteValue(kRoleEXISTS, m_exists);
  } else if (id == kTimeType && n == Notification::SelectionChanged) {
    WriteValue(kRoleTIMETYP, selected());
    // The stored times are not converted, only displayed anew: with a factor of 0.001, a stored
    // 0.002 reads 2 under "Time" and 0.002 under "Samples".
    ShowTimes();
  } else if ((id == kSignalDelay || id == kStopSim) &&
             n == Notification::Clicked) {
    WriteValue(id == kSignalDelay ? kRoleSIGDLY : kRoleSTOPSIM,
               d.IsChecked(id) ? 1 : 0);
  } else if (id >= kColumnType && id < kColumnType + 60) {
    // Relies on the six grid columns having bases ten apart, starting at kColumnType. An id of
    // kColumnType + 23 gives base kColumnType + 20 and row 3.
    int base = id - (id - kColumnType) % 10, row = (id - kColumnType) % 10;
    if (row >= kRows) return;
    if (base == kColumnName) {
      if (n != Notification::Changed) return;
      SetColumnName(row, platform::ToUtf8(d.GetText(id)));
    } else {
      if (n != Notification::SelectionChanged) return;
      for (const ColumnList& c : kColumnLists)
        if (c.base == base) SetColumnEntry(c.role, row, selected());
      // A new type brings another range of units, so the row's units list has to be rebuilt.
      if (base == kColumnType) ShowColumns();
      // The same rule as in LockColumns, applied to the one row whose number format changed.
      if (base == kColumnFormat)
        d.Enable(kColumnDigits + row,
                 selected() != 0 &&
                     (row < 2 || Value(kRoleFORMAT, 0) != kSignalFormat));
    }
  } else {
    // The remaining ids are either tag lists or controls without a parameter; the latter must not
    // mark the page changed.
    bool tag = false;
    for (const TagList& t : kTagLists)
      if (t.id == id && n == Notification::SelectionChanged) {
        WriteValue(t.role, selected());
        tag = true;
      }
    if (!tag) return;
  }
  SetChanged(true);
}

void KPropPage_FILE_SNK::Browse() {
  Dialog& d = *Window();
  std::string name = Unquoted(Text(kRoleFILEN));
  // With no FORMAT parameter, -1 leads to the first filter and the TXT extension.
  int32_t format = Has(kRoleFORMAT) ? Value(kRoleFORMAT, 0) : -1;

  platform::SaveFileRequest request;
  request.title = L"FILE_SNK Output File Name";
  request.filters = {{L"Text data files (*.txt)", L"*.txt"},
                     {L"Text data files V5.5 (*.txt)", L"*.txt"},
                     {L"QLM signal files (*.sig)", L"*.sig"}};
  // A block with several inputs cannot write the signal format.
  if (m_inputs > 1) request.filters.pop_back();
  int filters = static_cast<int>(request.filters.size());
  // Filter indices start at 1 and formats at 0, so format 1 selects filter 2. If several inputs
  // removed the signal filter, a stored format 2 falls back to filter 1.
  request.filterIndex = format >= 0 && format < filters ? format + 1 : 1;
  std::string folder;
  bool hasFolder = util::GetDefaultFolder(folder);
  if (hasFolder) request.initialFolder = W(folder);
  request.defaultExtension = format == kSignalFormat ? L"SIG" : L"TXT";
  request.fileName = W(name);
  request.maxFileName = 1024;
  request.flags = platform::kPathMustExist | platform::kHideReadOnly |
                  platform::kNoChangeDir;

  // The working folder is put back before the result is examined, so a cancelled dialog restores
  // it too.
  std::string workingFolder = platform::CurrentFolder();
  bool chosen = d.GetSaveFileName(request);
  platform::SetCurrentFolder(workingFolder);
  if (!chosen) return;

  std::string path = platform::ToUtf8(request.fileName);
  // The path is made relative before it is quoted, so the quotes enclose the final text.
  if (hasFolder) util::MakeRelative(path, folder);
  util::EnsureQuoted(path);
  Write(kRoleFILEN, path);
  // The filter picked in the dialog also decides the format: filter 3 writes format 2. Updating
  // m_lastFormat lets the next change in the format list know which format it is leaving.
  if (Has(kRoleFORMAT) && request.filterIndex >= 1 &&
      request.filterIndex <= filters) {
    WriteValue(kRoleFORMAT, request.filterIndex - 1);
    m_lastFormat = request.filterIndex - 1;
  }
  // Redraws everything, since the format may have changed; for the signal format this also applies
  // the column preset.
  ShowValues();
  SetChanged(true);
}

// The other parameters were written as they were edited, so only units that do not fit their
// column type are left to correct. A column changed to type 8 whose units are still 5 gets 20.
HRESULT KPropPage_FILE_SNK::OnApply() {
  if (!Has(kRoleCOLUNITS) || !Has(kRoleCOLTYP)) return S_OK;
  IntVector types = ParseIntVector(Text(kRoleCOLTYP));
  IntVector units = ParseIntVector(Text(kRoleCOLUNITS));
  bool corrected = false;
  for (int k = 0; k < kRows; ++k) {
    // A row missing from either vector has no pair to check, and neither have the rows after it.
    if (k >= static_cast<int>(types.values.size()) ||
        k >= static_cast<int>(units.values.size()))
      break;
    int32_t type = types.values[k], u = units.values[k];
    // Unused columns (type 0), types outside the list and entries left empty keep their units as
    // they are.
    if (type < 1 || type > 9 || u == kEmptyInt) continue;
    int32_t checked = CheckedColumnUnits(type, u);
    if (checked != u) {
      units.values[k] = checked;
      corrected = true;
    }
  }
  // Written only after a correction, so a vector that already fits keeps its text exactly.
  if (corrected) Write(kRoleCOLUNITS, IntVectorText(units.values, units.items));
  return S_OK;
}

}  // namespace zol::pages
