#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "foundation/image/image.h"
#include "negative/negative.h"
#include "negative/render_caches.h"

class dng_1d_function;
class zv_host;
class zv_warp_transform;
struct zv_adjust_params;
struct zv_crop_params;
struct zv_output_size_params;
struct zv_params;

enum class SourceKind : int32_t { kCameraRaw, kDNG, kJPEG, kTIFF, kPSD, kPNG, kHEIF };

/// The two values are stored in settings files.
enum class ImageReference : int32_t { kScene = 1, kOutput = 2 };

/// The bits of `zv_negative::ImageKindFlags`.
enum ImageKindFlag : uint32_t { kImageKindMonochrome = 1, kImageKindRendered = 2 };

/// How the noise of this picture differs from what the table of its camera says.
struct zv_noise_scale_info {
  double fISOPower = 0;  ///< Stops by which the ISO speed is raised before it is looked up.
  double fNoiseScale = 1;
  uint32_t fMode = 0;
};

struct zv_auto_tone_options {
  static constexpr int32_t kTrainedMethod = 4;

  bool fAutoWhitesBlacks = true;
  bool fAutoHighlightsShadows = true;
  int32_t fMethod = kTrainedMethod;  ///< 0 to 3 are the variants of the exposure search.

  bool operator==(const zv_auto_tone_options&) const = default;
};

/// What the reader and the steps after it have found out about a picture, or done to it.
struct zv_negative_facts {
  /// The pixels were finished by another program, or have been resampled by a merge, so they have no sensor noise.
  bool fAlreadyRendered = false;
  /// Stage 3 comes from reduced raw data, so no render of it counts as full-size.
  bool fReducedResolution = false;
  bool fReducedQuality = false;
  bool fHasReducedRaw = false;  ///< The file holds a smaller copy of its raw data.
  bool fNotchFilterSkipped = false;
  bool fNoAutoLateralCA = false;
  bool fNeutralInAnalogBalance = false;

  // Opcodes that have been applied, so that a lens profile must not correct the same again.
  bool fWarpOpcodeApplied = false;
  bool fPlaneWarpOpcodeApplied = false;
  bool fVignetteOpcodeApplied = false;

  bool fDefaultLensProfile = false;       ///< The default settings look for a lens profile.
  uint32_t fCameraProcessVersion = 0;     ///< The oldest that supports the camera, or 0.
  uint32_t fPreviewCacheVersion = 0x100;  ///< A reduced raw must carry it; the low bits name steps already applied.
  uint32_t fSourceBitDepth = 0;
  bool fSourceHasMask = false;
};

/// The engine's negative: a picture with its reduced levels, and all that turns settings into settings for this
/// picture. Once it has been read, any number of threads may use its const members.
class zv_negative : public dng_negative {
 public:
  /// Level 0 is the full image; each further level halves the default crop area once more.
  static constexpr uint32_t kLevelCount = 6;

  // negative/engine_negative.cpp: what it is.

  static std::unique_ptr<zv_negative> Make(dng_host& host);
  /// What the picture is, as part of every cache key: a file read twice in the same way is the same picture, so that
  /// the caches know it when it is opened again. For a picture read from a file it digests every byte of the file and
  /// the reader's wishes, which are all that its pixels and metadata are made of, so that two pictures share it only
  /// where each cache would make the same of them: a key needs beside it only what the render asks for, such as the
  /// level, the area and the settings that its stages read. Random for a picture made in memory, and drawn anew
  /// whenever the pixels change.
  const dng_fingerprint& UniqueID() const { return fUniqueID; }
  /// For the reader, once the picture is complete.
  void SetUniqueID(const dng_fingerprint& id) { fUniqueID = id; }
  /// The raw data are new, and so is the picture.
  void RecomputeRawDataUniqueID(dng_host& host) override;
  SourceKind Source() const { return fSource; }
  bool IsRawOrHEIF() const;
  bool IsColor() const { return fColorChannels > 1; }
  bool IsOutputReferred() const { return !IsSceneReferred(); }
  ImageReference ReferenceKind() const { return IsSceneReferred() ? ImageReference::kScene : ImageReference::kOutput; }
  uint32_t ImageKindFlags() const;
  /// Such a picture also has the wider range of Exposure2012.
  bool IsStage3Float() const { return fFloatingPoint; }

  const zv_negative_facts& Facts() const { return fFacts; }
  zv_negative_facts& Facts() { return fFacts; }
  const zv_noise_scale_info& NoiseScaleInfo() const { return fNoiseScaleInfo; }

  // negative/engine_negative.cpp: metadata. Whatever reads the EXIF record raises kErrorProgram when there is none,
  // except for the ISO speed.

  const dng_exif& ExifRecord() const;
  dng_exif& ExifRecord();
  const dng_xmp& GetXMP() const { return fMetadata.XMP(); }
  dng_xmp& GetXMP() { return fMetadata.XMP(); }

  const dng_string& CameraMake() const;
  const dng_string& CameraModel() const;
  const dng_string& CameraSerialNumber() const;
  const dng_string& ExifLensID() const;
  /// 0 when unknown.
  uint32_t ISOSpeedRating() const;
  bool HasISOSpeedRating() const { return ISOSpeedRating() != 0; }
  dng_urational ExposureTime() const;
  bool HasExposureTime() const { return ExposureTime().d != 0; }
  dng_urational FocalLength() const;
  bool HasFocalLength() const { return FocalLength().d != 0; }
  /// The subject distance, else the approximate focus distance.
  dng_urational FocusDistance() const;
  bool HasFocusDistance() const { return FocusDistance().d != 0; }

  dng_orientation SensorOrientation() const { return fSensorOrientation; }
  dng_orientation ComputeOrientation(const dng_metadata& metadata) const override;
  dng_orientation ComputeOrientation() const { return ComputeOrientation(fMetadata); }

  // negative/engine_negative.cpp: levels. A reduced level begins at (0, 0), and its sides are those of the level
  // before, halved and rounded up. Small pictures have fewer levels.

  bool HasLevel(uint32_t level) const { return LevelImage(level) != nullptr; }
  /// These are null when there is no such image.
  const dng_image* FullImage() const { return fStage3Image.get(); }
  const dng_image* LevelImage(uint32_t level) const;
  const dng_image* LevelTransparencyMask(uint32_t level) const;
  /// The image's own bounds; raises kErrorProgram for a missing level.
  dng_rect GetLevelBounds(uint32_t level) const;
  /// What the level shows of the picture: for level 0, the default crop area.
  dng_rect LevelBounds(uint32_t level) const { return level == 0 ? DefaultCropArea() : GetLevelBounds(level); }
  /// The level's size over that of the camera's full picture.
  double LevelToOriginalScale(uint32_t level) const;
  /// The smallest level whose long side is still at least `size`; 0 when no reduced level is that large.
  uint32_t LevelCountAtLeast(uint32_t size) const;
  /// The level that statistics are taken from.
  uint32_t StatsLevel() const { return LevelCountAtLeast(128); }
  /// Of the camera's full picture, in nearly square pixels, before the orientation is applied. Raises kErrorProgram
  /// for absurd sizes.
  dng_point OriginalFinalSize() const;

  // negative/engine_negative.cpp: profiles and the flare of logarithms.

  /// The newest version of that name; empty when there is none.
  dng_camera_profile_id ProfileByBaseName(const dng_string& baseName) const;
  dng_camera_profile_id StandardProfileID() const;
  /// Empty for a monochrome negative.
  dng_camera_profile_id DefaultProfileID() const;
  bool IsMonochromeProfileSelected(const dng_camera_profile_id& id) const;
  /// What is added to linear values before their logarithm is taken: 2^-120 to 2^-12.
  double FlareForLog() const;
  /// The same after so many stops of extra exposure; and a floor 128 times finer, of at most 2^-16.
  double ExposedFlareForLog(double stops) const;
  double ExposedFineFlareForLog(double stops) const;

  const zv_auto_tone_options& AutoToneOptions() const { return fAutoToneOptions; }
  void SetAutoToneOptions(const zv_auto_tone_options& options) { fAutoToneOptions = options; }
  int32_t AutoWhiteMode() const { return fAutoWhiteMode; }
  void SetAutoWhiteMode(int32_t mode) { fAutoWhiteMode = mode; }

  // render/cache/negative_lifetime.cpp: the results of stages that it leaves in the cache go with it.

  ~zv_negative() override;

  // negative/phone_models.cpp: phones that are treated specially, by the model name.

  bool IsPixelCamera() const;
  bool IsPixelXLCamera() const;
  bool IsPixel2Camera() const;
  bool IsPixel2XLCamera() const;
  bool IsIPhone8Camera() const;
  bool IsIPhone9Camera() const;
  bool IsIPhone10_1or4Camera() const;
  bool IsIPhone10_2or5Camera() const;
  bool IsIPhone10Camera() const { return IsIPhone10_1or4Camera() || IsIPhone10_2or5Camera(); }
  bool IsIPhone10PlusCamera() const;
  bool IsSamsungGalaxyS7() const;
  bool IsSamsungGalaxyS8() const;
  bool IsSamsungGalaxyS9() const;

  // settings/negative/sizes.cpp: sizes, all before the orientation is applied.

  /// Of the crop in square pixels, times the scale.
  dng_point ComputeScaledSize(const zv_crop_params& crop, double scale) const;
  /// Of the crop as the request resizes it.
  dng_point ComputeScaledSize(const zv_crop_params& crop, const zv_output_size_params& request) const;
  /// With the crop and the request of the settings.
  dng_point ComputeScaledSize(const zv_params& params) const;
  dng_point ScaledSizeForParams(const zv_params& params, uint32_t longSide) const;

  // settings/negative/defaults.cpp: default settings.

  /// The negative's own defaults, whatever the user has stored for its camera: the adjustments alone, or with the look
  /// and the crop.
  void MakeDefaultParams(zv_adjust_params& adjust) const;
  void MakeDefaultParams(zv_params& params) const;
  /// The defaults as the user has them, with the default crop.
  zv_params DefaultSettings() const;
  /// The defaults, overlaid with what the XMP holds: the negative's own, unless another is given.
  zv_params ReadSettingsFromXMP(const dng_xmp* xmp = nullptr) const;
  /// What the camera itself wants applied; may be null.
  const zv_params* CameraDefaultParams() const { return fCameraDefaults.get(); }
  void SetCameraDefaultParams(std::shared_ptr<const zv_params> params) { fCameraDefaults = std::move(params); }

  // settings/negative/render_queries.cpp: what settings give.

  /// Whether the settings, with their look, give neutral black and white.
  bool IsMonochromeRender(const zv_params& params) const;
  /// Identifies the pixels that these settings give.
  dng_fingerprint ComputeRenderDigest(const zv_params& params) const;

  // settings/adjust/engine_color_spec.cpp: white balance.

  dng_xy_coord AsShotWhiteXYForProfile(const dng_camera_profile_id& id) const;

  // negative/params_resolvers.cpp: settings resolved for the picture, by what develop/ installs when the engine
  // starts, so that the settings below it may ask.

  /// Sets the resolved white from the mode.
  void ResolveWhiteBalance(zv_host& host, zv_adjust_params& adjust) const;
  /// Resolves the profile and the white, and computes the automatic values that are missing.
  void AdjustParams(zv_host& host, zv_params& params) const;

  // develop/negative_preparation.cpp: settings made ready for a render.

  /// For the profile and the white of the adjustments, which need not have been resolved.
  std::unique_ptr<dng_color_spec> ColorSpecForParams(zv_host& host, const zv_adjust_params& adjust) const;
  /// Also finds the sources of new retouch spots, and the automatic perspective.
  void AdjustParamsWithRetouch(zv_host& host, zv_params& params) const;
  /// Adjusts the settings, fits their crop, and fills the caches that their render will ask for.
  void PrepareForRender(zv_host& host, zv_params& params, bool forceRangeMaskStats = false) const;

  // develop/render.cpp: rendering.

  /// Makes `scaled` the settings for a render of that size, and returns the level to render from.
  uint32_t ScaledRenderSettings(const zv_params& params, uint32_t longSide, double oversample, bool finalQuality,
                                zv_params& scaled) const;
  zv_render_caches& RenderCaches() const { return fRenderCaches; }
  void ClearRenderCaches() { fRenderCaches.Clear(); }

  // geometry/warp/warp_chain.cpp: geometry.

  /// All geometric corrections of the settings in one; null when there are none.
  std::unique_ptr<zv_warp_transform> MakeWarpTransform(const zv_params& params, bool suppressAutoLateralCA) const;

  // stages/tone/tone_stage_curve.cpp: tone.

  /// The curve that an output-referred picture is taken to have been rendered with; else the identity.
  const dng_1d_function& BaseToneFunction() const;

  // negative/engine_negative_setup.cpp: for readers.

  void Parse(dng_host& host, dng_stream& stream, dng_info& info) override;
  void SetSource(SourceKind source) { fSource = source; }
  /// Takes the record out of the information.
  void AdoptExif(dng_info& info);
  void AdoptStage1Image(std::unique_ptr<dng_image> image) { SetStage1Image(std::move(image)); }
  /// Also drops all that was made from the previous image.
  void ReplaceStage1Image(std::unique_ptr<dng_image> image);

  /// Describes a finished picture of that size: output-referred, white at D50, and with three channels linear ProPhoto
  /// RGB under one profile that leaves it so.
  void SetRenderedPicture(dng_point size, uint32_t channels);
  /// Installs the linear pixels of such a picture, of one or three planes. They need no processing, and so become the
  /// full image at once. A reader that has made level 1 on the way may hand that over too.
  void SetNonRawImage(std::unique_ptr<dng_image> image, std::unique_ptr<dng_image> level1 = nullptr);

  void SetSensorOrientation(dng_orientation orientation) { fSensorOrientation = orientation; }
  void SetNoiseScaleInfo(const zv_noise_scale_info& info) { fNoiseScaleInfo = info; }
  /// These ignore matrices that are not square in the number of channels.
  void SetCameraCalibration(const dng_matrix& matrix) { SetCameraCalibrationPair(matrix, matrix); }
  void SetCameraCalibrationPair(const dng_matrix& first, const dng_matrix& second);
  /// Raises kErrorBadFormat for a size that is empty or exceeds the full one.
  void SetCenteredUserCrop(uint32_t width, uint32_t height, uint32_t fullWidth, uint32_t fullHeight);
  void AddToDefaultCropOrigin(int32_t h, int32_t v);

  // raw/camera_data/pixel_pitch.cpp: for readers.

  /// Fills in the focal-plane resolution from what is known of the camera.
  void ApplySensorPixelPitch();

  // stages/demosaic/negative_stage3.cpp: the mosaic.

  bool MosaicCapability(dng_host& host) const override;

  // render/pyramid/negative_levels.cpp: for readers.

  /// Makes the levels that are missing, of the full image and of its transparency.
  void BuildLevels(dng_host& host);
  /// Measures the darkest tones of a floating-point picture.
  void CalculateFlareForLog(dng_host& host);

 protected:
  // negative/engine_negative.cpp.

  explicit zv_negative(dng_host& host);

  // stages/demosaic/negative_stage3.cpp: from the raw image to the linear picture.

  std::unique_ptr<dng_mosaic_info> MakeMosaicInfo() override;
  void DoBuildStage2(dng_host& host) override;
  void DoBuildStage3(dng_host& host, int32_t srcPlane, std::span<dng_matrix> scaleTransforms) override;
  /// Fujifilm's two pixel lattices are demosaiced one by one and merged; other sensors take the base's.
  void DoMergeStage3(dng_host& host, std::span<dng_matrix> scaleTransforms) override;

 private:
  // negative/engine_negative.cpp.

  void RenewUniqueID();

  // negative/engine_negative_setup.cpp.

  void DropDerivedImages();

  dng_fingerprint fUniqueID;
  SourceKind fSource = SourceKind::kCameraRaw;
  zv_negative_facts fFacts;
  dng_orientation fSensorOrientation;
  zv_noise_scale_info fNoiseScaleInfo;
  zv_auto_tone_options fAutoToneOptions;
  int32_t fAutoWhiteMode = 0;
  double fFlare = 0;
  std::shared_ptr<const zv_params> fCameraDefaults;

  /// Level 0 is kept by the base.
  std::array<std::unique_ptr<dng_image>, kLevelCount> fLevelImages;
  std::array<std::unique_ptr<dng_image>, kLevelCount> fLevelMasks;

  mutable zv_render_caches fRenderCaches;
};
