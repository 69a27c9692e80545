/*
 * Decides a frame's sampling factors and quantisation tables from the header and the quality.
 * PrepareFrameParams checks the header, takes either the caller's tables or the built-in ones, and
 * only then derives the geometry and checks the layout, since both depend on the factors. The
 * built-in levels are scaled from one reference level. SizeOptimizerTable stands apart and
 * supplies the candidates for adaptive qualities, whose tables are all ones until then.
 */
#include "jpeg/encode/frame_params.h"

#include <algorithm>

#include "jpeg/common/error.h"

namespace ZQJPEG::Impl {
namespace {

// Up to this level the built-in layout halves the chrominance both ways.
constexpr int32_t kLastSubsampledLevel = 6;
// Compared with the shorter side, so a picture of 4000 by 1000 does not count as large.
constexpr uint32_t kLargePictureSide = 1300;

// Both arrays run row by row. In the reference the dead zone equals the step at the lowest
// frequencies and exceeds it at high ones, as with 41 against 12 in the last place.
struct LevelTables {
  QuantValues values;
  QuantValues deadZones;
};

// Level 8 for small pictures, luminance and chrominance. Every other level is derived from it.
// clang-format off
constexpr LevelTables kReferenceLevel[] = {
    {{ 6,  4,  4,  6,  9, 11, 12, 16,
       4,  5,  5,  6,  8, 10, 12, 12,
       4,  5,  5,  6, 10, 12, 12, 12,
       6,  6,  6, 11, 12, 12, 12, 12,
       9,  8, 10, 12, 12, 12, 12, 12,
      11, 10, 12, 12, 12, 12, 12, 12,
      12, 12, 12, 12, 12, 12, 12, 12,
      16, 12, 12, 12, 12, 12, 12, 12},
     { 6,  4,  4,  6,  9, 11, 12, 16,
       4,  5,  5,  6,  8, 10, 12, 16,
       4,  5,  5,  6, 10, 14, 19, 25,
       6,  6,  6, 11, 14, 20, 25, 37,
       9,  8, 10, 14, 21, 27, 36, 41,
      11, 10, 14, 20, 27, 36, 41, 41,
      12, 12, 19, 25, 36, 41, 41, 41,
      16, 16, 25, 37, 41, 41, 41, 41}},
    {{ 7,  7, 13, 24, 20, 20, 17, 17,
       7, 12, 16, 14, 14, 12, 12, 12,
      13, 16, 14, 14, 12, 12, 12, 12,
      24, 14, 14, 12, 12, 12, 12, 12,
      20, 14, 12, 12, 12, 12, 12, 12,
      20, 12, 12, 12, 12, 12, 12, 12,
      17, 12, 12, 12, 12, 12, 12, 12,
      17, 12, 12, 12, 12, 12, 12, 12},
     { 7,  7, 13, 24, 35, 41, 41, 41,
       7, 12, 16, 28, 41, 41, 41, 41,
      13, 16, 23, 41, 41, 41, 41, 41,
      24, 28, 41, 41, 41, 41, 41, 41,
      35, 41, 41, 41, 41, 41, 41, 41,
      41, 41, 41, 41, 41, 41, 41, 41,
      41, 41, 41, 41, 41, 41, 41, 41,
      41, 41, 41, 41, 41, 41, 41, 41}}};
// clang-format on

/// How coarse each level is beside the reference. Levels 6 and 7 differ mainly in their chroma resolution.
constexpr std::array<double, kFinestLevel + 1> kCoarseness = {4.6,  3.9, 3.3,  2.6,  2.15, 1.75, 1.45,
                                                              1.35, 1.0, 0.62, 0.36, 0.19, 0.065};

/// Large pictures are seen reduced, and bear slightly coarser steps from this level on.
constexpr int32_t kFirstLevelBySize = 3;
constexpr double kLargePictureCoarseness = 1.1;

/// Coarser levels widen the steps of the low frequencies and leave the high ones to the dead zone. Finer levels take
/// their steps from the shrinking dead zone, as soon as that is the smaller.
LevelTables TablesOfLevel(int32_t level, bool isLarge, bool chrominance) {
  constexpr uint32_t kHighestWidenedFrequency = 7;
  constexpr uint16_t kWidestStep = 93;
  // A large picture at level 7 gets 1.35 * 1.1 = 1.485, and at level 8 it gets 1.1, which moves it
  // to the widening side below.
  const double coarseness = kCoarseness[level] * (isLarge && level >= kFirstLevelBySize ? kLargePictureCoarseness : 1);
  // The limit of 8 takes effect for large pictures: 41 * 0.19 * 1.1 is about 8.6, while small ones
  // reach only 7.8.
  const uint16_t widest = level == kFinestLevel - 1 ? 8 : kWidestStep;
  // The lower bound matters at level 12, where 4 * 0.065 = 0.26 would otherwise give a step of 0.
  const auto scaled = [&](uint16_t value) { return Clamp(RoundTo<uint16_t>(value * coarseness), 1, widest); };

  LevelTables tables = kReferenceLevel[chrominance];
  for (uint32_t place = 0; place < kBlockSize; ++place) {
    const bool isLow = place / kBlockSide + place % kBlockSide <= kHighestWidenedFrequency;
    uint16_t& value = tables.values[place];
    // The dead zone is scaled first because the next line compares the step with the scaled value.
    // At level 0 the first luminance step grows from 6 to 28, while the last stays 12 beside a
    // dead zone limited to 93. At level 11 in a small picture the last dead zone shrinks to 8 and
    // pulls the step of 12 down with it.
    tables.deadZones[place] = scaled(tables.deadZones[place]);
    value = coarseness > 1 && isLow ? scaled(value) : std::min(value, tables.deadZones[place]);
  }
  return tables;
}

// The count that the colour space demands, which PrepareFrameParams compares with the header's
// channels. The native space accepts the header's own count.
uint32_t ComponentCountOf(const ZQJPEGHeader& header) {
  switch (header.colorSpace) {
    case eZQJPEGColorSpaceGrey: return 1;
    case eZQJPEGColorSpaceRGB: return 3;
    case eZQJPEGColorSpaceCMYK: return 4;
    case eZQJPEGColorSpaceNative: return header.channelCount;
    default: ThrowError(eZQJPEGErrorInvalidArgument);
  }
}

// A fourth component is treated like the first, with full resolution and the first built-in table.
bool IsChrominance(uint32_t component) { return component == 1 || component == 2; }

/// Only full resolution throughout, and chrominance halved both ways, can be converted.
bool HasSupportedLayout(const Frame& frame) {
  // The first component sets the scale. With 2 by 2 there, components 1 and 2 must be 1 by 1 and a
  // fourth 2 by 2; with 1 by 1, all must be. A factor of 2 in one direction only is refused.
  const uint32_t full = frame.components[0].h;
  return (full == 1 || full == 2) && std::ranges::all_of(frame.Components(), [&](const Component& component) {
           const uint32_t factor = IsChrominance(component.id) ? 1 : full;
           return component.h == factor && component.v == factor;
         });
}

void UseCallerTables(const ZQJPEGQualityParams& caller, EncodeFrameParams& params) {
  // Each component gets a table slot of its own, even where several name the same caller table.
  params.tableCount = params.frame.componentCount;
  for (uint32_t c = 0; c < params.tableCount; ++c) {
    const auto id = static_cast<uint8_t>(c);
    params.frame.components[c] = {id, caller.horizontalFactors[c], caller.verticalFactors[c], id};
    // Must come before the loop, which uses the table number as an index.
    Require(caller.tableNumbers[c] < kTableSlots && caller.horizontalFactors[c] > 0 && caller.verticalFactors[c] > 0,
            eZQJPEGErrorInvalidArgument);
    for (uint32_t position = 0; position < kBlockSize; ++position) {
      const uint16_t value = caller.tables[caller.tableNumbers[c]][position];
      // A step of 0 could not be divided by, and one above 255 does not fit a table of 8-bit
      // entries.
      Require(value >= 1 && value <= UINT8_MAX, eZQJPEGErrorInvalidArgument);
      // The caller's entries are in zigzag order and are stored row by row, so position 2 lands in
      // place 8, the start of the second row. The dead zones stay zero.
      params.values[c][kZigzag[position]] = value;
    }
  }
}

void UseBuiltInTables(int32_t quality, EncodeFrameParams& params) {
  Frame& frame = params.frame;
  for (uint32_t c = 0; c < frame.componentCount; ++c) {
    const uint8_t factor = quality <= kLastSubsampledLevel && !IsChrominance(c) ? 2 : 1;
    frame.components[c] = {static_cast<uint8_t>(c), factor, factor, IsChrominance(c)};
  }
  // A grey frame needs only the luminance table.
  params.tableCount = std::min(frame.componentCount, 2u);
  for (uint32_t t = 0; t < params.tableCount; ++t) {
    if (IsAdaptiveQuality(quality)) {
      params.values[t].fill(1);  // Until the picture has been seen.
      continue;
    }
    const LevelTables tables = TablesOfLevel(quality, std::min(frame.width, frame.height) >= kLargePictureSide, t > 0);
    params.values[t] = tables.values;
    params.deadZones[t] = tables.deadZones;
  }
}

}  // namespace

EncodeFrameParams PrepareFrameParams(const ZQJPEGHeader& header, const ZQJPEGEncodeOptions& options) {
  const uint32_t componentCount = ComponentCountOf(header);
  Require(header.width > 0 && header.height > 0 && componentCount == header.channelCount && componentCount >= 1 &&
              componentCount <= kMaxComponents,
          eZQJPEGErrorInvalidArgument);

  EncodeFrameParams params{.frame = {header.width, header.height, componentCount}};
  if (options.quality == eZQJPEGQualityCallerTables) {
    UseCallerTables(options.qualityParams, params);
  } else {
    // Also keeps the level within the bounds of kCoarseness.
    Require(IsQualityLevel(options.quality) || IsAdaptiveQuality(options.quality), eZQJPEGErrorInvalidArgument);
    UseBuiltInTables(options.quality, params);
  }
  params.frame.DeriveGeometry();
  Require(HasSupportedLayout(params.frame), eZQJPEGErrorInvalidArgument);
  return params;
}

// Index 0 to 99 stands for quality 1 to 100 on the familiar libjpeg scale. A step of 16 becomes
// 800 and is cut to 255 at index 0, stays 16 at index 49, and ends as 1 at index 99, where the
// percentage is 0. A larger index would make the unsigned subtraction wrap.
QuantValues SizeOptimizerTable(uint32_t index, bool chrominance) {
  const uint32_t quality = index + 1;
  const uint32_t percent = quality < 50 ? 5000 / quality : 200 - 2 * quality;
  QuantValues values = StandardQuantValues(chrominance);
  for (uint16_t& value : values) value = uint16_t(Clamp((value * percent + 50) / 100, 1, UINT8_MAX));
  return values;
}

}  // namespace ZQJPEG::Impl
