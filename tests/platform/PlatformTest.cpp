//===- PlatformTest.cpp - GUIDs, binding by name, message boxes -----------===//
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "zol/platform/com.h"
#include "zol/platform/dynload.h"
#include "zol/platform/module.h"
#include "zol/platform/msgbox.h"
#include "zol/platform/text.h"

namespace {

using namespace zol::platform;

// Exercises the platform layer against real process state: a fixture library, environment
// variables, the working folder and captured standard error. Tests that change such state put it
// back or clear it before they end, because later tests run in the same process. Where the outcome
// alone would not show the path taken, as in entry point binding, a recording lookup exposes the
// steps.
TEST(Guid, TextFormRoundTrip) {
  // The input mixes letter cases; parsing accepts both and printing gives upper case.
  constexpr GUID g = zol::MakeGuid("{5b0b39c4-DA25-11d1-9C8A-00A0C982B3B6}");
  EXPECT_EQ(zol::GuidToString(g), "{5B0B39C4-DA25-11D1-9C8A-00A0C982B3B6}");
  GUID back{};
  ASSERT_TRUE(zol::GuidFromString(zol::GuidToString(g), back));
  EXPECT_EQ(back, g);
  // In turn: empty, one digit short, braces replaced by extra characters at the full length of 38,
  // a non-hex digit, and a wrong separator.
  for (const char* bad : {"", "{5B0B39C4-DA25-11D1-9C8A-00A0C982B3B}",
                          "5B0B39C4-DA25-11D1-9C8A-00A0C982B3B6XX",
                          "{5B0B39C4-DA25-11D1-9C8A-00A0C982B3BG}",
                          "{5B0B39C4+DA25-11D1-9C8A-00A0C982B3B6}"})
    EXPECT_FALSE(zol::GuidFromString(bad, back)) << bad;
}

class Binding : public ::testing::Test {
 protected:
  std::string FixturePath() { return std::string(ZOL_FIXTURE_LIB); }
};

TEST_F(Binding, PlainNameFirstThenDecorated) {
  LibraryHandle lib = LoadLibrary(FixturePath());
  ASSERT_NE(lib, nullptr) << LastLoadError();
  auto plain = reinterpret_cast<int (*)()>(BindEntryPoint(lib, "PlainEntry", 0));
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain(), 1);
  EXPECT_EQ(BindEntryPoint(lib, "Missing", 0), nullptr);
  FreeLibrary(lib);

  // The names tried, in order, over a lookup that records them.
  int decoratedTarget = 0;
  std::vector<std::string> asked;
  // Answers only to the decorated name, so the plain name has to fail first and both attempts end
  // up in the list.
  auto lookup = [&](const std::string& n) -> void* {
    asked.push_back(n);
    return n == "_ZOL_GetEleRecord@8" ? &decoratedTarget : nullptr;
  };
  EXPECT_EQ(BindEntryPoint(lookup, "ZOL_GetEleRecord", 8), &decoratedTarget);
  EXPECT_EQ(asked, (std::vector<std::string>{"ZOL_GetEleRecord",
                                             "_ZOL_GetEleRecord@8"}));
  asked.clear();
  // The last argument becomes the suffix: 4 yields @4, which the lookup does not know, so binding
  // fails after both tries.
  EXPECT_EQ(BindEntryPoint(lookup, "ZOL_GetEleRecord", 4), nullptr);
  EXPECT_EQ(asked.back(), "_ZOL_GetEleRecord@4");
}

TEST_F(Binding, ZoldirFallbackRestoresWorkingFolder) {
  std::filesystem::path fixture(FixturePath());
  std::string name = fixture.filename().string();
  // Kept for two purposes: to check that loading puts the folder back, and to return to it after
  // the test moves away.
  std::string before = CurrentFolder();
  unsetenv("zoldir");
  EXPECT_EQ(LoadHostLibrary(name), nullptr);  // not beside the program
  setenv("zoldir", fixture.parent_path().c_str(), 1);
  LibraryHandle lib = LoadHostLibrary(name);
  EXPECT_NE(lib, nullptr);
  EXPECT_EQ(CurrentFolder(), before);
  FreeLibrary(lib);
  // A relative $zoldir counts from the caller's working folder.
  ASSERT_TRUE(SetCurrentFolder(fixture.parent_path().parent_path().string()));
  // Only the last path component is set, so it resolves solely from the parent folder entered just
  // above.
  setenv("zoldir", fixture.parent_path().filename().c_str(), 1);
  lib = LoadHostLibrary(name);
  EXPECT_NE(lib, nullptr);
  EXPECT_EQ(CurrentFolder(), fixture.parent_path().parent_path().string());
  SetCurrentFolder(before);
  // A name holding ":" is never looked for in $zoldir.
  EXPECT_EQ(LoadHostLibrary("c:" + name), nullptr);
  unsetenv("zoldir");
  FreeLibrary(lib);
}

TEST(MessageBox, OkCancelIsAnsweredBySetting) {
  // The boxes write to standard error, so the capture must begin before the first one and is read
  // after the last.
  testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBox(L"Unable to load x", L"Initialization Error",
                       MB_OK | MB_ICONERROR), IDOK);
  unsetenv("ZOLSIM_MSGBOX_ANSWER");
  // With no answer configured, a box offering a choice reports OK.
  EXPECT_EQ(MessageBox(L"Go on?", L"zolsim", MB_OKCANCEL), IDOK);
  setenv("ZOLSIM_MSGBOX_ANSWER", "cancel", 1);
  EXPECT_EQ(MessageBox(L"Go on?", L"zolsim", MB_OKCANCEL), IDCANCEL);
  unsetenv("ZOLSIM_MSGBOX_ANSWER");
  // The variable was just removed, so this cancel can come only from the call.
  SetMessageBoxAnswer(IDCANCEL);
  EXPECT_EQ(MessageBox(L"Go on?", L"zolsim", MB_OKCANCEL), IDCANCEL);
  SetMessageBoxAnswer(0);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[error] Initialization Error: Unable to load x"),
            std::string::npos) << err;
}

TEST(Text, Utf8RoundTrip) {
  // Covers empty, ASCII, two-byte and four-byte encodings, the last from a character beyond the
  // 16-bit range.
  const std::wstring samples[] = {L"", L"plain", L"\u00b5s \u03a9", L"\U0001F4E1"};
  for (const auto& w : samples) EXPECT_EQ(FromUtf8(ToUtf8(w)), w);
  EXPECT_EQ(ToUtf8(L"\u00b5"), "\xc2\xb5");
  // A truncated sequence does not read past the end.
  EXPECT_EQ(FromUtf8("a\xe2\x82"), L"a\xFFFD\xFFFD");
}

TEST(Module, ExecutableAndFolders) {
  std::string exe = ExecutablePath();
  EXPECT_FALSE(exe.empty());
  EXPECT_EQ(FolderOf("/a/b/c.txt"), "/a/b");
  // Without a separator there is no folder part, and the result is empty rather than a dot.
  EXPECT_EQ(FolderOf("c.txt"), "");
  // A function's address identifies the module that contains it, here the test program itself.
  EXPECT_EQ(ModulePath(reinterpret_cast<const void*>(&ExecutablePath)), exe);
}

}  // namespace
