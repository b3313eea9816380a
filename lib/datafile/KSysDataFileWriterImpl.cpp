//===- KSysDataFileWriterImpl.cpp - Data file formats ---------------------===//
#include "datafile/KSysDataFileWriterImpl.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "datafile/DataFileUnits.h"
#include "datafile/DftFallback.h"
#include "registry/HostBinding.h"
#include "registry/ZolAssert.h"
#include "util/NumberFormat.h"
#include "util/StringUtil.h"
#include "zol/IKFFT.h"

using namespace zol::units;
using zol::util::FormatFixed;
using zol::util::FormatGeneral;
using zol::util::FormatStyled;

namespace {

// Holds the text side of two data file formats: tag lines, comments, column headings and rows. The
// text format converts and writes each row as it arrives. The signal format only collects complex
// samples in WriteData and writes their spectrum in Finish, so its heading line is built early and
// kept in m_headingLine until then. Both share the tag and heading helpers of the base class, and
// m_inComment records whether a comment line is still open and must be ended before other output.
// Names and quoted values are escaped so that the text data file parser can read them back.
bool IsPlainName(const std::string& name) {
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0])))
    return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

// True for a name that a reader takes as a number (inf, NaN, infinity).
bool ReadsAsNumber(const std::string& name) {
  char* end = nullptr;
  std::strtod(name.c_str(), &end);
  // The whole name must be consumed: "inf" counts as a number, while "info" leaves the "o" over
  // and does not.
  return !name.empty() && end == name.c_str() + name.size();
}

// `text` trimmed and enclosed in double quotes, quotes already at either end
// kept. The parser ends a quoted value at the first quote not escaped by a
// backslash, so an inner quote gets a backslash, and so does a final
// backslash that would escape the closing quote.
std::string QuotedValue(std::string text) {
  zol::util::Trim(text);
  size_t begin = !text.empty() && text.front() == '"' ? 1 : 0;
  size_t end = text.size();
  // The test end > begin covers a text that is a single quote. It was already skipped as the
  // opening one, and the result is an empty quoted value.
  if (end > begin && text.back() == '"') --end;
  std::string out = "\"";
  for (size_t i = begin; i < end; ++i) {
    if (text[i] == '\\') {
      out += text[i];
      if (i + 1 < end)
        out += text[++i];  // an escape pair, read back as written
      else
        out += '\\';
    } else {
      // For example, a"b becomes "a\"b" with the outer quotes added.
      if (text[i] == '"') out += '\\';
      out += text[i];
    }
  }
  out += '"';
  return out;
}

// The units text of a heading ("" for none).
std::string UnitsText(const KDataColInfo& col) {
  if (col.isDb) return "dBV";
  if (col.unitMult == UMT_dbm || col.unitMult == UMT_dbw)
    return UnitName(UT_PowerLog, static_cast<UnitMult>(col.unitMult));
  if (col.unitType == DFU_Decibel || col.unitType == DFU_PowerLog)
    return UnitName(UT_Decibel, UMT_None);
  if (col.unitMult == UMT_None || !IsMultCode(col.unitMult)) return "";
  // A scalar column is treated as a voltage here and in ToColumnUnits. The two must agree, or the
  // heading would name units that the values are not in.
  UnitType type = DataFileUnitType(col.unitType);
  if (type == UT_Scalar) type = UT_Voltage;
  UnitMult mult = static_cast<UnitMult>(col.unitMult);
  return IsValidUnitMult(type, mult) ? UnitName(type, mult) : "";
}

// A base-unit value in the column's units (a scalar counts as a voltage);
// decibel multipliers give 10 log10 of a power, 20 log10 of a voltage.
double ToColumnUnits(const KDataColInfo& col, double v) {
  const int32_t mult = col.unitMult;
  if (mult == UMT_None || !IsMultCode(mult)) return v;
  UnitType type = DataFileUnitType(col.unitType);
  if (type == UT_Scalar) type = UT_Voltage;
  // A column of power in dB holds dBW already: the unit module shifts it.
  if ((mult == UMT_dbm || mult == UMT_dbw) && type != UT_PowerLog) {
    // The sign is dropped because a logarithm needs a positive argument. A voltage of 10 gives 20
    // dBW; a power of 0.001 gives -30, which the 30 added for dBm turns into 0.
    double a = std::fabs(v);
    double db = a > 0.0 ? (type == UT_Voltage ? 20.0 : 10.0) * std::log10(a)
                        : -100.0;  // as the unit module gives 0 W
    return mult == UMT_dbm ? db + 30.0 : db;
  }
  // A multiplier that does not fit the unit type leaves the value alone, and UnitsText gives no
  // units in the same case.
  if (!IsValidUnitMult(type, static_cast<UnitMult>(mult))) return v;
  return FromBaseUnits(type, static_cast<UnitMult>(mult), v);
}

}  // namespace

// --- base ---

bool KSysDataFileWriterImpl::Attach(KSysDataFileWriter* writer,
                                    std::ostream* stream) {
  // The stream is borrowed: the writer owns it and calls Detach before destroying it.
  m_writer = writer;
  m_stream = stream;
  m_inComment = false;
  return true;
}

bool KSysDataFileWriterImpl::Detach() {
  // The comment is ended first, while m_stream is still set; after the pointer is cleared
  // EndComment could not write its line feed.
  EndComment();
  m_writer = nullptr;
  m_stream = nullptr;
  return true;
}

// Calls without `newLine` continue the open comment line, so a comment can be put together from
// pieces. "! " is written once per line, when no comment is open.
bool KSysDataFileWriterImpl::WriteComment(const std::string& text,
                                          bool newLine) {
  if (!m_stream) return false;
  if (newLine) {
    *m_stream << '\n';
    // Clearing the flag makes the next test write a new "! " at the start of the new line.
    m_inComment = false;
  }
  if (!m_inComment) {
    *m_stream << "! ";
    m_inComment = true;
  }
  *m_stream << text;
  return true;
}

// Called before tags and rows, which would otherwise be appended to the comment and be skipped by
// a reader.
void KSysDataFileWriterImpl::EndComment() {
  if (m_inComment && m_stream) *m_stream << '\n';
  m_inComment = false;
}

bool KSysDataFileWriterImpl::WriteStringTag(const std::string& name,
                                            const std::string& value,
                                            bool quote) {
  if (!m_stream) return false;
  // Keyword values such as CONJ_SYM go out unquoted. Property texts are quoted, since they may
  // hold blanks or comment characters.
  const std::string v = quote ? QuotedValue(value) : value;
  *m_stream << name << '=' << v << '\n';
  return true;
}

// The caller has to end an open comment first, as WriteTagLines and Finish do; this method does
// not check.
bool KSysDataFileWriterImpl::WriteNumericTag(const std::string& name,
                                             double value) {
  if (!m_stream) return false;
  *m_stream << name << '=' << FormatGeneral(value) << '\n';
  return true;
}

// Builds for example V1(Mag,dBm). A name that is not plain is quoted in the newer version and has
// its odd characters replaced by underscores in the old one, where "2nd harm" becomes _nd_harm.
std::string KSysDataFileWriterImpl::ColumnHeading(const KDataColInfo& column,
                                                  bool oldVersion) {
  std::string h;
  const std::string& name = column.name;
  if (name.empty() || (IsPlainName(name) && !ReadsAsNumber(name))) {
    h = name;
  } else if (oldVersion) {
    // A leading digit would make the heading read as a number.
    h = name;
    for (char& c : h)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') c = '_';
    // h[0] exists, because an empty name took the first branch.
    if (std::isdigit(static_cast<unsigned char>(h[0]))) h[0] = '_';
  } else {
    h.push_back('"');
    for (char c : name) {
      if (c == '"' || c == '\\') h += '\\';
      h += c;
    }
    h += '"';
  }
  // "Re," and "Im," carry their comma even without units, giving (Re,), which the parser accepts.
  static const char* const kFormats[NUM_COLUMN_FORMATS] = {
      "", "Re,", "Im,", "Mag", "Phs", "Scalar"};
  // A format code outside the table gives an empty format instead of a read past the array.
  const char* format = column.format >= 0 && column.format < NUM_COLUMN_FORMATS
                           ? kFormats[column.format]
                           : "";
  std::string units = UnitsText(column);
  h += '(';
  h += format;
  if (!units.empty()) {
    // The comma is added only when the format did not bring its own, so (Re,mV) does not get two.
    if (h.back() != ',') h += ',';
    h += units;
  }
  h += ')';
  return h;
}

bool KSysDataFileWriterImpl::WriteColumnHeading(const KDataColInfo& column,
                                                bool isFirst) {
  if (!m_stream) return false;
  if (!isFirst) *m_stream << '\t';
  *m_stream << ColumnHeading(column, false);
  return true;
}

void KSysDataFileWriterImpl::WriteTagLines(const KDataFileInfo& header,
                                           double version,
                                           bool withFrequencies) {
  EndComment();
  *m_stream << "VERSION=" << FormatFixed(version, 2) << '\n';
  bool any = false;
  const KDataFileInfo::DataBlock& block = header.CurrentBlock();
  // Properties go out ahead of the fixed tags. If a SMPFRQ property and TSTEP are both present,
  // the parser sets the time step from each, and TSTEP wins because it is read later.
  for (const auto& [name, value] : block.NumericProperties()) {
    WriteNumericTag(name, value);
    any = true;
  }
  for (const auto& [name, text] : block.StringProperties()) {
    WriteStringTag(name, text, true);
    any = true;
  }
  struct FileTag {
    const char* name;
    double value;
    bool write;
  };
  const FileTag tags[] = {
      {"TSTEP", header.FileTimeStep(), true},
      {"CTRFRQ", header.FileCenterFrequency(), withFrequencies},
      {"MEASFRQ", header.FileMeasFrequency(), withFrequencies},
      {"SMPSYM", header.FileSamplesPerSymbol(), true},
      {"Z0", header.FileImpedance(), true},
      {"T0", header.FileStartTime(), true},
  };
  for (const FileTag& t : tags) {
    // kUnsetValue marks a value that was not set, so a real 0, for example T0=0, is still written.
    if (!t.write || t.value == kUnsetValue) continue;
    WriteNumericTag(t.name, t.value);
    any = true;
  }
  if (any) *m_stream << '\n';
}

// --- text data file ---

bool KTextDataFileWriterImpl::WriteHeader(const KDataFileInfo& header) {
  if (!m_stream) return false;
  // The old version is written without CTRFRQ and MEASFRQ.
  WriteTagLines(header, m_version, !m_oldVersion);
  const KDataFileInfo::ColumnList& cols = header.CurrentBlock().Columns();
  if (!cols.empty()) {
    bool first = true;
    for (const KDataColInfo& c : cols) {
      WriteColumnHeading(c, first);
      first = false;
    }
    *m_stream << '\n';
  }
  return static_cast<bool>(*m_stream);
}

// Differs from the base method in passing m_oldVersion, which selects how odd names are written.
bool KTextDataFileWriterImpl::WriteColumnHeading(const KDataColInfo& column,
                                                 bool isFirst) {
  if (!m_stream) return false;
  if (!isFirst) *m_stream << '\t';
  *m_stream << ColumnHeading(column, m_oldVersion);
  return true;
}

bool KTextDataFileWriterImpl::WriteData(const double* values, int32_t count,
                                        const ColumnFormatting& formatting,
                                        const KDataFileInfo& header) {
  if (!m_stream) return false;
  EndComment();
  const KDataFileInfo::ColumnList& cols = header.CurrentBlock().Columns();
  // The column iterator moves along with the index. Values beyond the last column are written
  // unconverted, and values beyond the formatting list in general style.
  auto col = cols.begin();
  std::string line;
  for (int32_t i = 0; i < count; ++i) {
    double v = values[i];
    if (col != cols.end()) {
      v = ToColumnUnits(*col, v);
      ++col;
    }
    if (i > 0) line += '\t';
    const size_t k = static_cast<size_t>(i);
    line += k < formatting.size()
                ? FormatStyled(v, formatting[k].first, formatting[k].second)
                : FormatGeneral(v);
  }
  line += '\n';
  // The row is assembled first and sent in one write, and the stream state afterwards tells
  // whether it went through.
  m_stream->write(line.data(), static_cast<std::streamsize>(line.size()));
  return static_cast<bool>(*m_stream);
}

// --- signal file ---

bool KQLMSignalFileWriterImpl::WriteHeader(const KDataFileInfo& header) {
  if (!m_stream) return false;
  // The values that Finish needs are copied here, because Finish does not receive the header.
  m_inputDataType = header.InputDataType();
  double sps = header.FileSamplesPerSymbol();
  // 0 stands for unknown from here on, and Finish then leaves out the tag that depends on it.
  m_samplesPerSymbol = sps == kUnsetValue ? 0.0 : sps;
  double tstep = header.FileTimeStep();
  m_samplingFrequency = 0.0;
  if (tstep != kUnsetValue && tstep > 0.0) {
    // A positive time step has priority over the SMPFRQ property: a step of 1e-6 gives 1e6.
    m_samplingFrequency = 1.0 / tstep;
  } else {
    const auto& props = header.CurrentBlock().NumericProperties();
    auto it = props.find("SMPFRQ");
    if (it != props.end()) m_samplingFrequency = it->second;
  }
  WriteTagLines(header, m_version, true);
  // The heading has to follow the SPECTRUM tag lines, which Finish writes, so it is collected in a
  // string. Clearing it keeps a repeated header from doubling the columns.
  m_headingLine.clear();
  bool first = true;
  for (const KDataColInfo& c : header.CurrentBlock().Columns()) {
    WriteColumnHeading(c, first);
    first = false;
  }
  return static_cast<bool>(*m_stream);
}

bool KQLMSignalFileWriterImpl::WriteColumnHeading(const KDataColInfo& column,
                                                  bool isFirst) {
  if (!isFirst) m_headingLine += '\t';
  m_headingLine += ColumnHeading(column, false);
  return true;
}

bool KQLMSignalFileWriterImpl::WriteData(const double* values, int32_t count,
                                         const ColumnFormatting&,
                                         const KDataFileInfo&) {
  // A row must be exactly one real and one imaginary value; other counts are reported and the row
  // is not stored.
  if (count != 2) {
    ZOL_REPORT_PF("nCount == 2");
    return false;
  }
  m_samples.emplace_back(values[0], values[1]);
  return true;
}

// Tries the host's transform object and falls back to ForwardDft if any step of obtaining or
// running it fails. Interfaces obtained on the way are released on each path.
std::vector<std::complex<double>> KQLMSignalFileWriterImpl::Spectrum(
    const std::vector<std::complex<double>>& samples) {
  std::vector<std::complex<double>> x(samples.size());
  const int32_t n = static_cast<int32_t>(samples.size());
  bool done = false;
  if (IUnknown* f = zol::host::GetFactory("IKFFT1D_CmplxCmplx")) {
    IKObjectFactory* factory = nullptr;
    if (SUCCEEDED(f->QueryInterface(IID_IKObjectFactory,
                                    reinterpret_cast<void**>(&factory))) &&
        factory) {
      IUnknown* obj = nullptr;
      IKFFT1D_CmplxCmplx* fft = nullptr;
      if (SUCCEEDED(factory->CreateObject(L"FFT_CmplxCmplx", &obj)) && obj &&
          SUCCEEDED(obj->QueryInterface(IID_IKFFT1D_CmplxCmplx,
                                        reinterpret_cast<void**>(&fft))) &&
          fft) {
        done = SUCCEEDED(fft->Transform(n, samples.data(), x.data()));
        fft->Release();
      }
      if (obj) obj->Release();
      factory->Release();
    }
    f->Release();
  }
  if (!done) {
    // ForwardDft works in place, and a failed Transform may have left partial output in x, so x is
    // filled again from the samples.
    x = samples;
    ForwardDft(x);
  }
  // Dividing by N turns bin sums into amplitudes. A constant signal of 1 over 8 samples sums to 8
  // in bin 0 and becomes 1.
  const double scale = 1.0 / static_cast<double>(samples.size());
  for (auto& v : x) v *= scale;
  return x;
}

bool KQLMSignalFileWriterImpl::Finish() {
  if (!m_stream) return false;
  const size_t n = m_samples.size();
  // Without samples nothing is written, not even the heading line.
  if (n == 0) return true;
  EndComment();
  // Only types 1 and 3 have a spectrum layout here. The type is tested before anything but the
  // comment end is written.
  if (m_inputDataType == 1) {
    WriteStringTag("SPECTRUM", "CONJ_SYM", false);
  } else if (m_inputDataType == 3) {
    WriteStringTag("SPECTRUM", "DOUBLE_SIDED", false);
  } else {
    ZOL_REPORT_CF("m_inputDataType == 1 || m_inputDataType == 3");
    return false;
  }
  bool extra = false;
  if (m_samplesPerSymbol > 0.0) {
    // With 1024 samples and 8 samples per symbol this gives 128.
    WriteNumericTag("NSYMB", static_cast<double>(n) / m_samplesPerSymbol);
    extra = true;
  }
  if (m_samplingFrequency > 0.0) {
    // The spacing between bins: 1e6 over 1024 samples gives 976.5625.
    WriteNumericTag("@FREQ", m_samplingFrequency / static_cast<double>(n));
    extra = true;
  }
  if (extra) *m_stream << '\n';
  if (!m_headingLine.empty()) *m_stream << m_headingLine << '\n';

  const std::vector<std::complex<double>> X = Spectrum(m_samples);
  // The magnitude is passed in separately, so the doubling for one-sided output changes the level
  // but not the phase.
  auto line = [&](size_t k, double mag) {
    // The small addend keeps log10 away from zero; an empty bin comes out as -600.
    std::string s = FormatGeneral(20.0 * std::log10(mag + 1e-30));
    s += '\t';
    s += FormatGeneral(std::atan2(X[k].imag(), X[k].real()) * 180.0 / M_PI);
    s += '\n';
    m_stream->write(s.data(), static_cast<std::streamsize>(s.size()));
  };
  if (m_inputDataType == 1) {
    // A real signal splits each tone between bins k and n - k, so the written half is doubled,
    // except bin 0, which has no partner. A cosine of amplitude 1 has 0.5 in each bin and is
    // written as 0 dB.
    for (size_t k = 0; k < n / 2; ++k)
      line(k, (k == 0 ? 1.0 : 2.0) * std::abs(X[k]));
  } else {
    // Negative frequencies come first so that lines run in rising frequency. For n = 8 half is 4:
    // bins 5, 6, 7 are written, then 0 to 3, and bin 4 is left out.
    const size_t half = (n + 1) / 2;
    for (size_t k = half + 1; k < n; ++k) line(k, std::abs(X[k]));
    for (size_t k = 0; k < half; ++k) line(k, std::abs(X[k]));
  }
  // With the samples gone, a second Finish returns at the empty check and does not write the
  // spectrum again.
  m_samples.clear();
  return static_cast<bool>(*m_stream);
}
