//===- EditCommandTest.cpp - zolsim edit refuses a port in use ------------===//
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "cli/ZolsimProcess.h"

namespace {

// A listener that itself allows port sharing, as an editor started by an
// earlier build did: a second editor must still be refused.
class SharedListener {
 public:
  SharedListener() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    setsockopt(fd_, SOL_SOCKET, SO_REUSEPORT, &yes, sizeof(yes));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 ||
        listen(fd_, 4) != 0)
      return;
    socklen_t len = sizeof(a);
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~SharedListener() { close(fd_); }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

TEST(CliEdit, PortInUseIsRefused) {
  SharedListener other;
  ASSERT_GT(other.port(), 0);
  std::string port = std::to_string(other.port());
  // The timeout ends an editor that wrongly starts, so the test fails
  // instead of hanging.
  std::string cmd = "timeout -s INT 10 " + std::string(ZOL_BIN_DIR) +
                    "/zolsim edit " + ZOL_SOURCE_DIR +
                    "/examples/known-error-rate.yaml --port " + port + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), p)) > 0) out.append(buf, n);
  int st = pclose(p);
  zol::test::ZolsimResult r{WIFEXITED(st) ? WEXITSTATUS(st) : -1, out, {}};
  EXPECT_NE(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("zolsim edit: cannot listen on 127.0.0.1:" + port),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("Ctrl-C stops"), std::string::npos) << r.out;
}

}  // namespace
