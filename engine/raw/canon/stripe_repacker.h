#pragma once

#include <cstdint>
#include <memory>

#include "foundation/core/memory.h"
#include "foundation/image/image.h"
#include "negative/codecs/lossless_jpeg.h"
#include "raw/band_writer.h"
#include "raw/canon/slice_layout.h"

class dng_abort_sniffer;
class dng_host;

/// A write-only image that puts every sample that the image reader hands it, in raster order of the whole width, where
/// the slices say it belongs. Once the reader is done, `Staging` holds the picture, for a Put into the destination.
class CanonStripeRepacker : public dng_image {
 public:
  /// Writes to the destination's planes from `dstPlane` on. Raises kErrorProgram when that plane does not exist, or
  /// for sub-stripes with a zero count or period.
  CanonStripeRepacker(dng_host& host, const dng_image& destination, const CanonSliceLayout& layout, uint32_t dstPlane);

  const dng_pixel_buffer& Staging() const { return fStaging; }

  /// Nothing can be read from the repacker.
  void AcquireTileBuffer(dng_tile_buffer& buffer, const dng_rect& area, bool dirty) const override;
  void ReleaseTileBuffer(dng_tile_buffer&) const override {}

 protected:
  void DoGet(dng_pixel_buffer& buffer) const override;
  void DoPut(const dng_pixel_buffer& buffer) override;

 private:
  /// Where the run of samples that starts at a linear position goes: its row and column, and how long it may be.
  struct Run {
    int32_t fRow;
    int32_t fCol;
    uint32_t fLength;
  };
  Run Place(uint64_t pos, uint32_t remaining) const;
  uint64_t InterleavedPosition(uint64_t pos) const;

  CanonSliceLayout fLayout;
  uint32_t fDstPlane;
  std::unique_ptr<dng_memory_block> fMemory;
  dng_pixel_buffer fStaging;
};

/// Whether the slices alone order the samples, without interleaved blocks or sub-stripes.
bool HasPlainSlices(const CanonSliceLayout& layout);

/// Where the sample at a position of the decoder's order lies: its slice's first column and width, and its row and
/// column within the slice, from the picture's corner.
struct CanonSlicePlace {
  uint64_t fLeft = 0;
  uint64_t fWidth = 0;
  uint64_t fRow = 0;
  uint64_t fCol = 0;
};
/// Raises kErrorBadFormat for a position beyond the picture.
CanonSlicePlace PlaceInSlices(const dng_rect& bounds, const CanonSliceLayout& layout, uint64_t position);

/// A mosaic of plain slices as the decoder on several threads sees it: runs of samples in raster order of the whole
/// width, each put where the slices say it belongs.
class CanonSlicedFrame final : public dng_lossless_frame {
 public:
  /// Raises kErrorBadFormat when the slices are wider than the picture, and kErrorProgram for a layout with more than
  /// slices.
  CanonSlicedFrame(dng_image& image, const CanonSliceLayout& layout, uint32_t plane);

  void Put(uint64_t position, std::span<const uint16_t> samples) override;

 private:
  /// The pixels of the image that a run covers, an area at a time, each over its part of the run.
  template <class Each>
  void ForAreas(uint64_t position, uint16_t* samples, uint64_t count, const Each& each) const;

  dng_image& fImage;
  CanonSliceLayout fLayout;
  uint32_t fPlane;
};

/// Takes the rows of the decoder, in raster order of the whole width, and hands them to a band writer in bands of a
/// slice's width, each where the slices say it belongs. A mosaic of plain slices thus goes into its image without a
/// copy of the whole picture.
class CanonSliceSpooler final : public dng_spooler {
 public:
  /// Raises kErrorBadFormat when the slices are wider than the picture, and kErrorProgram for a layout with more than
  /// slices.
  CanonSliceSpooler(const dng_rect& bounds, const CanonSliceLayout& layout, BandWriter& writer,
                    dng_abort_sniffer* sniffer);

  /// The rows of a band: the writer's buffers must hold this many rows of the widest slice. Bands this tall wake the
  /// thread that puts them a few hundred times for a picture, rather than thousands.
  static constexpr uint32_t kSpoolRows = 64;
  static uint32_t WidestSlice(uint32_t width, const CanonSliceLayout& layout);

  void Spool(std::span<const uint16_t> row) override;

 private:
  void BeginBand();

  dng_rect fBounds;
  CanonSliceLayout fLayout;
  BandWriter& fWriter;
  dng_abort_sniffer* fSniffer;
  uint64_t fPosition = 0;  ///< Of the next sample, in the decoder's order.
  BandWriter::Band fBand;
  std::span<uint16_t> fRoom;  ///< What the band still lacks.
};
