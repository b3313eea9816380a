//===- KSysQueuePublisher.h - The source side of data queues ----*- C++ -*-===//
//
// A digital source hands the symbols it produces to any number of meters
// downstream without a second wire. The handshake rides on propagated text
// properties:
//   forward   the source writes <property> = <publisher id>;
//   meter     each subscriber opens the queue
//             "<property>.#<publisher id>.#<subscriber id>" and sends that
//             name back as a text property of its backward set;
//   backward  the source creates the writing side of every queue whose name
//             starts with "<property>.#<publisher id>" (see
//             KSysQueueSubscriber).
// After one forward and one backward propagation every subscriber has its
// own queue and the source writes each pass's symbols into all of them.
// Subscriptions persist until the model raises its newPropagation flag.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "model/KDataPipeHolder.h"

class KPropertySet;
class KSystemModel;

class KSysQueuePublisher {
 public:
  /// `queuePropertyName`: the advertising property; the sources of this
  /// library use "_QUE.DSRC".
  explicit KSysQueuePublisher(const char* queuePropertyName);
  virtual ~KSysQueuePublisher();
  KSysQueuePublisher(const KSysQueuePublisher&) = delete;
  KSysQueuePublisher& operator=(const KSysQueuePublisher&) = delete;

  /// Forward step of the owning source: with the model's newPropagation
  /// flag, forgets every subscriber and clears the flag; then advertises
  /// the publisher id in `set`. Returns true.
  virtual bool PublishForward(KSystemModel& model, KPropertySet& set);
  /// Backward step: creates and starts the queue of every subscriber that
  /// named itself in `set`; a host refusal throws "Could not create data
  /// queue for %s". Returns true.
  virtual bool PublishBackward(KSystemModel& model, KPropertySet& set);

  /// Appends values[0 .. count-1] to every subscriber's queue; false when
  /// the host refused a write. Without subscribers nothing is written.
  bool Write(const double* values, int32_t count);
  bool Write(double value) { return Write(&value, 1); }

  /// Eight upper-case hexadecimal digits: the publisher's number in the
  /// process's creation order, distinct per publisher object.
  const std::string& PublisherId() const { return m_publisherId; }
  const std::string& QueuePropertyName() const { return m_queuePropertyName; }
  /// Number of queues this publisher writes.
  int32_t SubscriberCount() const {
    return static_cast<int32_t>(m_subscribers.size());
  }
  /// Drops every queue.
  void ForgetSubscribers() { m_subscribers.clear(); }

 private:
  std::string m_queuePropertyName;
  std::string m_publisherId;
  std::map<std::string, KDataPipeHolder> m_subscribers;
};
