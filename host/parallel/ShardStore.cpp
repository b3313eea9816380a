//===- ShardStore.cpp - What a shard folder records -----------------------===//
#include "parallel/ShardStore.h"

#include <elf.h>
#include <link.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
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
// Written as "format" and compared for equality on reading, so a change to the manifest's keys or
// their meaning needs a new number here. The records file carries its own mark, below.
constexpr int kShardFormat = 2;
// The records file starts with this text and ReadShard skips exactly its length. A change to how
// the records are encoded needs a new text, or old files would be decoded wrongly.
constexpr char kRecordsMagic[] = "zolsim shard records 2\n";

std::string ReadAll(const fs::path& path, const std::string& folder) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec))
    throw std::runtime_error(folder + (fs::exists(folder, ec)
                                           ? " is not a folder"
                                           : ": no such folder"));
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw std::runtime_error(folder + " is not a shard folder: no " +
                             path.filename().string() +
                             " (written by zolsim run --points)");
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

/// FNV-1a over 64-bit words (the tail bytewise): quick on large files.
uint64_t WordDigest(const std::string& bytes, uint64_t h) {
  // Bytes are taken eight at a time in the machine's byte order: 20 bytes give two words and four
  // single steps. memcpy reads a word at any alignment.
  size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, bytes.data() + i, 8);
    h = (h ^ w) * 1099511628211ull;
    // Multiplying carries a difference only towards higher bits, so a change in a word's top bit
    // would stay in the top bit. The shift folds high bits back down before the next word.
    h ^= h >> 29;
  }
  for (; i < bytes.size(); ++i)
    h = (h ^ static_cast<unsigned char>(bytes[i])) * 1099511628211ull;
  return h;
}

std::string Hex(const char* prefix, uint64_t h) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%s%016llx", prefix,
                static_cast<unsigned long long>(h));
  return buf;
}

std::string SetsText(const std::vector<std::string>& sets) {
  std::string t;
  for (const auto& x : sets) t += (t.empty() ? "--set " : " --set ") + x;
  return t.empty() ? std::string("no --set") : t;
}

}  // namespace

std::string ZolsimVersion() { return ZOLSIM_VERSION; }

std::string BuildIdentity() {
  static const std::string identity = [] {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // zolsim itself and every library loaded from its folder (the block
    // library and the factories), each by the build ID the linker gave it,
    // else by a digest of its bytes.
    std::vector<std::pair<std::string, std::string>> parts;
    // dl_iterate_phdr takes a plain function and one pointer, so the lambda cannot capture; this
    // carries what it needs.
    struct Walk {
      const fs::path* exe;
      std::vector<std::pair<std::string, std::string>>* parts;
    } walk{&exe, &parts};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
          auto& w = *static_cast<Walk*>(data);
          // The loader reports the main program with an empty name, so its path comes from the
          // link read above.
          const bool self = !info->dlpi_name || !*info->dlpi_name;
          const fs::path file = self ? *w.exe : fs::path(info->dlpi_name);
          // Returning 0 goes on to the next object. Libraries in other folders, such as the
          // system's, are left out, so updating them does not change the identity.
          if (!self && file.parent_path() != w.exe->parent_path()) return 0;
          std::string id;
          for (int i = 0; i < info->dlpi_phnum && id.empty(); ++i) {
            const ElfW(Phdr)& ph = info->dlpi_phdr[i];
            if (ph.p_type != PT_NOTE) continue;
            const char* p =
                reinterpret_cast<const char*>(info->dlpi_addr + ph.p_vaddr);
            const char* end = p + ph.p_memsz;
            while (p + sizeof(ElfW(Nhdr)) <= end) {
              ElfW(Nhdr) n;
              std::memcpy(&n, p, sizeof n);
              const char* name = p + sizeof n;
              // Name and descriptor are each padded to a multiple of 4. With a 4-byte name and a
              // 20-byte ID, the descriptor starts 16 bytes into the note and the next note starts
              // at byte 36.
              const char* desc = name + ((n.n_namesz + 3) & ~3u);
              if (n.n_type == NT_GNU_BUILD_ID && n.n_namesz == 4 &&
                  std::memcmp(name, "GNU", 4) == 0) {
                for (unsigned k = 0; k < n.n_descsz; ++k) {
                  char hex[3];
                  std::snprintf(hex, sizeof hex, "%02x",
                                static_cast<unsigned char>(desc[k]));
                  id += hex;
                }
                break;
              }
              p = desc + ((n.n_descsz + 3) & ~3u);
            }
          }
          if (id.empty()) {
            std::ifstream in(file, std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            id = Hex("", WordDigest(bytes.str(), 1469598103934665603ull));
          }
          w.parts->emplace_back(file.filename().string(), id);
          return 0;
        },
        &walk);
    // Load order may differ between runs, so the parts are sorted to give the same digest for the
    // same files.
    std::sort(parts.begin(), parts.end());
    std::string all;
    for (const auto& [name, id] : parts) all += name + "=" + id + "\n";
    return Hex("fnv1a64:", WordDigest(all, 1469598103934665603ull));
  }();
  return identity;
}

std::string ManifestDifference(const ShardManifest& a, const ShardManifest& b) {
  auto differ = [](const std::string& what, const std::string& x,
                   const std::string& y) {
    return what + " differ (" + x + " against " + y + ")";
  };
  if (a.version != b.version)
    return differ("the zolsim versions", a.version, b.version);
  if (a.build != b.build)
    return differ("the zolsim builds", a.build, b.build) +
           ": zolsim or its block library was rebuilt between them";
  if (a.digest != b.digest)
    return differ("the diagrams", a.diagramFile + " " + a.digest,
                  b.diagramFile + " " + b.digest);
  if (a.sets != b.sets)
    return differ("the --set values", SetsText(a.sets), SetsText(b.sets));
  auto passes = [](uint64_t n) {
    return n ? "--max-passes " + std::to_string(n)
             : std::string("no --max-passes");
  };
  if (a.maxPasses != b.maxPasses)
    return differ("the pass limits", passes(a.maxPasses), passes(b.maxPasses));
  // The project folder matters for the data files a diagram reads.
  if (a.project != b.project && !(a.dataFiles.empty() && b.dataFiles.empty()))
    return differ("the project folders", a.project, b.project);
  if (a.points != b.points)
    return differ("the numbers of sweep points", std::to_string(a.points),
                  std::to_string(b.points));
  // Only keys present in both lists are compared: a data file that one shard alone recorded is no
  // difference. The lists may be in different orders.
  for (const auto& [what, digest] : a.dataFiles)
    for (const auto& [otherWhat, otherDigest] : b.dataFiles)
      if (what == otherWhat && digest != otherDigest)
        return differ("the data files of " + what, digest, otherDigest);
  return "";
}

// Plain FNV-1a, one byte at a time. WordDigest gives other values under the same prefix, so one
// must not replace the other: shards already written would stop matching.
std::string DiagramDigest(const std::string& bytes) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return Hex("fnv1a64:", h);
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
  j["build"] = m.build;
  j["diagram"] = {{"file", m.diagramFile}, {"digest", m.digest}};
  j["set"] = m.sets;
  j["max_passes"] = m.maxPasses;
  j["project"] = m.project;
  // Set first so that a run without data files still writes the key; at() in ReadShardManifest
  // would throw without it.
  j["data_files"] = nlohmann::ordered_json::object();
  for (const auto& [what, digest] : m.dataFiles) j["data_files"][what] = digest;
  j["sweep_points"] = m.points;
  j["selection"] = m.selection;
  j["finished"] = m.finished;
  j["interrupted"] = m.interrupted;
  j["not_run"] = m.notRun;
  j["ended"] = m.ended;
  ByteWriter w;
  Encode(w, records);
  const fs::path dir(folder);
  // A stop between the two writes leaves newer records beside the older manifest, whose lists may
  // lack points the records hold. In a new folder it leaves no manifest, which reading reports.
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
    // Checked before the other keys, which another format may lack. The catch below puts the
    // folder and file name in front of this error as well.
    if (j.at("format").get<int>() != kShardFormat)
      throw std::runtime_error("shard format " + j.at("format").dump() +
                               " is not " + std::to_string(kShardFormat) +
                               ": written by another build of zolsim; run "
                               "the shard again");
    m.version = j.at("zolsim").get<std::string>();
    m.build = j.at("build").get<std::string>();
    m.maxPasses = j.at("max_passes").get<uint64_t>();
    m.project = j.at("project").get<std::string>();
    // nlohmann::json sorts its keys, so the pairs come back by name and not in the order written.
    // ManifestDifference matches them by name.
    for (const auto& [what, digest] : j.at("data_files").items())
      m.dataFiles.emplace_back(what, digest.get<std::string>());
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
  // A file shorter than the mark compares unequal too, so the substr below never starts past the
  // end.
  if (bytes.compare(0, magic.size(), magic) != 0)
    throw std::runtime_error(folder + "/" + kShardRecords +
                             " is not a shard records file of this build of "
                             "zolsim; run the shard again");
  try {
    ByteReader r(std::string_view(bytes).substr(magic.size()));
    Decode(r, s.records);
    // Bytes left over count as damage. Throwing CodecError lets the catch below name the file.
    if (!r.AtEnd()) throw CodecError("data after the records");
  } catch (const CodecError& e) {
    throw std::runtime_error(folder + "/" + kShardRecords +
                             " is damaged: " + e.what());
  }
  // The two files are replaced separately, so a pair from sweeps of different sizes is refused
  // here. Assemble takes the sweep's size from the records.
  if (s.records.points != s.manifest.points)
    throw std::runtime_error(folder + ": the records and " +
                             std::string(kShardManifest) +
                             " disagree on the number of sweep points");
  // With 5 points, point 4 ends the run whatever its record says, and point 2 does if its `more`
  // is false. Either is dropped unless a worker's end names it as lastPoint, since that end holds
  // the outcome and the final registers. Assemble then finds no finished record for it.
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
