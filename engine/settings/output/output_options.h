#pragma once

#include <array>
#include <cstdint>

enum class OutputSizeKind : int32_t {
  kWidthAndHeight,
  kDimensions,  ///< The picture's orientation decides which length is the width.
  kLongEdge,
  kShortEdge,
  kPixelCount,
  kPercentage,
};

/// As in TIFF.
enum class OutputResolutionUnit : int32_t { kPerInch = 2, kPerCentimeter = 3 };

/// A request to resize the output.
struct zv_output_size_params {
  zv_output_size_params();

  bool fEnabled = false;
  bool fDoNotEnlarge = false;
  bool fAlternativeDefaults;
  OutputSizeKind fKind = OutputSizeKind::kWidthAndHeight;
  double fLength1 = 1000;
  double fLength2 = 1000;
  int32_t fLengthUnit = 1;
  int64_t fPixelCount = 5000000;
  double fPercentage = 100;
  double fResolution = 300;
  OutputResolutionUnit fResolutionUnit = OutputResolutionUnit::kPerInch;

  /// Ignores what the request does not use.
  bool operator==(const zv_output_size_params& other) const;
};

enum class OutputMedia : int32_t { kScreen, kGlossyPaper, kMattePaper };
enum class OutputSharpenLevel : int32_t { kLow, kStandard, kHigh };

/// The user's choice of output sharpening.
struct zv_output_sharpen_setting {
  bool fEnabled = false;
  OutputMedia fMedia = OutputMedia::kScreen;
  OutputSharpenLevel fLevel = OutputSharpenLevel::kStandard;

  bool operator==(const zv_output_sharpen_setting& other) const {
    return fEnabled == other.fEnabled && (!fEnabled || (fMedia == other.fMedia && fLevel == other.fLevel));
  }
};

/// What the output-sharpening stage does.
struct zv_output_sharpen_params {
  double fAmount = 0;
  double fRadius = 1;
  int32_t fThreshold = 0;  ///< 0..255.
  double fLumaMix = 0;
  double fHaloRadius = 1;
  /// Two groups of shadow start and end, highlight start and end. Not compared.
  std::array<uint8_t, 8> fToneRange = {0, 0, 255, 255, 0, 0, 255, 255};
  double fOverlay = 0;

  bool IsOff() const { return fAmount == 0; }

  bool operator==(const zv_output_sharpen_params& other) const;
};
