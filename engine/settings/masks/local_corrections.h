#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "foundation/text/string.h"
#include "settings/adjust/enum_array.h"
#include "settings/masks/mask_ref.h"
#include "settings/masks/range_mask.h"

class dng_matrix;

/// What a local correction can change. The toning hue is in degrees; the others are amounts within -1..1.
enum class LocalValue : int32_t {
  kExposure,
  kSaturation,
  kContrast,
  kClarity,
  kSharpness,
  kBrightness,
  kToningHue,
  kToningSaturation,
  kExposure2012,
  kContrast2012,
  kHighlights2012,
  kShadows2012,
  kWhites2012,
  kBlacks2012,
  kClarity2012,
  kDehaze,
  kLuminanceNoise,
  kMoire,
  kDefringe,
  kTemperature,
  kTint,
  kBlur,

  /// The toning colour as a vector, which follows its hue and saturation and is not stored.
  kToningX,
  kToningY,
};

inline constexpr zv_enum_run<LocalValue> kStoredLocalValues{LocalValue::kExposure, LocalValue::kBlur};
inline constexpr float kUnsetLocalValue = -1000000.0f;

/// The XMP key of a stored value.
const char* LocalValueName(LocalValue slot);

/// Whether overlapping corrections combine as a union, which never passes ±1, and not as a sum.
constexpr bool IsUnionLocalValue(LocalValue slot) {
  return slot == LocalValue::kToningHue || slot == LocalValue::kToningSaturation || slot == LocalValue::kLuminanceNoise;
}

/// Adds a correction's effective value, at a place where its mask is `mask`, to the total of those before it.
float CombineLocalValue(LocalValue slot, float total, float effectiveValue, float mask);

/// Values that are applied through masks.
class zv_local_correction {
 public:
  zv_local_correction() { fValues.fill(kUnsetLocalValue); }
  zv_local_correction(zv_mask_ref mask, LocalValue slot, float value);

  float Value(LocalValue slot) const { return fValues[slot]; }
  bool IsSet(LocalValue slot) const { return fValues[slot] != kUnsetLocalValue; }
  void SetValue(LocalValue slot, float value);

  /// The value times the amount; 0 when it is unset or the correction inactive.
  float EffectiveValue(LocalValue slot) const { return fActive && IsSet(slot) ? fValues[slot] * fAmount : 0; }

  bool IsNeutralFor(LocalValue slot) const { return !fActive || fAmount == 0 || !IsSet(slot) || fValues[slot] == 0; }
  /// For every value.
  bool IsNeutral() const;
  bool UsesAutoMask() const;

  /// Drops the masks that cannot be transformed, and is inactive when none is left.
  zv_local_correction Transformed(const dng_matrix& matrix) const;

  /// The id is not compared.
  bool operator==(const zv_local_correction& other) const;

  float fAmount = 1;
  bool fActive = true;
  dng_string fID;
  zv_mask_list fMasks;
  zv_range_mask fRangeMask;

 private:
  zv_enum_array<LocalValue, float, static_cast<size_t>(LocalValue::kToningY) + 1> fValues;
};

/// The corrections made with one tool. The queries look only at corrections that are not neutral.
struct zv_local_correction_list {
  bool fSpecified = true;  ///< Merging takes only specified lists. Not compared.
  std::vector<zv_local_correction> fCorrections;

  bool UsesValue(LocalValue slot) const;
  bool IsNeutralFor(LocalValue slot) const { return !UsesValue(slot); }
  bool HasEffect() const;
  bool UsesAutoMask() const;
  bool HasRangeMask() const;
  bool UsesRangeMaskVersion(RangeMaskVersion version) const;

  void AddToDigest(dng_md5_printer& printer, std::optional<LocalValue> slot, int32_t excludedIndex) const;

  bool operator==(const zv_local_correction_list& other) const { return fCorrections == other.fCorrections; }
};

enum class CorrectionKind : int32_t { kPaint, kGradient, kCircularGradient };

inline constexpr zv_enum_run<CorrectionKind> kAllCorrectionKinds{CorrectionKind::kPaint,
                                                                 CorrectionKind::kCircularGradient};

/// The XMP key of the list.
const char* CorrectionListName(CorrectionKind kind);

/// Names one correction, or none.
struct zv_correction_selection {
  std::optional<CorrectionKind> fKind;
  int32_t fIndex = -1;

  /// -1 for every other list.
  int32_t IndexIn(CorrectionKind kind) const { return fKind == kind ? fIndex : -1; }

  bool operator==(const zv_correction_selection&) const = default;
};

class zv_local_corrections {
 public:
  zv_local_correction_list& List(CorrectionKind kind);
  const zv_local_correction_list& List(CorrectionKind kind) const;
  void SetList(CorrectionKind kind, zv_local_correction_list list) { List(kind) = std::move(list); }

  /// These two leave the lists specified or not, as they were.
  void Clear();
  void ClearList(CorrectionKind kind) { List(kind).fCorrections.clear(); }

  /// Makes every list unspecified.
  void ResetFlags();
  void MergeSpecified(const zv_local_corrections& other);

  bool IsEmpty() const;
  bool AllListsSpecified() const;

  /// Whether some correction that is not neutral has a mask.
  bool HasEffect() const;
  bool UsesValue(LocalValue slot) const;
  bool UsesAutoMask() const;
  bool HasRangeMask() const;
  bool UsesRangeMaskVersion(RangeMaskVersion version) const;
  /// Inactive corrections count too.
  bool ValueUnsetEverywhere(LocalValue slot) const;

  /// The combined value over an area, if it is the same everywhere. `constantMaskValue` answers the same question, with
  /// a `std::optional<float>`, for the masks of one correction.
  template <class ConstantMaskValue>
  std::optional<float> ConstantValueOver(LocalValue slot, const zv_correction_selection& excluded,
                                         ConstantMaskValue constantMaskValue) const {
    float total = 0;
    for (const zv_local_correction* correction : ActingCorrections(slot, excluded)) {
      if (!correction->fRangeMask.IsNeutral()) return std::nullopt;
      const std::optional<float> mask = constantMaskValue(correction->fMasks);
      if (!mask) return std::nullopt;
      total = CombineLocalValue(slot, total, correction->EffectiveValue(slot), *mask);
    }
    return total;
  }

  /// Those that are not neutral for the value, in the order in which they combine.
  std::vector<const zv_local_correction*> ActingCorrections(LocalValue slot,
                                                            const zv_correction_selection& excluded = {}) const;

  /// Of what decides one value, or all values when no slot is given.
  dng_fingerprint Digest(std::optional<LocalValue> slot, const zv_correction_selection& excluded = {}) const;

  bool operator==(const zv_local_corrections&) const = default;

 private:
  std::array<zv_local_correction_list, 3> fLists;
};
