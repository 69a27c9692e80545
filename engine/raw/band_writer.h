#pragma once

// How decoders put their rows into the image: in bands of kBandRows rows, either on the decoder's own thread
// (PutRows, PutBands) or by a helper while the decoder goes on (BandWriter).

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "foundation/core/memory.h"
#include "foundation/core/safe_arithmetic.h"
#include "foundation/core/tile_iterator.h"
#include "foundation/host/abort_sniffer.h"
#include "foundation/host/host.h"
#include "foundation/image/bands.h"
#include "foundation/image/image.h"
#include "foundation/image/pixel_buffer.h"

/// What a decoder's bands cover: 16-bit samples of `fPlanes` interleaved planes from `fPlane` on, over `fArea`, which
/// may reach beyond the image where the data hold whole groups of samples a row; only what lies inside is put.
struct BandLayout {
  dng_rect fArea;
  uint32_t fPlane = 0;
  uint32_t fPlanes = 1;

  /// The samples of a row of the area, all planes.
  uint32_t RowSamples() const { return SafeUnsignedMult(fArea.W(), fPlanes); }
};

namespace band_detail {

/// Takes a buffer for each band of the area from the top down, has `fill` write it and gives it back: the one loop of
/// every decoder that puts its rows in bands.
template <typename Take, typename Fill, typename Give>
void EachBand(const dng_rect& area, Take&& take, Fill&& fill, Give&& give) {
  for (const dng_rect& band : dng_tile_iterator(dng_point(kBandRows, area.W()), area)) {
    auto taken = take(band);
    fill(band, taken);
    give(taken);
  }
}

/// Calls `decodeRow(row, samples)` for each row of a band, `samples` the row's part of the buffer.
template <typename DecodeRow>
void EachRow(const BandLayout& layout, const dng_rect& band, dng_pixel_buffer& pixels, DecodeRow& decodeRow) {
  for (int32_t row = band.t; row < band.b; ++row) {
    decodeRow(row, std::span<uint16_t>(pixels.Pixel<uint16_t>(row, band.l, layout.fPlane), layout.RowSamples()));
  }
}

inline dng_pixel_buffer BandPixels(const BandLayout& layout, const dng_rect& band, void* memory) {
  const auto planar = layout.fPlanes == 1 ? PlanarConfiguration::kPlanar : PlanarConfiguration::kInterleaved;
  return {band, layout.fPlane, layout.fPlanes, PixelType::kUint16, planar, memory};
}

}  // namespace band_detail

/// Fills the layout's area a band of kBandRows rows at a time and puts each band into the image: `fill(band, pixels)`
/// writes the samples of the band's rows into its buffer, whose rows follow one another without a gap. The host's
/// abort check runs before each band.
template <typename FillBand>
void PutBands(dng_host& host, dng_image& image, const BandLayout& layout, FillBand&& fill) {
  const auto memory = host.Allocate(SafeUnsignedMult(sizeof(uint16_t), kBandRows, layout.RowSamples()));
  band_detail::EachBand(
      layout.fArea,
      [&](const dng_rect& band) {
        host.SniffForAbort();
        return band_detail::BandPixels(layout, band, memory->Buffer());
      },
      fill, [&](const dng_pixel_buffer& pixels) { image.Put(pixels); });
}

/// The same a row at a time, in order: `decodeRow(row, samples)` writes the samples of one row of the area.
template <typename DecodeRow>
void PutRows(dng_host& host, dng_image& image, const BandLayout& layout, DecodeRow&& decodeRow) {
  PutBands(host, image, layout, [&](const dng_rect& band, dng_pixel_buffer& pixels) {
    band_detail::EachRow(layout, band, pixels, decodeRow);
  });
}

/// Puts decoded bands into an image while the decoder goes on, since giving the image's tiles their memory takes
/// about as long as decoding. The decoder never waits for the helper that puts them: when all buffers are full it puts
/// the oldest band itself, so the work ends however busy the machine is.
class BandWriter {
 public:
  /// Bands of up to `bandSamples` samples, of one plane of the image.
  BandWriter(dng_host& host, dng_image& image, uint64_t bandSamples, uint32_t plane = 0);

  /// Marks the end of the bands however the decoder leaves, so that the helper does not wait for more.
  class FinishOnExit : dng_uncopyable {
   public:
    explicit FinishOnExit(BandWriter& writer) : fWriter(writer) {}
    ~FinishOnExit();

   private:
    BandWriter& fWriter;
  };

  struct Band {
    dng_pixel_buffer fPixels;  ///< Its rows follow one another without a gap.
    uint32_t fBlock;
  };

  /// A buffer for the band.
  Band Take(const dng_rect& band);

  /// The band is decoded.
  void Give(const Band& band);

  /// Decodes the rows of `area` in order, as PutRows does, handing each band to the helper; the sniffer is asked
  /// before each band.
  template <typename DecodeRow>
  void DecodeRows(dng_abort_sniffer* sniffer, const dng_rect& area, DecodeRow&& decodeRow) {
    const BandLayout layout{.fArea = area, .fPlane = fPlane};
    band_detail::EachBand(
        area,
        [&](const dng_rect& band) {
          dng_abort_sniffer::SniffForAbort(sniffer);
          return Take(band);
        },
        [&](const dng_rect& band, Band& taken) { band_detail::EachRow(layout, band, taken.fPixels, decodeRow); },
        [&](const Band& taken) { Give(taken); });
  }

  /// Until the decoder has finished and every band is put.
  void PutAll(dng_abort_sniffer* sniffer);

 private:
  static constexpr uint32_t kBuffers = 4;

  void Put(const Band& band);

  dng_image& fImage;
  uint64_t fBandSamples;
  uint32_t fPlane;
  std::array<std::unique_ptr<dng_memory_block>, kBuffers> fBlocks;
  std::mutex fMutex;
  std::condition_variable fChanged;
  std::vector<uint32_t> fFree;
  std::deque<Band> fFull;
  bool fFinished = false;
};
