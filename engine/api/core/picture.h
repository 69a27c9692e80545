#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "api/core/sliders.h"
#include "settings/params.h"
#include "velmora/types.h"

/// What undo and redo exchange.
struct KvoEditState {
  zv_params fParams;
  dng_orientation fOrientation;  ///< The user's, which follows the picture's own.

  bool operator==(const KvoEditState&) const = default;
};

/// The settings with which every edit begins.
zv_params UneditedParams();

/// The picture being edited, and the edits that need more than setting a value. None of them renders or records a step.
class KvoPicture {
 public:
  explicit KvoPicture(std::shared_ptr<const zv_negative> negative);

  const zv_negative& Negative() const { return *fNegative; }
  const std::shared_ptr<const zv_negative>& SharedNegative() const { return fNegative; }
  zv_params& Params() { return fState.fParams; }
  dng_orientation TotalOrientation() const;
  /// Cropped and upright.
  dng_point GetImageSize() const;
  std::string GetOperationsSummary() const;

  double GetParamValue(int32_t id) const { return fSliders.GetParamValue(fState.fParams.fAdjust, id); }
  bool SetParamValue(int32_t id, double value) { return fSliders.SetParamValue(Params().fAdjust, id, value); }
  void AutoFix(bool on);
  bool IsAutoFixOn() const;

  /// Sets the edits aside, so that the original shows, or brings them back.
  void SnapshotSettings(bool take);

  /// An edge that is outside the picture by more than rounding moves onto it.
  void SetCropValues(const dng_rect_real64& edges, double angle);

  /// Returns whether it was not applied already.
  bool ApplyBorder(int32_t index);

  // Places are fractions of the picture. The eye methods return whether they found one.
  void FixBlemishAt(dng_point_real64 center, double radius);
  bool AutoRedEye();
  bool FixRedEyeAt(dng_point_real64 place, bool pet);
  bool FixRedEyesInRegions(std::span<const dng_point_real64> places);
  bool SearchRedEyes();

  // These return whether the file was written. A size of 0 or less does not limit.
  bool SaveImageToFile(std::string_view path, int32_t quality, int32_t size);
  bool SaveRendition(std::string_view path) const;
  bool HasUnsavedChanges() const { return fSaved != fState; }

  KvoEditState fState;
  std::optional<KvoEditState> fSaved;
  std::vector<zv_redeye_spot> fRedEyeSpots;  ///< Of the last SearchRedEyes.

 private:
  struct AutoFixRecord {
    zv_adjust_params fBefore;
    zv_adjust_params fAfter;
  };

  std::shared_ptr<const zv_negative> fNegative;
  KvoSliders fSliders;
  std::optional<AutoFixRecord> fAutoFix;
  std::optional<KvoEditState> fSnapshot;
};

/// Replaces the picture file at the path by a coarse JPEG of itself, within a square of that size.
bool SaveReducedCopy(std::string_view path, int32_t size);

/// The border's internal name, and the one to show.
std::string GetBorderName(int32_t index);
std::string GetBorderTitle(int32_t index);
