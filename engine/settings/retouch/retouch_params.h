#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "foundation/core/point.h"
#include "foundation/text/string.h"
#include "settings/masks/mask_ref.h"

enum class SpotSourceState : int32_t { kInvalid, kAutoComputed, kSetExplicitly };
enum class SpotType : int32_t { kClone, kHeal };
enum class HealMethod : int32_t { kPoisson, kGaussian };

/// The stored texts, which are matched exactly.
const char* SpotSourceStateName(SpotSourceState state);
const char* SpotTypeName(SpotType type);
const char* HealMethodName(HealMethod method);
std::optional<SpotSourceState> SpotSourceStateFromName(std::string_view name);
std::optional<SpotType> SpotTypeFromName(std::string_view name);
std::optional<HealMethod> HealMethodFromName(std::string_view name);

/// One clone or heal spot. Positions are fractions of the picture, the radius a fraction of its longer side.
struct zv_retouch_area {
  static constexpr double kMaxRadius = 0.15;
  static constexpr double kCloneFeather = 0.75;

  zv_mask_list fMasks;  ///< The first decides the centre, the radius and whether the spot is a circle.
  SpotSourceState fSourceState = SpotSourceState::kInvalid;
  dng_point_real64 fSource{-1, -1};
  SpotType fSpotType;
  HealMethod fMethod;
  uint32_t fHealVersion = 2;
  double fOpacity = 1;
  double fFeather;
  int32_t fSeed = 1;  ///< Of the automatic search for a source. Neither compared nor digested.

  zv_retouch_area(dng_point_real64 center, double radius, SpotType type, HealMethod method);

  /// Of an ellipse, or of a stroke's first dab; else (-1, -1).
  dng_point_real64 Center() const;
  /// -1 unless the first mask is an ellipse.
  double Radius() const;
  bool IsCircle() const;
  bool HasSource() const { return fSourceState != SpotSourceState::kInvalid; }

  /// The masks moved to the source; none without one.
  zv_mask_list SourceMasks() const;

  /// Limits a circular spot and rounds it to the six decimals with which it is stored.
  void Normalize();

  /// The "RetouchInfo" line, which holds a circle's geometry, source, type and opacity only.
  dng_string Format() const;
  static std::optional<zv_retouch_area> Parse(std::string_view line);

  bool operator==(const zv_retouch_area& other) const;
};

/// The spots, in the order in which they are applied. An index beyond them raises.
class zv_retouch_params {
 public:
  /// Whether the settings say anything about retouching. Not compared.
  bool IsSpecified() const { return fSpecified; }
  bool IsEmpty() const { return fAreas.empty(); }
  uint32_t Count() const { return static_cast<uint32_t>(fAreas.size()); }

  const std::vector<zv_retouch_area>& Areas() const { return fAreas; }
  const zv_retouch_area& Area(uint32_t index) const;
  void SetArea(uint32_t index, zv_retouch_area area);
  /// Returns the new index.
  uint32_t AddArea(zv_retouch_area area);
  void RemoveArea(uint32_t index);

  /// No spots: unspecified, and specified.
  void Clear();
  void Reset() { *this = {}; }

  /// "RetouchInfo": a line for each circular spot. Lines that cannot be read are dropped.
  void Format(dng_string_list& lines) const;
  void Parse(const dng_string_list& lines);

  dng_fingerprint Fingerprint() const;

  bool operator==(const zv_retouch_params& other) const { return fAreas == other.fAreas; }

 private:
  void CheckIndex(uint32_t index) const;

  bool fSpecified = true;
  std::vector<zv_retouch_area> fAreas;
};
