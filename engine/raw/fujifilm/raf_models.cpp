/*
 * Answers fixed questions about a Fujifilm body from its camera code: frame size, sensor layout,
 * mosaic phase, second image set, sample storage and black and white levels. Each function is a
 * pure lookup in constant tables and code sets, with no state between calls. Spans rely on the
 * numeric order of the camera codes, so a code inserted inside one joins that set. Where sets may
 * overlap, the order of the tests decides.
 */
#include "raw/fujifilm/raf_models.h"

#include "raw/camera_data/camera_codes.h"

namespace {

using namespace camera;

// These must remain the lowest and highest Fujifilm codes, since IsFujiCode tests nothing but the
// range between them.
constexpr uint32_t kFirstCode = kFujifilmFinePixS2Pro;
constexpr uint32_t kLastCode = kFujifilmGFX50S;

// Height comes before width, matching the vertical-first order of dng_point. Some frames are
// taller than wide, such as 2168 by 1472.
struct SizeRow {
  CodeSet fCodes;
  int32_t fHeight;
  int32_t fWidth;
};

constexpr std::array kSizes = {
    SizeRow{{kFujifilmFinePixS2Pro}, 2192, 2944},
    SizeRow{{kFujifilmFinePixF700, kFujifilmFinePixF710, kFujifilmFinePixS20Pro}, 2168, 1472},
    SizeRow{{kFujifilmFinePixS5000}, 2160, 1472},
    SizeRow{{kFujifilmFinePixS5100, kFujifilmFinePixS5500}, 1740, 2304},
    SizeRow{{kFujifilmFinePixS7000, kFujifilmFinePixE550, kFujifilmFinePixF810}, 3080, 2048},
    SizeRow{{kFujifilmFinePixS3Pro, kFujifilmFinePixS5Pro, kFujifilmISPro}, 1444, 4352},
    SizeRow{{kFujifilmFinePixS9000, kFujifilmFinePixS9100, kFujifilmFinePixE900, kFujifilmFinePixS6000fd}, 3688, 2512},
    SizeRow{{kFujifilmFinePixS5200}, 2776, 1904},
    SizeRow{{kFujifilmFinePixS100FS}, 1544, 4224},
    SizeRow{{kFujifilmFinePixS200EXR}, 2060, 5600},
    SizeRow{{kFujifilmFinePixHS10HS11}, 2742, 3664},
    SizeRow{CodeSet::Span(kFujifilmFinePixF550EXR, kFujifilmFinePixHS50EXR), 2464, 3328},
    SizeRow{{kFujifilmFinePixSL1000, kFujifilmFinePixS1}, 3470, 4624},
    SizeRow{{kFujifilmFinePixX100}, 2870, 4448},
    SizeRow{{kFujifilmXE2, kFujifilmXE2S, kFujifilmXT1, kFujifilmXT1IR, kFujifilmXT10, kFujifilmX100S, kFujifilmX100T,
             kFujifilmX70},
            3296,
            4992},
    SizeRow{{kFujifilmXE3, kFujifilmXH1, kFujifilmXPro2, kFujifilmXT2, kFujifilmXT20, kFujifilmX100F}, 4032, 6160},
    SizeRow{{kFujifilmFinePixX10, kFujifilmXS1, kFujifilmXF1}, 2144, 2944},
    SizeRow{{kFujifilmX20, kFujifilmX30, kFujifilmXQ1, kFujifilmXQ2}, 3012, 4096},
    SizeRow{{kFujifilmXPro1, kFujifilmXA1, kFujifilmXA2, kFujifilmXE1, kFujifilmXM1}, 3288, 5120},
    SizeRow{{kFujifilmXA3, kFujifilmXA5, kFujifilmXT100, kFujifilmXF10}, 4014, 6016},
    SizeRow{{kFujifilmXA10, kFujifilmXA20}, 3278, 4912},
    SizeRow{{kFujifilmIS1}, 2128, 2880},
    SizeRow{{kFujifilmGFX50S}, 6210, 9216},
};

/// The 24-megapixel X-Trans bodies, whose compressed files hold a larger frame.

constexpr CodeSet kSuperCCD = CodeSet::Span(kFujifilmFinePixS2Pro, kFujifilmFinePixS5000) |
                              CodeSet::Span(kFujifilmFinePixS7000, kFujifilmFinePixS200EXR);

constexpr CodeSet kXTrans = CodeSet::Span(kFujifilmXE2, kFujifilmXE3) | CodeSet::Span(kFujifilmX20, kFujifilmXH1) |
                            CodeSet::Span(kFujifilmXE1, kFujifilmXPro2) | CodeSet::Span(kFujifilmXT2, kFujifilmXQ2) |
                            CodeSet::Span(kFujifilmX100S, kFujifilmX100F);

// Consulted only after the layout has come out as Bayer, so adding a Super CCD or X-Trans code
// here would have no effect.
constexpr CodeSet kBayerSecondPhase = {kFujifilmFinePixHS10HS11,
                                       kFujifilmFinePixF770EXR,
                                       kFujifilmFinePixHS50EXR,
                                       kFujifilmFinePixX10,
                                       kFujifilmXS1,
                                       kFujifilmXF1};

}  // namespace

// Passing this test does not promise a row in kSizes; FujiRawSize can still return an empty size.
bool IsFujiCode(uint32_t code) { return code >= kFirstCode && code <= kLastCode; }

dng_point FujiRawSize(uint32_t code, bool compressed) {
  // Must precede the table, which knows nothing of compression. The same codes fall through to
  // their table row when the file is uncompressed.
  if (compressed && kLargeXTrans.Has(code)) return {4038, 6048};
  for (const SizeRow& row : kSizes) {
    if (row.fCodes.Has(code)) return {row.fHeight, row.fWidth};
  }
  // A code without a row yields a zero size, which callers have to check for.
  return {};
}

// Super CCD is tested first and so wins over X-Trans. Bayer is the fallback, also for codes that
// no set holds.
FujiLayout FujiSensorLayout(uint32_t code) {
  if (kSuperCCD.Has(code)) return FujiLayout::kSuperCCD;
  return kXTrans.Has(code) ? FujiLayout::kXTrans : FujiLayout::kBayer;
}

// The result has two meanings, so read it together with FujiSensorLayout. For Bayer it is 1 or 2;
// for the other layouts it packs a row and column offset into one number, row * 6 + column.
uint32_t FujiMosaicPhase(uint32_t code, bool compressed) {
  if (FujiSensorLayout(code) == FujiLayout::kBayer) return kBayerSecondPhase.Has(code) ? 2 : 1;
  struct Offsets {
    uint32_t fRow;
    uint32_t fColumn;
  };
  // Used by each non-Bayer body that no test below picks out, and packs to 6.
  Offsets offsets{1, 0};
  if (kLargeXTrans.Has(code)) {
    // Compression shifts the pattern by a row for these bodies: the packed phase is 2 * 6 + 2 = 14
    // when compressed and 1 * 6 + 2 = 8 otherwise.
    offsets = {compressed ? 2u : 1u, 2};
  } else if (CodeSet{kFujifilmX20, kFujifilmX30, kFujifilmXQ1, kFujifilmXQ2}.Has(code)) {
    offsets = {0, 0};
  } else if (CodeSet{kFujifilmXPro1, kFujifilmXE1, kFujifilmXM1}.Has(code)) {
    offsets = {2, 2};
  }
  // Dividing by 6 gives back the row and the remainder gives the column, as long as the column
  // stays below 6.
  return offsets.fRow * 6 + offsets.fColumn;
}

bool FujiAlwaysHasSecondSet(uint32_t code) {
  return CodeSet{kFujifilmFinePixF700, kFujifilmFinePixF710, kFujifilmFinePixS20Pro}.Has(code);
}

// Includes the bodies that always have a second set, so a true result alone does not tell the two
// cases apart.
bool FujiMayHaveSecondSet(uint32_t code) {
  constexpr CodeSet kCodes = CodeSet{kFujifilmFinePixS3Pro, kFujifilmFinePixS5Pro, kFujifilmISPro, kFujifilmFinePixX10,
                                     kFujifilmXS1,          kFujifilmXF1,          kFujifilmIS1,   kFujifilmFinePixS1} |
                             CodeSet::Span(kFujifilmFinePixF550EXR, kFujifilmFinePixHS50EXR);
  return FujiAlwaysHasSecondSet(code) || kCodes.Has(code);
}

FujiStorage FujiUncompressedStorage(uint32_t code) {
  constexpr CodeSet kPacked = CodeSet::Span(kFujifilmFinePixF550EXR, kFujifilmFinePixX100) |
                              CodeSet{kFujifilmFinePixX10, kFujifilmXA1, kFujifilmXA2, kFujifilmXE1, kFujifilmXS1,
                                      kFujifilmXM1,        kFujifilmXQ1, kFujifilmXQ2, kFujifilmXF1};
  // Tested before kPacked so that these three keep their own storage even if a span there covers
  // their codes.
  if (CodeSet{kFujifilmFinePixHS10HS11, kFujifilmFinePixSL1000, kFujifilmFinePixS1}.Has(code)) {
    return FujiStorage::kPacked12InWords;
  }
  if (kPacked.Has(code)) return FujiStorage::kPacked12;
  if (CodeSet{kFujifilmXA3, kFujifilmXA5, kFujifilmXT100, kFujifilmXF10}.Has(code)) return FujiStorage::kSwapped14;
  if (CodeSet{kFujifilmXA10, kFujifilmXA20}.Has(code)) return FujiStorage::kPacked12Words;
  // The fallback for codes in none of the sets above, unknown ones included.
  return FujiStorage::kWords16;
}

// The first match wins, so narrow cases stand before wide ones. Each result names one source of
// black: a fixed fBlack or one of the flags for the header, quad or pattern blacks.
FujiLevels FujiLevelsOf(uint32_t code) {
  constexpr uint32_t k14Bit = 16383;
  // This code also lies in kSuperCCD, so testing it later would give it a white of 16383 instead
  // of 4095.
  if (code == kFujifilmFinePixS2Pro) return {.fWhite = 4095, .fHeaderBlack = true};
  if (kSuperCCD.Has(code) || code == kFujifilmFinePixS5100 || code == kFujifilmFinePixS5500) {
    return {.fWhite = k14Bit, .fHeaderBlack = true};
  }
  if (code == kFujifilmFinePixHS10HS11 || CodeSet::Span(kFujifilmFinePixF550EXR, kFujifilmFinePixHS50EXR).Has(code)) {
    return {.fWhite = 3900, .fQuadBlacks = true};
  }
  if (code == kFujifilmFinePixSL1000 || code == kFujifilmFinePixS1) return {.fWhite = 4095, .fQuadBlacks = true};
  if (code == kFujifilmFinePixX100) return {.fWhite = 4000, .fQuadBlacks = true};
  if (code == kFujifilmGFX50S) return {.fWhite = k14Bit, .fQuadBlacks = true};
  if (kLargeXTrans.Has(code)) return {.fWhite = k14Bit, .fPatternBlacks = true};
  if (CodeSet{kFujifilmFinePixX10, kFujifilmXS1, kFujifilmXF1}.Has(code)) {
    return {.fWhite = 4000, .fHeaderBlack = true};
  }
  if (code == kFujifilmIS1) return {.fWhite = 16250, .fHeaderBlack = true};
  if (CodeSet{kFujifilmX20, kFujifilmX30, kFujifilmXQ1, kFujifilmXQ2}.Has(code)) return {.fWhite = 4094, .fBlack = 257};
  if (CodeSet{kFujifilmXPro1, kFujifilmXA1, kFujifilmXA2, kFujifilmXA10, kFujifilmXA20, kFujifilmXE1, kFujifilmXM1}.Has(
          code)) {
    return {.fWhite = 4094, .fBlack = 256};
  }
  // Codes that match nothing above get these levels too, so a new body with other levels needs its
  // own test before this line.
  return {.fWhite = k14Bit, .fBlack = 1024};
}
