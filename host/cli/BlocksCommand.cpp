//===- BlocksCommand.cpp - zolsim blocks: the catalogue -------------------===//
#include <cstdio>

#include "cli/Catalogue.h"
#include "cli/Commands.h"

namespace zol::cli {
namespace {

// Prints the block catalogue as a table, one row per record in registration order, then a total
// that also tells how many blocks are unavailable. The records come from ReadCatalogue as plain
// views. The registrar at the end ties the sub-command and its flag to this function, which runs
// only after the command line is parsed.
int RunBlocks(bool records) {
  auto all = ReadCatalogue();
  std::printf("%-3s %-12s %-42s %-13s %-7s %s\n", "#", "BLOCK", "CATEGORY",
              "NODES", "PARAMS", "DESCRIPTION");
  int i = 0, unavailable = 0;
  for (const auto& r : all) {
    std::wstring folder;
    // The last category level is left out: levels A, B, C give "A\B". Adding 1 to l, not taking 1
    // from size(), keeps an empty list from wrapping round to a huge bound.
    for (size_t l = 0; l + 1 < r.categoryLevels.size(); ++l)
      folder += (l ? L"\\" : L"") + r.categoryLevels[l];
    // Two ints of 11 characters each plus the fixed text come to 31 characters, so 32 bytes hold
    // the longest case with its terminator.
    char nodes[32];
    std::snprintf(nodes, sizeof nodes, "%d in, %d out", r.inputs, r.outputs);
    std::string description = Narrow(r.description);
    if (!r.available) {
      description += std::string(" [") + host::kNotAvailable + "]";
      ++unavailable;
    }
    // Rows count from 1, so after the loop i is also the number of blocks for the summary. The
    // widths are minimums: a longer name or folder pushes the later columns right and is not cut.
    std::printf("%-3d %-12s %-42s %-13s %-7zu %s\n", ++i,
                Narrow(r.name).c_str(), Narrow(folder).c_str(), nodes,
                r.params.size(), description.c_str());
    if (records)
      std::printf(
          "    symbol %s  flags 0x%X  class flags %u  model class %d  "
          "data file %s  info id %d\n",
          Narrow(r.symbol).c_str(), r.recordFlags, r.classFlags, r.modelClass,
          r.dataFileType.empty() ? "-" : Narrow(r.dataFileType).c_str(),
          r.infoId);
  }
  if (unavailable)
    std::printf("%d blocks, %d of them %s\n", i, unavailable,
                host::kNotAvailable);
  else
    std::printf("%d blocks\n", i);
  return kExitOk;
}

CommandRegistrar s_blocks{
    {"blocks", 10, [](CLI::App& app) {
       app.description("List the block catalogue in registration order");
       // Shared because the parser fills the flag after this function has returned; the returned
       // lambda holds a reference too and reads the value only when it runs.
       auto records = std::make_shared<bool>(false);
       app.add_flag("-r,--records", *records,
                    "Also show each record's symbol, flags, model class, "
                    "data-file type and info id");
       return std::function<int()>([records] { return RunBlocks(*records); });
     }}};

}  // namespace
}  // namespace zol::cli
