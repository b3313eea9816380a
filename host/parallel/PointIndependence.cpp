//===- PointIndependence.cpp - Blocks that carry data across points -------===//
#include "parallel/PointIndependence.h"

#include "factory/ele_fact/ElementFactory.h"
#include "plugin/RecordView.h"
#include "zol/platform/text.h"

namespace zol::parallel {
namespace {

// Looks through a diagram's blocks for reasons not to split a sweep by point, joining each block
// to its record by type name and each parameter to the record's by parameter name. Both public
// checks stop at the first hit in diagram order and return it as a sentence, or nullopt. This is
// the parameter type by which they recognise a file name.
constexpr int32_t kFileNameParam = 10;

/// An expression text that names nothing: empty, or the empty string.
bool NamesNothing(const std::string& text) {
  // Only blanks and tabs outside the quotes are trimmed: a text of '' with spaces around it names
  // nothing, but a quoted blank counts as a name.
  size_t a = text.find_first_not_of(" \t"), b = text.find_last_not_of(" \t");
  if (a == std::string::npos) return true;
  std::string t = text.substr(a, b - a + 1);
  return t == "\"\"" || t == "''";
}

}  // namespace

std::optional<std::string> BlockKeepingDataAcrossPoints(
    const diagram::Diagram& d) {
  // Read once up front, so that the record tables are not read again for each block.
  std::vector<host::RecordView> records;
  for (IKElementRecord* rec : factory::Records())
    records.push_back(host::ReadRecord(rec));
  for (const diagram::Block& b : d.blocks) {
    const host::RecordView* record = nullptr;
    for (const auto& r : records)
      if (platform::ToUtf8(r.name) == b.type) record = &r;
    // Decided by type alone, so it holds even when no record was found.
    if (b.type == "BER_FL")
      return b.id + " publishes a stored curve as data sets of its own";
    // A capture block writes one file over every point, also when its file
    // name is the default one.
    if (record && record->inputs > 0)
      for (const auto& rp : record->params)
        if (rp.type == kFileNameParam)
          return b.id + " writes one file (" + platform::ToUtf8(rp.name) +
                 ") over every sweep point";
    // Parameters are now judged by the diagram's own texts. OUTFL and ENDCMD are matched by name
    // and need no record, and an empty or "" text leaves them without effect.
    for (const diagram::BlockParam& p : b.params) {
      if (p.dataFile) continue;
      int32_t type = -1;
      if (record)
        for (const auto& rp : record->params)
          if (platform::ToUtf8(rp.name) == p.name) type = rp.type;
      if (type == kFileNameParam && record && record->inputs > 0)
        return b.id + " writes one file (" + p.name +
               ") over every sweep point";
      if (p.name == "OUTFL" && !NamesNothing(p.text))
        return b.id + " writes its output file (OUTFL) over every sweep point";
      if (p.name == "ENDCMD" && !NamesNothing(p.text))
        return b.id +
               " runs its ENDCMD on the script session of every sweep point";
    }
  }
  return std::nullopt;
}

std::optional<std::string> SourceReadingARelativeFile(
    const diagram::Diagram& d) {
  // Only blocks with a record and no inputs are looked at; an unknown type is passed over, not
  // reported.
  for (const diagram::Block& b : d.blocks) {
    IKElementRecord* rec = factory::FindRecord(platform::FromUtf8(b.type));
    if (!rec) continue;
    const host::RecordView record = host::ReadRecord(rec);
    if (record.inputs > 0) continue;
    for (const diagram::BlockParam& p : b.params) {
      if (p.dataFile) continue;
      bool fileName = false;
      for (const auto& rp : record.params)
        fileName |=
            platform::ToUtf8(rp.name) == p.name && rp.type == kFileNameParam;
      // Past this test the text has at least one character other than blank or tab, so both
      // searches below find a position.
      if (!fileName || NamesNothing(p.text)) continue;
      // A string literal names the file; an expression's value is not
      // known before the run.
      std::string name = p.text;
      const size_t a = name.find_first_not_of(" \t");
      const size_t z = name.find_last_not_of(" \t");
      name = name.substr(a, z - a + 1);
      // A text of "capture" with its quotes becomes capture. Unquoted text counts as a name only
      // when the parameter is marked literal. The size test keeps a lone quote character from
      // serving as both ends.
      if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'') &&
          name.back() == name.front())
        name = name.substr(1, name.size() - 2);
      else if (!p.literal)
        continue;
      // Absolute names and names that begin with $PRJ are not relative to the output folder.
      if (name.empty() || name.front() == '/' || name.rfind("$PRJ", 0) == 0)
        continue;
      return b.id + " reads \"" + name + "\" (" + p.name + ")";
    }
  }
  return std::nullopt;
}

}  // namespace zol::parallel
