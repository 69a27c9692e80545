/*
 * Replaces defective samples of a 16-bit mosaic with values from neighbours of the same colour.
 * One opcode finds the defects by a marker value and reads src while writing dst; the other has a
 * list of points and rectangles and repairs src itself before copying the result to dst. Its
 * points are repaired before its rectangles, because rectangles may read repaired points. Lone
 * points and lone one-pixel lines go to the directional repairs, the rest to NearestMean. The
 * lists are kept sorted by row, which the searches for points need.
 */
#include "negative/opcodes/bad_pixels.h"

#include <algorithm>
#include <span>
#include <tuple>

#include "foundation/image/pixel_buffer.h"
#include "foundation/streams/stream.h"
#include "negative/opcodes/area_opcode.h"
#include "negative/opcodes/directional_repair.h"

namespace {

/// How far the repair of a point and that of a rectangle read.
constexpr int32_t kPointReach = 2;
constexpr int32_t kRectReach = 4;

/// The neighbours of the same colour, from the nearest. Each ring is made of a step, turned and mirrored. Odd steps
/// serve green only.
constexpr dng_point kRings[] = {{1, 1}, {2, 0}, {2, 2}, {3, 1}, {4, 0}, {3, 3}, {4, 2}, {4, 4}};
constexpr auto kPointRings = std::span(kRings).first(3);

/// The mean of the usable pixels in the first ring that has any; else the pixel stays as it is.
uint16_t NearestMean(const dng_pixel_buffer& pixels, dng_point center, bool isGreen, std::span<const dng_point> rings,
                     auto isUsable) {
  for (const dng_point ring : rings) {
    if (ring.v % 2 != 0 && !isGreen) continue;
    uint32_t sum = 0;
    uint32_t count = 0;
    const auto addFourTurns = [&](dng_point step) {
      // Each turn maps (v, h) to (h, -v): (2, 0) goes on to (0, -2), (-2, 0) and (0, 2).
      for (int turn = 0; turn < 4; ++turn, step = {step.h, -step.v}) {
        const dng_point neighbour = center + step;
        if (!isUsable(neighbour)) continue;
        sum += *pixels.Pixel<uint16_t>(neighbour.v, neighbour.h);
        ++count;
      }
    };
    addFourTurns(ring);
    // A step such as (3, 1) has a mirror image (1, 3) with four more pixels. For (2, 0) and (1, 1)
    // the mirror gives the same four, which would count twice.
    if (ring.h != 0 && ring.h != ring.v) addFourTurns(Transpose(ring));
    // Adding half the count rounds to the nearest value: 10, 11 and 11 give (32 + 1) / 3 = 11,
    // where plain division gives 10. At most eight 16-bit values are added, so the sum fits.
    if (count != 0) return static_cast<uint16_t>((sum + count / 2) / count);
  }
  return *pixels.Pixel<uint16_t>(center.v, center.h);
}

void ForEachPixel(const dng_rect& area, auto visit) {
  for (int32_t row = area.t; row < area.b; ++row) {
    for (int32_t col = area.l; col < area.r; ++col) visit(dng_point(row, col));
  }
}

dng_rect Around(dng_point point, int32_t radius) { return (dng_rect(0, 0, 1, 1) + point).Padded(radius); }

constexpr auto kRowThenColumn = [](dng_point point) { return std::tuple(point.v, point.h); };

std::span<const dng_point> InRowsOf(const std::vector<dng_point>& points, const dng_rect& area) {
  // The points must be sorted by row. The result is a view of the rows from area.t up to but not
  // including area.b, with columns unchecked, so callers test those themselves.
  return {std::ranges::lower_bound(points, area.t, {}, &dng_point::v),
          std::ranges::lower_bound(points, area.b, {}, &dng_point::v)};
}

// Two points and one rectangle take 4 * (3 + 4 + 4) = 44 bytes: the three words are the Bayer
// phase and both counts, and the size field itself is left out. In 64 bits no pair of 32-bit
// counts overflows.
uint64_t ListDataSize(uint64_t points, uint64_t rects) { return sizeof(uint32_t) * (3 + 2 * points + 4 * rects); }

}  // namespace

void dng_bad_pixel_opcode::Prepare(dng_negative&, const OpcodeRun& run) {
  RequireFormat(run.fImagePlanes == 1 && run.fBufferPixelType == PixelType::kUint16,
                "Bad pixels can be repaired only in a 16-bit mosaic");
}

bool dng_bad_pixel_opcode::IsGreen(dng_point pixel) const {
  // Only parity matters: phases 0 and 3 add 0 and 4, so green lies where row and column are both
  // even or both odd; phases 1 and 2 add 1 and 3, so it lies on the other pixels.
  return (static_cast<uint32_t>(pixel.v ^ pixel.h) + fBayerPhase + fBayerPhase / 2) % 2 == 0;
}

dng_opcode_FixBadPixelsConstant::dng_opcode_FixBadPixelsConstant(uint32_t constant, uint32_t bayerPhase)
    : dng_bad_pixel_opcode(kOpcodeFixBadPixelsConstant), fConstant(constant) {
  fBayerPhase = bayerPhase;
}

dng_opcode_FixBadPixelsConstant::dng_opcode_FixBadPixelsConstant(dng_stream& stream)
    : dng_bad_pixel_opcode(kOpcodeFixBadPixelsConstant, stream) {
  RequireFormat(stream.Get_uint32() == sizeof fConstant + sizeof fBayerPhase, "An opcode has the wrong size");
  fConstant = stream.Get_uint32();
  fBayerPhase = stream.Get_uint32();
}

void dng_opcode_FixBadPixelsConstant::PutData(dng_stream& stream) const {
  stream.Put_uint32(sizeof fConstant + sizeof fBayerPhase);
  stream.Put_uint32(fConstant);
  stream.Put_uint32(fBayerPhase);
}

dng_rect dng_opcode_FixBadPixelsConstant::SrcArea(const dng_rect& dstArea, const dng_rect&) {
  return dstArea.Padded(kPointReach);
}

void dng_opcode_FixBadPixelsConstant::ProcessArea(dng_negative&, uint32_t, dng_pixel_buffer& src, dng_pixel_buffer& dst,
                                                  const dng_rect& dstArea, const dng_rect&) {
  const auto isSound = [&src, marker = static_cast<uint16_t>(fConstant)](dng_point pixel) {
    return *src.Pixel<uint16_t>(pixel.v, pixel.h) != marker;
  };
  dst.CopyArea(src, dstArea, 0, 1);
  ForEachPixel(dstArea, [&](dng_point pixel) {
    if (isSound(pixel)) return;
    // Green uses the four diagonal neighbours; for the other colours the first ring is skipped,
    // which leaves the four pixels two steps away. If all four carry the marker, the pixel keeps
    // it.
    const bool isGreen = IsGreen(pixel);
    *dst.Pixel<uint16_t>(pixel.v, pixel.h) =
        NearestMean(src, pixel, isGreen, kPointRings.first(isGreen ? 1 : 2), isSound);
  });
}

dng_bad_pixel_list::dng_bad_pixel_list(std::vector<dng_point> points, std::vector<dng_rect> rects)
    : fPoints(std::move(points)), fRects(std::move(rects)) {
  std::ranges::sort(fPoints, {}, kRowThenColumn);
  std::ranges::sort(fRects, {}, [](const dng_rect& rect) { return std::tuple(rect.t, rect.l, rect.b, rect.r); });
}

dng_bad_pixel_list dng_bad_pixel_list::Within(const dng_rect& area) const {
  dng_bad_pixel_list part;
  for (const dng_point point : InRowsOf(fPoints, area)) {
    if (area.Contains(point)) part.fPoints.push_back(point);
  }
  for (const dng_rect& rect : fRects) {
    if ((rect & area).NotEmpty()) part.fRects.push_back(rect);
  }
  return part;
}

size_t dng_bad_pixel_list::CountRectsTouching(const dng_rect& area) const {
  return std::ranges::count_if(fRects, [&](const dng_rect& rect) { return (rect & area).NotEmpty(); });
}

bool dng_bad_pixel_list::PointIsIsolated(dng_point point, int32_t radius) const {
  const dng_rect square = Around(point, radius);
  const auto isNear = [&](dng_point other) { return square.Contains(other); };
  // The point itself is in the list and accounts for the one. A point listed twice counts as two,
  // so it is not isolated and takes the mean.
  return std::ranges::count_if(InRowsOf(fPoints, square), isNear) <= 1 && CountRectsTouching(square) == 0;
}

bool dng_bad_pixel_list::RectIsIsolated(const dng_rect& rect, int32_t radius) const {
  return CountRectsTouching(rect.Padded(radius)) <= 1;
}

bool dng_bad_pixel_list::HasPoint(dng_point point) const {
  return std::ranges::binary_search(fPoints, kRowThenColumn(point), {}, kRowThenColumn);
}

bool dng_bad_pixel_list::IsInRect(dng_point point) const {
  return std::ranges::any_of(fRects, [&](const dng_rect& rect) { return rect.Contains(point); });
}

dng_opcode_FixBadPixelsList::dng_opcode_FixBadPixelsList(dng_bad_pixel_list list, uint32_t bayerPhase)
    : dng_bad_pixel_opcode(kOpcodeFixBadPixelsList), fList(std::move(list)) {
  fBayerPhase = bayerPhase;
}

dng_opcode_FixBadPixelsList::dng_opcode_FixBadPixelsList(dng_stream& stream)
    : dng_bad_pixel_opcode(kOpcodeFixBadPixelsList, stream) {
  const uint32_t size = stream.Get_uint32();
  fBayerPhase = stream.Get_uint32();
  const uint32_t pointCount = stream.Get_uint32();
  const uint32_t rectCount = stream.Get_uint32();
  RequireFormat(size == ListDataSize(pointCount, rectCount), "An opcode has the wrong size");
  // Counts that disagree with the size have been refused above; this check refuses a size beyond
  // the end of the stream before the vectors are allocated.
  stream.RequireBytesLeft(size - ListDataSize(0, 0));

  std::vector<dng_point> points(pointCount);
  std::vector<dng_rect> rects(rectCount);
  for (dng_point& point : points) point = {stream.Get_int32(), stream.Get_int32()};
  for (dng_rect& rect : rects) rect = ReadRect(stream);
  fList = {std::move(points), std::move(rects)};
}

void dng_opcode_FixBadPixelsList::PutData(dng_stream& stream) const {
  stream.Put_uint32(SafeCast<uint32_t>(ListDataSize(fList.Points().size(), fList.Rects().size())));
  stream.Put_uint32(fBayerPhase);
  stream.Put_uint32(static_cast<uint32_t>(fList.Points().size()));
  stream.Put_uint32(static_cast<uint32_t>(fList.Rects().size()));
  for (const dng_point point : fList.Points()) {
    stream.Put_int32(point.v);
    stream.Put_int32(point.h);
  }
  for (const dng_rect& rect : fList.Rects()) PutRect(stream, rect);
}

dng_rect dng_opcode_FixBadPixelsList::SrcArea(const dng_rect& dstArea, const dng_rect&) {
  // The reaches add up: rectangles read up to 4 pixels away, points there must be repaired first,
  // and those read 2 further, which makes 6 when the list has both.
  return dstArea.Padded((fList.Points().empty() ? 0 : kPointReach) + (fList.Rects().empty() ? 0 : kRectReach));
}

bool dng_opcode_FixBadPixelsList::RepairPoints(dng_pixel_buffer& pixels, const dng_bad_pixel_list& nearby,
                                               const dng_rect& area, const dng_rect& imageBounds) const {
  const auto isUsable = [&](dng_point pixel) {
    // Other listed points are left out even if already repaired, so the result does not depend on
    // the order of repair.
    return imageBounds.Contains(pixel) && !nearby.HasPoint(pixel) && !nearby.IsInRect(pixel);
  };
  bool any = false;
  for (const dng_point point : nearby.Points()) {
    if (!area.Contains(point)) continue;
    uint16_t* const pixel = pixels.Pixel<uint16_t>(point.v, point.h);
    const bool hasRoom = imageBounds.Contains(Around(point, kPointReach)) && nearby.PointIsIsolated(point, kPointReach);
    *pixel = hasRoom ? RepairIsolatedPoint({pixel, pixels.RowStep(), 1}, IsGreen(point))
                     : NearestMean(pixels, point, IsGreen(point), kPointRings, isUsable);
    any = true;
  }
  return any;
}

void dng_opcode_FixBadPixelsList::RepairRect(dng_pixel_buffer& pixels, const dng_bad_pixel_list& nearby,
                                             const dng_rect& rect, const dng_rect& tile,
                                             const dng_rect& imageBounds) const {
  if ((rect & tile).IsEmpty()) return;
  const dng_rect inner = imageBounds.Padded(-2);
  const bool isColumn = rect.W() == 1 && rect.l >= inner.l && rect.r <= inner.r;
  const bool isRow = rect.H() == 1 && rect.t >= inner.t && rect.b <= inner.b;
  // The whole list is asked, not nearby: a long line can cross many tiles, and a rectangle close
  // to it in one tile has to give the same choice of method in the others, or a seam could show.
  const bool isLoneLine = (isColumn || isRow) && fList.RectIsIsolated(rect, kRectReach);
  // Listed points count as usable here, since RepairPoints has already dealt with them.
  const auto isUsable = [&](dng_point pixel) { return imageBounds.Contains(pixel) && !nearby.IsInRect(pixel); };

  ForEachPixel(rect & tile, [&](dng_point point) {
    uint16_t* const pixel = pixels.Pixel<uint16_t>(point.v, point.h);
    // A row is a column, seen transposed.
    const Neighbourhood around =
        isColumn ? Neighbourhood{pixel, pixels.RowStep(), 1} : Neighbourhood{pixel, 1, pixels.RowStep()};
    *pixel = isLoneLine ? RepairColumnPixel(around, IsGreen(point))
                        : NearestMean(pixels, point, IsGreen(point), kRings, isUsable);
  });
}

void dng_opcode_FixBadPixelsList::ProcessArea(dng_negative&, uint32_t, dng_pixel_buffer& src, dng_pixel_buffer& dst,
                                              const dng_rect& dstArea, const dng_rect& imageBounds) {
  const dng_bad_pixel_list nearby = fList.Within(SrcArea(dstArea, imageBounds));
  const bool hasRects = !nearby.Rects().empty();

  // Rectangles are repaired from their surroundings, so those come first.
  if (RepairPoints(src, nearby, dstArea.Padded(hasRects ? kRectReach : 0), imageBounds) && hasRects) {
    // The samples that stand in for pixels beyond the image edge were copied before the points
    // were repaired, so they are made anew before the rectangles are repaired.
    src.RepeatSubArea(imageBounds & src.Area(), SrcRepeat().v, SrcRepeat().h);
  }
  for (const dng_rect& rect : nearby.Rects()) RepairRect(src, nearby, rect, dstArea, imageBounds);
  dst.CopyArea(src, dstArea, 0, 1);
}
