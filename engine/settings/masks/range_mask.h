#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "foundation/core/fingerprint.h"
#include "foundation/math/function_1d.h"

/// A ball of colours, in the units of the range-mask map.
struct zv_range_mask_component {
  float fL = 0;
  float fA = 0;
  float fB = 0;
  float fRadius = 0;

  bool operator==(const zv_range_mask_component&) const = default;
};

/// The colour sampled at a point, or the range of colours sampled over an area.
struct zv_range_mask_model {
  enum class Kind { kPoint, kArea };

  static constexpr size_t kComponentCount = 5;

  Kind fKind = Kind::kPoint;

  /// Where it was sampled. Neither compared nor digested.
  float fX = 0;
  float fY = 0;

  /// Equally spaced in rising lightness. A point holds its colour five times, with radius 0.
  std::array<zv_range_mask_component, kComponentCount> fComponents{};

  static zv_range_mask_model Point(float x, float y, float lightness, float a, float b);

  void AddToDigest(dng_md5_printer& printer) const;

  bool operator==(const zv_range_mask_model& other) const {
    return fKind == other.fKind && fComponents == other.fComponents;
  }
};

/// `kReserved` is read and written, but has no effect.
enum class RangeMaskType : int32_t { kNone, kColor, kLuminance, kReserved };

/// Which statistics normalise the map.
enum class RangeMaskVersion : int32_t { kImageStatistics = 1, kStoredStatistics = 2 };

/// Narrows a local correction to a range of colour or lightness. Every number runs from 0 to 1.
struct zv_range_mask {
  static constexpr size_t kMaxModels = 5;

  RangeMaskVersion fVersion = RangeMaskVersion::kStoredStatistics;  ///< Neither compared nor digested.
  RangeMaskType fType = RangeMaskType::kNone;
  float fColorAmount = 0.5f;
  float fLumMin = 0;
  float fLumMax = 1;
  float fLumFeather = 0.5f;
  std::vector<zv_range_mask_model> fModels;

  bool IsNeutral() const;
  dng_fingerprint Digest() const;

  bool operator==(const zv_range_mask& other) const;
};

/// The statistics of a picture that normalise its range-mask map.
struct zv_range_mask_map_info {
  using Triple = std::array<float, 3>;

  Triple fRGBMin{};
  Triple fRGBMax{};
  Triple fLabMin{};
  Triple fLabMax{};
  dng_piecewise_linear fLightnessCurve;  ///< Not stored; built again when it is needed.

  bool IsValid() const;
  bool HasCurve() const { return fLightnessCurve.X().size() >= 2; }
};
