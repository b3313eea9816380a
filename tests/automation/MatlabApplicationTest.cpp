//===- MatlabApplicationTest.cpp - The Octave-backed automation server ----===//
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <thread>

#include "automation/DispatchCalls.h"
#include "zol/platform/text.h"

namespace {

using zol::test::Matrix;
using Clock = std::chrono::steady_clock;

IDispatch* CreateServer() {
  CLSID clsid{};
  if (FAILED(CLSIDFromProgID(L"Matlab.Application", &clsid))) return nullptr;
  IDispatch* d = nullptr;
  if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_SERVER, IID_IDispatch,
                              reinterpret_cast<void**>(&d))))
    return nullptr;
  return d;
}

/// The process ID of the Octave behind `d`.
pid_t OctavePid(IDispatch* d) {
  Matrix m;
  // The assignment ends in a semicolon, so success prints nothing. Any text, a failed read or a
  // value that is not a single number gives -1, which one test uses as the sign that Octave is
  // gone.
  if (zol::test::Execute(d, "zoltest_pid = getpid();") != "" ||
      FAILED(zol::test::Get(d, L"zoltest_pid", m)) || m.re.size() != 1)
    return -1;
  return static_cast<pid_t>(m.re[0]);
}

// Signal 0 sends nothing and just tests whether the process exists. A zombie still exists, so this
// is true only once the child has also been reaped.
bool ProcessGone(pid_t pid) { return kill(pid, 0) == -1 && errno == ESRCH; }

// Comparing bits tells 0.0 from -0.0 and lets equal NaNs match, which == on doubles does not.
uint64_t Bits(double v) {
  uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// Used for a NaN with a chosen payload, to see that the low bits survive.
double FromBits(uint64_t b) {
  double v;
  std::memcpy(&v, &b, sizeof v);
  return v;
}

class OctaveServer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { s_server = CreateServer(); }
  static void TearDownTestSuite() {
    if (s_server) s_server->Release();
    s_server = nullptr;
  }
  void SetUp() override { ASSERT_NE(s_server, nullptr) << "no octave-cli"; }
  static IDispatch* s_server;
};
IDispatch* OctaveServer::s_server = nullptr;

TEST_F(OctaveServer, MatricesMakeTheRoundTripBitForBit) {
  const double inf = std::numeric_limits<double>::infinity();
  const double denormal = std::numeric_limits<double>::denorm_min();
  struct Case {
    const char* what;
    Matrix m;
  } cases[] = {
      {"special values",
       {2,
        4,
        {std::nan(""), inf, -inf, denormal, -denormal * 3, -0.0,
         FromBits(0x7FF800000000ABCDull), 1.0 / 3.0},
        {}}},
      {"complex with special parts",
       {1, 3, {1.5, -inf, std::nan("")}, {-2.25, denormal, inf}}},
      {"a long row", {1, 1000, std::vector<double>(1000), {}}},
      {"empty", {0, 0, {}, {}}},
  };
  // Fills the third case by index, so the long row must stay at position 2. The values reach about
  // 1e300 in size, with both signs.
  for (size_t i = 0; i < 1000; ++i)
    cases[2].m.re[i] = std::sin(static_cast<double>(i)) * 1e300;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::wstring why;
    ASSERT_EQ(zol::test::Put(s_server, L"zoltest_m", c.m, &why), S_OK)
        << zol::platform::ToUtf8(why);
    // Through a copy inside Octave, so the value is really held there.
    ASSERT_EQ(zol::test::Execute(s_server, "zoltest_back = zoltest_m;"), "");
    Matrix back;
    ASSERT_EQ(zol::test::Get(s_server, L"zoltest_back", back), S_OK);
    EXPECT_EQ(back.rows, c.m.rows);
    EXPECT_EQ(back.cols, c.m.cols);
    ASSERT_EQ(back.re.size(), c.m.re.size());
    ASSERT_EQ(back.im.size(), c.m.im.size());
    for (size_t k = 0; k < c.m.re.size(); ++k)
      EXPECT_EQ(Bits(back.re[k]), Bits(c.m.re[k])) << "real " << k;
    for (size_t k = 0; k < c.m.im.size(); ++k)
      EXPECT_EQ(Bits(back.im[k]), Bits(c.m.im[k])) << "imaginary " << k;
  }
}

// Puts travel with the command after them; each step must see its own
// data even when the names, shapes or command change between steps.
TEST_F(OctaveServer, PassesOfChangingShapeSeeTheirOwnData) {
  // The order of the steps matters: each one differs from the one before in data, shape, command,
  // realness or number of puts, and the last returns to the first layout.
  struct Step {
    const char* what;
    std::vector<Matrix> puts;  // named zoltest_p1, zoltest_p2, ...
    const char* command;
    Matrix expected;  // zoltest_pass after the command
  } steps[] = {
      {"a row",
       {{1, 3, {1, 2, 3}, {}}},
       "zoltest_pass = zoltest_p1;",
       {1, 3, {1, 2, 3}, {}}},
      {"the same layout, new data",
       {{1, 3, {4, 5, 6}, {}}},
       "zoltest_pass = zoltest_p1;",
       {1, 3, {4, 5, 6}, {}}},
      {"a longer row",
       {{1, 5, {1, 2, 3, 4, 5}, {}}},
       "zoltest_pass = zoltest_p1;",
       {1, 5, {1, 2, 3, 4, 5}, {}}},
      {"another command",
       {{1, 5, {1, 2, 3, 4, 5}, {}}},
       "zoltest_pass = 2 * zoltest_p1;",
       {1, 5, {2, 4, 6, 8, 10}, {}}},
      {"complex",
       {{1, 2, {1, 2}, {3, -4}}},
       "zoltest_pass = zoltest_p1;",
       {1, 2, {1, 2}, {3, -4}}},
      {"two puts",
       {{2, 1, {1, 2}, {}}, {2, 1, {10, 20}, {}}},
       "zoltest_pass = zoltest_p1 + zoltest_p2;",
       {2, 1, {11, 22}, {}}},
      {"an empty put",
       {{0, 0, {}, {}}},
       "zoltest_pass = size (zoltest_p1);",
       {1, 2, {0, 0}, {}}},
      {"back to the first",
       {{1, 3, {7, 8, 9}, {}}},
       "zoltest_pass = zoltest_p1;",
       {1, 3, {7, 8, 9}, {}}},
  };
  // Twice, so that every step also runs with its read already asked for.
  for (int round = 0; round < 2; ++round)
    for (const Step& step : steps) {
      SCOPED_TRACE(step.what);
      // The names count from 1 by position, so a second matrix becomes zoltest_p2.
      for (size_t i = 0; i < step.puts.size(); ++i)
        ASSERT_EQ(
            zol::test::Put(s_server, L"zoltest_p" + std::to_wstring(i + 1),
                           step.puts[i]),
            S_OK);
      ASSERT_EQ(zol::test::Execute(s_server, step.command), "");
      Matrix back;
      ASSERT_EQ(zol::test::Get(s_server, L"zoltest_pass", back), S_OK);
      EXPECT_EQ(back.rows, step.expected.rows);
      EXPECT_EQ(back.cols, step.expected.cols);
      EXPECT_EQ(back.re, step.expected.re);
      EXPECT_EQ(back.im, step.expected.im);
    }
}

TEST_F(OctaveServer, DataRunsDownColumnsAsOctaveReadsIt) {
  Matrix m{2, 3, {0, 1, 2, 3, 4, 5}, {}};
  ASSERT_EQ(zol::test::Put(s_server, L"zoltest_in", m), S_OK);
  // in = [0 2 4; 1 3 5]
  EXPECT_EQ(zol::test::Execute(s_server, "zoltest_r = zoltest_in(2, :);"), "");
  Matrix row;
  ASSERT_EQ(zol::test::Get(s_server, L"zoltest_r", row), S_OK);
  // Row 2 takes the second value of each column: 1, 3, 5. Data read row by row would give 3, 4, 5.
  EXPECT_EQ(row.re, (std::vector<double>{1, 3, 5}));
}

TEST_F(OctaveServer, ValuesOfOtherClassesReadAsDoubles) {
  ASSERT_EQ(zol::test::Execute(
                s_server, "zoltest_l = [true false]; zoltest_i = int8(-7);"),
            "");
  Matrix m;
  ASSERT_EQ(zol::test::Get(s_server, L"zoltest_l", m), S_OK);
  EXPECT_EQ(m.re, (std::vector<double>{1, 0}));
  ASSERT_EQ(zol::test::Get(s_server, L"zoltest_i", m), S_OK);
  EXPECT_EQ(m.re, (std::vector<double>{-7}));
}

TEST_F(OctaveServer, FailuresComeBackWithOctavesMessage) {
  const std::string error =
      zol::test::Execute(s_server, "zoltest_undefined_fn(1);");
  // A search with rfind from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(error.rfind("??? ", 0), 0u) << error;
  EXPECT_NE(error.find("zoltest_undefined_fn"), std::string::npos) << error;
  EXPECT_EQ(zol::test::Execute(s_server, "error('my own %d', 7);"),
            "??? my own 7");

  struct Case {
    const wchar_t* name;
    const char* expected;
  } cases[] = {{L"zoltest_never_set", "'zoltest_never_set' undefined"},
               {L"1abc", "not a valid variable name"}};
  for (const Case& c : cases) {
    Matrix m;
    std::wstring why;
    EXPECT_EQ(zol::test::Get(s_server, c.name, m, &why), DISP_E_EXCEPTION);
    EXPECT_NE(zol::platform::ToUtf8(why).find(c.expected), std::string::npos)
        << zol::platform::ToUtf8(why);
  }
  ASSERT_EQ(zol::test::Execute(s_server, "zoltest_s = struct();"), "");
  Matrix m;
  std::wstring why;
  EXPECT_EQ(zol::test::Get(s_server, L"zoltest_s", m, &why), DISP_E_EXCEPTION);
  EXPECT_NE(zol::platform::ToUtf8(why).find("not a numeric matrix"),
            std::string::npos);
  // The stream stays in step after every failure.
  EXPECT_EQ(zol::test::Execute(s_server, "zoltest_ok = 1;"), "");
}

TEST_F(OctaveServer, VersionAnswersInTheDottedForm) {
  const std::string v = zol::test::Execute(s_server, "version");
  int a, b, c, d, r;
  ASSERT_EQ(
      std::sscanf(v.c_str(), "ans = %d.%d.%d.%d (R%d)", &a, &b, &c, &d, &r), 5)
      << v;
  EXPECT_EQ(r, a);
}

TEST_F(OctaveServer, UnknownNamesAndBadArgumentsAreRefused) {
  OLECHAR* names[] = {const_cast<OLECHAR*>(L"Evaluate")};
  DISPID id;
  EXPECT_EQ(
      s_server->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id),
      DISP_E_UNKNOWNNAME);
  // Lookup must ignore case: the other tests ask for GetFullMatrix.
  names[0] = const_cast<OLECHAR*>(L"getfullmatrix");
  EXPECT_EQ(
      s_server->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id),
      S_OK);
  // The name is known here, so the refusal must come from Invoke: first for a missing argument,
  // then for a number where text belongs.
  EXPECT_EQ(zol::test::Call(s_server, L"Execute", {}), DISP_E_BADPARAMCOUNT);
  VARIANT number;
  VariantInit(&number);
  number.vt = VT_R8;
  number.dblVal = 1;
  EXPECT_EQ(zol::test::Call(s_server, L"Execute", {number}),
            DISP_E_TYPEMISMATCH);
}

TEST_F(OctaveServer, AnUnusableDeadlineSettingIsRefusedByName) {
  // These are no number, zero, a negative, a number with trailing text and a very large number;
  // all must be refused with the setting quoted back.
  for (const char* setting : {"abc", "0", "-2", "10s", "1e9"}) {
    SCOPED_TRACE(setting);
    // The shared server already exists, so the setting must be read again for each command.
    setenv("ZOLSIM_OCTAVE_TIMEOUT", setting, 1);
    const std::string text = zol::test::Execute(s_server, "zoltest_t = 1;");
    EXPECT_EQ(text.rfind("??? ZOLSIM_OCTAVE_TIMEOUT must be a number of "
                         "seconds above 0",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find(std::string("(got '") + setting + "')"),
              std::string::npos)
        << text;
  }
  // Without this the shared server would refuse commands in later tests as well.
  unsetenv("ZOLSIM_OCTAVE_TIMEOUT");
  EXPECT_EQ(zol::test::Execute(s_server, "zoltest_t = 1;"), "");
}

/// A server of its own with a short deadline, for tests that stop Octave.
class OctaveServerStopping : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ZOLSIM_OCTAVE_TIMEOUT", "1", 1);
    m_server = CreateServer();
    ASSERT_NE(m_server, nullptr);
    // The process ID is kept so that TearDown can check that Octave ended.
    m_pid = OctavePid(m_server);
    ASSERT_GT(m_pid, 0);
  }
  // Release comes before the check, since letting go of the server must end Octave and reap it. A
  // test that causes a restart has to store the new ID in m_pid, or the check looks at the old
  // process.
  void TearDown() override {
    unsetenv("ZOLSIM_OCTAVE_TIMEOUT");
    if (m_server) m_server->Release();
    if (m_pid > 0) {
      EXPECT_TRUE(ProcessGone(m_pid));
    }
  }
  IDispatch* m_server = nullptr;
  pid_t m_pid = -1;
};

TEST_F(OctaveServerStopping, ARunawayCommandIsStoppedAfterItsDeadline) {
  const auto start = Clock::now();
  const std::string text = zol::test::Execute(m_server, "while true, end");
  const double seconds =
      std::chrono::duration<double>(Clock::now() - start).count();
  EXPECT_LT(seconds, 1.0 + 2.0);
  EXPECT_EQ(text.rfind("??? Octave did not finish within 1 s", 0), 0u) << text;
  EXPECT_NE(text.find("while true, end"), std::string::npos) << text;
  EXPECT_TRUE(ProcessGone(m_pid));
  // The next call starts a fresh Octave.
  EXPECT_EQ(zol::test::Execute(m_server, "zoltest_after = 1;"), "");
  const pid_t fresh = OctavePid(m_server);
  EXPECT_GT(fresh, 0);
  EXPECT_NE(fresh, m_pid);
  // TearDown must watch the new process.
  m_pid = fresh;
}

TEST_F(OctaveServerStopping, AKilledOctaveIsReportedWithinASecond) {
  // 60 s outlasts the 30 s pause, so neither the deadline nor the command's own end can account
  // for a return within a second of the kill.
  setenv("ZOLSIM_OCTAVE_TIMEOUT", "60", 1);
  Clock::time_point killedAt;
  // The kill runs on another thread because Execute blocks this one; half a second lets the pause
  // begin.
  std::thread killer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    killedAt = Clock::now();
    kill(m_pid, SIGKILL);
  });
  const std::string text = zol::test::Execute(m_server, "pause(30);");
  // Taken before join, so waiting for the thread is not counted. killedAt is read after join,
  // which makes its write visible here.
  const auto returned = Clock::now();
  killer.join();
  EXPECT_LT(std::chrono::duration<double>(returned - killedAt).count(), 1.0);
  EXPECT_EQ(text.rfind("??? Octave stopped: killed by signal 9", 0), 0u)
      << text;
  EXPECT_NE(text.find("pause(30);"), std::string::npos);
  EXPECT_TRUE(ProcessGone(m_pid));
}

TEST_F(OctaveServerStopping, AFreshOctaveServesTheSamePassAgain) {
  // The same put and command each time, checked inside Octave, so that
  // nothing else changes between the passes.
  auto pass = [&] {
    const Matrix m{1, 3, {1, 2, 3}, {}};
    if (zol::test::Put(m_server, L"zoltest_m", m) != S_OK)
      return std::string("<put>");
    // The assert prints nothing when it holds, so an empty text means the matrix arrived whole.
    return zol::test::Execute(m_server,
                              "assert (isequal (zoltest_m, [1 2 3]));");
  };
  ASSERT_EQ(pass(), "");
  ASSERT_EQ(pass(), "");
  kill(m_pid, SIGKILL);
  ASSERT_LT(OctavePid(m_server), 0);  // the call that finds it gone
  // The fresh Octave knows nothing of the passes sent to the last one.
  EXPECT_EQ(pass(), "");
  EXPECT_EQ(pass(), "");
  m_pid = OctavePid(m_server);
}

TEST_F(OctaveServerStopping, ExitInACommandIsAnError) {
  const std::string text = zol::test::Execute(m_server, "exit(3)");
  EXPECT_EQ(text.rfind("??? Octave stopped: exited with status 3", 0), 0u)
      << text;
  Matrix m;
  // SetUp stored zoltest_pid in the Octave that exited, so the fresh one must report it as unset.
  std::wstring why;
  // A matrix call afterwards runs on a fresh Octave.
  EXPECT_EQ(zol::test::Get(m_server, L"zoltest_pid", m, &why),
            DISP_E_EXCEPTION);
  m_pid = OctavePid(m_server);
}

TEST_F(OctaveServerStopping, WritingToAnOctaveThatHasGoneIsAnError) {
  kill(m_pid, SIGKILL);
  // Until the server looks, the child is a zombie: its pipe is closed.
  for (int i = 0; i < 100; ++i) {
    std::ifstream stat("/proc/" + std::to_string(m_pid) + "/stat");
    std::string id, name, state;
    // The third field of stat is the state; splitting at spaces works while the process name has
    // none.
    stat >> id >> name >> state;
    if (state == "Z") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Large enough that the request cannot sit in the pipe's buffer.
  Matrix m{1, 100000, std::vector<double>(100000, 1.0), {}};
  std::wstring why;
  // 100000 doubles are 800000 bytes in memory, far above the 65536 bytes a Linux pipe holds by
  // default. Put itself must fail, not a later command.
  EXPECT_EQ(zol::test::Put(m_server, L"zoltest_m", m, &why), DISP_E_EXCEPTION);
  EXPECT_EQ(zol::platform::ToUtf8(why).rfind("Octave stopped: killed", 0), 0u)
      << zol::platform::ToUtf8(why);
  m_pid = OctavePid(m_server);  // the next call starts a fresh one
}

// Runs without a fixture since no server is created. Asking for the class ID is enough to have the
// path checked, and it is checked again after the variable is removed; the second name also shows
// that case does not matter.
TEST(OctaveServerAbsent, NoClassWithoutOctave) {
  setenv("ZOLSIM_OCTAVE", "/nonexistent/octave-cli", 1);
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromProgID(L"Matlab.Application", &clsid),
            REGDB_E_CLASSNOTREG);
  unsetenv("ZOLSIM_OCTAVE");
  EXPECT_EQ(CLSIDFromProgID(L"matlab.application", &clsid), S_OK);
}

}  // namespace
