//===- KSysQueuePublisher.cpp - The source side of data queues ------------===//
#include "model/KSysQueuePublisher.h"

#include <atomic>

#include "model/KPropertySet.h"
#include "model/KSystemModel.h"
#include "model/ModelError.h"
#include "util/StringUtil.h"
#include "zol/IKSysDataPipe.h"
#include "zol/IKSysSimulator.h"

using zol::model::flag::kNewPropagation;

namespace {
// Publishers are numbered in creation order, so that the identity, which
// travels into listings and capture tags, is the same on every run.
unsigned NextPublisherNumber() {
  // One counter serves the whole process, and the atomic increment gives publishers built on
  // different threads distinct numbers. The first one gets 1, which the constructor writes as
  // "00000001".
  static std::atomic<unsigned> next{0};
  return ++next;
}
}  // namespace

KSysQueuePublisher::KSysQueuePublisher(const char* queuePropertyName)
    : m_queuePropertyName(queuePropertyName ? queuePropertyName : ""),
      m_publisherId(zol::util::FormatString("%.8X", NextPublisherNumber())) {}

KSysQueuePublisher::~KSysQueuePublisher() = default;

bool KSysQueuePublisher::PublishForward(KSystemModel& model,
                                        KPropertySet& set) {
  // Clearing the flag here matters: if it stayed up, the next forward step would drop the queues
  // that PublishBackward had created in between.
  if (model.ModelFlags() & kNewPropagation) {
    m_subscribers.clear();
    model.SetModelFlags(0, kNewPropagation);
  }
  set.SetString(m_queuePropertyName.c_str(), m_publisherId.c_str());
  return true;
}

bool KSysQueuePublisher::PublishBackward(KSystemModel& model,
                                         KPropertySet& set) {
  // Property "_QUE.DSRC" and id "00000001" give the prefix "_QUE.DSRC.#00000001", which matches
  // the name "_QUE.DSRC.#00000001.#00000002" sent back by a subscriber.
  const std::string prefix = m_queuePropertyName + ".#" + m_publisherId;
  for (const std::string& name : set.Names()) {
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    std::string key = name;
    // The trailing dot is cut so that the key equals the name under which the subscriber opened
    // its queue. The prefix is never empty, so back() has a character to read.
    if (key.back() == '.') key.pop_back();
    auto it = m_subscribers.find(key);
    // A key seen in an earlier backward step keeps its queue, and only Begin runs again on it.
    if (it == m_subscribers.end()) {
      IKSysDataPipe* pipe = nullptr;
      IKSysSimulator* simulator = model.GetSimulator();
      if (!simulator || simulator->CreateDataQueue(key.c_str(), &pipe) < 0 ||
          !pipe) {
        if (pipe) pipe->Release();
        zol::model::Throw(zol::util::FormatString(
            "Could not create data queue for %s", key.c_str()));
      }
      it = m_subscribers.emplace(key, KDataPipeHolder(pipe)).first;
    }
    it->second.Pipe()->Begin();
  }
  return true;
}

bool KSysQueuePublisher::Write(const double* values, int32_t count) {
  bool ok = true;
  for (auto& entry : m_subscribers)
    if (entry.second.Pipe()->Write(count, values, nullptr) < 0) ok = false;
  return ok;
}
