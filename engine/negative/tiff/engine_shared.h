#pragma once

// The record that the engine's host makes for a TIFF-built file. Beside the tags that every TIFF and DNG file may
// have, it holds what the camera makers write in their maker notes and private directories, one record a make, so
// that each reader finds its values in one place. A value a file does not give keeps the default written here.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "negative/tiff/shared.h"

/// The camera code of a picture whose model has none.
inline constexpr uint32_t kNoCameraCode = 608;

/// A block of a file, as a position and a length in bytes; empty when absent.
struct zv_block {
  uint64_t fOffset = 0;
  uint64_t fCount = 0;

  bool IsPresent() const { return fCount != 0; }
};

/// A rectangle as a maker note gives it: top, left, bottom, right, in the maker's own convention (see each field).
struct zv_edges {
  int32_t fTop = 0;
  int32_t fLeft = 0;
  int32_t fBottom = 0;
  int32_t fRight = 0;
};

/// Radii and values of a lens-correction curve, as the camera sampled it.
template <size_t N>
struct zv_lens_samples {
  uint32_t fCount = 0;  ///< 0 when the file gives none; never above N.
  std::array<uint16_t, N> fRadius{};
  std::array<int32_t, N> fValue{};
};

struct zv_canon_values {
  bool fHighlightTonePriority = false;
  std::array<uint16_t, 4> fBlackLevels{};  ///< Per colour-filter position, in the order of the mosaic's first 2x2.
  uint16_t fWhiteLevel = 0;                ///< 0 when absent.
  /// Red and blue levels of the daylight balance over the mean of its two greens; negative when absent.
  double fDaylightRed = -1;
  double fDaylightBlue = -1;
  /// Mean green over red and over blue of the levels the camera measured for this shot; 0 when absent.
  double fRawBalanceRed = 0;
  double fRawBalanceBlue = 0;
  int32_t fShiftBlueAmber = 0;
  int32_t fShiftGreenMagenta = 0;
  bool fMultipleExposure = false;

  bool fHasSensorInfo = false;
  uint32_t fSensorWidth = 0;
  uint32_t fSensorHeight = 0;
  zv_edges fSensorBorder;  ///< Bottom and right are the last rows and columns inside, not past the end.

  /// The crop of a picture taken at another aspect ratio than the sensor's; -1 each when absent.
  int32_t fCropWidth = -1;
  int32_t fCropHeight = -1;
  int32_t fCropLeft = -1;
  int32_t fCropTop = -1;

  /// The lens's distortion, and its red and blue lateral colour, each as pairs of radius and value.
  zv_lens_samples<7> fDistortion;
  zv_lens_samples<17> fRedAberration;
  zv_lens_samples<17> fBlueAberration;

  uint32_t fRawDataOffset = 0;     ///< Of the two earliest models, whose raw data stand outside the directories.
  uint32_t fColorTemperature = 0;  ///< Kelvin of a custom white balance; 0 when absent.
  int32_t fTemperatureShift = 0;   ///< Of the white balance, in the camera's steps.
};

struct zv_epson_values {
  uint32_t fWidth = 0;  ///< The picture's size that the camera states; 0 when absent.
  uint32_t fHeight = 0;
  std::array<uint16_t, 4> fBlackLevels{};
  zv_block fPreview;  ///< The finished picture that the camera embeds.
};

struct zv_nikon_values {
  zv_block fLinearization;  ///< Tag 0x0096: the curve and predictors of a compressed file.
  bool fNoteBigEndian = false;
  uint64_t fLensDataOffset = 0;  ///< Tag 0x008C; 0 when absent.
  uint32_t fCompression = 0;     ///< Tag 0x0093.
  uint32_t fActiveDLighting = 0;
  dng_string fWhiteBalance;  ///< As the camera names it: "SUNNY", "CLOUDY", ...
  std::array<uint16_t, 4> fBlackLevels{};
  dng_vector fLevelsNeutral;                   ///< Tag 0x000C: the multipliers of the shot, as the neutral they give.
  dng_vector fColorBalanceNeutral;             ///< Tag 0x0097, where it is not enciphered; empty when not read.
  std::array<double, 2> fWhiteBalanceGains{};  ///< Tag 0x0014: red and blue; 0 when absent.
  uint32_t fCaptureRotation = 0;               ///< Tag 0x0E01, in degrees.
  /// Tags 0x0045 and 0x0046: the crop and size of a picture that the camera resampled.
  std::array<uint32_t, 6> fResampleCrop{};
  bool fHasResampleCrop = false;
  struct LensDistortion {
    bool fValid = false;
    std::vector<dng_srational> fSamples;  ///< At most 255.
  } fLensDistortion;
};

struct zv_olympus_values {
  std::array<uint16_t, 2> fValidBits{};  ///< 0x0611
  uint32_t fCropLeft = 0;                ///< 0x0612 to 0x0615
  uint32_t fCropTop = 0;
  uint32_t fCropWidth = 0;
  uint32_t fCropHeight = 0;
  uint32_t fPackingMode = 0;                     ///< 0x0620
  std::array<uint16_t, 14> fCodingParameters{};  ///< 0x0640 to 0x0649, then 0x0650 to 0x0653
  std::array<uint16_t, 2> fLevels{};             ///< 0x0805
  std::array<uint16_t, 4> fBlackLevels{};        ///< 0x0600, in the order of the 2 x 2 pattern
  std::array<uint32_t, 4> fImageArea{};          ///< 0x1113: left, top, right, bottom
  // Levels of red and blue over a green of 256.
  std::array<uint16_t, 2> fAsShotLevels{};     ///< 0x0100 of the image-processing directory: the shot's
  std::array<uint16_t, 2> fWhiteBalance{};     ///< 0x010A, 0x0122: daylight's
  std::array<uint16_t, 2> fWhiteBalance2{};    ///< 0x0102: 3000 K's
  std::array<uint16_t, 2> fWhiteBalance3{};    ///< 0x010C: 6600 K's
  std::vector<uint16_t> fWhiteBalanceVector1;  ///< 0x0125: red, green and blue, in 256ths too
  std::vector<uint16_t> fWhiteBalanceVector2;  ///< 0x0126
  uint32_t fLensCorrectionKind = 0;            ///< 0x1502
  std::vector<double> fDistortion;             ///< 0x150A
  std::vector<double> fLateralColor;           ///< 0x150C
  bool fLateralColorOff = false;               ///< 0x150D
  std::array<zv_block, 2> fPreviews;           ///< The maker note's finished pictures.
  uint64_t fNoteOffset = 0;                    ///< Of the maker note in the file.
};

struct zv_panasonic_values {
  uint32_t fSensorWidth = 0;                ///< 0x0002
  uint32_t fSensorHeight = 0;               ///< 0x0003
  zv_edges fSensorBorder;                   ///< 0x0004 to 0x0007
  uint32_t fCFAPattern = 0;                 ///< 0x0009
  uint32_t fBitsPerSample = 0;              ///< 0x000A
  std::array<uint32_t, 3> fValues18{};      ///< 0x0018 to 0x001A
  std::array<uint32_t, 3> fBlackLevels{};   ///< 0x001C to 0x001E: red, green, blue
  std::array<uint32_t, 3> fWhiteBalance{};  ///< 0x0024 to 0x0026: the as-shot gains of red, green and blue
  uint32_t fRawFormat = 0;                  ///< 0x002D
  zv_block fPreview;                        ///< 0x002E
  zv_edges fCrop;                           ///< 0x002F to 0x0032
  zv_edges fCrop2;
  uint32_t fRawDataOffset = 0;  ///< 0x0118
  zv_block fDistortion;         ///< 0x0119
  zv_block fLateralColor;       ///< 0x011B
};

struct zv_pentax_values {
  /// 0x023E: left, top, width, height; none where the note lacks the entry, as the older bodies' notes do.
  std::optional<std::array<uint16_t, 4>> fCropArea;
  bool fCropDamaged = false;   ///< Whether the note holds a 0x023E that cannot be read as four 16-bit numbers.
  bool fDynamicRange = false;  ///< 0x0069
  uint32_t fWhiteLevel = 0;    ///< 0x007E
  struct Huffman {
    uint32_t fKind = 1;  ///< 1 or 3
    std::array<uint16_t, 2> fHeader{};
    uint32_t fCount = 0;  ///< 13 or 15
    std::array<uint16_t, 15> fCodes{};
    std::array<uint8_t, 15> fLengths{};
  } fHuffman;                     ///< 0x0220, or a whole description in 0x0085
  bool fHasHuffmanTable = false;  ///< Whether 0x0220 gave it.
  bool fPixelShift = false;       ///< 0x0243
  std::array<uint16_t, 4> fBlackLevels{};
};

struct zv_sony_values {
  uint64_t fPrivateOffset = 0;  ///< From IFD 0's DNG private data.
  uint64_t fMinoltaOffset = 0;
  uint32_t fFileFormat = 0;                     ///< 0xB000
  uint32_t fRawFileType = 0;                    ///< 0x7000
  std::vector<uint16_t> fToneCurve;             ///< 0x7010, 0x7011
  std::array<uint16_t, 4> fBlackLevels{};       ///< 0x7310
  std::array<double, 4> fRealBlackLevels{};     ///< 0x7300 or 0x7310
  uint32_t fExposureWord = 0;                   ///< 0x7316
  std::array<double, 2> fCalibration{};         ///< 0x7480 or 0x7820: c/d and e/d; 0 when absent
  std::array<uint32_t, 4> fSensorCrop{};        ///< 0x74C3: left, top, right, bottom
  std::array<uint32_t, 2> fUserCropPosition{};  ///< 0x74C7
  std::array<uint32_t, 2> fUserCropSize{};      ///< 0x74C8
  uint32_t fNoiseReduction = 0;                 ///< 0x2009, or byte 89 of a 280-byte 0x0114
  bool fLensProfile = false;                    ///< 0x7981
  std::vector<int16_t> fAberration;             ///< 0x7980; at most 16 a colour
  std::vector<int16_t> fDistortion;             ///< 0x7982; at most 16
  uint32_t fKey = 0;                            ///< Of the enciphered raw data of the earliest models.
  bool fHasKey = false;
  uint64_t fRawOffset = 0;                ///< Of the same, maker-note tag 4.
  uint32_t fModelId = 0;                  ///< 0xB001
  uint64_t fEncipheredOffset = 0;         ///< 0x7200 of the private directory
  uint32_t fEncipheredLength = 0;         ///< 0x7201
  uint32_t fEncipheredKey = 0;            ///< 0x7221
  std::array<double, 4> fWhiteBalance{};  ///< 0x7313 in red, green, green, blue order, or 0x7303
};

struct zv_samsung_values {
  zv_edges fSensorCrop;                    ///< 0xA010 values 5 to 8, as left, top, right, bottom
  bool fRangeExpansion = false;            ///< 0xA012
  bool fRangeExpansionByte = false;        ///< Byte 2465 of a 0x0060 longer than 3000 bytes
  std::array<double, 4> fBalanceLevels{};  ///< 0xA021: red, the greens and blue of the as-shot balance
  double fExposureFactor = 0;              ///< From 0xA021: the largest level over green; 0 when absent
  std::array<double, 2> fCalibration{};    ///< From 0xA024: red and blue over green
  std::array<uint32_t, 4> fBlackLevels{};  ///< 0xA028
  /// 0xA050: four pairs of mantissa and exponent.
  std::array<int32_t, 8> fDistortion{1, 0, 0, 0, 0, 0, 0, 0};
  struct Aberration {
    uint32_t fCount = 0;  ///< At most 16.
    std::array<double, 16> fRadius{};
    std::array<double, 16> fRed{};
    std::array<double, 16> fBlue{};
  } fAberration;                ///< 0xA051
  uint64_t fPrivateOffset = 0;  ///< IFD tag 0xA010
  uint32_t fPrivateCount = 0;   ///< IFD tag 0xA011
};

struct zv_phase_one_values {
  uint32_t fOrientation = 0;              ///< 256
  uint32_t fBaseISO = 0;                  ///< 260
  std::array<double, 3> fWhiteBalance{};  ///< 263: reciprocals of the camera's values
  uint32_t fRawWidth = 0;                 ///< 264
  uint32_t fRawHeight = 0;                ///< 265
  uint32_t fLeftMargin = 0;               ///< 266
  uint32_t fTopMargin = 0;                ///< 267
  uint32_t fWidth = 0;                    ///< 268
  uint32_t fHeight = 0;                   ///< 269
  uint32_t fRawFormat = 0;                ///< 270
  zv_block fRawData;                      ///< 271
  zv_block fCalibration;                  ///< 272
  std::array<uint16_t, 2> fKey{};         ///< 274
  uint32_t fCalibrationSet = 0;           ///< 523
  double fSensorTemperature = 0;          ///< 528
  uint32_t fISO = 0;                      ///< 261
  zv_block fStripOffsets;                 ///< 540
  uint32_t fBlackLevel = 0;               ///< 541
  double fResponseScale = 0;              ///< 542
  zv_block fRowBlacks;                    ///< 543
  uint32_t fSplitColumn = 0;              ///< 546
  zv_block fRowBlackPairs;                ///< 547
  uint32_t fSplitRow = 0;                 ///< 548
  zv_block fColumnBlackPairs;             ///< 549
  uint32_t fBinning = 0;                  ///< 551
  bool fPresent = false;                  ///< The file has the block at all.
};

struct zv_hasselblad_values {
  uint32_t fModelCode = 0;                       ///< Tag 17, else offset 66 of the calibration block
  uint64_t fFlags = 0;                           ///< Tag 19
  uint32_t fCoatingCode = 0;                     ///< Tag 22
  zv_block fCalibration;                         ///< Tag 25
  uint32_t fCalibrationFormat = 0;               ///< At offset 32 of the block
  std::array<uint32_t, 2> fNoiseStripColumns{};  ///< At offsets 48 and 58
  std::array<double, 4> fChannelGains{};         ///< At offsets 80 to 86
  double fExposureGain = 0;                      ///< At offset 188
  uint64_t fNoiseStrip = 0;                      ///< Tag 26
  std::array<uint32_t, 2> fNoiseStripSize{};     ///< Tag 27: rows, row length
  uint64_t fSeamCorrection = 0;                  ///< Tag 41
};

struct zv_fujifilm_values {
  uint32_t fDynamicRange = 0;  ///< 0x1403: the percentage the shot was developed for, 100 to 1600; 0 when absent.
};

struct zv_kodak_values {
  bool fPresent = false;
  uint32_t fPreset = 0;  ///< 0 to 5
  std::array<dng_vector, 6> fPresetNeutrals;
  uint32_t fColorTemperature = 0;
  uint32_t fTint = 0;
  uint32_t fExposureIndex = 0;
  uint32_t fLinearizationCount = 0;
  uint64_t fLinearization = 0;
  uint64_t fRowBlacks = 0;
  uint64_t fColumnBlacks = 0;
  dng_point fImageSize;  ///< Of the compact cameras.
  dng_point fSensorSize;
};

struct zv_leaf_values {
  bool fPresent = false;
  uint32_t fBackType = 0;
  uint32_t fISOIndex = 0;
  uint32_t fCaptureRotation = 0;  ///< Degrees.
  uint32_t fSensorRotation = 0;
  std::array<uint8_t, 4> fCFAColors{};
  zv_edges fCrop;
  uint32_t fSensorWidth = 0;
  uint32_t fSensorHeight = 0;
  uint32_t fColorKind = 0;
  std::array<std::array<double, 3>, 2> fColorVectors{};
  std::array<dng_matrix, 4> fColorMatrices;  ///< 3 x 3
};

struct zv_mamiya_values {
  std::array<uint32_t, 2> fWhiteBalance{};
  std::array<uint16_t, 4> fBlackLevels{};
};

/// The record that hosts make: it adds what only the engine's own readers need.
class zv_shared : public dng_shared {
 public:
  bool ParseTag(dng_stream& stream, dng_exif& exif, const TagEntry& tag) override;

  uint32_t fCameraCode = kNoCameraCode;
  TagLocation fImageResources;
  zv_block fMakerNotePreview;  ///< A finished picture that the maker note holds.

  zv_canon_values fCanon;
  zv_epson_values fEpson;
  zv_nikon_values fNikon;
  zv_olympus_values fOlympus;
  zv_panasonic_values fPanasonic;
  zv_pentax_values fPentax;
  zv_sony_values fSony;
  zv_samsung_values fSamsung;
  zv_phase_one_values fPhaseOne;
  zv_hasselblad_values fHasselblad;
  zv_fujifilm_values fFujifilm;
  zv_kodak_values fKodak;
  zv_leaf_values fLeaf;
  zv_mamiya_values fMamiya;

 protected:
  bool Parse_ifd0(dng_stream& stream, dng_exif& exif, const TagEntry& tag) override;
};

/// Takes the entries of the makers' notes and private directories that the readers use; false for one that it does
/// not know. A value that is damaged is left at its default; nothing here raises for what a file holds. The maker
/// notes of the raw readers know them, and the engine's start installs their parser here.
using zv_maker_note_parser = bool (*)(zv_shared& shared, dng_stream& stream, dng_exif& exif, const TagEntry& tag);
void InstallMakerNoteParser(zv_maker_note_parser parse);
