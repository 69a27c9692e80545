// Canon's bodies but those that write CR2 files, one row each, by camera code.

#include "raw/camera_data/canon_bodies.h"

#include <algorithm>
#include <vector>

#include "raw/camera_data/camera_codes.h"

namespace {

using namespace camera;

// Nine values for each light, three for each of three colour planes. The table keeps the address
// of this constant, so it must stay at namespace scope, where it lives as long as the table does.
constexpr ColourValues kEOS1D = {.fA = {0.6957, -0.0271, -0.1083, -0.6018, 1.4293, 0.1830, -0.1587, 0.2727, 0.8350},
                                 .fD65 = {0.6906, -0.0278, -0.1017, -0.6649, 1.5074, 0.1621, -0.2848, 0.3897, 0.7611}};

// This sensor has four colour planes, hence twelve values for each light (4 x 3) and an explicit
// fPlanes; the two have to change together.
constexpr ColourValues kPowerShotG1 = {
    .fA = {-0.5069, 1.1567, 0.4024, 0.7034, -0.1785, 0.5955, -0.5457, 1.2196, 0.9532, -0.0161, 1.3038, 0.1576},
    .fD65 = {-0.7183, 1.4232, 0.3266, 0.7130, -0.1716, 0.6531, -0.7736, 1.4895, 0.9136, -0.2355, 1.6613, 0.0838},
    .fPlanes = 4};

// Measured on a frame of eight seconds at ISO 200: the offset on the masked columns, the scale on a clear sky a
// tenth of the way to white, each from the differences of neighbours of one colour. The small four-colour sensor is
// some ten times as noisy in the shadows as the stand-in camera of the noise tables, and three to four times at the
// sky's level.
constexpr double kPowerShotG1Noise[] = {200, 24, 83000};

// The edge with nothing left off. Areas list top, left, bottom and right: in kD60Sensor, {12},
// {64}, R0, R0 on 3152 x 2068 leaves 3152 - 64 = 3088 columns and 2068 - 12 = 2056 rows, which is
// the LensSensor size in the row of the EOS D60.
constexpr CanonEdge R0 = FromEnd(0);
// For a sensor that has no masked pixels to measure black on. The PowerShot Pro70 uses it, and its
// row therefore gives a fixed black instead.
constexpr CanonArea kNoArea = {};

/// The CRW bodies of the sensor of the EOS D60 and the 10D.
constexpr CanonCRW kD60Sensor = {.fRawWidth = 3152,
                                 .fRawHeight = 2068,
                                 .fImageWidth = 3072,
                                 .fImageHeight = 2048,
                                 .fActive = {{12}, {64}, R0, R0},
                                 .fMasked = {{12}, {0}, R0, {64}},
                                 .fCropH = 8,
                                 .fCropV = 4,
                                 .fWhite = 4000};

/// The compact bodies whose sensor is the G1's, the S30, and of the G2 and the S40.
constexpr CanonCRW kG1Sensor = {.fRawWidth = 2144,
                                .fRawHeight = 1560,
                                .fImageWidth = 2048,
                                .fImageHeight = 1536,
                                .fCoding = CRWCoding::kCompressed,
                                .fActive = {{8}, {4}, FromEnd(2), FromEnd(52)},
                                .fCropH = 20,
                                .fCropV = 6,
                                .fWhite = 1023};
// The active area runs from column 12 to 2376 - 52 = 2324 and from row 6 to 1726, so 2312 x 1720.
// The crop offsets of 20 and 8 centre the 2272 x 1704 image in it: 2312 - 2 x 20 and 1720 - 2 x 8.
// The masked columns, 2328 to 2374, start four columns beyond the active ones.
constexpr CanonCRW kG2Sensor = {.fRawWidth = 2376,
                                .fRawHeight = 1728,
                                .fImageWidth = 2272,
                                .fImageHeight = 1704,
                                .fCoding = CRWCoding::kCompressed,
                                .fActive = {{6}, {12}, FromEnd(2), FromEnd(52)},
                                .fMasked = {{6}, FromEnd(48), FromEnd(2), FromEnd(2)},
                                .fCropH = 20,
                                .fCropV = 8,
                                .fBlacks = CRWBlack::kRowMeans,
                                .fWhite = 1023};
// Same dimensions, active area and crop as kG2Sensor, but the masked columns end at 2368 instead
// of 2374, and fCoding and fWhite are left at the defaults of CanonCRW. The rows of the G3 and the
// S45 share it, so a change here reaches both.
constexpr CanonCRW kG3Sensor = {.fRawWidth = 2376,
                                .fRawHeight = 1728,
                                .fImageWidth = 2272,
                                .fImageHeight = 1704,
                                .fActive = {{6}, {12}, FromEnd(2), FromEnd(52)},
                                .fMasked = {{6}, FromEnd(48), FromEnd(2), FromEnd(8)},
                                .fCropH = 20,
                                .fCropV = 8,
                                .fBlacks = CRWBlack::kRowMeans};
// Shared by the G5, the S50 and the S60. The active area is 2616 x 1960, from which offsets of 12
// and 8 on each side leave 2592 x 1944. The masked columns are 2632 to 2657, clear of the active
// area, which ends at 2628.
constexpr CanonCRW kG5Sensor = {.fRawWidth = 2672,
                                .fRawHeight = 1968,
                                .fImageWidth = 2592,
                                .fImageHeight = 1944,
                                .fActive = {{6}, {12}, FromEnd(2), FromEnd(44)},
                                .fMasked = {{6}, FromEnd(40), FromEnd(2), FromEnd(15)},
                                .fCropH = 12,
                                .fCropV = 8,
                                .fBlacks = CRWBlack::kRowMeans};
// Shared by the G6 and the S70. Here the masked columns lie on the left, 0 to 42, two short of the
// active area's start at 44. That area is 3112 x 2328, and offsets of 20 and 12 on each side leave
// 3072 x 2304.
constexpr CanonCRW kG6Sensor = {.fRawWidth = 3160,
                                .fRawHeight = 2344,
                                .fImageWidth = 3072,
                                .fImageHeight = 2304,
                                .fActive = {{12}, {44}, FromEnd(4), FromEnd(4)},
                                .fMasked = {{12}, {0}, FromEnd(4), {42}},
                                .fCropH = 20,
                                .fCropV = 12,
                                .fBlacks = CRWBlack::kMean};

// kG1Sensor names no masked area, because the bodies that start from it differ there; each copy
// has to add its own. A lambda is used since a designated initialiser cannot begin from another
// constant.
constexpr CanonCRW kS30 = [] {
  CanonCRW crw = kG1Sensor;
  // Columns 2144 - 36 = 2108 to 2134, 26 in all, over the same rows as the active area, which ends
  // at column 2092.
  crw.fMasked = {{8}, FromEnd(36), FromEnd(2), FromEnd(10)};
  crw.fBlacks = CRWBlack::kMean;
  return crw;
}();

const zv_canon_body kBodies[] = {
    {.fCode = kCanonEOS1D,
     .fModel = "EOS-1D",
     .fBody = {.fColour = CameraColour{FirstVersion("Tvq 3.0", &kEOS1D)},
               .fLensSensor = LensSensor{"28.7 x 19.1", 2496, 1662}},
     .fEarlyRaw = CanonEarlyRaw{2496, 1662, 16, 7, 2464, 1648, 100}},
    {.fCode = kCanonEOS1Ds,
     .fModel = "EOS-1Ds",
     .fBody = {.fColour = CameraColour{Pair()},
               .fStandIn = kCanonEOS1D,
               .fLensSensor = LensSensor{"35.8 x 23.8", 4082, 2718}},
     .fEarlyRaw = CanonEarlyRaw{4082, 2718, 9, 7, 4064, 2704, 50}},
    {.fCode = kCanonEOS10D,
     .fModel = "EOS 10D",
     .fBody = {.fColour = CameraColour{Pair()},
               .fStandIn = kCanonEOS40D,
               .fLensSensor = LensSensor{"22.7 x 15.1", 3088, 2056}},
     .fCRW =
         [] {
           // A copy, so that the knee set here does not reach the EOS D60, whose row uses
           // kD60Sensor as it is.
           CanonCRW crw = kD60Sensor;
           crw.fKneeAtLowSpeeds = true;
           return crw;
         }()},
    {.fCode = kCanonEOS300D,
     .fModel = "EOS 300D",
     .fBody = {.fColour = CameraColour{Pair()},
               .fStandIn = kCanonEOS40D,
               .fLensSensor = LensSensor{"22.7 x 15.1", 3088, 2055}},
     .fCRW =
         [] {
           CanonCRW crw = kD60Sensor;
           // One row fewer than the shared sensor at the bottom: 2068 - 1 - 12 = 2055, which
           // agrees with the LensSensor above. If one changes, the other has to follow.
           crw.fActive = {{12}, {64}, FromEnd(1), R0};
           // Starts at column 18 instead of 0, which leaves 64 - 18 = 46 masked columns, and ends
           // one row early like the active area.
           crw.fMasked = {{12}, {18}, FromEnd(1), {64}};
           crw.fKneeAtLowSpeeds = true;
           return crw;
         }()},
    {.fCode = kCanonEOSD30,
     .fModel = "EOS D30",
     .fBody = {.fColour = CameraColour{Pair()},
               .fStandIn = kCanonEOS40D,
               .fLensSensor = LensSensor{"22.7 x 15.1", 2176, 1448}},
     .fCRW = CanonCRW{.fRawWidth = 2224,
                      .fRawHeight = 1456,
                      .fImageWidth = 2160,
                      .fImageHeight = 1440,
                      .fActive = {{6}, {48}, FromEnd(2), R0},
                      .fMasked = {{6}, {0}, FromEnd(2), {48}},
                      .fCropH = 8,
                      .fCropV = 6,
                      .fWhites = CRWWhite::kEstimated,
                      .fLimitedAtLowSpeeds = true}},
    {.fCode = kCanonEOSD60,
     .fModel = "EOS D60",
     .fBody = {.fColour = CameraColour{Pair()},
               .fStandIn = kCanonEOS40D,
               .fLensSensor = LensSensor{"22.7 x 15.1", 3088, 2056}},
     .fCRW = kD60Sensor},
    {.fCode = kCanonPowerShot600,
     .fModel = "PowerShot 600",
     .fBody = {.fColour = CameraColour{Pair()}, .fStandIn = kCanonPowerShotG1},
     .fCRW = CanonCRW{.fRawWidth = 896,
                      .fRawHeight = 614,
                      .fImageWidth = 832,
                      .fImageHeight = 608,
                      .fDataLength = 687680,
                      .fCoding = CRWCoding::kPackedInterlaced,
                      .fActive = {{0}, {0}, FromEnd(1), {854}},
                      .fMasked = {{0}, {874}, FromEnd(2), {892}},
                      .fCropH = 3,
                      .fCropV = 3,
                      .fCropSize = {607, 848},
                      .fScale = {1, 1, 628, 607},
                      .fQuadMosaic = 0xE1E4E1E4,
                      .fWhite = 1023}},
    {.fCode = kCanonPowerShotA5,
     .fModel = "PowerShot A5",
     .fBody = {.fColour = CameraColour{Pair()}, .fStandIn = kCanonPowerShotG1},
     .fCRW = CanonCRW{.fRawWidth = 992,
                      .fRawHeight = 776,
                      .fImageWidth = 1024,
                      .fImageHeight = 768,
                      .fDataLength = 962240,
                      .fCoding = CRWCoding::kPacked,
                      .fActive = {{0}, {0}, FromEnd(3), FromEnd(32)},
                      .fMasked = {{0}, FromEnd(32), FromEnd(3), FromEnd(20)},
                      .fCropH = 10,
                      .fCropV = 2,
                      .fCropSize = {768, 940},
                      .fScale = {1024, 940, 1, 1},
                      .fQuadMosaic = 0x1E4E1E4E,
                      .fWhite = 1023}},
    {.fCode = kCanonPowerShotA50,
     .fModel = "PowerShot A50",
     .fBody = {.fColour = CameraColour{Pair()}, .fStandIn = kCanonPowerShotG1},
     .fCRW = CanonCRW{.fRawWidth = 1320,
                      .fRawHeight = 968,
                      .fImageWidth = 1280,
                      .fImageHeight = 960,
                      .fDataLength = 1597200,
                      .fCoding = CRWCoding::kPacked,
                      .fActive = {{0}, {0}, R0, FromEnd(30)},
                      .fMasked = {{0}, FromEnd(24), R0, R0},
                      .fCropH = 4,
                      .fCropV = 4,
                      .fQuadMosaic = 0x1B4E4B1E,
                      .fWhite = 1023}},
    {.fCode = kCanonPowerShotG1,
     .fModel = "PowerShot G1",
     .fBody = {.fColour = CameraColour{Pair(&kPowerShotG1)}, .fNoise = kPowerShotG1Noise},
     .fCRW =
         [] {
           CanonCRW crw = kG1Sensor;
           // Columns 2094 to 2118, 24 in all, beginning two columns after the active area ends at
           // 2092.
           crw.fMasked = {{8}, FromEnd(50), FromEnd(2), FromEnd(26)};
           // Set here and not in kG1Sensor, because the S30 starts from the same constant and is
           // no four-colour body.
           crw.fQuadMosaic = 0xB4B4B4B4;
           return crw;
         }(),
     .fShotWhite = CanonShotWhite::kG1Record},
    {.fCode = kCanonPowerShotG2,
     .fModel = "PowerShot G2",
     .fBody = {.fColour = CameraColour{Pair()}, .fStandIn = kCanonEOS40D},
     .fCRW = kG2Sensor,
     .fShotWhite = CanonShotWhite::kG2Record},
    {.fCode = kCanonPowerShotG3,
     .fModel = "PowerShot G3",
     .fBody = {.fColour = CameraColour{Pair()}, .fStandIn = kCanonEOS40D},
     .fCRW = kG3Sensor,
     .fShotWhite = CanonShotWhite::kG2Record},
    {.fCode = kCanonPowerShotG5,
     .fModel = "PowerShot G5",
     .fBody = {.fColour = CameraColour{Pair()}, .fStandIn = kCanonEOS40D},
     .fCRW = kG5Sensor,
     .fShotWhite = CanonShotWhite::kG2Record},
    {.fCode = kCanonPowerShotG6,
     .fModel = "PowerShot G6",
     .fBody = {.fColour = CameraColour{Adjusted()}, .fStandIn = kCanonEOS40D},
     .fCRW = kG6Sensor},
    {.fCode = kCanonPowerShotPro70,
     .fModel = "PowerShot Pro70",
     .fBody = {.fColour = CameraColour{Pair()}, .fStandIn = kCanonPowerShotG1},
     .fCRW = CanonCRW{.fRawWidth = 1552,
                      .fRawHeight = 1024,
                      .fImageWidth = 1536,
                      .fImageHeight = 1024,
                      .fDataLength = 1986560,
                      .fCoding = CRWCoding::kPacked,
                      .fActive = {{0}, {0}, R0, R0},
                      .fMasked = kNoArea,
                      .fCropH = 8,
                      .fCropV = 0,
                      .fQuadMosaic = 0x1E4B4E1B,
                      .fBlacks = CRWBlack::kFixed,
                      .fBlack = 34,
                      .fWhite = 990}},
    {.fCode = kCanonPowerShotPro90IS,
     .fModel = "PowerShot Pro90 IS",
     .fBody = {.fColour = CameraColour{Pair()}, .fStandIn = kCanonPowerShotG1},
     .fCRW = CanonCRW{.fRawWidth = 1944,
                      .fRawHeight = 1416,
                      .fImageWidth = 1856,
                      .fImageHeight = 1392,
                      .fCoding = CRWCoding::kCompressed,
                      .fActive = {{0}, {0}, R0, FromEnd(48)},
                      .fMasked = {{0}, FromEnd(48), R0, R0},
                      .fCropH = 24,
                      .fCropV = 14,
                      .fQuadMosaic = 0xB4B4B4B4,
                      .fWhite = 1023}},
    {.fCode = kCanonPowerShotS30,
     .fModel = "PowerShot S30",
     .fBody = {.fColour = CameraColour{Pair()}, .fStandIn = kCanonEOS40D},
     .fCRW = kS30,
     .fShotWhite = CanonShotWhite::kG2Record},
    {.fCode = kCanonPowerShotS40,
     .fModel = "PowerShot S40",
     .fBody = {.fColour = CameraColour{Pair()}, .fStandIn = kCanonEOS40D},
     .fCRW = kG2Sensor,
     .fShotWhite = CanonShotWhite::kG2Record},
    {.fCode = kCanonPowerShotS45,
     .fModel = "PowerShot S45",
     .fBody = {.fColour = CameraColour{Pair()}, .fStandIn = kCanonEOS40D},
     .fCRW = kG3Sensor,
     .fShotWhite = CanonShotWhite::kG2Record},
    {.fCode = kCanonPowerShotS50,
     .fModel = "PowerShot S50",
     .fBody = {.fColour = CameraColour{Pair()}, .fStandIn = kCanonEOS40D},
     .fCRW = kG5Sensor,
     .fShotWhite = CanonShotWhite::kG2Record},
    {.fCode = kCanonPowerShotS60,
     .fModel = "PowerShot S60",
     .fBody = {.fColour = CameraColour{Adjusted()}, .fStandIn = kCanonEOS40D},
     .fCRW = kG5Sensor},
    {.fCode = kCanonPowerShotS70,
     .fModel = "PowerShot S70",
     .fBody = {.fColour = CameraColour{Adjusted()}, .fStandIn = kCanonEOS40D},
     .fCRW = kG6Sensor},
    {.fCode = kCanonPowerShotPro1,
     .fModel = "PowerShot Pro1",
     .fBody = {.fColour = CameraColour{Adjusted()}, .fStandIn = kCanonEOS40D},
     .fCRW = CanonCRW{.fRawWidth = 3344,
                      .fRawHeight = 2484,
                      .fImageWidth = 3264,
                      .fImageHeight = 2448,
                      .fActive = {{6}, {4}, FromEnd(6), FromEnd(52)},
                      .fMasked = {{6}, FromEnd(52), FromEnd(6), FromEnd(12)},
                      .fCropH = 12,
                      .fCropV = 12}},
};

}  // namespace

// Searches the table above first and then the CR2 bodies, one row after another, and gives null
// for a code in neither. The pointer leads into those tables and not into the joined copy that
// CanonBodies makes, so the same body has two addresses; compare codes, not pointers.
const zv_canon_body* FindCanonBody(uint32_t code) {
  // The span type is spelled out for the first element because an initialiser list needs one
  // common type, and an array and a span do not give one.
  for (const std::span<const zv_canon_body> bodies : {std::span<const zv_canon_body>(kBodies), CanonCR2Bodies()}) {
    const auto body = std::ranges::find(bodies, code, &zv_canon_body::fCode);
    if (body != bodies.end()) return &*body;
  }
  return nullptr;
}

// Joins both tables in a vector, this file's rows first, since a span needs its rows side by side
// in memory. The vector is static because the span does not own them: with a plain local it would
// dangle on return. It is filled once, at the first call, and never changed afterwards, so spans
// handed out earlier stay valid.
std::span<const zv_canon_body> CanonBodies() {
  static const std::vector<zv_canon_body> bodies = [] {
    std::vector<zv_canon_body> all(std::begin(kBodies), std::end(kBodies));
    const auto cr2 = CanonCR2Bodies();
    all.insert(all.end(), cr2.begin(), cr2.end());
    return all;
  }();
  return bodies;
}
