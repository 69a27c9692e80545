#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>

class dng_spline_solver;
class dng_string;

/// A curve through up to 16 points on a 0..255 grid; the identity when new.
class zv_tone_curve_channel {
 public:
  static constexpr uint32_t kMaxPoints = 16;
  static constexpr int32_t kMaxValue = 255;

  struct Point {
    int32_t fInput = 0;
    int32_t fOutput = 0;

    bool operator==(const Point&) const = default;
  };

  zv_tone_curve_channel() = default;
  zv_tone_curve_channel(std::initializer_list<Point> points);

  std::span<const Point> Points() const { return {fPoints.data(), fCount}; }

  /// Ignored once the channel is full.
  void Add(int32_t input, int32_t output);

  void SetNull() { *this = {}; }
  /// Without points the channel is invalid, which settings use for "not specified".
  void Clear();

  /// The two-point identity only, not a straight line through more points.
  bool IsNull() const { return *this == zv_tone_curve_channel(); }
  /// At least two points, all on the grid, with rising inputs.
  bool IsValid() const;

  /// Loads the points, scaled to 0..1, and solves. The channel must be valid.
  void ToSpline(dng_spline_solver& solver) const;

  /// Scales a valid channel's departure from the identity.
  void ApplyAmount(double amount);

  bool operator==(const zv_tone_curve_channel&) const = default;

 private:
  uint32_t fCount = 2;
  std::array<Point, kMaxPoints> fPoints = {{{0, 0}, {kMaxValue, kMaxValue}}};  ///< Zero from `fCount` on.
};

struct zv_tone_curve {
  enum Channel : uint32_t { kMaster, kRed, kGreen, kBlue, kChannelCount };

  /// Higher preset indices name the entries of the curve list.
  enum Preset : uint32_t { kLinear, kMediumContrast, kStrongContrast, kBuiltInPresetCount };

  std::array<zv_tone_curve_channel, kChannelCount> fChannels;

  static zv_tone_curve BuiltIn(Preset preset);
  static const char* BuiltInName(Preset preset);

  void SetNull() { *this = {}; }
  void SetDefault() { *this = BuiltIn(kMediumContrast); }
  void Clear();

  /// Of all four channels.
  bool IsNull() const;
  bool IsValid() const;

  void ChannelToCurve(dng_spline_solver& solver, uint32_t channel) const;

  /// `kBuiltInPresetCount` for a curve that is none of the built-in ones.
  Preset BuiltInIndex() const;

  // These three also consult the curve list, and are defined with it.

  void SetPresetCurve(uint32_t index);
  uint32_t PresetIndex(bool searchList) const;
  dng_string PresetName() const;

  bool operator==(const zv_tone_curve&) const = default;
};
