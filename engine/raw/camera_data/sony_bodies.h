#pragma once

// What the Sony readers know of each body: the part that every make's row holds, and Sony's own fields. One row per
// body, keyed by its camera code, in sony_bodies.cpp. Hasselblad's bodies built on Sony's take the codes of those.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "raw/camera_data/camera_body.h"

struct SonySize {
  uint32_t fWidth = 0;
  uint32_t fHeight = 0;
};

struct SonyCropBox {
  uint32_t fWidth = 0;
  uint32_t fHeight = 0;
  uint32_t fLeft = 0;
  uint32_t fTop = 0;
};

struct SonyArea {
  int32_t fTop = 0;
  int32_t fLeft = 0;
  int32_t fBottom = 0;
  int32_t fRight = 0;
};

/// How the built-model reader sets the default crop.
enum class SonyCropRule : uint8_t {
  kForAspectRatio,  ///< The size of `fAspect` that fits the picture, within the maker note's sensor crop.
  kSensor,          ///< The maker note's sensor crop, cut to `fWideHeight` rows for a wide picture.
  kFixed,           ///< `fFixedCrop`.
  kFromFile,        ///< The raw directory's own crop and the maker note's user crop.
};

/// A crop of the picture's size and origin in the raw data, with another for the wide pictures.
struct SonyFixedCrop {
  SonyCropBox fFull;
  std::optional<SonyCropBox> fWide;  ///< For the pictures whose height lies in `fWideHeights`.
  std::array<uint32_t, 2> fWideHeights = {};
  bool fWideOnlyWhenRead = false;       ///< The wide crop only when the metadata or the image is wanted.
  std::optional<SonyCropBox> fReduced;  ///< For the reduced raw format, `fReducedRawWidth` columns wide.
  uint32_t fReducedRawWidth = 0;
};

/// The picture sizes of a raw width and wider, the widest picture first.
struct SonyAspectTier {
  uint32_t fFromRawWidth = 0;
  std::array<SonySize, 4> fSizes = {};  ///< Empty sizes are not used.
};

/// A change of the baseline exposure for the pictures below an ISO speed.
struct SonyLowISO {
  uint32_t fBelowISO = 0;        ///< 0 where there is none.
  double fChange = 0;            ///< In stops.
  bool fEvenWhenUnread = false;  ///< Also when neither the metadata nor the image is wanted.
};

/// What the maker note's noise reduction says of the pictures from ISO 1600 on.
enum class SonyNoiseReport : uint8_t {
  kNone,
  kAlways,     ///< Applied, whatever the mode.
  kUnlessOff,  ///< Applied in modes 1 to 3, none in mode 0.
  kByMode,     ///< Applied in mode 2, none in mode 0.
};

/// The raw data, the crop and the areas of an early model's file.
struct SonyFrame {
  SonySize fRaw;
  SonyCropBox fCrop;
  SonyArea fActive;
  std::optional<SonyArea> fMasked;  ///< Where the blacks are measured when the maker note gives none.
};

struct zv_sony_body {
  uint32_t fCode = kNoCameraCode;
  std::string_view fModel;  ///< Without the make: "ILCE-7M3".
  zv_camera_body fBody;
  /// The colours also go to a picture that gives this body's code under another model's name.
  bool fColourOfCode = false;

  /// The built-model reader's raw sizes; a body without one is not read by it.
  std::optional<SonySize> fRawSize;
  std::optional<SonySize> fAlternateRawSize;
  /// The (U, S) of the camera calibration; none for a body without one.
  std::optional<std::array<double, 2>> fCalibration;
  bool fIdentityCalibration = false;  ///< The calibration is the identity wherever the maker note has ratios.

  SonyCropRule fCropRule = SonyCropRule::kForAspectRatio;
  SonyFixedCrop fFixedCrop = {};
  uint32_t fWideHeight = 2576;  ///< For kSensor.
  std::array<SonyAspectTier, 2> fAspect = {};

  SonyLowISO fLowISO = {};
  bool fExposureFromNote = false;  ///< The baseline follows the maker note's exposure word.
  SonyNoiseReport fNoise = SonyNoiseReport::kNone;

  uint32_t fWhite = 16300;      ///< Of the 16-bit and the compressed data.
  bool fIntegerBlacks = false;  ///< The maker note's integer blacks and the directory's white.
  bool fColumns4600 = false;    ///< The column coding of the 4600-wide sensors, in phase 1.
  /// Where the raw data are `[0]` columns wide, only the first `[1]` are the picture's.
  std::array<uint32_t, 2> fActiveWidth = {};

  bool fCorrectsDistortion = false;  ///< The maker note's distortion samples are applied.
  bool fFitsLensData = false;        ///< The lens's radial model is fitted even without lateral colour samples.

  /// The frames of the early reader's 16-bit data in the second directory, or of the enciphered data that the
  /// maker note locates; a body without one is read by neither.
  std::array<std::optional<SonyFrame>, 2> fFrames = {};
  bool fCiphered = false;
  bool fFourShot = false;      ///< The early frames are four-shot captures, four samples a pixel.
  bool fWhiteByDepth = false;  ///< The early white is that of the data's depth, 12 or 14 bits.
  uint32_t fColourPlanes = 3;  ///< Of the enciphered data: 4 for red, green, blue and emerald.
  /// The raw size of the files in a Minolta container whose maker note is Sony's; none for the other bodies.
  std::optional<SonySize> fMinoltaFrame;
};

/// Null for a code that is not a Sony body's.
const zv_sony_body* FindSonyBody(uint32_t code);

/// The body whose files come in a Minolta container.
const zv_sony_body& SonyMinoltaFrameBody();

std::span<const zv_sony_body> SonyBodies();

/// The code of the body whose maker note gives `id`, or kNoCameraCode for an id that names none of the table's
/// bodies, or that a body of the table shares with another camera.
uint32_t SonyCodeOfModelId(uint32_t id);
