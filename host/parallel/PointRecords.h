//===- PointRecords.h - What worker processes report ------------*- C++ -*-===//
//
// A run spread over processes is recorded point by point: the text and
// messages each sweep point gave, in the order it gave them, and the data
// sets it wrote. The records of every worker (or of every shard folder)
// put together in sweep order give what one process would have given.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/Simulator.h"
#include "parallel/ByteCodec.h"

namespace zol::parallel {

/// Text for the text window, or a message, in the order the run gave them.
struct OutputEvent {
  bool isMessage = false;
  std::string text;
  engine::Message message;
};

/// One finished sweep point.
struct PointRecord {
  int point = 0;
  bool more = true;  // false: the run ends with this point
  uint64_t passes = 0, samples = 0;
  std::vector<OutputEvent> events;
  /// Every register the worker had open, each with this point's data set
  /// when it wrote one.
  std::vector<engine::RegisterData> registers;
  /// The property lists as the point's propagation left them.
  std::vector<engine::ConnectionProperties> connections;
  /// The stop time a block set for the rest of the run (SetStopTime) as
  /// the point began and as it ended; in one process a point begins with
  /// what the point before it ended with.
  std::optional<double> stopBefore, stopAfter;
};

/// How one worker's run ended.
struct WorkerEnd {
  /// The last point the worker began (-1: none) and whether the run ended
  /// while it was running (a failure in the point).
  int lastPoint = -1;
  bool endedInPoint = false;
  std::vector<int> pointsRun;
  /// What came after the last finished point: the rest of a failed point,
  /// then what Cleanup gave; all of it when no point began.
  std::vector<OutputEvent> events;
  engine::RunStatus status = engine::RunStatus::Ok;
  std::string error;
  bool failedSettingUp = false;
  uint64_t passes = 0;
  /// Every register, with the data sets of the points it ran.
  std::vector<engine::RegisterData> registers;
  /// Set when a block wrote data of a point the worker did not run while
  /// it ran another: that block carries data across sweep points.
  std::string problem;
  std::vector<engine::ConnectionProperties> connections;
  /// Files the blocks wrote, in the order first written.
  std::vector<std::string> filesWritten;
};

/// Everything recorded for a set of sweep points.
struct SweepRecords {
  int points = 0;  // sweep points of the whole run
  /// What the worker gave before its first point (set-up, start); the same
  /// in every worker.
  std::optional<std::vector<OutputEvent>> prologue;
  /// The stop time blocks had set when the first point began.
  std::optional<double> stopAtStart;
  std::map<int, PointRecord> done;
  /// Points an interrupt ended, as far as they ran (data sets marked
  /// interrupted). Shards never store them: such a point is not finished.
  std::map<int, PointRecord> interrupted;
  std::vector<WorkerEnd> ends;
};

/// The first point of `order` (ascending, consecutive sweep points) whose
/// record began with another stop time than one process would have given
/// it, starting from `start`; -1 when none did. Stops at a point that ends
/// the run or has no record.
int FirstPointWithOtherStopTime(const SweepRecords& records,
                                const std::vector<int>& order,
                                std::optional<double> start);

/// A data set's bytes, to tell whether it changed.
std::string SetBytes(const engine::RegisterData::DataSet& s);

void Encode(ByteWriter& w, const std::vector<OutputEvent>& events);
void Decode(ByteReader& r, std::vector<OutputEvent>& events);
void Encode(ByteWriter& w, const PointRecord& p);
void Decode(ByteReader& r, PointRecord& p);
void Encode(ByteWriter& w, const WorkerEnd& e);
void Decode(ByteReader& r, WorkerEnd& e);
void Encode(ByteWriter& w, const SweepRecords& s);
void Decode(ByteReader& r, SweepRecords& s);

}  // namespace zol::parallel
