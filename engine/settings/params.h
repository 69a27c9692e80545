#pragma once

#include <cstdint>

#include "settings/adjust/adjust_params.h"
#include "settings/geometry/crop_params.h"
#include "settings/looks/look_params.h"
#include "settings/output/output_options.h"
#include "settings/output/view_options.h"

class dng_negative;
class zv_host;
class zv_negative;
class zv_style;
struct zv_look_target;

/// Everything about the edit of one picture, and about how it is rendered. A plain value: copies are independent, and
/// share only what cannot change. Headers that merely pass it on should declare `struct zv_params;`.
struct zv_params {
  zv_params() : zv_params(DefaultsMode::kRaw) {}
  explicit zv_params(DefaultsMode mode);

  zv_params(const zv_params&);
  zv_params(zv_params&&) noexcept;
  zv_params& operator=(const zv_params&);
  zv_params& operator=(zv_params&&) noexcept;
  ~zv_params();

  int32_t& operator[](Setting id) { return fAdjust[id]; }
  int32_t operator[](Setting id) const { return fAdjust[id]; }

  zv_local_corrections& LocalCorrections() { return fAdjust.fLocalCorrections; }
  const zv_local_corrections& LocalCorrections() const { return fAdjust.fLocalCorrections; }

  /// Makes the adjustments unspecified and removes the look, the preset and the crop.
  void SetInvalid();

  void SetLookAmount(double amount) { fLook.fAmount = amount; }

  /// Chooses a profile, a default rendering or a look; raises for a style that is a preset. The negative may be null.
  void ApplyPreset(const zv_style& style, const zv_negative* negative);
  /// The applied look, else the profile or default rendering that is in use.
  zv_style CurrentProfileStyle(const dng_negative* negative) const;
  bool IsMonochromeStyle(const dng_negative& negative) const;

  /// Merges the applied preset in again, at another amount.
  void SetPresetAmount(double amount, const zv_negative* negative);
  /// Forgets the applied preset once the settings have moved away from it.
  void ReconcilePreset(const zv_negative* negative);

  /// Makes the profile, the look and the preset ones that this picture can use.
  void UpdateCameraProfile(const zv_negative& negative);
  /// Settles settings that have just been made or read. An upgrade happens only if the picture would look the same.
  void PrepareForNegative(const zv_negative& negative, bool upgrade);

  /// Blends an applied look into the adjustments and removes it.
  void FlattenLook(const zv_negative& negative);
  void FlattenLook(const zv_look_target& picture);

  /// Whether the grey mixer turns this colour picture black-and-white.
  bool IsGrayscaleConversion(const dng_negative& negative) const;

  /// These set the grey mixer of `result`: to the mix of a look that has its own, else to the automatic mix and to the
  /// default one. A picture without pixels or colour has no automatic mix, and leaves `result` alone.
  void LookGrayMixer(zv_host& host, const zv_negative& negative, zv_adjust_params& result) const;
  void DefaultGrayMixer(const zv_negative& negative, zv_adjust_params& result) const;

  /// The monochrome space for a neutral black-and-white render, if one is chosen; else the output space.
  const zv_output_color_space& OutputColorSpace(const zv_negative& negative) const;

  bool operator==(const zv_params& other) const;

  zv_adjust_params fAdjust;
  zv_look_params fLook;
  zv_preset_params fPreset;
  zv_crop_params fCrop;

  zv_output_color_space fOutputSpace;
  zv_output_color_space fMonochromeOutputSpace{ColorSpaceCode::kNone};
  int32_t fRenderingIntent = 1;  ///< As in ICC profiles: relative colorimetric.
  bool fUsePrinterProfile = false;
  uint32_t fOutputDepth = 8;  ///< Bits per sample: 8 or 16.
  zv_output_size_params fOutputSize;
  zv_output_sharpen_setting fOutputSharpen;

  zv_view_options fView;
};

/// The part of the settings that keys the caches of masks.
struct zv_params_snapshot {
  zv_params_snapshot() = default;
  explicit zv_params_snapshot(const zv_params& params)
      : fAdjust(params.fAdjust), fLook(params.fLook), fCrop(params.fCrop), fOutputDepth(params.fOutputDepth) {}

  void SetInvalid() { *this = {}; }

  dng_fingerprint Fingerprint(const zv_negative& negative) const;

  zv_adjust_params fAdjust{DefaultsMode::kUnset};
  zv_look_params fLook;
  zv_crop_params fCrop;
  uint32_t fOutputDepth = 8;
};

/// Whether the picture has colour, and a profile that keeps it.
bool NegativeHasColorProfile(const dng_negative& negative);
