/*
 * Derives the sliders of the older processes from histograms of one analysis rendering. White and
 * black points come first, then exposure, shadows and recovery. The histograms are next put
 * through a ramp between those points to estimate brightness and fill light, and the resulting
 * curve decides how much contrast is still wanted. Each step uses what the ones before it found,
 * so their order matters.
 */
#include "stages/automatic/legacy_auto_tone.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>

#include "foundation/color/color_space.h"
#include "foundation/core/scalar.h"
#include "foundation/host/engine_host.h"
#include "negative/engine_negative.h"
#include "render/pipe/pipe.h"
#include "render/stages/color_space.h"
#include "settings/adjust/adjust_params.h"
#include "stages/automatic/analysis.h"
#include "stages/automatic/legacy_brightness.h"
#include "stages/statistics/histogram.h"
#include "stages/tone/curves.h"
#include "stages/tone/tone_stage_curve.h"

namespace {

using enum Setting;

/// The bin of 1.0, which no 16-bit level quite reaches.
constexpr uint32_t kWhiteBin = 32768;

using Histogram = std::vector<uint32_t>;

/// Luminance in 1024ths of red, green and blue, rounded.
uint32_t Luminance(uint32_t r, uint32_t g, uint32_t b) { return (319 * r + 641 * g + 64 * b + 512) / 1024; }

struct ColorHistograms {
  // One bin more than the white bin's number, so that index 32768 exists. The other three start as
  // copies of the first, which must therefore be declared before them.
  Histogram fLuminance = Histogram(kWhiteBin + 1), fRed = fLuminance, fGreen = fLuminance, fBlue = fLuminance;
  double fPixels = 0;
  double fStops = 0;  ///< The exposure that the counted levels have had.
  double fHeadroom = 0;
};

ColorHistograms FindColorHistograms(zv_host& host, const zv_negative& negative, const zv_adjust_params& adjust) {
  // A stop less leaves room for what the camera has recorded above white.
  constexpr double kStops = -1;
  zv_pipe pipe("FindColorHistograms");
  const zv_exposure_params exposure = AppendAnalysisStages(host, pipe, negative, adjust, kStops);
  AppendStage_ConvertColorSpace(pipe, dng_space_ProPhoto::Get(), dng_space_CorvaneRGB::Get(), GammaState::kLinear,
                                GammaState::kLinear);

  const dng_rect area = negative.LevelBounds(AnalysisLevel(negative));
  // The pixel count is that of the whole area the pipe runs over, so shares of it match what the
  // observer counts.
  ColorHistograms found{.fPixels = static_cast<double>(area.PixelCount()),
                        .fStops = kStops - exposure.fExposure,
                        .fHeadroom = exposure.fHeadroomValue};
  std::mutex mutex;
  AppendStage_Observer(pipe, 3, [&](StackView<const uint16_t> tile, AreaSize size) {
    // Held for the whole tile, as each pixel adds to histograms that the threads share.
    const std::lock_guard lock(mutex);
    for (uint32_t y = 0; y < size.fRows; ++y) {
      for (uint32_t x = 0; x < size.fCols; ++x) {
        // Halving takes 65535 to 32767. The luminance weights add up to 1024, so luminance stays
        // in range too.
        const uint32_t r = tile[0](y, x) / 2, g = tile[1](y, x) / 2, b = tile[2](y, x) / 2;
        ++found.fRed[r];
        ++found.fGreen[g];
        ++found.fBlue[b];
        ++found.fLuminance[Luminance(r, g, b)];
      }
    }
  });
  pipe.PrepareAndRun(host, area);
  return found;
}

/// How many bins are passed before so many pixels have been counted.
template <typename Iterator>
uint32_t BinsBefore(Iterator bin, double pixels) {
  uint32_t passed = 0;
  // The second condition keeps the iterator inside the histogram when there are fewer pixels than
  // asked for. With bins of 2, 3 and 10 and 4 pixels wanted, one bin is passed, because the second
  // brings the count to 5.
  for (double counted = *bin; counted < std::round(pixels) && passed < kWhiteBin; ++passed) counted += *++bin;
  return passed;
}

uint32_t WhiteBin(const ColorHistograms& histograms) {
  // The level that so large a share of the pixels exceed is to come out at no more than `target`.
  const auto limit = [&](const Histogram& histogram, double share, double target) {
    // Walking from the bright end, the bins passed are subtracted to get a level. If 1 % of the
    // pixels lie above bin 16384, a target of 0.75 asks for white at 21845.
    return RoundTo<uint32_t>((kWhiteBin - BinsBefore(histogram.rbegin(), share * histograms.fPixels)) / target);
  };
  // The largest limit wins, since a higher white point darkens the picture and so meets the others
  // as well. The lower bound of 1 keeps the logarithm and the ramp away from a white of 0.
  return Clamp(std::max({limit(histograms.fLuminance, 0.001, 0.9), limit(histograms.fLuminance, 0.01, 0.75),
                         limit(histograms.fRed, 0.02, 0.45), limit(histograms.fGreen, 0.02, 0.65),
                         limit(histograms.fBlue, 0.02, 0.75)}),
               1, kWhiteBin);
}

uint32_t BlackBin(const ColorHistograms& histograms, uint32_t whiteBin) {
  const auto limit = [&](const Histogram& histogram, double share) {
    return BinsBefore(histogram.begin(), share * histograms.fPixels);
  };
  // The smallest limit wins, so no histogram loses more than its share to black. The last term
  // keeps black at or below a sixteenth of white, such as 512 for a white bin of 8192.
  return std::min({limit(histograms.fLuminance, 0.001), limit(histograms.fRed, 0.01), limit(histograms.fGreen, 0.01),
                   limit(histograms.fBlue, 0.01), whiteBin / 16});
}

zv_level_counts ThroughRamp(const Histogram& histogram, const dng_1d_function& ramp) {
  zv_level_counts counts;
  // Empty bins are kept and the order runs from dark to bright, which the walks from either end in
  // the brightness estimate rely on.
  for (uint32_t bin = 0; bin <= kWhiteBin; ++bin) {
    counts.push_back({ramp.Evaluate(static_cast<double>(bin) / kWhiteBin), static_cast<double>(histogram[bin])});
  }
  return counts;
}

/// 0 for a picture of mid-tones, and 1 for one with enough toward the ends to need no contrast.
double ContrastShare(const ColorHistograms& histograms, const dng_1d_function& ramp, const zv_tone_stage_curve& curve,
                     bool detailed) {
  constexpr uint32_t kTop = 255;
  Histogram shown(kTop + 1);
  for (uint32_t bin = 0; bin <= kWhiteBin; ++bin) {
    // Shows the level as it would look on an 8-bit, gamma-encoded scale, after ramp and brightness
    // curve. The three channels share one histogram.
    const double level = EncodeGamma22(Clamp01(curve.Evaluate(ramp.Evaluate(static_cast<double>(bin) / kWhiteBin))));
    shown[RoundTo<uint32_t>(kTop * level)] += histograms.fRed[bin] + histograms.fGreen[bin] + histograms.fBlue[bin];
  }
  if (detailed) {
    shown = FlattenHistogramPeaks(shown, 7);
    // Leaves out the pixels that have ended up at pure black or white, so clipping does not pass
    // for contrast.
    shown.front() = shown.back() = 0;
  }

  double ends = 0, all = 0;
  for (uint32_t level = 0; level <= kTop; ++level) {
    // The weight is 1 at both ends and close to 0 in the middle.
    ends += shown[level] * (1 - std::sin(level * std::numbers::pi / kTop));
    all += shown[level];
  }
  // An even spread puts about 0.36 at the ends, which gives 0.85 in the detailed case and 1 in the
  // other. An empty histogram counts as 1, so no contrast is added for it.
  return all > 0 ? Clamp01((ends / all - 0.15) / (detailed ? 0.25 : 0.15)) : 1;
}

/// The tone curve with only brightness set. Fill light counts as half as much of it.
zv_tone_stage_curve BrightnessCurve(const zv_negative& negative, zv_process_version version,
                                    const zv_legacy_brightness& found) {
  zv_adjust_params adjust(negative.IsSceneReferred() ? DefaultsMode::kRaw : DefaultsMode::kRendered);
  adjust.fProcessVersion = version;
  adjust.ActiveToneCurve().SetNull();
  // 50 units make a stop, so 1 stop with a fill of 1 gives 75.
  adjust[kBrightness] = RoundTo<int32_t>(50 * (found.fStops + found.fFill / 2));
  // Contrast is what the caller is about to choose, so the curve must not contain any yet.
  adjust[kContrast] = 0;
  return MakeToneStageCurve(adjust, zv_exposure_params(0, found.fStops, version), &negative);
}

}  // namespace

void ComputeLegacyAutoTone(zv_host& host, const zv_negative& negative, zv_adjust_params& adjust, bool detailed) {
  const auto set = [&](Setting id, double value) {
    adjust[id] = Clamp(RoundTo<int32_t>(value), SettingMinimum(id), SettingMaximum(id));
  };
  // Reads the adjustments as they came in, so it has to run before any slider is set.
  const ColorHistograms histograms = FindColorHistograms(host, negative, adjust);
  const uint32_t whiteBin = WhiteBin(histograms);
  const double white = static_cast<double>(whiteBin) / kWhiteBin;
  const double black = static_cast<double>(BlackBin(histograms, whiteBin)) / kWhiteBin;

  // Darkening that the negative does by itself is left to it, and made up for by brightness.
  const double needed = histograms.fStops - std::log2(white);
  const double baseline = negative.TotalBaselineExposure(adjust.fCameraProfile) - std::log2(negative.Stage3Gain());
  // Above 0 if both the negative and the picture call for darkening, and then the smaller of the
  // two. With -0.5 from the negative and -1 needed, 0.5 is made up for, exposure becomes -1 and
  // brightness gains 0.5.
  const double madeUp = std::max(std::min(-baseline, -needed), 0.0);
  // Stored in hundredths of a stop, in steps of 5: 1.23 stops become 125.
  const double stops = Clamp(needed - baseline - madeUp, -4, 4);
  set(kExposure, 5 * std::round(20 * stops));
  set(kShadows, black / (negative.ShadowScale() * negative.Stage3Gain() * 0.001 * std::exp2(histograms.fStops)));
  set(kHighlightRecovery, 100 * histograms.fHeadroom);

  const dng_function_exposure_ramp ramp(white, black, black);
  const zv_level_counts luminance = ThroughRamp(histograms.fLuminance, ramp);
  zv_legacy_brightness found{.fStops = RoughLegacyBrightness(luminance)};
  if (detailed) {
    found =
        LegacyBrightnessAndFill(ThroughRamp(histograms.fRed, ramp), ThroughRamp(histograms.fGreen, ramp), luminance);
    // Gives back a quarter of any darkening by exposure: at -2 stops, brightness gains half a
    // stop.
    found.fStops -= std::min(stops, 0.0) / 4;
  }

  // A finished picture has had a stop of brightness and 25 of contrast already.
  const double given = negative.IsOutputReferred() ? std::min(found.fStops, 1.0) : 0;
  set(kBrightness, std::round(50 * (found.fStops + madeUp)) - std::round(50 * std::max(given, 0.0)));
  set(kFillLight, 25 * found.fFill);
  // The curve below starts from the defaults of a finished picture, so just the remainder may go
  // into it. Of 1.6 stops found, 1 counts as given and 0.6 is left.
  found.fStops -= given;
  // A share of 0.4 leads to a contrast of 30, or 5 for a finished picture.
  const double share =
      ContrastShare(histograms, ramp, BrightnessCurve(negative, adjust.fProcessVersion, found), detailed);
  set(kContrast, std::round(50 - 50 * share) - (negative.IsOutputReferred() ? 25 : 0));
}
