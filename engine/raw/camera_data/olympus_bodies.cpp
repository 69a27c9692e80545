// Olympus's bodies, one row each, by camera code.

#include "raw/camera_data/olympus_bodies.h"

#include <algorithm>
#include <utility>

#include "raw/camera_data/camera_codes.h"

namespace {

using namespace camera;

// The colours that the tables have measured.

constexpr ColourValues kE10 = {.fA = {1.4879, -0.6714, -0.0028, -0.5522, 1.3850, 0.1787, -0.0935, 0.1350, 0.7230},
                               .fD65 = {1.2745, -0.4500, -0.1416, -0.6062, 1.4542, 0.1580, -0.1934, 0.2256, 0.6603}};

// Only the E-500's row points here. Bodies such as the SP-500UZ and the E-3 name kOlympusE500 in
// fStandIn instead and carry no values of their own.
constexpr ColourValues kE500 = {.fA = {1.0597, -0.4661, 0.1148, -0.3183, 1.1314, 0.2128, -0.0911, 0.2706, 0.6980},
                                .fD65 = {0.8095, -0.1930, -0.0298, -0.4241, 1.2596, 0.1810, -0.2137, 0.3859, 0.6560}};

/// Also that of the E-P2.
constexpr ColourValues kEP1 = {.fA = {0.8771, -0.2634, -0.0568, -0.5233, 1.3040, 0.2431, -0.0844, 0.1575, 0.7954},
                               .fD65 = {0.8292, -0.2007, -0.1013, -0.6325, 1.4420, 0.2035, -0.1560, 0.2182, 0.8157}};

// The one set here with forward matrices too. Each of their rows must keep its sum, the D50 white
// in XYZ, or a balanced grey would take on a tint: the first row of fForwardA gives 0.5884 +
// 0.2873 + 0.0885 = 0.9642, the second 1.0000, the third 0.8251.
constexpr ColourValues kEM1 = {
    .fA = {1.1528, -0.5742, 0.0118, -0.2453, 1.0205, 0.2619, -0.0751, 0.1890, 0.6539},
    .fD65 = {0.7687, -0.1984, -0.0606, -0.4327, 1.1928, 0.2721, -0.1381, 0.2339, 0.6452},
    .fForwardA = {0.5884, 0.2873, 0.0885, 0.0967, 1.0182, -0.1149, 0.1058, -0.6493, 1.3686},
    .fForwardD65 = {0.7027, 0.3104, -0.0488, 0.2460, 1.0781, -0.3241, 0.0415, -0.2353, 1.0189}};

// The sensors' pixel pitches.

const SensorPitch kFourThirds12 = {.fMicrometers = Diagonal(17.3, 13, 4032, 3024)};
// The pitch follows from the two diagonals: 17.3 x 13 mm is 21.64 mm across, 4608 x 3456 pixels
// are 5760 across, which makes about 3.76 micrometers. The pixel counts are those of the picture,
// a little below the raw sizes further down.
const SensorPitch kFourThirds16 = {.fMicrometers = Diagonal(17.3, 13, 4608, 3456)};
// The width here is 17.4, not 17.3 as in the two pitches above: 21.72 mm over 6480 pixels, about
// 3.35 micrometers.
const SensorPitch kFourThirds20 = {.fMicrometers = Diagonal(17.4, 13, 5184, 3888)};
// A diagonal of 9.3 mm over 4960 pixels gives 1.875 micrometers.
const SensorPitch kTwoThirds12 = {.fMicrometers = Diagonal(7.44, 5.58, 3968, 2976)};
// The same sensor area as in the next two, with more pixels on it: 7.67 mm over 5760 pixels, about
// 1.33 micrometers.
const SensorPitch kSmall16 = {.fMicrometers = Diagonal(6.17, 4.55, 4608, 3456)};
const SensorPitch kSmall12 = {.fMicrometers = Diagonal(6.17, 4.55, 4000, 3000)};
const SensorPitch kSmall12Narrower = {.fMicrometers = Diagonal(6.17, 4.55, 3968, 2976)};

// The raw sizes.

constexpr OlympusSize kSize3088 = {3088, 2309};
// Not the size of the E-330, whose raw is as wide but 2450 high; that row spells its size out.
constexpr OlympusSize kSize3280 = {3280, 2453};
constexpr OlympusSize kSize3720 = {3720, 2800};
// Shared by three families that differ in phase, white and calibration, so a change here moves the
// E-30, E-P1 and E-PL1 groups together.
constexpr OlympusSize kSize4100 = {4100, 3084};
constexpr OlympusSize kSize4080 = {4080, 3040};
// Reaches its rows through kLaterFamily; a later body with another raw size must overwrite
// fExpected.
constexpr OlympusSize kSize4640 = {4640, 3472};

// Where the picture lies in the raw data.

constexpr OlympusCrop kCentred = {.fOrigin = OlympusOrigin::kCentred, .fActive = OlympusActive::kNone};
// A crop at a stated origin. A right of 0 means that no right edge is given, so an edge at column
// 0 cannot be expressed.
constexpr OlympusCrop Fixed(uint32_t left, uint32_t top, int32_t right = 0) {
  // The right edge is a column, not a margin: Fixed(12, 28, 3340) for the 3360-wide E-300 selects
  // kRight with fRight 3340, while Fixed(11, 2) selects kNone.
  return {.fOrigin = OlympusOrigin::kFixed,
          .fLeft = left,
          .fTop = top,
          .fActive = right ? OlympusActive::kRight : OlympusActive::kNone,
          .fRight = right};
}
// States only that there is no active area. The origin keeps the struct's default, where kCentred
// and Fixed each set one.
constexpr OlympusCrop kNoteOnly = {.fActive = OlympusActive::kNone};
// Here the figures are margins, unlike the column that Fixed takes in the same fRight field;
// swapping the two would turn a margin of 4 into an edge at column 4.
constexpr OlympusCrop Inset(int32_t right, int32_t bottom = 0) {
  // The kind is kInset even when right is 0, so a bottom margin can stand alone, as in Inset(0, 1)
  // for the XZ-1.
  return {.fActive = OlympusActive::kInset, .fRight = right, .fBottom = bottom};
}
constexpr OlympusCrop kInset4 = Inset(4);
// Written out because Fixed(0, 0, 4056) would also pin the origin. This one leaves the origin at
// its default and ends the area 24 columns before the edge of a 4080-wide raw.
constexpr OlympusCrop kRight4056 = {.fActive = OlympusActive::kRight, .fRight = 4056};
// Goes with fHighResolution: the rows that use this crop also state the size of the
// high-resolution raw.
constexpr OlympusCrop HighResolution(bool withinRaw) {
  return {.fActive = OlympusActive::kHighResolution, .fWithinRaw = withinRaw};
}

// The reference units' levels, and the scales of a grey neutral.

constexpr std::array<double, 2> kEP1Levels = {1.875968992248062, 1.3488372093023255};
// Whole 256ths, 534/256 and 376/256, so the decimals are exact in a double.
constexpr std::array<double, 2> kEP3Levels = {2.0859375, 1.46875};
constexpr std::array<double, 2> kEPL7Levels = {1.8671875, 1.6953125};
// Not 256ths like its neighbours but 942/515 and 962/515, hence the long decimals; rounding them
// would change the levels. The XZ-2 and the XZ-10 share them.
constexpr std::array<double, 2> kXZ2Levels = {1.829126213592233, 1.8679611650485437};
constexpr std::array<double, 2> kEM5Levels = {1.984375, 1.8515625};
// Scales of one leave a neutral's values unchanged, yet still fill fNeutralToBalance, which
// kLaterFamily does not set.
constexpr std::array<double, 2> kUnscaled = {1, 1};

// Used with OlympusWhite::kShareOfMaximum, so it is a fraction and not a level: of a maximum of
// 4095 it would be about 4015.
constexpr double kWhiteOf255 = 0.9803921568627451;  // 250/255

/// A body of a family: the family's fields, with the body's code, name and the part that every make's row holds, and
/// the levels of its reference unit where they are its own.
zv_olympus_body Member(const zv_olympus_body& family, uint32_t code, std::string_view model, zv_camera_body body,
                       std::optional<std::array<double, 2>> calibration = std::nullopt) {
  // The qualified name matters. A plain Member would find this very function, whose last parameter
  // has a default, and call itself without end. The body is moved from here and must not be read
  // afterwards.
  zv_olympus_body member = camera::Member(family, code, model, std::move(body));
  // Without an argument the family's levels stand: the E-P1 keeps kEP1Levels, while the E-3
  // replaces whatever kE3Family holds by 1.7578125 and 1.48046875.
  if (calibration) member.fCalibration = *calibration;
  return member;
}

// The fields that the bodies of a family share: the same sensor, or the same make of data.

constexpr zv_olympus_body kC7000Family = {.fExpected = kSize3088, .fCrop = Fixed(11, 2)};
/// The 10-megapixel Four Thirds bodies that crop where the maker note says.
constexpr zv_olympus_body kE3Family = {
    .fExpected = kSize3720, .fCrop = kNoteOnly, .fWhite = OlympusWhite::kShareOfMaximum, .fWhiteValue = kWhiteOf255};
// Differs from kE3Family in its size, inset, phase and baseline, but takes the same share of the
// maximum as white. It sets no calibration, and its two rows pass none.
constexpr zv_olympus_body kE30Family = {.fExpected = kSize4100,
                                        .fCrop = kInset4,
                                        .fPhase = 2,
                                        .fBaseline = OlympusBaseline::kStandard,
                                        .fWhite = OlympusWhite::kShareOfMaximum,
                                        .fWhiteValue = kWhiteOf255};
// Sets neither phase nor white, so both stay at the struct's defaults. Its two bodies share the
// kEP1 colours as well.
constexpr zv_olympus_body kEP1Family = {.fExpected = kSize4100,
                                        .fCrop = kInset4,
                                        .fBaseline = OlympusBaseline::kStandard,
                                        .fImageArea = OlympusImageArea::kCrop,
                                        .fCalibration = kEP1Levels};
// Has no calibration of its own, so each row built on it passes one, the E-5 included. Its white
// is a share, as in kE3Family, but lower: 0.88 of a maximum of 4095 would be about 3604.
constexpr zv_olympus_body kEPL1Family = {.fExpected = kSize4100,
                                         .fCrop = kInset4,
                                         .fBaseline = OlympusBaseline::kStandard,
                                         .fImageArea = OlympusImageArea::kCrop,
                                         .fWhite = OlympusWhite::kShareOfMaximum,
                                         .fWhiteValue = 0.88};
// The white is found by kFromFirstLevel, so no fWhiteValue is given. Its raw is 20 columns
// narrower than that of kEP1Family, and the crop has a right edge instead of an inset.
constexpr zv_olympus_body kEP3Family = {.fExpected = kSize4080,
                                        .fCrop = kRight4056,
                                        .fBaseline = OlympusBaseline::kStandard,
                                        .fImageArea = OlympusImageArea::kCrop,
                                        .fCalibration = kEP3Levels,
                                        .fWhite = OlympusWhite::kFromFirstLevel};
/// Most of the later bodies: a 4640 x 3472 raw, the usual baseline, a white of 4000 and the image area as a user crop.
constexpr zv_olympus_body kLaterFamily = {.fExpected = kSize4640,
                                          .fBaseline = OlympusBaseline::kStandard,
                                          .fImageArea = OlympusImageArea::kUserCrop,
                                          .fWhite = OlympusWhite::kFixed,
                                          .fWhiteValue = 4000};

/// The later bodies with the reference unit's levels, which also scale a grey neutral.
constexpr zv_olympus_body Calibrated(std::array<double, 2> levels, bool warpMaker) {
  // Works on a copy, so that kLaterFamily and the families already built from it stay as they are.
  zv_olympus_body family = kLaterFamily;
  family.fCalibration = levels;
  // The same levels go into both fields. A body that needs the calibration but another neutral
  // scale has to overwrite this one or, as the E-P5 does, start from kLaterFamily.
  family.fNeutralToBalance = levels;
  family.fWarpMaker = warpMaker;
  return family;
}
// Differs from kEM10Family in the warp maker flag alone; the levels are the same. Moving a body
// between the two changes nothing else.
constexpr zv_olympus_body kEPL5Family = Calibrated(kEM5Levels, false);
// Also the family of the E-PL8; the E-PL9 belongs to kEM10Family despite its name.
constexpr zv_olympus_body kEPL7Family = Calibrated(kEPL7Levels, true);
constexpr zv_olympus_body kEM10Family = Calibrated(kEM5Levels, true);

// Built by a lambda that runs at compile time, since the fields must be changed after the copy
// from kLaterFamily.
constexpr zv_olympus_body kSTYLUS1Family = [] {
  zv_olympus_body family = kLaterFamily;
  family.fExpected = {4000, 2992};
  // Four numbers, where fCalibration takes two. kLaterFamily sets no fCalibration, so the pair is
  // the only calibration that this family states.
  family.fCalibrationPair = {1.25, 3.1640625, 2.25, 1.65625};
  // Only the level changes; the kind of white is still kFixed from kLaterFamily, so 3900 replaces
  // 4000 as a plain level.
  family.fWhiteValue = 3900;
  family.fWarpMaker = true;
  return family;
}();
// Keeps the white of 4000 and the user crop of kLaterFamily. The raw is 16 columns and 2 rows
// smaller, and its 12-bit data are packed in words.
constexpr zv_olympus_body kSH2Family = [] {
  zv_olympus_body family = kLaterFamily;
  family.fExpected = {4624, 3470};
  family.fPhase = 0;
  family.fPacked12InWords = true;
  family.fBaseline = OlympusBaseline::kGreyLessHalfStop;
  family.fCalibrationPair = {1.1640625, 2.95703125, 1.9453125, 1.56640625};
  // Not the calibration levels that Calibrated would put here: with a calibration pair there are
  // two sets, and this family scales by one.
  family.fNeutralToBalance = kUnscaled;
  return family;
}();

// A row either points at measured colours or names in fStandIn a body that has them, not both:
// E-10, E-500, E-P1, E-P2 or E-M1. A new row should keep to that. Designated fields must follow
// the order of their declaration. The rows use constants from above, some computed at start-up, so
// the table has to stay below them. Rows that change more than Member can are built by a lambda
// called on the spot, which edits its own copy of the family.
const zv_olympus_body kBodies[] = {
    {.fCode = kOlympusC5050Z,
     .fModel = "C-5050Z",
     .fBody = {.fColour = CameraColour{Pair()}, .fStandIn = kOlympusE10},
     .fExpected = {2576, 1925},
     .fCrop = kCentred,
     .fPhase = 2},
    {.fCode = kOlympusC5060WZ,
     .fModel = "C-5060WZ",
     .fBody = {.fColour = CameraColour{Adjusted()}, .fStandIn = kOlympusE10},
     .fExpected = {2608, 1949},
     .fCrop = kCentred},
    Member(kC7000Family, kOlympusC7000Z, "C-7000Z", {.fColour = CameraColour{Adjusted()}, .fStandIn = kOlympusE10}),
    Member(kC7000Family, kOlympusC7070WZ, "C-7070WZ",
           {.fColour = CameraColour{Adjusted("Tvq 3.1")}, .fStandIn = kOlympusE10}),
    {.fCode = kOlympusC8080WZ,
     .fModel = "C-8080WZ",
     .fBody = {.fColour = CameraColour{Adjusted()}, .fStandIn = kOlympusE10},
     .fExpected = kSize3280,
     .fCrop = kCentred,
     .fPhase = 2},
    {.fCode = kOlympusE10,
     .fModel = "E-10",
     .fBody = {.fColour = CameraColour{Pair(&kE10)}},
     .fExpected = {2256, 1684},
     .fCrop = kCentred},
    {.fCode = kOlympusE20,
     .fModel = "E-20",
     .fBody = {.fColour = CameraColour{Pair()}, .fStandIn = kOlympusE10},
     .fExpected = {2576, 1924},
     .fCrop = kCentred},
    {.fCode = kOlympusE1,
     .fModel = "E-1",
     .fBody = {.fColour = CameraColour{Adjusted()}, .fStandIn = kOlympusE10},
     .fExpected = {2624, 1966},
     .fCrop = kCentred,
     .fPhase = 0},
    {.fCode = kOlympusE300,
     .fModel = "E-300",
     .fBody = {.fColour = CameraColour{Adjusted()}, .fStandIn = kOlympusE10},
     .fExpected = {3360, 2504},
     .fCrop = Fixed(12, 28, 3340),
     .fPackingChoosesBlack = true,
     .fNoBlackWhiteBelowMaximum = true},
    {.fCode = kOlympusSP310,
     .fModel = "SP-310",
     .fBody = {.fColour = CameraColour{Adjusted("Tvq 3.3")}, .fStandIn = kOlympusE10},
     .fExpected = kSize3088,
     .fCrop = kCentred,
     .fDimsNeutralGreen = true,
     .fCalibration = {1.6484375, 1.49609375}},
    {.fCode = kOlympusSP320,
     .fModel = "SP-320",
     .fBody = {.fColour = CameraColour{Adjusted("Tvq 3.4")}, .fStandIn = kOlympusE10},
     .fExpected = kSize3088,
     .fCrop = kCentred,
     .fDimsNeutralGreen = true},
    {.fCode = kOlympusSP350,
     .fModel = "SP-350",
     .fBody = {.fColour = CameraColour{Adjusted("Tvq 3.3")}, .fStandIn = kOlympusE10},
     .fExpected = kSize3280,
     .fCrop = kCentred,
     .fDimsNeutralGreen = true,
     .fCalibration = {1.68359375, 1.58203125}},
    {.fCode = kOlympusSP500UZ,
     .fModel = "SP-500UZ",
     .fBody = {.fColour = CameraColour{Adjusted("Tvq 3.3")}, .fStandIn = kOlympusE500},
     .fExpected = {2832, 2117},
     .fCrop = kCentred,
     .fPhase = 3,
     .fDimsNeutralGreen = true,
     .fCalibration = {1.85546875, 1.63671875}},
    {.fCode = kOlympusSP510UZ,
     .fModel = "SP-510UZ",
     .fBody = {.fColour = CameraColour{Adjusted("Tvq 3.6")}, .fStandIn = kOlympusE500},
     .fExpected = kSize3088,
     .fCrop = kCentred,
     .fPhase = 3,
     .fDimsNeutralGreen = true,
     .fCalibration = {1.6796875, 1.609375}},
    {.fCode = kOlympusSP550UZ,
     .fModel = "SP-550UZ",
     .fBody = {.fColour = CameraColour{Adjusted("Tvq 4.1")}, .fStandIn = kOlympusE500},
     .fExpected = kSize3088,
     .fCrop = kCentred,
     .fPhase = 2,
     .fDimsNeutralGreen = true,
     .fCalibration = {1.5390625, 1.6484375}},
    {.fCode = kOlympusSP560UZ,
     .fModel = "SP-560UZ",
     .fBody = {.fColour = CameraColour{Adjusted("Tvq 4.3")}, .fStandIn = kOlympusE500},
     .fExpected = kSize3280,
     .fCrop = kCentred,
     .fPhase = 0,
     .fDimsNeutralGreen = true,
     .fCalibration = {1.6328125, 1.52734375}},
    {.fCode = kOlympusSP565UZ,
     .fModel = "SP-565UZ",
     .fBody = {.fColour = CameraColour{Derived("Tvq 4.6")}, .fStandIn = kOlympusE500},
     .fExpected = {3664, 2741},
     .fCrop = Fixed(10, 3),
     .fPhase = 2,
     .fCalibration = {1.58203125, 1.75390625},
     .fWhite = OlympusWhite::kShareOfMaximum,
     .fWhiteValue = 0.7843137254901961},  // 200/255
    {.fCode = kOlympusSP570UZ,
     .fModel = "SP-570UZ",
     .fBody = {.fColour = CameraColour{Derived("Tvq 4.4")}, .fStandIn = kOlympusE500},
     .fExpected = {3664, 2741},
     .fCrop = Fixed(10, 3),
     .fPhase = 2,
     .fCalibration = {1.60546875, 1.61328125}},
    {.fCode = kOlympusE500,
     .fModel = "E-500",
     .fBody = {.fColour = CameraColour{Adjusted("Tvq 3.3", &kE500)}},
     .fExpected = {3360, 2504},
     .fCrop = Fixed(18, 44, 3340),
     .fPackingChoosesBlack = true,
     .fCalibration = {1.734375, 1.33984375},
     .fWhite = OlympusWhite::kEstimated,
     .fWhiteValue = 3800,
     .fWhiteValueWithoutBlack = 3650},
    {.fCode = kOlympusE330,
     .fModel = "E-330",
     .fBody = {.fColour = CameraColour{Adjusted("Tvq 3.4")}, .fStandIn = kOlympusE500, .fGreenSplit = SplitRatio(1.1)},
     .fExpected = {3280, 2450},
     .fCrop = Fixed(52, 60, 3250),
     .fPackingChoosesBlack = true,
     .fCalibration = {1.8203125, 1.21484375}},
    {.fCode = kOlympusE400,
     .fModel = "E-400",
     .fBody = {.fColour = CameraColour{Adjusted("Tvq 3.6")}, .fStandIn = kOlympusE500, .fGreenSplit = SplitRatio(1.1)},
     .fExpected = {3768, 2840},
     .fCrop = Fixed(44, 50),
     .fPhase = 0,
     .fCalibration = {2.27734375, 1.171875}},
    {.fCode = kOlympusE410,
     .fModel = "E-410",
     .fBody = {.fColour = CameraColour{Adjusted("Tvq 4.1")}, .fStandIn = kOlympusE500},
     .fExpected = kSize3720,
     .fCrop = Fixed(34, 38),
     .fCalibration = {1.94140625, 1.33203125},
     .fWhite = OlympusWhite::kEstimated,
     .fWhiteValue = 3500,
     .fWhiteValueWithoutBlack = 3500},
    {.fCode = kOlympusE510,
     .fModel = "E-510",
     .fBody = {.fColour = CameraColour{Adjusted("Tvq 4.2")}, .fStandIn = kOlympusE500},
     .fExpected = kSize3720,
     .fCrop = Fixed(34, 38),
     .fWhite = OlympusWhite::kEstimated,
     .fWhiteValue = 3500,
     .fWhiteValueWithoutBlack = 3500},
    Member(kE3Family, kOlympusE3, "E-3", {.fColour = CameraColour{Adjusted("Tvq 4.3")}, .fStandIn = kOlympusE500},
           std::array{1.7578125, 1.48046875}),
    Member(kE3Family, kOlympusE420, "E-420", {.fColour = CameraColour{Derived("Tvq 4.5")}, .fStandIn = kOlympusEP1},
           std::array{1.8984375, 1.453125}),
    Member(kE3Family, kOlympusE450, "E-450",
           {.fColour = CameraColour{Derived("Matrix", nullptr, 2009)}, .fStandIn = kOlympusEP1},
           std::array{1.8984375, 1.453125}),
    Member(kE3Family, kOlympusE520, "E-520", {.fColour = CameraColour{Derived("Tvq 4.5")}, .fStandIn = kOlympusEP1},
           std::array{1.9453125, 1.46875}),
    Member(kE30Family, kOlympusE30, "E-30",
           {.fColour = CameraColour{Derived("Matrix", nullptr, 2008)}, .fStandIn = kOlympusEP1}),
    Member(kE30Family, kOlympusE620, "E-620",
           {.fColour = CameraColour{Derived("Matrix", nullptr, 2009)}, .fStandIn = kOlympusEP1}),
    Member(kEP1Family, kOlympusEP1, "E-P1",
           {.fColour = CameraColour{Derived("Matrix", &kEP1, 2009)}, .fPitch = kFourThirds12}),
    Member(kEP1Family, kOlympusEP2, "E-P2",
           {.fColour = CameraColour{Derived("Matrix", &kEP1, 2009)}, .fPitch = kFourThirds12}),
    Member(kEP3Family, kOlympusEP3, "E-P3",
           {.fColour = CameraColour{Forward(2011)},
            .fStandIn = kOlympusEP2,
            .fPitch = kFourThirds12,
            .fGreenSplit = SplitRatio(1.05)}),
    [] {
      // Starts from kLaterFamily, not kEPL5Family, although the calibration is the same, because
      // the neutral is scaled by one here and the warp flag is left unset.
      zv_olympus_body row = Member(kLaterFamily, kOlympusEP5, "E-P5",
                                   {.fColour = CameraColour{Forward(2013)},
                                    .fStandIn = kOlympusEP2,
                                    .fPitch = kFourThirds16,
                                    .fGreenSplit = SplitRatio(1.12)});
      row.fCalibration = kEM5Levels;
      row.fNeutralToBalance = kUnscaled;
      return row;
    }(),
    Member(kEPL1Family, kOlympusEPL1, "E-PL1",
           {.fColour = CameraColour{Forward(2010)}, .fStandIn = kOlympusEP2, .fPitch = kFourThirds12},
           std::array{1.743190625, 1.30739296875}),
    Member(kEPL1Family, kOlympusEPL1s, "E-PL1s",
           {.fColour = CameraColour{Forward(2010)}, .fStandIn = kOlympusEP2, .fPitch = kFourThirds12},
           std::array{1.7578125, 1.328125}),
    Member(kEPL1Family, kOlympusEPL2, "E-PL2",
           {.fColour = CameraColour{Forward(2011)}, .fStandIn = kOlympusEP2, .fPitch = kFourThirds12},
           std::array{1.354085546875, 1.40856015625}),
    Member(kEP3Family, kOlympusEPL3, "E-PL3",
           {.fColour = CameraColour{Forward(2011)},
            .fStandIn = kOlympusEP2,
            .fPitch = kFourThirds12,
            .fGreenSplit = SplitRatio(1.05)}),
    Member(kEPL5Family, kOlympusEPL5, "E-PL5",
           {.fColour = CameraColour{Forward(2012)},
            .fStandIn = kOlympusEP2,
            .fPitch = kFourThirds16,
            .fGreenSplit = SplitRatio(1.12)}),
    Member(kEPL5Family, kOlympusEPL6, "E-PL6",
           {.fColour = CameraColour{Forward(2013)},
            .fStandIn = kOlympusEM1,
            .fPitch = kFourThirds16,
            .fGreenSplit = SplitRatio(1.12)}),
    Member(kEPL7Family, kOlympusEPL7, "E-PL7",
           {.fColour = CameraColour{Forward(2014)},
            .fStandIn = kOlympusEM1,
            .fPitch = kFourThirds16,
            .fGreenSplit = SplitRatio(1.12)}),
    Member(kEPL7Family, kOlympusEPL8, "E-PL8",
           {.fColour = CameraColour{Forward(2016)},
            .fStandIn = kOlympusEM1,
            .fPitch = kFourThirds16,
            .fGreenSplit = SplitRatio(1.12)}),
    Member(kEM10Family, kOlympusEPL9, "E-PL9",
           {.fColour = CameraColour{Forward(2018)},
            .fStandIn = kOlympusEM1,
            .fPitch = kFourThirds16,
            .fGreenSplit = SplitRatio(1.12)}),
    Member(kEP3Family, kOlympusEPM1, "E-PM1",
           {.fColour = CameraColour{Forward(2011)},
            .fStandIn = kOlympusEM1,
            .fPitch = kFourThirds12,
            .fGreenSplit = SplitRatio(1.05)}),
    Member(kEPL5Family, kOlympusEPM2, "E-PM2",
           {.fColour = CameraColour{Forward(2012)},
            .fStandIn = kOlympusEM1,
            .fPitch = kFourThirds16,
            .fGreenSplit = SplitRatio(1.12)}),
    [] {
      zv_olympus_body row = Member(kEPL1Family, kOlympusE5, "E-5",
                                   {.fColour = CameraColour{Forward(2010)},
                                    .fStandIn = kOlympusEM1,
                                    .fPitch = kFourThirds12,
                                    .fGreenSplit = SplitRatio(1.05),
                                    .fLensSensor = LensSensor{"4/3\"", 4096, 3084}},
                                   std::array{1.71875, 1.34375});
      // kEPL1Family states no phase, and Member takes none, so it is set on the finished row. The
      // other bodies of the family keep the default.
      row.fPhase = 2;
      return row;
    }(),
    [] {
      // The family is a temporary with levels of this body's own. It lives until the end of the
      // statement, and the row is a separate value by then.
      zv_olympus_body row = Member(
          Calibrated({2, 1.53125}, true), kOlympusEM1, "E-M1",
          {.fColour = CameraColour{Forward(2013, &kEM1)}, .fPitch = kFourThirds16, .fGreenSplit = SplitRatio(1.22)});
      row.fPhase = 2;
      return row;
    }(),
    [] {
      zv_olympus_body row =
          Member(Calibrated({1.9140625, 1.7421875}, true), kOlympusEM1MarkII, "E-M1 Mark II",
                 {.fColour = CameraColour{Forward(2016)}, .fStandIn = kOlympusEM1, .fPitch = kFourThirds20});
      row.fExpected = {5240, 3912};
      // Somewhat less than twice the ordinary raw each way: twice 5240 x 3912 is 10480 x 7824,
      // which is 80 columns and 32 rows more.
      row.fHighResolution = OlympusSize{10400, 7792};
      row.fCrop = HighResolution(true);
      return row;
    }(),
    [] {
      zv_olympus_body row = Member(kEPL5Family, kOlympusEM5, "E-M5",
                                   {.fColour = CameraColour{Forward(2012)},
                                    .fStandIn = kOlympusEM1,
                                    .fPitch = kFourThirds16,
                                    .fGreenSplit = SplitRatio(1.12)});
      // The family would make the image area a user crop; this body takes it as the crop itself,
      // as the E-P1 and E-P3 families do.
      row.fImageArea = OlympusImageArea::kCrop;
      return row;
    }(),
    [] {
      zv_olympus_body row =
          Member(kEM10Family, kOlympusEM5MarkII, "E-M5 Mark II",
                 {.fColour = CameraColour{Forward(2015)}, .fStandIn = kOlympusEM1, .fPitch = kFourThirds16});
      // Exactly twice 4640 in width, but 6 rows short of twice 3472. The ordinary size is still
      // the family's, so both sizes belong to this body.
      row.fHighResolution = OlympusSize{9280, 6938};
      row.fCrop = HighResolution(true);
      // Applies to the high-resolution raw alone; fPhase, for the ordinary one, is left as the
      // family has it. The packing below is split in the same way.
      row.fHighResolutionPhase = 0;
      row.fHighResolutionPacked12 = true;
      return row;
    }(),
    Member(kEM10Family, kOlympusEM10, "E-M10",
           {.fColour = CameraColour{Forward(2014)},
            .fStandIn = kOlympusEM1,
            .fPitch = kFourThirds16,
            .fGreenSplit = SplitRatio(1.12)}),
    Member(kEM10Family, kOlympusEM10MarkII, "E-M10 Mark II",
           {.fColour = CameraColour{Forward(2014)},
            .fStandIn = kOlympusEM1,
            .fPitch = kFourThirds16,
            .fGreenSplit = SplitRatio(1.12)}),
    Member(kEM10Family, kOlympusEM10MarkIII, "E-M10 Mark III",
           {.fColour = CameraColour{Forward(2017)},
            .fStandIn = kOlympusEM1,
            .fPitch = kFourThirds16,
            .fGreenSplit = SplitRatio(1.12)}),
    Member(kSTYLUS1Family, kOlympusSTYLUS1, "STYLUS 1",
           {.fColour = CameraColour{Forward(2013)},
            .fStandIn = kOlympusEM1,
            .fPitch = kTwoThirds12,
            .fGreenSplit = SplitRatio(1.19)}),
    Member(kSTYLUS1Family, kOlympusSTYLUS1s, "STYLUS 1s",
           {.fColour = CameraColour{Forward(2013)},
            .fStandIn = kOlympusEM1,
            .fPitch = kTwoThirds12,
            .fGreenSplit = SplitRatio(1.19)}),
    Member(kSH2Family, kOlympusSH2, "SH-2",
           {.fColour = CameraColour{Forward(2015)},
            .fStandIn = kOlympusEM1,
            .fPitch = kSmall16,
            .fGreenSplit = SplitRatio(1.12)}),
    Member(kSH2Family, kOlympusSH3, "SH-3",
           {.fColour = CameraColour{Forward(2016)},
            .fStandIn = kOlympusEM1,
            .fPitch = kSmall16,
            .fGreenSplit = SplitRatio(1.12)}),
    [] {
      zv_olympus_body row = Member(kLaterFamily, kOlympusTG4, "TG-4",
                                   {.fColour = CameraColour{Forward(2015)},
                                    .fStandIn = kOlympusEM1,
                                    .fPitch = kSmall16,
                                    .fGreenSplit = SplitRatio(1.12)});
      // Shares its phase, baseline and neutral scale with kSH2Family, but not the raw size or the
      // packing in words, so it is built from kLaterFamily.
      row.fPhase = 0;
      row.fBaseline = OlympusBaseline::kGreyLessHalfStop;
      row.fCalibrationPair = {1.0234375, 2.859375, 1.640625, 1.7578125};
      row.fNeutralToBalance = kUnscaled;
      return row;
    }(),
    [] {
      zv_olympus_body row = Member(kLaterFamily, kOlympusTG5, "TG-5",
                                   {.fColour = CameraColour{Forward(2017)},
                                    .fStandIn = kOlympusEM1,
                                    .fPitch = kSmall12,
                                    .fGreenSplit = SplitRatio(1.05)});
      row.fExpected = {4040, 3016};
      // A margin of 6 columns on the right and none at the bottom, in a raw 4040 wide.
      row.fCrop = Inset(6);
      row.fPhase = 0;
      row.fBaseline = OlympusBaseline::kGreyLessHalfStop;
      row.fCalibrationPair = {1.0703125, 3.015625, 1.828125, 1.6328125};
      row.fNeutralToBalance = kUnscaled;
      return row;
    }(),
    [] {
      zv_olympus_body row =
          Member(kLaterFamily, kOlympusXZ1, "XZ-1",
                 {.fColour = CameraColour{Forward(2011)}, .fStandIn = kOlympusEM1, .fGreenSplit = SplitRatio(1.05)});
      row.fExpected = {3680, 2760};
      // Leaves the right edge alone and takes one row off the bottom.
      row.fCrop = Inset(0, 1);
      row.fImageArea = OlympusImageArea::kCrop;
      row.fCalibration = {1.8515625, 1.75};
      // The family's fixed white of 4000 lowered by 100, as for the XZ-2, the XZ-10 and the STYLUS
      // 1 family.
      row.fWhiteValue = 3900;
      return row;
    }(),
    [] {
      zv_olympus_body row = Member(kLaterFamily, kOlympusXZ2, "XZ-2",
                                   {.fColour = CameraColour{Forward(2012)},
                                    .fStandIn = kOlympusEM1,
                                    .fPitch = kTwoThirds12,
                                    .fGreenSplit = SplitRatio(1.05)});
      // As wide as the XZ-10's raw but 4 rows lower, so the height tells the two sizes apart.
      row.fExpected = {3984, 2986};
      row.fPacked12InWords = true;
      row.fBaseline = OlympusBaseline::kGrey;
      row.fCalibration = kXZ2Levels;
      row.fWhiteValue = 3900;
      return row;
    }(),
    [] {
      zv_olympus_body row = Member(kLaterFamily, kOlympusXZ10, "XZ-10",
                                   {.fColour = CameraColour{Forward(2013)},
                                    .fStandIn = kOlympusEM1,
                                    .fPitch = kSmall12Narrower,
                                    .fGreenSplit = SplitRatio(1.05)});
      row.fExpected = {3984, 2990};
      // Changes one field of the family's crop. Assigning Fixed(0, 7) instead would also pin the
      // origin and drop the active area's default.
      row.fCrop.fTop = 7;
      row.fPacked12InWords = true;
      row.fBaseline = OlympusBaseline::kGreyLessHalfStop;
      row.fCalibration = kXZ2Levels;
      row.fWhiteValue = 3900;
      row.fWarpMaker = true;
      // Set for this body alone, in addition to the maker flag that several others have.
      row.fWarpAutoScale = true;
      return row;
    }(),
    [] {
      zv_olympus_body row =
          Member(kLaterFamily, kOlympusAIRA01, "AIR A01",
                 {.fColour = CameraColour{Forward(2015)}, .fStandIn = kOlympusEM1, .fPitch = kFourThirds16});
      // No calibration goes with it: this row states a neutral scale but no levels of a reference
      // unit.
      row.fNeutralToBalance = kUnscaled;
      row.fWarpMaker = true;
      return row;
    }(),
    [] {
      zv_olympus_body row = Member(kLaterFamily, kOlympusPENF, "PEN-F",
                                   {.fColour = CameraColour{Forward(2016)},
                                    .fStandIn = kOlympusEM1,
                                    .fPitch = kFourThirds16,
                                    .fGreenSplit = SplitRatio(1.12)});
      row.fExpected = {5200, 3904};
      // Twice 5200 in width, but 12 rows short of twice 3904.
      row.fHighResolution = OlympusSize{10400, 7796};
      // The one high-resolution body whose crop is not marked as lying within the raw; the E-M1
      // Mark II and the E-M5 Mark II pass true.
      row.fCrop = HighResolution(false);
      row.fHighResolutionPhase = 0;
      row.fHighResolutionPacked12 = true;
      row.fNeutralToBalance = kUnscaled;
      row.fWarpMaker = true;
      return row;
    }(),
};

}  // namespace

// Null when no row has the code, so callers must test the result. The pointer leads into the
// static table and must not be freed. A call from another file's static initialiser could come
// before the rows are built.
const zv_olympus_body* FindOlympusBody(uint32_t code) {
  // A linear search from the front: the rows need no sorting, but a second row with the same code
  // would never be found.
  const auto* body = std::ranges::find(kBodies, code, &zv_olympus_body::fCode);
  // On a miss the search returns the position past the last row, which must not be read, so it is
  // turned into null here.
  return body == std::end(kBodies) ? nullptr : body;
}

// The rows come in table order, which is not sorted by code. The span owns nothing and stays valid
// for the whole run.
std::span<const zv_olympus_body> OlympusBodies() { return kBodies; }
