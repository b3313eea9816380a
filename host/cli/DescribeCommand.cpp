//===- DescribeCommand.cpp - zolsim describe: one block's tables ----------===//
#include <cstdio>
#include <cwctype>

#include "cli/Catalogue.h"
#include "cli/Commands.h"
#include "zol/platform/text.h"

namespace zol::cli {
namespace {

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
      if (found) return nullptr;
      found = &r;
    }
  }
  return found;
}

/// A text as the diagram would write it (quotes and escapes visible).
std::string Shown(const std::wstring& w) {
  std::string s = Narrow(w), out;
  for (char c : s) {
    if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

int RunDescribe(const std::string& name) {
  auto all = ReadCatalogue();
  const host::RecordView* r = Find(all, platform::FromUtf8(name));
  if (!r) {
    std::fprintf(stderr, "zolsim: no block named \"%s\"", name.c_str());
    auto close = CloseMatches(platform::FromUtf8(name), all);
    if (!close.empty()) {
      std::fprintf(stderr, "; did you mean");
      for (size_t i = 0; i < close.size() && i < 5; ++i)
        std::fprintf(stderr, "%s %s", i ? "," : "", Narrow(close[i]).c_str());
      std::fprintf(stderr, "?");
    }
    std::fprintf(stderr, "\n(zolsim blocks lists them all)\n");
    return kExitUsage;
  }
  std::printf("%s - %s\n", Narrow(r->name).c_str(),
              Narrow(r->description).c_str());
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

  std::printf("\nParameters (%zu)\n", r->params.size());
  std::printf("  %-2s %-9s %-12s %-9s %-7s %-26s %s\n", "#", "NAME", "TYPE",
              "UNIT", "ATTR", "DEFAULT", "DESCRIPTION");
  int i = 0;
  for (const auto& p : r->params) {
    std::printf("  %-2d %-9s %-12s %-9s 0x%-5X %-26s %s\n", i++,
                Narrow(p.name).c_str(), host::ParamTypeName(p.type),
                host::UnitKindName(p.unitKind), p.attributes,
                ("\"" + Shown(p.defaultText) + "\"").c_str(),
                Shown(p.description).c_str());
    for (size_t c = 0; c < p.choices.size(); ++c)
      std::printf("  %48s%zu = %s\n", "", c, Shown(p.choices[c]).c_str());
  }

  std::printf("\nNodes (%zu)\n", r->nodes.size());
  if (!r->nodes.empty())
    std::printf("  %-2s %-22s %-6s %-8s %-7s %-5s %-4s %s\n", "#", "NAME",
                "KIND", "DATA", "UNIT", "LINK", "ATTR", "DESCRIPTION");
  i = 0;
  for (const auto& n : r->nodes) {
    std::printf("  %-2d %-22s %-6s %-8s %-7s %-5d 0x%-2X %s\n", i++,
                ("\"" + Narrow(n.name) + "\"").c_str(),
                n.kind == 1   ? "input"
                : n.kind == 2 ? "output"
                              : "?",
                host::DataTypeName(n.dataType), host::UnitKindName(n.unitKind),
                n.linkGroup, n.attributes, Shown(n.description).c_str());
  }
  return kExitOk;
}

CommandRegistrar s_describe{
    {"describe", 20, [](CLI::App& app) {
       app.description(
           "Show one block's record, parameters (type, unit, default, "
           "choices) and nodes");
       auto name = std::make_shared<std::string>();
       app.add_option("BLOCK", *name, "Block name, e.g. BER")->required();
       return std::function<int()>([name] { return RunDescribe(*name); });
     }}};

}  // namespace
}  // namespace zol::cli
