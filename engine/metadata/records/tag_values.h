#pragma once

#include <array>
#include <cstdint>

// The values that TIFF, EXIF and DNG define for their tags. Records keep such values as plain numbers, because a file
// may hold any number at all.

/// The 16-bit number after a file's byte-order mark.
enum TiffMagic : uint32_t {
  kMagicTIFF = 42,
  kMagicBigTIFF = 43,
  kMagicPanasonic = 85,
  kMagicRawCache = 1022,
  kMagicCameraProfile = 17234,
  kMagicOlympusA = 20306,
  kMagicOlympusB = 21330,
};

enum ByteOrderMark : uint16_t {
  kByteOrderII = 0x4949,
  kByteOrderMM = 0x4D4D,
};

/// One byte for each of major, minor, revision and build, so that versions compare as numbers.
enum DNGVersion : uint32_t {
  kDNGVersionNone = 0,
  kDNGVersion1_0 = 0x01000000,
  kDNGVersion1_1 = 0x01010000,
  kDNGVersion1_2 = 0x01020000,
  kDNGVersion1_3 = 0x01030000,
  kDNGVersion1_4 = 0x01040000,
  kDNGVersionCurrent = kDNGVersion1_4,
};

enum SubFileType : uint32_t {
  kSubFileMainImage = 0,
  kSubFilePreview = 1,
  kSubFileTransparencyMask = 4,
  kSubFilePreviewMask = 5,
  kSubFileAlternatePreview = 0x10001,
};

enum CompressionCode : uint32_t {
  kCompressionNone = 1,
  kCompressionCCITTRLE = 2,
  kCompressionCCITTFax3 = 3,
  kCompressionCCITTFax4 = 4,
  kCompressionLZW = 5,
  kCompressionOldJPEG = 6,
  kCompressionJPEG = 7,
  kCompressionDeflate = 8,
  kCompressionVC5 = 9,
  kCompressionNeXT = 32766,
  kCompressionCCITTRLEW = 32771,
  kCompressionPackBits = 32773,
  kCompressionThunderScan = 32809,
  kCompressionPixarFilm = 32908,
  kCompressionPixarLog = 32909,
  kCompressionOldDeflate = 32946,
  kCompressionJBIG = 34661,
  kCompressionLogLuv = 34676,
  kCompressionLogLuv24 = 34677,
  kCompressionJPEG2000 = 34712,
  kCompressionLossyJPEG = 34892,
  kCompressionLZMA = 34925,
  kCompressionZstandard = 50000,
  kCompressionWebP = 50001,
  kCompressionJPEGXLDraft = 50002,
  kCompressionJPEGXL = 52546,
};

enum PredictorCode : uint32_t {
  kPredictorNone = 1,
  kPredictorHorizontal = 2,
  kPredictorFloatingPoint = 3,
  kPredictorHorizontalX2 = 34892,
  kPredictorHorizontalX4 = 34893,
  kPredictorFloatingPointX2 = 34894,
  kPredictorFloatingPointX4 = 34895,
};

enum PhotometricCode : uint32_t {
  kPhotometricWhiteIsZero = 0,
  kPhotometricBlackIsZero = 1,
  kPhotometricRGB = 2,
  kPhotometricPalette = 3,
  kPhotometricTransparencyMask = 4,
  kPhotometricCMYK = 5,
  kPhotometricYCbCr = 6,
  kPhotometricCIELab = 8,
  kPhotometricICCLab = 9,
  kPhotometricITULab = 10,
  kPhotometricCFA = 32803,
  kPhotometricLogL = 32844,
  kPhotometricLogLuv = 32845,
  kPhotometricLinearRaw = 34892,
  kPhotometricDepth = 51177,
  kPhotometricSemanticMask = 52527,
  kPhotometricUnknown = 0xFFFFFFFF,
};

enum SampleFormatCode : uint32_t {
  kSampleFormatUnsigned = 1,
  kSampleFormatSigned = 2,
  kSampleFormatFloat = 3,
};

enum ExtraSampleCode : uint32_t {
  kExtraSampleUnspecified = 0,
  kExtraSampleAssociatedAlpha = 1,
  kExtraSampleUnassociatedAlpha = 2,
};

enum ResolutionUnitCode : uint32_t {
  kResolutionUnitNone = 1,
  kResolutionUnitInch = 2,
  kResolutionUnitCentimeter = 3,
  kResolutionUnitMillimeter = 4,
  kResolutionUnitMicrometer = 5,
};

/// EXIF LightSource, which DNG also uses for calibration illuminants.
enum LightSourceCode : uint32_t {
  kLightUnknown = 0,
  kLightDaylight = 1,
  kLightFluorescent = 2,
  kLightTungsten = 3,
  kLightFlash = 4,
  kLightFineWeather = 9,
  kLightCloudy = 10,
  kLightShade = 11,
  kLightDaylightFluorescent = 12,
  kLightDayWhiteFluorescent = 13,
  kLightCoolWhiteFluorescent = 14,
  kLightWhiteFluorescent = 15,
  kLightWarmWhiteFluorescent = 16,
  kLightStandardA = 17,
  kLightStandardB = 18,
  kLightStandardC = 19,
  kLightD55 = 20,
  kLightD65 = 21,
  kLightD75 = 22,
  kLightD50 = 23,
  kLightStudioTungsten = 24,
};

enum ExifColorSpaceCode : uint32_t {
  kExifColorSpaceSRGB = 1,
  kExifColorSpaceUncalibrated = 0xFFFF,
};

enum ExposureProgramCode : uint32_t {
  kProgramManual = 1,
  kProgramNormal = 2,
  kProgramAperturePriority = 3,
  kProgramShutterPriority = 4,
};

/// The colours of a filter array.
enum ColorKey : uint8_t {
  kColorKeyRed = 0,
  kColorKeyGreen = 1,
  kColorKeyBlue = 2,
  kColorKeyCyan = 3,
  kColorKeyMagenta = 4,
  kColorKeyYellow = 5,
  kColorKeyWhite = 6,
  kColorKeyNone = 255,
};

/// Layouts 2 and 3 shift every other column by half a row, 4 and 5 every other row by half a column, 6 to 9 do both.
enum CFALayoutCode : uint32_t {
  kCFALayoutRectangular = 1,
  kCFALayoutStaggeredA = 2,
  kCFALayoutStaggeredB = 3,
  kCFALayoutStaggeredC = 4,
  kCFALayoutStaggeredD = 5,
  kCFALayoutStaggeredE = 6,
  kCFALayoutStaggeredF = 7,
  kCFALayoutStaggeredG = 8,
  kCFALayoutStaggeredH = 9,
};

enum ColorimetricReferenceCode : uint32_t {
  kSceneReferred = 0,
  kOutputReferred = 1,
};

enum EmbedPolicyCode : uint32_t {
  kEmbedAllowCopying = 0,
  kEmbedIfUsed = 1,
  kEmbedNever = 2,
  kEmbedNoRestrictions = 3,
};

/// How the value axis of a hue/saturation map or look table is spaced.
enum TableEncodingCode : uint32_t {
  kTableEncodingLinear = 0,
  kTableEncodingSRGB = 1,
};

enum DefaultBlackRenderCode : uint32_t {
  kBlackRenderAuto = 0,
  kBlackRenderNone = 1,
};

enum PreviewColorSpaceCode : uint32_t {
  kPreviewSpaceUnknown = 0,
  kPreviewSpaceGrayGamma22 = 1,
  kPreviewSpaceSRGB = 2,
  kPreviewSpaceUnset = 0xFFFFFFFF,
};

inline constexpr uint32_t kMaxCFAPattern = 8;
inline constexpr uint32_t kMaxBlackPattern = 8;
inline constexpr uint32_t kMaxMaskedAreas = 4;
inline constexpr uint32_t kMaxSamplesPerPixel = 4;

/// Colour keys by row and column.
using CFAPattern = std::array<std::array<uint8_t, kMaxCFAPattern>, kMaxCFAPattern>;

/// Black levels by row, column and plane.
using BlackLevelPattern =
    std::array<std::array<std::array<double, kMaxSamplesPerPixel>, kMaxBlackPattern>, kMaxBlackPattern>;
