//===- KBaseInputFIFOTest.cpp - Bulk reads with and without host slots ----===//
#include "model/KBaseInputFIFO.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "FakeHost.h"

namespace {

/// Five waiting samples, served one at a time, copied in bulk, or in place
/// as the case allows; a slot left out answers E_NOTIMPL.
struct QueuedPort : fakehost::InputPort {
  bool bulk = false, inPlace = false;
  std::vector<double> samples{1.0, 2.0, 3.0, 4.0, 5.0};
  // Samples taken so far, which is also the index of the oldest one still waiting; the current
  // sample for GetSample is therefore `next - 1`.
  size_t next = 0;

  HRESULT Advance() override {
    if (next >= samples.size()) return S_FALSE;
    ++next;
    return S_OK;
  }
  HRESULT GetSample(double* out, int32_t offset) override {
    // Before the first Advance there is no current sample, and `next - 1` would wrap around to a
    // huge index.
    if (next == 0 || offset != 0) return E_FAIL;
    *out = samples[next - 1];
    return S_OK;
  }
  HRESULT ReadSamples(double* out, int32_t max, int32_t* count) override {
    if (!bulk) return E_NOTIMPL;
    // Goes through ViewAll so that a bulk copy consumes the samples just as a view does.
    const double* view = nullptr;
    ViewAll(&view, max, count);
    std::copy(view, view + *count, out);
    return S_OK;
  }
  HRESULT ViewSamples(const double** view, int32_t max,
                      int32_t* count) override {
    if (!inPlace) return E_NOTIMPL;
    ViewAll(view, max, count);
    return S_OK;
  }
  // Hands out a pointer into `samples` and consumes what it covers. With 3 of 5 taken and a max of
  // 10 the count is 2; with all 5 taken it is 0 and `*view` is the end pointer, not null.
  void ViewAll(const double** view, int32_t max, int32_t* count) {
    *count =
        std::min<int32_t>(max, static_cast<int32_t>(samples.size() - next));
    *view = samples.data() + next;
    next += static_cast<size_t>(*count);
  }
};

TEST(KBaseInputFIFO, ViewTakesTheOldestSamplesOnEveryHost) {
  struct Case {
    const char* host;
    bool bulk, inPlace;
  } cases[] = {{"per sample", false, false},
               {"bulk copy", true, false},
               {"in place", true, true}};
  for (const Case& c : cases) {
    QueuedPort port;
    port.bulk = c.bulk;
    port.inPlace = c.inPlace;
    fakehost::DataNode data;
    data.input = &port;
    KBaseSysNode* head = nullptr;
    KBaseInputFIFO input(0, head);
    input.Attach(nullptr, &data);
    const double* view = nullptr;
    ASSERT_EQ(input.View(view, 3), 3) << c.host;
    EXPECT_EQ(std::vector<double>(view, view + 3),
              (std::vector<double>{1.0, 2.0, 3.0}))
        << c.host;
    // Only a host that reads in place hands out its own storage.
    EXPECT_EQ(view == port.samples.data(), c.inPlace) << c.host;
    ASSERT_EQ(input.View(view, 10), 2) << c.host;
    EXPECT_EQ(std::vector<double>(view, view + 2),
              (std::vector<double>{4.0, 5.0}))
        << c.host;
    // All five are taken by now, so View has to clear the pointer left from the previous read.
    EXPECT_EQ(input.View(view, 10), 0) << c.host;
    EXPECT_EQ(view, nullptr) << c.host;
  }
}

}  // namespace
