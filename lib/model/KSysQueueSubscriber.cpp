//===- KSysQueueSubscriber.cpp - The meter side of data queues ------------===//
#include "model/KSysQueueSubscriber.h"

#include <atomic>

#include "model/KPropertySet.h"
#include "model/KSystemModel.h"
#include "model/ModelError.h"
#include "util/StringUtil.h"
#include "zol/IKSysDataPipe.h"
#include "zol/IKSysSimulator.h"

using zol::model::flag::kNewPropagation;

namespace {
// Subscribers are numbered in creation order, as publishers are: the
// identity is part of the queue's name, which reaches listings.
unsigned NextSubscriberNumber() {
  // This counter is separate from the publishers' one, so a publisher and a subscriber may carry
  // the same number. Their position in the queue name tells them apart.
  static std::atomic<unsigned> next{0};
  return ++next;
}
}  // namespace

KSysQueueSubscriber::KSysQueueSubscriber(const char* queuePropertyName)
    : m_queuePropertyName(queuePropertyName ? queuePropertyName : ""),
      m_subscriberId(zol::util::FormatString("%.8X", NextSubscriberNumber())) {}

KSysQueueSubscriber::~KSysQueueSubscriber() = default;

// Name and pipe must be cleared together. SubscribeForward opens a queue only when the key differs
// from `m_queueName`, so a name left behind would make it skip the opening and call Begin without
// a pipe.
void KSysQueueSubscriber::Disconnect() {
  m_queueName.clear();
  m_pipe.Reset();
}

bool KSysQueueSubscriber::SubscribeForward(KSystemModel& model,
                                           KPropertySet& set) {
  if (model.ModelFlags() & kNewPropagation) {
    Disconnect();
    model.SetModelFlags(0, kNewPropagation);
  }
  // When no advertisement is found, the step still succeeds, and without the newPropagation flag
  // an earlier connection stays open.
  bool matched = false;
  for (const std::string& name : set.Names()) {
    if (name.compare(0, m_queuePropertyName.size(), m_queuePropertyName) != 0)
      continue;
    // An advertisement whose text cannot be read counts as one with an empty publisher id.
    const char* text = "";
    if (!set.GetString(name.c_str(), &text)) text = "";
    // With "_QUE.DSRC" = "00000001" and subscriber "00000002" the key becomes
    // "_QUE.DSRC.#00000001.#00000002", the name that PublishBackward looks for.
    const std::string publisher = name + ".#" + text;
    const std::string key = publisher + ".#" + m_subscriberId;
    if (matched)
      zol::model::Throw(zol::util::FormatString(
          "Multiple data queue publishers found! : %s, %s", m_queueName.c_str(),
          key.c_str()));
    matched = true;
    // Repeated forward steps with the same publisher keep the open queue. For a new key the old
    // queue goes first, so a failed opening leaves the subscriber unconnected instead of tied to
    // the former publisher.
    if (key != m_queueName) {
      Disconnect();
      IKSysDataPipe* pipe = nullptr;
      IKSysSimulator* simulator = model.GetSimulator();
      if (!simulator || simulator->OpenDataQueue(key.c_str(), &pipe) < 0 ||
          !pipe) {
        if (pipe) pipe->Release();
        zol::model::Throw(zol::util::FormatString(
            "Could not create data queue for %s", publisher.c_str()));
      }
      m_pipe.Reset(pipe);
      m_queueName = key;
    }
    m_pipe.Pipe()->Begin();
  }
  return true;
}

bool KSysQueueSubscriber::SubscribeBackward(KSystemModel& /*model*/,
                                            KPropertySet& set) {
  // The property's name carries the whole message, since the publisher matches names and does not
  // read the text.
  if (IsConnected()) set.SetString(m_queueName.c_str(), "");
  return true;
}

int32_t KSysQueueSubscriber::Available() const {
  int32_t available = 0;
  // A write of zero values with a null source transfers nothing and serves only to fetch the
  // number of waiting values through the third argument.
  if (!m_pipe.IsOpen() || m_pipe.Pipe()->Write(0, nullptr, &available) < 0)
    return 0;
  return available;
}

bool KSysQueueSubscriber::Read(double* out, int32_t count) {
  if (!m_pipe.IsOpen() || count < 0) return false;
  if (count == 0) return true;
  // Only a result of exactly 0 counts as a read, so positive success codes such as S_FALSE also
  // give false.
  return m_pipe.Pipe()->Read(count, out, 0) == 0;
}

bool KSysQueueSubscriber::View(const double*& values, int32_t count) {
  values = nullptr;
  if (!m_pipe.IsOpen() || count < 0) return false;
  const HRESULT hr = m_pipe.Pipe()->ViewValues(count, &values);
  // Only E_NOTIMPL leads to the copying path below; every other result of the host is final.
  if (hr != E_NOTIMPL) {
    if (hr == S_OK) return true;
    // The host may have set the pointer before failing, so it is cleared again and a refused view
    // hands out null.
    values = nullptr;
    return false;
  }
  // The buffer grows but never shrinks, so views of the same or a smaller size reuse its storage.
  if (m_viewBuffer.size() < static_cast<size_t>(count))
    m_viewBuffer.resize(static_cast<size_t>(count));
  if (!Read(m_viewBuffer.data(), count)) return false;
  values = m_viewBuffer.data();
  return true;
}
