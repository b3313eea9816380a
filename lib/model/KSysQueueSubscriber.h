//===- KSysQueueSubscriber.h - The meter side of data queues ----*- C++ -*-===//
//
// The reading side of the queue handshake of KSysQueuePublisher. In its
// forward step a meter finds the publisher id advertised under the queue
// property, opens the queue "<property>.#<publisher id>.#<subscriber id>"
// and, in its backward step, sends that name back up to the source as an
// empty text property. A meter fed by two publishers fails; one whose input
// carries no advertisement stays unconnected.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/KDataPipeHolder.h"

class KPropertySet;
class KSystemModel;

class KSysQueueSubscriber {
 public:
  /// `queuePropertyName`: the advertising property ("_QUE.DSRC").
  explicit KSysQueueSubscriber(const char* queuePropertyName);
  virtual ~KSysQueueSubscriber();
  KSysQueueSubscriber(const KSysQueueSubscriber&) = delete;
  KSysQueueSubscriber& operator=(const KSysQueueSubscriber&) = delete;

  /// Forward step of the owning meter: with the model's newPropagation
  /// flag, disconnects and clears the flag; then connects to the publisher
  /// advertised in `set` and starts the queue. Two advertisements throw
  /// "Multiple data queue publishers found! : %s, %s"; a host refusal
  /// throws "Could not create data queue for %s". Returns true.
  virtual bool SubscribeForward(KSystemModel& model, KPropertySet& set);
  /// Backward step: when connected, the queue name as an empty text
  /// property of `set`. Returns true.
  virtual bool SubscribeBackward(KSystemModel& model, KPropertySet& set);

  bool IsConnected() const { return m_pipe.IsOpen(); }
  /// The queue's name, empty until connected.
  const std::string& QueueName() const { return m_queueName; }
  /// The reading side of the queue, null until connected.
  IKSysDataPipe* Pipe() const { return m_pipe.Pipe(); }
  /// Values waiting in the queue (0 when unconnected).
  int32_t Available() const;
  /// Removes the `count` oldest values into out[0 .. count-1]; false (and
  /// nothing read) when fewer are waiting or when unconnected.
  bool Read(double* out, int32_t count);
  /// As Read, but `values` points at the values removed: in the host's
  /// storage when it reads in place, else in a buffer of this subscriber.
  /// Valid until the next read, or until the source writes again.
  bool View(const double*& values, int32_t count);

  /// Eight upper-case hexadecimal digits, distinct per subscriber object.
  const std::string& SubscriberId() const { return m_subscriberId; }

 private:
  void Disconnect();

  std::string m_queuePropertyName;
  std::string m_subscriberId;
  std::string m_queueName;
  KDataPipeHolder m_pipe;
  std::vector<double> m_viewBuffer;  // View on a host that only copies
};
