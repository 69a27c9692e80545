// Samsung's bodies that the Samsung reader reads, one row each, by camera code.

#include "raw/camera_data/samsung_bodies.h"

#include <algorithm>

#include "raw/camera_data/camera_codes.h"

namespace {

using namespace camera;

// Where the picture lies, by the picture's size. The first crop that takes the picture holds.

constexpr SamsungShape kAny = SamsungShape::kAny;
// The crops below are filled by position: shape, sizes, placement, width, height, left, top, user
// crop, high ISO flag. A field added to SamsungCrop anywhere but at its end would shift these
// numbers into the wrong fields.
constexpr SamsungShape kWide = SamsungShape::kWide;
constexpr SamsungShape kSquare = SamsungShape::kSquare;
// The sizes are EXIF picture sizes, not raw ones, so one crop can list several reduced pictures
// that the camera made from the same raw rectangle.
constexpr SamsungShape kListed = SamsungShape::kListed;
constexpr SamsungPlacement kFixed = SamsungPlacement::kFixed;
constexpr SamsungPlacement kSizeOnly = SamsungPlacement::kSizeOnly;

// clang-format off: a crop a line.
constexpr SamsungCrop kSensorCrops[] = {{kAny, {}, SamsungPlacement::kFromSensor}};
// Size and origin stay 0, since this placement works from the sensor rectangle and not from
// numbers in the row.
constexpr SamsungCrop kAspectRatioCrops[] = {{kAny, {}, SamsungPlacement::kForAspectRatio}};
// The kAny row has to stay last, for it takes every picture and would hide the wide and square
// rows. All three keep the full 6480 by 4320 and differ in the user crop: the wide one leaves out
// (4320 - 3648) / 2 = 336 rows above and below, the square one (6480 - 4320) / 2 = 1080 columns on
// each side.
constexpr SamsungCrop kNX1Crops[] = {
    {kWide, {}, kSizeOnly, 6480, 4320, 0, 0, {6480, 3648}},
    {kSquare, {}, kSizeOnly, 6480, 4320, 0, 0, {4320, 4320}},
    {kAny, {}, kSizeOnly, 6480, 4320},
};
// The wide crop is centred in the full one: (3056 - 2584) / 2 = 236 rows further down, so its top
// is 10 + 236 = 246. There is no kAny row, so a picture of another size, a square one for example,
// finds no crop in this table.
constexpr SamsungCrop kNX10Crops[] = {
    {kListed, {{{4592, 3056}, {3872, 2592}, {3008, 2000}, {1920, 1280}}}, kFixed, 4592, 3056, 12, 10, {}, true},
    {kListed, {{{4592, 2584}, {3872, 2176}, {3008, 1688}, {1920, 1080}}}, kFixed, 4592, 2584, 12, 246, {}, true},
};
// The wide and square crops are centred in the full one of the last row: the top is 10 + 236 = 246
// and the left 14 + (4592 - 3056) / 2 = 782. Here the last row also takes sizes that the others do
// not list.
constexpr SamsungCrop kNX100Crops[] = {
    {kListed, {{{4592, 2584}, {3008, 1688}, {1920, 1080}, {3872, 2176}}}, kFixed, 4592, 2584, 14, 246},
    {kListed, {{{3056, 3056}, {2592, 2592}, {2000, 2000}, {1280, 1280}}}, kFixed, 3056, 3056, 782, 10},
    {kAny, {}, kFixed, 4592, 3056, 14, 10},
};
// The rectangle is the same in all three rows and only the user crop narrows it. The wide one
// drops (3648 - 3078) / 2 = 285 rows at the top and the bottom, the square one 912 columns at each
// side.
constexpr SamsungCrop kNX300Crops[] = {
    {kWide, {}, kFixed, 5472, 3648, 52, 28, {5472, 3078}},
    {kSquare, {}, kFixed, 5472, 3648, 52, 28, {3648, 3648}},
    {kAny, {}, kFixed, 5472, 3648, 52, 28},
};
// The wide user crop is 3080 rows high, two more than in the NX300's table, so 284 rows fall away
// above and below.
constexpr SamsungCrop kNXMiniCrops[] = {
    {kWide, {}, kFixed, 5472, 3648, 12, 12, {5472, 3080}},
    {kSquare, {}, kFixed, 5472, 3648, 12, 12, {3648, 3648}},
    {kAny, {}, kFixed, 5472, 3648, 12, 12},
};
constexpr SamsungCrop kNX3000Crops[] = {
    {kWide, {}, kFixed, 5472, 3648, 32, 24, {5472, 3080}},
    {kSquare, {}, kFixed, 5472, 3648, 32, 24, {3648, 3648}},
    {kAny, {}, kFixed, 5472, 3648, 32, 24},
};
// These rows narrow the crop itself and set no user crop, so the origin has to move with the
// shape: the square one starts at 35 + (5472 - 3648) / 2 = 947, the wide one at 15 + (3648 - 3080)
// / 2 = 299.
constexpr SamsungCrop kNX20Crops[] = {
    {kSquare, {}, kFixed, 3648, 3648, 947, 15},
    {kWide, {}, kFixed, 5472, 3080, 35, 299},
    {kAny, {}, kFixed, 5472, 3648, 35, 15},
};
// clang-format on

// The active areas and the mosaic's phase. The first geometry that holds the speed holds.

constexpr SamsungEdge At(int64_t value) { return {SamsungEdge::kStart, value}; }
// The edge follows the height of the raw at hand: LengthLess(18) of a raw 3000 rows high is 2982,
// and LengthLess(0) is its very end. It suits a bottom edge, as WidthLess suits a right one.
constexpr SamsungEdge LengthLess(int64_t value) { return {SamsungEdge::kLength, value}; }
constexpr SamsungEdge WidthLess(int64_t value) { return {SamsungEdge::kWidth, value}; }

// clang-format off: a geometry a line.
constexpr SamsungGeometry kEX1Geometry[] = {{0, 1, {At(2), At(0), LengthLess(18), WidthLess(6)}}};
/// From ISO 1600 on the area is smaller.
constexpr SamsungGeometry kWB2000Geometry[] = {{1600, 1, {At(8), At(0), At(2758), At(3704)}, true},
                                               {0, 1, {At(2), At(0), At(2780), At(3718)}}};
// A lone geometry from ISO 0 holds every speed. Where a model has two, as the WB2000 above, the
// higher speed has to come first, or the row from 0 would take ISO 1600 as well.
constexpr SamsungGeometry kEX2FGeometry[] = {{0, 1, {At(0), At(0), At(3046), At(4070)}}};
// The area is exactly as large as the 6480 by 4320 crop, which therefore needs no origin and is
// placed by its size alone.
constexpr SamsungGeometry kNX1Geometry[] = {{0, 0, {At(0), At(0), At(4320), At(6480)}}};
// The active area is rows 2 to the raw's last and columns 8 to 10 short of its width. The edges
// stand in the order top, left, bottom, right, and mixing up LengthLess and WidthLess would still
// compile.
constexpr SamsungGeometry kNX10Geometry[] = {{0, 2, {At(2), At(8), LengthLess(0), WidthLess(10)}}};
constexpr SamsungGeometry kNX100Geometry[] = {{0, 2, {At(4), At(8), LengthLess(0), At(4696)}}};
constexpr SamsungGeometry kNX300Geometry[] = {{0, 0, {At(0), At(0), At(3696), WidthLess(0)}}};
// The area spans 5496 by 3672, which is 24 more each way than the 5472 by 3648 crop, twice that
// crop's offset of 12.
constexpr SamsungGeometry kNXMiniGeometry[] = {{0, 1, {At(28), At(120), At(3700), At(5616)}}};
// The area spans 5504 by 3672, which is the 5472 by 3648 crop plus its offsets of 32 and 24.
constexpr SamsungGeometry kNX3000Geometry[] = {{0, 0, {At(18), At(64), At(3690), At(5568)}}};
constexpr SamsungGeometry kNX20Geometry[] = {{0, 0, {At(2), At(46), At(3672), At(5574)}}};
// clang-format on

constexpr SamsungRangeStops kNX1Stops = {-0.50721581835, -0.50721581835, -0.50721581835, -0.50721581835,
                                         -0.35305116923, -0.24012550726, -0.21646629513};
// The second value serves ISO 400 to 1600 together, so the index does not rise with every doubling
// of the speed: ISO 6400 is the fourth value, a rise of about 0.87 stops. The 0 at the end leaves
// ISO 51200 unchanged.
constexpr SamsungRangeStops kNX300Stops = {-0.371380431322038,
                                           -0.656263566582339,
                                           -0.064130337419722,
                                           0.868315233503578,
                                           1.82608595584336,
                                           1.82608595584336,
                                           0};
// The rows keep a pointer to these stops and not a copy, so they have to live as long as the table
// of bodies. An expanded range gains about one stop at ISO 6400 and two at ISO 12800.
constexpr SamsungRangeStops kNX3000Stops = {
    -0.00474083824, -0.13406197193, -0.00762606195, 0.99883418576, 2.02425223153, 1.94820936158, 0};

// Red, then blue. By the rule of fCalibration these are divided by the note's own values, so a
// note with the same two numbers changes nothing.
constexpr std::array<double, 2> kNX20Levels = {3.271484375, 1.350341796875};

// The pitches of the APS-C sensors that several bodies share.
const SensorPitch kPitch5472 = {.fMicrometers = Diagonal(23.5, 15.7, 5472, 3648)};
// The pitch is part of fBody, which the family rows below leave unset, so each body's row has to
// name it.
const SensorPitch kPitch6480 = {.fMicrometers = Diagonal(23.5, 15.7, 6480, 4320)};

/// The greens of the NX20's sensor may split further up than down.
constexpr GreenSplitLimits kNX20Split = {1 / 1.03, 1.2};

/// The fields that the bodies of a family share: the same sensor, or the same make of data.
constexpr zv_samsung_body kNX1Family = {.fCrops = kNX1Crops,
                                        .fGeometries = kNX1Geometry,
                                        .fCoding = SamsungCoding::kMotion,
                                        .fCFA = true,
                                        .fRangeExpansion = SamsungRangeExpansion::kTag,
                                        .fRangeStops = &kNX1Stops,
                                        .fCalibration = std::array<double, 2>{1.703125, 1.55078125},
                                        .fLevelsByDepth = true,
                                        .fLensCorrected = true};
// Without fRangeStops an expanded range takes one stop. The NX5 shares the crops, the geometry and
// the white of this family but has kTag for its range, so its row is written out in full.
constexpr zv_samsung_body kNX10Family = {.fCrops = kNX10Crops,
                                         .fGeometries = kNX10Geometry,
                                         .fUncompressedCFA = true,
                                         .fRangeExpansion = SamsungRangeExpansion::kByte,
                                         .fWhiteUpToISO800 = 3750};
// The white is 3750 up to ISO 800 and the default of 4095 above it. The calibration holds for
// every member, so a body measured apart needs its own value, as the NX3300 has in its family.
constexpr zv_samsung_body kNX20Family = {.fCrops = kNX20Crops,
                                         .fGeometries = kNX20Geometry,
                                         .fCoding = SamsungCoding::kPacked12,
                                         .fRangeExpansion = SamsungRangeExpansion::kTag,
                                         .fCalibration = kNX20Levels,
                                         .fWhiteUpToISO800 = 3750,
                                         .fLensCorrected = true};
// With fCalibration left out the calibration is an identity, and with fWhiteUpToISO800 at 0 the
// white is 4095 at every speed.
constexpr zv_samsung_body kNX30Family = {.fCrops = kNX300Crops,
                                         .fGeometries = kNX300Geometry,
                                         .fCoding = SamsungCoding::kRowOffsets,
                                         .fRangeExpansion = SamsungRangeExpansion::kTag,
                                         .fRangeStops = &kNX300Stops,
                                         .fLensCorrected = true};

// The NX mini uses the same coding but has its own crops, geometry and white and no stops, so it
// is not a member.
constexpr zv_samsung_body kNX3000Family = {.fCrops = kNX3000Crops,
                                           .fGeometries = kNX3000Geometry,
                                           .fCoding = SamsungCoding::kNXF1,
                                           .fRangeExpansion = SamsungRangeExpansion::kTag,
                                           .fRangeStops = &kNX3000Stops,
                                           .fLensCorrected = true};

// One row per code, for the search takes the first that matches and a second with the same code
// would never be found. A field that a row leaves out keeps the default of zv_samsung_body, so a
// missing fWhite means 4095. Member fills a row from a family and the code, model and body given
// with it.
const zv_samsung_body kBodies[] = {
    {.fCode = kSamsungEX1,
     .fModel = "EX1",
     .fBody = {.fColour = CameraColour{Forward(2010)}, .fStandIn = kSonyDSCV3, .fGreenSplit = SplitRatio(1.08)},
     .fCrops = kSensorCrops,
     .fGeometries = kEX1Geometry,
     .fCoding = SamsungCoding::kUncompressed,
     .fWhite = 15600},
    {.fCode = kSamsungEX2F,
     .fModel = "EX2F",
     .fBody = {.fColour = CameraColour{Forward(2012)},
               .fStandIn = kSonyDSCV3,
               .fPitch = {.fMicrometers = Diagonal(36, 24, 4072, 3046) / 4.62},
               .fGreenSplit = SplitRatio(1.2)},
     .fCrops = kAspectRatioCrops,
     .fGeometries = kEX2FGeometry,
     .fCoding = SamsungCoding::kUncompressed,
     .fRangeExpansion = SamsungRangeExpansion::kTag,
     .fCalibration = std::array<double, 2>{2.21484375, 1.5546875},
     .fLensCorrected = true,
     .fLateralWeights = {0.75, 0.25}},
    Member(kNX1Family, kSamsungNX1, "NX1",
           {.fColour = CameraColour{Forward(2014)},
            .fStandIn = kSonyDSCV3,
            .fPitch = kPitch6480,
            .fGreenSplit = SplitRatio(1.2)}),
    {.fCode = kSamsungNX5,
     .fModel = "NX5",
     .fBody = {.fColour = CameraColour{Forward(2011)}, .fStandIn = kSonyDSCV3, .fGreenSplit = SplitRatio(1.08)},
     .fCrops = kNX10Crops,
     .fGeometries = kNX10Geometry,
     .fUncompressedCFA = true,
     .fRangeExpansion = SamsungRangeExpansion::kTag,
     .fWhiteUpToISO800 = 3750},
    Member(kNX10Family, kSamsungNX10, "NX10",
           {.fColour = CameraColour{Forward(2010)}, .fStandIn = kSonyDSCV3, .fGreenSplit = SplitRatio(1.08)}),
    Member(kNX10Family, kSamsungNX11, "NX11",
           {.fColour = CameraColour{Forward(2011)}, .fStandIn = kSonyDSCV3, .fGreenSplit = SplitRatio(1.08)}),
    Member(kNX20Family, kSamsungNX20, "NX20",
           {.fColour = CameraColour{Forward(2012)},
            .fStandIn = kSonyDSCV3,
            .fPitch = kPitch5472,
            .fGreenSplit = kNX20Split}),
    Member(kNX30Family, kSamsungNX30, "NX30",
           {.fColour = CameraColour{Forward(2013)},
            .fStandIn = kSonyDSCV3,
            .fPitch = kPitch5472,
            .fGreenSplit = SplitRatio(1.2)}),
    {.fCode = kSamsungNXMini,
     .fModel = "NX mini",
     .fBody = {.fColour = CameraColour{Forward(2014)},
               .fStandIn = kSonyDSCV3,
               .fPitch = {.fMicrometers = Diagonal(13.2, 8.8, 5472, 3648)},
               .fGreenSplit = SplitRatio(1.2)},
     .fCrops = kNXMiniCrops,
     .fGeometries = kNXMiniGeometry,
     .fCoding = SamsungCoding::kNXF1,
     .fRangeExpansion = SamsungRangeExpansion::kTag,
     .fWhite = 4000,
     .fLensCorrected = true},
    {.fCode = kSamsungNX100,
     .fModel = "NX100",
     .fBody = {.fColour = CameraColour{Forward(2010)}, .fStandIn = kSonyDSCV3, .fGreenSplit = SplitRatio(1.08)},
     .fCrops = kNX100Crops,
     .fGeometries = kNX100Geometry,
     .fUncompressedCFA = true,
     .fRangeExpansion = SamsungRangeExpansion::kTag,
     .fWhiteUpToISO800 = 3750,
     .fLensCorrected = true},
    Member(kNX20Family, kSamsungNX200, "NX200",
           {.fColour = CameraColour{Forward(2011)},
            .fStandIn = kSonyDSCV3,
            .fPitch = kPitch5472,
            .fGreenSplit = kNX20Split}),
    Member(kNX20Family, kSamsungNX210, "NX210",
           {.fColour = CameraColour{Forward(2012)},
            .fStandIn = kSonyDSCV3,
            .fPitch = kPitch5472,
            .fGreenSplit = kNX20Split}),
    Member(kNX30Family, kSamsungNX300, "NX300",
           {.fColour = CameraColour{Forward(2013)},
            .fStandIn = kSonyDSCV3,
            .fPitch = kPitch5472,
            .fGreenSplit = SplitRatio(1.2)}),
    Member(kNX1Family, kSamsungNX500, "NX500",
           {.fColour = CameraColour{Forward(2015)},
            .fStandIn = kSonyDSCV3,
            .fPitch = kPitch6480,
            .fGreenSplit = SplitRatio(1.2)}),
    Member(kNX20Family, kSamsungNX1000, "NX1000",
           {.fColour = CameraColour{Forward(2012)},
            .fStandIn = kSonyDSCV3,
            .fPitch = kPitch5472,
            .fGreenSplit = kNX20Split}),
    Member(kNX20Family, kSamsungNX1100, "NX1100",
           {.fColour = CameraColour{Forward(2013)},
            .fStandIn = kSonyDSCV3,
            .fPitch = kPitch5472,
            .fGreenSplit = kNX20Split}),
    Member(kNX30Family, kSamsungNX2000, "NX2000",
           {.fColour = CameraColour{Forward(2013)},
            .fStandIn = kSonyDSCV3,
            .fPitch = kPitch5472,
            .fGreenSplit = SplitRatio(1.2)}),
    Member(kNX3000Family, kSamsungNX3000, "NX3000",
           {.fColour = CameraColour{Forward(2014)},
            .fStandIn = kSonyDSCV3,
            .fPitch = kPitch5472,
            .fGreenSplit = SplitRatio(1.99)}),
    [] {
      // This row differs from its family in a single field, so it is built by a function that is
      // called on the spot and changes its own copy; the constant family and the NX3000 stay as
      // they are.
      zv_samsung_body row = Member(kNX3000Family, kSamsungNX3300, "NX3300",
                                   {.fColour = CameraColour{Forward(2014)},
                                    .fStandIn = kSonyDSCV3,
                                    .fPitch = kPitch5472,
                                    .fGreenSplit = SplitRatio(1.99)});
      // Red and blue, in place of the identity calibration that the family leaves.
      row.fCalibration = std::array<double, 2>{2.28515625, 1.625};
      return row;
    }(),
    Member(kNX30Family, kSamsungNXU, "NX U",
           {.fColour = CameraColour{Forward(2013)},
            .fStandIn = kSonyDSCV3,
            .fPitch = kPitch5472,
            .fGreenSplit = SplitRatio(1.2)}),
    {.fCode = kSamsungWB2000,
     .fModel = "WB2000",
     .fBody = {.fColour = CameraColour{Forward(2010)},
               .fStandIn = kSonyDSCV3,
               .fGreenSplit = SplitRatio(1.08),
               .fLensSensor = LensSensor{"1/2.33\"", 3718, 2778}},
     .fCrops = kSensorCrops,
     .fGeometries = kWB2000Geometry,
     .fCoding = SamsungCoding::kUncompressed,
     .fExposureFactor = true,
     .fWhite = 3700},
};

}  // namespace

// Searches the rows one after the other by fCode. The pointer leads into the constant table, so it
// stays valid and the caller must not free it, but has to test it for null.
const zv_samsung_body* FindSamsungBody(uint32_t code) {
  const auto* body = std::ranges::find(kBodies, code, &zv_samsung_body::fCode);
  // A failed search gives the end of the array, which is no row and must not be read, so it
  // becomes null here.
  return body == std::end(kBodies) ? nullptr : body;
}

// The rows come in the order of the table. The span owns nothing and views the same rows that
// FindSamsungBody points into.
std::span<const zv_samsung_body> SamsungBodies() { return kBodies; }
