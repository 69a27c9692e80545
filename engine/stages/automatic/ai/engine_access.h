#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "settings/params.h"

class dng_camera_profile;
class zv_early_job;
class zv_host;
class zv_negative;

namespace photo_ai {

/// The develop values that the renderer works with, translated to and from the engine's settings.
struct DevelopValues {
  int32_t fProcessYear = 2012;
  int32_t fTemperature = 0;
  int32_t fTint = 0;
  int32_t fExtra1 = 0;
  int32_t fExtra2 = 0;
  int32_t fVibrance = 0;
  int32_t fSaturation = 0;
  int32_t fParametricHighlights = 0;
  int32_t fParametricLights = 0;
  int32_t fParametricDarks = 0;
  int32_t fParametricShadows = 0;
  int32_t fSaturationAdjustment[8]{};
  int32_t fExposure = 0;
  int32_t fContrast = 0;
  int32_t fShadows = 0;
  int32_t fClarity = 0;
  int32_t fHighlightRecovery = 0;
  int32_t fBrightness = 0;
  int32_t fFillLight = 0;
  int32_t fExposure2012 = 0;
  int32_t fContrast2012 = 0;
  int32_t fBlacks2012 = 0;
  int32_t fClarity2012 = 0;
  int32_t fHighlights2012 = 0;
  int32_t fShadows2012 = 0;
  int32_t fWhites2012 = 0;
  int32_t fPostCropVignetteAmount = 0;
  uint8_t fAutoTone = 0;
  uint8_t fCaptureSharpening = 0;

  /// The 17 tone-vector positions.
  std::vector<int32_t> ToneVector() const;
  int32_t* TonePosition(int32_t position);
};

/// Samples of a render, interleaved and row after row.
struct RenderedPixels {
  int32_t fWidth = 0;
  int32_t fHeight = 0;
  int32_t fPlanes = 0;
  std::vector<uint16_t> fSamples;  ///< 8-bit renders keep their values in the low byte.
};

/// One render of the negative: a size below 1 means the fitted size.
struct RenderRequest {
  const DevelopValues* fValues = nullptr;  ///< Null for the settings as they are.
  int32_t fWidth = 0;
  int32_t fHeight = 0;
  int32_t fCode = 0;  ///< The engine's colour-space code.
  int32_t fBits = 16;
};

/// The renderer's way into the engine: one negative, its settings and a host of its own.
class FotokernInterface {
 public:
  FotokernInterface();
  ~FotokernInterface();

  /// How an opening takes the settings stored with the picture: all of them, or only their crop and output size.
  static constexpr uint8_t kAllStoredSettings = 0;

  /// Uses the caller's negative, which must outlive this object's use of it; false for a null one. With `adjust`, the
  /// settings are the negative's defaults with its white balance, its colour mixer and its profile; without, those
  /// stored with the picture, as `mode` takes them. `crop` then replaces theirs.
  bool OpenBorrowed(const zv_negative* negative, const zv_adjust_params* adjust, const zv_crop_params& crop,
                    DevelopValues& opened, DevelopValues& reference, int32_t maximumSide, bool sixteenBit,
                    uint8_t mode);
  /// Owns the negative, and takes the settings stored with it; false for a null one.
  bool OpenAdopted(std::unique_ptr<zv_negative> negative, DevelopValues& opened, DevelopValues& reference,
                   int32_t maximumSide, bool sixteenBit, uint8_t mode);
  /// Reads the picture at the path and adopts it. Raises what the file system and the readers raise.
  bool OpenFile(std::string path, DevelopValues& opened, DevelopValues& reference, int32_t maximumSide, bool sixteenBit,
                uint8_t mode);

  /// A size below 1 means the fitted size.
  std::optional<RenderedPixels> Render(const DevelopValues* values, int32_t width, int32_t height, int32_t code,
                                       int32_t bits);
  /// Called on the thread that made a render, as soon as it is done, with its index.
  using RenderUse = std::function<void(size_t index, const std::optional<RenderedPixels>& pixels)>;
  /// The renders at once, each as `Render` would make it after the ones before; the settings keep the values of the
  /// last that has any. `use`, if given, may work on each render while the others are still being made.
  std::vector<std::optional<RenderedPixels>> RenderEach(std::span<const RenderRequest> requests,
                                                        const RenderUse& use = {});

  /// Has the negative make, on a thread of the pools and while the caller renders other things, the caches that this
  /// render will read. The work ends, if it has begun, with the job.
  std::unique_ptr<zv_early_job> PrepareEarly(const RenderRequest& request) const;

  int32_t Width() const { return fWidth; }
  int32_t Height() const { return fHeight; }
  bool IsSceneReferred() const;
  float ExifExposureMeasure() const;
  /// Resolves the engine's own automatic tone for the values.
  void ResolveAutoValues(DevelopValues& values);
  /// The profile that the negative would embed in a DNG, or a default one; null before an opening.
  const dng_camera_profile* Profile() const { return fProfile.get(); }
  /// The negative's XMP, compact and without a packet's wrapper; false before an opening.
  bool GetXMPPacket(std::string& packet) const;
  /// Writes the negative that this object owns as a DNG at the path, with the values and the settings' orientation
  /// applied; a borrowed negative is not this object's to change, and raises kErrorProgram.
  void ExportDNG(const DevelopValues& values, const std::string& path);

  static DevelopValues ValuesFromSettings(const zv_params& settings);
  static void ValuesToSettings(const DevelopValues& values, zv_params& settings);

 private:
  bool AdoptNegative(std::unique_ptr<zv_negative> negative, DevelopValues& opened, DevelopValues& reference,
                     int32_t maximumSide, bool sixteenBit, uint8_t mode);
  void PrepareNegative(DevelopValues& opened, DevelopValues& reference, int32_t maximumSide, bool sixteenBit,
                       uint8_t mode, const zv_adjust_params* adjust, const zv_crop_params* crop);
  /// The stored settings, adjusted as a render would have them.
  zv_params StoredSettings(uint8_t mode) const;
  void OrientedSize(int32_t maximumSide);
  /// The settings of a render of that size and kind.
  zv_params RenderParams(zv_params params, int32_t& width, int32_t& height, int32_t code, int32_t bits) const;
  std::optional<RenderedPixels> RenderSettings(zv_host& host, zv_params params, int32_t width, int32_t height,
                                               int32_t code, int32_t bits) const;
  /// The level whose pixels a render of that longer side needs.
  uint32_t RenderLevel(int32_t longer) const;

  std::unique_ptr<zv_host> fHost;
  zv_params fSettings;
  std::shared_ptr<zv_negative> fOwnedNegative;
  const zv_negative* fNegative = nullptr;
  int32_t fHeight = 0, fWidth = 0, fFitHeight = 0, fFitWidth = 0;
  bool f16Bit = true;
  std::unique_ptr<dng_camera_profile> fProfile;
};

/// The negative being analysed, and the engine access to it.
struct FotokernNegative {
  FotokernInterface fInterface;
};

}  // namespace photo_ai
