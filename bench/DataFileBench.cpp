//===- DataFileBench.cpp - Data file parsing, binary capture, spectrum ----===//
//
// Text parsing is compared with strtod over the same bytes, binary capture
// writing and reading with plain buffered fwrite/fread of the same amount
// on the same disk, and the signal file's spectrum with the host's
// transform alone. Files go to $ZOL_BENCH_DIR (default: the temporary
// folder).
//
//===----------------------------------------------------------------------===//
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "datafile/KPLXBinaryFileReader.h"
#include "datafile/KPLXBinaryFileWriter.h"
#include "datafile/KSysDataFileWriterImpl.h"
#include "datafile/KTextDataFileReader.h"
#include "registry/HostBinding.h"
#include "zol/IKFFT.h"

namespace {

// The process id in the name keeps two runs in the same folder apart, while repeated calls within
// one run give the same path. The read benchmarks and the clean-up in main rely on that to find
// files written earlier.
std::string BenchFile(const char* name) {
  const char* dir = std::getenv("ZOL_BENCH_DIR");
  std::filesystem::path base =
      dir ? std::filesystem::path(dir) : std::filesystem::temp_directory_path();
  return (base /
          (std::string("zol-bench-") + std::to_string(::getpid()) + "-" + name))
      .string();
}

// --- text data files ---

constexpr size_t kTextBytes = 100u << 20;  // 100 MB

// Four columns of numbers as a capture writes them.
const std::string& TextFile() {
  // A function-local static, so the first caller writes the file and later ones only get its path.
  // The benchmarks call this before their timed loop, which keeps the generation out of the
  // measurement.
  static const std::string path = [] {
    std::string p = BenchFile("numbers.txt");
    std::ofstream out(p, std::ios::binary);
    out << "TSTEP = 1 n\nt(RE,s) i(RE,V) q(IM,V) m(MAG,V)\n";
    size_t written = 0;
    char line[128];
    // Only row bytes are counted, not the two header lines, and the limit is tested before each
    // row, so the file ends slightly above kTextBytes and never in the middle of a row.
    for (long r = 0; written < kTextBytes; ++r) {
      int n = std::snprintf(line, sizeof line, "%.9g\t%.12g\t%.12g\t%.6g\n",
                            r * 1e-9, std::sin(r * 0.001), std::cos(r * 0.001),
                            1.0 + r % 1000 * 1e-3);
      out.write(line, n);
      written += static_cast<size_t>(n);
    }
    return p;
  }();
  return path;
}

void BM_ParseTextDataFile(benchmark::State& state) {
  const std::string& path = TextFile();
  const auto bytes = std::filesystem::file_size(path);
  for (auto _ : state) {
    // Fresh objects in each iteration, so no state carries over from the previous parse. Their
    // construction and destruction are part of the time measured.
    KDataFileInfo info;
    KTextDataFileReader reader;
    bool wasRead = false;
    std::string error;
    if (!reader.Read(path, info, wasRead, error))
      state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(info.FirstBlock().RowCount());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_ParseTextDataFile)->Unit(benchmark::kMillisecond)->Iterations(3);

// The limit: strtod over the same bytes, already in memory.
void BM_StrtodSameBytes(benchmark::State& state) {
  std::ifstream in(TextFile(), std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  // Skip the two header lines.
  size_t start = text.find('\n', text.find('\n') + 1) + 1;
  for (auto _ : state) {
    // strtod needs the terminating null that c_str() guarantees; it is what stops the scan after
    // the last number.
    const char* p = text.c_str() + start;
    double sum = 0;
    for (;;) {
      char* end;
      double v = std::strtod(p, &end);
      // strtod skips tabs and newlines itself and leaves end at p when it finds no number, which
      // is how the loop notices the end of the text.
      if (end == p) break;
      sum += v;
      p = end;
    }
    benchmark::DoNotOptimize(sum);
  }
  // The whole text is counted, including the header the loop skips; a few dozen bytes in 100 MB do
  // not move the rate.
  state.SetBytesProcessed(
      static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_StrtodSameBytes)->Unit(benchmark::kMillisecond)->Iterations(3);

// The parser's own number reader (std::from_chars) over the same bytes.
void BM_FromCharsSameBytes(benchmark::State& state) {
  std::ifstream in(TextFile(), std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  // The inner find gives the end of the first header line, the outer one the end of the second.
  // With the header TextFile writes these are offsets 11 and 44, so the numbers start at 45.
  size_t start = text.find('\n', text.find('\n') + 1) + 1;
  const char* last = text.data() + text.size();
  for (auto _ : state) {
    const char* p = text.c_str() + start;
    double sum = 0;
    while (p < last) {
      while (p < last && (*p == ' ' || *p == '\t' || *p == '\n')) ++p;
      // from_chars does not skip white space, hence the loop above. The minus sign is stepped over
      // here and put back when summing: "-0.5" is read as 0.5 with neg set and adds -0.5.
      bool neg = p < last && *p == '-';
      double v;
      auto r = std::from_chars(p + neg, last, v);
      // After the last newline p equals last, and from_chars reports an error for the empty range,
      // which ends the loop.
      if (r.ec != std::errc()) break;
      sum += neg ? -v : v;
      p = r.ptr;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(
      static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_FromCharsSameBytes)->Unit(benchmark::kMillisecond)->Iterations(3);

// --- binary capture ---

constexpr size_t kBlock = 4096;              // complex samples per write
constexpr size_t kBinaryBytes = 512u << 20;  // 512 MB of samples
// One block is 4096 x 2 x 8 = 65536 bytes, so this is exactly 8192 blocks and the division leaves
// no remainder.
constexpr size_t kBlocks = kBinaryBytes / (kBlock * 2 * sizeof(double));

// 2 x kBlock doubles, two for each complex sample. The capture writer is given the count in
// complex samples, fwrite in doubles, yet both get the same 65536 bytes.
std::vector<double> SampleBlock() {
  std::vector<double> b(2 * kBlock);
  for (size_t i = 0; i < b.size(); ++i)
    b[i] = std::sin(0.01 * static_cast<double>(i));
  return b;
}

void BM_BinaryCaptureWrite(benchmark::State& state) {
  const std::string path = BenchFile("capture.pbf");
  const std::vector<double> block = SampleBlock();
  for (auto _ : state) {
    KPLXBinaryFileWriter w;
    if (!w.Create(path)) state.SkipWithError(w.ErrorText().c_str());
    w.StartSweepProperties(3);
    for (size_t i = 0; i < kBlocks; ++i)
      w.WriteDataSamples(block.data(), static_cast<uint32_t>(kBlock));
    // Close is inside the timed loop, as fclose is in the baseline, so both sides pay for
    // finishing the file. The file stays on disk for BM_BinaryCaptureReadSequential.
    if (!w.Close()) state.SkipWithError(w.ErrorText().c_str());
  }
  state.SetBytesProcessed(
      static_cast<int64_t>(state.iterations() * kBinaryBytes));
}
BENCHMARK(BM_BinaryCaptureWrite)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FwriteBaseline(benchmark::State& state) {
  const std::string path = BenchFile("plain.bin");
  const std::vector<double> block = SampleBlock();
  // Mode "wb" truncates, so the file holds one pass of samples however many iterations run. It
  // stays on disk as the input of BM_FreadBaseline.
  for (auto _ : state) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    for (size_t i = 0; i < kBlocks; ++i)
      std::fwrite(block.data(), sizeof(double), block.size(), f);
    std::fclose(f);
  }
  state.SetBytesProcessed(
      static_cast<int64_t>(state.iterations() * kBinaryBytes));
}
BENCHMARK(BM_FwriteBaseline)->Unit(benchmark::kMillisecond)->Iterations(3);

// Reads the file BM_BinaryCaptureWrite left under this process id, so that benchmark has to run
// earlier in the same process. The library's default order is the order of registration, so keep
// the writer above.
void BM_BinaryCaptureReadSequential(benchmark::State& state) {
  const std::string path = BenchFile("capture.pbf");
  std::vector<double> block(2 * kBlock);
  for (auto _ : state) {
    KPLXBinaryFileReader r;
    if (!r.Open(path)) {
      state.SkipWithError(r.ErrorText().c_str());
      // Leaves the loop so that nothing is read through a reader that failed to open.
      break;
    }
    // Both count complex samples, not doubles. The next read starts where the last one ended, even
    // after a short block, and the whole file is 33554432 samples, well within 32 bits.
    uint32_t got = 0, first = 0;
    while (r.ReadSamples(first, kBlock, block.data(), got) && got > 0)
      first += got;
    benchmark::DoNotOptimize(first);
  }
  state.SetBytesProcessed(
      static_cast<int64_t>(state.iterations() * kBinaryBytes));
}
BENCHMARK(BM_BinaryCaptureReadSequential)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_FreadBaseline(benchmark::State& state) {
  const std::string path = BenchFile("plain.bin");
  std::vector<double> block(2 * kBlock);
  for (auto _ : state) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    size_t total = 0, n;
    while ((n = std::fread(block.data(), sizeof(double), block.size(), f)) > 0)
      total += n;
    std::fclose(f);
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(
      static_cast<int64_t>(state.iterations() * kBinaryBytes));
}
BENCHMARK(BM_FreadBaseline)->Unit(benchmark::kMillisecond)->Iterations(3);

// --- signal file spectrum, 2^20 complex samples ---

std::vector<std::complex<double>> Signal() {
  std::vector<std::complex<double>> x(1u << 20);
  // Unit-magnitude samples with a quadratic phase. The remainder is taken before the conversion to
  // double and keeps the phase below about 100 radians: i = 400 gives 160000 % 100003 = 59997, a
  // phase of 59.997.
  for (size_t i = 0; i < x.size(); ++i)
    x[i] = std::polar(1.0, 0.001 * static_cast<double>(i * i % 100003));
  return x;
}

void BM_SignalFileSpectrum(benchmark::State& state) {
  const auto x = Signal();
  for (auto _ : state)
    benchmark::DoNotOptimize(KQLMSignalFileWriterImpl::Spectrum(x));
}
BENCHMARK(BM_SignalFileSpectrum)->Unit(benchmark::kMillisecond);

// The host's transform alone on the same samples.
void BM_HostTransformAlone(benchmark::State& state) {
  // Four steps lead to the transform: the factory object, its IKObjectFactory interface, a new
  // object made by name, and that object's transform interface. The || chain stops at the first
  // failure, so each step uses only pointers the earlier ones obtained.
  IUnknown* f = zol::host::GetFactory("IKFFT1D_CmplxCmplx");
  IKObjectFactory* factory = nullptr;
  IUnknown* obj = nullptr;
  IKFFT1D_CmplxCmplx* fft = nullptr;
  if (!f ||
      FAILED(f->QueryInterface(IID_IKObjectFactory,
                               reinterpret_cast<void**>(&factory))) ||
      FAILED(factory->CreateObject(L"FFT_CmplxCmplx", &obj)) ||
      FAILED(obj->QueryInterface(IID_IKFFT1D_CmplxCmplx,
                                 reinterpret_cast<void**>(&fft)))) {
    state.SkipWithError("the host gives no IKFFT1D_CmplxCmplx");
    return;
  }
  const auto x = Signal();
  // Allocated once before the loop, so the timing covers the transform and not the output buffer.
  std::vector<std::complex<double>> out(x.size());
  for (auto _ : state) {
    fft->Transform(static_cast<int32_t>(x.size()), x.data(), out.data());
    benchmark::DoNotOptimize(out.data());
  }
  // Each of the four pointers is released once, in the reverse of the order they were obtained.
  fft->Release();
  obj->Release();
  factory->Release();
  f->Release();
}
BENCHMARK(BM_HostTransformAlone)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Clean-up waits until all benchmarks are done because they share these files. A name that a
  // filtered run never created only makes remove fail, and that result is ignored.
  for (const char* name : {"numbers.txt", "capture.pbf", "plain.bin"})
    std::remove(BenchFile(name).c_str());
  return 0;
}
