//===- PointRecords.cpp - What worker processes report --------------------===//
#include "parallel/PointRecords.h"

namespace zol::parallel {
namespace {

using engine::ConnectionProperties;
using engine::RegisterData;

// Turns sweep records into bytes and back, each Encode paired with a Decode and the larger records
// built from the smaller ones. The bytes carry no field tags, so a pair must handle the same
// fields in the same order; changing one side alone shifts everything read after it. Lists start
// with their count, and a count too large for the bytes left throws CodecError before the list is
// resized.
void Encode(ByteWriter& w, const RegisterData::DataSet& s) {
  w.I64(s.index);
  w.U64(s.sweep.size());
  for (const auto& [name, v] : s.sweep) {
    w.Str(name);
    w.F64(v);
  }
  w.F64s(s.values);
  w.F64s(s.row);
  w.U64(s.named.size());
  for (const auto& [name, v] : s.named) {
    w.Str(name);
    w.F64s(v);
  }
}

void Decode(ByteReader& r, RegisterData::DataSet& s) {
  s.index = static_cast<int>(r.I64());
  // An entry takes at least 16 bytes: 8 for the name's length and 8 for the double.
  s.sweep.resize(r.Count(16));
  for (auto& [name, v] : s.sweep) {
    name = r.Str();
    v = r.F64();
  }
  s.values = r.F64s();
  s.row = r.F64s();
  s.named.resize(r.Count(16));
  for (auto& [name, v] : s.named) {
    name = r.Str();
    v = r.F64s();
  }
}

void Encode(ByteWriter& w, const std::vector<RegisterData>& regs) {
  w.U64(regs.size());
  for (const RegisterData& reg : regs) {
    w.Str(reg.id);
    w.I64(reg.format);
    w.I64(reg.unitKind);
    w.U64(reg.sets.size());
    for (const auto& s : reg.sets) Encode(w, s);
  }
}

void Decode(ByteReader& r, std::vector<RegisterData>& regs) {
  // A register without sets and with an empty id takes 32 bytes: id length, format, unit kind and
  // set count, 8 each.
  regs.resize(r.Count(32));
  for (RegisterData& reg : regs) {
    reg.id = r.Str();
    reg.format = static_cast<int32_t>(r.I64());
    reg.unitKind = static_cast<int32_t>(r.I64());
    reg.sets.resize(r.Count(48));
    for (auto& s : reg.sets) Decode(r, s);
  }
}

void Encode(ByteWriter& w,
            const std::vector<ConnectionProperties::Property>& list) {
  w.U64(list.size());
  for (const auto& p : list) {
    w.Str(p.name);
    w.F64s(p.values);
    w.Bool(p.isText);
    w.Str(p.text);
  }
}

void Decode(ByteReader& r, std::vector<ConnectionProperties::Property>& list) {
  list.resize(r.Count(32));
  for (auto& p : list) {
    p.name = r.Str();
    p.values = r.F64s();
    p.isText = r.Bool();
    p.text = r.Str();
  }
}

void Encode(ByteWriter& w, const std::vector<ConnectionProperties>& cs) {
  w.U64(cs.size());
  for (const auto& c : cs) {
    // The decoder walks the same four members in the same order; the two lists must stay alike.
    for (const std::string* s : {&c.from, &c.fromNode, &c.to, &c.toNode})
      w.Str(*s);
    w.I64(c.dataType);
    Encode(w, c.forward);
    Encode(w, c.backward);
    w.Bool(c.forwardComplete);
    w.Bool(c.backwardComplete);
  }
}

void Decode(ByteReader& r, std::vector<ConnectionProperties>& cs) {
  cs.resize(r.Count(64));
  for (auto& c : cs) {
    for (std::string* s : {&c.from, &c.fromNode, &c.to, &c.toNode})
      *s = r.Str();
    c.dataType = static_cast<int32_t>(r.I64());
    Decode(r, c.forward);
    Decode(r, c.backward);
    c.forwardComplete = r.Bool();
    c.backwardComplete = r.Bool();
  }
}

void EncodeInts(ByteWriter& w, const std::vector<int>& v) {
  w.U64(v.size());
  for (int x : v) w.I64(x);
}

std::vector<int> DecodeInts(ByteReader& r) {
  std::vector<int> v(r.Count(8));
  for (int& x : v) x = static_cast<int>(r.I64());
  return v;
}

}  // namespace

// Uses the same encoding as a full record, so equal bytes mean that the encoded fields agree bit
// for bit. Two NaNs with the same bits match, while 0.0 and -0.0 differ.
std::string SetBytes(const engine::RegisterData::DataSet& s) {
  ByteWriter w;
  Encode(w, s);
  return w.Take();
}

void Encode(ByteWriter& w, const std::vector<OutputEvent>& events) {
  w.U64(events.size());
  // Both the text and the message are written whatever isMessage says, so the reader needs no
  // branch.
  for (const auto& e : events) {
    w.Bool(e.isMessage);
    w.Str(e.text);
    w.Str(e.message.block);
    w.Bool(e.message.warning);
    w.Str(e.message.text);
  }
}

void Decode(ByteReader& r, std::vector<OutputEvent>& events) {
  events.resize(r.Count(40));
  for (auto& e : events) {
    e.isMessage = r.Bool();
    e.text = r.Str();
    e.message.block = r.Str();
    e.message.warning = r.Bool();
    e.message.text = r.Str();
  }
}

namespace {

// Takes 16 bytes with or without a value. The flag tells a missing stop time from a real one of
// 0.0.
void EncodeStop(ByteWriter& w, const std::optional<double>& t) {
  w.Bool(t.has_value());
  w.F64(t.value_or(0.0));
}

std::optional<double> DecodeStop(ByteReader& r) {
  bool has = r.Bool();
  // Read even when the flag is false, to move past the placeholder.
  double t = r.F64();
  return has ? std::optional<double>(t) : std::nullopt;
}

}  // namespace

// Follows the stop time from point to point: the first must have begun with `start`, each later
// one with what its predecessor left. With start 5, if point 0 goes from 5 to 7 and point 1 began
// with 5, the result is 1. Returns -1 when no mismatch is found as far as the chain can be
// followed.
int FirstPointWithOtherStopTime(const SweepRecords& records,
                                const std::vector<int>& order,
                                std::optional<double> start) {
  std::optional<double> expected = start;
  for (int k : order) {
    const PointRecord* p = nullptr;
    // A finished record takes precedence over an interrupted one for the same point.
    if (auto it = records.done.find(k); it != records.done.end())
      p = &it->second;
    else if (auto i = records.interrupted.find(k);
             i != records.interrupted.end())
      p = &i->second;
    // Without this point's record the stop time it left is unknown, so later points cannot be
    // judged.
    if (!p) break;
    // Compares optionals: two missing values agree, a missing one and any number do not.
    if (p->stopBefore != expected) return k;
    // The sweep ended at this point, so the rest of `order` is not checked.
    if (!p->more) break;
    expected = p->stopAfter;
  }
  return -1;
}

void Encode(ByteWriter& w, const PointRecord& p) {
  w.I64(p.point);
  w.Bool(p.more);
  w.U64(p.passes);
  w.U64(p.samples);
  Encode(w, p.events);
  Encode(w, p.registers);
  Encode(w, p.connections);
  EncodeStop(w, p.stopBefore);
  EncodeStop(w, p.stopAfter);
}

void Decode(ByteReader& r, PointRecord& p) {
  p.point = static_cast<int>(r.I64());
  p.more = r.Bool();
  p.passes = r.U64();
  p.samples = r.U64();
  Decode(r, p.events);
  Decode(r, p.registers);
  Decode(r, p.connections);
  p.stopBefore = DecodeStop(r);
  p.stopAfter = DecodeStop(r);
}

void Encode(ByteWriter& w, const WorkerEnd& e) {
  w.I64(e.lastPoint);
  w.Bool(e.endedInPoint);
  EncodeInts(w, e.pointsRun);
  Encode(w, e.events);
  w.I64(static_cast<int>(e.status));
  w.Str(e.error);
  w.Bool(e.failedSettingUp);
  w.U64(e.passes);
  Encode(w, e.registers);
  Encode(w, e.connections);
  w.Str(e.problem);
  w.U64(e.filesWritten.size());
  for (const auto& f : e.filesWritten) w.Str(f);
}

void Decode(ByteReader& r, WorkerEnd& e) {
  e.lastPoint = static_cast<int>(r.I64());
  e.endedInPoint = r.Bool();
  e.pointsRun = DecodeInts(r);
  Decode(r, e.events);
  int64_t status = r.I64();
  // Checked before the cast, so that a damaged record cannot yield a status outside the
  // enumeration. A status numbered above Interrupted would be refused here.
  if (status < 0 || status > static_cast<int>(engine::RunStatus::Interrupted))
    throw CodecError("unknown run status");
  e.status = static_cast<engine::RunStatus>(status);
  e.error = r.Str();
  e.failedSettingUp = r.Bool();
  e.passes = r.U64();
  Decode(r, e.registers);
  Decode(r, e.connections);
  e.problem = r.Str();
  e.filesWritten.resize(r.Count(8));
  for (auto& f : e.filesWritten) f = r.Str();
}

// The map keys of `done` are not written; the reader takes each key from the record's own point
// number, so the two must agree. The `interrupted` records are not part of the bytes.
void Encode(ByteWriter& w, const SweepRecords& s) {
  w.I64(s.points);
  w.Bool(s.prologue.has_value());
  if (s.prologue) Encode(w, *s.prologue);
  EncodeStop(w, s.stopAtStart);
  w.U64(s.done.size());
  for (const auto& [k, p] : s.done) Encode(w, p);
  w.U64(s.ends.size());
  for (const auto& e : s.ends) Encode(w, e);
}

// Expects a fresh `s`: a prologue already there is not cleared, and points already in `done` would
// count as duplicates.
void Decode(ByteReader& r, SweepRecords& s) {
  s.points = static_cast<int>(r.I64());
  if (r.Bool()) {
    s.prologue.emplace();
    Decode(r, *s.prologue);
  }
  s.stopAtStart = DecodeStop(r);
  // A lower bound that only guards the count; even an empty point record takes 88 bytes.
  uint64_t n = r.Count(64);
  for (uint64_t i = 0; i < n; ++i) {
    PointRecord p;
    Decode(r, p);
    // Copied first, because `p` is moved from below and the error text still needs the number.
    int k = p.point;
    if (!s.done.emplace(k, std::move(p)).second)
      throw CodecError("sweep point " + std::to_string(k) + " twice");
  }
  s.ends.resize(r.Count(64));
  for (auto& e : s.ends) Decode(r, e);
}

}  // namespace zol::parallel
