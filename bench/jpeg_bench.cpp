// Our JPEG codec beside libjpeg-turbo, which has one thread, on a 24-megapixel photograph.

#include "compare.h"
#include "foundation/streams/memory_stream.h"
#include "jpeg/codec.h"
#include "support/byte_picture.h"

namespace {

// The picture is made on the first call and kept for the whole run, so encoders and decoders share
// one source and its making is paid for once.
const test::BytePicture& Photograph() {
  static const test::BytePicture picture = test::MakeLargePhotograph();
  return picture;
}

void Decode(benchmark::State& state, test::JudgeJPEGOptions kind) {
  // The JPEG is encoded once, ahead of both lambdas, so the two decoders read the same bytes.
  const test::Bytes bytes = JudgeEncodeJPEG(Photograph(), kind);
  test::BytePicture picture = Photograph();  // Both decode into memory that is already mapped.
  const auto ours = [&] {
    dng_pixel_buffer pixels = picture.Buffer();
    dng_stream stream(bytes);
    ZQJPEG::Decoder(stream, state.range()).ReadContent(eZQJPEGColorSpaceRGB, pixels);
  };
  CompareWithPeer(state, ours, [&] { test::JudgeDecodeJPEGInto(bytes, picture); });
}

void Encode(benchmark::State& state) {
  // The capture calls Photograph() when the lambda is made, so the picture exists before either
  // encoder runs.
  const auto ours = [&, &picture = Photograph()] {
    dng_memory_stream stream;
    ZQJPEG::Encoder(stream, 10, state.range()).WriteContent(eZQJPEGColorSpaceRGB, picture.Buffer());
  };
  CompareWithPeer(state, ours, [] { JudgeEncodeJPEG(Photograph(), {.quality = 94, .h = 1, .v = 1}); });
}

void OnOneAndEightThreads(benchmark::internal::Benchmark* benchmark) {
  // With manual time the library reports the seconds handed to the state, not its own clock around
  // the loop, so the peer's runs can be kept out of the figure.
  benchmark->ArgName("threads")->Arg(1)->Arg(8)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(Decode, plain, {})->Apply(OnOneAndEightThreads);
// Restart markers cut the scan into stretches that can be decoded independently of each other.
BENCHMARK_CAPTURE(Decode, restarts, {.restartInterval = 375})->Apply(OnOneAndEightThreads);
BENCHMARK_CAPTURE(Decode, progressive, {.progressive = true})->Apply(OnOneAndEightThreads);
BENCHMARK(Encode)->Apply(OnOneAndEightThreads);

}  // namespace
