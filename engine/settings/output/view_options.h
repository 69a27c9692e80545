#pragma once

#include <array>
#include <cstdint>

#include "foundation/color/output_space.h"
#include "foundation/core/orientation.h"
#include "foundation/core/point.h"
#include "settings/adjust/parametric_values.h"
#include "settings/adjust/setting.h"
#include "settings/adjust/tone_curve.h"
#include "settings/masks/local_corrections.h"
#include "settings/output/output_options.h"
#include "settings/retouch/retouch_params.h"

/// What is delivered where the picture is transparent or does not cover the output.
enum class TransparencyMode : int32_t {
  kIgnore,
  kAlpha,
  kPremultipliedAlpha,
  kDarkMatte,
  kWhiteMatte,
  kWhiteWhereTransparent,  ///< Partly transparent pixels keep their colour.
  kCheckerboard,
};

/// How much work noise reduction does. The two adaptive levels skip it where it would hardly show.
enum class RenderQuality : int32_t {
  kAutomatic,  ///< `kFull` at full size, else `kFastAdaptive`.
  kNoNoiseReduction,
  kFastAdaptive,
  kFullAdaptive,
  kFast,
  kFull,
};

/// The renders that the editor asks for.
enum class RenderKind {
  kCoarse,      ///< While a control is dragged.
  kScreen,      ///< Keeps in-between images, so that the next render repeats only what has changed.
  kSave,        ///< At full quality, keeping nothing.
  kStatistics,  ///< For analysis: fast, without noise reduction, sharpening or a matte.
};

/// Adjustments of the finished picture, applied after all others. Per cent.
struct zv_output_adjustments {
  using Bands = std::array<int32_t, kHueBandCount>;

  int32_t fGamma = 0;
  int32_t fContrast = 0;
  int32_t fLocalContrast = 0;
  int32_t fVibrance = 0;
  zv_parametric_values fParametric;
  Bands fHue{};
  Bands fSaturation{};
  Bands fLuminance{};
  zv_tone_curve fCurve;

  bool operator==(const zv_output_adjustments&) const = default;
};

enum class OverlayMode : int32_t { kNone, kTintedMask, kSpotOutline, kGrayMask };

struct zv_overlay_color {
  float fRed = 1;
  float fGreen = 1;
  float fBlue = 1;
  float fOpacity = 0.5f;
  float fSolidWeight = 1;
  bool fInvert = false;

  bool operator==(const zv_overlay_color&) const = default;
};

/// Shows the mask of one correction, which is then left out of the render, or the outline of one spot.
struct zv_overlay_request {
  OverlayMode fMode = OverlayMode::kNone;
  zv_correction_selection fSelection;  ///< For an outline, the index is into `fSpots`.
  zv_retouch_params fSpots;            ///< The spots being edited.
  bool fShowSource = false;
  zv_overlay_color fColor;
  zv_overlay_color fSourceColor;

  bool IsRequested() const { return fSelection.fIndex != -1; }

  bool operator==(const zv_overlay_request&) const = default;
};

/// How one render is made and shown. None of this is part of the edit, and none is stored.
struct zv_view_options {
  zv_view_options();

  /// Sets the quality and the use of caches for that kind of render.
  void SetRenderKind(RenderKind kind);

  bool WantsAlpha() const {
    return fTransparencyMode == TransparencyMode::kAlpha || fTransparencyMode == TransparencyMode::kPremultipliedAlpha;
  }
  /// For the warped source, the denoised picture and the masks.
  bool UsesCaches() const { return fKeyCaches && !fCachesDisabled; }

  /// Whether one of the luminance noise sliders is visualised, which shows the picture in grey.
  bool HasGrayscalePreview() const;
  /// Whether one of the four sharpening sliders is.
  bool HasSharpenPreview() const;
  /// Whether one of the six defringe sliders is.
  bool HasDefringePreview() const;
  /// Whether one of the four sliders that shape the post-crop vignette is, which shows it at full strength.
  bool PostCropVignetteFullStrength() const;

  bool operator==(const zv_view_options&) const = default;

  // Delivery.

  ColorSpaceCode fOutputSpaceCode = ColorSpaceCode::kNone;  ///< None for the settings' own output space.
  dng_orientation fOrientation;                             ///< The user's, applied after the picture's own.
  TransparencyMode fTransparencyMode = TransparencyMode::kWhiteMatte;
  int32_t fCheckerboardCellShift = 3;  ///< Cells are 2^n pixels wide.
  dng_point fCheckerboardOrigin;
  bool fCMYKBlack = false;
  bool fLabRanges = false;
  zv_output_sharpen_params fOutputSharpen;  ///< Used unless the settings choose output sharpening themselves.
  zv_output_adjustments fOutputAdjustments;

  // Quality.

  RenderQuality fQualityLevel = RenderQuality::kAutomatic;
  bool fFastRender = false;            ///< Coarser tables and resampling.
  bool fAllowOutputSharpening = true;  ///< Also needed for a render to count as full-size.
  bool fSkipCaptureSharpen = false;
  bool fSkipNoiseReduction = false;
  bool fLinearResampling = true;

  // Caches.

  bool fKeyCaches = false;
  /// The render comes in a series that mostly shares the scene's colours: the passes of a view, thumbnails.
  bool fKeepScene = false;
  bool fCachesDisabled = false;
  bool fKeepCachedEntries = false;  ///< A cached mask or statistic is used even if its settings are out of date.
  /// The render reads each pixel of its full-size masks about once, as a save does: they are computed where they are
  /// read and not kept, in place of being held whole for renders that may never come.
  bool fReadsOnce = false;

  // Parts of the conversion to leave out.

  bool fDehazeOnly = false;
  bool fStatisticsRender = false;  ///< Ends before exposure, with the tone-mapped luminance.
  bool fStopAfterExposure = false;
  bool fSkipBlackCurves = false;
  bool fToneOnly = false;  ///< Ends after the main tone curve, which is built without the user's curves.
  bool fSkipBaseCurve = false;
  bool fStopAfterCurve = false;
  bool fSkipColor = false;
  bool fSkipDetail = false;
  bool fClearLocalCorrections = false;

  // Aids to editing.

  /// Turns the render into a display of what one slider does: its mask, its clipping, its effect at full strength.
  zv_setting_array<bool> fVisualized{};
  bool fHighlightClipOverlay = false;
  bool fShadowClipOverlay = false;
  bool fSRGBThresholds;  ///< Judges clipping by the sRGB curve, whatever the output space.
  bool fSoftProof = false;
  zv_output_color_space fProofSpace{ColorSpaceCode::kNone};
  bool fNoisePreview = false;
  bool fShowEdgeMask = false;  ///< The sharpening mask, at `fEdgeMaskLevel`.
  int32_t fEdgeMaskLevel = 50;
  zv_overlay_request fOverlay;
};
