/*
 * Puts samples that arrive in the encoder's slice order at their places in the picture.
 * CanonStripeRepacker poses as a write-only image: DoPut reads the row and column of what it is
 * given as a running position, asks Place where each run belongs and copies it into a staging
 * buffer as large as the picture. CanonSlicedFrame and CanonSliceSpooler take plain slices only
 * and share PlaceInSlices. The first puts rectangles of the caller's samples straight into the
 * image; the second fills bands taken from a writer and gives each back when it is full.
 */
#include "raw/canon/stripe_repacker.h"

#include <algorithm>

#include "foundation/core/safe_arithmetic.h"
#include "foundation/host/abort_sniffer.h"
#include "foundation/host/host.h"

namespace {

uint32_t StagingPlanes(const dng_image& destination) {
  // A mosaic, or a mosaic with its second dual-pixel frame, is staged one plane at a time.
  constexpr uint32_t kFirstColorPlanes = 3;
  return destination.Planes() < kFirstColorPlanes ? 1 : destination.Planes();
}

}  // namespace

CanonStripeRepacker::CanonStripeRepacker(dng_host& host, const dng_image& destination, const CanonSliceLayout& layout,
                                         uint32_t dstPlane)
    : dng_image(destination.Bounds(), destination.Planes(), destination.GetPixelType()),
      fLayout(layout),
      fDstPlane(dstPlane) {
  if (dstPlane >= destination.Planes()) ThrowProgramError("The slices' plane lies outside the picture");
  if (layout.fSubStripes && (layout.fSubStripeCount == 0 || layout.fSubStripePeriod == 0)) {
    ThrowProgramError("The slices' layout gives sub-stripes of no count or period");
  }
  Require(destination.GetPixelType() == PixelType::kUint16, "Slices are put together from 16-bit samples only");
  // Place relies on this: it gets the last slice's width by an unsigned subtraction.
  RequireFormat(uint64_t{layout.fSliceWidth} * layout.fSliceCount <= Width(), "Slices wider than the picture");

  const uint32_t planes = StagingPlanes(destination);
  const uint32_t rowStep = SafeUnsignedMult(Width(), planes);
  fMemory = host.Allocate(SafeUnsignedMult(SafeUnsignedMult(rowStep, Height()), PixelSize()));
  // A single staged plane keeps the number dstPlane, so DoPut can address the buffer by the
  // picture's own plane numbers.
  fStaging = dng_pixel_buffer(Bounds(), planes == 1 ? dstPlane : 0, planes, PixelType::kUint16,
                              PlanarConfiguration::kInterleaved, fMemory->Buffer());
}

void CanonStripeRepacker::AcquireTileBuffer(dng_tile_buffer&, const dng_rect&, bool) const {
  ThrowProgramError("Slices that are being put together cannot be read back");
}

void CanonStripeRepacker::DoGet(dng_pixel_buffer&) const {
  ThrowProgramError("Slices that are being put together cannot be read back");
}

/// Blocks of the slice width come in groups of twice the interleave: the first half of a group goes to the even
/// places of the group, the second half to the odd ones.
uint64_t CanonStripeRepacker::InterleavedPosition(uint64_t pos) const {
  // With an interleave of 2 a group has four blocks, and blocks 0, 1, 2, 3 move to places 0, 2, 1,
  // 3. The offset within a block is kept.
  const uint64_t sliceWidth = fLayout.fSliceWidth;
  const uint64_t half = fLayout.fInterleave;
  const uint64_t block = pos / sliceWidth;
  const uint64_t inGroup = block % (2 * half);
  const uint64_t moved = block - inGroup + (inGroup < half ? 2 * inGroup : 2 * (inGroup - half) + 1);
  return sliceWidth * moved + pos % sliceWidth;
}

// Finds the row and column of a position in the encoder's order, and how many samples from there
// stay adjacent. In a picture 10 wide and 4 high with two slices of 4, each full slice holds 16
// samples and the last is 2 wide. Position 18 is slice 1, row 0, column 6, with a run of at most
// 2; position 35 is in the last slice, row 1, column 9, with a run of 1.
CanonStripeRepacker::Run CanonStripeRepacker::Place(uint64_t pos, uint32_t remaining) const {
  const uint64_t width = Width();
  const uint64_t height = Height();
  const uint64_t sliceWidth = fLayout.fSliceWidth;
  const uint64_t sliceSamples = sliceWidth * height;
  const uint64_t fullSlices = fLayout.fSliceCount * sliceSamples;

  const uint64_t q = fLayout.fInterleave > 0 ? InterleavedPosition(pos) : pos;
  // A last group that is not full can send a block past the end: with two blocks in all and an
  // interleave of 2, block 1 moves to place 2.
  RequireFormat(q < width * height, "Interleaved blocks outside the picture");
  const bool inFullSlice = q < fullSlices;
  const uint64_t slice = inFullSlice ? q / sliceSamples : fLayout.fSliceCount;
  // The last slice is reached only when q, already known to lie inside the picture, is past the
  // full slices, so the width left is above 0.
  const uint64_t w = inFullSlice ? sliceWidth : width - fLayout.fSliceCount * sliceWidth;
  const uint64_t inSlice = q - slice * sliceSamples;
  const uint64_t x = inSlice % w;
  uint64_t length = std::min<uint64_t>(w - x, remaining);

  if (!fLayout.fSubStripes) {
    return {static_cast<int32_t>(inSlice / w), static_cast<int32_t>(slice * sliceWidth + x),
            static_cast<uint32_t>(length)};
  }

  const uint64_t count = fLayout.fSubStripeCount;
  const uint64_t period = fLayout.fSubStripePeriod;
  const uint64_t stripeWidth = sliceWidth / count;
  RequireFormat(stripeWidth > 0, "Sub-stripes narrower than a pixel");
  // The next sub-stripe may belong to another row, so a run must stop at the end of this one.
  length = std::min(length, stripeWidth - x % stripeWidth);
  // t counts sub-stripes within the slice. The first half of each period fills even rows and the
  // second half odd rows, and u becomes the index among those of the same parity. With a count of
  // 2 and a period of 8, t = 0 to 3 go to rows 0, 0, 2, 2 and t = 4 to 7 to rows 1, 1, 3, 3. For t
  // = 6, u is 2, which gives row 3 and the first sub-stripe.
  const uint64_t half = period / 2;
  const uint64_t t = pos / stripeWidth % (count * height);
  const uint64_t m = t % period;
  const bool oddRow = m >= half;
  uint64_t u = oddRow ? t - half : t;
  u -= u / period * half;
  const uint64_t row = 2 * (u / count) + (oddRow ? 1 : 0);
  // A run may begin inside its sub-stripe, when a band of the reader ends there.
  const uint64_t col = pos / sliceSamples * sliceWidth + u % count * stripeWidth + x % stripeWidth;
  RequireFormat(row < height && col + length <= width, "Sub-stripes outside the picture");
  return {static_cast<int32_t>(row), static_cast<int32_t>(col), static_cast<uint32_t>(length)};
}

void CanonStripeRepacker::DoPut(const dng_pixel_buffer& buffer) {
  // Placing divides by the slice width and by the samples of a slice, so neither may be 0 beyond
  // this point.
  if (uint64_t{fLayout.fSliceWidth} * Height() == 0) return;
  Require(buffer.fPixelType == PixelType::kUint16, "Slices are put together from 16-bit samples only");
  const uint32_t firstPlane = fDstPlane;
  Require(firstPlane >= fStaging.fPlane && firstPlane + buffer.fPlanes <= fStaging.fPlane + fStaging.fPlanes,
          "The slices' plane lies outside the picture");

  const dng_rect& area = buffer.fArea;
  for (int32_t y = area.t; y < area.b; ++y) {
    int32_t c = area.l;
    uint64_t pos = uint64_t(y - fBounds.t) * Width() + uint64_t(c - fBounds.l);
    for (uint32_t remaining = area.W(); remaining > 0;) {
      const Run run = Place(pos, remaining);
      for (uint32_t plane = 0; plane < buffer.fPlanes; ++plane) {
        const uint16_t* src = buffer.ConstPixel<uint16_t>(y, c, buffer.fPlane + plane);
        uint16_t* dst = fStaging.Pixel<uint16_t>(fBounds.t + run.fRow, fBounds.l + run.fCol, firstPlane + plane);
        // The two buffers may space their columns differently, as the staging buffer interleaves
        // its planes, so each side uses its own step.
        for (uint32_t i = 0; i < run.fLength; ++i) dst[i * fStaging.fColStep] = src[i * buffer.fColStep];
      }
      pos += run.fLength;
      c += static_cast<int32_t>(run.fLength);
      remaining -= run.fLength;
    }
  }
}

bool HasPlainSlices(const CanonSliceLayout& layout) { return layout.fInterleave == 0 && !layout.fSubStripes; }

CanonSliceSpooler::CanonSliceSpooler(const dng_rect& bounds, const CanonSliceLayout& layout, BandWriter& writer,
                                     dng_abort_sniffer* sniffer)
    : fBounds(bounds), fLayout(layout), fWriter(writer), fSniffer(sniffer) {
  Require(HasPlainSlices(layout), "Only plain slices are spooled");
  RequireFormat(uint64_t{layout.fSliceWidth} * layout.fSliceCount <= bounds.W(), "Slices wider than the picture");
}

uint32_t CanonSliceSpooler::WidestSlice(uint32_t width, const CanonSliceLayout& layout) {
  const uint32_t full = layout.fSliceCount > 0 ? layout.fSliceWidth : 0;
  const uint64_t sliced = uint64_t{layout.fSliceWidth} * layout.fSliceCount;
  // The last slice can be the widest: a width of 10 with two slices of 3 leaves 4.
  return std::max<uint32_t>(full, sliced < width ? width - static_cast<uint32_t>(sliced) : 0);
}

CanonSlicePlace PlaceInSlices(const dng_rect& bounds, const CanonSliceLayout& layout, uint64_t position) {
  const uint64_t width = bounds.W();
  const uint64_t height = bounds.H();
  RequireFormat(position < width * height, "More samples than the picture holds");
  const uint64_t sliceSamples = uint64_t{layout.fSliceWidth} * height;
  const bool inFullSlice = position < layout.fSliceCount * sliceSamples;
  const uint64_t slice = inFullSlice ? position / sliceSamples : layout.fSliceCount;
  // With no full slices the whole width is one slice. The product here is in 32 bits; the
  // constructors of CanonSlicedFrame and CanonSliceSpooler have checked in 64 bits that it does
  // not exceed the width.
  const uint64_t sliceWidth = inFullSlice ? layout.fSliceWidth : width - layout.fSliceCount * layout.fSliceWidth;
  const uint64_t inSlice = position - slice * sliceSamples;
  return {.fLeft = slice * layout.fSliceWidth,
          .fWidth = sliceWidth,
          .fRow = inSlice / sliceWidth,
          .fCol = inSlice % sliceWidth};
}

CanonSlicedFrame::CanonSlicedFrame(dng_image& image, const CanonSliceLayout& layout, uint32_t plane)
    : fImage(image), fLayout(layout), fPlane(plane) {
  Require(HasPlainSlices(layout) && plane < image.Planes(), "Only plain slices of one plane are read as a frame");
  RequireFormat(uint64_t{layout.fSliceWidth} * layout.fSliceCount <= image.Width(), "Slices wider than the picture");
}

// Cuts a run of samples into rectangles that lie within one slice, and passes each as a buffer
// over the caller's memory, without a copy. In a slice 4 wide and 4 high, 12 samples from position
// 2 become the last 2 of row 0, then rows 1 and 2 whole, then the first 2 of row 3. An area also
// ends at the foot of its slice, so the next pass starts in the next one.
template <class Each>
void CanonSlicedFrame::ForAreas(uint64_t position, uint16_t* samples, uint64_t count, const Each& each) const {
  const dng_rect& bounds = fImage.Bounds();
  for (uint64_t done = 0; done < count;) {
    const CanonSlicePlace place = PlaceInSlices(bounds, fLayout, position + done);
    const uint64_t left = count - done;
    // Part of a row of the slice, or as many whole rows of it as the run holds.
    const uint64_t length = place.fCol != 0 || left < place.fWidth
                                ? std::min(place.fWidth - place.fCol, left)
                                : std::min(left / place.fWidth, bounds.H() - place.fRow) * place.fWidth;
    const auto top = static_cast<int32_t>(bounds.t + place.fRow);
    const auto first = static_cast<int32_t>(bounds.l + place.fLeft + place.fCol);
    const dng_rect area = place.fCol != 0 || left < place.fWidth
                              ? dng_rect(top, first, top + 1, first + static_cast<int32_t>(length))
                              : dng_rect(top, first, top + static_cast<int32_t>(length / place.fWidth),
                                         first + static_cast<int32_t>(place.fWidth));
    each(dng_pixel_buffer(area, fPlane, 1, PixelType::kUint16, PlanarConfiguration::kPlanar, samples + done));
    done += length;
  }
}

void CanonSlicedFrame::Put(uint64_t position, std::span<const uint16_t> samples) {
  // The buffers only read the samples.
  ForAreas(position, const_cast<uint16_t*>(samples.data()), samples.size(),
           [&](const dng_pixel_buffer& pixels) { fImage.Put(pixels); });
}

void CanonSliceSpooler::BeginBand() {
  dng_abort_sniffer::SniffForAbort(fSniffer);
  const CanonSlicePlace place = PlaceInSlices(fBounds, fLayout, fPosition);
  // Each band holds whole rows of its slice, so the next one begins a row.
  const auto top = static_cast<int32_t>(fBounds.t + place.fRow);
  const auto left = static_cast<int32_t>(fBounds.l + place.fLeft);
  const dng_rect band(top, left, std::min(top + static_cast<int32_t>(kSpoolRows), fBounds.b),
                      left + static_cast<int32_t>(place.fWidth));
  fBand = fWriter.Take(band);
  // The band is filled as one unbroken run, so the writer's buffer must hold its rows without gaps
  // between them.
  fRoom = {fBand.fPixels.Pixel<uint16_t>(band.t, band.l, fBand.fPixels.fPlane), band.PixelCount()};
}

void CanonSliceSpooler::Spool(std::span<const uint16_t> row) {
  while (!row.empty()) {
    // A band is begun only when there is a sample to store. After the last sample of the picture
    // no band is asked for, which PlaceInSlices would refuse as outside the picture. A row may end
    // in the middle of a band, and fRoom carries the rest of it to the next call.
    if (fRoom.empty()) BeginBand();
    const size_t count = std::min(row.size(), fRoom.size());
    std::copy_n(row.begin(), count, fRoom.begin());
    row = row.subspan(count);
    fRoom = fRoom.subspan(count);
    fPosition += count;
    if (fRoom.empty()) fWriter.Give(fBand);
  }
}
