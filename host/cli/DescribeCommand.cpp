//===- DescribeCommand.cpp - zolsim describe: one block's tables ----------===//
#include <cstdio>
#include <cwctype>
#include <iterator>

#include "cli/Catalogue.h"
#include "cli/Commands.h"
#include "datafile/KOutputStream.h"
#include "zol/platform/text.h"

namespace zol::cli {
namespace {

// Looks up one block by name and prints its record, its parameters with their choices, and its
// nodes. RunDescribe reads the whole catalogue, lets Find pick the record and, if there is none,
// offers close names on stderr and returns the usage status. Rows are built as a fixed-width head
// followed by a description, which PrintWithText wraps so that its further lines stand under the
// first. An exact name wins over one that differs in letter case.
const host::RecordView* Find(const std::vector<host::RecordView>& all,
                             const std::wstring& name) {
  for (const auto& r : all)
    if (r.name == name) return &r;
  // Letter case is forgiven when that names one block only.
  const host::RecordView* found = nullptr;
  for (const auto& r : all) {
    if (r.name.size() != name.size()) continue;
    bool same = true;
    for (size_t i = 0; i < name.size() && same; ++i)
      same = std::towupper(r.name[i]) == std::towupper(name[i]);
    if (same) {
      // A second match makes the name ambiguous: with blocks "Ab" and "AB", asking for "ab" finds
      // neither, and the caller reports it as unknown.
      if (found) return nullptr;
      found = &r;
    }
  }
  return found;
}

// Tells whether the record has a parameter of exactly this name; RunDescribe uses it to decide if
// the project-tree texts apply.
bool HasParameter(const host::RecordView& r, const std::wstring& name) {
  for (const auto& p : r.params)
    if (p.name == name) return true;
  return false;
}

/// Prints `head` and then `text`, the lines after the first of a text
/// that has several indented to stand under the first.
void PrintWithText(const std::string& head, const std::wstring& text) {
  std::string t = Narrow(text);
  // The indent is as long as the head: after "BER - " the second line of a text starts with six
  // spaces.
  std::string indent(head.size(), ' ');
  size_t start = 0;
  std::string out = head;
  for (;;) {
    size_t end = t.find('\n', start);
    // On the last line end is npos, so the count is huge and substr stops at the end of the text.
    // An empty text still passes through once and prints the head alone.
    std::string line = t.substr(start, end - start);
    // Lines may end in CR LF; the split is at LF, so a CR left behind is dropped here before it
    // reaches the terminal.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // start is 0 only for the first line, so every later one gets the line break and the indent,
    // even when the first line was empty.
    out += (start ? "\n" + indent : "") + line;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  std::printf("%s\n", out.c_str());
}

int RunDescribe(const std::string& name) {
  // r points into this vector, so it has to stay alive and unchanged until the last table is
  // printed.
  auto all = ReadCatalogue();
  const host::RecordView* r = Find(all, platform::FromUtf8(name));
  if (!r) {
    std::fprintf(stderr, "zolsim: no block named \"%s\"", name.c_str());
    auto close = CloseMatches(platform::FromUtf8(name), all);
    if (!close.empty()) {
      std::fprintf(stderr, "; did you mean");
      // At most five suggestions are shown; they come best first, so the weakest are the ones
      // dropped.
      for (size_t i = 0; i < close.size() && i < 5; ++i)
        std::fprintf(stderr, "%s %s", i ? "," : "", Narrow(close[i]).c_str());
      std::fprintf(stderr, "?");
    }
    std::fprintf(stderr, "\n(zolsim blocks lists them all)\n");
    return kExitUsage;
  }
  PrintWithText(Narrow(r->name) + " - ", r->description);
  if (!r->available)
    std::printf("  status       %s: diagrams cannot use it yet\n",
                host::kNotAvailable);
  std::printf("  category     %s\n", Narrow(r->CategoryPath()).c_str());
  std::printf("  symbol       %s\n", Narrow(r->symbol).c_str());
  std::printf("  vendor       %s\n", Narrow(r->vendor).c_str());
  std::printf(
      "  record flags 0x%X   class flags %u   model class %d   info id %d\n",
      r->recordFlags, r->classFlags, r->modelClass, r->infoId);
  std::printf("  data file    %s   operating points %d\n",
              r->dataFileType.empty() ? "-" : Narrow(r->dataFileType).c_str(),
              r->opPoints);

  // Parameters and nodes are numbered from 0 here, unlike the rows of the block list, which start
  // at 1.
  std::printf("\nParameters (%zu)\n", r->params.size());
  std::printf("  %-2s %-9s %-12s %-9s %-7s %-26s %s\n", "#", "NAME", "TYPE",
              "UNIT", "ATTR", "DEFAULT", "DESCRIPTION");
  int i = 0;
  // Defaults are shown as a diagram writes them (a text in its quotes).
  for (const auto& p : r->params) {
    char head[160];
    // With every field inside its width the head is 73 characters, and the description's further
    // lines are indented by that much. A longer default widens the head, up to the 159 characters
    // the buffer can hold.
    std::snprintf(head, sizeof head, "  %-2d %-9s %-12s %-9s 0x%-5X %-26s ",
                  i++, Narrow(p.name).c_str(), host::ParamTypeName(p.type),
                  host::UnitKindName(p.unitKind), p.attributes,
                  Narrow(p.defaultText).c_str());
    PrintWithText(head, p.description);
    // The number shown is the choice's index, counted from 0. Each head is 50 spaces plus a text
    // such as "0 = ", so further lines of a choice start after 54 spaces.
    for (size_t c = 0; c < p.choices.size(); ++c)
      PrintWithText(std::string(50, ' ') + std::to_string(c) + " = ",
                    p.choices[c]);
    if (p.name == L"EXISTS" && HasParameter(*r, L"WRTOPT")) {
      // The choice texts are those of a disk file.
      std::string tree;
      // Joins the texts into one line, each with its index in front and a comma between entries
      // but not before the first.
      for (size_t c = 0; c < std::size(kProjectExistsTexts); ++c)
        tree += (c ? ", " : "") + std::to_string(c) + " = " +
                kProjectExistsTexts[c];
      std::printf("%sin the project tree (WRTOPT 0): %s\n",
                  std::string(50, ' ').c_str(), tree.c_str());
    }
  }

  std::printf("\nNodes (%zu)\n", r->nodes.size());
  if (!r->nodes.empty())
    std::printf("  %-2s %-22s %-6s %-8s %-7s %-5s %-4s %s\n", "#", "NAME",
                "KIND", "DATA", "UNIT", "LINK", "ATTR", "DESCRIPTION");
  // Restarts the count, which the parameter rows have used up, so the nodes begin at 0 as well.
  i = 0;
  for (const auto& n : r->nodes) {
    char head[160];
    std::snprintf(head, sizeof head, "  %-2d %-22s %-6s %-8s %-7s %-5d 0x%-2X ",
                  i++, ("\"" + Narrow(n.name) + "\"").c_str(),
                  n.kind == 1   ? "input"
                  : n.kind == 2 ? "output"
                                : "?",
                  host::DataTypeName(n.dataType),
                  host::UnitKindName(n.unitKind), n.linkGroup, n.attributes);
    PrintWithText(head, n.description);
  }
  return kExitOk;
}

CommandRegistrar s_describe{
    {"describe", 20, [](CLI::App& app) {
       app.description(
           "Show one block's record, parameters (type, unit, default, "
           "choices) and nodes");
       // Shared with the returned lambda, as parsing fills the name only after this function is
       // done.
       auto name = std::make_shared<std::string>();
       app.add_option("BLOCK", *name, "Block name, e.g. BER")->required();
       return std::function<int()>([name] { return RunDescribe(*name); });
     }}};

}  // namespace
}  // namespace zol::cli
