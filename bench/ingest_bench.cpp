#include <random>

#include "compare.h"
#include "foundation/host/engine_host.h"
#include "foundation/host/whole_content.h"
#include "foundation/streams/file_stream.h"
#include "foundation/streams/memory_stream.h"
#include "ingest/export/jpeg_export.h"
#include "ingest/read_negative.h"
#include "support/byte_picture.h"
#include "support/files.h"
#include "support/temporary_folder.h"

namespace {

/// All of opening 24 megapixels, up to the last level, against libjpeg-turbo's decoding alone.
void OpenJPEG(benchmark::State& state) {
  test::BytePicture picture = test::MakeLargePhotograph();
  const test::Bytes file = test::JudgeEncodeJPEG(picture);
  zv_host host;
  host.SetThreadCount(static_cast<uint32_t>(state.range(0)));
  CompareWithPeer(
      state,
      [&] {
        dng_stream stream(file);
        benchmark::DoNotOptimize(ReadNegative(host, stream));
      },
      [&] { test::JudgeDecodeJPEGInto(file, picture); });
}
BENCHMARK(OpenJPEG)->ArgName("threads")->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

void SaveJPEG(benchmark::State& state) {
  const test::BytePicture picture = test::MakeLargePhotograph();
  zv_host host;
  const auto image = MakeImage(host, picture.Buffer().Area(), picture.channels, PixelType::kUint8);
  image->Put(picture.Buffer());
  for (auto _ : state) {
    dng_memory_stream stream;
    WriteJPEGWithMetadata(host, stream, *image, {.fQuality = zv_jpeg_quality(10)}, nullptr, {});
  }
}
BENCHMARK(SaveJPEG)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(8);

/// The sample CR2 of 7 MB for 0 megabytes, or a file of so many megabytes of noise, made in the folder.
std::string ContentFile(const test::TemporaryFolder& folder, int64_t megabytes) {
  if (megabytes == 0) return test::Sample("raw/canon-eos-30d.cr2");
  test::Bytes bytes(size_t(megabytes) << 20);
  std::minstd_rand random;
  std::ranges::generate(bytes, [&] { return static_cast<uint8_t>(random()); });
  const std::string path = folder / "file";
  test::WriteFile(path, bytes);
  return path;
}

/// Every byte of a picture's file read into memory with the digest that names the picture: of the sample CR2 of 7 MB
/// (argument 0) and of a 25 MB file, each read from the system's cache, on one thread and on all.
void WholeContent(benchmark::State& state) {
  if (state.range(0) == 0 && !test::HasSamples()) return state.SkipWithError(test::MissingSamples().c_str());
  const test::TemporaryFolder folder;
  zv_host host;
  host.SetThreadCount(static_cast<uint32_t>(state.range(1)));
  dng_file_stream stream(ContentFile(folder, state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ReadWholeContent(host, stream));
  state.SetBytesProcessed(int64_t(state.iterations() * stream.Length()));
}
BENCHMARK(WholeContent)
    ->ArgNames({"MB", "threads"})
    ->ArgsProduct({{0, 25}, {1, 0}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

/// The same digest of a file too long to be held whole, read and digested in runs that are not kept: what such a file
/// costs before its readers start.
void CheckedContent(benchmark::State& state) {
  const test::TemporaryFolder folder;
  zv_host host;
  host.SetThreadCount(static_cast<uint32_t>(state.range(1)));
  dng_file_stream stream(ContentFile(folder, state.range(0)));
  for (auto _ : state) {
    zv_checked_content checked(host, stream);
    benchmark::DoNotOptimize(checked.Digest(host));
  }
  state.SetBytesProcessed(int64_t(state.iterations() * stream.Length()));
}
BENCHMARK(CheckedContent)
    ->ArgNames({"MB", "threads"})
    ->ArgsProduct({{25, 400}, {1, 0}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
