#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "negative/tiff/engine_shared.h"
#include "negative/tiff/info.h"

enum class FileFormat {
  kUnknown,
  kTIFF,  ///< Also DNG, and the raw files that are built like a TIFF.
  kJPEG,
  kPNG,
  kPSD,
  kHEIF,
  kCameraRaw,  ///< In a container of the maker's own.
  // Known by their signatures, and not read.
  kWebP,
  kJPEG2000,
  kJPEGXL,
  kAVIF,
};

/// What the header of a Canon CRW file says of its raw data.
struct zv_ciff_values {
  zv_block fRawData;
  uint32_t fRawWidth = 0;  ///< Of the sensor.
  uint32_t fRawHeight = 0;
  uint32_t fImageWidth = 0;  ///< Of the picture.
  uint32_t fImageHeight = 0;
  uint32_t fOrientation = 0;  ///< A dng_orientation code.
  uint32_t fWhiteBalanceMode = 0;
  uint32_t fColorTemperature = 0;  ///< Kelvin of a custom white balance; 0 when absent.
  uint32_t fDecoderTable = 0;      ///< 0, 1 or 2.
  zv_block fPreview;               ///< The embedded JPEG.
  /// The colour-balance record of the later bodies: its own size in bytes, then the levels of red, two greens and
  /// blue for auto, daylight, shade, cloudy, tungsten, fluorescent, flash, custom and a temperature, then blacks.
  std::vector<uint16_t> fColorBalance;
  /// The colour record of some PowerShots, which holds the white balance of the shot: the G1's levels of its four
  /// colours, the S40's multipliers.
  std::vector<uint16_t> fColorInfo;
};

/// Radii and values of a lens correction, as Fujifilm samples it.
struct zv_fuji_lens_samples {
  bool fPresent = false;
  uint32_t fCount = 0;
  std::vector<dng_srational> fRadius;
  std::vector<dng_srational> fValue;  ///< Distortion in percent; for lateral colour the red values.
  std::vector<dng_srational> fBlue;   ///< Lateral colour only.
};

/// What the header, the directory of tags and the maker note of a Fujifilm RAF file say.
struct zv_raf_values {
  zv_block fPreview;       ///< The embedded JPEG.
  uint32_t fFormat = 0;    ///< The word after the raw data's length: 1, 2 or other.
  zv_block fSecondPixels;  ///< The second, less sensitive pixel set of some sensors.
  uint32_t fRawWidth = 0;
  uint32_t fRawHeight = 0;
  uint32_t fSecondRawWidth = 0;  ///< The size that some models give besides.
  uint32_t fSecondRawHeight = 0;
  uint32_t fCropLeft = 0;
  uint32_t fCropTop = 0;
  uint32_t fCropWidth = 0;
  uint32_t fCropHeight = 0;
  uint32_t fHeaderBlack = 0;
  std::array<uint32_t, 4> fBlackLevels{};
  std::array<uint32_t, 36> fBlackPattern{};  ///< Of the 6 x 6 cell, row by row.
  bool fHasBlackPattern = false;
  uint32_t fCropMode = 0;  ///< The aspect ratio chosen on the camera.
  bool fHasExposureCompensation = false;
  double fExposureCompensation = 0;  ///< In stops.
  uint32_t fExposureMode = 0;
  std::array<double, 2> fWhiteBalance{};    ///< Red and blue levels of the shot, relative to green; 0 when not given.
  std::array<double, 2> fDaylight{-1, -1};  ///< Red and blue levels of daylight, relative to green; -1 when not given.
  zv_fuji_lens_samples fDistortion;
  zv_fuji_lens_samples fLateralColor;
  int32_t fCenterOffsetH = 0;  ///< Of the optical centre, in tenths of a pixel.
  int32_t fCenterOffsetV = 0;
  double fVignetteRadius = 0;  ///< Reference radius of the vignetting samples; 0 when there are none.
  zv_fuji_lens_samples fVignetting;
};

/// What a CR3 file's boxes say of its main image: the stream description of its CMP1 box, in the codec's order
/// (version, width, height, tile width and height, bits a sample, planes, mosaic layout, encoding, levels, the tile
/// column and row flags, header size), and where its coded data lie.
struct zv_cr3_values {
  bool fHasImage = false;
  std::array<int32_t, 13> fStream{};
  uint64_t fDataOffset = 0;
  uint64_t fDataSize = 0;
};

/// What the blocks of a Minolta MRW file, and the Minolta-style block of some Sony files, say.
struct zv_mrw_values {
  bool fBigEndian = true;
  uint64_t fRawDataOffset = 0;
  uint32_t fVersion = 0;  ///< The first four bytes of the picture-dimensions block, big-endian.
  uint32_t fSensorHeight = 0;
  uint32_t fSensorWidth = 0;
  uint32_t fImageHeight = 0;
  uint32_t fImageWidth = 0;
  uint32_t fDataSize = 0;
  uint32_t fPixelSize = 0;
  uint32_t fStorageMethod = 0;
  uint32_t fBayerPattern = 0;
  std::array<uint16_t, 4> fWhiteBalance{};  ///< In the order of the 2 x 2 pattern.
};

/// What kind of file a stream holds, and for one that is built like a TIFF, its directories.
class zv_info : public dng_info {
 public:
  /// From the start of the stream. A file of no known kind is not an error here.
  void Parse(dng_host& host, dng_stream& stream) override;
  void PostParse(dng_host& host) override;

  /// Raises unless the file is built like a TIFF.
  const zv_shared& Shared() const;

  /// Whether it holds sensor data, so that any finished picture in it is only a preview.
  bool IsCameraRaw() const;
  /// Whether its TIFF header is followed by the mark of a CR2 file.
  bool HasCR2Signature() const { return fHasRawSignature; }
  /// Whether it begins as a BigTIFF file, whose offsets of 64 bits no reader takes.
  bool IsBigTIFF() const;
  /// Whether it begins with BigTIFF's magic, but not with the rest of its header.
  bool HasDamagedBigTIFFHeader() const;
  /// Whether its first directory has an entry for the make or the model, but neither holds any text: a name that was
  /// written and is lost, as a file that never had one is not.
  bool HasLostCameraName() const;
  /// Whether the make or the model holds a byte that no camera writes in its name (IsGarbledCameraName).
  bool HasGarbledName() const;
  /// Raises kErrorBadFormat unless it names its camera as every camera does, by make and model in plain ASCII, and
  /// says what of the name is lost or damaged: for a file of a camera maker's own kind, whose reader knows its camera
  /// by them.
  void RequireCameraName() const;
  /// Raises kErrorBadFormat where it is of a maker's own container that the engine reads and that is cut short or
  /// damaged, and says which; what was read before the damage is kept, for the readers.
  void RequireSoundContainer() const;

  /// Reads a block that is a TIFF file of its own, with offsets from its header, whose first directory holds the
  /// entries of `parent`: the EXIF directory (kParentExif) or a maker note's. CR3 files keep their EXIF and maker
  /// notes so. `block` is a view of the block alone, at its start. A block that is no TIFF is passed over; a damaged
  /// one keeps what was read before the damage.
  void ParseTIFFBlock(dng_host& host, dng_stream& block, uint32_t parent);

  FileFormat fFormat = FileFormat::kUnknown;
  /// The first bytes of the file, by which its kind was told: at most 32.
  std::string fHead;

  // The values of the makers' own containers, for the kinds that fMagic names (see RawContainer).
  zv_ciff_values fCIFF;
  zv_raf_values fRAF;
  uint32_t fFujiRawDataOffset = 0;
  uint32_t fFujiRawDataCount = 0;
  zv_mrw_values fMRW;
  zv_cr3_values fCR3;

 protected:
  void ParseTag(dng_host& host, dng_stream& stream, const Records& records, const TagEntry& tag) override;
  /// The "SR2 " block of a converted file: the camera's private directory, as a Sony raw file has it.
  void ParseSonyPrivateData(dng_host& host, dng_stream& stream, uint64_t size, uint64_t originalOffset,
                            uint64_t offset) override;

 private:
  void ParseContainer(dng_host& host, dng_stream& stream, void (*parse)(dng_host&, dng_stream&, zv_info&));
  /// The private and enciphered directories of Sony's raw files. Defined with the containers.
  void ParseSonyDirectories(dng_host& host, dng_stream& stream);
  /// The private directory at `offset` and the enciphered one that it names, whose offsets are `base` away.
  void ParseSonyPrivateIFD(dng_host& host, dng_stream& stream, uint64_t offset, int64_t base);

  bool fHasRawSignature = false;
  bool fHasCameraNameEntry = false;  ///< A Make or Model entry in the first directory, whatever it holds.
  bool fDamagedContainer = false;
  bool fContainerCutShort = false;  ///< It names data beyond the end of the file.
};
