// Sony's bodies, one row each, by camera code.

#include "raw/camera_data/sony_bodies.h"

#include <algorithm>

#include "raw/camera_data/camera_codes.h"

namespace {

using namespace camera;

// Four colour planes by three makes twelve numbers in each matrix, where the three-plane bodies
// below have nine, so fPlanes has to be set here. It must agree with the fColourPlanes of 4 in the
// DSC-F828 row. That row hands over the address of this constant, which holds for the whole run
// because the object is at namespace scope.
constexpr ColourValues kF828 = {
    .fA = {1.6576, -0.5791, -0.0234, -0.9199, 2.2147, 0.7188, -0.1294, 0.2760, 1.2619, -0.7501, 1.4971, 0.8609},
    .fD65 = {1.5480, -0.3678, -0.1514, -1.3477, 2.7898, 0.5744, -0.2495, 0.3957, 1.3262, -1.2266, 2.0610, 0.6711},
    .fPlanes = 4};

constexpr ColourValues kV3 = {.fA = {0.8524, -0.3705, 0.0046, -0.5087, 1.1984, 0.3541, -0.0495, 0.0820, 0.7628},
                              .fD65 = {0.7397, -0.2467, -0.0684, -0.6558, 1.3860, 0.2986, -0.0783, 0.1013, 0.8054}};

// A second set for the same body, told apart from kV3 only by the profile name it is paired with
// in the DSC-V3 row. The two sets differ widely, 1.1439 against 0.8524 in the first number of fA,
// so swapping the pointers in that row would change the colours visibly.
constexpr ColourValues kV3FirstVersion = {
    .fA = {1.1439, -0.5464, 0.0239, -0.4586, 1.1779, 0.3203, -0.0546, 0.0894, 0.7109},
    .fD65 = {0.9689, -0.3603, -0.0860, -0.6299, 1.3600, 0.2999, -0.1280, 0.1199, 0.7417}};

constexpr ColourValues kA100 = {.fA = {1.0165, -0.3591, -0.0197, -0.6021, 1.3697, 0.2556, -0.0330, 0.0430, 0.6953},
                                .fD65 = {0.9335, -0.2719, -0.0767, -0.6977, 1.4896, 0.2220, -0.0599, 0.0542, 0.7117}};

constexpr ColourValues kA900 = {.fA = {0.5557, -0.1468, -0.0158, -0.5949, 1.2967, 0.3356, -0.0737, 0.1139, 0.8456},
                                .fD65 = {0.5199, -0.1064, -0.0395, -0.7428, 1.4816, 0.2844, -0.1394, 0.1653, 0.8574}};

/// Also that of the SLT-A77 and the NEX-7.
constexpr ColourValues kA65 = {
    .fA = {0.5470, -0.1365, -0.0109, -0.4194, 1.0904, 0.3806, -0.0447, 0.1061, 0.7574},
    .fD65 = {0.5319, -0.0991, -0.0326, -0.4894, 1.2044, 0.3242, -0.0746, 0.1517, 0.7253},
    .fForwardA = {0.7860, 0.0759, 0.1024, 0.2857, 0.8588, -0.1444, 0.0291, -0.3035, 1.0995},
    .fForwardD65 = {0.7971, 0.2225, -0.0552, 0.3220, 1.0321, -0.3541, 0.0084, -0.1347, 0.9514}};

// The pitches of the sensors that several bodies share.
const SensorPitch kPitchA100 = {.fMicrometers = Diagonal(23.6, 15.8, 3872, 2592)};
// The pixel counts are those of the cropped picture, not of the raw: the bodies that use this
// pitch store 4288 columns and crop to 4272. 23.5 mm over 4272 columns is about 5.50 micrometres,
// and 15.6 mm over 2848 rows about 5.48, so the two directions need not agree exactly.
const SensorPitch kPitch4272 = {.fMicrometers = Diagonal(23.5, 15.6, 4272, 2848)};
// Shared by the DSLR-A850 and A900, with the 6048 x 4032 of kA900Crop's full picture. 35.9 mm over
// 6048 columns is about 5.94 micrometres, close to the 5.97 of the 6000-column full-frame sensors
// below.
const SensorPitch kPitchA900 = {.fMicrometers = Diagonal(35.9, 24, 6048, 4032)};
// These pitches are const and not constexpr, so they may be worked out at start-up. Objects in one
// source file are initialised in the order they are written, and kBodies copies the pitches into
// its rows, so they have to stay above it.
const SensorPitch kPitch4592 = {.fMicrometers = Diagonal(23.4, 15.6, 4592, 3056)};
// About 4.78 micrometres both ways: 23.5 mm over 4912 columns and 15.6 mm over 3264 rows. The
// pitch and the lens sensor text of a row are separate inputs: the DSLR-A580 uses this 23.5 mm
// figure beside a text of 23.4 x 15.6, and changing one does not change the other.
const SensorPitch kPitch4912 = {.fMicrometers = Diagonal(23.5, 15.6, 4912, 3264)};
// Used by the bodies of kA58Family. 23.2 mm over 5456 columns is about 4.25 micrometres.
const SensorPitch kPitch5456 = {.fMicrometers = Diagonal(23.2, 15.4, 5456, 3632)};
// The densest of the APS-C pitches here, about 3.92 micrometres from 23.5 mm over 6000 columns.
// Bodies with different calibrations share it, from the SLT-A65 to the ILCE-6500, because the
// pitch depends only on size and pixel count.
const SensorPitch kPitch6000 = {.fMicrometers = Diagonal(23.5, 15.6, 6000, 4000)};
const SensorPitch kPitchRX0 = {.fMicrometers = Diagonal(13.2, 8.8, 4800, 3200)};
// Not only the DSC-RX1's: the SLT-A99V, NEX-VG900, DSC-RX1R and ILCE-7M3 take it too. 35.8 mm over
// 6000 columns is about 5.97 micrometres.
const SensorPitch kPitchRX1 = {.fMicrometers = Diagonal(35.8, 23.8, 6000, 4000)};
// Differs from kPitchRX1 by a tenth of a millimetre in height only, and serves the ILCE-7 and
// ILCE-7M2. The ILCE-7M3 uses kPitchRX1 instead, so a body's pitch does not follow from its model
// name.
const SensorPitch kPitchA7 = {.fMicrometers = Diagonal(35.8, 23.9, 6000, 4000)};
// About 4.88 micrometres, from 35.9 mm over 7360 columns. The counts are those of the full tier of
// kA7RAspect, not of the reduced one, since the pitch describes the sensor and not the size of a
// particular file.
const SensorPitch kPitchA7R = {.fMicrometers = Diagonal(35.9, 24, 7360, 4912)};
// About 4.51 micrometres, from 35.9 mm over 7952 columns. The ILCE-7RM2, ILCE-7RM3, ILCA-99M2 and
// DSC-RX1RM2 share it although their calibrations are not all the same.
const SensorPitch kPitchA7RM2 = {.fMicrometers = Diagonal(35.9, 24, 7952, 5304)};
// The coarsest pitch of the table, about 8.40 micrometres from 35.6 mm over 4240 columns, more
// than three times the 2.41 of the RX100 bodies.
const SensorPitch kPitchA7S = {.fMicrometers = Diagonal(35.6, 23.8, 4240, 2832)};
// The pixel counts are those of kPitchRX1, but the sensor is given as 35.6 mm wide instead of
// 35.8, which makes about 5.93 micrometres instead of 5.97. Only the ILCE-9 uses it.
const SensorPitch kPitchA9 = {.fMicrometers = Diagonal(35.6, 23.8, 6000, 4000)};
// 13.2 mm over 5472 columns and 8.8 mm over 3648 rows both come to about 2.41 micrometres, because
// the sensor and the picture have the same 3:2 shape.
const SensorPitch kPitchRX100 = {.fMicrometers = Diagonal(13.2, 8.8, 5472, 3648)};

// The raw sizes that several bodies share: the full ones, and the reduced ones beside them.
constexpr SonySize kRaw3880 = {3880, 2600};
// Leaves a border of 8 on every side of the 4592 x 3056 picture: 8 + 4592 + 8 = 4608 and 8 + 3056
// + 8 = 3072, which is how kA550Crop and kA560Crop place it.
constexpr SonySize kRaw4608 = {4608, 3072};
// The 4912 x 3264 picture with 8 on every side. The NEX-5N and NEX-6 families store 3276 rows,
// four fewer, and so spell out their own size; replacing theirs with this one would describe a raw
// that they do not write.
constexpr SonySize kRaw4928 = {4928, 3280};
// Holds a 6000 x 4000 picture with 48 columns and 24 rows to spare. The ILCA-68 stores the same
// width but only 4016 rows, so its row gives its size by hand.
constexpr SonySize kRaw6048 = {6048, 4024};
// Paired with kRaw6048 as the alternate size, but only by the full-frame bodies that list one: the
// A99 and A7 families, the ILCE-7M3 and the ILCE-9. Its width, 3968, is also the number that opens
// the small tier of kA7Aspect, so the two have to change together.
constexpr SonySize kRaw6048Reduced = {3968, 2648};
// Exceeds the 7952 x 5304 picture by 48 columns and 16 rows. kA7RM3FourShot repeats these numbers
// as literals, so a change here does not carry over to it.
constexpr SonySize kRaw8000 = {8000, 5320};
// The same margins as the full size: 5216 is 5168 + 48 and 3464 is 3448 + 16. The rows that use
// kRaw8000 also give this as their alternate size.
constexpr SonySize kRaw8000Reduced = {5216, 3464};
// Exceeds the 5472 x 3648 picture of kRX100Aspect by 32 columns and 24 rows. The DSC-RX0 stores a
// smaller raw and gives its own size.
constexpr SonySize kRawOneInch = {5504, 3672};

// The (U, S) of the reference units that several bodies share.
constexpr std::array<double, 2> kCalibrationA55 = {2.578125, 1.5390625};
// For the DSLR-A550 and A560. The DSLR-A450 has the same raw size and crop as the A550 but sets
// fIdentityCalibration in place of a pair, so it must not be merged with them. The numbers are
// whole 256ths, 629 and 352, which a double holds exactly.
constexpr std::array<double, 2> kCalibrationA550 = {2.45703125, 1.375};
// Shared by the ILCE-7R and the ILCE-7M3, whose raws are 7392 and 6048 columns wide: the same pair
// does not mean the same sensor, and neither body's sizes can be taken from the other.
constexpr std::array<double, 2> kCalibrationA7R = {2.40625, 1.47265625};
// For the ILCE-7RM2 and DSC-RX1RM2. The ILCE-7RM3 and ILCA-99M2 have the same raw sizes but pairs
// of their own, so size alone does not choose the calibration.
constexpr std::array<double, 2> kCalibrationA7RM2 = {2.30078125, 1.671875};
// Feeds both kA99Family and kRX1Family, so an edit changes the SLT-A99V and NEX-VG900 as well as
// the fixed-lens bodies.
constexpr std::array<double, 2> kCalibrationRX1 = {2.359375, 1.44140625};
// For the DSC-RX10 and its second version. The third and fourth versions store the same raw size
// but are calibrated differently and give their own pairs.
constexpr std::array<double, 2> kCalibrationRX10 = {2.50390625, 1.84375};
// For the DSC-RX100M2 and, through kRX100M3Family, the three versions after it. The first
// DSC-RX100 has its own pair, 2.07421875 and 2.16796875, in which the second number is the larger.
constexpr std::array<double, 2> kCalibrationRX100M2 = {2.6171875, 1.9609375};
/// Of bodies of several sensors, from the NEX-C3 to the ILCE-6000.
constexpr std::array<double, 2> kCalibrationNEXC3 = {2.546875, 1.59375};

// The baseline exposures that the lowest ISO speeds lack.
constexpr SonyLowISO kPulledBelow100 = {.fBelowISO = 100, .fChange = -1};
// A change of -0.65 stops is a factor of 2 to the power -0.65, about 0.64. Bodies that need
// another limit or amount write their own in their row: the DSC-RX100M2 has the same change below
// 160, the DSC-RX100 has -0.75 below 101.
constexpr SonyLowISO kPulledBelow125 = {.fBelowISO = 125, .fChange = -0.65};
// The only entry that sets fEvenWhenUnread; the others leave it at its default. The DSLR-A450,
// A500, A550 and A560 use it, while the DSLR-A580 has no low-ISO change at all. -0.7 stops is a
// factor of about 0.62.
constexpr SonyLowISO kPulledBelow200 = {.fBelowISO = 200, .fChange = -0.7, .fEvenWhenUnread = true};

/// The white of the older bodies' 16-bit and compressed data, and of the bodies with integer blacks.
constexpr uint32_t kFullWhite = 16383;

// The fixed crops of the SLRs: the picture, and the wide picture where the body takes one.
constexpr SonyFixedCrop kA700Crop = {
    .fFull = {4272, 2848, 4, 4}, .fWide = SonyCropBox{4272, 2400, 4, 228}, .fWideHeights = {2400, 2408}};
// A box is width, height, left, top. In the 3880 x 2600 raw the full picture leaves 3 columns on
// the left and 5 on the right, with 4 rows above and below. The wide box is centred in height: 212
// + 2176 + 212 = 2600. Its height is near 3872 x 9 / 16 = 2178, and the second wide height is 8
// rows more.
constexpr SonyFixedCrop kA200Crop = {
    .fFull = {3872, 2592, 3, 4}, .fWide = SonyCropBox{3872, 2176, 3, 212}, .fWideHeights = {2176, 2184}};
// Centred in the 4600 x 3064 raw of the 14-megapixel family: 4 + 4592 + 4 and 4 + 3056 + 4. The
// wide box keeps the left edge and full width and only moves down, 244 + 2576 + 244 = 3064. 4592 x
// 9 / 16 is 2583, which lies between the two wide heights.
constexpr SonyFixedCrop kA290Crop = {
    .fFull = {4592, 3056, 4, 4}, .fWide = SonyCropBox{4592, 2576, 4, 244}, .fWideHeights = {2576, 2584}};
// This crop chooses between a full and a reduced raw, not between picture shapes.
// fReducedRawWidth, 4032, has to equal the width of the fAlternateRawSize in the DSLR-A850 and
// A900 rows. Both boxes start at 12, 8 and fit their raws in height exactly: 8 + 4032 + 8 = 4048
// and 8 + 2656 + 8 = 2672.
constexpr SonyFixedCrop kA900Crop = {
    .fFull = {6048, 4032, 12, 8}, .fReduced = SonyCropBox{3984, 2656, 12, 8}, .fReducedRawWidth = 4032};
// Only the full picture, with no wide box. In the 4288 x 2858 raw it leaves 8 columns on either
// side, 7 rows above and 3 below.
constexpr SonyFixedCrop kA500Crop = {.fFull = {4272, 2848, 8, 7}};
// Also the DSLR-A450's. It has the full box of kA560Crop but no wide one, so the two constants are
// kept apart.
constexpr SonyFixedCrop kA550Crop = {.fFull = {4592, 3056, 8, 8}};
// The wide box is centred in the 3072 rows: 248 + 2576 + 248. Both wide heights are the same
// number here, so only 2576 is listed, whereas the older SLRs list a second height 8 rows larger.
// fWideOnlyWhenRead is set here and in kA580Crop and keeps its default in the other fixed crops.
constexpr SonyFixedCrop kA560Crop = {.fFull = {4592, 3056, 8, 8},
                                     .fWide = SonyCropBox{4592, 2576, 8, 248},
                                     .fWideHeights = {2576, 2576},
                                     .fWideOnlyWhenRead = true};
// Built like kA560Crop for the 4928 x 3280 raw: the full box has 8 on every side and the wide one
// is centred, 260 + 2760 + 260 = 3280. 4912 x 9 / 16 is 2763, and 2760 is the multiple of 8 just
// below it.
constexpr SonyFixedCrop kA580Crop = {.fFull = {4912, 3264, 8, 8},
                                     .fWide = SonyCropBox{4912, 2760, 8, 260},
                                     .fWideHeights = {2760, 2760},
                                     .fWideOnlyWhenRead = true};

// The picture sizes that the crops for the aspect ratio choose between.
constexpr std::array<SonyAspectTier, 2> kNEX6Aspect = {{{0, {{{4912, 3264}, {4912, 2760}}}}}};
// One tier is written, so the second element of the array stays at its defaults. The wide height
// comes from 5456 x 9 / 16 = 3069, taken down to 3064, a multiple of 8.
constexpr std::array<SonyAspectTier, 2> kA58Aspect = {{{0, {{{5456, 3656}, {5456, 3064}}}}}};
// Four shapes of one raw: 3:2, 16:9, 4:3 and square. The sizes are multiples of 8 and so only near
// the exact shapes: 4800 x 9 / 16 is 2700 and becomes 2704, and 3200 x 4 / 3 is about 4267 and
// becomes 4272.
constexpr std::array<SonyAspectTier, 2> kRX0Aspect = {
    {{0, {{{4800, 3200}, {4800, 2704}, {4272, 3200}, {3200, 3200}}}}}};
// The same four shapes for the larger one-inch raw. 5472 x 9 / 16 is 3078 and becomes 3080, while
// the 4:3 width is exact, 3648 x 4 / 3 = 4864. The DSC-RX10M4 does not use this table: its row
// sets kFromFile as the crop rule.
constexpr std::array<SonyAspectTier, 2> kRX100Aspect = {
    {{0, {{{5472, 3648}, {5472, 3080}, {4864, 3648}, {3648, 3648}}}}}};
// Two tiers, one for each raw size of the ILCE-7R, with the narrower first, as in the other tables
// of two tiers. Each tier opens with the width of its pictures, 32 columns less than the raw it
// belongs to: 4832 - 32 = 4800 and 7392 - 32 = 7360.
constexpr std::array<SonyAspectTier, 2> kA7RAspect = {
    {{4800, {{{4800, 3200}, {4800, 2704}}}}, {7360, {{{7360, 4912}, {7360, 4144}}}}}};
// The small tier belongs to kRaw8000Reduced and the large one to kRaw8000, each 48 columns
// narrower than its raw. The wide heights are the nearest multiples of 8: 5168 x 9 / 16 = 2907
// becomes 2912, and 7952 x 9 / 16 = 4473 becomes 4472.
constexpr std::array<SonyAspectTier, 2> kA7RM2Aspect = {
    {{5168, {{{5168, 3448}, {5168, 2912}}}}, {7952, {{{7952, 5304}, {7952, 4472}}}}}};
/// Its crop mode writes the reduced raw of the sensor that it shares with the ILCE-7RM2, whose pictures that mode's
/// are: without them its files of that size would have no crop at all.
constexpr std::array<SonyAspectTier, 2> kRX1RM2Aspect = {
    {{5168, {{{5168, 3448}, {5168, 2912}}}}, {7952, {{{7952, 5304}, {7952, 4472}, {7072, 5304}, {5296, 5296}}}}}};
// The large tier of kA7Aspect alone, since the ILCA-68 row lists no alternate raw size. The second
// element of the array stays at its defaults.
constexpr std::array<SonyAspectTier, 2> kA68Aspect = {{{6000, {{{6000, 4000}, {6000, 3376}}}}}};
// The small tier opens with 3968, the width of kRaw6048Reduced, while its pictures are 3936 wide.
// Bodies without an alternate raw size, such as the ILCE-6000, take the table too, so a change to
// either tier touches APS-C and full-frame bodies alike. 3936 x 9 / 16 = 2214 becomes 2216.
constexpr std::array<SonyAspectTier, 2> kA7Aspect = {
    {{3968, {{{3936, 2624}, {3936, 2216}}}}, {6000, {{{6000, 4000}, {6000, 3376}}}}}};
// The tiers belong to raws of 2816 and 4288 columns, each 48 wider than its pictures. The heights
// are rounded to multiples of 8: 2768 / 1.5 = 1845 becomes 1848, and 4240 x 9 / 16 = 2385 becomes
// 2384.
constexpr std::array<SonyAspectTier, 2> kA7SAspect = {
    {{2768, {{{2768, 1848}, {2768, 1560}}}}, {4240, {{{4240, 2832}, {4240, 2384}}}}}};

/// The last 16 columns of the 6048 are not the picture's.
constexpr std::array<uint32_t, 2> kActiveOf6048 = {6048, 6032};

// The frames of the early and the enciphered files.
constexpr SonyFrame kF828Frame = {.fRaw = {3360, 2460},
                                  .fCrop = {3264, 2448, 11, 6},
                                  .fActive = {0, 5, 2460, 3293},
                                  .fMasked = SonyArea{0, 3293, 2460, 3341}};
// Areas are top, left, bottom, right, with the last two exclusive: the masked strip is columns 9
// to 58 and the active area begins at 59. The crop's 21 and 10 count from the active area; as a
// raw column, 21 would fall inside the masked strip. The picture thus starts at raw column 80 and
// ends before 3152, inside the 3168.
constexpr SonyFrame kV3Frame = {.fRaw = {3168, 2324},
                                .fCrop = {3072, 2304, 21, 10},
                                .fActive = {0, 59, 2324, 3168},
                                .fMasked = SonyArea{0, 9, 2324, 59}};
// The masked strip lies to the right here, columns 3927 to 3967, 41 in all. Columns 3925 and 3926
// belong to neither area, and neither do the last 16, so the gap must not be closed by making the
// edges meet. The crop ends at 16 + 3888 = 3904, within the active 3925.
constexpr SonyFrame kR1Frame = {.fRaw = {3984, 2608},
                                .fCrop = {3888, 2592, 16, 8},
                                .fActive = {0, 0, 2608, 3925},
                                .fMasked = SonyArea{0, 3927, 2608, 3968}};
// The whole raw is active and no masked area is given. The crop leaves 12 columns on the right and
// 12 rows below. The DSLR-A100 row also has a smaller frame, 3880 x 2600, in fMinoltaFrame; the
// two sizes are separate and not interchangeable.
constexpr SonyFrame kA100Frame = {.fRaw = {3888, 2608}, .fCrop = {3872, 2592, 4, 4}, .fActive = {0, 0, 2608, 3888}};
// The size and picture are those of the body's ordinary full raw, with the crop placed at 8, 8: 40
// columns remain on the right and 8 rows below. The ILCE-7RM3 row is the only one that lists two
// frames.
constexpr SonyFrame kA7RM3FourShot = {.fRaw = {8000, 5320}, .fCrop = {7952, 5304, 8, 8}, .fActive = {0, 0, 5320, 8000}};
// The reduced partner of the frame above, with the same margins: 5216 - 8 - 5168 = 40 columns on
// the right and 3464 - 8 - 3448 = 8 rows below. The numbers have to stay equal to kRaw8000Reduced
// and to the small tier of kA7RM2Aspect.
constexpr SonyFrame kA7RM3FourShotReduced = {
    .fRaw = {5216, 3464}, .fCrop = {5168, 3448, 8, 8}, .fActive = {0, 0, 3464, 5216}};

/// A row whose colours also go to a picture that gives its code under another model's name.
zv_sony_body ColourOfCode(zv_sony_body row) {
  // The row comes in by value, so the flag is set on a copy and the shared family constant is
  // untouched. It cannot simply be a field of the family, because members differ: of the
  // 10-megapixel family the DSLR-A200 and A300 have it, the A230 and A330 do not. Rows written out
  // in full set the field directly.
  row.fColourOfCode = true;
  return row;
}

// The fields that the bodies of a family share: the same sensor, calibrated alike, and the same crops.

/// The 10-megapixel SLRs.
constexpr zv_sony_body kA200Family = {.fRawSize = kRaw3880,
                                      .fCalibration = std::array{1.7109375, 1.69921875},
                                      .fCropRule = SonyCropRule::kFixed,
                                      .fFixedCrop = kA200Crop,
                                      .fNoise = SonyNoiseReport::kByMode,
                                      .fWhite = kFullWhite};
/// The 14-megapixel SLRs, whose sensor is 4600 columns wide.
constexpr zv_sony_body kA290Family = {.fRawSize = SonySize{4600, 3064},
                                      .fCalibration = std::array{2.5, 1.6875},
                                      .fCropRule = SonyCropRule::kFixed,
                                      .fFixedCrop = kA290Crop,
                                      .fNoise = SonyNoiseReport::kByMode,
                                      .fWhite = kFullWhite,
                                      .fColumns4600 = true};
/// The first mirrorless bodies.
constexpr zv_sony_body kNEX5Family = {
    .fRawSize = kRaw4608, .fCalibration = std::array{2.19921875, 1.3671875}, .fCropRule = SonyCropRule::kSensor};
/// The 16-megapixel bodies that crop to the maker note's sensor crop.
constexpr zv_sony_body kNEX5NFamily = {.fRawSize = SonySize{4928, 3276},
                                       .fCalibration = kCalibrationNEXC3,
                                       .fCropRule = SonyCropRule::kSensor,
                                       .fWideHeight = 2760};
/// The 16-megapixel bodies that crop for the aspect ratio.
constexpr zv_sony_body kNEX6Family = {
    .fRawSize = SonySize{4928, 3276}, .fCalibration = std::array{2.48046875, 1.53515625}, .fAspect = kNEX6Aspect};
/// The first 24-megapixel APS-C sensor.
constexpr zv_sony_body kA65Family = {.fRawSize = kRaw6048,
                                     .fCalibration = std::array{2.6328125, 1.39453125},
                                     .fCropRule = SonyCropRule::kSensor,
                                     .fWideHeight = 3376};
/// The 20-megapixel APS-C sensor.
constexpr zv_sony_body kA58Family = {
    .fRawSize = SonySize{5504, 3656}, .fCalibration = kCalibrationNEXC3, .fAspect = kA58Aspect};
// No crop rule is named, so fCropRule keeps its default and the picture sizes come from fAspect.
// There is no alternate raw size and no low-ISO change, which is what separates these bodies from
// kA7Family despite the common raw size and aspect table.
constexpr zv_sony_body kA6000Family = {.fRawSize = kRaw6048, .fCalibration = kCalibrationNEXC3, .fAspect = kA7Aspect};
// Differs from kA6000Family in the calibration alone. A field added to one of the two usually has
// to be considered for the other.
constexpr zv_sony_body kA6300Family = {
    .fRawSize = kRaw6048, .fCalibration = std::array{2.703125, 1.73046875}, .fAspect = kA7Aspect};
/// The first 24-megapixel full-frame sensor, whose last columns are not the picture's.
constexpr zv_sony_body kA99Family = {.fRawSize = kRaw6048,
                                     .fAlternateRawSize = kRaw6048Reduced,
                                     .fCalibration = kCalibrationRX1,
                                     .fAspect = kA7Aspect,
                                     .fLowISO = {.fBelowISO = 100, .fChange = -0.65},
                                     .fActiveWidth = kActiveOf6048};
/// The same sensor behind a fixed lens.
constexpr zv_sony_body kRX1Family = {.fRawSize = kRaw6048,
                                     .fCalibration = kCalibrationRX1,
                                     .fAspect = kA7Aspect,
                                     .fLowISO = kPulledBelow100,
                                     .fActiveWidth = kActiveOf6048,
                                     .fFitsLensData = true};
// The raw sizes and aspect table are those of kA99Family, but no fActiveWidth is set, so the
// narrowing of 6048 to 6032 columns is not asked for here. The low-ISO change is also a whole
// stop, not 0.65. Merging the two families would alter both.
constexpr zv_sony_body kA7Family = {.fRawSize = kRaw6048,
                                    .fAlternateRawSize = kRaw6048Reduced,
                                    .fCalibration = std::array{2.37890625, 1.421875},
                                    .fAspect = kA7Aspect,
                                    .fLowISO = kPulledBelow100};
// Has its own raw sizes, so the aspect table has to go with it: kA7SAspect's tiers of 2768 and
// 4240 fit raws of 2816 and 4288 columns, and no other table does.
constexpr zv_sony_body kA7SFamily = {.fRawSize = SonySize{4288, 2848},
                                     .fAlternateRawSize = SonySize{2816, 1872},
                                     .fCalibration = std::array{2.44140625, 1.67578125},
                                     .fAspect = kA7SAspect,
                                     .fLowISO = kPulledBelow100};
/// The one-inch sensor of the RX100 from its third version on.
constexpr zv_sony_body kRX100M3Family = {.fRawSize = kRawOneInch,
                                         .fCalibration = kCalibrationRX100M2,
                                         .fAspect = kRX100Aspect,
                                         .fLowISO = kPulledBelow125,
                                         .fCorrectsDistortion = true};

/// In the order in which the colours are asked, since a code that selects a body's colours is tested beside the
/// body's name: a code can select its body before a later body's name is tried.
const zv_sony_body kBodies[] = {
    {.fCode = kSonyDSCF828,
     .fModel = "DSC-F828",
     .fBody = {.fColour = CameraColour{Adjusted({}, &kF828)}},
     .fFrames = {kF828Frame},
     .fCiphered = true,
     .fColourPlanes = 4},
    {.fCode = kSonyDSCV3,
     .fModel = "DSC-V3",
     .fBody = {.fColour = CameraColour{Adjusted("Tvq 3.1", &kV3), Adjusted("Tvq 2.4", &kV3FirstVersion)}},
     .fFrames = {kV3Frame},
     .fCiphered = true},
    {.fCode = kSonyDSCR1,
     .fModel = "DSC-R1",
     .fBody = {.fColour = CameraColour{Adjusted("Tvq 3.3")}, .fStandIn = kSonyDSCV3},
     .fCalibration = std::array{1.90625, 1.4609375},
     .fFrames = {kR1Frame}},
    {.fCode = kSonyDSLRA100,
     .fModel = "DSLR-A100",
     .fBody = {.fColour = CameraColour{Adjusted("Tvq 3.5", &kA100)},
               .fPitch = kPitchA100,
               .fLensSensor = LensSensor{"23.6 x 15.8", 3880, 2600}},
     .fColourOfCode = true,
     .fIdentityCalibration = true,
     .fFrames = {kA100Frame},
     .fWhiteByDepth = true,
     .fMinoltaFrame = kRaw3880},
    {.fCode = kSonyDSLRA700,
     .fModel = "DSLR-A700",
     .fBody = {.fColour = CameraColour{Adjusted("Tvq 4.2")},
               .fStandIn = kSonyDSLRA100,
               .fPitch = kPitch4272,
               .fLensSensor = LensSensor{"23.5 x 15.6", 4288, 2856}},
     .fRawSize = SonySize{4288, 2856},
     .fCalibration = std::array{2.2578125, 1.41015625},
     .fCropRule = SonyCropRule::kFixed,
     .fFixedCrop = kA700Crop,
     .fNoise = SonyNoiseReport::kAlways,
     .fWhite = kFullWhite},
    ColourOfCode(Member(kA200Family, kSonyDSLRA200, "DSLR-A200",
                        {.fColour = CameraColour{Adjusted("Tvq 4.3")},
                         .fStandIn = kSonyDSLRA100,
                         .fPitch = kPitchA100,
                         .fLensSensor = LensSensor{"23.6 x 15.8", 3878, 2600}})),
    ColourOfCode(Member(kA200Family, kSonyDSLRA300, "DSLR-A300",
                        {.fColour = CameraColour{Derived("Tvq 4.4")},
                         .fStandIn = kSonyDSLRA900,
                         .fPitch = kPitchA100,
                         .fLensSensor = LensSensor{"23.6 x 15.8", 3878, 2600}})),
    ColourOfCode(Member(kA290Family, kSonyDSLRA350, "DSLR-A350",
                        {.fColour = CameraColour{Derived("Tvq 4.4")},
                         .fStandIn = kSonyDSLRA900,
                         .fPitch = kPitch4592,
                         .fLensSensor = LensSensor{"23.6 x 15.8", 4599, 3064}})),
    {.fCode = kSonyDSLRA450,
     .fModel = "DSLR-A450",
     .fBody = {.fColour = CameraColour{Forward(2010)},
               .fStandIn = kSonyDSLRA900,
               .fPitch = kPitch4592,
               .fGreenSplit = SplitRatio(1.01),
               .fLensSensor = LensSensor{"23.4 x 15.6", 4608, 3072}},
     .fColourOfCode = true,
     .fRawSize = kRaw4608,
     .fIdentityCalibration = true,
     .fCropRule = SonyCropRule::kFixed,
     .fFixedCrop = kA550Crop,
     .fLowISO = kPulledBelow200,
     .fNoise = SonyNoiseReport::kByMode},
    {.fCode = kSonyDSLRA500,
     .fModel = "DSLR-A500",
     .fBody = {.fColour = CameraColour{Forward(2009)},
               .fStandIn = kSonyDSLRA900,
               .fPitch = kPitch4272,
               .fGreenSplit = SplitRatio(1.01),
               .fLensSensor = LensSensor{"23.5 x 15.6", 4288, 2858}},
     .fColourOfCode = true,
     .fRawSize = SonySize{4288, 2858},
     .fCalibration = std::array{2.30078125, 1.30859375},
     .fCropRule = SonyCropRule::kFixed,
     .fFixedCrop = kA500Crop,
     .fLowISO = kPulledBelow200,
     .fNoise = SonyNoiseReport::kByMode},
    {.fCode = kSonyDSLRA550,
     .fModel = "DSLR-A550",
     .fBody = {.fColour = CameraColour{Forward(2009)},
               .fStandIn = kSonyDSLRA900,
               .fPitch = kPitch4592,
               .fGreenSplit = SplitRatio(1.01),
               .fLensSensor = LensSensor{"23.4 x 15.6", 4608, 3072}},
     .fColourOfCode = true,
     .fRawSize = kRaw4608,
     .fCalibration = kCalibrationA550,
     .fCropRule = SonyCropRule::kFixed,
     .fFixedCrop = kA550Crop,
     .fLowISO = kPulledBelow200,
     .fNoise = SonyNoiseReport::kByMode},
    {.fCode = kSonyDSLRA560,
     .fModel = "DSLR-A560",
     .fBody = {.fColour = CameraColour{Forward(2010)},
               .fStandIn = kSonyDSLRA900,
               .fPitch = kPitch4592,
               .fGreenSplit = SplitRatio(1.01),
               .fLensSensor = LensSensor{"23.4 x 15.6", 4608, 3072}},
     .fColourOfCode = true,
     .fRawSize = kRaw4608,
     .fCalibration = kCalibrationA550,
     .fCropRule = SonyCropRule::kFixed,
     .fFixedCrop = kA560Crop,
     .fLowISO = kPulledBelow200,
     .fNoise = SonyNoiseReport::kByMode},
    {.fCode = kSonyDSLRA580,
     .fModel = "DSLR-A580",
     .fBody = {.fColour = CameraColour{Forward(2010)},
               .fStandIn = kSonyDSLRA900,
               .fPitch = kPitch4912,
               .fGreenSplit = SplitRatio(1.01),
               .fLensSensor = LensSensor{"23.4 x 15.6", 4928, 3280}},
     .fColourOfCode = true,
     .fRawSize = kRaw4928,
     .fCalibration = kCalibrationA55,
     .fCropRule = SonyCropRule::kFixed,
     .fFixedCrop = kA580Crop},
    {.fCode = kSonyDSLRA850,
     .fModel = "DSLR-A850",
     .fBody = {.fColour = CameraColour{Forward(2009)},
               .fStandIn = kSonyDSLRA900,
               .fPitch = kPitchA900,
               .fGreenSplit = SplitRatio(1.01),
               .fLensSensor = LensSensor{"35.9 x 24.0", 6080, 4048}},
     .fColourOfCode = true,
     .fRawSize = SonySize{6080, 4048},
     .fAlternateRawSize = SonySize{4032, 2672},
     .fCalibration = std::array{2.6875, 1.3203125},
     .fCropRule = SonyCropRule::kFixed,
     .fFixedCrop = kA900Crop,
     .fNoise = SonyNoiseReport::kUnlessOff,
     .fWhite = kFullWhite},
    {.fCode = kSonyDSLRA900,
     .fModel = "DSLR-A900",
     .fBody = {.fColour = CameraColour{Derived("Tvq 4.6", &kA900)},
               .fPitch = kPitchA900,
               .fGreenSplit = SplitRatio(1.01),
               .fLensSensor = LensSensor{"35.9 x 24.0", 6080, 4048}},
     .fColourOfCode = true,
     .fRawSize = SonySize{6080, 4048},
     .fAlternateRawSize = SonySize{4032, 2672},
     .fIdentityCalibration = true,
     .fCropRule = SonyCropRule::kFixed,
     .fFixedCrop = kA900Crop,
     .fNoise = SonyNoiseReport::kUnlessOff,
     .fWhite = kFullWhite},
    Member(kA200Family, kSonyDSLRA230, "DSLR-A230",
           {.fColour = CameraColour{Derived("Matrix")},
            .fStandIn = kSonyDSLRA900,
            .fPitch = kPitchA100,
            .fLensSensor = LensSensor{"23.5 x 15.7", 3878, 2600}}),
    Member(kA200Family, kSonyDSLRA330, "DSLR-A330",
           {.fColour = CameraColour{Derived("Matrix")},
            .fStandIn = kSonyDSLRA900,
            .fPitch = kPitchA100,
            .fGreenSplit = SplitRatio(1.02),
            .fLensSensor = LensSensor{"23.5 x 15.7", 3878, 2600}}),
    Member(kA290Family, kSonyDSLRA380, "DSLR-A380",
           {.fColour = CameraColour{Derived("Matrix")},
            .fStandIn = kSonyDSLRA900,
            .fPitch = kPitch4592,
            .fGreenSplit = SplitRatio(1.02),
            .fLensSensor = LensSensor{"23.6 x 15.8", 4599, 3064}}),
    Member(kA290Family, kSonyDSLRA290, "DSLR-A290",
           {.fColour = CameraColour{Derived("Matrix", nullptr, 2010)},
            .fStandIn = kSonyDSLRA100,
            .fPitch = kPitch4592,
            .fGreenSplit = SplitRatio(1.02),
            .fLensSensor = LensSensor{"23.6 x 15.8", 4599, 3064}}),
    Member(kA290Family, kSonyDSLRA390, "DSLR-A390",
           {.fColour = CameraColour{Derived("Matrix", nullptr, 2010)},
            .fStandIn = kSonyDSLRA900,
            .fPitch = kPitch4592,
            .fGreenSplit = SplitRatio(1.02),
            .fLensSensor = LensSensor{"23.6 x 15.8", 4599, 3064}}),
    ColourOfCode(Member(kNEX5Family, kSonyNEX3, "NEX-3",
                        {.fColour = CameraColour{Forward(2010)},
                         .fStandIn = kSonyNEX7,
                         .fPitch = kPitch4592,
                         .fGreenSplit = SplitRatio(1.3)})),
    ColourOfCode(Member(kNEX5Family, kSonyNEX5, "NEX-5",
                        {.fColour = CameraColour{Forward(2010)},
                         .fStandIn = kSonyNEX7,
                         .fPitch = kPitch4592,
                         .fGreenSplit = SplitRatio(1.3)})),
    {.fCode = kSonySLTA33,
     .fModel = "SLT-A33",
     .fBody = {.fColour = CameraColour{Forward(2010)},
               .fStandIn = kSonyNEX7,
               .fPitch = kPitch4592,
               .fGreenSplit = SplitRatio(1.03)},
     .fColourOfCode = true,
     .fRawSize = kRaw4608,
     .fCalibration = std::array{2.3203125, 1.4609375},
     .fCropRule = SonyCropRule::kSensor},
    {.fCode = kSonySLTA55V,
     .fModel = "SLT-A55V",
     .fBody = {.fColour = CameraColour{Forward(2010)},
               .fStandIn = kSonySLTA65,
               .fPitch = kPitch4912,
               .fGreenSplit = SplitRatio(1.03)},
     .fColourOfCode = true,
     .fRawSize = kRaw4928,
     .fCalibration = kCalibrationA55,
     .fCropRule = SonyCropRule::kSensor,
     .fWideHeight = 2760},
    {.fCode = kSonySLTA35,
     .fModel = "SLT-A35",
     .fBody = {.fColour = CameraColour{Forward(2011)},
               .fStandIn = kSonyNEX7,
               .fPitch = kPitch4912,
               .fGreenSplit = SplitRatio(1.03)},
     .fColourOfCode = true,
     .fRawSize = kRaw4928,
     .fCalibration = std::array{2.66015625, 1.53515625},
     .fCropRule = SonyCropRule::kSensor,
     .fWideHeight = 2760},
    ColourOfCode(Member(kNEX5NFamily, kSonySLTA37, "SLT-A37",
                        {.fColour = CameraColour{Forward(2012)},
                         .fStandIn = kSonyNEX7,
                         .fPitch = kPitch4912,
                         .fGreenSplit = SplitRatio(1.3)})),
    ColourOfCode(Member(kA65Family, kSonySLTA65, "SLT-A65",
                        {.fColour = CameraColour{Forward(2011, &kA65)},
                         .fPitch = kPitch6000,
                         .fGreenSplit = SplitRatio(1.16),
                         .fHotPixels = HotPixelKind::kPairs})),
    [] {
      // Member gives the row the family's fields and ColourOfCode adds the flag. A lambda called
      // on the spot lets one more field be changed and still yields a single element, so the
      // SLT-A77 keeps its place between the SLT-A65 and the NEX-7, and that order matters for the
      // colours.
      zv_sony_body row = ColourOfCode(Member(kA65Family, kSonySLTA77, "SLT-A77",
                                             {.fColour = CameraColour{Forward(2011, &kA65)},
                                              .fPitch = kPitch6000,
                                              .fGreenSplit = SplitRatio(1.16),
                                              .fHotPixels = HotPixelKind::kPairs}));
      // The SLT-A65 and NEX-7 come from the same family without this change, so it is set on the
      // row and not in kA65Family. The 2.0 keeps the division in floating point: -2 / 3 in
      // integers would be 0, and the change would vanish. The value is about -0.667 stops, a
      // factor of 0.63.
      row.fLowISO = {.fBelowISO = 100, .fChange = -2.0 / 3};
      return row;
    }(),
    ColourOfCode(
        Member(kA65Family, kSonyNEX7, "NEX-7",
               {.fColour = CameraColour{Forward(2011, &kA65)}, .fPitch = kPitch6000, .fGreenSplit = SplitRatio(1.3)})),
    {.fCode = kSonyDSCRX0,
     .fModel = "DSC-RX0",
     .fBody = {.fColour = CameraColour{Forward(2017)},
               .fStandIn = kSonySLTA77,
               .fPitch = kPitchRX0,
               .fGreenSplit = SplitRatio(1.09)},
     .fRawSize = SonySize{4832, 3224},
     .fCalibration = std::array{2.09375, 1.828125},
     .fAspect = kRX0Aspect,
     .fLowISO = kPulledBelow125,
     .fCorrectsDistortion = true},
    ColourOfCode(Member(kA99Family, kSonySLTA99V, "SLT-A99V",
                        {.fColour = CameraColour{Forward(2012)},
                         .fStandIn = kSonySLTA77,
                         .fPitch = kPitchRX1,
                         .fGreenSplit = SplitRatio(1.08)})),
    Member(kA99Family, kSonyNEXVG900, "NEX-VG900",
           {.fColour = CameraColour{Forward(2012)},
            .fStandIn = kSonyNEX7,
            .fPitch = kPitchRX1,
            .fGreenSplit = SplitRatio(1.08)}),
    Member(kRX1Family, kSonyDSCRX1, "DSC-RX1",
           {.fColour = CameraColour{Forward(2012)},
            .fStandIn = kSonySLTA77,
            .fPitch = kPitchRX1,
            .fGreenSplit = SplitRatio(1.09)}),
    // No code selects the colours of a body from here on.
    {.fCode = kSonyILCA68,
     .fModel = "ILCA-68",
     .fBody = {.fColour = CameraColour{Forward(2015)},
               .fStandIn = kSonyDSLRA900,
               .fPitch = kPitch6000,
               .fGreenSplit = SplitRatio(1.2)},
     .fRawSize = SonySize{6048, 4016},
     .fCalibration = std::array{2.63671875, 1.6171875},
     .fAspect = kA68Aspect},
    {.fCode = kSonyILCA77M2,
     .fModel = "ILCA-77M2",
     .fBody = {.fColour = CameraColour{Forward(2014)},
               .fStandIn = kSonyDSLRA900,
               .fPitch = kPitch6000,
               .fGreenSplit = SplitRatio(1.1)},
     .fRawSize = kRaw6048,
     .fCalibration = std::array{2.73828125, 1.64453125},
     .fAspect = kA7Aspect},
    {.fCode = kSonyILCA99M2,
     .fModel = "ILCA-99M2",
     .fBody = {.fColour = CameraColour{Forward(2016)},
               .fStandIn = kSonyDSLRA900,
               .fPitch = kPitchA7RM2,
               .fGreenSplit = SplitRatio(1.13),
               .fHotPixels = HotPixelKind::kLongExposures},
     .fRawSize = kRaw8000,
     .fAlternateRawSize = kRaw8000Reduced,
     .fCalibration = std::array{2.44140625, 1.57421875},
     .fAspect = kA7RM2Aspect,
     .fLowISO = kPulledBelow100},
    Member(kA58Family, kSonyILCE3000, "ILCE-3000",
           {.fColour = CameraColour{Forward(2013)},
            .fStandIn = kSonyDSLRA900,
            .fPitch = kPitch5456,
            .fGreenSplit = SplitRatio(1.3)}),
    Member(kA58Family, kSonyILCE5000, "ILCE-5000",
           {.fColour = CameraColour{Forward(2014)},
            .fStandIn = kSonyDSLRA900,
            .fPitch = kPitch5456,
            .fGreenSplit = SplitRatio(1.3)}),
    Member(kA6000Family, kSonyILCE5100, "ILCE-5100",
           {.fColour = CameraColour{Forward(2014)},
            .fStandIn = kSonyDSLRA900,
            .fPitch = kPitch6000,
            .fGreenSplit = SplitRatio(1.3)}),
    Member(kA6000Family, kSonyILCE6000, "ILCE-6000",
           {.fColour = CameraColour{Forward(2014)},
            .fStandIn = kSonyDSLRA900,
            .fPitch = kPitch6000,
            .fGreenSplit = SplitRatio(1.3)}),
    Member(kA6300Family, kSonyILCE6300, "ILCE-6300",
           {.fColour = CameraColour{Forward(2016)},
            .fStandIn = kSonyDSLRA900,
            .fPitch = kPitch6000,
            .fGreenSplit = SplitRatio(1.06)}),
    Member(kA6300Family, kSonyILCE6500, "ILCE-6500",
           {.fColour = CameraColour{Forward(2016)},
            .fStandIn = kSonyDSLRA900,
            .fPitch = kPitch6000,
            .fGreenSplit = SplitRatio(1.06)}),
    Member(kA7Family, kSonyILCE7, "ILCE-7",
           {.fColour = CameraColour{Forward(2013)},
            .fStandIn = kSonyDSLRA900,
            .fPitch = kPitchA7,
            .fGreenSplit = SplitRatio(1.21)}),
    Member(kA7Family, kSonyILCE7M2, "ILCE-7M2",
           {.fColour = CameraColour{Forward(2013)},
            .fStandIn = kSonyDSLRA900,
            .fPitch = kPitchA7,
            .fGreenSplit = SplitRatio(1.21)}),
    {.fCode = kSonyILCE7M3,
     .fModel = "ILCE-7M3",
     .fBody = {.fColour = CameraColour{Forward(2018)},
               .fStandIn = kSonyNEX7,
               .fPitch = kPitchRX1,
               .fGreenSplit = SplitRatio(1.02)},
     .fRawSize = kRaw6048,
     .fAlternateRawSize = kRaw6048Reduced,
     .fCalibration = kCalibrationA7R,
     .fAspect = kA7Aspect,
     .fLowISO = kPulledBelow100},
    {.fCode = kSonyILCE7R,
     .fModel = "ILCE-7R",
     .fBody = {.fColour = CameraColour{Forward(2013)},
               .fStandIn = kSonyNEX7,
               .fPitch = kPitchA7R,
               .fGreenSplit = SplitRatio(1.13)},
     .fRawSize = SonySize{7392, 4920},
     .fAlternateRawSize = SonySize{4832, 3224},
     .fCalibration = kCalibrationA7R,
     .fAspect = kA7RAspect,
     .fLowISO = kPulledBelow100},
    {.fCode = kSonyILCE7RM2,
     .fModel = "ILCE-7RM2",
     .fBody = {.fColour = CameraColour{Forward(2015)},
               .fStandIn = kSonyNEX7,
               .fPitch = kPitchA7RM2,
               .fGreenSplit = SplitRatio(1.13),
               .fHotPixels = HotPixelKind::kLongExposures},
     .fRawSize = kRaw8000,
     .fAlternateRawSize = kRaw8000Reduced,
     .fCalibration = kCalibrationA7RM2,
     .fAspect = kA7RM2Aspect,
     .fLowISO = kPulledBelow100},
    {.fCode = kSonyILCE7RM3,
     .fModel = "ILCE-7RM3",
     .fBody = {.fColour = CameraColour{Forward(2017)},
               .fStandIn = kSonyNEX7,
               .fPitch = kPitchA7RM2,
               .fGreenSplit = SplitRatio(1.13)},
     .fRawSize = kRaw8000,
     .fAlternateRawSize = kRaw8000Reduced,
     .fCalibration = std::array{2.40625, 1.609375},
     .fAspect = kA7RM2Aspect,
     .fExposureFromNote = true,
     .fIntegerBlacks = true,
     .fFrames = {kA7RM3FourShot, kA7RM3FourShotReduced},
     .fFourShot = true},
    Member(kA7SFamily, kSonyILCE7S, "ILCE-7S",
           {.fColour = CameraColour{Forward(2014)},
            .fStandIn = kSonyNEX7,
            .fPitch = kPitchA7S,
            .fGreenSplit = SplitRatio(1.04)}),
    Member(kA7SFamily, kSonyILCE7SM2, "ILCE-7SM2",
           {.fColour = CameraColour{Forward(2014)},
            .fStandIn = kSonyNEX7,
            .fPitch = kPitchA7S,
            .fGreenSplit = SplitRatio(1.04)}),
    {.fCode = kSonyILCE9,
     .fModel = "ILCE-9",
     .fBody = {.fColour = CameraColour{Forward(2017)},
               .fStandIn = kSonyNEX7,
               .fPitch = kPitchA9,
               .fGreenSplit = SplitRatio(1.22),
               .fHotPixels = HotPixelKind::kLongExposures},
     .fRawSize = kRaw6048,
     .fAlternateRawSize = kRaw6048Reduced,
     .fCalibration = std::array{2.40234375, 1.5703125},
     .fCropRule = SonyCropRule::kFromFile,
     .fExposureFromNote = true,
     .fWhite = kFullWhite,
     .fIntegerBlacks = true},
    Member(kA58Family, kSonyILCEQX1, "ILCE-QX1",
           {.fColour = CameraColour{Forward(2014)},
            .fStandIn = kSonyNEX7,
            .fPitch = kPitch5456,
            .fGreenSplit = SplitRatio(1.3)}),
    Member(kNEX6Family, kSonyNEX3N, "NEX-3N",
           {.fColour = CameraColour{Forward(2013)},
            .fStandIn = kSonyNEX7,
            .fPitch = kPitch4912,
            .fGreenSplit = SplitRatio(1.3)}),
    {.fCode = kSonyNEXC3,
     .fModel = "NEX-C3",
     .fBody = {.fColour = CameraColour{Forward(2011)},
               .fStandIn = kSonyNEX7,
               .fPitch = kPitch4912,
               .fGreenSplit = SplitRatio(1.3)},
     .fRawSize = kRaw4928,
     .fCalibration = kCalibrationNEXC3,
     .fCropRule = SonyCropRule::kSensor,
     .fWideHeight = 2760},
    Member(kNEX5NFamily, kSonyNEXF3, "NEX-F3",
           {.fColour = CameraColour{Forward(2012)},
            .fStandIn = kSonyNEX7,
            .fPitch = kPitch4912,
            .fGreenSplit = SplitRatio(1.3)}),
    Member(kNEX5NFamily, kSonyNEX5N, "NEX-5N",
           {.fColour = CameraColour{Forward(2011)},
            .fStandIn = kSonyNEX7,
            .fPitch = kPitch4912,
            .fGreenSplit = SplitRatio(1.3)}),
    Member(kNEX6Family, kSonyNEX5R, "NEX-5R",
           {.fColour = CameraColour{Forward(2012)},
            .fStandIn = kSonyNEX7,
            .fPitch = kPitch4912,
            .fGreenSplit = SplitRatio(1.3)}),
    Member(kNEX6Family, kSonyNEX5T, "NEX-5T",
           {.fColour = CameraColour{Forward(2012)},
            .fStandIn = kSonyNEX7,
            .fPitch = kPitch4912,
            .fGreenSplit = SplitRatio(1.3)}),
    Member(kNEX6Family, kSonyNEX6, "NEX-6",
           {.fColour = CameraColour{Forward(2012)},
            .fStandIn = kSonyNEX7,
            .fPitch = kPitch4912,
            .fGreenSplit = SplitRatio(1.3)}),
    Member(kNEX5NFamily, kSonyNEXVG20, "NEX-VG20",
           {.fColour = CameraColour{Forward(2012)},
            .fStandIn = kSonyNEX7,
            .fPitch = kPitch4912,
            .fGreenSplit = SplitRatio(1.3)}),
    Member(kNEX6Family, kSonyNEXVG30, "NEX-VG30",
           {.fColour = CameraColour{Forward(2012)},
            .fStandIn = kSonyNEX7,
            .fPitch = kPitch4912,
            .fGreenSplit = SplitRatio(1.3)}),
    Member(kNEX5NFamily, kSonySLTA57, "SLT-A57",
           {.fColour = CameraColour{Forward(2012)},
            .fStandIn = kSonySLTA65,
            .fPitch = kPitch4912,
            .fGreenSplit = SplitRatio(1.3)}),
    Member(kA58Family, kSonySLTA58, "SLT-A58",
           {.fColour = CameraColour{Forward(2013)},
            .fStandIn = kSonySLTA65,
            .fPitch = kPitch5456,
            .fGreenSplit = SplitRatio(1.3)}),
    Member(kRX1Family, kSonyDSCRX1R, "DSC-RX1R",
           {.fColour = CameraColour{Forward(2013)},
            .fStandIn = kSonySLTA77,
            .fPitch = kPitchRX1,
            .fGreenSplit = SplitRatio(1.09)}),
    {.fCode = kSonyDSCRX1RM2,
     .fModel = "DSC-RX1RM2",
     .fBody = {.fColour = CameraColour{Forward(2015)},
               .fStandIn = kSonySLTA77,
               .fPitch = kPitchA7RM2,
               .fGreenSplit = SplitRatio(1.13),
               .fHotPixels = HotPixelKind::kLongExposures},
     .fRawSize = kRaw8000,
     .fAlternateRawSize = kRaw8000Reduced,
     .fCalibration = kCalibrationA7RM2,
     .fAspect = kRX1RM2Aspect,
     .fLowISO = kPulledBelow100},
    {.fCode = kSonyDSCRX10,
     .fModel = "DSC-RX10",
     .fBody = {.fColour = CameraColour{Forward(2013)},
               .fStandIn = kSonySLTA77,
               .fPitch = kPitchRX100,
               .fGreenSplit = SplitRatio(1.05)},
     .fRawSize = kRawOneInch,
     .fCalibration = kCalibrationRX10,
     .fAspect = kRX100Aspect,
     .fLowISO = kPulledBelow125,
     .fCorrectsDistortion = true},
    {.fCode = kSonyDSCRX10M2,
     .fModel = "DSC-RX10M2",
     .fBody = {.fColour = CameraColour{Forward(2015)},
               .fStandIn = kSonySLTA77,
               .fPitch = kPitchRX100,
               .fGreenSplit = SplitRatio(1.05)},
     .fRawSize = kRawOneInch,
     .fCalibration = kCalibrationRX10,
     .fAspect = kRX100Aspect,
     .fCorrectsDistortion = true},
    {.fCode = kSonyDSCRX10M3,
     .fModel = "DSC-RX10M3",
     .fBody = {.fColour = CameraColour{Forward(2016)}, .fStandIn = kSonySLTA77, .fGreenSplit = SplitRatio(1.05)},
     .fRawSize = kRawOneInch,
     .fCalibration = std::array{2.4765625, 1.8828125},
     .fAspect = kRX100Aspect,
     .fLowISO = {.fBelowISO = 100, .fChange = -0.65},
     .fCorrectsDistortion = true},
    {.fCode = kSonyDSCRX10M4,
     .fModel = "DSC-RX10M4",
     .fBody = {.fColour = CameraColour{Forward(2017)},
               .fStandIn = kSonySLTA77,
               .fPitch = kPitchRX100,
               .fGreenSplit = SplitRatio(1.07)},
     .fRawSize = kRawOneInch,
     .fCalibration = std::array{2.23828125, 1.890625},
     .fCropRule = SonyCropRule::kFromFile,
     .fExposureFromNote = true,
     .fWhite = kFullWhite,
     .fIntegerBlacks = true,
     .fCorrectsDistortion = true},
    {.fCode = kSonyDSCRX100,
     .fModel = "DSC-RX100",
     .fBody = {.fColour = CameraColour{Forward(2012)},
               .fStandIn = kSonySLTA77,
               .fPitch = kPitchRX100,
               .fGreenSplit = SplitRatio(1.3)},
     .fRawSize = kRawOneInch,
     .fCalibration = std::array{2.07421875, 2.16796875},
     .fAspect = kRX100Aspect,
     .fLowISO = {.fBelowISO = 101, .fChange = -0.75},
     .fCorrectsDistortion = true},
    {.fCode = kSonyDSCRX100M2,
     .fModel = "DSC-RX100M2",
     .fBody = {.fColour = CameraColour{Forward(2013)},
               .fStandIn = kSonySLTA77,
               .fPitch = kPitchRX100,
               .fGreenSplit = SplitRatio(1.05)},
     .fRawSize = kRawOneInch,
     .fCalibration = kCalibrationRX100M2,
     .fAspect = kRX100Aspect,
     .fLowISO = {.fBelowISO = 160, .fChange = -0.65},
     .fCorrectsDistortion = true},
    Member(kRX100M3Family, kSonyDSCRX100M3, "DSC-RX100M3",
           {.fColour = CameraColour{Forward(2013)},
            .fStandIn = kSonySLTA77,
            .fPitch = kPitchRX100,
            .fGreenSplit = SplitRatio(1.05)}),
    Member(kRX100M3Family, kSonyDSCRX100M4, "DSC-RX100M4",
           {.fColour = CameraColour{Forward(2015)},
            .fStandIn = kSonySLTA77,
            .fPitch = kPitchRX100,
            .fGreenSplit = SplitRatio(1.05)}),
    Member(kRX100M3Family, kSonyDSCRX100M5, "DSC-RX100M5",
           {.fColour = CameraColour{Forward(2016)},
            .fStandIn = kSonySLTA77,
            .fPitch = kPitchRX100,
            .fGreenSplit = SplitRatio(1.05)}),
};

/// A model id of Sony's maker notes and the body that writes it.
struct SonyModelId {
  // No entry of kModelIds has the id 0, so this default cannot match one, and asking for 0 gives
  // kNoCameraCode.
  uint32_t fId = 0;
  // Several ids may carry the same code, but an id may appear only once, since the lookup stops at
  // the first match.
  uint32_t fCode = kNoCameraCode;
};

/// The model id that each body writes in its maker note (0xB001); the DSC-F828 and DSC-V3, which have none here, are
/// known by their names. The DSLR-A380 and A390 write one id, 263, and the ILCE-3000 shares 302 with the ILCE-3500,
/// which is none of ours: their names tell them apart, and those ids are not here. The DSLR-A900 and A850 write a
/// second id when they shoot in their APS-C mode.
constexpr SonyModelId kModelIds[] = {
    {2, kSonyDSCR1},       {256, kSonyDSLRA100},  {257, kSonyDSLRA900},  {258, kSonyDSLRA700},   {259, kSonyDSLRA200},
    {260, kSonyDSLRA350},  {261, kSonyDSLRA300},  {262, kSonyDSLRA900},  {264, kSonyDSLRA330},   {265, kSonyDSLRA230},
    {266, kSonyDSLRA290},  {269, kSonyDSLRA850},  {270, kSonyDSLRA850},  {273, kSonyDSLRA550},   {274, kSonyDSLRA500},
    {275, kSonyDSLRA450},  {278, kSonyNEX5},      {279, kSonyNEX3},      {280, kSonySLTA33},     {281, kSonySLTA55V},
    {282, kSonyDSLRA560},  {283, kSonyDSLRA580},  {284, kSonyNEXC3},     {285, kSonySLTA35},     {286, kSonySLTA65},
    {287, kSonySLTA77},    {288, kSonyNEX5N},     {289, kSonyNEX7},      {290, kSonyNEXVG20},    {291, kSonySLTA37},
    {292, kSonySLTA57},    {293, kSonyNEXF3},     {294, kSonySLTA99V},   {295, kSonyNEX6},       {296, kSonyNEX5R},
    {297, kSonyDSCRX100},  {298, kSonyDSCRX1},    {299, kSonyNEXVG900},  {300, kSonyNEXVG30},    {303, kSonySLTA58},
    {305, kSonyNEX3N},     {306, kSonyILCE7},     {307, kSonyNEX5T},     {308, kSonyDSCRX100M2}, {309, kSonyDSCRX10},
    {310, kSonyDSCRX1R},   {311, kSonyILCE7R},    {312, kSonyILCE6000},  {313, kSonyILCE5000},   {317, kSonyDSCRX100M3},
    {318, kSonyILCE7S},    {319, kSonyILCA77M2},  {339, kSonyILCE5100},  {340, kSonyILCE7M2},    {341, kSonyDSCRX100M4},
    {342, kSonyDSCRX10M2}, {344, kSonyDSCRX1RM2}, {346, kSonyILCEQX1},   {347, kSonyILCE7RM2},   {350, kSonyILCE7SM2},
    {353, kSonyILCA68},    {354, kSonyILCA99M2},  {355, kSonyDSCRX10M3}, {356, kSonyDSCRX100M5}, {357, kSonyILCE6300},
    {358, kSonyILCE9},     {360, kSonyILCE6500},  {362, kSonyILCE7RM3},  {363, kSonyILCE7M3},    {364, kSonyDSCRX0},
    {365, kSonyDSCRX10M4},
};

}  // namespace

// Gives the row with this code, or null when the table has none, so callers have to test the
// result. The pointer leads into kBodies itself, is not the caller's to free, and stays valid for
// the whole run. Since ColourOfCode is not constexpr, kBodies may be filled at start-up; call this
// once static initialisation is over, not from another file's initialisers.
const zv_sony_body* FindSonyBody(uint32_t code) {
  // A plain scan, because the rows are ordered by how the colours are asked and not by code; a
  // binary search would need a different order. The projection compares the code alone, and the
  // first match wins, so a code must not be given to two rows.
  const auto* body = std::ranges::find(kBodies, code, &zv_sony_body::fCode);
  // The end of the array is not a row, so it has to be turned into null before it leaves this
  // function.
  return body == std::end(kBodies) ? nullptr : body;
}

// Finds the row that carries the Minolta frame by looking for the field, not for a camera code, so
// the frame could move to another row without a change here. At present the DSLR-A100 alone sets
// it.
const zv_sony_body& SonyMinoltaFrameBody() {
  // The search runs on the first call and the reference is kept for later ones; the language makes
  // that first initialisation safe between threads. The result is dereferenced without a
  // comparison with the end, so at least one row of kBodies has to keep fMinoltaFrame. If a second
  // row set it, the earlier one in the table would be taken.
  static const zv_sony_body& body =
      *std::ranges::find_if(kBodies, [](const zv_sony_body& row) { return row.fMinoltaFrame.has_value(); });
  return body;
}

// A view of the table, not a copy: the rows come in the order in which the colours are asked, and
// the length follows the array when rows are added. Callers that go through it for the colours
// depend on that order and should not sort a copy by code or name first.
std::span<const zv_sony_body> SonyBodies() { return kBodies; }

// Turns a maker note's model id into a camera code, which can then be given to FindSonyBody. Two
// ids may lead to one body: 257 and 262 both give the DSLR-A900, 269 and 270 the DSLR-A850. For
// 263 and 302 the answer is kNoCameraCode, which means the name has to decide, not that the body
// is unknown.
uint32_t SonyCodeOfModelId(uint32_t id) {
  // The ids in the table are distinct, so their order does not affect the answer; they are kept
  // ascending for the reader. A new id that two bodies write should be left out, as 263 is,
  // because the first entry would otherwise claim the other body's files.
  const auto* row = std::ranges::find(kModelIds, id, &SonyModelId::fId);
  // An unlisted id is an ordinary result and not an error. No row of kBodies is given
  // kNoCameraCode, so passing it on to FindSonyBody leads to null.
  return row == std::end(kModelIds) ? kNoCameraCode : row->fCode;
}
