/*
 * Tone curves are kept as points on a 0..255 grid and become smooth functions only when a spline
 * solver loads them. A curve joins a master channel with three colour channels, and its tests for
 * null and valid ask each channel in turn. Equality compares the stored points, which is how a
 * curve is matched with the built-in presets.
 */
#include "settings/adjust/tone_curve.h"

#include <algorithm>

#include "foundation/core/errors.h"
#include "foundation/core/scalar.h"
#include "foundation/math/spline.h"
#include "settings/text/enum_names.h"

zv_tone_curve_channel::zv_tone_curve_channel(std::initializer_list<Point> points) {
  // A new channel starts as the two-point identity, so it is emptied before the listed points are
  // appended.
  Clear();
  for (const Point& point : points) Add(point.fInput, point.fOutput);
}

void zv_tone_curve_channel::Add(int32_t input, int32_t output) {
  if (fCount < kMaxPoints) fPoints[fCount++] = {input, output};
}

void zv_tone_curve_channel::Clear() {
  fCount = 0;
  // Equality compares the whole array, so leftovers beyond `fCount` would make equal channels
  // differ.
  fPoints = {};
}

bool zv_tone_curve_channel::IsValid() const {
  // Starting at -1 admits input 0 but no negative one; repeated inputs fail as well.
  int32_t previous = -1;
  for (const auto [input, output] : Points()) {
    if (input <= previous || input > kMaxValue || output < 0 || output > kMaxValue) return false;
    previous = input;
  }
  return fCount >= 2;
}

void zv_tone_curve_channel::ToSpline(dng_spline_solver& solver) const {
  constexpr double kScale = 1.0 / kMaxValue;
  solver.Reset();
  for (const auto [input, output] : Points()) solver.Add(input * kScale, output * kScale);
  solver.Solve();
}

void zv_tone_curve_channel::ApplyAmount(double amount) {
  if (!IsValid()) return;
  for (auto& [input, output] : std::span(fPoints).first(fCount)) {
    // At amount 0.5 the point (64, 56) becomes (64, 60). Inputs stay put, so the channel remains
    // valid.
    output = Clamp(RoundTo<int32_t>(Lerp<double>(input, output, amount)), 0, kMaxValue);
  }
}

zv_tone_curve zv_tone_curve::BuiltIn(Preset preset) {
  zv_tone_curve curve;
  if (preset == kMediumContrast)
    curve.fChannels[kMaster] = {{0, 0}, {32, 22}, {64, 56}, {128, 128}, {192, 196}, {255, 255}};
  if (preset == kStrongContrast)
    curve.fChannels[kMaster] = {{0, 0}, {32, 16}, {64, 50}, {128, 128}, {192, 202}, {255, 255}};
  return curve;
}

const char* zv_tone_curve::BuiltInName(Preset preset) {
  constexpr const char* kNames[] = {"Linear", "Medium Contrast", "Strong Contrast"};
  return NameOfEnum(kNames, preset);
}

void zv_tone_curve::Clear() {
  for (zv_tone_curve_channel& channel : fChannels) channel.Clear();
}

bool zv_tone_curve::IsNull() const { return std::ranges::all_of(fChannels, &zv_tone_curve_channel::IsNull); }
bool zv_tone_curve::IsValid() const { return std::ranges::all_of(fChannels, &zv_tone_curve_channel::IsValid); }

void zv_tone_curve::ChannelToCurve(dng_spline_solver& solver, uint32_t channel) const {
  Require(channel < kChannelCount, "Bad channel in zv_tone_curve::ChannelToCurve");
  fChannels[channel].ToSpline(solver);
}

zv_tone_curve::Preset zv_tone_curve::BuiltInIndex() const {
  for (const Preset preset : {kLinear, kMediumContrast, kStrongContrast}) {
    if (*this == BuiltIn(preset)) return preset;
  }
  // A change in one colour channel is enough to end up here.
  return kBuiltInPresetCount;
}
