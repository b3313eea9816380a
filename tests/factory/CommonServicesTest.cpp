//===- CommonServicesTest.cpp - FFT factory and project document ----------===//
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <vector>

#include "factory/common/AssertionLog.h"
#include "zol/IKFFT.h"
#include "zol/IKProjectDoc.h"

// Checks two services reached through C entry points: a factory that makes a Fourier transform
// object, and a project document that keeps text files in a folder. The transform is compared with
// a sum computed straight from the definition. The document depends on a shared project folder
// setting, so the fixture sets it before asking for the document and empties it again afterwards.
// With an empty setting the entry point must refuse and null its result.
extern "C" HRESULT ZOL_GetFactory_IKFFT1D_CmplxCmplx(IUnknown** out);
extern "C" HRESULT ZOL_GetProjectDoc(IUnknown** out);

namespace {

using C = std::complex<double>;

// An unknown name must fail with E_FAIL before the right one succeeds on the same factory. The
// caller owns the returned reference and has to release it.
IKFFT1D_CmplxCmplx* MakeFft() {
  IUnknown* f = nullptr;
  EXPECT_EQ(ZOL_GetFactory_IKFFT1D_CmplxCmplx(&f), S_OK);
  auto* factory = static_cast<IKObjectFactory*>(f);
  IUnknown* obj = nullptr;
  EXPECT_EQ(factory->CreateObject(L"FFT_Other", &obj), E_FAIL);
  EXPECT_EQ(factory->CreateObject(L"FFT_CmplxCmplx", &obj), S_OK);
  return static_cast<IKFFT1D_CmplxCmplx*>(obj);
}

TEST(FftFactory, MatchesTheDefinitionOfTheDft) {
  IKFFT1D_CmplxCmplx* fft = MakeFft();
  // The lengths cover the trivial case, a prime, a power of two and the mixed 12 = 4 * 3, so a
  // transform that handles just powers of two would fail here.
  for (int n : {1, 5, 8, 12}) {
    std::vector<C> x(static_cast<size_t>(n)), want(x.size()), got(x.size());
    for (int m = 0; m < n; ++m) x[static_cast<size_t>(m)] = C(std::cos(m * 0.7) + m, std::sin(m));
    // X(k) = sum_m x(m) exp(-j 2 pi k m / n), unscaled.
    for (int k = 0; k < n; ++k)
      for (int m = 0; m < n; ++m)
        want[static_cast<size_t>(k)] +=
            x[static_cast<size_t>(m)] *
            std::polar(1.0, -2 * std::numbers::pi * k * m / n);
    ASSERT_EQ(fft->Transform(n, x.data(), got.data()), S_OK);
    for (int k = 0; k < n; ++k)
      EXPECT_NEAR(std::abs(got[static_cast<size_t>(k)] - want[static_cast<size_t>(k)]), 0, 1e-9) << n << " " << k;
    // In place gives the same.
    std::vector<C> inPlace = x;
    ASSERT_EQ(fft->Transform(n, inPlace.data(), inPlace.data()), S_OK);
    for (int k = 0; k < n; ++k)
      EXPECT_NEAR(std::abs(inPlace[static_cast<size_t>(k)] - want[static_cast<size_t>(k)]), 0, 1e-9);
  }
  C one(1.0);
  // Each bad call has a single fault, so the two error codes can't be confused: a zero length with
  // good pointers, then a good length with a null input.
  EXPECT_EQ(fft->Transform(0, &one, &one), E_INVALIDARG);
  EXPECT_EQ(fft->Transform(1, nullptr, &one), E_POINTER);
  fft->Release();
}

class ProjectDocument : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zolsim-project-XXXXXX";
    // mkdtemp overwrites the X characters in place, which is why tmpl is a writable array and not
    // a pointer to a literal.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    m_folder = tmpl;
    zol::common::SetProjectFolder(m_folder);
    IUnknown* u = nullptr;
    ASSERT_EQ(ZOL_GetProjectDoc(&u), S_OK);
    m_doc = static_cast<IKProjectDoc*>(u);
  }
  void TearDown() override {
    // The setting is cleared before the folder is deleted, so it never names a folder that is
    // gone.
    zol::common::SetProjectFolder("");
    std::filesystem::remove_all(m_folder);
  }
  std::string Read(const std::string& name) {
    std::ifstream f(m_folder + "/" + name);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  std::string m_folder;
  IKProjectDoc* m_doc = nullptr;
};

TEST_F(ProjectDocument, CreateFindListAndWrite) {
  IUnknown* d = nullptr;
  ASSERT_EQ(m_doc->CreateDataFile(L"Data", kProjectTextDataFile, &d), S_OK);
  auto* text = static_cast<IKTextDataDoc*>(d);
  EXPECT_EQ(text->SetText("a 1\n", 0), S_OK);
  EXPECT_EQ(text->SetText("b 2\n", 2), S_OK);  // append
  text->Release();
  EXPECT_EQ(Read("Data.txt"), "a 1\nb 2\n");

  ASSERT_EQ(m_doc->FindDataFile(L"Data", &d), S_OK);
  static_cast<IKTextDataDoc*>(d)->SetText("c 3\n", 0);  // replace
  d->Release();
  EXPECT_EQ(Read("Data.txt"), "c 3\n");
  // S_FALSE is a success code, so a SUCCEEDED test can't tell a missing file from a found one.
  // Since d still holds the pointer released above, the null check shows that the call cleared it.
  EXPECT_EQ(m_doc->FindDataFile(L"Missing", &d), S_FALSE);
  EXPECT_EQ(d, nullptr);

  m_doc->CreateDataFile(L"Alpha", kProjectTextDataFile, &d);
  d->Release();
  int32_t count = 0, type = 0;
  m_doc->GetDataFileCount(&count);
  ASSERT_EQ(count, 2);
  wchar_t name[kProjectNameBuffer];
  m_doc->GetDataFileName(0, name);
  // Alpha was created after Data but comes first, so the index doesn't follow the order of
  // creation.
  EXPECT_STREQ(name, L"Alpha");
  m_doc->GetDataFileType(1, &type);
  EXPECT_EQ(type, 3);
  // With two files the valid indices are 0 and 1, so 2 is the first one past the end.
  EXPECT_EQ(m_doc->GetDataFileName(2, name), E_FAIL);
}

TEST_F(ProjectDocument, NamesCannotLeaveTheFolder) {
  IUnknown* d = nullptr;
  for (const wchar_t* bad : {L"../escape", L"a/b", L"..", L"", L"c:\\x"})
    EXPECT_EQ(m_doc->CreateDataFile(bad, kProjectTextDataFile, &d), E_FAIL) << bad;
  EXPECT_EQ(m_doc->CreateDataFile(L"ok", 2, &d), E_FAIL);  // only text data files
  // An error code alone would not show whether a file had been written before the refusal, so the
  // disk is checked too.
  EXPECT_FALSE(std::filesystem::exists(m_folder + "/../escape.txt"));
}

TEST(ProjectDocumentAbsent, NoProjectFolderMeansNoDocument) {
  zol::common::SetProjectFolder("");
  // The start value is a non-null marker that is never dereferenced; it lets the null check prove
  // that the failing call wrote to u.
  IUnknown* u = reinterpret_cast<IUnknown*>(1);
  EXPECT_EQ(ZOL_GetProjectDoc(&u), E_FAIL);
  EXPECT_EQ(u, nullptr);
}

}  // namespace
