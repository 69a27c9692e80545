#include "compare.h"
#include "foundation/host/engine_host.h"
#include "foundation/streams/memory_stream.h"
#include "ingest/export/jpeg_export.h"
#include "ingest/read_negative.h"
#include "support/byte_picture.h"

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

}  // namespace
