// Nikon's bodies, one row each, by camera code.

#include "raw/camera_data/nikon_bodies.h"

#include <algorithm>

#include "raw/camera_data/camera_codes.h"

namespace {

using namespace camera;

// The colours that the tables have measured.

constexpr ColourValues kCoolpix5700 = {
    .fA = {-0.4549, 1.1364, 0.3663, 0.8083, -0.1950, 0.4505, -0.4095, 0.9854, 0.7550, 0.2807, 0.8012, 0.1288},
    .fD65 = {-0.6503, 1.3904, 0.2869, 0.6708, -0.0137, 0.3813, -0.6020, 1.2140, 0.7004, 0.0943, 1.0936, 0.0255},
    .fPlanes = 4};

constexpr ColourValues kD1X = {.fA = {0.8624, -0.3160, -0.0363, -0.6611, 1.4577, 0.2179, -0.1157, 0.1721, 0.8981},
                               .fD65 = {0.7620, -0.2173, -0.0966, -0.7604, 1.5843, 0.1805, -0.2356, 0.2811, 0.8439}};

constexpr ColourValues kD2H = {.fA = {0.6509, -0.1742, -0.0311, -0.5653, 1.3525, 0.2335, -0.1408, 0.2491, 0.7568},
                               .fD65 = {0.5746, -0.0927, -0.0626, -0.6554, 1.4681, 0.1987, -0.2655, 0.3692, 0.6975}};

/// Also that of the D5000.
constexpr ColourValues kD90 = {.fA = {0.8347, -0.2493, 0.0132, -0.5685, 1.2984, 0.3028, -0.0990, 0.1624, 0.8223},
                               .fD65 = {0.7305, -0.1401, -0.0517, -0.7064, 1.4708, 0.2550, -0.2132, 0.2599, 0.7986}};

// The one set here with forward matrices. Each of their rows sums to a coordinate of the D50
// white, which keeps a neutral neutral: in fForwardA, 0.6641 + 0.1812 + 0.1190 = 0.9643, then
// 1.0001 and 0.8251. fForwardD65 gives 0.9643, 1.0000 and 0.8251. Changing a single figure without
// balancing its row would tint greys.
constexpr ColourValues kD850 = {
    .fA = {1.1284, -0.4911, -0.0608, -0.6062, 1.4228, 0.1960, -0.0877, 0.1605, 0.8117},
    .fD65 = {1.0405, -0.3755, -0.1270, -0.5461, 1.3787, 0.1793, -0.1040, 0.2015, 0.6785},
    .fForwardA = {0.6641, 0.1812, 0.1190, 0.2767, 0.7522, -0.0288, 0.0585, -0.3189, 1.0855},
    .fForwardD65 = {0.5620, 0.3525, 0.0498, 0.2220, 0.9201, -0.1421, 0.0129, -0.1576, 0.9698}};

/// The one row whose red hue moves by 20.
constexpr ColourRecipe kD2HRecipe = {
    .fShape = ColourShape::kAdjusted, .fValues = &kD2H, .fAdjustment = {.fRedHue = 20, .fRedSaturation = -10}};

// The pitches of the sensors that several bodies share: DX and FX are the SLRs', CX the Nikon 1's.

const SensorPitch kPitchDX6000 = {.fMicrometers = Diagonal(23.5, 15.6, 6000, 4000)};
// Millimetres come first, then pixels: 23.5 mm over 5568 columns and 15.7 mm over 3712 rows both
// give about 4.2 micrometres. The pixel counts are those of the cropped picture, not of the wider
// raw data. Used by the D500 and D7500.
const SensorPitch kPitchDX5568 = {.fMicrometers = Diagonal(23.5, 15.7, 5568, 3712)};
// About 7.3 micrometres: 36 mm over 4928 columns. The D4 and Df use it; the D4S gives a sensor
// width and a fewest column count instead.
const SensorPitch kPitchFX4928 = {.fMicrometers = Diagonal(36, 23.9, 4928, 3280)};
// About 5.97 micrometres, for the D600, D610 and D750; 6016 is their crop's width, though the
// D600's raw data is given as 6034 wide.
const SensorPitch kPitchFX6016 = {.fMicrometers = Diagonal(35.9, 24, 6016, 4016)};
// About 4.88 micrometres, for both D800 bodies and both D810 bodies, whose largest crops are all
// 7360 by 4912.
const SensorPitch kPitchFX7360 = {.fMicrometers = Diagonal(35.9, 24, 7360, 4912)};
// About 3.4 micrometres, for the 1 J2 and 1 S1. The 1 J1 and 1 V1 have the same picture size but
// carry only a LensSensor.
const SensorPitch kPitchCX3872 = {.fMicrometers = Diagonal(13.2, 8.8, 3872, 2592)};
// About 2.86 micrometres on either axis: 13.2 mm over 4608 and 8.8 mm over 3072. The 1 S2 is 4592
// wide and so computes its own.
const SensorPitch kPitchCX4608 = {.fMicrometers = Diagonal(13.2, 8.8, 4608, 3072)};
// About 2.52 micrometres, for the 1 J4 and 1 V3.
const SensorPitch kPitchCX5232 = {.fMicrometers = Diagonal(13.2, 8.8, 5232, 3488)};
// About 2.37 micrometres, for the 1 J5 and the DL18-50, which also share k1J5Sizes.
const SensorPitch kPitchCX5568 = {.fMicrometers = Diagonal(13.2, 8.8, 5568, 3712)};
// 7.44 mm over 4000 and 5.58 mm over 3000 both give 1.86 micrometres. The P330, P340, P7700 and
// P7800 share it.
const SensorPitch kPitchCoolpix4000 = {.fMicrometers = Diagonal(7.44, 5.58, 4000, 3000)};

// The sizes that the raw data come in, and where the picture lies in each.

using Kind = NikonCropKind;

// The offset counts raw pixels from the top left corner. At(8, 2, 2560, 1920) covers columns 8 to
// 2567 and rows 2 to 1921, so left + width and top + height must stay within the raw size.
constexpr NikonCrop At(uint32_t left, uint32_t top, uint32_t width, uint32_t height) {
  return {Kind::kOrigin, left, top, width, height};
}
// The zero offsets are placeholders, since the position depends on the raw size: centring 5568
// columns in 5584 leaves 8 on either side.
constexpr NikonCrop Centred(uint32_t width, uint32_t height) { return {Kind::kCentred, 0, 0, width, height}; }
// This and the crops below it carry a kind alone; their four numbers stay at the defaults. The D4S
// uses this one as the last choice of each band, for heights below those it lists.
constexpr NikonCrop kInset{Kind::kCentredInset};
// Chosen through Resampled(), in the tables of the D5, D500 and D850.
constexpr NikonCrop kResample{Kind::kResample};
// The D600 and D750 end on this instead of kReject, so a width below their bands is still
// accepted.
constexpr NikonCrop kUnchanged{Kind::kUnchanged};
// The closing entry of the D500 and D850, where the other long tables have kNone or kUnchanged.
constexpr NikonCrop kCentreCurrent{Kind::kCentreCurrent};
// Also the default of Wide()'s second and third choices, so it has to be defined before that
// function.
constexpr NikonCrop kReject{Kind::kReject};

// Both minimums are 0, so the band takes any raw size and serves as the sole entry of a body's
// table; a band placed after it could not be reached. The trailing figures are a raw width, a raw
// height and a trim, left at 0 when the body states none. Where a trim is given and the body has a
// LensSensor, width less trim is that sensor's column count: 2488 - 6 = 2482 for the D2H.
constexpr NikonBand Any(NikonCrop crop, uint32_t width = 0, uint32_t height = 0, uint32_t trim = 0) {
  return {0, {{0, crop}}, width, height, trim};
}
// Each choice pairs a minimum height with a crop, so choices go from tallest to shortest, as bands
// go from widest to narrowest. In the D5's first band, 3728 rows or more take the first crop, 3144
// to 3727 the second, and fewer fall to the default and are rejected. A first choice with a
// minimum of 0 leaves the others unreachable. The raw size and trim keep their defaults, so a band
// that states them is written out in braces.
constexpr NikonBand Wide(uint32_t minWidth, NikonChoice a, NikonChoice b = {0, kReject}, NikonChoice c = {0, kReject}) {
  return {minWidth, {a, b, c}};
}
// Has a single choice, so a raw that is wide enough but shorter than minHeight meets the default
// kReject.
constexpr NikonBand Resampled(uint32_t minWidth, uint32_t minHeight) { return Wide(minWidth, {minHeight, kResample}); }
// Takes whatever size is left and rejects it. It must stand last, because its minimums of 0 would
// hide any band after it.
constexpr NikonBand kNone = Wide(0, {0, kReject});

// Of 2576 columns, 8 are left out on each side, since 8 + 2560 + 8 = 2576; of 1924 rows, 2 above
// and 2 below. The Coolpix 5000 and 5700 share it.
constexpr NikonBand kCoolpixE5000Sizes[] = {Any(At(8, 2, 2560, 1920), 2576, 1924)};
// Leaves 8 columns on each side of 2608, but 2 rows above and 4 below in 1950.
constexpr NikonBand kCoolpixE5400Sizes[] = {Any(At(8, 2, 2592, 1944), 2608, 1950)};
// The margins are uneven: 5 columns on the left and 11 on the right of 3280, 1 row above and 5
// below in 2454. Centring would shift the picture.
constexpr NikonBand kCoolpixE8400Sizes[] = {Any(At(5, 1, 3264, 2448), 3280, 2454)};
// States no raw size, only the place of the crop. It serves the P330, P340, P7700 and P7800, so an
// edit for one moves the picture of all four.
constexpr NikonBand kCoolpixP330Sizes[] = {Any(At(16, 12, 4000, 3000))};
// Centred, so the margins follow the raw size.
constexpr NikonBand kCoolpixB700Sizes[] = {Any(Centred(5184, 3888))};
// The crop ends at column 4233 and row 3170, so the raw data needs at least that many.
constexpr NikonBand kCoolpixP6000Sizes[] = {Any(At(9, 2, 4224, 3168))};
// Differs from the P7100's table below only in its top offset, 2 rows against 4.
constexpr NikonBand kCoolpixP7000Sizes[] = {Any(At(7, 2, 3648, 2736))};
// Kept apart from the P7000's because the picture starts two rows lower.
constexpr NikonBand kCoolpixP7100Sizes[] = {Any(At(7, 4, 3648, 2736))};
// Six pixels go on every side: 6 + 2000 + 6 = 2012 and 6 + 1312 + 6 = 1324. The D1 and D1H share
// it; the D1X row states no sizes.
constexpr NikonBand kD1Sizes[] = {Any(At(6, 6, 2000, 1312), 2012, 1324)};
// The crop ends at column 2473, inside the 2482 columns that remain once the trim of 6 is taken
// from 2488.
constexpr NikonBand kD2HSizes[] = {Any(At(9, 8, 2464, 1632), 2488, 1648, 6)};
// The same raw size and trim as the D2H, with the crop one pixel further right and one lower.
constexpr NikonBand kD2HsSizes[] = {Any(At(10, 9, 2464, 1632), 2488, 1648, 6)};
// At 4312 columns or more the full picture is taken, below that the smaller crop. The second
// band's minimum of 0 makes it the catch-all, so no kNone follows. Braces are used because both
// bands state a raw size: 16 + 4288 leaves 8 of the 4312 columns, and 10 + 3216 leaves 6 of the
// 3232.
constexpr NikonBand kD2XSizes[] = {{4312, {{0, At(16, 10, 4288, 2848)}}, 4312, 2868},
                                   {0, {{0, At(10, 9, 3216, 2136)}}, 3232, 2152}};
// The first band starts at 4288 but states a raw width of 4286 with a trim of 2, which gives the
// 4284 columns of the D3's LensSensor. Height plays no part in the three crops, as their minimums
// are 0. Each band leaves room for its left margin: 15 + 3552 = 3567 of at least 3584. The D3S and
// D700 use the table too.
constexpr NikonBand kD3Sizes[] = {{4288, {{0, At(13, 6, 4256, 2832)}}, 4286, 0, 2},
                                  Wide(3584, {0, At(15, 6, 3552, 2832)}),
                                  Wide(2816, {0, At(15, 10, 2784, 1848)}),
                                  kNone};
constexpr NikonBand kD3XSizes[] = {Wide(6080, {0, At(15, 6, 6048, 4032)}), Wide(5056, {0, At(31, 6, 5056, 4032)}),
                                   Wide(3968, {0, At(31, 6, 3968, 2640)}), kNone};
// Minimum heights allow for the top margin: 6 + 3280 = 3286 fits in 3292, and 6 + 2768 = 2774 in
// 2780. The first band states a raw width and trim, so it is in braces and has to write out the
// kReject that Wide() would supply. The Df shares the table.
constexpr NikonBand kD4Sizes[] = {
    {4992, {{3292, At(6, 6, 4928, 3280)}, {2780, At(6, 6, 4928, 2768)}, {0, kReject}}, 4942, 0, 2},
    Wide(4160, {3292, At(32, 6, 4096, 3280)}, {2732, At(32, 6, 4096, 2720)}),
    Wide(3264, {0, At(32, 6, 3200, 2128)}),
    kNone};
// Unlike the D4's, a raw too short for the listed heights gets kInset and is not rejected; only
// widths below 1600 are. A width of 4140 leaves room for 36 + 4096 = 4132 columns. The bands from
// 2464 down match the D4S row's fSmallRawsBelowWidth of 2465, which is one more than the widest of
// them.
constexpr NikonBand kD4SSizes[] = {
    Wide(4936, {3280, Centred(4928, 3280)}, {2768, At(4, 8, 4928, 2768)}, {0, kInset}),
    Wide(4140, {3280, At(36, 4, 4096, 3280)}, {2720, At(36, 8, 4096, 2720)}, {0, kInset}),
    Wide(3244, {2128, At(36, 8, 3200, 2128)}, {1792, At(36, 8, 3200, 1792)}, {0, kInset}),
    Wide(2464, {1640, Centred(2464, 1640)}, {1384, Centred(2464, 1384)}, {0, kInset}),
    Wide(2048, {1640, Centred(2048, 1640)}, {1360, Centred(2048, 1360)}, {0, kInset}),
    Wide(1600, {1064, Centred(1600, 1064)}, {896, Centred(1600, 896)}, {0, kInset}),
    kNone};
// Crop bands ask for 16 pixels more than the crop on both axes: 5584 = 5568 + 16 and 3728 = 3712 +
// 16. Resampled sizes lie between them by width, so the order matters: a raw 4800 columns wide has
// to meet the 4784 band before the 4656 one, or it would be cropped instead of resampled.
constexpr NikonBand kD5Sizes[] = {Wide(5584, {3728, Centred(5568, 3712)}, {3144, Centred(5568, 3128)}),
                                  Resampled(4784, 2696),
                                  Wide(4656, {3728, Centred(4640, 3712)}, {3104, Centred(4640, 3088)}),
                                  Resampled(4184, 2352),
                                  Resampled(3992, 2656),
                                  Wide(3664, {2448, Centred(3648, 2432)}, {2064, Centred(3648, 2048)}),
                                  Resampled(3480, 2320),
                                  Resampled(3136, 1768),
                                  Resampled(2744, 1544),
                                  kNone};
// Shared by the D40, D50, D70 and D70S. The crop leaves 15 columns on the left and 17 on the right
// of 3040, and 7 rows above and below.
constexpr NikonBand kD40Sizes[] = {Any(At(15, 7, 3008, 2000), 3040, 2014)};
// Of 3900 columns, 14 go on each side. The D60 and D3000 take this table through the D40X's
// family.
constexpr NikonBand kD40XSizes[] = {Any(At(14, 9, 3872, 2592), 3900, 2613)};
// The D40X's crop in raw data two rows shorter, 2611 against 2613.
constexpr NikonBand kD80Sizes[] = {Any(At(14, 9, 3872, 2592), 3900, 2611)};
// States a width but no height. The margins are even, 11 + 4288 + 11 = 4310. The D5000 uses it
// too.
constexpr NikonBand kD90Sizes[] = {Any(At(11, 10, 4288, 2848), 4310)};
// The trim of 2 brings 3034 down to 3032, the columns of the D100's LensSensor.
constexpr NikonBand kD100Sizes[] = {Any(At(11, 12, 3008, 2000), 3034, 2024, 2)};
// The trim of 1 brings 3901 down to 3900. The 0 before it only fills the height's place, so that
// the trim can be given.
constexpr NikonBand kD200Sizes[] = {Any(At(15, 12, 3872, 2592), 3901, 0, 1)};
// Leaves 15 columns on the left and 17 on the right of 4320; the D300 and D300S share it.
constexpr NikonBand kD300Sizes[] = {Any(At(15, 10, 4288, 2848), 4320)};
// Crop bands ask for 32 columns and 16 rows more than the crop: 5600 = 5568 + 32, 3728 = 3712 +
// 16. The last entry takes every width below 3232, but a raw that reaches a wider band and is too
// short for it is still rejected: 5600 by 3000 does not fall through to the end. The D7500 shares
// the table.
constexpr NikonBand kD500Sizes[] = {Wide(5600, {3728, Centred(5568, 3712)}, {3144, Centred(5568, 3128)}),
                                    Resampled(4800, 2696),
                                    Wide(4304, {2864, Centred(4272, 2848)}, {2416, Centred(4272, 2400)}),
                                    Resampled(4200, 2360),
                                    Resampled(3688, 2072),
                                    Resampled(3232, 1816),
                                    Wide(0, {0, kCentreCurrent})};
// The first band covers raws from 6080 wide and gives 6034 as their width; stating it needs
// braces, and so the kReject is written out. In the second, 8 + 3936 = 3944 fits in 3968 and 6 +
// 2624 = 2630 in 2636.
constexpr NikonBand kD600Sizes[] = {
    {6080, {{4016, At(8, 6, 6016, 4016)}, {3388, At(8, 6, 6016, 3376)}, {0, kReject}}, 6034},
    Wide(3968, {2636, At(8, 6, 3936, 2624)}, {2236, At(8, 6, 3936, 2224)}),
    Wide(0, {0, kUnchanged})};
// The first band keeps 8 pixels on every side at its smallest size: 8 + 6016 + 8 = 6032 and 8 +
// 4016 + 8 = 4032. From 3388 to 4031 rows the shorter crop applies.
constexpr NikonBand kD750Sizes[] = {
    Wide(6032, {4032, At(8, 8, 6016, 4016)}, {3388, At(8, 8, 6016, 3376)}), Wide(5048, {3302, At(32, 8, 5008, 3336)}),
    Wide(3968, {2640, At(24, 8, 3936, 2624)}, {2236, At(24, 8, 3936, 2224)}), Wide(0, {0, kUnchanged})};
// The first band takes any height; the next has a single choice, so fewer than 3788 rows are
// rejected. The 4864 band places its taller crop at a fixed offset but centres the shorter one, so
// the two do not share a left margin.
constexpr NikonBand kD800Sizes[] = {{7424, {{0, At(8, 6, 7360, 4912)}}, 7378},
                                    Wide(6784, {3788, At(32, 6, 6720, 3776)}),
                                    Wide(6208, {4924, At(32, 6, 6144, 4912)}, {4092, At(32, 6, 6144, 4080)}),
                                    Wide(4864, {3212, At(32, 6, 4800, 3200)}, {2716, Centred(4800, 2704)}),
                                    kNone};
// The stated raw size ends exactly where the crop does: 12 + 7360 = 7372 and 8 + 4912 = 4920. From
// 3680 down, the minimums equal the crops, so a raw of exactly that size loses nothing. Those are
// the widths under the family's fSmallRawsBelowWidth of 3681, and the two have to be changed
// together. In the 3680 band fewer than 2456 rows are left unchanged, not rejected.
constexpr NikonBand kD810Sizes[] = {{7380, {{0, At(12, 8, 7360, 4912)}}, 7372, 4920},
                                    Wide(6740, {3792, At(12, 8, 6720, 3776)}),
                                    Wide(6164, {4928, At(12, 8, 6144, 4912)}, {4096, At(12, 8, 6144, 4080)}),
                                    Wide(4820, {3216, At(12, 8, 4800, 3200)}, {2720, At(12, 8, 4800, 2704)}),
                                    Wide(3680, {2456, Centred(3680, 2456)}, {0, kUnchanged}),
                                    Wide(3360, {1888, Centred(3360, 1888)}),
                                    Wide(3072, {2456, Centred(3072, 2456)}, {2040, Centred(3072, 2040)}),
                                    Wide(2400, {1600, Centred(2400, 1600)}, {1352, Centred(2400, 1352)}),
                                    kNone};
// The 5521, 5520 and 5440 bands depend on their order. A width of 5530 stops at the first, exactly
// 5520 at the second, and 5440 to 5519 at the third. At 5520 only 5504 rows or more are accepted.
// As in the D500's table, the last entry takes the widths that no band reaches.
constexpr NikonBand kD850Sizes[] = {
    Wide(8288, {5504, Centred(8256, 5504)}, {4640, Centred(8256, 4640)}), Resampled(7104, 3480),
    Wide(6912, {5504, Centred(6880, 5504)}, {4584, Centred(6880, 4584)}), Resampled(6216, 2320), Resampled(5928, 3432),
    // 5520 wide is a square crop, between two widths of the 3:2 one.
    Wide(5521, {3600, Centred(5408, 3600)}), Wide(5520, {5504, Centred(5504, 5504)}),
    Wide(5440, {3600, Centred(5408, 3600)}), Resampled(5184, 2288), Resampled(4728, 4128), Resampled(4664, 2696),
    Resampled(4136, 2752), Resampled(4080, 1800), Wide(0, {0, kCentreCurrent})};
// The trim of 6 brings 4650 down to 4644, the columns of the D3100's LensSensor; the crop ends at
// column 4625, within them.
constexpr NikonBand kD3100Sizes[] = {Any(At(18, 6, 4608, 3072), 4650, 0, 6)};
// Leaves 8 columns on the left and 10 on the right of 6034.
constexpr NikonBand kD3200Sizes[] = {Any(At(8, 6, 6016, 4000), 6034)};
// Leaves 8 columns on the left and 12 on the right of 4948. The D7000 and Coolpix A take it
// through their family.
constexpr NikonBand kD5100Sizes[] = {Any(At(8, 8, 4928, 3264), 4948)};
// Has no minimums, unlike kD5300Sizes, whose largest crop is the same. The D3300, D3400 and D5200
// use it.
constexpr NikonBand kD3300Sizes[] = {Any(Centred(6000, 4000))};
// For the 1 AW1, 1 J3 and 1 V2; the crop matches the pixel counts of kPitchCX4608.
constexpr NikonBand k1AW1Sizes[] = {Any(Centred(4608, 3072))};
// The 0 stands in the width's place so that the height can be given: 6 + 2592 + 6 = 2604 rows.
constexpr NikonBand k1J1Sizes[] = {Any(At(12, 6, 3872, 2592), 0, 2604)};
// For the 1 J4 and 1 V3.
constexpr NikonBand k1J4Sizes[] = {Any(Centred(5232, 3488))};
// For the 1 J5 and DL18-50, whose rows differ in white and blacks but not in size.
constexpr NikonBand k1J5Sizes[] = {Any(Centred(5568, 3712))};
// Sixteen columns narrower than the 1 AW1's crop, with the same 3072 rows.
constexpr NikonBand k1S2Sizes[] = {Any(Centred(4592, 3072))};
// The minimums equal the crops, so a raw of 6000 by 4000 is kept whole. Between 3368 and 3999 rows
// the shorter crop applies; below that, or under 4800 columns, the raw is rejected. The D7100 and
// D7200 use it as well.
constexpr NikonBand kD5300Sizes[] = {Wide(6000, {4000, Centred(6000, 4000)}, {3368, Centred(6000, 3368)}),
                                     Wide(4800, {3200, Centred(4800, 3200)}, {2696, Centred(4800, 2696)}), kNone};

// The exposure that the lowest ISO speeds lack.

constexpr NikonLowISO WithDLighting(NikonLowISO pulled) {
  // The parameter is a copy, so the table that is passed in keeps its own flag and both versions
  // can be in use.
  pulled.fAddsActiveDLighting = true;
  return pulled;
}

// The steps are thirds of a stop that reach 0 at twice the lowest speed: log2(100 / 200) = -1, and
// 125 and 160 come to about -0.68 and -0.32, written as -0.67 and -0.33. ISO 200 has no entry.
// Rows hold a pointer to this object, so an edit reaches the D3, D3S, D700 and D300.
constexpr NikonLowISO kPulledFrom100 = {{{100, -1.0}, {125, -0.67}, {160, -0.33}}, false};
// Built from the table above, so the exposures of the two cannot drift apart. Only the D300S
// points at it.
constexpr NikonLowISO kPulledFrom100WithDLighting = WithDLighting(kPulledFrom100);
// The same three steps, one stop lower, reaching 0 at ISO 100. The bodies from the D4 to the D800
// that list it include the D5, D500 and D750.
constexpr NikonLowISO kPulledFrom50 = {{{50, -1.0}, {64, -0.67}, {80, -0.33}}, false};
// Only the D3X points at it.
constexpr NikonLowISO kPulledFrom50WithDLighting = WithDLighting(kPulledFrom50);
// Each value is 0.2 above kPulledFrom100's: -1.0 + 0.2 = -0.8, -0.67 + 0.2 = -0.47, -0.33 + 0.2 =
// -0.13. Used by the D90.
constexpr NikonLowISO kPulledPartlyFrom100 = {{{100, -0.8}, {125, -0.47}, {160, -0.13}}, false};
// For the D5000, whose row otherwise has the D90's sizes, phase, white and coding.
constexpr NikonLowISO kPulledPartlyFrom100WithDLighting = WithDLighting(kPulledPartlyFrom100);
// Reaches 0 near ISO 62; the middle step is -0.66 here, not -0.67. Used by the D810 bodies and the
// D850.
constexpr NikonLowISO kPulledFrom31 = {{{31, -1.0}, {40, -0.66}, {50, -0.33}}, false};

/// The fields that the bodies of a family share: the same sensor, or the same make of data.
constexpr zv_nikon_body kCoolpixE5000Family = {
    .fSizes = kCoolpixE5000Sizes, .fUncompressed = NikonUncompressed::kEvenOdd, .fFourColour = true};
// The Coolpix 8400, 8700 and 8800. The 5400 has the same phase and uncompressed layout but its own
// sizes, and so a row of its own.
constexpr zv_nikon_body kCoolpixE8400Family = {
    .fSizes = kCoolpixE8400Sizes, .fPhase = 2, .fUncompressed = NikonUncompressed::kEvenOdd};
// The P7700 and P7800. The P330's row repeats these five fields and adds fBuiltInLens, so a
// correction here may be needed there too.
constexpr zv_nikon_body kCoolpixP7700Family = {.fSizes = kCoolpixP330Sizes,
                                               .fWhite = NikonWhite::k65000,
                                               .fBlacks = NikonBlacks::kQuad,
                                               .fUncompressed = NikonUncompressed::kBigEndian16,
                                               .fIgnoresCompressionTag = true};
// The D1 and D1H. The D1X shares only the coding, as it has tall pixels, and is written out in the
// table.
constexpr zv_nikon_body kD1Family = {
    .fSizes = kD1Sizes, .fPhase = 2, .fBalance = NikonBalance::kInCamera, .fCoding = NikonCoding::kEarlyLossless};
// The D2X and D2Xs. They take the D2Hs's white, coding and neutral, but leave the phase at its
// default where the D2Hs sets 3.
constexpr zv_nikon_body kD2XFamily = {.fSizes = kD2XSizes,
                                      .fBalance = NikonBalance::kAnalog,
                                      .fNeutralFromColourBalance = true,
                                      .fWhite = NikonWhite::k3880,
                                      .fCoding = NikonCoding::kEarlyLossless};
// The D3 and D700. The D3S has the same sizes, low speeds, balance and coding, but another white
// and fFiveFourDX, so it is a full row.
constexpr zv_nikon_body kD3Family = {.fSizes = kD3Sizes,
                                     .fLowISO = &kPulledFrom100,
                                     .fBalance = NikonBalance::kAnalog,
                                     .fWhite = NikonWhite::kShareOf16383,
                                     .fCoding = NikonCoding::kCurrent};
// The D4 and Df. The D4S is not a member: it has other sizes and adds blacks, small raws and
// packed 12-bit rows.
constexpr zv_nikon_body kD4Family = {.fSizes = kD4Sizes,
                                     .fLowISO = &kPulledFrom50,
                                     .fBalance = NikonBalance::kAnalogTrustsGrey,
                                     .fWhite = NikonWhite::kShareOf16000,
                                     .fCoding = NikonCoding::kCurrent};
// The D40X, D60 and D3000. The D80 repeats the phase and white but adds a balance and its own
// sizes.
constexpr zv_nikon_body kD40XFamily = {.fSizes = kD40XSizes, .fPhase = 3, .fWhite = NikonWhite::k3880};
// The D70 and D70S, on the D40's sizes. The D50 has the same two fields plus
// fNeutralFromColourBalance, and the D40 a white as well, so both stand alone.
constexpr zv_nikon_body kD70Family = {.fSizes = kD40Sizes, .fPhase = 2};
// The D500 and D7500. fChecksResampleCrop is set here and in the D5 and D850 rows, which are
// exactly the bodies whose sizes hold Resampled() bands; a table that gains such a band should be
// weighed against this flag. The 4304 in fPacked12's value is also the minimum width of the second
// crop band.
constexpr zv_nikon_body kD500Family = {.fSizes = kD500Sizes,
                                       .fLowISO = &kPulledFrom50,
                                       .fBalance = NikonBalance::kAnalogTrustsGrey,
                                       .fWhite = NikonWhite::kShareOf16000,
                                       .fBlacks = NikonBlacks::kQuadAt14Bits,
                                       .fCoding = NikonCoding::kCurrent,
                                       .fPacked12 = NikonPacked12::kPaddedRowsAt4304,
                                       .fChecksResampleCrop = true};
// The D600 and D610. The D750 shares the low speeds, white and coding, but states no balance and
// adds blacks.
constexpr zv_nikon_body kD600Family = {.fSizes = kD600Sizes,
                                       .fLowISO = &kPulledFrom50,
                                       .fBalance = NikonBalance::kAnalogTrustsGrey,
                                       .fWhite = NikonWhite::kShareOf16000,
                                       .fCoding = NikonCoding::kCurrent};
// The D800 and D800E. Only the sizes differ from the D4's and D600's families.
constexpr zv_nikon_body kD800Family = {.fSizes = kD800Sizes,
                                       .fLowISO = &kPulledFrom50,
                                       .fBalance = NikonBalance::kAnalogTrustsGrey,
                                       .fWhite = NikonWhite::kShareOf16000,
                                       .fCoding = NikonCoding::kCurrent};
// The D810 and D810A. The limit of 3681 is one above the 3680 band of kD810Sizes, so a raw 3680
// wide counts as small and one 3681 wide does not.
constexpr zv_nikon_body kD810Family = {.fSizes = kD810Sizes,
                                       .fSmallRawsBelowWidth = 3681,
                                       .fLowISO = &kPulledFrom31,
                                       .fBalance = NikonBalance::kAnalogTrustsGrey,
                                       .fWhite = NikonWhite::kShareOf16000,
                                       .fBlacks = NikonBlacks::kQuadAt14Bits,
                                       .fCoding = NikonCoding::kCurrent,
                                       .fPacked12 = NikonPacked12::kRows};
// The D3300 and D3400. The D3200 lacks the blacks and has other sizes, but is otherwise the same.
constexpr zv_nikon_body kD3300Family = {.fSizes = kD3300Sizes,
                                        .fBalance = NikonBalance::kAnalog,
                                        .fWhite = NikonWhite::k3880,
                                        .fBlacks = NikonBlacks::kQuadAt14Bits,
                                        .fCoding = NikonCoding::kCurrentPointsAt12Bits};
// The D5300, D5500, D5600 and D7200. The D7100 matches in all but the blacks, which its row leaves
// at the default; making it a member would change them.
constexpr zv_nikon_body kD5300Family = {.fSizes = kD5300Sizes,
                                        .fBalance = NikonBalance::kAnalogTrustsGrey,
                                        .fWhite = NikonWhite::kShareOf16383,
                                        .fBlacks = NikonBlacks::kQuadAt14Bits,
                                        .fCoding = NikonCoding::kCurrentPointsAt12Bits};
// The D7000 and Coolpix A. The D5100 shares the sizes, balance and white, but has the plain
// kCurrent coding and no noise scaling, so it stays outside.
constexpr zv_nikon_body kD7000Family = {.fSizes = kD5100Sizes,
                                        .fBalance = NikonBalance::kAnalogTrustsGrey,
                                        .fWhite = NikonWhite::kShareOf16383,
                                        .fCoding = NikonCoding::kCurrentPointsAt12Bits,
                                        .fNoiseScaledAt14Bits = true};
// The 1 AW1, 1 J3 and 1 V2. The 1 S2 adds fixed blacks and its own sizes to the same fields.
constexpr zv_nikon_body k1AW1Family = {.fSizes = k1AW1Sizes,
                                       .fBalance = NikonBalance::kAnalogTrustsGrey,
                                       .fClipsLowerBelowISO200 = true,
                                       .fWhite = NikonWhite::kOneInch,
                                       .fCoding = NikonCoding::kCurrentPointsAt12Bits};
// The 1 J1, 1 J2, 1 S1 and 1 V1. Only the sizes set it apart from the 1 AW1's family.
constexpr zv_nikon_body k1J1Family = {.fSizes = k1J1Sizes,
                                      .fBalance = NikonBalance::kAnalogTrustsGrey,
                                      .fClipsLowerBelowISO200 = true,
                                      .fWhite = NikonWhite::kOneInch,
                                      .fCoding = NikonCoding::kCurrentPointsAt12Bits};
// The 1 J4 and 1 V3. The white is a different one from the other Nikon 1 families', and the blacks
// are stated.
constexpr zv_nikon_body k1J4Family = {.fSizes = k1J4Sizes,
                                      .fBalance = NikonBalance::kAnalogTrustsGrey,
                                      .fClipsLowerBelowISO200 = true,
                                      .fWhite = NikonWhite::k4000,
                                      .fBlacks = NikonBlacks::kQuadAt14Bits,
                                      .fCoding = NikonCoding::kCurrentPointsAt12Bits};

const zv_nikon_body kBodies[] = {
    Member(kCoolpixE5000Family, kNikonCoolpixE5000, "Coolpix 5000",
           {.fColour = CameraColour{Pair()}, .fStandIn = kNikonCoolpixE5700}),
    {.fCode = kNikonCoolpixE5400,
     .fModel = "Coolpix 5400",
     .fBody = {.fColour = CameraColour{Adjusted()}, .fStandIn = kNikonD1X},
     .fSizes = kCoolpixE5400Sizes,
     .fPhase = 2,
     .fUncompressed = NikonUncompressed::kEvenOdd},
    Member(kCoolpixE5000Family, kNikonCoolpixE5700, "Coolpix 5700", {.fColour = CameraColour{Pair(&kCoolpix5700)}}),
    Member(kCoolpixE8400Family, kNikonCoolpixE8400, "Coolpix 8400",
           {.fColour = CameraColour{Adjusted()}, .fStandIn = kNikonD1X}),
    Member(kCoolpixE8400Family, kNikonCoolpixE8700, "Coolpix 8700",
           {.fColour = CameraColour{Adjusted()}, .fStandIn = kNikonD1X}),
    Member(kCoolpixE8400Family, kNikonCoolpixE8800, "Coolpix 8800",
           {.fColour = CameraColour{Adjusted()}, .fStandIn = kNikonD1X}),
    {.fCode = kNikonCoolpixP330,
     .fModel = "Coolpix P330",
     .fBody = {.fColour = CameraColour{Forward(2013)},
               .fStandIn = kNikonD1X,
               .fPitch = kPitchCoolpix4000,
               .fGreenSplit = SplitRatio(1.14)},
     .fSizes = kCoolpixP330Sizes,
     .fWhite = NikonWhite::k65000,
     .fBlacks = NikonBlacks::kQuad,
     .fUncompressed = NikonUncompressed::kBigEndian16,
     .fIgnoresCompressionTag = true,
     .fBuiltInLens = true},
    {.fCode = kNikonCoolpixP340,
     .fModel = "Coolpix P340",
     .fBody = {.fColour = CameraColour{Forward(2014)},
               .fStandIn = kNikonD1X,
               .fPitch = kPitchCoolpix4000,
               .fGreenSplit = SplitRatio(1.14)},
     .fSizes = kCoolpixP330Sizes,
     .fBrighterFromISO = 6401,
     .fWhite = NikonWhite::k3800,
     .fBlacks = NikonBlacks::kFixed200,
     .fUncompressed = NikonUncompressed::kBigEndian,
     .fIgnoresCompressionTag = true,
     .fBuiltInLens = true},
    {.fCode = kNikonCoolpixB700,
     .fModel = "Coolpix B700",
     .fBody = {.fColour = CameraColour{Forward(2016)},
               .fStandIn = kNikonD1X,
               .fPitch = {.fMicrometers = Diagonal(6.17, 4.55, 5184, 3888)},
               .fGreenSplit = SplitRatio(1.23)},
     .fSizes = kCoolpixB700Sizes,
     .fWhite = NikonWhite::k4000,
     .fBlacks = NikonBlacks::kFixed200,
     .fUncompressed = NikonUncompressed::kWords12},
    {.fCode = kNikonCoolpixP6000,
     .fModel = "Coolpix P6000",
     .fBody = {.fColour = CameraColour{Derived("Tvq 4.6")}, .fStandIn = kNikonD1X},
     .fSizes = kCoolpixP6000Sizes,
     .fUncompressed = NikonUncompressed::kWords12},
    {.fCode = kNikonCoolpixP7000,
     .fModel = "Coolpix P7000",
     .fBody = {.fColour = CameraColour{Forward(2010)}, .fStandIn = kNikonD1X},
     .fSizes = kCoolpixP7000Sizes,
     .fBlacks = NikonBlacks::kQuadFromISO400,
     .fUncompressed = NikonUncompressed::kWords12},
    {.fCode = kNikonCoolpixP7100,
     .fModel = "Coolpix P7100",
     .fBody = {.fColour = CameraColour{Forward(2011)}, .fStandIn = kNikonD1X},
     .fSizes = kCoolpixP7100Sizes,
     .fReferenceGains = {1.6986301369863013, 2.156555772994129},
     .fWhite = NikonWhite::k3800,
     .fBlacks = NikonBlacks::kQuadFromISO400,
     .fUncompressed = NikonUncompressed::kWords12},
    Member(kCoolpixP7700Family, kNikonCoolpixP7700, "Coolpix P7700",
           {.fColour = CameraColour{Forward(2012)},
            .fStandIn = kNikonD1X,
            .fPitch = kPitchCoolpix4000,
            .fGreenSplit = SplitRatio(1.14)}),
    Member(kCoolpixP7700Family, kNikonCoolpixP7800, "Coolpix P7800",
           {.fColour = CameraColour{Forward(2013)},
            .fStandIn = kNikonD1X,
            .fPitch = kPitchCoolpix4000,
            .fGreenSplit = SplitRatio(1.14)}),
    Member(
        kD1Family, kNikonD1, "D1",
        {.fColour = CameraColour{Pair()}, .fStandIn = kNikonD1X, .fLensSensor = LensSensor{"23.7 x 15.5", 2012, 1324}}),
    Member(
        kD1Family, kNikonD1H, "D1H",
        {.fColour = CameraColour{Pair()}, .fStandIn = kNikonD1X, .fLensSensor = LensSensor{"23.7 x 15.5", 2012, 1324}}),
    {.fCode = kNikonD1X,
     .fModel = "D1X",
     .fBody = {.fColour = CameraColour{FirstVersion("Tvq 3.0", &kD1X)},
               .fLensSensor = LensSensor{"23.7 x 15.5", 4024, 2648}},
     .fTallPixels = true,
     .fCoding = NikonCoding::kEarlyLossless},
    {.fCode = kNikonD2H,
     .fModel = "D2H",
     .fBody = {.fColour = CameraColour{kD2HRecipe}, .fLensSensor = LensSensor{"23.7 x 15.5", 2482, 1648}},
     .fSizes = kD2HSizes,
     .fPhase = 3,
     .fWhite = NikonWhite::k3880,
     .fCoding = NikonCoding::kEarlyLossless},
    {.fCode = kNikonD2Hs,
     .fModel = "D2Hs",
     .fBody = {.fColour = CameraColour{kD2HRecipe}, .fLensSensor = LensSensor{"23.7 x 15.5", 2482, 1648}},
     .fSizes = kD2HsSizes,
     .fPhase = 3,
     .fNeutralFromColourBalance = true,
     .fWhite = NikonWhite::k3880,
     .fCoding = NikonCoding::kEarlyLossless},
    Member(kD2XFamily, kNikonD2X, "D2X",
           {.fColour = CameraColour{Adjusted("Tvq 3.1")},
            .fStandIn = kNikonD2Hs,
            .fLensSensor = LensSensor{"23.7 x 15.7", 4312, 2868}}),
    Member(kD2XFamily, kNikonD2Xs, "D2Xs",
           {.fColour = CameraColour{Adjusted("Tvq 3.1")},
            .fStandIn = kNikonD2Hs,
            .fLensSensor = LensSensor{"23.7 x 15.7", 4312, 2868}}),
    Member(kD3Family, kNikonD3, "D3",
           {.fColour = CameraColour{Adjusted("Tvq 4.3")},
            .fStandIn = kNikonD2Hs,
            .fLensSensor = LensSensor{"36.0 x 23.9", 4284, 2844}}),
    {.fCode = kNikonD3S,
     .fModel = "D3S",
     .fBody = {.fColour = CameraColour{Forward(2009)},
               .fStandIn = kNikonD2Hs,
               .fLensSensor = LensSensor{"36.0 x 23.9", 4284, 2844}},
     .fSizes = kD3Sizes,
     .fFiveFourDX = true,
     .fLowISO = &kPulledFrom100,
     .fBalance = NikonBalance::kAnalog,
     .fWhite = NikonWhite::kShareOf16000EvenSmall,
     .fCoding = NikonCoding::kCurrent},
    {.fCode = kNikonD3X,
     .fModel = "D3X",
     .fBody = {.fColour = CameraColour{Derived("Matrix", nullptr, 2008)},
               .fStandIn = kNikonD2Hs,
               .fLensSensor = LensSensor{"35.9 x 24.0", 6080, 4044}},
     .fSizes = kD3XSizes,
     .fLowISO = &kPulledFrom50WithDLighting,
     .fBalance = NikonBalance::kAnalog,
     .fWhite = NikonWhite::kShareOf16383,
     .fCoding = NikonCoding::kCurrentPoints},
    Member(kD4Family, kNikonD4, "D4",
           {.fColour = CameraColour{Forward(2012)},
            .fStandIn = kNikonD2Hs,
            .fPitch = kPitchFX4928,
            .fGreenSplit = SplitRatio(1.08)}),
    {.fCode = kNikonD4S,
     .fModel = "D4S",
     .fBody = {.fColour = CameraColour{Forward(2014)},
               .fStandIn = kNikonD2Hs,
               .fPitch = {.fSensorWidth = 36000, .fFewestColumns = 2464},
               .fGreenSplit = SplitRatio(1.08)},
     .fSizes = kD4SSizes,
     .fSmallRawsBelowWidth = 2465,
     .fLowISO = &kPulledFrom50,
     .fBalance = NikonBalance::kAnalogTrustsGrey,
     .fWhite = NikonWhite::kShareOf16000,
     .fBlacks = NikonBlacks::kQuadAt14Bits,
     .fCoding = NikonCoding::kCurrent,
     .fPacked12 = NikonPacked12::kRows},
    {.fCode = kNikonD5,
     .fModel = "D5",
     .fBody = {.fColour = CameraColour{Forward(2016)},
               .fStandIn = kNikonD2Hs,
               .fPitch = {.fMicrometers = Diagonal(35.9, 23.9, 5568, 3712)},
               .fGreenSplit = SplitRatio(1.06)},
     .fSizes = kD5Sizes,
     .fLowISO = &kPulledFrom50,
     .fBalance = NikonBalance::kAnalogTrustsGrey,
     .fWhite = NikonWhite::kShareOf16000,
     .fBlacks = NikonBlacks::kQuadAt14Bits,
     .fCoding = NikonCoding::kCurrent,
     .fPacked12 = NikonPacked12::kPaddedRows,
     .fChecksResampleCrop = true},
    {.fCode = kNikonD40,
     .fModel = "D40",
     .fBody = {.fColour = CameraColour{Adjusted("Tvq 3.7")},
               .fStandIn = kNikonD90,
               .fLensSensor = LensSensor{"23.7 x 15.5", 3040, 2014}},
     .fSizes = kD40Sizes,
     .fPhase = 2,
     .fNeutralFromColourBalance = true,
     .fWhite = NikonWhite::k3880},
    Member(kD40XFamily, kNikonD40X, "D40X",
           {.fColour = CameraColour{Adjusted("Tvq 4.1")},
            .fStandIn = kNikonD90,
            .fLensSensor = LensSensor{"23.7 x 15.6", 3900, 2613}}),
    {.fCode = kNikonD50,
     .fModel = "D50",
     .fBody = {.fColour = CameraColour{Adjusted()},
               .fStandIn = kNikonD90,
               .fLensSensor = LensSensor{"23.7 x 15.5", 3040, 2014}},
     .fSizes = kD40Sizes,
     .fPhase = 2,
     .fNeutralFromColourBalance = true},
    Member(kD40XFamily, kNikonD60, "D60",
           {.fColour = CameraColour{Derived("Tvq 4.4")},
            .fStandIn = kNikonD90,
            .fLensSensor = LensSensor{"23.6 x 15.8", 3900, 2613}}),
    Member(kD70Family, kNikonD70, "D70",
           {.fColour = CameraColour{Adjusted()},
            .fStandIn = kNikonD90,
            .fLensSensor = LensSensor{"23.7 x 15.5", 3040, 2014}}),
    Member(kD70Family, kNikonD70S, "D70S",
           {.fColour = CameraColour{Adjusted()},
            .fStandIn = kNikonD90,
            .fLensSensor = LensSensor{"23.7 x 15.5", 3040, 2014}}),
    {.fCode = kNikonD80,
     .fModel = "D80",
     .fBody = {.fColour = CameraColour{Adjusted("Tvq 3.6")},
               .fStandIn = kNikonD90,
               .fLensSensor = LensSensor{"23.6 x 15.8", 3900, 2611}},
     .fSizes = kD80Sizes,
     .fPhase = 3,
     .fBalance = NikonBalance::kAnalog,
     .fNeutralFromColourBalance = true,
     .fWhite = NikonWhite::k3880},
    {.fCode = kNikonD90,
     .fModel = "D90",
     .fBody = {.fColour = CameraColour{Derived("Tvq 4.6", &kD90)},
               .fLensSensor = LensSensor{"23.6 x 15.8", 4310, 2868}},
     .fSizes = kD90Sizes,
     .fPhase = 3,
     .fLowISO = &kPulledPartlyFrom100,
     .fBalance = NikonBalance::kAnalog,
     .fWhite = NikonWhite::k3767,
     .fCoding = NikonCoding::kCurrentPointsAt12Bits},
    {.fCode = kNikonD100,
     .fModel = "D100",
     .fBody = {.fColour = CameraColour{FirstVersion("Tvq 3.0")},
               .fStandIn = kNikonD90,
               .fLensSensor = LensSensor{"23.7 x 15.5", 3032, 2024}},
     .fSizes = kD100Sizes,
     .fPhase = 0,
     .fCoding = NikonCoding::kEarlyLossless,
     .fMayPackInBlocks = true},
    {.fCode = kNikonD200,
     .fModel = "D200",
     .fBody = {.fColour = CameraColour{Adjusted("Tvq 3.3")},
               .fStandIn = kNikonD90,
               .fLensSensor = LensSensor{"23.6 x 15.8", 3900, 2616}},
     .fSizes = kD200Sizes,
     .fBalance = NikonBalance::kAnalog,
     .fNeutralFromColourBalance = true,
     .fWhite = NikonWhite::k3880,
     .fCoding = NikonCoding::kEarlyLossless},
    {.fCode = kNikonD300,
     .fModel = "D300",
     .fBody = {.fColour = CameraColour{Adjusted("Tvq 4.3")},
               .fStandIn = kNikonD90,
               .fLensSensor = LensSensor{"23.6 x 15.8", 4320, 2868}},
     .fSizes = kD300Sizes,
     .fLowISO = &kPulledFrom100,
     .fBalance = NikonBalance::kAnalog,
     .fWhite = NikonWhite::kLowerShareOf16383,
     .fCoding = NikonCoding::kCurrent},
    {.fCode = kNikonD300S,
     .fModel = "D300S",
     .fBody = {.fColour = CameraColour{Derived("Matrix", nullptr, 2009)},
               .fStandIn = kNikonD90,
               .fLensSensor = LensSensor{"23.6 x 15.8", 4320, 2868}},
     .fSizes = kD300Sizes,
     .fLowISO = &kPulledFrom100WithDLighting,
     .fBalance = NikonBalance::kAnalog,
     .fWhite = NikonWhite::kLowerShareOf16383,
     .fCoding = NikonCoding::kCurrent},
    Member(kD500Family, kNikonD500, "D500",
           {.fColour = CameraColour{Forward(2016)},
            .fStandIn = kNikonD90,
            .fPitch = kPitchDX5568,
            .fGreenSplit = SplitRatio(1.04)}),
    Member(kD600Family, kNikonD600, "D600",
           {.fColour = CameraColour{Forward(2012)},
            .fStandIn = kNikonD90,
            .fPitch = kPitchFX6016,
            .fGreenSplit = SplitRatio(1.09)}),
    Member(kD600Family, kNikonD610, "D610",
           {.fColour = CameraColour{Forward(2013)},
            .fStandIn = kNikonD90,
            .fPitch = kPitchFX6016,
            .fGreenSplit = SplitRatio(1.09)}),
    Member(kD3Family, kNikonD700, "D700",
           {.fColour = CameraColour{Derived("Tvq 4.6")},
            .fStandIn = kNikonD850,
            .fLensSensor = LensSensor{"35 mm", 4284, 2844}}),
    {.fCode = kNikonD750,
     .fModel = "D750",
     .fBody = {.fColour = CameraColour{Forward(2014)},
               .fStandIn = kNikonD850,
               .fPitch = kPitchFX6016,
               .fGreenSplit = SplitRatio(1.05)},
     .fSizes = kD750Sizes,
     .fLowISO = &kPulledFrom50,
     .fWhite = NikonWhite::kShareOf16000,
     .fBlacks = NikonBlacks::kQuadAt14Bits,
     .fCoding = NikonCoding::kCurrent},
    Member(kD800Family, kNikonD800, "D800",
           {.fColour = CameraColour{Forward(2012)},
            .fStandIn = kNikonD850,
            .fPitch = kPitchFX7360,
            .fGreenSplit = SplitRatio(1.08)}),
    Member(kD800Family, kNikonD800E, "D800E",
           {.fColour = CameraColour{Forward(2012)},
            .fStandIn = kNikonD850,
            .fPitch = kPitchFX7360,
            .fGreenSplit = SplitRatio(1.08)}),
    Member(kD810Family, kNikonD810, "D810",
           {.fColour = CameraColour{Forward(2014)},
            .fStandIn = kNikonD850,
            .fPitch = kPitchFX7360,
            .fGreenSplit = SplitRatio(1.11)}),
    Member(kD810Family, kNikonD810A, "D810A",
           {.fColour = CameraColour{Forward(2015)},
            .fStandIn = kNikonD850,
            .fPitch = kPitchFX7360,
            .fGreenSplit = SplitRatio(1.11)}),
    {.fCode = kNikonD850,
     .fModel = "D850",
     .fBody = {.fColour = CameraColour{Forward(2017, &kD850)},
               .fPitch = {.fMicrometers = Diagonal(35.9, 23.9, 8256, 5504)},
               .fGreenSplit = SplitRatio(1.04)},
     .fSizes = kD850Sizes,
     .fLowISO = &kPulledFrom31,
     .fBalance = NikonBalance::kAnalogTrustsGrey,
     .fWhite = NikonWhite::kShareOf16000,
     .fBlacks = NikonBlacks::kQuadAt14Bits,
     .fCoding = NikonCoding::kCurrent,
     .fPacked12 = NikonPacked12::kPaddedRows,
     .fChecksResampleCrop = true},
    Member(kD40XFamily, kNikonD3000, "D3000",
           {.fColour = CameraColour{Derived("Matrix", nullptr, 2009)},
            .fStandIn = kNikonD850,
            .fLensSensor = LensSensor{"23.6 x 15.8", 3900, 2613}}),
    {.fCode = kNikonD3100,
     .fModel = "D3100",
     .fBody = {.fColour = CameraColour{Forward(2010)},
               .fStandIn = kNikonD850,
               .fLensSensor = LensSensor{"23.1 x 15.4", 4644, 3084}},
     .fSizes = kD3100Sizes,
     .fPhase = 3,
     .fBalance = NikonBalance::kAnalog,
     .fWhite = NikonWhite::k3880,
     .fCoding = NikonCoding::kCurrentPointsAt12Bits},
    {.fCode = kNikonD3200,
     .fModel = "D3200",
     .fBody = {.fColour = CameraColour{Forward(2012)},
               .fStandIn = kNikonD850,
               .fPitch = {.fMicrometers = Diagonal(23.2, 15.4, 6016, 4000)},
               .fGreenSplit = SplitRatio(1.03)},
     .fSizes = kD3200Sizes,
     .fBalance = NikonBalance::kAnalog,
     .fWhite = NikonWhite::k3880,
     .fCoding = NikonCoding::kCurrentPointsAt12Bits},
    Member(kD3300Family, kNikonD3300, "D3300",
           {.fColour = CameraColour{Forward(2014)},
            .fStandIn = kNikonD5000,
            .fPitch = kPitchDX6000,
            .fGreenSplit = SplitRatio(1.03)}),
    Member(kD3300Family, kNikonD3400, "D3400",
           {.fColour = CameraColour{Forward(2016)},
            .fStandIn = kNikonD5000,
            .fPitch = kPitchDX6000,
            .fGreenSplit = SplitRatio(1.03)}),
    {.fCode = kNikonD5000,
     .fModel = "D5000",
     .fBody = {.fColour = CameraColour{Derived("Matrix", &kD90)}, .fLensSensor = LensSensor{"23.6 x 15.8", 4310, 2868}},
     .fSizes = kD90Sizes,
     .fPhase = 3,
     .fLowISO = &kPulledPartlyFrom100WithDLighting,
     .fBalance = NikonBalance::kAnalog,
     .fWhite = NikonWhite::k3767,
     .fCoding = NikonCoding::kCurrentPointsAt12Bits},
    {.fCode = kNikonD5100,
     .fModel = "D5100",
     .fBody = {.fColour = CameraColour{Forward(2011)},
               .fStandIn = kNikonD5000,
               .fLensSensor = LensSensor{"23.6 x 15.7", 4948, 3280}},
     .fSizes = kD5100Sizes,
     .fBalance = NikonBalance::kAnalogTrustsGrey,
     .fWhite = NikonWhite::kShareOf16383,
     .fCoding = NikonCoding::kCurrent},
    {.fCode = kNikonD5200,
     .fModel = "D5200",
     .fBody = {.fColour = CameraColour{Forward(2012)},
               .fStandIn = kNikonD5000,
               .fPitch = kPitchDX6000,
               .fGreenSplit = SplitRatio(1.04)},
     .fSizes = kD3300Sizes,
     .fBalance = NikonBalance::kAnalogTrustsGrey,
     .fWhite = NikonWhite::kShareOf16383,
     .fCoding = NikonCoding::kCurrentPointsAt12Bits},
    Member(kD5300Family, kNikonD5300, "D5300",
           {.fColour = CameraColour{Forward(2013)},
            .fStandIn = kNikonD5000,
            .fPitch = kPitchDX6000,
            .fGreenSplit = SplitRatio(1.04)}),
    Member(kD5300Family, kNikonD5500, "D5500",
           {.fColour = CameraColour{Forward(2015)},
            .fStandIn = kNikonD5000,
            .fPitch = kPitchDX6000,
            .fGreenSplit = SplitRatio(1.04)}),
    Member(kD5300Family, kNikonD5600, "D5600",
           {.fColour = CameraColour{Forward(2016)},
            .fStandIn = kNikonD5000,
            .fPitch = kPitchDX6000,
            .fGreenSplit = SplitRatio(1.04)}),
    Member(kD7000Family, kNikonD7000, "D7000",
           {.fColour = CameraColour{Forward(2010)},
            .fStandIn = kNikonD5000,
            .fHotPixels = HotPixelKind::kPairs,
            .fLensSensor = LensSensor{"23.1 x 15.4", 4948, 3280}}),
    {.fCode = kNikonD7100,
     .fModel = "D7100",
     .fBody = {.fColour = CameraColour{Forward(2013)},
               .fStandIn = kNikonD5000,
               .fPitch = kPitchDX6000,
               .fGreenSplit = SplitRatio(1.04)},
     .fSizes = kD5300Sizes,
     .fBalance = NikonBalance::kAnalogTrustsGrey,
     .fWhite = NikonWhite::kShareOf16383,
     .fCoding = NikonCoding::kCurrentPointsAt12Bits},
    Member(kD5300Family, kNikonD7200, "D7200",
           {.fColour = CameraColour{Forward(2015)},
            .fStandIn = kNikonD5000,
            .fPitch = kPitchDX6000,
            .fGreenSplit = SplitRatio(1.04)}),
    Member(kD500Family, kNikonD7500, "D7500",
           {.fColour = CameraColour{Forward(2017)},
            .fStandIn = kNikonD5000,
            .fPitch = kPitchDX5568,
            .fGreenSplit = SplitRatio(1.04)}),
    Member(kD4Family, kNikonDf, "Df",
           {.fColour = CameraColour{Forward(2013)},
            .fStandIn = kNikonD5000,
            .fPitch = kPitchFX4928,
            .fGreenSplit = SplitRatio(1.08)}),
    Member(k1AW1Family, kNikon1AW1, "1 AW1",
           {.fColour = CameraColour{Forward(2013)},
            .fStandIn = kNikonD5000,
            .fPitch = kPitchCX4608,
            .fGreenSplit = SplitRatio(1.04)}),
    Member(k1J1Family, kNikon1J1, "1 J1",
           {.fColour = CameraColour{Forward(2011)},
            .fStandIn = kNikonD5000,
            .fGreenSplit = SplitRatio(1.13),
            .fLensSensor = LensSensor{"Nikon CX", 3872, 2592}}),
    Member(k1J1Family, kNikon1J2, "1 J2",
           {.fColour = CameraColour{Forward(2012)},
            .fStandIn = kNikonD5000,
            .fPitch = kPitchCX3872,
            .fGreenSplit = SplitRatio(1.13)}),
    Member(k1AW1Family, kNikon1J3, "1 J3",
           {.fColour = CameraColour{Forward(2013)},
            .fStandIn = kNikonD5000,
            .fPitch = kPitchCX4608,
            .fGreenSplit = SplitRatio(1.04)}),
    Member(k1J4Family, kNikon1J4, "1 J4",
           {.fColour = CameraColour{Forward(2014)}, .fStandIn = kNikonD5000, .fPitch = kPitchCX5232}),
    {.fCode = kNikon1J5,
     .fModel = "1 J5",
     .fBody = {.fColour = CameraColour{Forward(2015)}, .fStandIn = kNikonD5000, .fPitch = kPitchCX5568},
     .fSizes = k1J5Sizes,
     .fBalance = NikonBalance::kAnalogTrustsGrey,
     .fWhite = NikonWhite::k3800,
     .fBlacks = NikonBlacks::kQuadAt14Bits,
     .fCoding = NikonCoding::kCurrentPointsAt12Bits},
    Member(k1J1Family, kNikon1S1, "1 S1",
           {.fColour = CameraColour{Forward(2013)},
            .fStandIn = kNikonD5000,
            .fPitch = kPitchCX3872,
            .fGreenSplit = SplitRatio(1.13),
            .fLensSensor = LensSensor{"Nikon CX", 3872, 2592}}),
    {.fCode = kNikon1S2,
     .fModel = "1 S2",
     .fBody = {.fColour = CameraColour{Forward(2014)},
               .fStandIn = kNikonD5000,
               .fPitch = {.fMicrometers = Diagonal(13.2, 8.8, 4592, 3072)},
               .fGreenSplit = SplitRatio(1.13)},
     .fSizes = k1S2Sizes,
     .fBalance = NikonBalance::kAnalogTrustsGrey,
     .fClipsLowerBelowISO200 = true,
     .fWhite = NikonWhite::kOneInch,
     .fBlacks = NikonBlacks::kFixed200,
     .fCoding = NikonCoding::kCurrentPointsAt12Bits},
    Member(k1J1Family, kNikon1V1, "1 V1",
           {.fColour = CameraColour{Forward(2011)},
            .fStandIn = kNikonD5000,
            .fGreenSplit = SplitRatio(1.13),
            .fLensSensor = LensSensor{"Nikon CX", 3872, 2592}}),
    Member(k1AW1Family, kNikon1V2, "1 V2",
           {.fColour = CameraColour{Forward(2012)},
            .fStandIn = kNikonD5000,
            .fPitch = kPitchCX4608,
            .fGreenSplit = SplitRatio(1.04)}),
    Member(k1J4Family, kNikon1V3, "1 V3",
           {.fColour = CameraColour{Forward(2014)},
            .fStandIn = kNikonD5000,
            .fPitch = kPitchCX5232,
            .fGreenSplit = SplitRatio(1.04)}),
    Member(kD7000Family, kNikonCoolpixA, "Coolpix A",
           {.fColour = CameraColour{Forward(2013)},
            .fStandIn = kNikonD5000,
            .fPitch = {.fMicrometers = Diagonal(23.6, 15.7, 4928, 3264)},
            .fHotPixels = HotPixelKind::kPairs}),
    {.fCode = kNikonDL1850,
     .fModel = "DL18-50",
     .fBody = {.fColour = CameraColour{Forward(2016)},
               .fStandIn = kNikonD5000,
               .fPitch = kPitchCX5568,
               .fGreenSplit = SplitRatio(1.04)},
     .fSizes = k1J5Sizes,
     .fBalance = NikonBalance::kAnalogTrustsGrey,
     .fWhite = NikonWhite::kShareOf16000,
     .fBlacks = NikonBlacks::kFixed200,
     .fCoding = NikonCoding::kCurrentPointsAt12Bits},
};

}  // namespace

// Scans from the top and stops at the first equal code, so a second row with the same code could
// never be found.
const zv_nikon_body* FindNikonBody(uint32_t code) {
  const auto* body = std::ranges::find(kBodies, code, &zv_nikon_body::fCode);
  // The end of the array is not a row, so it is turned into null before it can reach a caller, who
  // has to test for it.
  return body == std::end(kBodies) ? nullptr : body;
}

// Views the table without copying it; the rows last as long as the program, and so do pointers
// into them.
std::span<const zv_nikon_body> NikonBodies() { return kBodies; }
