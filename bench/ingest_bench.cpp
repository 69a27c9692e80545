#include "compare.h"
#include "foundation/host/engine_host.h"
#include "foundation/streams/stream.h"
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

}  // namespace
