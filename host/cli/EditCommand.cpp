//===- EditCommand.cpp - zolsim edit: a diagram's blocks in the browser ---===//
#include <cstdio>
#include <memory>

#include "cli/Commands.h"
#include "cli/RunSupport.h"
#include "edit/DiagramEditor.h"
#include "edit/EditServer.h"

namespace zol::cli {
namespace {

// Opens a diagram in an editor object and serves it on a local web page until the server stops.
// LoadForRun comes first: it reports a diagram that does not load and supplies the project folder,
// after which the editor opens the file by its path. A DiagramError from the editor gives the
// usage status, while a nonzero server result gives the failure status.
int EditDiagram(const std::string& path, const std::string& project, int port) {
  LoadedDiagram l = LoadForRun(path, project);
  if (l.exitCode) return l.exitCode;
  // Declared outside the try block so that the editor outlives it and is still there for
  // ServeEditor, which gets it by reference.
  std::unique_ptr<edit::DiagramEditor> editor;
  try {
    editor = std::make_unique<edit::DiagramEditor>(path, l.projectFolder);
  } catch (const diagram::DiagramError& e) {
    std::fprintf(stderr, "zolsim: %s\n", e.what());
    return kExitUsage;
  }
  int rc = edit::ServeEditor(*editor, port, [&](const std::string& url) {
    std::printf("zolsim edit: %s at %s (Ctrl-C stops)\n", path.c_str(),
                url.c_str());
    // Stdout into a pipe or file is buffered, so without the flush the address could stay unseen
    // while the server runs.
    std::fflush(stdout);
  });
  if (rc == 0) std::printf("zolsim edit: stopped\n");
  return rc == 0 ? kExitOk : kExitFailed;
}

CommandRegistrar s_edit{
    {"edit", 35, [](CLI::App& app) {
       app.description("Edit a diagram's blocks on a local web page");
       app.footer(
           "Serves a page on 127.0.0.1 (a free port unless --port is given) "
           "that shows the diagram's blocks and connections and opens a "
           "block's property pages or its parameter list. Apply writes the "
           "changed parameters into the diagram file, keeping its comments "
           "and layout. Open the printed address in a browser; Ctrl-C stops.");
       auto path = std::make_shared<std::string>();
       auto project = std::make_shared<std::string>();
       // Starts at 0, which stays in place if --port is absent and asks for a free port.
       auto port = std::make_shared<int>(0);
       app.add_option("DIAGRAM", *path, "Diagram file (YAML)")->required();
       app.add_option("--project", *project, "Project folder");
       // The range check belongs to the parser, so a number such as 70000 is refused before the
       // diagram is loaded.
       app.add_option("--port", *port, "Port on 127.0.0.1 (0: a free one)")
           ->check(CLI::Range(0, 65535));
       return std::function<int()>([path, project, port] {
         return EditDiagram(*path, *project, *port);
       });
     }}};

}  // namespace
}  // namespace zol::cli
