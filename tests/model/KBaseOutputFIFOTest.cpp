//===- KBaseOutputFIFOTest.cpp - Writing in place, with and without the slot //
#include "model/KBaseOutputFIFO.h"

#include <gtest/gtest.h>

#include <vector>

#include "FakeHost.h"

namespace {

/// Keeps what PutSamples hands it; with `inPlace`, ReserveSamples gives
/// room in `storage`.
struct CollectingPort : fakehost::OutputPort {
  bool inPlace = false;
  std::vector<double> storage = std::vector<double>(16);
  std::vector<double> written;
  const double* lastSource = nullptr;

  HRESULT ReserveSamples(int32_t count, double** space) override {
    if (!inPlace) return E_NOTIMPL;
    if (count > static_cast<int32_t>(storage.size())) return E_FAIL;
    *space = storage.data();
    return S_OK;
  }
  HRESULT PutSamples(const double* samples, int32_t count,
                     int32_t* taken) override {
    lastSource = samples;
    written.insert(written.end(), samples, samples + count);
    *taken = count;
    return S_OK;
  }
};

TEST(KBaseOutputFIFO, ReservedRoomIsWrittenOnEveryHost) {
  for (bool inPlace : {false, true}) {
    CollectingPort port;
    port.inPlace = inPlace;
    fakehost::DataNode data;
    data.output = &port;
    KBaseSysNode* head = nullptr;
    KBaseOutputFIFO output(0, head);
    output.Attach(nullptr, &data);
    double* room = output.Reserve(4);
    ASSERT_NE(room, nullptr) << inPlace;
    // Only a host that writes in place hands out its own storage.
    EXPECT_EQ(room == port.storage.data(), inPlace);
    for (int i = 0; i < 4; ++i) room[i] = 1.0 + i;
    EXPECT_EQ(output.Commit(3), 3) << inPlace;
    EXPECT_EQ(port.lastSource, room) << inPlace;
    EXPECT_EQ(port.written, (std::vector<double>{1.0, 2.0, 3.0})) << inPlace;
    // A refusal leaves no room to write into.
    EXPECT_EQ(output.Reserve(100) == nullptr, inPlace) << inPlace;
  }
}

}  // namespace
