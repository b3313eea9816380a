//===- ShardStore.cpp - What a shard folder records -----------------------===//
#include "parallel/ShardStore.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "report/AtomicFile.h"

#ifndef ZOLSIM_VERSION
#define ZOLSIM_VERSION "unknown"
#endif

namespace zol::parallel {
namespace {

namespace fs = std::filesystem;
constexpr int kShardFormat = 1;
constexpr char kRecordsMagic[] = "zolsim shard records 2\n";

std::string ReadAll(const fs::path& path, const std::string& folder) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw std::runtime_error(folder + " is not a shard folder: no " +
                             path.filename().string() +
                             " (written by zolsim run --points)");
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

std::string ZolsimVersion() { return ZOLSIM_VERSION; }

std::string DiagramDigest(const std::string& bytes) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, "fnv1a64:%016llx",
                static_cast<unsigned long long>(h));
  return buf;
}

void WriteShardDiagram(const std::string& folder,
                       const std::string& diagramText) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  report::WriteFileAtomically((fs::path(folder) / kShardDiagram).string(),
                              diagramText);
}

void WriteShard(const std::string& folder, const ShardManifest& m,
                const SweepRecords& records) {
  nlohmann::ordered_json j;
  j["format"] = kShardFormat;
  j["zolsim"] = m.version;
  j["diagram"] = {{"file", m.diagramFile}, {"digest", m.digest}};
  j["set"] = m.sets;
  j["sweep_points"] = m.points;
  j["selection"] = m.selection;
  j["finished"] = m.finished;
  j["interrupted"] = m.interrupted;
  j["not_run"] = m.notRun;
  j["ended"] = m.ended;
  ByteWriter w;
  Encode(w, records);
  const fs::path dir(folder);
  report::WriteFileAtomically((dir / kShardRecords).string(),
                              std::string(kRecordsMagic) + w.Bytes());
  report::WriteFileAtomically((dir / kShardManifest).string(),
                              j.dump(2) + "\n");
}

ShardManifest ReadShardManifest(const std::string& folder) {
  std::string text = ReadAll(fs::path(folder) / kShardManifest, folder);
  ShardManifest m;
  try {
    auto j = nlohmann::json::parse(text);
    if (j.at("format").get<int>() != kShardFormat)
      throw std::runtime_error("shard format " + j.at("format").dump() +
                               " is not " + std::to_string(kShardFormat));
    m.version = j.at("zolsim").get<std::string>();
    m.diagramFile = j.at("diagram").at("file").get<std::string>();
    m.digest = j.at("diagram").at("digest").get<std::string>();
    m.sets = j.at("set").get<std::vector<std::string>>();
    m.points = j.at("sweep_points").get<int>();
    m.selection = j.at("selection").get<std::string>();
    m.finished = j.at("finished").get<std::vector<int>>();
    m.interrupted = j.at("interrupted").get<std::vector<int>>();
    m.notRun = j.at("not_run").get<std::vector<int>>();
    m.ended = j.at("ended").get<bool>();
  } catch (const std::exception& e) {
    throw std::runtime_error(folder + "/" + kShardManifest +
                             " does not read: " + e.what());
  }
  return m;
}

Shard ReadShard(const std::string& folder) {
  Shard s;
  s.folder = folder;
  s.manifest = ReadShardManifest(folder);
  std::string bytes = ReadAll(fs::path(folder) / kShardRecords, folder);
  const std::string magic = kRecordsMagic;
  if (bytes.compare(0, magic.size(), magic) != 0)
    throw std::runtime_error(folder + "/" + kShardRecords +
                             " is not a shard records file");
  try {
    ByteReader r(std::string_view(bytes).substr(magic.size()));
    Decode(r, s.records);
    if (!r.AtEnd()) throw CodecError("data after the records");
  } catch (const CodecError& e) {
    throw std::runtime_error(folder + "/" + kShardRecords +
                             " is damaged: " + e.what());
  }
  if (s.records.points != s.manifest.points)
    throw std::runtime_error(folder + ": the records and " +
                             std::string(kShardManifest) +
                             " disagree on the number of sweep points");
  for (auto it = s.records.done.begin(); it != s.records.done.end();) {
    const int k = it->first;
    const bool ends = k == s.records.points - 1 || !it->second.more;
    const bool endKept =
        std::any_of(s.records.ends.begin(), s.records.ends.end(),
                    [&](const WorkerEnd& e) { return e.lastPoint == k; });
    it = ends && !endKept ? s.records.done.erase(it) : std::next(it);
  }
  return s;
}

}  // namespace zol::parallel
