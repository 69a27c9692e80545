/*
 * Builds a chain of ever smaller raw previews from one pyramid level of a negative and appends
 * them to a preview list. Working copies of the colour and of the optional transparency are cut to
 * the level's bounds first, then shrunk in place size by size, so the negative itself stays as it
 * was. Each pass picks a size, may skip it, resamples the copies and wraps them as previews, which
 * makes the falling order of sizes essential.
 */
#include "render/operations/raw_previews.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "foundation/core/scalar.h"
#include "foundation/core/version.h"
#include "foundation/host/host.h"
#include "foundation/image/float_depth.h"
#include "negative/engine_negative.h"
#include "negative/writer/preview.h"
#include "render/resample/resize.h"

namespace {

constexpr int32_t kFastestDeflate = 1;

// `less_equal` finds a neighbour that fails to fall, so {2048, 2048} is refused. Once the order
// holds, testing the first and last entries bounds all of them.
bool AreUsable(std::span<const uint32_t> sizes) {
  return !sizes.empty() && sizes.front() <= 8192 && sizes.back() >= 128 &&
         std::adjacent_find(sizes.begin(), sizes.end(), std::less_equal()) == sizes.end();
}

std::unique_ptr<dng_image> Trimmed(const dng_image* image, const dng_rect& area) {
  if (!image) return nullptr;
  auto copy = image->Clone();
  copy->Trim(area);
  return copy;
}

/// In square pixels. A short side that comes close to the source's takes that, which may spare a resampling.
dng_point PreviewSize(const zv_negative& negative, dng_point source, uint32_t longSide) {
  // The long side exceeds neither the final rendering nor the source. With aspect 1.5, a long side
  // of 2048 gives 2048 / 1.5 = 1365 rows; if the source has 1367 rows, the difference of 2 selects
  // 1367.
  const uint32_t finalSide = std::max(negative.DefaultFinalWidth(), negative.DefaultFinalHeight());
  const auto side = std::min(SaturateTo<int32_t>(std::min(longSide, finalSide)), std::max(source.v, source.h));
  const auto shortSide = [](double exact, int32_t ofSource) {
    const int32_t rounded = std::max(RoundTo<int32_t>(exact), 1);
    return std::abs(rounded - ofSource) <= 2 ? ofSource : rounded;
  };
  const double aspect = negative.DefaultCropAspectRatio();
  return aspect >= 1 ? dng_point(shortSide(side / aspect, source.v), side)
                     : dng_point(side, shortSide(side * aspect, source.h));
}

void Convert(dng_host& host, std::unique_ptr<dng_image>& image, dng_point size, PixelType pixelType) {
  if (image->Size() == size && image->GetPixelType() == pixelType) return;
  auto converted = host.Make_dng_image(dng_rect(size), image->Planes(), pixelType);
  ResampleImage(host, *image, *converted);
  image = std::move(converted);
}

std::unique_ptr<dng_preview> MakeRawPreview(dng_host& host, const zv_negative& negative, const dng_image& source) {
  auto preview = std::make_unique<dng_raw_preview>();
  if (source.GetPixelType() == PixelType::kFloat) {
    constexpr float kStoredWhite = 32768;
    preview->fImage = host.Make_dng_image(source.Bounds(), source.Planes(), PixelType::kFloat);
    LimitFloatBitDepth(host, source, *preview->fImage, 32, kStoredWhite);
    preview->fCompressionQuality = kFastestDeflate;
  } else {
    dng_opcode_list decoding(2);
    // Must precede `Spool`: the list and the black level are handed over to be filled in along
    // with the encoding.
    preview->fImage = negative.EncodeRawProxy(host, source, decoding, preview->fBlackLevel);
    preview->fOpcodeList2Data = decoding.Spool(host);
    preview->fCompressionQuality = negative.IsOutputReferred() ? 8 : 9;
  }
  preview->fInfo.fApplicationName.Set(kEngineName);
  preview->fInfo.fApplicationVersion.Set(EngineVersion());
  preview->fInfo.fRawToPreviewGain = negative.Stage3Gain();
  preview->fInfo.fCacheVersion = negative.Facts().fPreviewCacheVersion;
  return preview;
}

}  // namespace

void BuildRawPreviews(dng_host& host, const zv_negative& negative, dng_preview_list& previews,
                      std::span<const uint32_t> sizes) {
  if (!AreUsable(sizes)) sizes = kRawPreviewSizes;
  const uint32_t level = negative.LevelCountAtLeast(sizes.front());
  const dng_rect area = negative.LevelBounds(level);
  // Only full size has an unflattened form, and it is preferred there.
  const dng_image* unflattened = level == 0 ? negative.UnflattenedStage3Image() : nullptr;
  auto source = Trimmed(unflattened ? unflattened : negative.LevelImage(level), area);
  auto mask = Trimmed(negative.LevelTransparencyMask(level), area);
  Require(source != nullptr, "The negative has no pixels");

  // Each is made from the one before.
  for (const uint32_t longSide : sizes) {
    const dng_point size = PreviewSize(negative, source->Size(), longSide);
    const bool nearlyFullSize = dng_rect(size).PixelCount() > 2 * negative.LevelBounds(0).PixelCount() / 3;
    // Skipping leaves `source` unreduced, so the next size starts from it. For a 2400 x 1600
    // negative the limit is 2,560,000 pixels, which 2048 x 1365 exceeds.
    if (nearlyFullSize && negative.RawJPEGImage()) continue;
    // A small source caps several sizes alike: with a long side of 400, both 2048 and 512 come out
    // as 400, and only the first is kept.
    if (size == source->Size() && longSide != sizes.front()) continue;

    Convert(host, source, size, source->GetPixelType());
    previews.Append(MakeRawPreview(host, negative, *source));
    if (!mask) continue;

    Convert(host, mask, size, PixelType::kUint8);
    auto transparency = std::make_unique<dng_mask_preview>();
    // A clone, because `mask` is still needed as the source of the next smaller one.
    transparency->fImage = mask->Clone();
    transparency->fCompressionQuality = kFastestDeflate;
    previews.Append(std::move(transparency));
  }
}
