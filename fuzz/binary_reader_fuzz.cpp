//===- binary_reader_fuzz.cpp - Fuzz target: binary data file reader ------===//
//
// Opens the input as a binary data file (held in memory), reads the
// information of its sweeps and samples from positions chosen by the
// input's last bytes.
//
//===----------------------------------------------------------------------===//
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "datafile/KPLXBinaryFileReader.h"

namespace {

int MemoryFile() {
  static int fd = ::memfd_create("plx-fuzz", 0);
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int fd = MemoryFile();
  if (fd < 0 || ::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0)
    return 0;
  if (size && ::write(fd, data, size) != static_cast<ssize_t>(size)) return 0;
  const std::string path = "/proc/self/fd/" + std::to_string(fd);

  KPLXBinaryFileReader reader;
  if (!reader.Open(path)) {
    if (reader.ErrorText().empty()) __builtin_trap();
    return 0;
  }
  const int32_t sweeps = reader.GetSweepCount();
  std::vector<double> buffer(2 * 256);
  uint32_t pick = size >= 4 ? data[size - 1] | (data[size - 2] << 8) : 0;
  for (int32_t s = 0; s < sweeps && s < 16; ++s) {
    try {
      const KPLXSweepInfo& info = reader.GetSweepInfo(s);
      if (info.valuesPerSample < 1 || info.valuesPerSample > 2)
        __builtin_trap();
    } catch (const std::runtime_error&) {
      break;
    }
    if (!reader.SelectSweep(s)) break;
    uint32_t got = 0;
    // Sequential, then one random position.
    for (uint32_t first = 0; first < 1024; first += got) {
      if (!reader.ReadSamples(first, 256, buffer.data(), got) || got == 0)
        break;
      if (got > 256) __builtin_trap();
    }
    reader.ReadSamples(pick, 7, buffer.data(), got);
  }
  reader.Close();
  return 0;
}
