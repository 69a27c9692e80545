#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "foundation/color/chromaticity.h"
#include "foundation/core/rational.h"
#include "foundation/core/rect.h"
#include "foundation/host/parallel_for.h"
#include "foundation/image/pixel_type.h"
#include "foundation/math/matrix.h"
#include "metadata/records/tag_values.h"
#include "negative/metadata.h"
#include "negative/noise_profile.h"
#include "negative/opcodes/opcode_list.h"
#include "negative/profiles/camera_profile_id.h"

class dng_camera_profile;
class dng_color_spec;
class dng_ifd;
class dng_image_writer;
class dng_info;
class dng_jpeg_image;
class dng_linearization_info;
class dng_mosaic_info;
class dng_shared;

/// The point in a negative's processing at which the data for saving as DNG is taken.
enum class RawImageStage { kPreOpcode1, kPostOpcode1, kPostOpcode2, kPreOpcode3, kPostOpcode3, kNone };

/// One opened picture, whatever its source. Its pixels pass through three images, each replacing the one before:
/// stage 1 as stored, stage 2 linear from black to white, stage 3 with a plane for each colour.
///
/// A DNG is opened by Parse, PostParse, ReadStage1Image, ReadTransparencyMask, ValidateRawImageDigest,
/// BuildStage2Image and BuildStage3Image, in that order. Other readers use the setters in place of the first five.
/// One thread builds a negative; afterwards many may read it.
class dng_negative : dng_uncopyable {
 public:
  static constexpr int32_t kAllPlanes = -1;

  static std::unique_ptr<dng_negative> Make(dng_host& host);
  virtual ~dng_negative();

  dng_memory_allocator& Allocator() const { return fAllocator; }

  // Building.

  virtual void Parse(dng_host& host, dng_stream& stream, dng_info& info);
  virtual void PostParse(dng_host& host, dng_stream& stream, dng_info& info);
  void ReadStage1Image(dng_host& host, dng_stream& stream, const dng_info& info);
  void ReadTransparencyMask(dng_host& host, dng_stream& stream, const dng_info& info);
  void BuildStage2Image(dng_host& host);
  /// Where a mosaic has several planes, `srcPlane` picks one of them; by default they are merged.
  void BuildStage3Image(dng_host& host, int32_t srcPlane = kAllPlanes);

  // Names and metadata.

  /// The same in every language; the key to everything known about the camera.
  const dng_string& ModelName() const { return fModelName; }
  const dng_string& LocalName() const { return fLocalName; }
  void SetModelName(std::string_view name) { fModelName.SetUTF8OrSystemChecked(name); }
  void SetLocalName(std::string_view name) { fLocalName.Set(name); }

  dng_metadata& Metadata() { return fMetadata; }
  const dng_metadata& Metadata() const { return fMetadata; }
  std::unique_ptr<dng_metadata> CloneMetadata() const { return fMetadata.Clone(fAllocator); }
  dng_exif* GetExif() { return fMetadata.GetExif(); }
  const dng_exif* GetExif() const { return fMetadata.GetExif(); }

  virtual dng_orientation ComputeOrientation(const dng_metadata& metadata) const { return metadata.BaseOrientation(); }
  dng_orientation Orientation() const { return ComputeOrientation(fMetadata); }

  // Size and crop. The default crop is in stage-2 pixels; the user crop is in fractions of it.

  const dng_urational& DefaultCropSizeH() const { return fDefaultCropSizeH; }
  const dng_urational& DefaultCropSizeV() const { return fDefaultCropSizeV; }
  const dng_urational& DefaultCropOriginH() const { return fDefaultCropOriginH; }
  const dng_urational& DefaultCropOriginV() const { return fDefaultCropOriginV; }
  const dng_urational& DefaultUserCropT() const { return fDefaultUserCropT; }
  const dng_urational& DefaultUserCropL() const { return fDefaultUserCropL; }
  const dng_urational& DefaultUserCropB() const { return fDefaultUserCropB; }
  const dng_urational& DefaultUserCropR() const { return fDefaultUserCropR; }
  /// Makes the pixels square.
  const dng_urational& DefaultScaleH() const { return fDefaultScaleH; }
  const dng_urational& DefaultScaleV() const { return fDefaultScaleV; }
  const dng_urational& BestQualityScale() const { return fBestQualityScale; }
  /// The size of stage 3 over that of stage 2.
  double RawToFullScaleH() const { return fRawToFullScaleH; }
  double RawToFullScaleV() const { return fRawToFullScaleV; }

  void SetDefaultCropSize(dng_urational h, dng_urational v);
  void SetDefaultCropSize(uint32_t h, uint32_t v) { SetDefaultCropSize({h, 1}, {v, 1}); }
  void SetDefaultCropOrigin(dng_urational h, dng_urational v);
  void SetDefaultCropOrigin(uint32_t h, uint32_t v) { SetDefaultCropOrigin({h, 1}, {v, 1}); }
  void SetDefaultUserCrop(dng_urational top, dng_urational left, dng_urational bottom, dng_urational right);
  void SetDefaultScale(dng_urational h, dng_urational v);
  void SetBestQualityScale(dng_urational scale) { fBestQualityScale = scale; }
  void SetRawToFullScale(double h, double v);

  /// The default crop in stage-3 pixels.
  dng_rect DefaultCropArea() const;
  double SquarePixelCropHeight() const;
  double DefaultCropAspectRatio() const { return fDefaultCropSizeH.As_real64() / SquarePixelCropHeight(); }
  /// Of a stage-3 pixel, width over height.
  double PixelAspectRatio() const;
  uint32_t DefaultFinalWidth() const { return FinalWidth(fDefaultScaleH.As_real64()); }
  uint32_t DefaultFinalHeight() const { return FinalHeight(fDefaultScaleH.As_real64()); }
  uint32_t BestQualityFinalWidth() const { return FinalWidth(BestQualityScaleH()); }
  uint32_t BestQualityFinalHeight() const { return FinalHeight(BestQualityScaleH()); }

  /// The sizes that a proxy had before it was reduced.
  dng_point OriginalDefaultFinalSize() const { return fOriginalDefaultFinalSize; }
  dng_point OriginalBestQualityFinalSize() const { return fOriginalBestQualityFinalSize; }
  const dng_urational& OriginalDefaultCropSizeH() const { return fOriginalDefaultCropSizeH; }
  const dng_urational& OriginalDefaultCropSizeV() const { return fOriginalDefaultCropSizeV; }
  void SetOriginalSizes(dng_point size);
  /// Gives those that are not set the negative's present sizes.
  void SetDefaultOriginalSizes();

  // Hints for rendering.

  double BaselineNoise() const { return fBaselineNoise.As_real64(); }
  /// In stops.
  double BaselineExposure() const { return fBaselineExposure.As_real64(); }
  double BaselineSharpness() const { return fBaselineSharpness.As_real64(); }
  double LinearResponseLimit() const { return fLinearResponseLimit.As_real64(); }
  double ShadowScale() const { return fShadowScale.As_real64(); }
  const dng_urational& BaselineNoiseR() const { return fBaselineNoise; }
  const dng_srational& BaselineExposureR() const { return fBaselineExposure; }
  const dng_urational& BaselineSharpnessR() const { return fBaselineSharpness; }
  const dng_urational& LinearResponseLimitR() const { return fLinearResponseLimit; }
  const dng_urational& ShadowScaleR() const { return fShadowScale; }
  const dng_urational& NoiseReductionApplied() const { return fNoiseReductionApplied; }
  const dng_urational& ChromaBlurRadius() const { return fChromaBlurRadius; }
  const dng_urational& AntiAliasStrength() const { return fAntiAliasStrength; }
  const dng_noise_profile& NoiseProfile() const { return fNoiseProfile; }
  /// With the offset of the profile.
  double TotalBaselineExposure(const dng_camera_profile_id& id) const;

  void SetBaselineNoise(double noise) { fBaselineNoise.Set_real64(noise, 100); }
  void SetBaselineExposure(double stops) { fBaselineExposure.Set_real64(stops, 100); }
  void SetBaselineSharpness(double sharpness) { fBaselineSharpness.Set_real64(sharpness, 100); }
  void SetLinearResponseLimit(double limit) { fLinearResponseLimit.Set_real64(limit, 100); }
  /// Ignores values outside (0, 1].
  void SetShadowScale(dng_urational scale);
  void SetNoiseReductionApplied(dng_urational amount) { fNoiseReductionApplied = amount; }
  void SetChromaBlurRadius(dng_urational radius) { fChromaBlurRadius = radius; }
  void SetAntiAliasStrength(dng_urational strength) { fAntiAliasStrength = strength; }
  void SetNoiseProfile(const dng_noise_profile& profile) { fNoiseProfile = profile; }

  // Colour. Values are rounded to what a file can hold, so that a negative renders the same after it is saved.

  uint32_t ColorChannels() const { return fColorChannels; }
  bool IsMonochrome() const { return fColorChannels == 1; }
  uint32_t ColorimetricReference() const { return fColorimetricReference; }
  bool IsSceneReferred() const { return fColorimetricReference == kSceneReferred; }
  void SetColorChannels(uint32_t channels) { fColorChannels = channels; }
  void SetColorimetricReference(uint32_t reference) { fColorimetricReference = reference; }

  /// The gain that the camera applied to a channel before storing it; the smallest is 1.
  double AnalogBalance(uint32_t channel) const;
  dng_urational AnalogBalanceR(uint32_t channel) const;
  void SetAnalogBalance(const dng_vector& balance);

  /// The white balance as shot is given by one of these two, or by neither.
  bool HasCameraNeutral() const { return fCameraNeutral.NotEmpty(); }
  const dng_vector& CameraNeutral() const { return fCameraNeutral; }
  dng_urational CameraNeutralR(uint32_t channel) const;
  void SetCameraNeutral(const dng_vector& neutral);
  bool HasCameraWhiteXY() const { return fCameraWhiteXY.x > 0 && fCameraWhiteXY.y > 0; }
  const dng_xy_coord& CameraWhiteXY() const { return fCameraWhiteXY; }
  std::array<dng_urational, 2> GetCameraWhiteXY() const;
  void SetCameraWhiteXY(const dng_xy_coord& white);

  /// How this one camera differs from the reference camera of its model.
  const dng_matrix& CameraCalibration1() const { return fCameraCalibration1; }
  const dng_matrix& CameraCalibration2() const { return fCameraCalibration2; }
  const dng_string& CameraCalibrationSignature() const { return fCameraCalibrationSignature; }
  void SetCameraCalibration1(const dng_matrix& matrix);
  void SetCameraCalibration2(const dng_matrix& matrix);
  void SetCameraCalibrationSignature(std::string_view signature) { fCameraCalibrationSignature.Set(signature); }

  uint32_t ProfileCount() const { return static_cast<uint32_t>(fCameraProfiles.size()); }
  const dng_camera_profile& ProfileByIndex(uint32_t index) const { return *fCameraProfiles.at(index); }
  /// Appends it, dropping a profile that it duplicates.
  void AddProfile(std::unique_ptr<dng_camera_profile> profile);
  void ClearProfiles();
  /// The best match: by name and fingerprint, by either, then the newest version of the name.
  virtual const dng_camera_profile* ProfileByID(const dng_camera_profile_id& id, bool useDefault = true) const;
  virtual const dng_camera_profile* ProfileToEmbed(const dng_metadata& metadata) const;
  const dng_string& AsShotProfileName() const { return fAsShotProfileName; }
  void SetAsShotProfileName(std::string_view name) { fAsShotProfileName.Set(name); }

  virtual std::unique_ptr<dng_color_spec> MakeColorSpec(const dng_camera_profile_id& id) const;

  // Linearisation. The setters make the record when there is none; it is dropped once no longer needed.

  const dng_linearization_info* GetLinearizationInfo() const { return fLinearizationInfo.get(); }
  dng_linearization_info& NeedLinearizationInfo();
  void SetActiveArea(const dng_rect& area);
  void SetMaskedAreas(std::span<const dng_rect> areas);
  void SetLinearization(std::vector<uint16_t> table);
  void SetBlackLevel(double black, int32_t plane = kAllPlanes);
  void SetQuadBlacks(double b00, double b01, double b10, double b11, int32_t plane = kAllPlanes);
  void SetBlackLevel6x6(std::span<const double, 36> blacks, int32_t plane = kAllPlanes);
  /// One for each column, or row, of the active area; none removes them.
  void SetBlackLevelDeltaH(std::span<const double> deltas);
  void SetBlackLevelDeltaV(std::span<const double> deltas);
  void SetWhiteLevel(double white, int32_t plane = kAllPlanes);
  uint32_t WhiteLevel(uint32_t plane = 0) const;

  // The mosaic, likewise. The patterns are made of the colour keys, which are red, green and blue unless set.

  const dng_mosaic_info* GetMosaicInfo() const { return fMosaicInfo.get(); }
  dng_mosaic_info& NeedMosaicInfo();
  void ClearMosaicInfo();
  void SetColorKeys(uint8_t c0, uint8_t c1, uint8_t c2, uint8_t c3 = kColorKeyNone);
  /// 0 is GRBG, 1 RGGB, 2 BGGR and 3 GBRG.
  void SetBayerMosaic(uint32_t phase);
  /// The row and column of the red sample in the two rows and columns of the phase's pattern.
  static dng_point BayerRed(uint32_t phase);
  void SetFujiMosaic(uint32_t phase);
  /// The phase is the row offset times 6 plus the column offset.
  void SetFujiMosaic6x6(uint32_t phase);
  /// Two bits for each cell of eight rows of two, the first cell lowest.
  void SetQuadMosaic(uint32_t pattern);
  void SetGreenSplit(uint32_t split);
  /// Treats the two greens of a Bayer sensor as different colours; false for any other negative.
  virtual bool SetFourColorBayer();
  /// Whether the demosaic can take values below black.
  virtual bool MosaicCapability(dng_host&) const { return false; }

  dng_opcode_list& OpcodeList1() { return fOpcodeList1; }
  dng_opcode_list& OpcodeList2() { return fOpcodeList2; }
  dng_opcode_list& OpcodeList3() { return fOpcodeList3; }
  const dng_opcode_list& OpcodeList1() const { return fOpcodeList1; }
  const dng_opcode_list& OpcodeList2() const { return fOpcodeList2; }
  const dng_opcode_list& OpcodeList3() const { return fOpcodeList3; }

  // Images. Each is null while it does not exist.

  const dng_image* Stage1Image() const { return fStage1Image.get(); }
  const dng_image* Stage2Image() const { return fStage2Image.get(); }
  const dng_image* Stage3Image() const { return fStage3Image.get(); }
  void SetStage1Image(std::unique_ptr<dng_image> image);
  void SetStage2Image(std::unique_ptr<dng_image> image);
  void SetStage3Image(std::unique_ptr<dng_image> image);
  double Stage3Gain() const { return fStage3Gain; }
  /// What black still is in stage 3, out of 65535.
  uint16_t Stage3BlackLevel() const { return fStage3BlackLevel; }
  double Stage3BlackLevelNormalized() const { return fStage3BlackLevel / 65535.0; }
  void SetStage3BlackLevel(uint16_t level) { fStage3BlackLevel = level; }

  bool IsFloatingPoint() const { return fFloatingPoint; }
  void SetFloatingPoint(bool value) { fFloatingPoint = value; }
  /// Whether size or quality was given up for speed.
  bool IsPreview() const { return fIsPreview; }
  void SetIsPreview(bool value) { fIsPreview = value; }
  /// Whether the data failed to match a digest stored with it.
  bool IsDamaged() const { return fIsDamaged; }
  void SetIsDamaged(bool value) { fIsDamaged = value; }

  const dng_image* TransparencyMask() const { return fTransparencyMask.get(); }
  void SetTransparencyMask(std::unique_ptr<dng_image> mask, uint32_t bitDepth = 0);
  virtual bool NeedFlattenTransparency(dng_host&) { return fTransparencyMask != nullptr; }
  virtual void FlattenTransparency(dng_host& host);
  const dng_image* UnflattenedStage3Image() const;

  // What is saved as DNG.

  RawImageStage GetRawImageStage() const { return fRawImageStage; }
  /// The copy kept for saving, or else the earliest image that remains.
  const dng_image& RawImage() const;
  uint16_t RawImageBlackLevel() const;
  /// 16, 24 or 32; 0 when unknown.
  uint32_t RawFloatBitDepth() const { return fRawFloatBitDepth; }
  void SetRawFloatBitDepth(uint32_t bits) { fRawFloatBitDepth = bits; }
  const dng_jpeg_image* RawJPEGImage() const { return fRawJPEGImage.get(); }
  void SetRawJPEGImage(std::unique_ptr<dng_jpeg_image> image);
  const dng_image* RawTransparencyMask() const;
  uint32_t RawTransparencyMaskBitDepth() const;

  /// Replaces the raw data by a small form of stage 3: 8 bits or 16-bit floats, trimmed to the default crop, and of at
  /// most that long side and pixel count. 0 means no limit.
  void ConvertToProxy(dng_host& host, dng_image_writer& writer, uint32_t proxySize = 0, uint64_t proxyCount = 0);
  /// An 8-bit form of a 16-bit image, with its black codes; null for any other image. The opcodes that decode it are
  /// appended to the list.
  std::unique_ptr<dng_image> EncodeRawProxy(dng_host& host, const dng_image& source, dng_opcode_list& opcodes,
                                            std::span<double, kMaxSamplesPerPixel> blackCodes) const;

  const dng_string& OriginalRawFileName() const { return fOriginalRawFileName; }
  void SetOriginalRawFileName(std::string_view name) { fOriginalRawFileName.Set(name); }
  /// Whether the file embedded its original, even if that was not read.
  bool HasOriginalRawFileData() const { return fHasOriginalRawFileData; }
  const dng_memory_block* OriginalRawFileData() const { return fOriginalRawFileData.get(); }
  void SetOriginalRawFileData(std::unique_ptr<dng_memory_block> data);
  const dng_memory_block* PrivateData() const { return fDNGPrivateData.get(); }
  void SetPrivateData(std::unique_ptr<dng_memory_block> data) { fDNGPrivateData = std::move(data); }

  // Digests. Each is null until it is read from a file or its Find is called. Only the unique id may be found on
  // several threads at once.

  static dng_fingerprint FindImageDigest(dng_host& host, const dng_image& image);
  const dng_fingerprint& RawImageDigest() const { return fRawImageDigest; }
  const dng_fingerprint& NewRawImageDigest() const { return fNewRawImageDigest; }
  const dng_fingerprint& RawJPEGImageDigest() const { return fRawJPEGImageDigest; }
  const dng_fingerprint& OriginalRawFileDigest() const { return fOriginalRawFileDigest; }
  void FindRawImageDigest(dng_host& host) const;
  void FindNewRawImageDigest(dng_host& host) const;
  void FindRawJPEGImageDigest(dng_host& host) const;
  void FindOriginalRawFileDigest() const;
  /// Forgets the three digests of the raw image.
  void ClearRawImageDigests() const;
  /// These mark the negative as damaged when a stored digest does not match.
  void ValidateRawImageDigest(dng_host& host);
  void ValidateOriginalRawFileDigest();

  /// Identifies the raw data together with what else decides its pixels; the key of caches.
  dng_fingerprint RawDataUniqueID() const;
  void SetRawDataUniqueID(const dng_fingerprint& id);
  void FindRawDataUniqueID(dng_host& host) const;
  virtual void RecomputeRawDataUniqueID(dng_host& host);

 protected:
  explicit dng_negative(dng_host& host);

  /// The part of construction that needs virtual calls.
  virtual void Initialize() {}
  virtual std::unique_ptr<dng_linearization_info> MakeLinearizationInfo();
  virtual std::unique_ptr<dng_mosaic_info> MakeMosaicInfo();

  virtual void DoBuildStage2(dng_host& host);
  virtual void PostOpcodeList2Hook(dng_host&) {}
  /// Whether stage 2 is floating-point but must be saved for readers that know only integers.
  virtual bool NeedDefloatStage2(dng_host& host);
  virtual void DefloatStage2(dng_host& host);
  /// The transforms are those of dng_mosaic_info::Interpolate.
  virtual void DoBuildStage3(dng_host& host, int32_t srcPlane, std::span<dng_matrix> scaleTransforms);
  virtual void DoInterpolateStage3(dng_host& host, int32_t srcPlane, std::span<dng_matrix> scaleTransforms);
  virtual void DoMergeStage3(dng_host& host, std::span<dng_matrix> scaleTransforms);
  virtual void AdjustProfileForStage3() {}
  virtual void ResizeTransparencyToStage3(dng_host& host, bool convertTo8Bit);

  dng_memory_allocator& fAllocator;
  dng_string fModelName;
  dng_string fLocalName;
  dng_metadata fMetadata;

  dng_urational fDefaultCropSizeH;
  dng_urational fDefaultCropSizeV;
  dng_urational fDefaultCropOriginH = {0, 1};
  dng_urational fDefaultCropOriginV = {0, 1};
  dng_urational fDefaultUserCropT = {0, 1};
  dng_urational fDefaultUserCropL = {0, 1};
  dng_urational fDefaultUserCropB = {1, 1};
  dng_urational fDefaultUserCropR = {1, 1};
  dng_urational fDefaultScaleH = {1, 1};
  dng_urational fDefaultScaleV = {1, 1};
  dng_urational fBestQualityScale = {1, 1};
  dng_point fOriginalDefaultFinalSize;
  dng_point fOriginalBestQualityFinalSize;
  dng_urational fOriginalDefaultCropSizeH;
  dng_urational fOriginalDefaultCropSizeV;
  double fRawToFullScaleH = 1;
  double fRawToFullScaleV = 1;

  dng_urational fBaselineNoise = {100, 100};
  dng_urational fNoiseReductionApplied;
  dng_noise_profile fNoiseProfile;
  dng_srational fBaselineExposure = {0, 100};
  dng_urational fBaselineSharpness = {100, 100};
  dng_urational fChromaBlurRadius;
  dng_urational fAntiAliasStrength = {100, 100};
  dng_urational fLinearResponseLimit = {100, 100};
  dng_urational fShadowScale = {1, 1};

  uint32_t fColorimetricReference = kSceneReferred;
  uint32_t fColorChannels = 0;
  dng_vector fAnalogBalance;
  dng_vector fCameraNeutral;
  dng_xy_coord fCameraWhiteXY;
  dng_matrix fCameraCalibration1;
  dng_matrix fCameraCalibration2;
  dng_string fCameraCalibrationSignature;
  std::vector<std::unique_ptr<dng_camera_profile>> fCameraProfiles;
  dng_string fAsShotProfileName;

  mutable dng_fingerprint fRawImageDigest;
  mutable dng_fingerprint fNewRawImageDigest;
  mutable dng_fingerprint fRawJPEGImageDigest;
  mutable dng_fingerprint fOriginalRawFileDigest;

  /// The new digest of a raw image without its mask, taken while the image was decoded.
  struct DecodedDigest {
    const dng_image* fImage = nullptr;
    PixelType fType = PixelType::kNone;
    dng_fingerprint fDigest;
  };
  mutable DecodedDigest fDecodedDigest;

  dng_string fOriginalRawFileName;
  bool fHasOriginalRawFileData = false;
  std::unique_ptr<dng_memory_block> fOriginalRawFileData;
  std::unique_ptr<dng_memory_block> fDNGPrivateData;

  std::unique_ptr<dng_linearization_info> fLinearizationInfo;
  std::unique_ptr<dng_mosaic_info> fMosaicInfo;
  dng_opcode_list fOpcodeList1{1};
  dng_opcode_list fOpcodeList2{2};
  dng_opcode_list fOpcodeList3{3};

  std::unique_ptr<dng_image> fStage1Image;
  std::unique_ptr<dng_image> fStage2Image;
  std::unique_ptr<dng_image> fStage3Image;
  std::unique_ptr<dng_image> fUnflattenedStage3Image;
  std::unique_ptr<dng_image> fTransparencyMask;
  double fStage3Gain = 1;
  uint16_t fStage3BlackLevel = 0;
  bool fFloatingPoint = false;
  bool fIsPreview = false;
  bool fIsDamaged = false;

  RawImageStage fRawImageStage = RawImageStage::kNone;
  std::unique_ptr<dng_image> fRawImage;
  uint16_t fRawImageBlackLevel = 0;
  uint32_t fRawFloatBitDepth = 0;
  std::unique_ptr<dng_jpeg_image> fRawJPEGImage;
  std::unique_ptr<dng_image> fRawTransparencyMask;
  uint32_t fRawTransparencyMaskBitDepth = 0;

 private:
  double BestQualityScaleH() const { return fBestQualityScale.As_real64() * fDefaultScaleH.As_real64(); }
  uint32_t FinalWidth(double scaleH) const;
  uint32_t FinalHeight(double scaleH) const;

  void SetBlackPattern(uint32_t side, std::span<const double> blacks, int32_t plane);

  void ParseRawIFD(const dng_ifd& raw, const dng_ifd& first);

  PixelType NewDigestPixelType(const dng_image& image) const;
  /// Where the stage-1 image's tiles in the file are those of the new digest, what its reading calls as each is
  /// decoded, to fill `digests`; the stored new digest is then checked without reading the image again.
  std::optional<zv_area_function> TileDigester(dng_host& host, const dng_ifd& raw,
                                               std::vector<dng_fingerprint>& digests) const;
  void ParseHints(const dng_shared& shared);
  void ParseColor(dng_host& host, dng_stream& stream, const dng_shared& shared);
  void ParseProvenance(dng_host& host, dng_stream& stream, const dng_shared& shared);

  RawImageStage ChooseRawImageStage(dng_host& host) const;
  void KeepRawImageAt(RawImageStage stage, const dng_image& image, uint16_t blackLevel);

  void DropRawData();
  void ReduceStage3(dng_host& host, uint32_t side, uint64_t pixels);
  void EncodeStage3AsRaw(dng_host& host, dng_image_writer& writer);

  mutable std::mutex fRawDataUniqueIDMutex;
  mutable dng_fingerprint fRawDataUniqueID;
};
