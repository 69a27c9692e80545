/*
 * Scales three camera planes by factors taken from a neutral and blends their highlights, or runs
 * the same steps backwards. The constructor ranks the planes by multiplier once, and the pixel
 * code then addresses them by rank, not by plane number. Both directions derive their thresholds
 * from the same multipliers, so a removing stage needs the neutral and options of the stage it
 * undoes.
 */
#include "stages/camera/white_balance.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "foundation/math/matrix.h"
#include "render/pipe/pipe.h"

namespace {

/// From some level on, a balanced channel moves toward a brighter target, and meets it where it clips.
struct HighlightBlend {
  HighlightBlend(float start, float clipLevel)
      : fStart(start), fGain(start < clipLevel ? 1 / (clipLevel - start) : 0) {}

  float Apply(float x, float target) const {
    return x + std::max(x - fStart, 0.0f) * fGain * std::max(target - x, 0.0f);
  }

  /// The blend is a quadratic in x; a root outside the range in which it acts means that it did not.
  float Undo(float y, float target) const {
    // Expanding Apply gives gain * x^2 - b * x + c = 0. This form of the smaller root also holds
    // for a gain of 0, where x comes out as y. With start 1, clip level 2 and target 2, 1.5 blends
    // to 1.75; back from there, b is 4, c is 3.75, the discriminant is 1, and x = 7.5 / 5 = 1.5.
    const float b = (target + fStart) * fGain + 1;
    const float c = fGain * fStart * target + y;
    const float discriminant = b * b - 4 * fGain * c;
    const float x = 2 * c / (b + std::sqrt(std::max(discriminant, 0.0f)));
    return ((discriminant >= 0) & (x > fStart) & (x < target)) ? x : y;
  }

  float fStart;
  float fGain;
};

class zv_stage_white_balance_3 final : public zv_pipe_stage {
 public:
  zv_stage_white_balance_3(const dng_vector& neutral, const zv_white_balance_options& options)
      : zv_pipe_stage({.fPlanes = 3, .fSupports32 = true}), fOptions(options) {
    Require(neutral.Count() == 3, "Bad neutral component count");
    Require(neutral.MinEntry() > 0, "Bad neutral component value");
    std::stable_sort(fOrder.begin(), fOrder.end(), [&](uint32_t a, uint32_t b) { return neutral[a] < neutral[b]; });

    // A neutral of (0.5, 1, 0.8) ranks the planes 0, 2, 1. Their multipliers are 2, 1.25, 1
    // upward, and 1, 0.625, 0.5 downward.
    const auto multiplier = [&](size_t k) { return static_cast<float>(neutral.MaxEntry() / neutral[fOrder[k]]); };
    for (size_t k = 0; k < 3; ++k) fMultipliers[k] = options.fUpward ? multiplier(k) : multiplier(k) / multiplier(0);
  }

  void Process32InPlace(zv_pipe_worker&, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    const auto black = static_cast<float>(fOptions.fBlackLevel);
    const std::array<float, 3> gains = fOptions.fBalanced ? std::array{1.0f, 1.0f, 1.0f} : fMultipliers;
    const StackView<float> image = buffer.Samples(area);
    const auto run = [&](std::array<float, 3> before, auto blend, std::array<float, 3> after) {
      for (float& factor : before) factor /= 1 - black;
      for (float& factor : after) factor *= 1 - black;
      const auto visit = [=](float& first, float& second, float& third) {
        float e = (first - black) * before[0], f = (second - black) * before[1], g = (third - black) * before[2];
        blend(e, f, g);
        first = e * after[0] + black, second = f * after[1] + black, third = g * after[2] + black;
      };
      ForEachPixel(SizeOf(area), visit, image[fOrder[0]], image[fOrder[1]], image[fOrder[2]]);
    };

    // The lower of the first two channels follows the higher, and the third follows their mean.
    const HighlightBlend first = Blend(0), second = Blend(1), third = Blend(2);
    const auto apply = [=](float& e, float& f, float& g) {
      const float blendedE = first.Apply(e, f);
      f = second.Apply(f, e);
      e = blendedE;
      g = third.Apply(g, (e + f) / 2);
    };
    const auto undo = [=](float& e, float& f, float& g) {
      // The third plane was blended last, toward the mean of the blended pair, so it is restored
      // while the pair still holds those values. If the second then changes, the first was its
      // target and had not moved.
      g = third.Undo(g, (e + f) / 2);
      const float plainF = second.Undo(f, e);
      e = plainF == f ? first.Undo(e, f) : e;
      f = plainF;
    };
    if (fOptions.fRemove) {
      run({1, 1, 1}, undo, {1 / gains[0], 1 / gains[1], 1 / gains[2]});
    } else {
      run(gains, apply, {1, 1, 1});
    }
  }

 private:
  // A full sample times its multiplier is the clip level, and the blend starts at fMultipliers[0]
  // / 4 of that. A largest multiplier of 4 or more leaves a gain of 0, hence no blend.
  HighlightBlend Blend(size_t k) const { return {fMultipliers[k] * fMultipliers[0] / 4, fMultipliers[k]}; }

  zv_white_balance_options fOptions;
  /// The planes by falling multiplier; the multipliers are in that order too.
  std::array<uint32_t, 3> fOrder = {0, 1, 2};
  std::array<float, 3> fMultipliers;
};

}  // namespace

void AppendStage_WhiteBalance3(zv_pipe& pipe, const dng_vector& neutral, const zv_white_balance_options& options) {
  pipe.Append<zv_stage_white_balance_3>(neutral, options);
}
