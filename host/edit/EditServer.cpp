//===- EditServer.cpp - The local web page of `zolsim edit` ---------------===//
#include "edit/EditServer.h"

#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>

#include <httplib.h>

namespace zol::edit {

using nlohmann::json;

namespace {

// Serves the editor's page and its JSON calls on the loopback address until a signal ends it. A
// request first passes the pre-routing handler, which checks the Host and the type of a POST and
// adds common headers, and then reaches its route. The POST calls share one wrapper that parses
// the body, takes the lock and turns exceptions into status 400. Order matters at the end: signals
// are blocked before other threads start, the socket is bound before its URL is reported, and a
// separate thread waits for the signal that stops the listening loop.
constexpr const char* kLoopback = "127.0.0.1";

// dump throws on text that is not valid UTF-8; inside the POST wrapper that ends in the catch and
// gives status 400.
void Reply(httplib::Response& res, const json& body) {
  res.set_content(body.dump(), "application/json");
}

}  // namespace

int ServeEditor(DiagramEditor& editor, int port,
                const std::function<void(const std::string&)>& onListening) {
  httplib::Server server;
  // Address reuse only: a port another editor listens on must be refused,
  // not shared (the library's default would let two servers split requests).
  server.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  });
  // Idle browser connections close soon, so that a stop does not wait.
  server.set_keep_alive_timeout(1);
  // The server runs handlers on several threads and DiagramEditor has no lock of its own, so calls
  // into the editor are made under this mutex.
  std::mutex lock;
  // The handler below captures this by reference; it gets its value after binding and before the
  // first request is served.
  int bound = 0;

  server.set_pre_routing_handler(
      [&](const httplib::Request& req, httplib::Response& res) {
        std::string host = req.get_header_value("Host");
        std::string port = std::to_string(bound);
        if (host != std::string(kLoopback) + ":" + port &&
            host != "localhost:" + port) {
          res.status = 403;
          res.set_content("zolsim edit answers only on its loopback address",
                          "text/plain");
          return httplib::Server::HandlerResponse::Handled;
        }
        // rfind with position 0 can match only at the start, so "application/json; charset=utf-8"
        // passes too. A plain HTML form cannot send this type, so its POST ends here.
        if (req.method == "POST" &&
            req.get_header_value("Content-Type").rfind("application/json", 0) !=
                0) {
          res.status = 415;
          return httplib::Server::HandlerResponse::Handled;
        }
        // This handler runs before the routes, so these headers reach the page's files as well as
        // the JSON answers.
        res.set_header("Cache-Control", "no-store");
        res.set_header("X-Content-Type-Options", "nosniff");
        // The policy blocks inline scripts and style attributes in the markup, so page code
        // belongs in /editor.js and /editor.css. Positions that the script sets through an
        // element's style properties still work.
        res.set_header("Content-Security-Policy",
                       "default-src 'self'; img-src 'self' data:");
        return httplib::Server::HandlerResponse::Unhandled;
      });

  server.Get("/", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(EditorHtml(), "text/html; charset=utf-8");
  });
  server.Get("/editor.js", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(EditorScript(), "text/javascript; charset=utf-8");
  });
  server.Get("/editor.css",
             [](const httplib::Request&, httplib::Response& res) {
               res.set_content(EditorStyle(), "text/css; charset=utf-8");
             });
  server.Get("/api/diagram",
             [&](const httplib::Request&, httplib::Response& res) {
               std::lock_guard<std::mutex> g(lock);
               Reply(res, editor.DiagramState());
             });
  server.Get("/api/files",
             [&](const httplib::Request& req, httplib::Response& res) {
               std::lock_guard<std::mutex> g(lock);
               Reply(res, editor.Files(req.get_param_value("folder")));
             });
  // The call is copied into the route because this parameter ends with the function, while the
  // lock is taken by reference and outlives the listening loop.
  auto post = [&](const char* path, std::function<json(const json&)> call) {
    server.Post(path, [&lock, call](const httplib::Request& req,
                                    httplib::Response& res) {
      json body = json::parse(req.body, nullptr, false);
      // The false above makes parse return a discarded value instead of throwing. Arrays and plain
      // values are refused too, since the calls read their fields by key.
      if (body.is_discarded() || !body.is_object()) {
        res.status = 400;
        return;
      }
      std::lock_guard<std::mutex> g(lock);
      try {
        Reply(res, call(body));
      } catch (const std::exception& e) {
        // Also reached when a field has the wrong type, such as a number as the text for
        // /api/param, because value() throws then.
        res.status = 400;
        Reply(res, {{"errors", {e.what()}}});
      }
    });
  };
  post("/api/open",
       [&](const json& b) { return editor.Open(b.value("block", "")); });
  post("/api/event", [&](const json& b) { return editor.Event(b); });
  post("/api/param", [&](const json& b) {
    return editor.SetParam(b.value("name", ""), b.value("text", ""));
  });
  // The body is ignored but must still be a JSON object; the script sends an empty one.
  post("/api/apply", [&](const json&) { return editor.Apply(); });
  post("/api/revert", [&](const json&) { return editor.Revert(); });

  // Signals go to one thread, which stops the server; the server's threads
  // (started after this) inherit the blocked mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  // bind_to_any_port returns the port it picked, while bind_to_port tells only success or failure,
  // so the asked port or -1 stands in for its result.
  bound = port == 0 ? server.bind_to_any_port(kLoopback)
                    : (server.bind_to_port(kLoopback, port) ? port : -1);
  if (bound <= 0) {
    std::fprintf(stderr, "zolsim edit: cannot listen on %s:%d\n", kLoopback,
                 port);
    // Returns before the stopper thread exists; destroying a std::thread that was not joined would
    // end the program.
    return 1;
  }
  std::atomic<bool> signalled{false};
  std::thread stopper([&] {
    int sig = 0;
    // Takes the blocked signal when it arrives, so the lines after it run as ordinary thread code
    // and not inside a signal handler.
    sigwait(&stopSignals, &sig);
    // Set before stop, because the listening loop may return as soon as stop is called; with the
    // flag still false, another signal would be sent to this thread.
    signalled = true;
    server.stop();
  });
  // Runs on this thread before the listening loop, so requests wait until the callback has
  // returned.
  onListening("http://" + std::string(kLoopback) + ":" + std::to_string(bound) +
              "/");
  server.listen_after_bind();
  // listen ended without a signal (an error): wake the stopper.
  if (!signalled) pthread_kill(stopper.native_handle(), SIGTERM);
  // The thread uses server, signalled and stopSignals by reference, so it has to end before they
  // go out of scope.
  stopper.join();
  return 0;
}

}  // namespace zol::edit
