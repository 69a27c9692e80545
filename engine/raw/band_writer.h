#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/core/memory.h"
#include "foundation/image/pixel_buffer.h"

class dng_abort_sniffer;
class dng_host;
class dng_image;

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
