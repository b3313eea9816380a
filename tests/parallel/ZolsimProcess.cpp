//===- ZolsimProcess.cpp - zolsim run as a child process ------------------===//
#include "parallel/ZolsimProcess.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace zol::testing {

namespace fs = std::filesystem;

// Forks and executes the simulator with its standard output and error redirected to two files in
// the scratch folder. The parent reads those files back only after reaping the child, so the text
// it returns is complete. The scratch folder must already exist, because the child creates files
// but no folders and exits with 127 if it cannot open them. The remaining helpers read files and
// folder trees as strings that runs can be compared by.
ZolsimProcess::ZolsimProcess(const std::vector<std::string>& args,
                             const fs::path& scratch)
    : m_out(scratch / "stdout.txt"), m_err(scratch / "stderr.txt") {
  const std::string exe = std::string(ZOL_BIN_DIR) + "/zolsim";
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(exe.c_str()));
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  // execv finds the end of the arguments by this null. The other pointers borrow from exe and
  // args, which outlive the call.
  argv.push_back(nullptr);
  m_pid = ::fork();
  if (m_pid == 0) {
    const int out = ::open(m_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(m_err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // _exit skips the exit handlers and stdio buffers copied from the parent, which exit would run
    // and flush a second time.
    if (out < 0 || err < 0) ::_exit(127);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::execv(exe.c_str(), argv.data());
    ::_exit(127);
  }
}

std::vector<pid_t> ZolsimProcess::Children() const {
  // The kernel lists children per thread, so this shows those started by the main thread; an
  // unreadable entry gives an empty list.
  std::ifstream in("/proc/" + std::to_string(m_pid) + "/task/" +
                   std::to_string(m_pid) + "/children");
  std::vector<pid_t> out;
  for (pid_t p; in >> p;) out.push_back(p);
  return out;
}

Outcome ZolsimProcess::Wait() {
  Outcome o;
  int status = 0;
  // A failed fork or a death by signal leaves the status at -1.
  if (m_pid > 0 && ::waitpid(m_pid, &status, 0) == m_pid && WIFEXITED(status))
    o.status = WEXITSTATUS(status);
  m_pid = -1;
  o.out = Slurp(m_out);
  o.err = Slurp(m_err);
  return o;
}

Outcome RunZolsim(const std::vector<std::string>& args,
                  const fs::path& scratch) {
  return ZolsimProcess(args, scratch).Wait();
}

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::map<std::string, std::string> FolderFiles(const fs::path& dir) {
  std::map<std::string, std::string> files;
  // The directory iterator would throw on a missing folder, so that case counts as empty.
  if (!fs::exists(dir)) return files;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file())
      files[fs::relative(e.path(), dir).string()] = Slurp(e.path());
  return files;
}

std::string Neutral(std::string text, const fs::path& folder) {
  const std::string name = folder.string();
  for (size_t at; (at = text.find(name)) != std::string::npos;)
    text.replace(at, name.size(), "OUT");
  return text;
}

}  // namespace zol::testing
