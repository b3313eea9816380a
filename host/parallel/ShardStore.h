//===- ShardStore.h - What a shard folder records ---------------*- C++ -*-===//
//
// `zolsim run --points SPEC --out DIR` writes, beside the usual results of
// its points, what `zolsim merge` needs to rebuild the whole run:
//   DIR/zolsim-shard.json     what was run (diagram digest, --set values,
//                             --max-passes, the project folder, digests of
//                             the data files read, the sweep's size, the
//                             points, zolsim's version and build)
//   DIR/zolsim-shard.records  the records of every point run
//   DIR/zolsim-shard.yaml     the diagram as it was run
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "parallel/PointRecords.h"

namespace zol::parallel {

inline constexpr const char kShardManifest[] = "zolsim-shard.json";
inline constexpr const char kShardRecords[] = "zolsim-shard.records";
inline constexpr const char kShardDiagram[] = "zolsim-shard.yaml";

struct ShardManifest {
  std::string version;            // zolsim's
  std::string build;              // BuildIdentity()
  std::string diagramFile;        // as given on the command line
  std::string digest;             // of the diagram file's bytes
  std::vector<std::string> sets;  // NAME=EXPR, in command-line order
  uint64_t maxPasses = 0;         // --max-passes; 0 none
  std::string project;            // the project folder, absolute
  /// "BLOCK PARAM" -> the digest of the data file it names.
  std::vector<std::pair<std::string, std::string>> dataFiles;
  int points = 0;                // of the whole sweep
  std::string selection;         // the --points text
  std::vector<int> finished;     // points whose records it holds
  std::vector<int> interrupted;  // points an interrupt ended (not held)
  std::vector<int> notRun;       // selected, neither finished nor cut
  /// The run ended and wrote its last records; false while it runs, and
  /// so for a shard killed while running.
  bool ended = false;
};

/// This build's version text.
std::string ZolsimVersion();
/// A digest of a diagram file's bytes ("fnv1a64:" and 16 hex digits).
std::string DiagramDigest(const std::string& bytes);
/// A digest of this zolsim and of the libraries beside it (the block
/// library among them), computed once per process: two builds of one
/// release differ in it.
std::string BuildIdentity();

/// What makes shards of `a` and `b` parts of different runs, as "the
/// --set values differ (X against Y)"; "" when they may be merged. The
/// points a shard selected are not compared.
std::string ManifestDifference(const ShardManifest& a, const ShardManifest& b);

/// Writes the diagram as it was run, before the first records.
void WriteShardDiagram(const std::string& folder,
                       const std::string& diagramText);
/// Writes the records and then the manifest, each replaced in one step, so
/// that a shard stopped at any moment holds the points finished so far.
/// Throws std::runtime_error naming the file.
void WriteShard(const std::string& folder, const ShardManifest& manifest,
                const SweepRecords& records);

struct Shard {
  std::string folder;
  ShardManifest manifest;
  SweepRecords records;
};

/// Reads a shard folder; throws std::runtime_error naming the folder and
/// what is wrong with it. A point that ends the run (the sweep's last, or
/// one that stops it) is held only with the end of the worker that ran it
/// (what Cleanup gave): a shard stopped before that does not hold it.
Shard ReadShard(const std::string& folder);
/// Only the manifest (for `zolsim merge` to find the diagram and values).
ShardManifest ReadShardManifest(const std::string& folder);

}  // namespace zol::parallel
