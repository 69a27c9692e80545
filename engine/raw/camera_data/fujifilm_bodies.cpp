// Fujifilm's bodies, one row each, by camera code.

#include "raw/camera_data/fujifilm_bodies.h"

#include <algorithm>
#include <array>
#include <utility>

#include "foundation/text/string.h"
#include "raw/camera_data/camera_codes.h"
#include "raw/camera_data/stand_in_profile.h"

namespace {

using namespace camera;

// Keeps what the reader needs of each body in one static table and answers lookups by camera code
// or by model name. A row is written out in place or made by Member, which copies a family's
// shared fields and adds the body's own; where one body departs from its family, a lambda called
// on the spot changes the copy. The constants come first because the rows take their values and
// addresses. A search by code returns the row, while FujiSensorOfModel joins two lookups: the
// sensor's kind by comparing names, the merge and engine version by code.
constexpr ColourValues kS2Pro = {.fA = {1.4035, -0.6692, -0.0010, -0.5688, 1.3590, 0.2296, -0.0741, 0.1387, 0.7818},
                                 .fD65 = {1.2492, -0.4690, -0.1402, -0.7033, 1.5423, 0.1647, -0.1507, 0.2111, 0.7697}};

// Shared by the F700, the F710 and the S20Pro, and reached through fStandIn by bodies that name
// one of these. It gives no forward matrices, which leaves those fields at their defaults.
constexpr ColourValues kF700 = {.fA = {1.0648, -0.4327, -0.0413, -0.4570, 1.2287, 0.2569, -0.0972, 0.1675, 0.8156},
                                .fD65 = {0.9869, -0.3099, -0.1189, -0.5697, 1.3810, 0.2041, -0.1579, 0.2353, 0.7661}};

/// Also that of the IS Pro, which derives forward matrices from it.
constexpr ColourValues kS5Pro = {.fA = {1.4344, -0.7488, 0.0168, -0.5934, 1.3534, 0.2652, -0.0803, 0.1418, 0.8181},
                                 .fD65 = {1.2025, -0.4859, -0.1287, -0.7615, 1.5753, 0.1927, -0.1672, 0.2247, 0.8023}};

/// Also that of the X-H1 and the X-E3.
constexpr ColourValues kXPro2 = {
    .fA = {1.3390, -0.7310, 0.0216, -0.3983, 1.1994, 0.2238, -0.0435, 0.1035, 0.6328},
    .fD65 = {1.1434, -0.4948, -0.1210, -0.3746, 1.2042, 0.1903, -0.0666, 0.1479, 0.5235},
    .fForwardA = {0.5756, 0.3170, 0.0717, 0.1691, 0.8993, -0.0683, 0.0404, -0.3250, 1.1097},
    .fForwardD65 = {0.4888, 0.4864, -0.0109, 0.1537, 1.0543, -0.2079, 0.0122, -0.1705, 0.9834}};

// Shared by the X-A5, the X-T100 and the XF10. Each row of a forward matrix adds up to one
// coordinate of the D50 white, since a balanced neutral of (1, 1, 1) maps to that white: 0.5471 +
// 0.3997 + 0.0175 = 0.9643, then 1.0000, then 0.8251. New values can be checked by the same sums.
constexpr ColourValues kXA5 = {
    .fA = {1.4259, -0.8049, 0.1087, -0.2249, 0.9662, 0.3037, 0.0053, 0.0427, 0.6328},
    .fD65 = {1.1673, -0.4760, -0.1041, -0.3988, 1.2058, 0.2166, -0.0771, 0.1417, 0.5569},
    .fForwardA = {0.5471, 0.3997, 0.0175, 0.0974, 1.0330, -0.1304, -0.0185, -0.2372, 1.0808},
    .fForwardD65 = {0.5407, 0.4701, -0.0465, 0.1781, 1.0632, -0.2413, 0.0194, -0.1463, 0.9519}};

/// The lift of three stops, and an eighth of the shadows, that most EXR bodies' merged sets take.
constexpr FujiTwoSetExposure kEXRTwoSetExposure = {3, 1.0 / 8};
// Two picture sizes, columns before rows, unlike a frame. The first has about 15.9 million pixels,
// nearly twice the second's 8.0 million, and the frame of 2464 rows by 3328 columns has room for
// the second alone.
constexpr FujiModeSizes kEXRModes = {{4608, 3456}, {3264, 2448}};
constexpr FujiModeSizes kX10Modes = {{4000, 3000}, {2816, 2112}};
// Here the first size is exactly twice the IS-1's crop of 2808 by 2108 on each side, and has about
// four times the pixels of the second size, where the pairs above have about twice.
constexpr FujiModeSizes kIS1Modes = {{5616, 4216}, {2816, 2112}};

/// The older SuperCCD bodies' levels of the shot fall short of its neutral by 11 % in red and 13 % in blue.
constexpr std::array<double, 2> kSuperCCDShotLevelScale = {1.11, 1.13};

// A mode, then a width and a height, cut from a crop of 6000 by 4000. That crop is itself 3 by 2,
// so no entry stands for that shape. The exact height for 16 by 9 is 6000 × 9 / 16 = 3375; the
// entry has 3376.
constexpr FujiUserCrop kLargeUserCrops[] = {{kCrop16By9, 6000, 3376}, {kCrop1By1, 4000, 4000}};
// The zeros fit a width that stays as it is: at 4000 columns, 3 by 2 would give 2667 rows and 16
// by 9 would give 2250, just above the 2664 and 2248 here.
constexpr FujiUserCrop kX20UserCrops[] = {{kCrop3By2, 0, 2664}, {kCrop16By9, 0, 2248}, {kCrop1By1, 2992, 2992}};
// Cut from the crop of 4896 by 3264: the square takes its full height, and 16 by 9 keeps its width
// with 2760 rows, a few more than the exact 2754.
constexpr FujiUserCrop kSixteenUserCrops[] = {{kCrop16By9, 4896, 2760}, {kCrop1By1, 3264, 3264}};
// The heights are exact for a width of 4608: 4608 × 2 / 3 = 3072 and 4608 × 9 / 16 = 2592. The
// square has a flag in place of numbers, and the row it serves likewise fixes no crop width or
// height.
constexpr FujiUserCrop kS1UserCrops[] = {
    {kCrop3By2, 0, 3072}, {kCrop16By9, 0, 2592}, {.fMode = kCrop1By1, .fSquare = true}};
/// Modes 0 and 2 keep the whole crop.
constexpr FujiUserCrop kGFXUserCrops[] = {
    {1, 0, 5504}, {3, 0, 4640}, {4, 7744, 0}, {.fMode = kCrop1By1, .fSquare = true}, {6, 0, 3048}, {7, 7232, 0}};

// Each entry holds the first and last speed it covers, both included, then a correction and a
// factor. The ranges meet without a gap at 3200 and 3201, and speeds up to 1600 match neither. The
// factor is 2 to the power of minus the correction, so ISO 6400 takes 2 and 0.25.
constexpr FujiSpeedCorrection kX100SpeedCorrections[] = {{1601, 3200, 1, 0.5}, {3201, UINT32_MAX, 2, 0.25}};
/// The 24-megapixel bodies but the X-T2, at ISO 100.
constexpr FujiSpeedCorrection kLargeSpeedCorrections[] = {{100, 100, -1}};
// Takes the place of kLargeSpeedCorrections in the X-Pro2's row, so the entry for ISO 100 has to
// be repeated. Each entry covers a single speed: ISO 200 matches none.
constexpr FujiSpeedCorrection kXPro2SpeedCorrections[] = {
    {100, 100, -1}, {125, 125, -1}, {160, 160, -1}, {51200, 51200, 1, 0.5}};
// Also replaces the family's list and repeats ISO 100. The factor is written out because 2 to the
// power of -0.6 is about 0.660, close to 2/3 but not equal to it.
constexpr FujiSpeedCorrection kXE3SpeedCorrections[] = {{100, 100, -1}, {51200, 51200, 0.6, 2.0 / 3}};

// Pairs of a speed and a change, in rising order of speed. The speeds climb by thirds of a stop
// from 3200 to 6400, and the change falls by about a third at each, from -0.33 to -1.33.
constexpr FujiSpeedStep kXADynamicRangeSteps[] = {{3200, -0.33}, {4000, -0.67}, {5000, -1}, {6400, -1.33}};
// Starts lower than the X-A list, at ISO 2000, and ends lower, at -1.5 for ISO 6400.
constexpr FujiSpeedStep kX100SDynamicRangeSteps[] = {{2000, -0.1},  {2500, -0.25}, {3200, -0.5},
                                                     {4000, -0.85}, {5000, -1.2},  {6400, -1.5}};
constexpr FujiSpeedStep kXT1IRDynamicRangeSteps[] = {
    {2500, -0.07}, {3200, -0.4}, {4000, -0.73}, {5000, -1.1}, {6400, -1.4}};
// Unlike the three lists above, this one changes sign: -0.07 at ISO 2000, then 0.25 from 2500 to
// 6400. Code that reads steps can't count on a negative value or on one that falls as the speed
// rises.
constexpr FujiSpeedStep kXT1DynamicRangeSteps[] = {{2000, -0.07}, {2500, 0.25}, {3200, 0.25},
                                                   {4000, 0.25},  {5000, 0.25}, {6400, 0.25}};

/// The sensors of the 16- and 24-megapixel APS-C bodies and of the 2/3-inch compacts, whose own resolutions are wrong.
const SensorPitch kSixteenMegapixelPitch = {.fMicrometers = 4.799793144011309, .fReplaces = true};
// Diagonals of 28.29 mm and 7211 pixels make about 3.92 micrometres. The pitches are const and not
// constexpr, so they must stay above kBodies: objects of one source file that are initialised at
// run time are set up in the order of their definitions.
const SensorPitch kTwentyFourMegapixelPitch = {.fMicrometers = Diagonal(23.6, 15.6, 6000, 4000), .fReplaces = true};
const SensorPitch kTwoThirdsInchPitch = {.fMicrometers = Diagonal(8.8, 6.6, 4000, 3000), .fReplaces = true};

// The packed versions of the raw engines that first demosaiced a body's negatives.
constexpr uint32_t kEngine4_1 = 0x04010000;
// The major version fills the top byte and the minor the next, so packed versions compare as plain
// numbers: 0x04060000 for 4.6 is above 0x04010000 for 4.1.
constexpr uint32_t kEngine4_6 = 0x04060000;

/// A body of a family: the family's fields, with the body's code, name, the part that every make's row holds and the
/// daylight that its colours expect.
zv_fujifilm_body Member(const zv_fujifilm_body& family, uint32_t code, std::string_view model, zv_camera_body body,
                        std::array<double, 2> daylight = {}) {
  // The qualifier is needed: the plain name would find this function first, and as its last
  // argument has a default, it would call itself without end. The result is a copy, so the family
  // is unchanged for the next body.
  zv_fujifilm_body member = camera::Member(family, code, model, std::move(body));
  // Written even when the caller leaves daylight out, which stores {0, 0}. A family that set
  // fDaylight would have it overwritten; none here does.
  member.fDaylight = daylight;
  return member;
}

/// The fields that the bodies of a family share: the same sensor and the same make of files. Each is named for its
/// first body.
constexpr zv_fujifilm_body kS5100Family = {.fFrame = {{1740, 2304}},
                                           .fStrictFormat = true,
                                           .fLevels = {.fBlacks = FujiBlacks::kHeader},
                                           .fArea = {.fEdges = {{6, kKeepEdge, kKeepEdge, kKeepEdge}}},
                                           .fCrop = FujiCrop{.fWidth = 2272, .fHeight = 1704, .fRowsBelowCentre = 6}};
// The data is stored turned, so the crop's width runs along the frame's 3080 rows and its height
// along the 2048 columns: 3040 and 2024 fit that way and not the other.
constexpr zv_fujifilm_body kS7000Family = {
    .fLayout = FujiLayout::kSuperCCD,
    .fFrame = {{3080, 2048}},
    .fStrictFormat = true,
    .fLevels = {.fBlacks = FujiBlacks::kHeader},
    .fStoredTurned = true,
    .fCrop = FujiCrop{.fWidth = 3040, .fHeight = 2024, .fScale = Staggered(2848, 4048, 2024)}};
// The area keeps columns 16 to 1456, which leaves 1440 for the crop's height of 1416 in data
// stored turned. The F700's row repeats these fields without fWideCalibration, so a change to the
// shared geometry concerns both.
constexpr zv_fujifilm_body kF710Family = {
    .fLayout = FujiLayout::kSuperCCD,
    .fFrame = {{2168, 1472}},
    .fStrictFormat = true,
    .fSecondSet = FujiSecondSet::kAlways,
    .fMerge = FujiSetsMerge::kSR,
    .fLevels = {.fBlacks = FujiBlacks::kHeader},
    .fStoredTurned = true,
    .fArea = {.fEdges = {{kKeepEdge, 16, kKeepEdge, 1456}}},
    .fCrop = FujiCrop{.fWidth = 2128, .fHeight = 1416, .fScale = Staggered(2048, 2832, 1416)},
    .fShotLevelScale = kSuperCCDShotLevelScale,
    .fWideCalibration = true};
// Columns 32 to 2478 leave 2446 for a crop height of 2432 in data stored turned. Staggered's last
// argument is false here, while the families of the S7000 and the F710 leave it at its default.
constexpr zv_fujifilm_body kS9000Family = {
    .fLayout = FujiLayout::kSuperCCD,
    .fFrame = {{3688, 2512}},
    .fStrictFormat = true,
    .fLevels = {.fBlacks = FujiBlacks::kHeader},
    .fStoredTurned = true,
    .fArea = {.fEdges = {{kKeepEdge, 32, kKeepEdge, 2478}}},
    .fCrop = FujiCrop{.fWidth = 3648, .fHeight = 2432, .fScale = Staggered(3488, 4864, 2432, false)}};
// Equal to kS9000Family but for fEstimatesWhite, so a change to the frame, area or crop concerns
// both.
constexpr zv_fujifilm_body kE900Family = {
    .fLayout = FujiLayout::kSuperCCD,
    .fFrame = {{3688, 2512}},
    .fStrictFormat = true,
    .fLevels = {.fBlacks = FujiBlacks::kHeader, .fEstimatesWhite = true},
    .fStoredTurned = true,
    .fArea = {.fEdges = {{kKeepEdge, 32, kKeepEdge, 2478}}},
    .fCrop = FujiCrop{.fWidth = 3648, .fHeight = 2432, .fScale = Staggered(3488, 4864, 2432, false)}};
// The area is 1440 rows by 4288 columns, and a crop of 4256 by 1424 centred in it would begin at
// 16 and 8. The origins, 17/1 and 9/1, are given outright because they lie one sample further in.
// The S3Pro's row repeats this geometry with its own merge.
constexpr zv_fujifilm_body kS5ProFamily = {.fLayout = FujiLayout::kSuperCCD,
                                           .fFrame = {{1444, 4352}},
                                           .fStrictFormat = true,
                                           .fSecondSet = FujiSecondSet::kMay,
                                           .fSecondSetFollows = true,
                                           .fMerge = FujiSetsMerge::kS5Pro,
                                           .fFirstEngineToDemosaic = kEngine4_1,
                                           .fLevels = {.fBlacks = FujiBlacks::kHeader},
                                           .fArea = {.fEdges = {{2, 32, 1442, 4320}}},
                                           .fCrop = FujiCrop{.fWidth = 4256,
                                                             .fHeight = 1424,
                                                             .fPlace = FujiCropPlace::kOrigin,
                                                             .fOriginH = {17, 1},
                                                             .fOriginV = {9, 1},
                                                             .fScale = Staggered(2016, 2820, 1410)},
                                           .fSecondSetExtendsHighlights = true,
                                           .fHighSpeedDynamicRange = true};
// The edges drop 34 columns on the left and 32 on the right, so 3262 remain for a crop of 3248.
// The denominators in fScale repeat the crop's width and height and have to change with them.
constexpr zv_fujifilm_body kF550EXRFamily = {
    .fEXR = true,
    .fFrame = {{2464, 3328}},
    .fSecondSet = FujiSecondSet::kMay,
    .fSecondSetFollows = true,
    .fStorage = FujiStorage::kPacked12,
    .fLevels = {.fWhite = 3900, .fBlacks = FujiBlacks::kQuad},
    .fModeSizes = kEXRModes,
    .fHighResolutionNoiseScale = 2,
    .fArea = {.fEdges = {{kKeepEdge, 34, kKeepEdge, 3296}}},
    .fCrop = FujiCrop{.fWidth = 3248, .fHeight = 2436, .fScale = {{kSecondRaw, 3248}, {kSecondRaw, 2436}}},
    .fTwoSetExposure = kEXRTwoSetExposure};
// Departs from the F550EXR's family in its edges, its noise scale and its lens fields, and gives
// no exposure for two sets. The F770EXR adds that exposure to its own copy; the HS50EXR goes
// without.
constexpr zv_fujifilm_body kF770EXRFamily = {
    .fEXR = true,
    .fFrame = {{2464, 3328}, 2},
    .fSecondSet = FujiSecondSet::kMay,
    .fSecondSetFollows = true,
    .fStorage = FujiStorage::kPacked12,
    .fLevels = {.fWhite = 3900, .fBlacks = FujiBlacks::kQuad},
    .fModeSizes = kEXRModes,
    .fSingleSetNoiseScale = 0.5,
    .fArea = {.fEdges = {{kKeepEdge, kKeepEdge, kKeepEdge, 3264}}},
    .fCrop = FujiCrop{.fWidth = 3248, .fHeight = 2436, .fScale = {{kSecondRaw, 3248}, {kSecondRaw, 2436}}},
    .fDynamicRange = true,
    .fLens = {.fRecorded = true, .fEnlarges = false}};
// The F550EXR's fields with fLens added. The F600EXR and the HS30EXR replace the exposure for two
// sets, and the HS20EXR keeps it.
constexpr zv_fujifilm_body kHS20EXRFamily = {
    .fEXR = true,
    .fFrame = {{2464, 3328}},
    .fSecondSet = FujiSecondSet::kMay,
    .fSecondSetFollows = true,
    .fStorage = FujiStorage::kPacked12,
    .fLevels = {.fWhite = 3900, .fBlacks = FujiBlacks::kQuad},
    .fModeSizes = kEXRModes,
    .fHighResolutionNoiseScale = 2,
    .fArea = {.fEdges = {{kKeepEdge, 34, kKeepEdge, 3296}}},
    .fCrop = FujiCrop{.fWidth = 3248, .fHeight = 2436, .fScale = {{kSecondRaw, 3248}, {kSecondRaw, 2436}}},
    .fTwoSetExposure = kEXRTwoSetExposure,
    .fLens = {.fRecorded = true}};
// Shares frame, levels, area and crop with the families of the X-T1 IR and the X100S, but has no
// dynamic range steps and halves the lateral colour. The area keeps 4936 columns, enough for the
// crop's 4896.
constexpr zv_fujifilm_body kXE2Family = {.fLayout = FujiLayout::kXTrans,
                                         .fFrame = {{3296, 4992}, XTransPhase(1, 0)},
                                         .fLevels = {.fBlack = 1024},
                                         .fArea = {.fEdges = {{kKeepEdge, 4, kKeepEdge, 4940}}},
                                         .fCrop = FujiCrop{.fWidth = 4896, .fHeight = 3264},
                                         .fUserCrops = kSixteenUserCrops,
                                         .fDigitalISO = true,
                                         .fDynamicRange = true,
                                         .fLens = {.fRecorded = true, .fHalvesLateralColour = true}};
// The area keeps columns 48 to 2896, which leaves 2848 for the crop's 2816. fHighResolutionScale
// puts a picture side over a crop side: 4000 / 2816 is about 1.42, as is 3000 / 2116.
constexpr zv_fujifilm_body kX10Family = {
    .fEXR = true,
    .fFrame = {{2144, 2944}, 2},
    .fSecondSet = FujiSecondSet::kMay,
    .fSecondSetFollows = true,
    .fStorage = FujiStorage::kPacked12,
    .fLevels = {.fWhite = 4000, .fBlacks = FujiBlacks::kHeader},
    .fModeSizes = kX10Modes,
    .fArea = {.fEdges = {{kKeepEdge, 48, kKeepEdge, 2896}}},
    .fCrop = FujiCrop{.fWidth = 2816, .fHeight = 2116, .fHighResolutionScale = {{4000, 2816}, {3000, 2116}}},
    .fDynamicRangeInExposure = true,
    .fLens = {.fRecorded = true}};
// No crop width or height is fixed here; fSize names where the size comes from. The XQ1's family
// is the same but for fStorage, so the two are best changed together.
constexpr zv_fujifilm_body kX20Family = {
    .fLayout = FujiLayout::kXTrans,
    .fFrame = {{3012, 4096}, XTransPhase(0, 0)},
    .fLevels = {.fWhite = 4094, .fBlack = 257},
    .fArea = {.fEdges = {{kKeepEdge, kKeepEdge, kKeepEdge, 4032}}},
    .fCrop = FujiCrop{.fSize = FujiCropSize::kSecondRaw},
    .fUserCrops = kX20UserCrops,
    .fDynamicRange = true,
    .fLens = {
        .fRecorded = true, .fMode = FujiSampleMode::kGrown, .fLateralColour = false, .fHalvesLateralColour = true}};
// A compressed file has a frame of its own, 4038 rows by 6048 columns against 4032 by 6160, with
// another X-Trans phase. The edge at column 6032 belongs to the plain frame, hence kEdgesIfPlain,
// and the crop's place depends on compression too. The X-T2's row repeats this geometry with other
// lens and speed fields.
constexpr zv_fujifilm_body kXH1Family = {
    .fLayout = FujiLayout::kXTrans,
    .fFrame = {{4032, 6160}, XTransPhase(1, 2)},
    .fCompressedFrame = FujiFrame{{4038, 6048}, XTransPhase(2, 2)},
    .fLevels = {.fBlacks = FujiBlacks::kPattern},
    .fArea = {.fEdges = {{kKeepEdge, kKeepEdge, kKeepEdge, 6032}}, .fFrom = FujiAreaFrom::kEdgesIfPlain},
    .fCrop = FujiCrop{.fWidth = 6000, .fHeight = 4000, .fPlace = FujiCropPlace::kFileOriginIfCompressed},
    .fUserCrops = kLargeUserCrops,
    .fSpeedCorrections = kLargeSpeedCorrections,
    .fDynamicRange = true,
    .fLens = {.fRecorded = true}};
// A black of 256 in 12 bits is the same level as the 1024 that the X-A5's family has in 14 bits,
// since two more bits make four times the number.
constexpr zv_fujifilm_body kXA1Family = {.fFrame = {{3288, 5120}},
                                         .fStorage = FujiStorage::kPacked12,
                                         .fLevels = {.fWhite = 4094, .fBlack = 256},
                                         .fArea = {.fEdges = {{kKeepEdge, kKeepEdge, kKeepEdge, 4952}}},
                                         .fCrop = FujiCrop{.fWidth = 4896, .fHeight = 3264},
                                         .fUserCrops = kSixteenUserCrops,
                                         .fDigitalISO = true,
                                         .fDynamicRange = true,
                                         .fDynamicRangeSteps = kXADynamicRangeSteps,
                                         .fLens = {.fRecorded = true}};
// The frame exceeds the crop by 14 rows and 16 columns, and no area edges are set. The X-A3 has
// the same frame but a row of its own, as it sets fDynamicRange where this family sets
// fRecordsCompensation.
constexpr zv_fujifilm_body kXA5Family = {.fFrame = {{4014, 6016}},
                                         .fStorage = FujiStorage::kSwapped14,
                                         .fLevels = {.fBlack = 1024},
                                         .fCrop = FujiCrop{.fWidth = 6000, .fHeight = 4000},
                                         .fUserCrops = kLargeUserCrops,
                                         .fRecordsCompensation = true,
                                         .fLens = {.fRecorded = true, .fEnlarges = false}};
// Shares the X-Pro1's frame, phase, levels and area. That body has its own row because it leaves
// fStorage at the default and lists its cropped modes in fCropsByMode.
constexpr zv_fujifilm_body kXE1Family = {.fLayout = FujiLayout::kXTrans,
                                         .fFrame = {{3288, 5120}, XTransPhase(2, 2)},
                                         .fStorage = FujiStorage::kPacked12,
                                         .fLevels = {.fWhite = 4094, .fBlack = 256},
                                         .fArea = {.fEdges = {{kKeepEdge, kKeepEdge, kKeepEdge, 4952}}},
                                         .fCrop = FujiCrop{.fWidth = 4896, .fHeight = 3264},
                                         .fUserCrops = kSixteenUserCrops,
                                         .fDigitalISO = true,
                                         .fDynamicRange = true,
                                         .fLens = {.fRecorded = true, .fLateralColour = false}};
// Equal to the X100S's family but for the dynamic range steps, which start at ISO 2500 here and at
// 2000 there.
constexpr zv_fujifilm_body kXT1IRFamily = {.fLayout = FujiLayout::kXTrans,
                                           .fFrame = {{3296, 4992}, XTransPhase(1, 0)},
                                           .fLevels = {.fBlack = 1024},
                                           .fArea = {.fEdges = {{kKeepEdge, 4, kKeepEdge, 4940}}},
                                           .fCrop = FujiCrop{.fWidth = 4896, .fHeight = 3264},
                                           .fUserCrops = kSixteenUserCrops,
                                           .fDigitalISO = true,
                                           .fDynamicRange = true,
                                           .fDynamicRangeSteps = kXT1IRDynamicRangeSteps,
                                           .fLens = {.fRecorded = true}};
constexpr zv_fujifilm_body kXQ1Family = {
    .fLayout = FujiLayout::kXTrans,
    .fFrame = {{3012, 4096}, XTransPhase(0, 0)},
    .fStorage = FujiStorage::kPacked12,
    .fLevels = {.fWhite = 4094, .fBlack = 257},
    .fArea = {.fEdges = {{kKeepEdge, kKeepEdge, kKeepEdge, 4032}}},
    .fCrop = FujiCrop{.fSize = FujiCropSize::kSecondRaw},
    .fUserCrops = kX20UserCrops,
    .fDynamicRange = true,
    .fLens = {
        .fRecorded = true, .fMode = FujiSampleMode::kGrown, .fLateralColour = false, .fHalvesLateralColour = true}};
// The X-T1 is built from this family too, so a field edited here reaches it unless its lambda sets
// that field, as it does for fDynamicRangeSteps and fLens.
constexpr zv_fujifilm_body kX100SFamily = {.fLayout = FujiLayout::kXTrans,
                                           .fFrame = {{3296, 4992}, XTransPhase(1, 0)},
                                           .fLevels = {.fBlack = 1024},
                                           .fArea = {.fEdges = {{kKeepEdge, 4, kKeepEdge, 4940}}},
                                           .fCrop = FujiCrop{.fWidth = 4896, .fHeight = 3264},
                                           .fUserCrops = kSixteenUserCrops,
                                           .fDigitalISO = true,
                                           .fDynamicRange = true,
                                           .fDynamicRangeSteps = kX100SDynamicRangeSteps,
                                           .fLens = {.fRecorded = true}};

const zv_fujifilm_body kBodies[] = {
    {.fCode = kFujifilmFinePixS2Pro,
     .fModel = "FinePix S2Pro",
     .fBody = {.fColour = CameraColour{Pair(&kS2Pro)}},
     .fLayout = FujiLayout::kSuperCCD,
     .fFrame = {{2192, 2944}},
     .fStrictFormat = true,
     .fLevels = {.fWhite = 4095, .fBlacks = FujiBlacks::kHeader},
     .fSensorOrientation = dng_orientation::kRotate90CW,
     .fArea = {.fEdges = {{24, 32, 2168, 2912}}},
     .fCrop = FujiCrop{.fWidth = 2848,
                       .fHeight = 2128,
                       .fPlace = FujiCropPlace::kOrigin,
                       .fOriginH = {18, 1},
                       .fOriginV = {15, 2},
                       .fScale = Staggered(3024, 4256, 2128)},
     .fShotLevelScale = kSuperCCDShotLevelScale},
    {.fCode = kFujifilmFinePixF700,
     .fModel = "FinePix F700",
     .fBody = {.fColour = CameraColour{Adjusted({}, &kF700)}},
     .fLayout = FujiLayout::kSuperCCD,
     .fFrame = {{2168, 1472}},
     .fStrictFormat = true,
     .fSecondSet = FujiSecondSet::kAlways,
     .fMerge = FujiSetsMerge::kSR,
     .fLevels = {.fBlacks = FujiBlacks::kHeader},
     .fStoredTurned = true,
     .fArea = {.fEdges = {{kKeepEdge, 16, kKeepEdge, 1456}}},
     .fCrop = FujiCrop{.fWidth = 2128, .fHeight = 1416, .fScale = Staggered(2048, 2832, 1416)},
     .fShotLevelScale = kSuperCCDShotLevelScale,
     .fDaylight = {1.7875, 1.5}},
    {.fCode = kFujifilmFinePixS5000,
     .fModel = "FinePix S5000",
     .fBody = {.fColour = CameraColour{Adjusted()}, .fStandIn = kFujifilmFinePixF700},
     .fLayout = FujiLayout::kSuperCCD,
     .fFrame = {{2160, 1472}},
     .fStrictFormat = true,
     .fLevels = {.fBlacks = FujiBlacks::kHeader},
     .fStoredTurned = true,
     .fArea = {.fEdges = {{4, 24, 2156, 1448}}},
     .fCrop = FujiCrop{.fWidth = 2120, .fHeight = 1408, .fScale = Staggered(2048, 2816, 1408)},
     .fShotLevelScale = kSuperCCDShotLevelScale,
     .fDaylight = {2.05, 1.65}},
    Member(kS5100Family, kFujifilmFinePixS5100, "FinePix S5100",
           {.fColour = CameraColour{Adjusted()}, .fStandIn = kFujifilmFinePixF700}, {1.5, 1.525}),
    Member(kS5100Family, kFujifilmFinePixS5500, "FinePix S5500",
           {.fColour = CameraColour{Adjusted()}, .fStandIn = kFujifilmFinePixF710}, {1.5, 1.525}),
    [] {
      zv_fujifilm_body row =
          Member(kS7000Family, kFujifilmFinePixS7000, "FinePix S7000",
                 {.fColour = CameraColour{Adjusted()}, .fStandIn = kFujifilmFinePixF710}, {1.8625, 1.5875});
      // The E550 and the F810 come from the same family and leave this scale at its default, so it
      // can't move into kS7000Family.
      row.fShotLevelScale = kSuperCCDShotLevelScale;
      return row;
    }(),
    Member(kF710Family, kFujifilmFinePixF710, "FinePix F710", {.fColour = CameraColour{Adjusted({}, &kF700)}},
           {1.7875, 1.5}),
    Member(kF710Family, kFujifilmFinePixS20Pro, "FinePix S20Pro", {.fColour = CameraColour{Adjusted({}, &kF700)}},
           {1.7875, 1.5}),
    Member(kS7000Family, kFujifilmFinePixE550, "FinePix E550",
           {.fColour = CameraColour{Adjusted()}, .fStandIn = kFujifilmFinePixS20Pro}, {1.5875, 1.3625}),
    Member(kS7000Family, kFujifilmFinePixF810, "FinePix F810",
           {.fColour = CameraColour{Adjusted()}, .fStandIn = kFujifilmFinePixS20Pro}, {1.5875, 1.3625}),
    {.fCode = kFujifilmFinePixS3Pro,
     .fModel = "FinePix S3Pro",
     .fBody = {.fColour = CameraColour{Adjusted()}, .fStandIn = kFujifilmFinePixS20Pro},
     .fLayout = FujiLayout::kSuperCCD,
     .fFrame = {{1444, 4352}},
     .fStrictFormat = true,
     .fSecondSet = FujiSecondSet::kMay,
     .fSecondSetFollows = true,
     .fMerge = FujiSetsMerge::kS3Pro,
     .fLevels = {.fBlacks = FujiBlacks::kHeader},
     .fArea = {.fEdges = {{2, 32, 1442, 4320}}},
     .fCrop = FujiCrop{.fWidth = 4256,
                       .fHeight = 1424,
                       .fPlace = FujiCropPlace::kOrigin,
                       .fOriginH = {17, 1},
                       .fOriginV = {9, 1},
                       .fScale = Staggered(2016, 2820, 1410)},
     .fSecondSetExtendsHighlights = true},
    Member(kS9000Family, kFujifilmFinePixS9000, "FinePix S9000",
           {.fColour = CameraColour{Adjusted("Tvq 3.3")}, .fStandIn = kFujifilmFinePixS20Pro}, {1.68125, 1.303125}),
    {.fCode = kFujifilmFinePixS5200,
     .fModel = "FinePix S5200",
     .fBody = {.fColour = CameraColour{Adjusted("Tvq 3.3")}, .fStandIn = kFujifilmFinePixS20Pro},
     .fLayout = FujiLayout::kSuperCCD,
     .fFrame = {{2776, 1904}},
     .fStrictFormat = true,
     .fLevels = {.fBlacks = FujiBlacks::kHeader},
     .fStoredTurned = true,
     .fArea = {.fEdges = {{kKeepEdge, 30, kKeepEdge, 1874}}},
     .fCrop = FujiCrop{.fWidth = 2736, .fHeight = 1824, .fScale = Staggered(2592, 3648, 1824, false)},
     .fDaylight = {1.58125, 1.296875}},
    Member(kS9000Family, kFujifilmFinePixS9100, "FinePix S9100",
           {.fColour = CameraColour{Adjusted("Tvq 3.6")}, .fStandIn = kFujifilmFinePixS5Pro}, {1.5875, 1.3125}),
    Member(kE900Family, kFujifilmFinePixE900, "FinePix E900",
           {.fColour = CameraColour{Adjusted("Tvq 3.3")}, .fStandIn = kFujifilmFinePixS5Pro}, {1.45, 1.271875}),
    Member(kE900Family, kFujifilmFinePixS6000fd, "FinePix S6000fd",
           {.fColour = CameraColour{Adjusted("Tvq 3.6")}, .fStandIn = kFujifilmFinePixS5Pro}),
    {.fCode = kFujifilmFinePixS100FS,
     .fModel = "FinePix S100FS",
     .fBody = {.fColour = CameraColour{Derived("Tvq 4.4")}, .fStandIn = kFujifilmFinePixS5Pro},
     .fLayout = FujiLayout::kSuperCCD,
     .fFrame = {{1544, 4224}},
     .fStrictFormat = true,
     .fLevels = {.fBlacks = FujiBlacks::kHeader, .fEstimatesWhite = true},
     .fArea = {.fEdges = {{kKeepEdge, 64, kKeepEdge, 4160}}},
     .fCrop = FujiCrop{.fWidth = 4048, .fHeight = 1518, .fScale = Staggered(2848, 4048, 2024, false)},
     .fDaylight = {1.4136904761904763, 1.4791666666666667}},
    Member(kS5ProFamily, kFujifilmFinePixS5Pro, "FinePix S5Pro",
           {.fColour = CameraColour{Adjusted("Tvq 4.1", &kS5Pro)}}),
    [] {
      zv_fujifilm_body row =
          Member(kS5ProFamily, kFujifilmISPro, "IS Pro", {.fColour = CameraColour{Derived("Tvq 4.6", &kS5Pro)}});
      // Overrides the family's 4.1. FujiSensorOfModel hands this number out, so the IS Pro gives
      // 0x04060000 and the S5Pro 0x04010000.
      row.fFirstEngineToDemosaic = kEngine4_6;
      return row;
    }(),
    {.fCode = kFujifilmFinePixS200EXR,
     .fModel = "FinePix S200EXR",
     .fBody = {.fColour = CameraColour{Forward(2010)}, .fStandIn = kFujifilmISPro},
     .fLayout = FujiLayout::kSuperCCD,
     .fEXR = true,
     .fFrame = {{2060, 5600}},
     .fStrictFormat = true,
     .fLevels = {.fBlacks = FujiBlacks::kHeader},
     .fArea = {.fEdges = {{kKeepEdge, 64, kKeepEdge, 5536}}},
     .fCrop = FujiCrop{.fWidth = 5440, .fHeight = 2040, .fScale = Staggered(3840, 5440, 2720, false)},
     .fDynamicRangeInExposure = true,
     .fDaylight = {1.568452380952381, 1.8392857142857142}},
    {.fCode = kFujifilmFinePixHS10HS11,
     .fModel = "FinePix HS10 HS11",
     .fBody = {.fColour = CameraColour{Forward(2010)},
               .fStandIn = kFujifilmISPro,
               .fGreenSplit = SplitRatio(1.05, 1600)},
     .fFrame = {{2742, 3664}, 2},
     .fStorage = FujiStorage::kPacked12InWords,
     .fLevels = {.fWhite = 3900, .fBlacks = FujiBlacks::kQuad},
     .fCrop = FujiCrop{.fWidth = 3648, .fHeight = 2736, .fPlace = FujiCropPlace::kNone}},
    Member(kF550EXRFamily, kFujifilmFinePixF550EXR, "FinePix F550EXR",
           {.fColour = CameraColour{Forward(2011)}, .fStandIn = kFujifilmISPro}),
    [] {
      zv_fujifilm_body row = Member(kHS20EXRFamily, kFujifilmFinePixF600EXR, "FinePix F600EXR",
                                    {.fColour = CameraColour{Forward(2011)}, .fStandIn = kFujifilmISPro});
      // The family doesn't set this, and the HS20EXR and the HS30EXR, built from it too, go
      // without.
      row.fDynamicRange = true;
      // Its merged sets keep the exposure of its other files.
      row.fTwoSetExposure = FujiTwoSetExposure{};
      return row;
    }(),
    [] {
      zv_fujifilm_body row = Member(kF770EXRFamily, kFujifilmFinePixF770EXR, "FinePix F770EXR",
                                    {.fColour = CameraColour{Forward(2011)}, .fStandIn = kFujifilmISPro},
                                    {1.681547619047619, 1.5773809523809523});
      // Three stops with an eighth of the shadows, which the F550EXR and HS20EXR families carry
      // already and this one does not.
      row.fTwoSetExposure = kEXRTwoSetExposure;
      return row;
    }(),
    Member(kF550EXRFamily, kFujifilmFinePixF800EXR, "FinePix F800EXR",
           {.fColour = CameraColour{Forward(2012)}, .fStandIn = kFujifilmISPro}),
    Member(kF550EXRFamily, kFujifilmFinePixF900EXR, "FinePix F900EXR",
           {.fColour = CameraColour{Forward(2013)}, .fStandIn = kFujifilmISPro}),
    Member(kHS20EXRFamily, kFujifilmFinePixHS20EXR, "FinePix HS20EXR",
           {.fColour = CameraColour{Forward(2011)}, .fStandIn = kFujifilmXE3}),
    [] {
      zv_fujifilm_body row = Member(kHS20EXRFamily, kFujifilmFinePixHS30EXR, "FinePix HS30EXR",
                                    {.fColour = CameraColour{Forward(2011)}, .fStandIn = kFujifilmXE3});
      // One stop goes with a shadow share of 1/2, as three stops go with 1/8 in
      // kEXRTwoSetExposure: the share is 2 to the power of minus the stops, so the two numbers
      // change together.
      row.fTwoSetExposure = FujiTwoSetExposure{.fStops = 1, .fShadow = 0.5};
      return row;
    }(),
    Member(kF770EXRFamily, kFujifilmFinePixHS50EXR, "FinePix HS50EXR",
           {.fColour = CameraColour{Forward(2013)}, .fStandIn = kFujifilmXE3}, {1.681547619047619, 1.5773809523809523}),
    {.fCode = kFujifilmFinePixSL1000,
     .fModel = "FinePix SL1000",
     .fBody = {.fColour = CameraColour{Forward(2013)}, .fStandIn = kFujifilmXE3},
     .fFrame = {{3470, 4624}},
     .fSecondSetFollows = true,
     .fStorage = FujiStorage::kPacked12InWords,
     .fLevels = {.fWhite = 4095, .fBlacks = FujiBlacks::kQuad},
     .fCrop = FujiCrop{.fWidth = 4608, .fHeight = 3456},
     .fDaylight = {1.52734375, 1.81640625},
     .fDynamicRange = true,
     .fLens = {.fRecorded = true}},
    {.fCode = kFujifilmFinePixX100,
     .fModel = "FinePix X100",
     .fBody = {.fColour = CameraColour{Forward(2011)}, .fStandIn = kFujifilmXE3, .fGreenSplit = SplitRatio(1.3)},
     .fFrame = {{2870, 4448}},
     .fStorage = FujiStorage::kPacked12,
     .fLevels = {.fWhite = 4000, .fBlacks = FujiBlacks::kQuad},
     .fCrop = FujiCrop{.fWidth = 4288,
                       .fHeight = 2848,
                       .fPlace = FujiCropPlace::kOrigin,
                       .fOriginH = {10, 1},
                       .fOriginV = {11, 1}},
     .fPictureArea = dng_rect(0, 68, 2870, 4378),
     .fSpeedCorrections = kX100SpeedCorrections,
     .fDynamicRange = true,
     .fLens = {.fRecorded = true, .fOnlyAtFocalLengths = {19, 33}, .fHalvesLateralColour = true}},
    Member(kXE2Family, kFujifilmXE2, "X-E2",
           {.fColour = CameraColour{Forward(2013)}, .fStandIn = kFujifilmXE3, .fPitch = kSixteenMegapixelPitch},
           {2.2086092715231787, 1.2913907284768211}),
    Member(kXE2Family, kFujifilmXE2S, "X-E2S",
           {.fColour = CameraColour{Forward(2016)}, .fStandIn = kFujifilmXE3, .fPitch = kSixteenMegapixelPitch},
           {2.033112582781457, 1.4403973509933774}),
    [] {
      zv_fujifilm_body row =
          Member(kXH1Family, kFujifilmXE3, "X-E3",
                 {.fColour = CameraColour{Forward(2017, &kXPro2)}, .fPitch = kTwentyFourMegapixelPitch},
                 {2.228476821192053, 1.6523178807947019});
      // Replaces the family's list outright and does not add to it.
      row.fSpeedCorrections = kXE3SpeedCorrections;
      // Sets one field and leaves the rest of fLens as the family has it, so fRecorded stays true.
      row.fLens.fHalvesLateralColour = true;
      return row;
    }(),
    Member(kX10Family, kFujifilmFinePixX10, "FinePix X10",
           {.fColour = CameraColour{Forward(2011)}, .fStandIn = kFujifilmXE3, .fGreenSplit = SplitRatio(1.3)},
           {1.956386292834891, 1.64797507788162}),
    Member(kX20Family, kFujifilmX20, "X20",
           {.fColour = CameraColour{Forward(2013)}, .fStandIn = kFujifilmXE3, .fPitch = kTwoThirdsInchPitch},
           {2.096026490066225, 1.6423841059602649}),
    Member(kX20Family, kFujifilmX30, "X30",
           {.fColour = CameraColour{Forward(2014)}, .fStandIn = kFujifilmXE3, .fPitch = kTwoThirdsInchPitch},
           {1.8940397350993377, 1.8940397350993377}),
    [] {
      zv_fujifilm_body row =
          Member(kX100SFamily, kFujifilmXT1, "X-T1",
                 {.fColour = CameraColour{Forward(2014)}, .fStandIn = kFujifilmXH1, .fPitch = kSixteenMegapixelPitch},
                 {2.2218543046357615, 1.314569536423841});
      // The speeds are those of the family's list, 2000 to 6400, with other changes: at ISO 6400
      // this body has 0.25 where the family has -1.5.
      row.fDynamicRangeSteps = kXT1DynamicRangeSteps;
      // Assigns the struct as a whole, so a field not named goes back to its default; fRecorded is
      // repeated for that reason. The result equals the fLens of the X20's family.
      row.fLens = {
          .fRecorded = true, .fMode = FujiSampleMode::kGrown, .fLateralColour = false, .fHalvesLateralColour = true};
      return row;
    }(),
    {.fCode = kFujifilmXPro1,
     .fModel = "X-Pro1",
     .fBody = {.fColour = CameraColour{Forward(2012)}, .fStandIn = kFujifilmXH1, .fPitch = kSixteenMegapixelPitch},
     .fLayout = FujiLayout::kXTrans,
     .fFrame = {{3288, 5120}, XTransPhase(2, 2)},
     .fLevels = {.fWhite = 4094, .fBlack = 256},
     .fArea = {.fEdges = {{kKeepEdge, kKeepEdge, kKeepEdge, 4952}}},
     .fCrop = FujiCrop{.fWidth = 4896, .fHeight = 3264},
     .fCropsByMode = {{{kCrop16By9, FujiCrop{.fWidth = 4896, .fHeight = 2760}},
                       {kCrop1By1, FujiCrop{.fWidth = 3264, .fHeight = 3264}}}},
     .fDaylight = {2.1456953642384105, 1.5},
     .fDigitalISO = true,
     .fDynamicRange = true,
     .fLens = {.fRecorded = true, .fLateralColour = false}},
    Member(kXH1Family, kFujifilmXH1, "X-H1",
           {.fColour = CameraColour{Forward(2018, &kXPro2)}, .fPitch = kTwentyFourMegapixelPitch},
           {2.1821192052980134, 1.685430463576159}),
    Member(kXA1Family, kFujifilmXA1, "X-A1",
           {.fColour = CameraColour{Forward(2013)},
            .fStandIn = kFujifilmXH1,
            .fPitch = kSixteenMegapixelPitch,
            .fGreenSplit = SplitRatio(1.2)},
           {1.966887417218543, 1.5430463576158941}),
    Member(kXA1Family, kFujifilmXA2, "X-A2",
           {.fColour = CameraColour{Forward(2015)},
            .fStandIn = kFujifilmXH1,
            .fPitch = kSixteenMegapixelPitch,
            .fGreenSplit = SplitRatio(1.2)},
           {2.2350993377483444, 1.5496688741721854}),
    {.fCode = kFujifilmXA3,
     .fModel = "X-A3",
     .fBody = {.fColour = CameraColour{Forward(2016)},
               .fStandIn = kFujifilmXA5,
               .fPitch = kTwentyFourMegapixelPitch,
               .fGreenSplit = SplitRatio(1.125)},
     .fFrame = {{4014, 6016}},
     .fStorage = FujiStorage::kSwapped14,
     .fLevels = {.fBlack = 1024},
     .fCrop = FujiCrop{.fWidth = 6000, .fHeight = 4000},
     .fUserCrops = kLargeUserCrops,
     .fDaylight = {2.0390625, 1.5859375},
     .fDynamicRange = true,
     .fLens = {.fRecorded = true}},
    Member(kXA5Family, kFujifilmXA5, "X-A5",
           {.fColour = CameraColour{Forward(2017, &kXA5)},
            .fPitch = kTwentyFourMegapixelPitch,
            .fGreenSplit = SplitRatio(1.3)},
           {2.13671875, 1.5}),
    {.fCode = kFujifilmXA10,
     .fModel = "X-A10",
     .fBody = {.fColour = CameraColour{Forward(2017)},
               .fStandIn = kFujifilmXA5,
               .fPitch = kSixteenMegapixelPitch,
               .fGreenSplit = SplitRatio(1.125)},
     .fFrame = {{3278, 4912}},
     .fStorage = FujiStorage::kPacked12Words,
     .fLevels = {.fWhite = 4094, .fBlack = 256},
     .fCrop = FujiCrop{.fWidth = 4896, .fHeight = 3264},
     .fUserCrops = kSixteenUserCrops,
     .fDaylight = {1.76953125, 1.9609375},
     .fDynamicRange = true,
     .fLens = {.fRecorded = true}},
    {.fCode = kFujifilmXA20,
     .fModel = "X-A20",
     .fBody = {.fColour = CameraColour{Forward(2017)},
               .fStandIn = kFujifilmXA5,
               .fPitch = kSixteenMegapixelPitch,
               .fGreenSplit = SplitRatio(1.125)},
     .fFrame = {{3278, 4912}},
     .fStorage = FujiStorage::kPacked12Words,
     .fLevels = {.fWhite = 4094, .fBlack = 256},
     .fCrop = FujiCrop{.fWidth = 4896, .fHeight = 3264},
     .fUserCrops = kSixteenUserCrops,
     .fDaylight = {1.76953125, 1.9609375},
     .fRecordsCompensation = true,
     .fLens = {.fRecorded = true, .fEnlarges = false}},
    Member(kXE1Family, kFujifilmXE1, "X-E1",
           {.fColour = CameraColour{Forward(2012)}, .fStandIn = kFujifilmXA5, .fPitch = kSixteenMegapixelPitch},
           {2.1456953642384105, 1.5}),
    Member(kXT1IRFamily, kFujifilmXT1IR, "X-T1 IR",
           {.fColour = CameraColour{Forward(2015)}, .fStandIn = kFujifilmXPro2, .fPitch = kSixteenMegapixelPitch},
           {2.19205298013245, 1.304635761589404}),
    Member(kXT1IRFamily, kFujifilmXT10, "X-T10",
           {.fColour = CameraColour{Forward(2015)}, .fStandIn = kFujifilmXPro2, .fPitch = kSixteenMegapixelPitch},
           {2.1456953642384105, 1.3774834437086092}),
    [] {
      zv_fujifilm_body row =
          Member(kXH1Family, kFujifilmXPro2, "X-Pro2",
                 {.fColour = CameraColour{Forward(2016, &kXPro2)}, .fPitch = kTwentyFourMegapixelPitch},
                 {2.23841059602649, 1.6390728476821192});
      // Adds ISO 125, 160 and 51200 to the ISO 100 that the X-H1, the X-T20 and the X100F take
      // from the family.
      row.fSpeedCorrections = kXPro2SpeedCorrections;
      return row;
    }(),
    [] {
      zv_fujifilm_body row =
          Member(kX10Family, kFujifilmXS1, "X-S1",
                 {.fColour = CameraColour{Forward(2012)}, .fStandIn = kFujifilmXPro2, .fGreenSplit = SplitRatio(1.3)},
                 {1.956386292834891, 1.64797507788162});
      // Replaces the family's fLens as a whole, so fRecorded is named again. The mode is kShrunk
      // here, where the X-T1 and the X20 have kGrown.
      row.fLens = {.fRecorded = true, .fMode = FujiSampleMode::kShrunk, .fEnlarges = false};
      return row;
    }(),
    Member(kXA5Family, kFujifilmXT100, "X-T100",
           {.fColour = CameraColour{Forward(2018, &kXA5)}, .fPitch = kTwentyFourMegapixelPitch}, {2.13671875, 1.5}),
    {.fCode = kFujifilmXT2,
     .fModel = "X-T2",
     .fBody = {.fColour = CameraColour{Forward(2016, &kXPro2)}, .fPitch = kTwentyFourMegapixelPitch},
     .fLayout = FujiLayout::kXTrans,
     .fFrame = {{4032, 6160}, XTransPhase(1, 2)},
     .fCompressedFrame = FujiFrame{{4038, 6048}, XTransPhase(2, 2)},
     .fLevels = {.fBlacks = FujiBlacks::kPattern},
     .fArea = {.fEdges = {{kKeepEdge, kKeepEdge, kKeepEdge, 6032}}, .fFrom = FujiAreaFrom::kEdgesIfPlain},
     .fCrop = FujiCrop{.fWidth = 6000, .fHeight = 4000, .fPlace = FujiCropPlace::kFileOriginIfCompressed},
     .fUserCrops = kLargeUserCrops,
     .fDaylight = {2.1821192052980134, 1.685430463576159},
     .fRecordsCompensation = true,
     .fLens = {.fRecorded = true, .fOpticalCentre = true}},
    Member(kXE1Family, kFujifilmXM1, "X-M1",
           {.fColour = CameraColour{Forward(2013)}, .fStandIn = kFujifilmXT2, .fPitch = kSixteenMegapixelPitch},
           {2.1456953642384105, 1.5}),
    Member(kXQ1Family, kFujifilmXQ1, "XQ1",
           {.fColour = CameraColour{Forward(2013)}, .fStandIn = kFujifilmXT2, .fPitch = kTwoThirdsInchPitch},
           {2.0596026490066226, 1.7682119205298013}),
    Member(kXQ1Family, kFujifilmXQ2, "XQ2",
           {.fColour = CameraColour{Forward(2015)}, .fStandIn = kFujifilmXT2, .fPitch = kTwoThirdsInchPitch},
           {2.052980132450331, 1.8377483443708609}),
    Member(kX10Family, kFujifilmXF1, "XF1",
           {.fColour = CameraColour{Forward(2012)}, .fStandIn = kFujifilmXT20, .fGreenSplit = SplitRatio(1.3)},
           {1.956386292834891, 1.64797507788162}),
    Member(kX100SFamily, kFujifilmX100S, "X100S",
           {.fColour = CameraColour{Forward(2013)}, .fStandIn = kFujifilmXT20, .fPitch = kSixteenMegapixelPitch},
           {2.19205298013245, 1.304635761589404}),
    Member(kX100SFamily, kFujifilmX100T, "X100T",
           {.fColour = CameraColour{Forward(2013)}, .fStandIn = kFujifilmXT20, .fPitch = kSixteenMegapixelPitch},
           {2.1953642384105962, 1.423841059602649}),
    Member(kXH1Family, kFujifilmXT20, "X-T20",
           {.fColour = CameraColour{Forward(2017, &kXPro2)}, .fPitch = kTwentyFourMegapixelPitch},
           {2.1821192052980134, 1.685430463576159}),
    Member(kX100SFamily, kFujifilmX70, "X70",
           {.fColour = CameraColour{Forward(2016)}, .fStandIn = kFujifilmXT20, .fPitch = kSixteenMegapixelPitch},
           {2.19205298013245, 1.304635761589404}),
    Member(kXH1Family, kFujifilmX100F, "X100F",
           {.fColour = CameraColour{Forward(2017, &kXPro2)}, .fPitch = kTwentyFourMegapixelPitch},
           {2.2847682119205297, 1.6589403973509933}),
    Member(kXA5Family, kFujifilmXF10, "XF10",
           {.fColour = CameraColour{Forward(2018, &kXA5)}, .fPitch = kTwentyFourMegapixelPitch}, {2.13671875, 1.5}),
    {.fCode = kFujifilmIS1,
     .fModel = "IS-1",
     .fBody = {.fColour = CameraColour{Adjusted("Tvq 4.2")}, .fStandIn = kFujifilmXF10},
     .fFrame = {{2128, 2880}},
     .fStrictFormat = true,
     .fSecondSet = FujiSecondSet::kMay,
     .fSecondSetFollows = true,
     .fLevels = {.fWhite = 16250, .fBlacks = FujiBlacks::kHeader},
     .fModeSizes = kIS1Modes,
     .fHighResolutionNoiseScale = 2,
     .fArea = {.fEdges = {{kKeepEdge, 28, kKeepEdge, 2852}}},
     .fCrop = FujiCrop{.fWidth = 2808,
                       .fHeight = 2108,
                       .fScale = {{2816, 2808}, {2112, 2108}},
                       .fHighResolutionScale = {{4000, 2808}, {3000, 2108}}}},
    {.fCode = kFujifilmFinePixS1,
     .fModel = "FinePix S1",
     .fBody = {.fColour = CameraColour{Forward(2014)}, .fStandIn = kFujifilmXF10, .fGreenSplit = SplitRatio(1.28)},
     .fFrame = {{3470, 4624}},
     .fSecondSet = FujiSecondSet::kMay,
     .fStorage = FujiStorage::kPacked12InWords,
     .fLevels = {.fWhite = 4095, .fBlacks = FujiBlacks::kQuad},
     .fArea = {.fEdges = {{kKeepEdge, 8, kKeepEdge, 4616}}},
     .fCrop = FujiCrop{.fSize = FujiCropSize::kSecondRaw},
     .fUserCrops = kS1UserCrops,
     .fLens = {.fRecorded = true}},
    {.fCode = kFujifilmGFX50S,
     .fModel = "GFX 50S",
     .fBody = {.fColour = CameraColour{Forward(2017)},
               .fStandIn = kFujifilmXF10,
               .fPitch = {.fMicrometers = Diagonal(43.8, 32.9, 8256, 6192), .fReplaces = true}},
     .fFrame = {{6210, 9216}},
     // Its files whose crop begins at (4, 4) hold a smaller frame.
     .fPartFrame = FujiPartFrame{{{4524, 6912}}, {4, 4}},
     .fLevels = {.fBlacks = FujiBlacks::kQuad},
     .fArea = {.fFrom = FujiAreaFrom::kFileCrop},
     .fCrop = FujiCrop{.fSize = FujiCropSize::kFileCrop},
     .fUserCrops = kGFXUserCrops,
     .fDaylight = {1.8774834437086092, 1.4569536423841059},
     .fRecordsCompensation = true,
     .fHighestPlainSpeed = 25600,
     .fLens = {.fRecorded = true}},
};

}  // namespace

// The pointer leads into the static table: the caller does not own it, and it stays good for the
// whole run.
const zv_fujifilm_body* FindFujifilmBody(uint32_t code) {
  const auto* body = std::ranges::find(kBodies, code, &zv_fujifilm_body::fCode);
  // The end pointer means that no row matched and must not be read, so it becomes null, which
  // FujiSensorOfModel tests for.
  return body == std::end(kBodies) ? nullptr : body;
}

// The span takes its length from the array, so callers see a new row without a count to update.
std::span<const zv_fujifilm_body> FujifilmBodies() { return kBodies; }

namespace {

// Works from the rows' names and not from a camera code, so it depends on how the table spells
// them. A Fujifilm body that is neither X-Trans nor EXR also gives kOther.
FujiSensorKind KindOfModel(const dng_string& model) {
  // The name may leave out "FinePix ", and the rows' names are compared without it.
  constexpr std::string_view kSeries = "FinePix ";
  // A copy, since trimming changes the string and the caller's is const.
  dng_string name = model;
  // The trim both removes the make and tells whether it was there, so a name of another make, or
  // an empty one, ends here.
  if (!name.TrimLeading("Fujifilm ")) return FujiSensorKind::kOther;
  // The result is ignored because the series may be absent: "Fujifilm FinePix HS20EXR" and
  // "Fujifilm HS20EXR" both become "HS20EXR".
  name.TrimLeading(kSeries);
  for (const zv_fujifilm_body& body : kBodies) {
    // Rows of other sensors would give kOther anyhow, so they are passed over before any text is
    // compared. Both tests are needed: the S200EXR has the SuperCCD layout and stays in by its
    // fEXR.
    if (body.fLayout != FujiLayout::kXTrans && !body.fEXR) continue;
    std::string_view bodyName = body.fModel;
    // The check is needed because remove_prefix cuts blindly: the series takes 8 characters and
    // "X-T1" has 4, which would be undefined. The row's own name stays whole, as only the view
    // moves.
    if (bodyName.starts_with(kSeries)) bodyName.remove_prefix(kSeries.size());
    // A row that gets this far and is not EXR has the X-Trans layout, so two answers are enough.
    if (name.Matches(bodyName)) return body.fEXR ? FujiSensorKind::kEXR : FujiSensorKind::kXTrans;
  }
  // Reached by Fujifilm names that match no X-Trans or EXR row.
  return FujiSensorKind::kOther;
}

}  // namespace

// The two lookups do not depend on each other. For the S5Pro, whose row is SuperCCD and not EXR,
// the kind is kOther, yet its code leads to the merge kS5Pro and version 4.1. A caller therefore
// can't take kOther to mean that the other fields are unset.
zv_fuji_sensor FujiSensorOfModel(const dng_string& model) {
  // Leaves the merge and the engine version at their defaults, which a model without a row keeps.
  zv_fuji_sensor sensor = {.fKind = KindOfModel(model)};
  if (const zv_fujifilm_body* body = FindFujifilmBody(CameraCodeOfModel(model.View()))) {
    sensor.fMerge = body->fMerge;
    // Set by the S5Pro and the IS Pro alone; other rows hand on the default.
    sensor.fFirstEngineToDemosaic = body->fFirstEngineToDemosaic;
  }
  return sensor;
}
