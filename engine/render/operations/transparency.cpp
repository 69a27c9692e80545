/*
 * Splits an image with a trailing alpha plane into alpha and colour, undoing the compositing over
 * a matte. Float images are divided by alpha into a new image and then defringed in place. Integer
 * images take three passes: the division is written back into the input, defringing makes filled
 * colours from it, and a blend joins the two where alpha is low. Both integer stages share one
 * `Compositing`, and their shares add up only if its minimum alpha is the same in both.
 */
#include "render/operations/transparency.h"

#include <algorithm>
#include <array>

#include "foundation/core/scalar.h"
#include "foundation/host/host.h"
#include "foundation/image/image.h"
#include "foundation/math/matrix.h"
#include "render/operations/defringe.h"
#include "render/pipe/image_stages.h"
#include "render/pipe/pipe.h"

namespace {

// The limit that the defringe map gets for float images, where the integer path passes its minimum
// alpha.
constexpr float kLeastFloatAlpha = 0x1p-16f;

/// How an integer image was composited, in 16-bit levels.
struct Compositing {
  std::array<uint16_t, kMaxColorPlanes> fMatte{};
  /// Dividing by less would leave the colour with fewer than 16 levels.
  uint32_t fMinimumAlpha = 0;
};

Compositing DescribeCompositing(uint32_t bitDepth, Matte matte) {
  // The shift gives 4096 for 8 bits, 1024 for 10, and 256 for 12 and above. At 8 bits, 4096 is a
  // sixteenth of full alpha, which leaves about 16 of the 256 levels.
  Compositing compositing{.fMinimumAlpha = 16u << (16 - Clamp(bitDepth, 8, 12))};
  // An 8-bit level widens to 16 bits by a factor of 257, so the middle level 128 becomes 32896
  // there, not 32768.
  const uint16_t neutral = bitDepth == 8 ? 128 * 257 : 32768;
  if (matte == Matte::kWhite) compositing.fMatte.fill(UINT16_MAX);
  if (matte == Matte::kLabWhite) compositing.fMatte = {UINT16_MAX, neutral, neutral, 0};
  return compositing;
}

/// base + (level - matte) * numerator / denominator, with halves rounded away from the matte.
uint16_t AddScaledDifference(uint16_t base, uint32_t level, uint32_t matte, uint32_t numerator, uint32_t denominator) {
  const uint32_t distance = level >= matte ? level - matte : matte - level;
  // The product fits 32 bits as long as all inputs are 16-bit levels: 65535 * 65535 + 32767 is
  // 4,294,868,992, just below the limit. The result is widened to a signed type because it may be
  // negated. Over black, level 16384 with numerator 65535 and denominator 32768 gives 32768.
  const int64_t scaled = (distance * numerator + denominator / 2) / denominator;
  return SaturateTo<uint16_t>(base + (level >= matte ? scaled : -scaled));
}

/// Recovers the colour where the alpha reaches the minimum, and below it the share alpha / minimum of that colour.
class zv_stage_DivideAlpha16 final : public zv_pipe_stage {
 public:
  zv_stage_DivideAlpha16(uint32_t colors, const Compositing& compositing)
      : zv_pipe_stage({.fPlanes = colors + 1, .fSupports16 = Samples16::kUnsigned}), fCompositing(compositing) {}

  void Process16InPlace(zv_pipe_worker&, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
    const StackView<uint16_t> planes = buffer.Unsigned(area);
    // The last plane is the alpha; the loop stops before it, so it passes through unchanged for
    // the later blend.
    for (uint32_t plane = 0; plane + 1 < fPlanes; ++plane) {
      const auto divide = [matte = fCompositing.fMatte[plane], least = fCompositing.fMinimumAlpha](uint16_t& level,
                                                                                                   uint32_t alpha) {
        if (alpha == 0 || alpha == UINT16_MAX) return;
        // At 8 bits the minimum is 4096. A level of 512 over black with alpha 1024 is divided by
        // 4096 instead of 1024 and becomes 8192, a quarter of the full colour of about 32768.
        level = AddScaledDifference(matte, level, matte, UINT16_MAX, std::max(alpha, least));
      };
      ForEachPixel(SizeOf(area), divide, planes[plane], planes[fPlanes - 1]);
    }
  }

 private:
  Compositing fCompositing;
};

/// Fills up that share with the nearest solid colour. Its input is the filled colours, the divided ones and the alpha.
class zv_stage_BlendDefringed final : public zv_pipe_stage {
 public:
  zv_stage_BlendDefringed(uint32_t colors, const Compositing& compositing)
      : zv_pipe_stage({.fPlanes = colors, .fSupports16 = Samples16::kUnsigned}), fCompositing(compositing) {}

  void Process16InPlace(zv_pipe_worker&, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
    const StackView<uint16_t> planes = buffer.Unsigned(area);
    for (uint32_t plane = 0; plane < fPlanes; ++plane) {
      const auto blend = [matte = fCompositing.fMatte[plane], least = fCompositing.fMinimumAlpha](
                             uint16_t& filled, uint16_t own, uint32_t alpha) {
        // Adds the missing share (least - alpha) / least of the filled colour's distance from the
        // matte. Continuing the example above, a filled colour of 32768 adds 24576 to the 8192 at
        // hand and restores 32768. At exactly the minimum nothing is added and the pixel's own
        // colour stands; at alpha 0 the filled colour stays whole.
        if (alpha > 0 && alpha <= least) filled = AddScaledDifference(own, filled, matte, least - alpha, least);
      };
      ForEachPixel(SizeOf(area), blend, planes[plane], planes[fPlanes + plane], planes[2 * fPlanes]);
    }
  }

 private:
  Compositing fCompositing;
};

// Declares the colour planes only, yet reads one more: the buffer holds the image as it was
// fetched, with the alpha right behind the colours. An alpha of 0, of 1 or more, or NaN divides by
// 1 and so leaves the colour as it is.
class zv_stage_DivideAlpha32 final : public zv_pipe_stage {
 public:
  explicit zv_stage_DivideAlpha32(uint32_t colors) : zv_pipe_stage({.fPlanes = colors, .fSupports32 = true}) {}

  void Process32InPlace(zv_pipe_worker&, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    const auto divide = [](float& x, float alpha) { x /= alpha > 0 && alpha < 1 ? alpha : 1.0f; };
    for (uint32_t plane = 0; plane < fPlanes; ++plane) {
      ForEachPixel(SizeOf(area), divide, buffer.Samples(area)[plane], buffer.Samples(area)[fPlanes]);
    }
  }
};

void RecoverFloatColors(dng_host& host, const dng_image& image, const dng_image& alpha, dng_image& colors) {
  zv_pipe pipe("DeMultiplyTransparency-DivideOutAlpha");
  AppendStage_GetImage(pipe, image);
  pipe.Append<zv_stage_DivideAlpha32>(colors.Planes());
  AppendStage_PutImage(pipe, colors);
  pipe.PrepareAndRun(host, image.Bounds(), BufferType::k32);

  Defringe(host, colors, colors, *MakeDefringeMap(host, alpha, kLeastFloatAlpha));
}

// Uses `image` as scratch space: after the first pass it holds divided colours beside the
// untouched alpha.
void RecoverIntegerColors(dng_host& host, dng_image& image, const dng_image& alpha, dng_image& colors,
                          const Compositing& compositing) {
  zv_pipe divide("DeMultiplyTransparency-DivideOutMask");
  AppendStage_GetImage(divide, image);
  divide.Append<zv_stage_DivideAlpha16>(colors.Planes(), compositing);
  AppendStage_PutImage(divide, image);
  divide.PrepareAndRun(host, image.Bounds());

  Defringe(host, image, colors, *MakeDefringeMap(host, alpha, static_cast<float>(compositing.fMinimumAlpha)));

  zv_pipe blend("DeMultiplyTransparency-BlendDefringed");
  // The order of the two images sets the plane layout that the blend stage indexes: the filled
  // colours first, then the divided ones, then the alpha.
  AppendStage_GetTwoImages(blend, colors, image);
  blend.Append<zv_stage_BlendDefringed>(colors.Planes(), compositing);
  AppendStage_PutImage(blend, colors);
  blend.PrepareAndRun(host, image.Bounds());
}

}  // namespace

std::unique_ptr<dng_image> DeMultiplyTransparency(dng_host& host, std::unique_ptr<dng_image>& image, uint32_t bitDepth,
                                                  Matte matte) {
  const uint32_t colorPlanes = image->Planes() - 1;
  // With a single plane the count is 0; with none the unsigned subtraction wraps to a huge number.
  // Both are refused here.
  RequireFormat(colorPlanes >= 1 && colorPlanes <= kMaxColorPlanes, "Unsupported channel count");

  auto alpha = host.Make_dng_image(image->Bounds(), 1, image->GetPixelType());
  alpha->CopyArea(*image, image->Bounds(), colorPlanes, 0, 1);
  auto colors = host.Make_dng_image(image->Bounds(), colorPlanes, image->GetPixelType());
  if (image->GetPixelType() == PixelType::kFloat) {
    RecoverFloatColors(host, *image, *alpha, *colors);
  } else {
    RecoverIntegerColors(host, *image, *alpha, *colors, DescribeCompositing(bitDepth, matte));
  }
  // Only now may the input go, as the passes above still read it.
  image = std::move(colors);
  return alpha;
}
