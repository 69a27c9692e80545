#include "raw/canon/cr2_models.h"

#include <algorithm>
#include <array>

#include "foundation/core/errors.h"

namespace {

using namespace camera;

using S = CodeSet;

constexpr CanonSize kNone{};

// clang-format off: a row a line.
constexpr std::array kGeometry = {
    CR2Geometry{{kCanonEOS1DMarkII, kCanonEOS20D, kCanonEOS20Da}, 2360, 3596, 2, 12, 0, 0, kNone, kNone},
    CR2Geometry{{kCanonEOS1DMarkIIN, kCanonEOS30D}, 2360, 3596, 2, 12, 1, 1798, kNone, kNone},
    CR2Geometry{{kCanonEOS1DMarkIII}, 2622, 3984, 2, 14, 1, 1992, {1944, 1296}, kNone},
    CR2Geometry{{kCanonEOS1DMarkIV}, 3318, 5120, 4, 14, 2, 1728, {2448, 1632}, {3672, 2448}},
    CR2Geometry{{kCanonEOS1DX, kCanonEOS1DC}, 3584, 5344, 2, 14, 2, 2672, {2592, 1728}, {3888, 2592}},
    CR2Geometry{{kCanonEOS1DsMarkII}, 3349, 5108, 2, 12, 2, 1680, kNone, kNone},
    CR2Geometry{{kCanonEOS1DsMarkIII}, 3774, 5712, 2, 14, 2, 1920, {2808, 1872}, kNone},
    CR2Geometry{{kCanonEOS1DXMarkII, kCanonEOS6D, kCanonEOS7DMarkII, kCanonEOS70D}, 3708, 5568, 2, 14, 2, 2784, {2736, 1824}, {4104, 2736}},
    CR2Geometry{{kCanonEOS5D}, 2954, 4476, 2, 12, 1, 2238, kNone, kNone},
    CR2Geometry{{kCanonEOS5DMarkII}, 3804, 5792, 4, 14, 2, 1936, {2808, 1872}, {3872, 2574}},
    CR2Geometry{{kCanonEOS5DMarkIII}, 3950, 5920, 2, 14, 2, 2960, {2880, 1920}, {3960, 2640}},
    CR2Geometry{{kCanonEOS5DMarkIV}, 4544, 6880, 2, 14, 2, 3440, {3360, 2240}, {5040, 3360}},
    CR2Geometry{{kCanonEOS5DS, kCanonEOS5DSR}, 5920, 8896, 2, 14, 2, 4448, {4320, 2880}, {6480, 4320}},
    CR2Geometry{{kCanonEOS6DMarkII}, 4224, 6384, 4, 14, 0, 0, {3120, 2082}, {4680, 3132}},
    CR2Geometry{{kCanonEOS7D}, 3516, 5360, 4, 14, 2, 1728, {2592, 1728}, {3888, 2592}},
    CR2Geometry{{kCanonEOS40D}, 2622, 3944, 2, 14, 1, 1952, {1944, 1296}, kNone},
    CR2Geometry{{kCanonEOS50D}, 3228, 4832, 4, 14, 2, 1616, {2376, 1584}, {3344, 2178}},
    CR2Geometry{{kCanonEOS60D}, 3516, 5344, 4, 14, 2, 1728, {2592, 1728}, {3888, 2592}},
    CR2Geometry{{kCanonEOS77D, kCanonEOS200D, kCanonEOS800D, kCanonEOSM5, kCanonEOSM6, kCanonEOSM100, kCanonPowerShotG1XMarkIII}, 4056, 6288, 2, 14, 0, 0, kNone, kNone},
    CR2Geometry{{kCanonEOS80D}, 4056, 6288, 2, 14, 2, 3144, {3000, 2000}, {4536, 3024}},
    CR2Geometry{{kCanonEOS100D, kCanonEOS650D, kCanonEOS700D, kCanonEOSM, kCanonEOSM2}, 3528, 5280, 2, 14, 1, 2640, kNone, kNone},
    CR2Geometry{{kCanonEOS350D}, 2328, 3516, 2, 12, 1, 1758, kNone, kNone},
    CR2Geometry{{kCanonEOS400D}, 2622, 3948, 2, 12, 1, 1974, kNone, kNone},
    CR2Geometry{{kCanonEOS450D}, 2876, 4312, 2, 14, 2, 1440, kNone, kNone},
    CR2Geometry{{kCanonEOS500D}, 3204, 4832, 4, 14, 2, 1616, kNone, kNone},
    CR2Geometry{{kCanonEOS550D, kCanonEOS600D, kCanonEOS1200D, kCanonEOS1300D, kCanonEOS4000D}, 3516, 5344, 4, 14, 2, 1728, kNone, kNone},
    CR2Geometry{{kCanonEOS750D, kCanonEOS760D}, 4056, 6096, 2, 14, 2, 3048, kNone, kNone},
    CR2Geometry{{kCanonEOS1000D}, 2622, 3948, 2, 12, 1, 1964, kNone, kNone},
    CR2Geometry{{kCanonEOS1100D}, 2874, 4352, 4, 14, 2, 1440, kNone, kNone},
    CR2Geometry{{kCanonEOS2000D}, 4051, 6096, 4, 14, 2, 2016, kNone, kNone},
    CR2Geometry{{kCanonEOSM3}, 4056, 6096, 2, 14, 0, 0, kNone, kNone},
    CR2Geometry{{kCanonEOSM10}, 3528, 5280, 2, 14, 0, 0, kNone, kNone},
    CR2Geometry{{kCanonPowerShotG9}, 3048, 4104, 2, 12, 1, 2056, kNone, kNone},
    CR2Geometry{{kCanonPowerShotG10}, 3348, 4480, 2, 12, 1, 2236, kNone, kNone},
    CR2Geometry{{kCanonPowerShotG11, kCanonPowerShotG12, kCanonPowerShotS90, kCanonPowerShotS95}, 2784, 3744, 2, 12, 1, 1848, kNone, kNone},
    CR2Geometry{{kCanonPowerShotG15, kCanonPowerShotS100, kCanonPowerShotS110}, 3124, 4160, 2, 12, 1, 2128, kNone, kNone},
    CR2Geometry{{kCanonPowerShotG16, kCanonPowerShotS120}, 3062, 4192, 2, 12, 0, 0, kNone, kNone},
    CR2Geometry{{kCanonPowerShotG1X}, 3366, 4496, 2, 14, 0, 0, kNone, kNone},
    CR2Geometry{{kCanonPowerShotG1XMarkII}, 3366, 4480, 2, 14, 0, 0, kNone, kNone},
    CR2Geometry{{kCanonPowerShotG3X, kCanonPowerShotG5X, kCanonPowerShotG7XMarkII, kCanonPowerShotG9X, kCanonPowerShotG9XMarkII}, 3710, 5632, 2, 14, 0, 0, kNone, kNone},
    CR2Geometry{{kCanonPowerShotG7X}, 3710, 5632, 2, 12, 0, 0, kNone, kNone},
    CR2Geometry{{kCanonPowerShotSX1IS}, 2772, 4152, 2, 12, 1, 2168, kNone, kNone},
    CR2Geometry{{kCanonPowerShotSX50HS}, 3062, 4176, 2, 12, 0, 0, kNone, kNone},
    CR2Geometry{{kCanonPowerShotSX60HS}, 3516, 4768, 2, 12, 0, 0, kNone, kNone},
};
// clang-format on

struct Reinterpretation {
  CodeSet fCodes;
  CanonSize fStored;
  CanonSize fRead;
};

// clang-format off: a row a line.
constexpr std::array kReinterpretations = {
    Reinterpretation{{kCanonEOS1DXMarkII, kCanonEOS6D, kCanonEOS7DMarkII, kCanonEOS70D}, {2736, 4104}, {4104, 2736}},
    Reinterpretation{{kCanonEOS5DMarkIV}, {2520, 6720}, {5040, 3360}},
    Reinterpretation{{kCanonEOS5DS, kCanonEOS5DSR}, {3888, 7200}, {6480, 4320}},
    Reinterpretation{{kCanonEOS6DMarkII}, {3192, 2112}, {1596, 4224}},
    Reinterpretation{{kCanonEOS6DMarkII}, {3888, 3770}, {4680, 3132}},
    Reinterpretation{{kCanonEOS80D}, {4032, 3402}, {4536, 3024}},
};
// clang-format on

constexpr int32_t K = kKeepEdge;
constexpr CR2Crop kFixed = CR2Crop::kFixed;
constexpr CR2Crop kSensor = CR2Crop::kSensor;

// clang-format off: a row a line.
constexpr std::array kLayouts = {
    CR2Layout{{kCanonEOS1DMarkII, kCanonEOS1DMarkIIN, kCanonEOS20D, kCanonEOS20Da, kCanonEOS30D}, 12, 74, K, K, kFixed, 10, 7, 3504, 2336},
    CR2Layout{{kCanonEOS1DMarkIII}, 20, 78, 2620, K, kFixed, 10, 5, 3888, 2592},
    CR2Layout{{kCanonEOS1DMarkIV}, 45, 142, 3318, 5058, kSensor},
    CR2Layout{{kCanonEOS1DX, kCanonEOS1DC}, 100, 126, 3582, 5344, kSensor},
    CR2Layout{{kCanonEOS1DsMarkII}, 13, 98, K, K, kFixed, 10, 3, 4992, 3328},
    CR2Layout{{kCanonEOS1DsMarkIII}, 20, 62, 3772, 5702, kFixed, 10, 5, 5616, 3744},
    CR2Layout{{kCanonEOS1DXMarkII, kCanonEOS6D, kCanonEOS7DMarkII, kCanonEOS70D}, 38, 72, K, K, kSensor},
    CR2Layout{{kCanonEOS5D}, 34, 90, K, K, kFixed, 10, 5, 4368, 2912},
    CR2Layout{{kCanonEOS5DMarkII}, 51, 158, K, K, kFixed, 10, 5, 5616, 3744},
    CR2Layout{{kCanonEOS5DMarkIII}, 80, 122, K, 5918, kSensor},
    CR2Layout{{kCanonEOS5DMarkIV}, 54, 148, K, 6868, kSensor},
    CR2Layout{{kCanonEOS5DS, kCanonEOS5DSR}, 100, 196, K, 8884, kSensor},
    CR2Layout{{kCanonEOS6DMarkII}, 44, 120, K, K, kSensor},
    CR2Layout{{kCanonEOS7D}, 51, 158, K, K, kFixed, 10, 5, 5184, 3456},
    CR2Layout{{kCanonEOS40D}, 18, 30, 2620, 3938, kFixed, 10, 5, 3888, 2592},
    CR2Layout{{kCanonEOS50D}, 51, 62, K, K, kFixed, 10, 5, 4752, 3168},
    CR2Layout{{kCanonEOS60D, kCanonEOS60Da}, 51, 142, K, K, CR2Crop::kStrictSensor},
    CR2Layout{{kCanonEOS77D, kCanonEOS80D, kCanonEOS800D, kCanonEOSM5, kCanonEOSM6, kCanonEOSM100}, 34, 264, K, K, kSensor},
    CR2Layout{{kCanonPowerShotG1XMarkIII, kCanonEOS200D}, 36, 264, K, K, kSensor},
    CR2Layout{{kCanonEOS100D, kCanonEOS650D, kCanonEOS700D, kCanonEOSM, kCanonEOSM2, kCanonEOSM10}, 52, 72, K, K, kSensor},
    CR2Layout{{kCanonEOS350D}, 14, 42, K, K, kFixed, 10, 5, 3456, 2304},
    CR2Layout{{kCanonEOS400D, kCanonEOS1000D}, 18, 42, 2620, K, kFixed, 10, 5, 3888, 2592},
    CR2Layout{{kCanonEOS450D}, 18, 22, 2874, K, kFixed, 10, 5, 4272, 2848},
    CR2Layout{{kCanonEOS500D}, 26, 62, K, K, kFixed, 10, 5, 4752, 3168},
    CR2Layout{{kCanonEOS550D, kCanonEOS600D, kCanonEOS1200D, kCanonEOS1300D, kCanonEOS4000D}, 51, 142, K, K, kSensor},
    CR2Layout{{kCanonEOS750D, kCanonEOS760D, kCanonEOSM3}, 34, 72, K, K, kSensor},
    CR2Layout{{kCanonEOS1100D}, 18, 62, K, K, kSensor},
    CR2Layout{{kCanonEOS2000D}, 47, 88, K, K, kSensor},
    CR2Layout{{kCanonPowerShotG9}, 12, 48, 3036, 4080, kFixed, 16, 12, 4000, 3000},
    CR2Layout{{kCanonPowerShotG10}, 13, 12, 3336, 4444, kFixed, 8, 4, 4416, 3312},
    CR2Layout{{kCanonPowerShotG11, kCanonPowerShotS90}, 16, 8, 2776, 3692, kFixed, 16, 12, 3648, 2736},
    CR2Layout{{kCanonPowerShotG12, kCanonPowerShotS95}, 12, 52, 2772, 3736, kSensor},
    CR2Layout{{kCanonPowerShotG15, kCanonPowerShotS100, kCanonPowerShotS110}, 11, 104, 3059, 4152, kSensor},
    CR2Layout{{kCanonPowerShotG16, kCanonPowerShotS120}, 18, 120, 3049, 4144, kSensor},
    CR2Layout{{kCanonPowerShotG1X}, 52, 80, 3362, 4484, kSensor},
    CR2Layout{{kCanonPowerShotG1XMarkII}, 50, 80, K, K, kSensor},
    CR2Layout{{kCanonPowerShotG3X}, 18, 96, K, K, kSensor},
    CR2Layout{{kCanonPowerShotG5X, kCanonPowerShotG7X, kCanonPowerShotG7XMarkII, kCanonPowerShotG9X, kCanonPowerShotG9XMarkII}, 40, 132, K, K, kSensor},
    CR2Layout{{kCanonPowerShotSX1IS}, 12, 192, K, K, kFixed, 152, 12, 3648, 2736},
    CR2Layout{{kCanonPowerShotSX50HS}, 18, 96, K, 4168, kSensor},
    CR2Layout{{kCanonPowerShotSX60HS}, 16, 96, K, 4767, kSensor},
};
// clang-format on

constexpr CanonSliceLayout Slices(uint32_t count, uint32_t width, uint32_t interleave = 0) {
  return {.fSliceWidth = width, .fSliceCount = count, .fInterleave = interleave};
}

constexpr CanonSliceLayout SubStripes(uint32_t count, uint32_t width, uint32_t stripes, uint32_t period) {
  return {.fSliceWidth = width,
          .fSliceCount = count,
          .fSubStripes = true,
          .fSubStripeCount = stripes,
          .fSubStripePeriod = period};
}

using M = CanonYCCMode;
constexpr bool kSmall = false;
constexpr bool kMedium = true;
constexpr double kSmallNoise = 0.7;
constexpr double kMediumNoise = 0.85;

// Firmware that changes a mode is the reader's business; the modes here are the common ones.
// clang-format off: a row a line.
constexpr std::array kSmallRaws = {
    CR2SmallRaw{{kCanonEOS1DMarkIII, kCanonEOS40D}, kSmall, Slices(3, 488), M::kOffset512, false, kSmallNoise, {3888, 2592}},
    CR2SmallRaw{{kCanonEOS1DMarkIV}, kSmall, Slices(5, 408), M::kBias4, false, kSmallNoise, {4896, 3264}},
    CR2SmallRaw{{kCanonEOS1DMarkIV}, kMedium, Slices(8, 408, 9), M::kBias6, true, kMediumNoise, {4896, 3264}},
    // Four slices of 648 make the small width of 2592; five would not fit it.
    CR2SmallRaw{{kCanonEOS1DX, kCanonEOS1DC}, kSmall, Slices(4, 648), M::kPlain, false, kSmallNoise, {5344, 3584}},
    CR2SmallRaw{{kCanonEOS1DX, kCanonEOS1DC}, kMedium, Slices(5, 648, 6), M::kPlain, true, kMediumNoise, {5344, 3584}},
    CR2SmallRaw{{kCanonEOS1DsMarkIII}, kSmall, Slices(3, 720), M::kOffset512, false, kSmallNoise, {5616, 3744}},
    CR2SmallRaw{{kCanonEOS1DXMarkII, kCanonEOS6D, kCanonEOS7DMarkII, kCanonEOS70D}, kSmall, Slices(3, 684), M::kPlain, false, kSmallNoise, {5568, 3708}},
    CR2SmallRaw{{kCanonEOS1DXMarkII, kCanonEOS6D, kCanonEOS7DMarkII, kCanonEOS70D}, kMedium, Slices(5, 684, 4), M::kPlain, true, kMediumNoise, {5568, 3708}},
    CR2SmallRaw{{kCanonEOS5DMarkII}, kSmall, Slices(3, 720), M::kBias4, false, kSmallNoise, {5616, 3744}},
    CR2SmallRaw{{kCanonEOS5DMarkII}, kMedium, Slices(10, 352, 11), M::kBias6, true, kMediumNoise, {5616, 3744}},
    CR2SmallRaw{{kCanonEOS5DMarkIII}, kSmall, Slices(3, 720), M::kPlain, false, kSmallNoise, {5920, 3950}},
    CR2SmallRaw{{kCanonEOS5DMarkIII}, kMedium, Slices(5, 660, 6), M::kPlain, true, kMediumNoise, {5920, 3950}},
    CR2SmallRaw{{kCanonEOS5DMarkIV}, kSmall, Slices(5, 672), M::kPlain, false, kSmallNoise, {8896, 5920}},
    CR2SmallRaw{{kCanonEOS5DMarkIV}, kMedium, Slices(8, 630, 4), M::kPlain, true, kMediumNoise, {8896, 5920}},
    CR2SmallRaw{{kCanonEOS5DS, kCanonEOS5DSR}, kSmall, Slices(5, 720), M::kPlain, false, kSmallNoise, {8896, 5920}},
    CR2SmallRaw{{kCanonEOS5DS, kCanonEOS5DSR}, kMedium, SubStripes(8, 720, 5, 54), M::kPlain, true, kMediumNoise, {8896, 5920}},
    CR2SmallRaw{{kCanonEOS6DMarkII}, kSmall, Slices(3, 780), M::kPlain, false, kSmallNoise, {6384, 4224}},
    CR2SmallRaw{{kCanonEOS6DMarkII}, kMedium, SubStripes(5, 936, 13, 108), M::kPlain, true, kMediumNoise, {6384, 4224}},
    CR2SmallRaw{{kCanonEOS7D, kCanonEOS60D, kCanonEOS60Da}, kSmall, Slices(5, 432), M::kBias4, false, kSmallNoise, kNone},
    CR2SmallRaw{{kCanonEOS7D, kCanonEOS60D, kCanonEOS60Da}, kMedium, Slices(8, 432, 9), M::kBias6, true, kMediumNoise, kNone},
    CR2SmallRaw{{kCanonEOS50D}, kSmall, Slices(3, 720), M::kBias4, false, kSmallNoise, {4752, 3168}},
    CR2SmallRaw{{kCanonEOS50D}, kMedium, Slices(7, 418, 8), M::kBias6, true, kMediumNoise, {4752, 3168}},
    CR2SmallRaw{{kCanonEOS77D, kCanonEOS80D, kCanonEOS800D, kCanonEOSM5, kCanonEOSM6, kCanonEOSM100, kCanonPowerShotG1XMarkIII}, kSmall, Slices(6, 500), M::kPlain, false, kSmallNoise, {6000, 4000}},
    CR2SmallRaw{{kCanonEOS77D, kCanonEOS80D, kCanonEOS800D, kCanonEOSM5, kCanonEOSM6, kCanonEOSM100, kCanonPowerShotG1XMarkIII}, kMedium, Slices(8, 504, 8), M::kPlain, true, kMediumNoise, {6000, 4000}},
};
// clang-format on

struct DaylightRow {
  CodeSet fCodes;
  CanonDaylight fLevels;
};

// clang-format off: a row a line.
constexpr std::array kDaylight = {
    DaylightRow{{kCanonEOS1DMarkII}, {2, 1.2685546875}},
    DaylightRow{{kCanonEOS1DMarkIIN}, {2.0234375, 1.3974609375}},
    DaylightRow{{kCanonEOS1DMarkIII}, {2.0732421875, 1.5126953125}},
    DaylightRow{{kCanonEOS1DMarkIV}, {2.111328125, 1.55859375}},
    DaylightRow{{kCanonEOS1DX, kCanonEOS1DC}, {1.9287109375, 1.37109375}},
    DaylightRow{{kCanonEOS1DsMarkII}, {1.9501953125, 1.5126953125}},
    DaylightRow{{kCanonEOS1DsMarkIII}, {2.09375, 1.4814453125}},
    DaylightRow{{kCanonEOS1DXMarkII}, {1.8486328125, 1.5654296875}},
    DaylightRow{{kCanonEOS5D}, {2, 1.490234375}},
    DaylightRow{{kCanonEOS5DMarkII}, {2.1513671875, 1.6572265625}},
    DaylightRow{{kCanonEOS5DMarkIII}, {2.00390625, 1.58984375}},
    DaylightRow{{kCanonEOS5DMarkIV}, {2.2509765625, 1.2294921875}},
    DaylightRow{{kCanonEOS5DS, kCanonEOS5DSR}, {2.4853515625, 1.4501953125}},
    DaylightRow{{kCanonEOS6D, kCanonEOS70D}, {1.9765625, 1.625}},
    DaylightRow{{kCanonEOS6DMarkII}, {2.3984375, 1.412109375}},
    DaylightRow{{kCanonEOS7D}, {2.08984375, 1.5107421875}},
    DaylightRow{{kCanonEOS7DMarkII}, {1.96875, 1.58984375}},
    DaylightRow{{kCanonEOS20D}, {1.8856304985337244, 1.4565004887585533}},
    DaylightRow{{kCanonEOS20Da}, {1.2668621700879765, 1.6304985337243403}},
    DaylightRow{{kCanonEOS30D}, {1.939453125, 1.5634765625}},
    DaylightRow{{kCanonEOS40D}, {2.2021484375, 1.45703125}},
    DaylightRow{{kCanonEOS50D}, {2.08984375, 1.412109375}},
    DaylightRow{{kCanonEOS60D}, {2.12890625, 1.5419921875}},
    DaylightRow{{kCanonEOS60Da}, {1.2685546875, 1.66796875}},
    DaylightRow{{kCanonEOS77D}, {1.8095703125, 1.662109375}},
    DaylightRow{{kCanonEOS80D}, {1.7685546875, 1.6650390625}},
    DaylightRow{{kCanonEOS100D, kCanonEOS650D, kCanonEOS700D, kCanonEOSM}, {2.1337890625, 1.546875}},
    DaylightRow{{kCanonEOS200D}, {2.107421875, 1.466796875}},
    DaylightRow{{kCanonEOS350D}, {2.275659824046921, 1.4711632453567938}},
    DaylightRow{{kCanonEOS400D}, {2.2509765625, 1.4716796875}},
    DaylightRow{{kCanonEOS450D}, {2.111328125, 1.423828125}},
    DaylightRow{{kCanonEOS500D}, {2.0400390625, 1.4482421875}},
    DaylightRow{{kCanonEOS550D}, {2.107421875, 1.5537109375}},
    DaylightRow{{kCanonEOS600D, kCanonEOS1200D}, {2.197265625, 1.5751953125}},
    DaylightRow{{kCanonEOS750D}, {2.142578125, 1.6982421875}},
    DaylightRow{{kCanonEOS760D, kCanonEOSM3}, {2.1923828125, 1.7177734375}},
    DaylightRow{{kCanonEOS800D}, {1.8486328125, 1.6572265625}},
    DaylightRow{{kCanonEOS1000D}, {2.146484375, 1.505859375}},
    DaylightRow{{kCanonEOS1100D}, {2.2802734375, 1.4609375}},
    DaylightRow{{kCanonEOS1300D, kCanonEOS4000D}, {2.0439453125, 1.501953125}},
    DaylightRow{{kCanonEOS2000D, kCanonEOSM6, kCanonEOSM100, kCanonPowerShotG1XMarkIII}, {1.50390625, 1.283203125}},
    DaylightRow{{kCanonEOSM2}, {1.9765625, 1.5830078125}},
    DaylightRow{{kCanonEOSM5}, {1.5244140625, 1.3271484375}},
    DaylightRow{{kCanonEOSM10}, {1.9931640625, 1.6103515625}},
    DaylightRow{{kCanonPowerShotG11}, {2.012401352874859, 1.7587373167981961}},
    DaylightRow{{kCanonPowerShotG12}, {2.0470324748040314, 1.683090705487122}},
    DaylightRow{{kCanonPowerShotG15}, {2.780456852791878, 1.9251269035532994}},
    DaylightRow{{kCanonPowerShotG16}, {2.782437745740498, 1.926605504587156}},
    DaylightRow{{kCanonPowerShotG1X, kCanonPowerShotG1XMarkII}, {2.4767309875141885, 1.330306469920545}},
    DaylightRow{{kCanonPowerShotG3X}, {2.5789473684210527, 1.409356725146199}},
    DaylightRow{{kCanonPowerShotG5X}, {2.5916015625, 1.37919921875}},
    DaylightRow{{kCanonPowerShotG7X}, {2.6568359375, 1.376171875}},
    DaylightRow{{kCanonPowerShotG7XMarkII}, {2.1708984375, 1.751953125}},
    DaylightRow{{kCanonPowerShotG9X}, {2.57646484375, 1.39443359375}},
    DaylightRow{{kCanonPowerShotG9XMarkII}, {2.0703125, 1.7529296875}},
    DaylightRow{{kCanonPowerShotS90}, {2.045784477945282, 1.6716917922948074}},
    DaylightRow{{kCanonPowerShotS95}, {2.028985507246377, 1.6789297658862876}},
    DaylightRow{{kCanonPowerShotS100}, {2.06140350877193, 2.463659147869674}},
    DaylightRow{{kCanonPowerShotS110}, {2.654046997389034, 2.0261096605744124}},
    DaylightRow{{kCanonPowerShotS120}, {2.6296728971962615, 1.352803738317757}},
    DaylightRow{{kCanonPowerShotSX50HS}, {1.9567053854276664, 1.4477296726504751}},
    DaylightRow{{kCanonPowerShotSX60HS}, {1.92669921875, 1.431416015625}},
};
// clang-format on

constexpr uint32_t kISO4[] = {50,   100,  125,  160,  200,  250,  320,  400,  500,   625,   640,   800,   1000,  1250,
                              1600, 2000, 2500, 3200, 4000, 5000, 6400, 8000, 10000, 12800, 25600, 51200, 102400};
constexpr uint32_t kISO5[] = {50,    100,   125,   160,   200,   250,   320,   400,   500,    625,   640,
                              800,   1000,  1250,  1600,  2000,  2500,  3200,  4000,  5000,   6400,  8000,
                              10000, 12800, 16000, 20000, 25600, 32000, 40000, 51200, 102400, 204800};
constexpr uint32_t kISO13[] = {50,    100,   125,   160,   200,   250,   320,   400,   500,   625,  640,
                               800,   1000,  1250,  1600,  2000,  2500,  3200,  4000,  5000,  6400, 8000,
                               10000, 12800, 16000, 20000, 25600, 32000, 40000, 51200, 102400};
constexpr uint32_t kISO19[] = {100,  125,  160,  200,  250,  320,  400,  500,  625,  640,  800,
                               1000, 1250, 1600, 2000, 2500, 3200, 4000, 5000, 6400, 12800};
constexpr uint32_t kISO20[] = {100,  125,  160,  200,  250,  320,  400,  500,  625,   640,   800,   1000,  1250,
                               1600, 2000, 2500, 3200, 4000, 5000, 6400, 8000, 10000, 12800, 16000, 25600, 51200};

/// Exceptions from lists of speeds that share a white.
template <size_t N>
constexpr std::array<CanonISOWhite, N> Table(
    const uint32_t (&isos)[N], uint32_t white,
    std::initializer_list<std::pair<uint32_t, std::initializer_list<uint32_t>>> groups) {
  std::array<CanonISOWhite, N> levels{};
  for (size_t i = 0; i < N; ++i) {
    levels[i] = {isos[i], white};
    for (const auto& [groupWhite, groupISOs] : groups) {
      if (std::ranges::find(groupISOs, isos[i]) != groupISOs.end()) levels[i].fWhite = groupWhite;
    }
  }
  return levels;
}

const auto kT4 = Table(kISO4, 15100, {{13100, {160, 320, 625, 640, 1250, 2500, 5000}}, {16200, {51200, 102400}}});
const auto kT4s = Table(kISO4, 12000, {{11100, {50}}, {10600, {160, 320, 625, 640, 1250, 2500, 5000}}});
const auto kT5 = Table(kISO5, 15100, {{13500, {10000, 20000, 40000}}, {16200, {102400, 204800}}});
const auto kT5s = Table(kISO5, 13000,
                        {{12000, {50, 25600, 32000}},
                         {10700, {10000, 20000, 40000}},
                         {13200, {51200}},
                         {13800, {102400}},
                         {14000, {204800}}});
const auto kT13 =
    Table(kISO13, 15000,
          {{13100, {160}}, {13000, {320, 625, 640, 1250, 2500, 5000, 10000, 20000}}, {16000, {51200, 102400}}});
const auto kT13s = Table(kISO13, 13000,
                         {{12000, {50}},
                          {11800, {160, 320, 625, 640, 1250, 2500, 5000, 10000}},
                          {13500, {25600, 32000, 40000, 51200, 102400}}});
const auto kT19 = Table(kISO19, 15400, {{13600, {100, 125}}, {12600, {160, 320, 625, 640, 1250, 2500}}});
const auto kT19s = Table(kISO19, 11400, {{9850, {100, 125}}, {9000, {160, 320, 625, 640, 1250, 2500}}});
const auto kT27s = Table(kISO19, 13200, {{12000, {100, 125}}, {10900, {160, 320, 625, 640, 1250, 2500}}});
const auto kT20 = Table(kISO20, 15100,
                        {{13400, {100, 125}},
                         {12400, {160, 320, 625, 640, 1250, 2500, 5000}},
                         {15300, {10000, 12800, 16000, 25600}},
                         {16000, {51200}}});
const auto kT20s =
    Table(kISO20, 12800,
          {{11700, {100, 125}}, {10400, {160, 320, 625, 640, 1250, 2500, 5000}}, {13200, {25600}}, {13600, {51200}}});

constexpr S kMakerNoteBlack =
    S{kCanonEOS1DMarkIV, kCanonEOS1DX, kCanonEOS1DC, kCanonEOS1DXMarkII} |
    S::Span(kCanonEOS5DMarkII, kCanonEOS7DMarkII) | S::Span(kCanonEOS50D, kCanonEOS200D) |
    S::Span(kCanonEOS500D, kCanonEOS800D) | S::Span(kCanonEOS1100D, kCanonEOS4000D) |
    S::Span(kCanonEOSM, kCanonEOSM10) |
    S{kCanonEOSM100,      kCanonPowerShotG10,        kCanonPowerShotG11,       kCanonPowerShotG15,
      kCanonPowerShotG16, kCanonPowerShotG1XMarkIII, kCanonPowerShotG7XMarkII, kCanonPowerShotG9XMarkII,
      kCanonPowerShotS90, kCanonPowerShotSX1IS,      kCanonPowerShotSX50HS,    kCanonPowerShotSX60HS};
constexpr S kLeftColumnsBlack = {kCanonPowerShotG12,  kCanonPowerShotG1X,  kCanonPowerShotG1XMarkII, kCanonPowerShotG3X,
                                 kCanonPowerShotG5X,  kCanonPowerShotG7X,  kCanonPowerShotG9X,       kCanonPowerShotS95,
                                 kCanonPowerShotS100, kCanonPowerShotS110, kCanonPowerShotS120};
constexpr S kRowDeltasBlack = {kCanonEOS1DMarkII,   kCanonEOS1DMarkIIN, kCanonEOS1DMarkIII, kCanonEOS1DsMarkII,
                               kCanonEOS1DsMarkIII, kCanonEOS5D,        kCanonEOS20D,       kCanonEOS20Da,
                               kCanonEOS30D,        kCanonEOS40D,       kCanonEOS350D,      kCanonEOS400D,
                               kCanonEOS450D,       kCanonEOS1000D,     kCanonPowerShotG9};

}  // namespace

const CR2Geometry* FindCR2Geometry(uint32_t code) { return FindRow(kGeometry, code); }

std::optional<CanonSize> ReinterpretedCR2Frame(uint32_t code, CanonSize stored) {
  for (const Reinterpretation& row : kReinterpretations) {
    if (row.fCodes.Has(code) && row.fStored == stored) return row.fRead;
  }
  return std::nullopt;
}

const CR2Layout* FindCR2Layout(uint32_t code) { return FindRow(kLayouts, code); }

const CR2SmallRaw* FindCR2SmallRaw(uint32_t code, bool medium) {
  for (const CR2SmallRaw& row : kSmallRaws) {
    if (row.fCodes.Has(code) && row.fMedium == medium) return &row;
  }
  return nullptr;
}

std::optional<CanonDaylight> CR2ReferenceDaylight(uint32_t code) {
  const DaylightRow* row = FindRow(kDaylight, code);
  return row ? std::optional(row->fLevels) : std::nullopt;
}

std::span<const CanonISOWhite> CR2WhiteLevels(CR2WhiteTable table) {
  switch (table) {
    case CR2WhiteTable::kT4: return kT4;
    case CR2WhiteTable::kT4s: return kT4s;
    case CR2WhiteTable::kT5: return kT5;
    case CR2WhiteTable::kT5s: return kT5s;
    case CR2WhiteTable::kT13: return kT13;
    case CR2WhiteTable::kT13s: return kT13s;
    case CR2WhiteTable::kT19: return kT19;
    case CR2WhiteTable::kT19s: return kT19s;
    case CR2WhiteTable::kT20: return kT20;
    case CR2WhiteTable::kT20s: return kT20s;
    case CR2WhiteTable::kT27s: return kT27s;
  }
  return {};
}

uint32_t CR2WhiteAt(CR2WhiteTable table, uint32_t iso) {
  const auto levels = CR2WhiteLevels(table);
  const auto found = std::ranges::find(levels, iso, &CanonISOWhite::fISO);
  RequireFormat(found != levels.end(), "No white level for the ISO speed");
  return found->fWhite;
}

CR2Black FindCR2Black(uint32_t code) {
  if (kMakerNoteBlack.Has(code)) return CR2Black::kMakerNote;
  if (kLeftColumnsBlack.Has(code)) return CR2Black::kLeftColumnsMean;
  if (kRowDeltasBlack.Has(code)) return CR2Black::kRowDeltas;
  return CR2Black::kNone;
}
