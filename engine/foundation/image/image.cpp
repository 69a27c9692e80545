/*
 * Moves pixels between images and buffers that may differ in area, planes and sample type. Get
 * reads the overlap through DoGet, then fills what lies outside band by band; Put clips the buffer
 * and passes it to DoPut. By default both work over borrowed tiles: building a tile buffer calls
 * AcquireTileBuffer and destroying it calls ReleaseTileBuffer, so the memory may be used only
 * while that object lives.
 */
#include "foundation/image/image.h"

#include <algorithm>
#include <array>

#include "foundation/core/errors.h"
#include "foundation/core/orientation.h"
#include "foundation/core/tile_iterator.h"

namespace {

/// A stretch of a buffer along one axis, and the stretch of the image that fills it.
struct Band {
  int32_t fStart, fEnd;
  int32_t fSrcStart, fSrcEnd;
};

/// Cuts [start, end) into what lies before, inside and after the image's [low, high).
std::array<Band, 3> Bands(int32_t start, int32_t end, int32_t low, int32_t high, uint32_t repeat) {
  // A period of 0 becomes 1, and one longer than the image becomes the image's length, so the
  // source stretches stay inside [low, high).
  const auto period = static_cast<int32_t>(std::clamp(repeat, 1u, static_cast<uint32_t>(high - low)));
  const int32_t first = std::clamp(low, start, end);
  const int32_t last = std::clamp(high, start, end);
  // For [-3, 105) over an image [0, 100) with period 2, [-3, 0) is filled from [0, 2), [0, 100)
  // from itself and [100, 105) from [98, 100).
  return {{{start, first, low, low + period}, {first, last, first, last}, {last, end, high - period, high}}};
}

/// One period of the pattern [srcStart, srcEnd), laid from `start` on at `phase`: its tail, then its head.
std::array<Band, 2> Period(int32_t start, int32_t end, int32_t srcStart, int32_t srcEnd, int32_t phase) {
  // With the pattern [0, 4), phase 3 and the destination [10, 20), the tail puts [3, 4) at [10,
  // 11) and the head puts [0, 3) at [11, 14). A shorter destination cuts the tail first, then the
  // head.
  const int32_t tail = std::min(srcEnd - srcStart - phase, end - start);
  const int32_t head = std::min(phase, end - start - tail);
  return {{{start, start + tail, srcStart + phase, srcStart + phase + tail},
           {start + tail, start + tail + head, srcStart, srcStart + head}}};
}

dng_rect DstRect(const Band& rows, const Band& cols) { return {rows.fStart, cols.fStart, rows.fEnd, cols.fEnd}; }

dng_rect SrcRect(const Band& rows, const Band& cols) {
  return {rows.fSrcStart, cols.fSrcStart, rows.fSrcEnd, cols.fSrcEnd};
}

void RequirePlanes(const dng_image& image, uint32_t plane, uint32_t planes) {
  // The sum is taken in 64 bits, so a huge plane index cannot wrap round and pass.
  if (uint64_t{plane} + planes > image.Planes()) ThrowProgramError("The image has too few planes");
}

}  // namespace

dng_tile_iterator::dng_tile_iterator(const dng_image& image, const dng_rect& area)
    : dng_tile_iterator(image.RepeatingTile(), area & image.Bounds()) {}

dng_tile_buffer::dng_tile_buffer(const dng_image& image, const dng_rect& area, bool dirty) : fImage(image) {
  image.AcquireTileBuffer(*this, area, dirty);
}

dng_tile_buffer::~dng_tile_buffer() { fImage.ReleaseTileBuffer(*this); }

dng_image::dng_image(const dng_rect& bounds, uint32_t planes, PixelType pixelType)
    : fBounds(bounds), fPlanes(planes), fPixelType(pixelType) {
  if (bounds.IsEmpty() || planes == 0 || PixelSize() == 0) ThrowBadFormat();
  if (bounds.W() > kMaxSide || bounds.H() > kMaxSide) ThrowBadFormat("The picture is too large to be read");
}

std::unique_ptr<dng_image> dng_image::Clone() const { ThrowProgramError("This kind of image cannot be copied"); }

void dng_image::SetPixelType(PixelType pixelType) {
  if (::PixelSize(pixelType) != PixelSize()) ThrowProgramError("Cannot change pixel size for existing image");
  fPixelType = pixelType;
}

void dng_image::Trim(const dng_rect& area) {
  if (area != fBounds) ThrowProgramError("This kind of image cannot be trimmed");
}

void dng_image::Rotate(const dng_orientation& orientation) {
  if (orientation != dng_orientation()) ThrowProgramError("This kind of image cannot be turned");
}

// DoGet, DoPut, SetConstant and CopyArea all borrow tiles, so a class that leaves this as it is
// must override those of them that it uses.
void dng_image::AcquireTileBuffer(dng_tile_buffer&, const dng_rect&, bool) const { ThrowProgramError(); }

void dng_image::ReleaseTileBuffer(dng_tile_buffer&) const {}

void dng_image::Get(dng_pixel_buffer& buffer, EdgeOption edgeOption, uint32_t repeatV, uint32_t repeatH) const {
  const dng_rect& area = buffer.fArea;
  if (area.IsEmpty()) return;
  RequirePlanes(*this, buffer.fPlane, buffer.fPlanes);

  const dng_rect overlap = area & fBounds;
  if (!overlap.IsEmpty()) {
    dng_pixel_buffer inside = buffer.View(overlap);
    DoGet(inside);
  }
  if (edgeOption == EdgeOption::kNone || overlap == area) return;

  for (const Band& rows : Bands(area.t, area.b, fBounds.t, fBounds.b, repeatV)) {
    for (const Band& cols : Bands(area.l, area.r, fBounds.l, fBounds.r, repeatH)) {
      const dng_rect band = DstRect(rows, cols);
      // The middle band of both axes is the overlap, which DoGet has already read.
      if (!band.IsEmpty() && band != overlap) GetEdge(buffer, edgeOption, SrcRect(rows, cols), band);
    }
  }
}

void dng_image::GetEdge(dng_pixel_buffer& buffer, EdgeOption edgeOption, const dng_rect& srcArea,
                        const dng_rect& dstArea) const {
  switch (edgeOption) {
    case EdgeOption::kZero: return buffer.SetZero(dstArea, buffer.fPlane, buffer.fPlanes);
    case EdgeOption::kRepeat: return GetRepeat(buffer, srcArea, dstArea);
    case EdgeOption::kRepeatZeroLast:
      if (buffer.fPlanes > 1) {
        dng_pixel_buffer colours = buffer.View(buffer.fArea, buffer.fPlane, buffer.fPlanes - 1);
        GetRepeat(colours, srcArea, dstArea);
      }
      return buffer.SetZero(dstArea, buffer.fPlane + buffer.fPlanes - 1, 1);
    default: ThrowProgramError();
  }
}

void dng_image::GetRepeat(dng_pixel_buffer& buffer, const dng_rect& srcArea, const dng_rect& dstArea) const {
  // A pattern inside the buffer also lies inside the image, so Get has already read it with the
  // overlap and it can be spread without another fetch.
  if (buffer.fArea.Contains(srcArea)) return buffer.RepeatArea(srcArea, dstArea);

  // The buffer lacks the pattern: fetch one period into the corner of the destination, and spread that.
  const dng_point phase = dng_pixel_buffer::RepeatPhase(srcArea, dstArea);
  dng_rect fetched;
  for (const Band& rows : Period(dstArea.t, dstArea.b, srcArea.t, srcArea.b, phase.v)) {
    for (const Band& cols : Period(dstArea.l, dstArea.r, srcArea.l, srcArea.r, phase.h)) {
      const dng_rect quadrant = DstRect(rows, cols);
      if (quadrant.IsEmpty()) continue;
      dng_pixel_buffer view = buffer.View(quadrant);
      // The view's memory is the quadrant's, but its area now names the source, so DoGet reads
      // there and writes here. This works because both rectangles have the same size.
      view.fArea = SrcRect(rows, cols);
      DoGet(view);
      fetched = fetched | quadrant;
    }
  }
  // The fetched piece starts at the destination's own corner, already turned by the phase, so it
  // repeats from there with phase 0.
  buffer.RepeatArea(fetched, dstArea);
}

void dng_image::Put(const dng_pixel_buffer& buffer) {
  const dng_rect overlap = buffer.fArea & fBounds;
  // Testing the first plane here also keeps the subtraction below from wrapping round.
  if (overlap.IsEmpty() || buffer.fPlane >= fPlanes) return;
  DoPut(buffer.View(overlap, buffer.fPlane, std::min(buffer.fPlanes, fPlanes - buffer.fPlane)));
}

void dng_image::DoGet(dng_pixel_buffer& buffer) const {
  for (const dng_rect& tile : dng_tile_iterator(*this, buffer.fArea)) {
    buffer.CopyArea(dng_const_tile_buffer(*this, tile), tile, buffer.fPlane, buffer.fPlanes);
  }
}

void dng_image::DoPut(const dng_pixel_buffer& buffer) {
  for (const dng_rect& tile : dng_tile_iterator(*this, buffer.fArea)) {
    dng_dirty_tile_buffer(*this, tile).CopyArea(buffer, tile, buffer.fPlane, buffer.fPlanes);
  }
}

void dng_image::SetConstant(uint32_t value, const dng_rect& area) {
  for (const dng_rect& tile : dng_tile_iterator(*this, area)) {
    dng_dirty_tile_buffer(*this, tile).SetConstant(tile, 0, fPlanes, value);
  }
}

void dng_image::CopyArea(const dng_image& src, const dng_rect& area, uint32_t srcPlane, uint32_t dstPlane,
                         uint32_t planes) {
  if (&src == this) return;
  RequirePlanes(src, srcPlane, planes);
  RequirePlanes(*this, dstPlane, planes);
  for (const dng_rect& dstTile : dng_tile_iterator(*this, area)) {
    // Cutting each destination tile by the source's grid gives pieces that lie inside one tile of
    // both images.
    for (const dng_rect& piece : dng_tile_iterator(src, dstTile)) {
      dng_dirty_tile_buffer dst(*this, piece);
      dst.CopyArea(dng_const_tile_buffer(src, piece), piece, srcPlane, dstPlane, planes);
    }
  }
}
