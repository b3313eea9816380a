//===- EditServer.h - The local web page of `zolsim edit` -------*- C++ -*-===//
//
// Serves the editor's page on the loopback address only, every file from
// the binary, and its JSON calls. Requests whose Host is not the loopback
// address (a page of another site reaching the port by DNS rebinding) and
// calls without a JSON body are refused.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <functional>
#include <string>

#include "edit/DiagramEditor.h"

namespace zol::edit {

/// Serves `editor` until SIGINT or SIGTERM; `port` 0 takes a free port.
/// `onListening` gets the URL once the socket is bound. Returns 0 after a
/// clean stop, 1 when the address cannot be bound.
int ServeEditor(DiagramEditor& editor, int port,
                const std::function<void(const std::string& url)>& onListening);

/// The page's files, served from the binary.
const char* EditorHtml();
const char* EditorScript();
const char* EditorStyle();

}  // namespace zol::edit
