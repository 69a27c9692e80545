/*
 * Keeps a sensor's colour filter pattern and decides how large its demosaiced picture becomes.
 * Parse takes the pattern from the main directory and PostParse the sizes from stage 2; DownScale
 * and DstSize work from these, so both calls come first. DownScale tries ever larger cells, asking
 * IsSafeDownScale about the colours and ValidSizeDownScale about the size. DstSize and Interpolate
 * take such a cell too, and treat (1, 1) as full size.
 */
#include "negative/sensor/mosaic_info.h"

#include <algorithm>
#include <bitset>
#include <cstdlib>

#include "foundation/image/image.h"
#include "negative/negative.h"
#include "negative/tiff/info.h"

namespace {

constexpr dng_point kFullSize(1, 1);

// Rounds to the nearest whole size, so 10 over 4 gives (10 + 2) / 4 = 3, and never goes below 1.
// The sum is made in 64 bits because an extent near the 32-bit limit would overflow.
int32_t Reduced(int32_t extent, int32_t factor) {
  return std::max(1, static_cast<int32_t>((int64_t{extent} + factor / 2) / factor));
}

bool IsAllowed(dng_point downScale) { return std::max(downScale.v, downScale.h) <= dng_mosaic_info::kMaxDownScale; }

/// The smallest group of sensor sites that is roughly square.
dng_point SquareCell(double aspectRatio) {
  constexpr double kElongated = 1.8;
  constexpr int32_t kMaxSites = 4;
  // Wide sites are stacked: a ratio of 2 gives two rows of one site. No lower limit is needed, as
  // anything above 1.8 rounds to at least 2.
  if (aspectRatio > kElongated) return {std::min(kMaxSites, RoundTo<int32_t>(aspectRatio)), 1};
  if (aspectRatio < 1 / kElongated) return {1, Clamp(RoundTo<int32_t>(1 / aspectRatio), 1, kMaxSites)};
  return {1, 1};
}

bool HasEveryColor(const dng_mosaic_info& info, const dng_rect& cell) {
  std::bitset<256> found;
  for (int32_t row = cell.t; row < cell.b; ++row) {
    for (int32_t col = cell.l; col < cell.r; ++col) {
      found.set(info.fCFAPattern[row % info.fCFAPatternSize.v][col % info.fCFAPatternSize.h]);
    }
  }
  return std::ranges::all_of(info.PlaneColors(), [&](uint8_t color) { return found.test(color); });
}

}  // namespace

void dng_mosaic_info::Parse(dng_host&, dng_stream&, const dng_info& info) {
  const dng_ifd& ifd = info.MainIFD();
  if (!IsCFAImage(ifd.fPhotometricInterpretation)) return;
  RequireFormat(ifd.fCFARepeatPatternRows <= kMaxCFAPattern && ifd.fCFARepeatPatternCols <= kMaxCFAPattern);

  fCFAPatternSize = dng_rect::OfSize(ifd.fCFARepeatPatternRows, ifd.fCFARepeatPatternCols).Size();
  fCFAPattern = ifd.fCFAPattern;
  fColorPlanes = info.fShared->ColorPlanes();
  std::copy_n(ifd.fCFAPlaneColor.begin(), fColorPlanes, fCFAPlaneColor.begin());
  fCFALayout = ifd.fCFALayout;
  fBayerGreenSplit = ifd.fBayerGreenSplit;
}

void dng_mosaic_info::PostParse(dng_host&, dng_negative& negative) {
  fSrcSize = negative.Stage2Image()->Size();
  fCroppedSize = {RoundTo<int32_t>(negative.DefaultCropSizeV().As_real64()),
                  RoundTo<int32_t>(negative.DefaultCropSizeH().As_real64())};
  fAspectRatio = negative.DefaultScaleH().As_real64() / negative.DefaultScaleV().As_real64();
}

bool dng_mosaic_info::SetFourColorBayer() {
  if (fCFAPatternSize != dng_point(2, 2) || fColorPlanes != 3) return false;
  const uint8_t red = fCFAPlaneColor[0];
  const uint8_t green = fCFAPlaneColor[1];
  auto& p = fCFAPattern;
  if (!(p[0][0] == green && p[1][1] == green) && !(p[0][1] == green && p[1][0] == green)) return false;

  // The lowest key that no plane uses: beside 0, 1 and 2 it is 3. The added plane makes a second
  // call fail the first test above.
  uint8_t secondGreen = 0;
  while (std::ranges::count(PlaneColors(), secondGreen) > 0) ++secondGreen;
  fCFAPlaneColor[fColorPlanes++] = secondGreen;

  // The green in red's column.
  uint8_t& cell = p[0][0] == red ? p[1][0] : p[0][1] == red ? p[1][1] : p[1][0] == red ? p[0][0] : p[0][1];
  cell = secondGreen;
  return true;
}

dng_point dng_mosaic_info::FullScale() const {
  switch (fCFALayout) {
    case kCFALayoutStaggeredA:
    case kCFALayoutStaggeredB: return {2, 1};
    case kCFALayoutStaggeredC:
    case kCFALayoutStaggeredD: return {1, 2};
    default: return kFullSize;
  }
}

uint32_t dng_mosaic_info::CroppedSizeForDownScale(dng_point downScale) const {
  return std::max(Reduced(fCroppedSize.v, downScale.v), Reduced(fCroppedSize.h, downScale.h));
}

bool dng_mosaic_info::ValidSizeDownScale(dng_point downScale, uint32_t minimumSize) const {
  return IsAllowed(downScale) && CroppedSizeForDownScale(downScale) >= minimumSize;
}

bool dng_mosaic_info::IsSafeDownScale(dng_point downScale) const {
  // A cell that reaches the pattern's size in both directions holds all of it wherever it lies.
  // Only one that falls short has to be tried from each site.
  const dng_point cell(std::min(downScale.v, fCFAPatternSize.v), std::min(downScale.h, fCFAPatternSize.h));
  if (cell == fCFAPatternSize) return true;
  for (int32_t row = 0; row < fCFAPatternSize.v; ++row) {
    for (int32_t col = 0; col < fCFAPatternSize.h; ++col) {
      if (!HasEveryColor(*this, dng_rect(cell) + dng_point(row, col))) return false;
    }
  }
  return true;
}

dng_point dng_mosaic_info::DownScale(uint32_t minimumSize, uint32_t preferredSize, double cropFactor) const {
  if (preferredSize == 0 || !IsColorFilterArray()) return kFullSize;
  const auto minimum = RoundTo<uint32_t>(minimumSize / cropFactor);
  // Signed 64 bits, so that the difference in miss can go below zero instead of wrapping.
  const int64_t preferred = std::max(RoundTo<uint32_t>(preferredSize / cropFactor), minimum);
  const auto miss = [&](dng_point downScale) { return std::abs(CroppedSizeForDownScale(downScale) - preferred); };

  const dng_point cell = SquareCell(fAspectRatio);
  dng_point best = kFullSize;
  for (dng_point test = cell; IsAllowed(test); test = test + cell) {
    // An unsafe cell is passed over and does not end the search, since a larger one may hold every
    // colour.
    if (!IsSafeDownScale(test)) continue;
    // The size never grows with the cell, so the first one too small or further off ends the
    // search. With square sites, a 2 x 2 Bayer pattern, a crop 6000 long, 1500 preferred and a
    // minimum of 1000, cells of 2, 3 and 4 give 3000, 2000 and 1500; 5 gives 1200, a miss of 300,
    // so 4 stays.
    if (!ValidSizeDownScale(test, minimum) || miss(test) > miss(best)) break;
    best = test;
  }
  return best;
}

dng_point dng_mosaic_info::DstSize(dng_point downScale) const {
  if (downScale == kFullSize) return {fSrcSize.v * FullScale().v, fSrcSize.h * FullScale().h};
  if (!IsAllowed(downScale)) return {};
  return {Reduced(fSrcSize.v, downScale.v), Reduced(fSrcSize.h, downScale.h)};
}

void dng_mosaic_info::Interpolate(dng_host& host, dng_negative& negative, const dng_image& src, dng_image& dst,
                                  dng_point downScale, uint32_t srcPlane, std::span<dng_matrix> scaleTransforms) const {
  if (downScale == kFullSize) return InterpolateGeneric(host, negative, src, dst, srcPlane);
  // The span may be empty or longer than the planes, hence the smaller count. At a down-scale of
  // (2, 2), source row 100 maps to 50.
  std::ranges::fill(scaleTransforms.first(std::min<size_t>(scaleTransforms.size(), dst.Planes())),
                    dng_matrix_3by3(1.0 / downScale.v, 1.0 / downScale.h, 1));
  InterpolateFast(host, negative, src, dst, downScale, srcPlane);
}
