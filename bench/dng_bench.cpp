/*
 * Times the reading and writing of raw files and the running of two opcodes on large synthetic
 * pictures. The two readers give CompareWithPeer a pair of closures, ours and one in which LibRaw
 * unpacks the same bytes, so they report a ratio; the writer and the opcodes have no peer and
 * report plain time. Negative() makes one picture at first use, which the DNG reader and the
 * writer share. The opcode benchmarks build their opcode and leave the rest to TimeOpcode.
 */
#include <benchmark/benchmark.h>
#include <libraw/libraw.h>

#include "compare.h"
#include "foundation/host/engine_host.h"
#include "foundation/streams/memory_stream.h"
#include "negative/opcodes/gain_map.h"
#include "negative/opcodes/warp_opcodes.h"
#include "negative/tiff/info.h"
#include "raw/camera_data/camera_codes.h"
#include "raw/canon/cr2_reader.h"
#include "raw/file_info.h"
#include "support/canon_files.h"
#include "support/dng_files.h"

namespace {

// Rows come first: 4000 rows of 6000 columns are 24 megapixels.
constexpr dng_point kSize(4000, 6000);

/// 14 bits with a sensor's noise, which compress to about 8.
const dng_negative& Negative() {
  // The host is declared before the negative made with it, so it is also destroyed after it. Both
  // last until the program ends, which keeps the returned reference valid.
  static zv_host host;
  static const auto negative = test::Photograph(host, kSize, [](int32_t row, int32_t col, uint32_t plane) {
    // The integer division gives each block of 8 by 8 pixels one value of the scene, rows 16 to 23
    // all asking for row 2, while the noise differs from pixel to pixel.
    return 0.5 * test::SmoothScene(row / 8, col / 8, plane) + 0.01 * test::Noise(row, col, plane);
  });
  return *negative;
}

/// Neither side checks the digest.
void ReadLosslessDNG(benchmark::State& state) {
  // Encoded once and kept for the runs with other thread counts, outside the time.
  static test::Bytes file = test::DNGOf(Negative());
  // Everything is made anew in each pass, so nothing parsed before is reused. The info must be
  // parsed and post-parsed before the negative can be filled from it, and the image is read last.
  const auto ours = [&] {
    zv_host host;
    host.SetThreadCount(static_cast<uint32_t>(state.range(0)));
    dng_stream stream(file);
    dng_info info;
    info.Parse(host, stream);
    info.PostParse(host);
    const auto negative = dng_negative::Make(host);
    negative->Parse(host, stream, info);
    negative->PostParse(host, stream, info);
    negative->ReadStage1Image(host, stream, info);
  };
  // The thread count reaches only our side, so the ratio for 8 threads sets them against LibRaw as
  // it comes. Its object is large, hence the heap.
  const auto peer = [&] {
    const auto raw = std::make_unique<LibRaw>();
    if (raw->open_buffer(file.data(), file.size()) != 0 || raw->unpack() != 0) state.SkipWithError("LibRaw failed");
  };
  CompareWithPeer(state, ours, peer);
  state.counters["MB"] = static_cast<double>(file.size()) / 1e6;
}
BENCHMARK(ReadLosslessDNG)->Arg(1)->Arg(8)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);

/// The same kind of data in a CR2 of 22 megapixels, whose one stream of codes lies in slices of the sensor's columns.
void ReadSlicedCR2(benchmark::State& state) {
  static test::Bytes file = [] {
    // Two slices of 1936 columns take 3872 of the 5792, which leaves 1920 for the rest of each
    // row.
    test::CR2Picture picture{.fModel = "Canon EOS 5D Mark II",
                             .fWidth = 5792,
                             .fHeight = 3804,
                             .fComponents = 4,
                             .fBits = 14,
                             .fSlices = 2,
                             .fSliceWidth = 1936};
    picture.fSamples = test::MosaicSamples(picture.fWidth, picture.fHeight, picture.fBits);
    return test::WriteCR2(picture);
  }();
  const auto ours = [&] {
    zv_host host;
    host.SetThreadCount(static_cast<uint32_t>(state.range(0)));
    dng_stream stream(file);
    zv_info info;
    info.Parse(host, stream);
    info.PostParse(host);
    // The code is set by hand between the parse and the read, and must name the same camera as
    // fModel above. The cast is valid only while zv_info makes its shared part a zv_shared.
    static_cast<zv_shared&>(*info.fShared).fCameraCode = camera::kCanonEOS5DMarkII;
    if (!ReadCanonCR2(host, stream, info)) state.SkipWithError("Not read as a CR2");
  };
  const auto peer = [&] {
    const auto raw = std::make_unique<LibRaw>();
    if (raw->open_buffer(file.data(), file.size()) != 0 || raw->unpack() != 0) state.SkipWithError("LibRaw failed");
  };
  CompareWithPeer(state, ours, peer);
  state.counters["MB"] = static_cast<double>(file.size()) / 1e6;
}
BENCHMARK(ReadSlicedCR2)->Arg(1)->Arg(8)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);

void WriteLosslessDNG(benchmark::State& state) {
  const dng_negative& negative = Negative();
  zv_host host;
  for (auto _ : state) {
    // A fresh stream for each pass, so that every file is written from empty.
    dng_memory_stream stream;
    dng_image_writer().WriteDNGFromNegative(host, stream, negative);
  }
}
BENCHMARK(WriteLosslessDNG)->UseRealTime()->Iterations(4)->Unit(benchmark::kMillisecond);

// Takes over the opcode and times it as the only entry of the third opcode list.
void TimeOpcode(benchmark::State& state, std::unique_ptr<dng_opcode> opcode, uint32_t planes) {
  zv_host host;
  const auto negative = dng_negative::Make(host);
  auto image = host.Make_dng_image(dng_rect(kSize), planes, PixelType::kUint16);
  image->SetConstant(1000, image->Bounds());
  negative->OpcodeList3().Append(std::move(opcode));
  // The image is filled once, before the loop, and is not reset between passes.
  for (auto _ : state) host.ApplyOpcodeList(negative->OpcodeList3(), *negative, image);
}

void GainMapOpcode(benchmark::State& state) {
  // The points span the whole picture: 12 gaps of 1/12 down and 16 gaps of 1/16 across each add up
  // to 1.
  const dng_gain_map map({13, 17}, {1.0 / 12, 1.0 / 16}, {}, 1);
  TimeOpcode(state, std::make_unique<dng_opcode_GainMap>(dng_area_spec{dng_rect(kSize)}, map), 1);
}
BENCHMARK(GainMapOpcode)->UseRealTime()->Iterations(4)->Unit(benchmark::kMillisecond);

void WarpOpcode(benchmark::State& state) {
  dng_warp_params_rectilinear params;
  // These are the factors of 1, r², r⁴ and r⁶: at a radius of 1 the scale is 1 - 0.05 + 0.01 =
  // 0.96, so the warp is slight but not idle.
  params.fRadial[0] = {1, -0.05, 0.01, 0};
  TimeOpcode(state, std::make_unique<dng_opcode_WarpRectilinear>(params), 3);
}
BENCHMARK(WarpOpcode)->UseRealTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
