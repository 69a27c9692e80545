// A lossless JPEG frame, decoded in order and then, where it is one chain of codes, in pieces on several threads, cut
// small enough for the little inputs that fuzzing makes: the two must give the same samples.

#include <algorithm>
#include <vector>

#include "foundation/core/errors.h"
#include "foundation/host/engine_host.h"
#include "foundation/streams/stream.h"
#include "negative/codecs/lossless_jpeg.h"

namespace {

/// Keeps every sample, so that the sanitisers see them all.
class Keeper final : public dng_spooler {
 public:
  void Spool(std::span<const uint16_t> row) override { fSamples.insert(fSamples.end(), row.begin(), row.end()); }
  std::vector<uint16_t> fSamples;
};

/// Each sample is put once, within the frame.
class FrameInMemory final : public dng_lossless_frame {
 public:
  explicit FrameInMemory(size_t samples) : fSamples(samples), fPut(samples) {}
  void Put(uint64_t position, std::span<const uint16_t> samples) override {
    if (position > fSamples.size() || samples.size() > fSamples.size() - position) __builtin_trap();
    const auto at = static_cast<ptrdiff_t>(position);
    if (std::any_of(fPut.begin() + at, fPut.begin() + at + static_cast<ptrdiff_t>(samples.size()),
                    [](char put) { return put != 0; })) {
      __builtin_trap();
    }
    std::fill_n(fPut.begin() + at, samples.size(), char{1});
    std::ranges::copy(samples, fSamples.begin() + at);
  }
  std::vector<uint16_t> fSamples;
  std::vector<char> fPut;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const bool bug16 = size % 2 != 0;
  Keeper inOrder;
  try {
    LosslessJPEGDecode({data, size}, inOrder, {.fBug16 = bug16});
  } catch (const dng_exception&) {
    return 0;
  }
  if (inOrder.fSamples.empty()) return 0;
  zv_host host;
  host.SetThreadCount(4);
  host.SetMinCodePieceBytes(uint64_t{64} << (size / 2 % 4));
  const uint64_t bytes = inOrder.fSamples.size() * sizeof(uint16_t);
  FrameInMemory frame(inOrder.fSamples.size());
  dng_stream stream(data, size);
  try {
    if (!LosslessJPEGDecodeInPieces(host, stream, frame, {bytes, bytes, bug16})) return 0;
  } catch (const dng_exception&) {
    return 0;
  }
  if (!std::ranges::all_of(frame.fPut, [](char put) { return put != 0; }) || frame.fSamples != inOrder.fSamples) {
    __builtin_trap();
  }
  return 0;
}
