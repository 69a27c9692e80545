#pragma once

// What Kodak's three readers know of each body that they read: the part that every make's row holds, and Kodak's own
// fields. One row per body, keyed by its camera code, in kodak_bodies.cpp; Canon's EOS D2000 and EOS D6000, which
// Kodak built, are Kodak's.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "raw/camera_data/camera_body.h"

/// The reader of the body's raw files.
enum class KodakReader : uint8_t {
  kTIFFRaw,  ///< The early bodies' TIFF files: 8-bit samples through a tone table, or 12-bit lossless JPEG.
  kDCR,      ///< The professional bodies' DCR files, of Kodak's 65000 coding.
  kKDC,      ///< The compact cameras' KDC files: one strip of packed samples, where a Kodak entry points.
};

/// How the DCR reader takes the white of the shot from the maker note.
enum class KodakShotWhite : uint8_t {
  /// The neutral of the shot's preset, or, for the first four presets, the white of the recorded temperature; but the
  /// fluorescent preset's white is that of the fluorescent light.
  kPresetOrTemperature,
  /// The same, but a fluorescent shot too has the white of its temperature, with a tint of 35.
  kTemperatureEvenFluorescent,
  kNone,  ///< None: the body sees no colours.
};

/// A raw size whose crop is a picture of round size, in columns and rows.
struct KodakRoundCrop {
  int32_t fRawWidth = 0;
  int32_t fRawHeight = 0;
  uint32_t fWidth = 0;
  uint32_t fHeight = 0;
};

struct zv_kodak_body {
  uint32_t fCode = kNoCameraCode;
  std::string_view fMake = "Kodak";
  std::string_view fModel;  ///< Without the make: "DCS Pro 14n".
  zv_camera_body fBody;

  KodakReader fReader = KodakReader::kTIFFRaw;
  /// Of a sample of the raw data. The TIFF raw reader takes 12-bit ones as lossless JPEG of a colour mosaic, and 8-bit
  /// ones through a table of 256 levels.
  uint32_t fBits = 12;
  /// Two masked columns at either side of the sensor give the black. These bodies' 8-bit files keep their table in
  /// the first directory and call the mosaic black-is-zero; the others' keep it beside the mosaic, which they call
  /// one. The others' black is `fFixedBlack`, or else varies by column and by row as the maker note's tables say.
  bool fMaskedColumns = false;
  std::optional<uint32_t> fFixedBlack;
  /// Where the reader takes it neither from a table nor from the picture's brightest samples.
  uint32_t fWhite = 4095;
  /// The DCR reader's white is the last level of the maker note's linearisation table; without one that changes
  /// something, 1023, or the table's count less one where that is more. Else the brightest sample's, at least 3500.
  bool fWhiteOfTable = false;
  /// The columns and rows that the crop leaves out at the left and at the top; it is 8 smaller than the raw data
  /// both ways, but at a raw size of `fRoundCrops`.
  uint32_t fCropLeft = 4;
  uint32_t fCropTop = 4;
  std::span<const KodakRoundCrop> fRoundCrops = {};
  uint32_t fBayerPhase = 0;
  bool fMonochrome = false;  ///< It has no colour filter: the data are no mosaic.
  /// Its files hold a colour thumbnail: a file without one is not the body's.
  bool fNeedsColourThumbnail = false;
  /// The body's form without a colour filter, whose files are the same but for the colour thumbnail that they lack.
  uint32_t fMonochromeForm = kNoCameraCode;
  KodakShotWhite fShotWhite = KodakShotWhite::kPresetOrTemperature;
  bool fReducedPreviews = true;  ///< A preview may be read from a reduced picture of its DCR file.
};

/// Null for a code that none of Kodak's readers reads.
const zv_kodak_body* FindKodakBody(uint32_t code);

std::span<const zv_kodak_body> KodakBodies();
