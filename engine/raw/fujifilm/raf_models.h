#pragma once

// What the RAF reader knows of each Fujifilm body, by camera code.

#include <array>
#include <cstdint>
#include <optional>

#include "foundation/core/point.h"
#include "foundation/core/rect.h"
#include "raw/camera_data/camera_codes.h"
#include "raw/kit/code_set.h"

/// The 24-megapixel X-Trans bodies, and the 16-megapixel ones.
inline constexpr camera::CodeSet kLargeXTrans = {camera::kFujifilmXE3, camera::kFujifilmXH1,  camera::kFujifilmXPro2,
                                                 camera::kFujifilmXT2, camera::kFujifilmXT20, camera::kFujifilmX100F};
inline constexpr camera::CodeSet kSixteenMegapixel = {
    camera::kFujifilmXE2,  camera::kFujifilmXE2S,  camera::kFujifilmXT1,   camera::kFujifilmXT1IR,
    camera::kFujifilmXT10, camera::kFujifilmX100S, camera::kFujifilmX100T, camera::kFujifilmX70};

bool IsFujiCode(uint32_t code);

/// The size of the raw data, height and width; `compressed` for the bodies whose compressed files are larger.
dng_point FujiRawSize(uint32_t code, bool compressed);

enum class FujiLayout { kSuperCCD, kBayer, kXTrans };
FujiLayout FujiSensorLayout(uint32_t code);

/// The phase of SetBayerMosaic, or of SetFujiMosaic6x6 (row offset x 6 + column offset).
uint32_t FujiMosaicPhase(uint32_t code, bool compressed);

/// Whether the body may store a second, less sensitive pixel set; those of `FujiAlwaysHasSecondSet` always do.
bool FujiMayHaveSecondSet(uint32_t code);
bool FujiAlwaysHasSecondSet(uint32_t code);

/// How the samples of a single-plane, uncompressed file are stored.
enum class FujiStorage {
  kWords16,        ///< 16-bit words in the file's byte order.
  kSwapped14,      ///< 14-bit samples, packed high bits first, in byte-reversed 32-bit words.
  kPacked12,       ///< 12-bit samples, two to three bytes, low bits first.
  kPacked12Words,  ///< 12-bit samples, eight to three 32-bit words.
  kPacked12InWords,
};
FujiStorage FujiUncompressedStorage(uint32_t code);

/// White and black levels. `fHeaderBlack` takes the header's black; `fQuadBlacks` the four per-position blacks;
/// `fPatternBlacks` the 36 of the X-Trans cell; otherwise `fBlack`.
struct FujiLevels {
  uint32_t fWhite = 0;
  uint32_t fBlack = 0;
  bool fHeaderBlack = false;
  bool fQuadBlacks = false;
  bool fPatternBlacks = false;
};
FujiLevels FujiLevelsOf(uint32_t code);
