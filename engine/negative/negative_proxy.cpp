// Proxies: small negatives that still render like the full picture.

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/host/parallel_for.h"
#include "foundation/image/dither.h"
#include "foundation/image/float_depth.h"
#include "foundation/image/histogram.h"
#include "foundation/image/image.h"
#include "foundation/math/table_1d.h"
#include "negative/codecs/tile_buffers.h"
#include "negative/jpeg_image.h"
#include "negative/negative.h"
#include "negative/opcodes/mapping_opcodes.h"
#include "negative/sensor/linearization_info.h"
#include "negative/sensor/mosaic_info.h"
#include "negative/writer/image_layout.h"

namespace {

// Stands for "no limit" in ConvertToProxy, where a side or pixel count below it means a reduced
// file.
constexpr uint32_t kUnlimitedSide = 65000;
constexpr uint32_t kLevelCount = 65536;
constexpr double kWhite = UINT16_MAX;

// The codes are decoded by polynomials with a little slope at black, and the rest of white in one higher power.
constexpr double kSceneSlope = 1.0 / 128;
// At black the encoding curves rise with the inverse of these slopes, 128 and 16. With a slope of
// zero they would be infinitely steep there.
constexpr double kOutputSlope = 1.0 / 16;

/// Solves s y + (1 - s) y^3 = x, by Cardano's formula.
double ProxySceneReferredEncode(double x) {
  // Division by 1 - s turns the equation into y^3 + p y = q. The constant is p / 3, and halfOfQ is
  // q / 2.
  constexpr double kThirdOfP = kSceneSlope / (1 - kSceneSlope) / 3;
  const double halfOfQ = x / (1 - kSceneSlope) / 2;
  const double u = std::cbrt(halfOfQ + std::sqrt(Square(halfOfQ) + kThirdOfP * Square(kThirdOfP)));
  // The root is u - (p / 3) / u. For x = 0, u is the square root of p / 3, so the divisor is not
  // zero and the two terms cancel to 0; for x = 1 the result is 1.
  return Clamp01(u - kThirdOfP / u);
}

/// Solves s y + (1 - s) y^2 = x.
double ProxyOutputReferredEncode(double x) {
  // The positive root of the quadratic. It maps 0 to 0, and 1 to 1, since the square root is then
  // 2 - s.
  return (std::sqrt(Square(kOutputSlope) + 4 * (1 - kOutputSlope) * x) - kOutputSlope) / (2 * (1 - kOutputSlope));
}

/// From the levels of one plane to its codes, both as fractions. Spends the codes on the range that the plane uses.
class dng_gamma_encode_proxy final : public dng_1d_function {
 public:
  dng_gamma_encode_proxy(const dng_negative& negative, const dng_image& image, uint32_t plane)
      : fIsSceneReferred(negative.IsSceneReferred()), fBlackLevel(negative.Stage3BlackLevelNormalized()) {
    // Must precede any call of KeepsNoiseBelowBlack, which compares the fBlack found here with the
    // true black.
    FindRange(image, plane);
    if (!KeepsNoiseBelowBlack()) return;
    constexpr double kMostCodesBelowBlack = 51;
    // Puts white at least four times as far above black as the noise reaches below it, within the
    // limit of 1. With black at 0.1, noise down to 0.05 and white at 0.2, white becomes 0.3.
    fWhite = Clamp(fBlackLevel + 4 * (fBlackLevel - fBlack), fWhite, 1);
    const double depth = ProxySceneReferredEncode((fBlackLevel - fBlack) / (fWhite - fBlackLevel));
    // The codes are shared between both sides of black in the ratio depth to 1. A depth of 0.1
    // gives 255 * 0.1 / 1.1 = 23.2, rounded up to 24. The limit of 51 leaves at least four fifths
    // of the codes to the picture.
    fBlackCode = std::min(kMostCodesBelowBlack, std::ceil(UINT8_MAX * depth / (depth + 1)));
  }

  double BlackCode() const { return fBlackCode; }

  double Evaluate(double x) const override {
    // Without noise to keep, the range in use is stretched over all codes and code 0 is its
    // darkest level.
    if (!KeepsNoiseBelowBlack()) {
      const double level = Clamp01((x - fBlack) / (fWhite - fBlack));
      return fIsSceneReferred ? ProxySceneReferredEncode(level) : ProxyOutputReferredEncode(level);
    }
    const double level = Clamp((x - fBlackLevel) / (fWhite - fBlackLevel), -1, 1);
    // Below black the curve is mirrored and runs down from the black code. With black code 51, an
    // encoded level of -0.25 gives 0.2 - 0.25 * 0.8 = 0; anything deeper is clipped to 0.
    return Clamp01(Lerp(fBlackCode / UINT8_MAX, 1, std::copysign(ProxySceneReferredEncode(std::abs(level)), level)));
  }

  /// The inverse, from linearised codes to stage 2.
  std::vector<double> DecodingPolynomial() const {
    // With noise kept, the black code is subtracted during linearisation, so a linearised 0 means
    // true black and the offset becomes 0. Otherwise it means fBlack.
    const double start = KeepsNoiseBelowBlack() ? fBlackLevel : fBlack;
    const double offset = (start - fBlackLevel) / (1 - fBlackLevel);
    const double scale = (fWhite - start) / (1 - fBlackLevel);
    // Only odd powers follow the offset, so the same polynomial also decodes the mirrored values
    // below black.
    if (fIsSceneReferred) return {offset, scale * kSceneSlope, 0, scale * (1 - kSceneSlope)};
    // For a black level of 0 and a range from 0.1 to 0.9 this gives 0.1, 0.05 and 0.75, which add
    // up to 0.9 at full code.
    return {offset, scale * kOutputSlope, scale * (1 - kOutputSlope)};
  }

  /// 16-bit codes for all levels. Near black, where the curve is steepest, it is not interpolated.
  std::vector<uint16_t> Table() const {
    constexpr int32_t kExactLevels = 1024;
    std::vector<uint16_t> table(kLevelCount);
    dng_1d_table(*this).Expand16(table);
    const int32_t black = RoundTo<int32_t>(fBlackLevel * kWhite);
    // The bounds keep the window inside the table: for a black of 512 it covers levels 0 to 1535.
    for (int32_t level = std::max(black - kExactLevels, 0);
         level < std::min<int32_t>(black + kExactLevels, kLevelCount); ++level) {
      table[level] = RoundTo<uint16_t>(Evaluate(level / kWhite) * kWhite);
    }
    return table;
  }

 private:
  bool KeepsNoiseBelowBlack() const { return fIsSceneReferred && fBlack < fBlackLevel; }

  /// Leaves out a few stray pixels at either end, but keeps at least a level for each code.
  void FindRange(const dng_image& image, uint32_t plane) {
    constexpr double kStrayFraction = 1e-5;
    // A plane of 12 million pixels may lose 120 at each end.
    const auto strays = RoundTo<uint64_t>(static_cast<double>(image.Bounds().PixelCount()) * kStrayFraction);
    std::vector<uint32_t> histogram(kLevelCount);
    HistogramArea(image, image.Bounds(), plane, histogram);

    uint32_t upper = UINT16_MAX;
    uint32_t lower = 0;
    // `sum` counts the pixels at `upper` and above, and the walk stops once they exceed the
    // strays. With 120 strays allowed, 100 pixels at 65535 and 30 at 65534, it stops at 65534.
    for (uint64_t sum = histogram[upper]; sum <= strays && upper > UINT8_MAX;) sum += histogram[--upper];
    // Stays at least 255 levels below `upper`, so Evaluate never divides by zero. As `upper` is
    // 255 or more, the subtraction cannot wrap.
    for (uint64_t sum = histogram[lower]; sum <= strays && lower < upper - UINT8_MAX;) sum += histogram[++lower];
    fBlack = lower / kWhite;
    fWhite = upper / kWhite;
  }

  bool fIsSceneReferred;
  double fBlackLevel;  ///< True black, which noise may undercut.
  double fBlack = 0;   ///< The darkest and the lightest level in use.
  double fWhite = 1;
  double fBlackCode = 0;
};

void EncodePlane(dng_host& host, const dng_image& source, dng_image& encoded, uint32_t plane,
                 const std::vector<uint16_t>& table) {
  constexpr uint32_t kSide = dng_dither::kSide;
  // One set of buffers per thread, so that bands running at the same time do not share any.
  std::vector<TileBuffers> buffers(host.PerformAreaTaskThreads());
  ParallelForRows(host, source.Bounds(), [&](const dng_rect& band, uint32_t thread) {
    dng_pixel_buffer levels = buffers[thread].fPixels.Pixels(host, band, plane, 1, PixelType::kUint16);
    dng_pixel_buffer codes = buffers[thread].fScratch.Pixels(host, band, plane, 1, PixelType::kUint8);
    source.Get(levels);
    for (int32_t row = band.t; row < band.b; ++row) {
      // The dither goes by the row and column in the image, not in the band, so the result does
      // not depend on how the rows are split.
      const uint16_t* const dither = &dng_dither::GetTable()[static_cast<uint32_t>(row) % kSide * kSide];
      const uint16_t* const from = levels.Pixel<uint16_t>(row, band.l, plane);
      uint8_t* const to = codes.Pixel<uint8_t>(row, band.l, plane);
      for (uint32_t i = 0, width = band.W(); i < width; ++i) {
        // Scales to 8 bits and lets the dither decide the rounding: a table value of 32768 is
        // 127.5 codes and gives 127 or 128. The largest sum, 65535 * 255 + 65535, still shifts
        // down to 255.
        to[i] = static_cast<uint8_t>((table[from[i]] * UINT8_MAX + dither[(band.l + i) % kSide]) >> 16);
      }
    }
    encoded.Put(codes);
  });
}

/// The long side is `side`.
dng_rect SizeOfShape(double aspect, uint32_t side) {
  // An aspect of 1.5 and a side of 1200 give 1200 by 800. The short side is at least 1, even for
  // extremely long shapes.
  const uint32_t other = std::max(RoundTo<uint32_t>(aspect >= 1 ? side / aspect : side * aspect), 1U);
  return aspect >= 1 ? dng_rect::OfSize(other, side) : dng_rect::OfSize(side, other);
}

dng_rect ProxyBounds(const dng_negative& negative, uint32_t side, uint64_t pixels) {
  const double aspect = negative.DefaultCropAspectRatio();
  // The intersection with the final size keeps a small picture from being enlarged.
  const dng_rect bounds = SizeOfShape(aspect, std::min(side, dng_image::kMaxSide)) &
                          dng_rect::OfSize(negative.DefaultFinalHeight(), negative.DefaultFinalWidth());
  if (bounds.PixelCount() <= pixels) return bounds;
  // The long side of a shape with this area: 6,000,000 pixels at an aspect of 1.5 give the root of
  // 9,000,000, so 3000 by 2000.
  return SizeOfShape(aspect,
                     TruncateTo<uint32_t>(std::sqrt(static_cast<double>(pixels) * std::max(aspect, 1 / aspect))));
}

bool IsUnscaled(const dng_negative& negative) {
  return negative.RawToFullScaleH() == 1 && negative.RawToFullScaleV() == 1;
}

// Tells ConvertToProxy that it can keep the raw data. Floating point needs only 16-bit depth;
// integers must be 8-bit, without a colour filter array, cropped exactly and still have their JPEG
// data.
bool IsProxyAlready(const dng_negative& negative, uint32_t side, uint64_t pixels) {
  const dng_image& raw = negative.RawImage();
  const dng_image* mask = negative.RawTransparencyMask();
  const dng_mosaic_info* mosaic = negative.GetMosaicInfo();
  const bool fits = std::max(raw.Width(), raw.Height()) <= side && raw.Bounds().PixelCount() <= pixels;
  if (!fits || !IsUnscaled(negative) || (mask && mask->GetPixelType() != PixelType::kUint8)) return false;
  if (raw.GetPixelType() == PixelType::kFloat) return negative.RawFloatBitDepth() == 16;
  return raw.GetPixelType() == PixelType::kUint8 && raw.Bounds() == negative.DefaultCropArea() &&
         !(mosaic && mosaic->IsColorFilterArray()) && negative.RawJPEGImage();
}

}  // namespace

// Gives each plane its own curve and appends the opcode that undoes it, so `opcodes` must be
// stored with the image. Only 16-bit sources are encoded; for others it returns null and leaves
// `blackCodes` untouched.
std::unique_ptr<dng_image> dng_negative::EncodeRawProxy(dng_host& host, const dng_image& source,
                                                        dng_opcode_list& opcodes,
                                                        std::span<double, kMaxSamplesPerPixel> blackCodes) const {
  if (source.GetPixelType() != PixelType::kUint16) return nullptr;
  Require(source.Planes() <= blackCodes.size());
  std::ranges::fill(blackCodes, 0);

  auto encoded = host.Make_dng_image(source.Bounds(), source.Planes(), PixelType::kUint8);
  for (uint32_t plane = 0; plane < source.Planes(); ++plane) {
    const dng_gamma_encode_proxy curve(*this, source, plane);
    EncodePlane(host, source, *encoded, plane, curve.Table());
    blackCodes[plane] = curve.BlackCode();
    opcodes.Append(
        std::make_unique<dng_opcode_MapPolynomial>(dng_area_spec{source.Bounds(), plane}, curve.DecodingPolynomial()));
  }
  return encoded;
}

void dng_negative::DropRawData() {
  fRawImage.reset();
  fRawImageBlackLevel = 0;
  fRawJPEGImage.reset();
  fRawFloatBitDepth = 0;
  fLinearizationInfo.reset();
  fMosaicInfo.reset();
  // EncodeRawProxy appends to the second list later, and old opcodes there would be applied along
  // with the new ones.
  for (dng_opcode_list* list : {&fOpcodeList1, &fOpcodeList2, &fOpcodeList3}) list->Clear();
  AdjustProfileForStage3();
  ClearRawImageDigests();
}

void dng_negative::ReduceStage3(dng_host& host, uint32_t side, uint64_t pixels) {
  const dng_rect crop = DefaultCropArea();
  if (crop != fStage3Image->Bounds()) {
    fStage3Image->Trim(crop);
    // The mask is trimmed together with the image, or the two would no longer line up.
    if (fTransparencyMask) fTransparencyMask->Trim(crop);
    // The image now begins at the crop's corner.
    SetDefaultCropOrigin(0, 0);
  }

  const dng_rect bounds = ProxyBounds(*this, side, pixels);
  // Pixels that are more than one percent off square are resampled too, even if their number need
  // not shrink.
  const bool resamples = bounds.PixelCount() < crop.PixelCount() || std::abs(PixelAspectRatio() - 1) > 0.01;
  if (resamples) {
    auto reduced = host.Make_dng_image(bounds, fStage3Image->Planes(), fStage3Image->GetPixelType());
    host.ResampleImage(*fStage3Image, *reduced);
    fStage3Image = std::move(reduced);
  }
  // If the pixels were not resampled and had no scale, the sizes and scales still hold.
  if (!resamples && IsUnscaled(*this)) return;
  SetDefaultCropSize(fStage3Image->Width(), fStage3Image->Height());
  SetDefaultScale({1, 1}, {1, 1});
  SetBestQualityScale({1, 1});
  SetRawToFullScale(1, 1);
}

void dng_negative::EncodeStage3AsRaw(dng_host& host, dng_image_writer& writer) {
  // Floating point images are only limited to half floats; they get no curve, opcodes or JPEG
  // data.
  if (fStage3Image->GetPixelType() == PixelType::kFloat) {
    fRawImage = MakeImageLike(host, *fStage3Image);
    fRawFloatBitDepth = 16;
    LimitFloatBitDepth(host, *fStage3Image, *fRawImage, fRawFloatBitDepth, kHalfFloatWhiteLevel);
    SetWhiteLevel(kHalfFloatWhiteLevel);
    return;
  }

  std::array<double, kMaxSamplesPerPixel> blackCodes;
  fRawImage = EncodeRawProxy(host, *fStage3Image, fOpcodeList2, blackCodes);
  // Null means that the stage 3 image is not 16-bit; there is then no raw image to set levels for.
  if (!fRawImage) return;
  SetWhiteLevel(UINT8_MAX);
  // Sets the black that linearisation subtracts, on which DecodingPolynomial counts.
  for (uint32_t plane = 0; plane < fRawImage->Planes(); ++plane)
    SetBlackLevel(blackCodes[plane], static_cast<int32_t>(plane));
  if (host.SaveDNGVersion() < kDNGVersion1_4) return;

  auto jpeg = std::make_unique<dng_jpeg_image>();
  jpeg->Encode(host, *this, writer, *fRawImage);
  fRawJPEGImage = std::move(jpeg);
}

void dng_negative::ConvertToProxy(dng_host& host, dng_image_writer& writer, uint32_t proxySize, uint64_t proxyCount) {
  Require(fStage3Image != nullptr, "No stage 3 image");
  const uint32_t side = proxySize != 0 ? proxySize : kUnlimitedSide;
  // If only a side is given, the pixel limit is its square and restricts nothing further: 1024
  // allows 1,048,576 pixels.
  const uint64_t pixels = proxyCount != 0 ? proxyCount : Square<uint64_t>(side);

  // A reduced file cannot stand in for the camera's, so it need not carry the camera's secrets.
  if (side < kUnlimitedSide || pixels < Square<uint64_t>(kUnlimitedSide)) {
    fMetadata.SetMakerNote(nullptr);
    fMetadata.SetMakerNoteSafety(false);
    fDNGPrivateData.reset();
  }
  // Comes after the metadata is stripped, so this also happens to a negative that is a proxy
  // already.
  if (IsProxyAlready(*this, side, pixels)) return;

  // The order matters: the old raw data goes first, because the encoding refills the same members,
  // and the reduction precedes the encoding, which copies stage 3 at its final size.
  DropRawData();
  ReduceStage3(host, side, pixels);
  EncodeStage3AsRaw(host, writer);
  if (fTransparencyMask) {
    // Follows ReduceStage3, so that the mask takes the final size. The raw mask is a separate copy
    // of it.
    ResizeTransparencyToStage3(host, /*convertTo8Bit=*/true);
    fRawTransparencyMask = fTransparencyMask->Clone();
    fRawTransparencyMaskBitDepth = 0;
  }
  // Last, when the new raw image and mask are in place.
  RecomputeRawDataUniqueID(host);
}
