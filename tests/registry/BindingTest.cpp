//===- BindingTest.cpp - Messages of the host bindings --------------------===//
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

namespace {

std::string RunProbe(const char* path) {
  FILE* p = popen((std::string(path) + " 2>&1").c_str(), "r");
  std::string out;
  if (!p) return out;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  pclose(p);
  return out;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(HostBinding, MissingFactoryLibraryIsShownOncePerBinding) {
  std::string out = RunProbe(ZOL_PROBE_WITHOUT_FACTORY);
  ASSERT_NE(out.find("probe done"), std::string::npos) << out;
  // Once for the factory entries, once for the complex-math binding, which
  // keeps its own flag; both with the error icon.
  EXPECT_EQ(Count(out, "[error] Initialization Error: Unable to load ele_fact.dll\n"), 2u) << out;
  EXPECT_EQ(Count(out, "Unable to connect"), 0u) << out;
  // No math object: the assertion is reported each time it is asked for.
  EXPECT_EQ(Count(out, "internal check failed: zol_math_obj"), 2u) << out;
}

TEST(HostBinding, MissingEntriesAreNamed) {
  std::string out = RunProbe(ZOL_PROBE_WITH_PARTIAL_FACTORY);
  ASSERT_NE(out.find("probe done"), std::string::npos) << out;
  EXPECT_EQ(Count(out, "Unable to load"), 0u) << out;
  for (const char* entry :
       {"ZOL_RemoveEleRecord", "ZOL_GetEleRecord", "ZOL_GetSysBlockRecord",
        "ZOL_AttachEleUtilRecord", "ZOL_RemoveEleUtilRecord",
        "ZOL_RegisterModelNotify", "ZOL_UnRegisterModelNotify"})
    EXPECT_EQ(Count(out, std::string("[error] Quellmark-Binding to ele_fact.dll: "
                                     "Initialization Error\nUnable to connect to ") +
                             entry + "\n"),
              1u)
        << entry << "\n" << out;
  EXPECT_EQ(Count(out, "Unable to connect to ZOL_AttachEleRecord"), 0u);
  EXPECT_EQ(Count(out, "[error] Initialization Error: Unable to connect to "
                       "ZOL_GetCmplxMathObj\n"), 1u) << out;
}

}  // namespace
