#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/core/rational.h"
#include "foundation/core/rect.h"
#include "foundation/host/parallel_for.h"
#include "foundation/image/pixel_buffer.h"
#include "metadata/records/tag_parsing.h"
#include "negative/noise_profile.h"

class dng_host;
class dng_image;
class dng_jpeg_image;
class dng_shared;

/// What made a preview, and from which settings.
struct dng_preview_record {
  bool fIsPrimary = true;
  dng_string fApplicationName;
  dng_string fApplicationVersion;
  dng_string fSettingsName;
  dng_fingerprint fSettingsDigest;
  uint32_t fColorSpace = kPreviewSpaceUnset;
  dng_string fDateTime;
  double fRawToPreviewGain = 1;
  uint32_t fCacheVersion = 0;
};

/// One image of a TIFF file, as its directory describes it. Until IsValidDNG has passed, any field may hold anything.
/// A strip counts as a tile of the image's width.
class dng_ifd {
 public:
  /// Longer lists of offsets and byte counts are only located.
  static constexpr uint32_t kMaxTileInfo = 32;

  dng_ifd() = default;
  dng_ifd(const dng_ifd&) = default;
  dng_ifd& operator=(const dng_ifd&) = default;
  virtual ~dng_ifd() = default;

  virtual std::unique_ptr<dng_ifd> Clone() const;

  /// Returns whether the tag was taken.
  virtual bool ParseTag(dng_stream& stream, const TagEntry& tag);
  /// Gives absent tags their defaults, once all are read.
  virtual void PostParse();

  virtual bool IsValidDNG(const dng_shared& shared, uint32_t parentCode) const;
  virtual bool IsValidCFA(const dng_shared& shared, uint32_t parentCode) const;

  dng_rect Bounds() const;
  bool IsFloatingPoint() const { return fSampleFormat[0] == kSampleFormatFloat; }
  /// The smallest type that holds a sample.
  virtual PixelType GetPixelType() const;
  /// The white level that applies where the directory gives none.
  double DefaultWhiteLevel() const;
  virtual bool IsBaselineJPEG() const;

  uint32_t TilesAcross() const;
  uint32_t TilesDown() const;
  uint32_t TilesPerImage() const;
  /// Tiles keep their full size at the image's edge; the last strip does not.
  dng_rect TileArea(uint32_t row, uint32_t col) const;
  /// 0 for compressed data, whose size cannot be told.
  virtual uint32_t TileByteCount(const dng_rect& tile) const;

  /// For writing: layouts of about that many bytes apiece, whose sides are multiples of the cell.
  void FindTileSize(uint32_t bytesPerTile, uint32_t cellWidth = 16, uint32_t cellHeight = 16);
  void FindStripSize(uint32_t bytesPerStrip, uint32_t cellHeight = 16);
  void SetSingleStrip();

  /// Whether the description is complete, and of a kind that TIFF files may have. ReadImage knows more kinds.
  virtual bool CanRead() const;
  /// For lossy JPEG data, also keeps the compressed tiles or works out their digest, where those are asked for.
  /// `tileRead` as dng_read_image::Read has it.
  virtual void ReadImage(dng_host& host, dng_stream& stream, dng_image& image, dng_jpeg_image* jpegImage = nullptr,
                         dng_fingerprint* jpegDigest = nullptr, const zv_area_function* tileRead = nullptr) const;

  bool fHasNewSubFileType = false;
  uint32_t fNewSubFileType = kSubFileMainImage;
  uint32_t fImageWidth = 0;
  uint32_t fImageLength = 0;
  std::array<uint32_t, kMaxSamplesPerPixel> fBitsPerSample{};
  uint32_t fBitsPerSampleCount = 0;  ///< As stored; one value stands for every sample.
  /// A depth above 32 bits was stored, for which fBitsPerSample holds 32; no reader takes such samples.
  bool fHasDeeperSamples = false;
  uint32_t fCompression = kCompressionNone;
  uint32_t fPredictor = kPredictorNone;
  uint32_t fPhotometricInterpretation = kPhotometricUnknown;
  uint32_t fFillOrder = 1;
  uint32_t fSamplesPerPixel = 1;
  PlanarConfiguration fPlanarConfiguration = PlanarConfiguration::kInterleaved;
  uint32_t fExtraSamplesCount = 0;
  std::array<uint32_t, kMaxSamplesPerPixel> fExtraSamples{};
  std::array<uint32_t, kMaxSamplesPerPixel> fSampleFormat = {kSampleFormatUnsigned, kSampleFormatUnsigned,
                                                             kSampleFormatUnsigned, kSampleFormatUnsigned};
  uint32_t fSampleFormatCount = 0;  ///< As stored; one value stands for every sample.

  /// With what it takes to change the value in the original file.
  uint32_t fOrientation = 0;
  uint32_t fOrientationType = 0;
  uint64_t fOrientationOffset = UINT64_MAX;
  bool fOrientationBigEndian = false;

  double fXResolution = 0;
  double fYResolution = 0;
  uint32_t fResolutionUnit = 0;

  bool fUsesStrips = false;
  bool fUsesTiles = false;
  uint32_t fTileWidth = 0;
  uint32_t fTileLength = 0;
  TagLocation fTileOffsetsTag;
  std::array<uint64_t, kMaxTileInfo> fTileOffset{};
  TagLocation fTileByteCountsTag;
  std::array<uint32_t, kMaxTileInfo> fTileByteCount{};
  uint32_t fRowInterleaveFactor = 1;
  uint32_t fSubTileBlockRows = 1;
  uint32_t fSubTileBlockCols = 1;

  TagLocation fSubIFDs;

  TagLocation fJPEGTables;
  uint64_t fJPEGInterchangeFormat = 0;
  uint32_t fJPEGInterchangeFormatLength = 0;
  std::array<double, 3> fYCbCrCoefficients{};
  uint32_t fYCbCrSubSampleH = 0;
  uint32_t fYCbCrSubSampleV = 0;
  uint32_t fYCbCrPositioning = 0;
  std::array<double, 6> fReferenceBlackWhite{};

  uint32_t fCFARepeatPatternRows = 0;
  uint32_t fCFARepeatPatternCols = 0;
  CFAPattern fCFAPattern{};
  std::array<uint8_t, kMaxColorPlanes> fCFAPlaneColor = {kColorKeyRed, kColorKeyGreen, kColorKeyBlue, kColorKeyNone};
  uint32_t fCFALayout = kCFALayoutRectangular;
  uint32_t fBayerGreenSplit = 0;

  TagLocation fLinearizationTable;
  uint32_t fBlackLevelRepeatRows = 1;
  uint32_t fBlackLevelRepeatCols = 1;
  BlackLevelPattern fBlackLevel{};
  TagLocation fBlackLevelDeltaH;
  TagLocation fBlackLevelDeltaV;
  std::array<double, kMaxSamplesPerPixel> fWhiteLevel = {-1, -1, -1, -1};
  dng_rect fActiveArea;
  std::vector<dng_rect> fMaskedAreas;

  dng_urational fDefaultScaleH = {1, 1};
  dng_urational fDefaultScaleV = {1, 1};
  dng_urational fBestQualityScale = {1, 1};
  dng_urational fDefaultCropOriginH = {0, 1};
  dng_urational fDefaultCropOriginV = {0, 1};
  dng_urational fDefaultCropSizeH;
  dng_urational fDefaultCropSizeV;
  dng_urational fDefaultUserCropT = {0, 1};
  dng_urational fDefaultUserCropL = {0, 1};
  dng_urational fDefaultUserCropB = {1, 1};
  dng_urational fDefaultUserCropR = {1, 1};

  dng_urational fChromaBlurRadius;
  dng_urational fAntiAliasStrength = {1, 1};
  dng_noise_profile fNoiseProfile;
  std::array<TagLocation, 3> fOpcodeList;
  dng_preview_record fPreviewInfo;

  uint64_t fThisIFD = 0;  ///< The stream position of the directory.
  uint64_t fNextIFD = 0;  ///< As stored, so relative to the TIFF header.

  // Not from tags: how to read or write this image's data.

  /// DNG 1.0 writers followed a 16-bit difference with 16 more bits.
  bool fLosslessJPEGBug16 = false;
  uint32_t fSampleBitShift = 0;
  int32_t fCompressionQuality = -1;
  /// Some cameras store their JPEG data with a wrong first byte.
  bool fPatchFirstJPEGByte = false;
};
