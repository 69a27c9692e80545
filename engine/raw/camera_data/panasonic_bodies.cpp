// Panasonic's bodies, and the Leica bodies that Panasonic makes, one row each, by camera code.

#include "raw/camera_data/panasonic_bodies.h"

#include <algorithm>
#include <utility>

#include "raw/camera_data/camera_codes.h"

namespace {

using namespace camera;

// The colours that the tables have measured.

constexpr ColourValues kFZ30 = {.fA = {1.2943, -0.6314, 0.0373, -0.4631, 1.1756, 0.3284, -0.0420, 0.1028, 0.8019},
                                .fD65 = {1.0782, -0.3853, -0.1128, -0.6548, 1.4228, 0.2529, -0.1425, 0.1899, 0.8169}};

constexpr ColourValues kDigilux2 = {
    .fA = {1.3234, -0.6277, 0.0209, -0.5239, 1.2753, 0.2787, -0.1274, 0.1894, 0.8325},
    .fD65 = {1.1147, -0.3895, -0.1261, -0.6201, 1.4017, 0.2379, -0.2614, 0.3155, 0.7609}};

// Used by the DMC-LX3 in `kBodies` and by its twin, the Leica D-LUX 4, in `kNamedRows`, where it
// is the only row with measured values.
constexpr ColourValues kLX3 = {.fA = {0.9681, -0.4463, 0.0434, -0.3406, 1.0284, 0.3636, -0.0481, 0.1400, 0.6288},
                               .fD65 = {0.8017, -0.2566, -0.0648, -0.4936, 1.2209, 0.3092, -0.1511, 0.2357, 0.6023}};

// The only values in this table with forward matrices. A row of a forward matrix sums to the D50
// white, about 0.964, 1 and 0.825 from top to bottom: for light A the first is 0.6916 + 0.1646 +
// 0.1081 = 0.9643. A sum that is off after an edit points to a mistyped number.
constexpr ColourValues kGH5 = {
    .fA = {0.8471, -0.3191, -0.0133, -0.4102, 1.2327, 0.1974, -0.0411, 0.1065, 0.6206},
    .fD65 = {0.7641, -0.2336, -0.0605, -0.3218, 1.1299, 0.2187, -0.0485, 0.1338, 0.5121},
    .fForwardA = {0.6916, 0.1646, 0.1081, 0.2053, 0.8409, -0.0461, 0.0375, -0.3470, 1.1346},
    .fForwardD65 = {0.6434, 0.3650, -0.0441, 0.1881, 1.0818, -0.2699, 0.0067, -0.1751, 0.9936}};

/// The Leica twins of Panasonic's bodies that have no camera code of their own, and a model that came after its twin,
/// which pictures name only by text. No key equals another, so the order decides nothing.
constexpr ColourRow kNamedRows[] = {
    {"Leica V-LUX 1", Adjusted("Tvq 3.5")},   {"Leica D-LUX 3", Adjusted("Tvq 3.6")},
    {"Leica DIGILUX 3", Adjusted("Tvq 3.5")}, {"Leica D-LUX 4", Derived("Matrix", &kLX3)},
    {"Leica D-LUX 5", Forward(2010)},         {"Leica D-LUX 6", Forward(2012)},
    {"Leica D-LUX (Typ 109)", Forward(2014)}, {"Leica C (Typ 112)", Forward(2013)},
    {"Leica V-LUX 2", Forward(2010)},         {"Leica V-LUX 3", Forward(2011)},
    {"Leica V-LUX 4", Forward(2012)},         {"Leica V-LUX (Typ 114)", Forward(2014)},
    {"Panasonic DC-FZ1000M2", Forward(2018)},
};

// What each sensor size keeps, by the rows that share it.

constexpr int32_t K = kKeptEdge;

// A rule for one exact width that sets only the right edge. It names no height, so it holds for
// each height of that width: Right(5488, 5480) drops the last 8 of 5488 columns whatever the
// number of rows.
constexpr PanasonicSizeRule Right(uint32_t width, int32_t right) {
  // The trim runs top, left, bottom, right, so the rows are the first and third entries and the
  // columns the second and fourth. K in a place means that this rule does not set that edge.
  return {.fWidth = width, .fTrim = {K, K, K, right}};
}
/// For this width and any wider one.
constexpr PanasonicSizeRule RightFrom(uint32_t width, int32_t right) {
  // With `fOrWider` the width is a lower bound, while the right edge stays an absolute column:
  // RightFrom(5040, 4928) ends a raw of 5264 columns at 4928 too, not at a column in proportion.
  return {.fWidth = width, .fOrWider = true, .fTrim = {K, K, K, right}};
}
// Names neither width nor height, so it suits a raw of any size. The two entries of each axis
// agree, -3 with -3 and -1 with -1, so the border is moved and not resized.
constexpr PanasonicSizeRule kShiftedBorder{.fBorderShift = {-3, -1, -3, -1}};

// clang-format off: a rule a line, where it fits.
constexpr PanasonicSizeRule kCLUXRules[] = {Right(5488, 5480)};
// Needs no width, since the family that uses it admits a single size, 3880 by 2170. Columns 6 to
// 3863 remain, 3857 of them; top and bottom are left alone.
constexpr PanasonicSizeRule kDLUX2Rules[] = {PanasonicSizeRule{.fTrim = {K, 6, K, 3863}}};
// The body's row admits only the width 3304, so the rule can leave the width out; 3288 drops the
// last 16 columns.
constexpr PanasonicSizeRule kFZ30Rules[] = {PanasonicSizeRule{.fTrim = {K, K, K, 3288}}};
// A raw of 3770 by 2799 fits the first two rules, and each has K where the other sets an edge: the
// first gives columns 27 to 3699, 3672 of them, the second rows 21 to 2779. A top of 21 is odd, so
// the Bayer pattern begins on its other row than it would with an even top; the rule therefore
// brings phase 1, where the body's row has 3.
constexpr PanasonicSizeRule kFZ50Rules[] = {PanasonicSizeRule{.fWidth = 3770, .fTrim = {K, 27, K, 3699}},
                                         PanasonicSizeRule{.fWidth = 3770, .fHeights = {2799}, .fTrim = {21, K, 2779, K}, .fPhase = 1},
                                         PanasonicSizeRule{.fWidth = 3690, .fTrim = {K, 9, 2748, 3680}}};
// Both widths keep the same 4248 columns, 4265 less 17 and 4251 less 3. The larger begins at row
// 15, an odd one, which swaps the rows of the Bayer pattern, so it brings its own phase 1. The
// smaller sets no top and no phase, which leaves the 3 of the body's row.
constexpr PanasonicSizeRule kLX2Rules[] = {PanasonicSizeRule{.fWidth = 4330, .fTrim = {15, 17, 2415, 4265}, .fPhase = 1},
                                        PanasonicSizeRule{.fWidth = 4290, .fTrim = {K, 3, 2388, 4251}}};
// The loss differs by width, 30 columns of 3213 and 11 of 3177, so it cannot be replaced by one
// margin.
constexpr PanasonicSizeRule kL1Rules[] = {Right(3213, 3183), Right(3177, 3166)};
// The two widths keep the same 3096 columns from different starts: 3114 less 18, and 3100 less 4.
// Both starts are even, so the Bayer columns keep their order and neither rule needs a phase.
constexpr PanasonicSizeRule kFZ8Rules[] = {PanasonicSizeRule{.fWidth = 3170, .fTrim = {K, 18, K, 3114}},
                                        PanasonicSizeRule{.fWidth = 3130, .fTrim = {K, 4, K, 3100}},
                                        PanasonicSizeRule{.fWidth = 3130, .fHeights = {2367}, .fTrim = {13, K, 2339, K}}};
// The widths 3370 and 3330 keep the same 3288 columns, 3303 less 15 and 3299 less 11. The last
// rule names a height and no width, and sets only the top, so it adds to a width's rule and does
// not contradict it. Its top of 10 is even: the Bayer rows keep their order and no phase is given.
constexpr PanasonicSizeRule kFZ18Rules[] = {PanasonicSizeRule{.fWidth = 3370, .fTrim = {K, 15, K, 3303}},
                                         PanasonicSizeRule{.fWidth = 3330, .fTrim = {K, 11, K, 3299}},
                                         PanasonicSizeRule{.fHeights = {2511}, .fTrim = {10, K, K, K}}};
// Neither width nor height is named, and the body's row restricts no sizes, so each raw of this
// body ends at column 3679.
constexpr PanasonicSizeRule kL10Rules[] = {PanasonicSizeRule{.fTrim = {K, K, K, 3679}}};
// A raw of 4508 by 3330 fits both rules: the first gives the right edge 4429, the second the
// bottom 3324. Each leaves the other's edge at K, so their order makes no difference.
constexpr PanasonicSizeRule kFX150Rules[] = {Right(4508, 4429), PanasonicSizeRule{.fWidth = 4508, .fHeights = {3330}, .fTrim = {K, K, 3324, K}}};
// The same widths and right edges as `kLX3Rules`, kept apart because that table also shifts the
// border. The width 3836 loses 28 columns, the other three 56 each.
constexpr PanasonicSizeRule kFZ28Rules[] = {Right(3836, 3808), Right(3724, 3668), Right(2828, 2772), Right(4060, 4004)};
// The shift at the end names no size, so it goes with all four widths and also with a width that
// is not listed. A raw 3836 wide fits both Right(3836, 3808) and the shift.
constexpr PanasonicSizeRule kLX3Rules[] = {Right(3836, 3808), Right(3724, 3668), Right(2828, 2772), Right(4060, 4004), kShiftedBorder};
// Width alone does not decide here, so these rules name heights too. A raw 2968 wide ends at
// column 2856 when it has 1914 rows, but at 2752 when it has 2070 or 2754. Likewise 3864 columns
// end at 3664 or at 3792, and only the former also loses rows, from 2751 on. A size that is not
// listed fits nothing but the border shift.
constexpr PanasonicSizeRule kLX5Rules[] = {PanasonicSizeRule{.fWidth = 2968, .fHeights = {1914}, .fTrim = {K, K, K, 2856}},
                                        PanasonicSizeRule{.fWidth = 2968, .fHeights = {2070, 2754}, .fTrim = {K, K, K, 2752}},
                                        PanasonicSizeRule{.fWidth = 3192, .fHeights = {1698}, .fTrim = {K, K, K, 2992}},
                                        PanasonicSizeRule{.fWidth = 3864, .fHeights = {2754}, .fTrim = {K, K, 2751, 3664}},
                                        PanasonicSizeRule{.fWidth = 3864, .fHeights = {2538}, .fTrim = {K, K, K, 3792}},
                                        PanasonicSizeRule{.fWidth = 4088, .fHeights = {2250}, .fTrim = {K, K, K, 3984}},
                                        kShiftedBorder};
// Each rule asks for a width and a height together: 3696 columns end at 3664 only in a raw of 2752
// rows. There is no border shift, unlike in `kLX5Rules`, though both bodies have the layout
// `kAnyBorder`.
constexpr PanasonicSizeRule kLX7Rules[] = {PanasonicSizeRule{.fWidth = 3696, .fHeights = {2752}, .fTrim = {K, K, K, 3664}},
                                        PanasonicSizeRule{.fWidth = 3920, .fHeights = {2536}, .fTrim = {K, K, K, 3792}},
                                        PanasonicSizeRule{.fWidth = 2800, .fHeights = {2752}, .fTrim = {K, K, K, 2758}},
                                        PanasonicSizeRule{.fWidth = 4144, .fHeights = {2248}, .fTrim = {K, K, K, 3984}}};
// The same rule as in `kCLUXRules` and `kFZ2500Rules`, in a table of its own, so a change to this
// body's edge leaves the others as they are.
constexpr PanasonicSizeRule kLX9Rules[] = {Right(5488, 5480)};
constexpr PanasonicSizeRule kLX100Rules[] = {PanasonicSizeRule{.fWidth = 4112, .fHeights = {3088}, .fTrim = {K, K, K, 4127}},
                                          PanasonicSizeRule{.fWidth = 4272, .fHeights = {2856}, .fTrim = {K, K, K, 4287}},
                                          PanasonicSizeRule{.fWidth = 4480, .fHeights = {2520}, .fTrim = {K, K, K, 4495}},
                                          PanasonicSizeRule{.fWidth = 3088, .fHeights = {3088}, .fTrim = {K, K, K, 3106}}};
// Reaches the DMC-LF1 and the DMC-ZS50 through `kLF1Family`. `kGF5Rules` holds the same pairs for
// a family that has a fixed phase.
constexpr PanasonicSizeRule kLF1Rules[] = {Right(3024, 3008), Right(4144, 4016)};
// Two families point here, `kG1Family` and `kG2Family`, so an edit touches four bodies: G1, GH1,
// G2 and G10. The last rule names only a height: whichever width has 3016 rows stops at row 3004,
// besides the right edge that its own rule gives.
constexpr PanasonicSizeRule kG1Rules[] = {Right(4172, 4144), Right(4396, 4368), Right(3052, 3010), Right(4060, 4008), PanasonicSizeRule{.fHeights = {3016}, .fTrim = {K, K, 3004, K}}};
// `kGH2Rules` lists these two widths as well but ends them later, 4760 at 4624 and not 4608, 3640
// at 3472 and not 3440. The edge belongs to the body, not to the width.
constexpr PanasonicSizeRule kG3Rules[] = {Right(4760, 4608), Right(3640, 3440)};
// Several bodies deliver 4816 columns and end them differently: 4624 here and in `kGH3Rules`, 4608
// for the G7 and G8, 4704 for the GF9, 4620 for the GX85, 4634 for the FZ70. Copy no edge from one
// table to another on the strength of an equal width.
constexpr PanasonicSizeRule kG5Rules[] = {Right(4816, 4624)};
// Seven bodies share this through `kG7Family`, among them the GF6, GX7 and GM1, so a new width
// added for one of them holds for all seven.
constexpr PanasonicSizeRule kG7Rules[] = {Right(4816, 4608), Right(3472, 3440)};
// The first rule of `kG7Rules` without its second: this table has nothing for a raw 3472 wide.
constexpr PanasonicSizeRule kG8Rules[] = {Right(4816, 4608)};
constexpr PanasonicSizeRule kG9Rules[] = {Right(5264, 5208)};
// The loss does not follow from the width: 136 columns of 4760, 216 of 4984 and of 5208, and 168
// of 3640.
constexpr PanasonicSizeRule kGH2Rules[] = {Right(4760, 4624), Right(4984, 4768), Right(5208, 4992), Right(3640, 3472)};
// Used by the GH3 and the GH4, whose rows stand apart because only the GH3 sets
// `fBaselineFromLevels`.
constexpr PanasonicSizeRule kGH3Rules[] = {Right(4816, 4624)};
// Also the rules of the GX8 and GX9 rows, which name this table directly and not through a family.
// Each width of 5264 loses its last 56 columns.
constexpr PanasonicSizeRule kGH5Rules[] = {Right(5264, 5208)};
constexpr PanasonicSizeRule kGH5SRules[] = {Right(3888, 3852)};
// The width 4060 ends at 4032 here, at 4018 for the GF1, at 4008 for the G1 and at 4004 for the
// LX3, so these tables cannot be merged. The border shift is the one that the LX3 has.
constexpr PanasonicSizeRule kFZ35Rules[] = {Right(4060, 4032), kShiftedBorder};
constexpr PanasonicSizeRule kGF1Rules[] = {Right(3052, 3010), Right(4060, 4018)};
constexpr PanasonicSizeRule kGF2Rules[] = {Right(4088, 4018)};
// `kGF2Rules` with one more width: 3192 columns lose 184, where 4088 lose 70.
constexpr PanasonicSizeRule kGF3Rules[] = {Right(4088, 4018), Right(3192, 3008)};
constexpr PanasonicSizeRule kGF5Rules[] = {Right(3024, 3008), Right(4144, 4016)};
constexpr PanasonicSizeRule kGF9Rules[] = {Right(4816, 4704)};
// Each rule carries its own border shift, so one for the whole width would not do. The right edge
// is 4334 at all three heights of width 4396, but at 2454 rows the third shift is -6 and not -2,
// so the entries of that axis no longer agree and the border changes size as well as place. Only
// the height 3258 also sets a bottom, 3253. A raw 4396 wide with another height fits none of these
// rules.
constexpr PanasonicSizeRule kFZ40Rules[] = {PanasonicSizeRule{.fWidth = 4396, .fHeights = {3258}, .fTrim = {K, K, 3253, 4334}, .fBorderShift = {-2, 0, -2, 0}},
                                         PanasonicSizeRule{.fWidth = 4396, .fHeights = {2898}, .fTrim = {K, K, K, 4334}, .fBorderShift = {-2, 0, -2, 0}},
                                         PanasonicSizeRule{.fWidth = 4396, .fHeights = {2454}, .fTrim = {K, K, K, 4334}, .fBorderShift = {-2, 0, -6, 0}},
                                         PanasonicSizeRule{.fWidth = 3276, .fHeights = {3252}, .fTrim = {K, K, K, 3248}, .fBorderShift = {-3, 0, -5, 0}}};
constexpr PanasonicSizeRule kFZ70Rules[] = {Right(4816, 4634)};
// A lower bound and not an exact width: 5040 columns and more all end at 4928, so a wider raw
// needs no rule of its own.
constexpr PanasonicSizeRule kFZ80Rules[] = {RightFrom(5040, 4928)};
// One right edge serves three heights, which is why they stand in one list. In the second rule
// 3248 occurs twice with different meanings: the number of rows asked for, and the column where
// the picture ends.
constexpr PanasonicSizeRule kFZ100Rules[] = {PanasonicSizeRule{.fWidth = 4536, .fHeights = {2448, 2896, 3256}, .fTrim = {K, K, K, 4336}},
                                          PanasonicSizeRule{.fWidth = 3416, .fHeights = {3248}, .fTrim = {K, K, K, 3248}}};
// Unlike `kFZ300Rules`, which ends the width 4144 at the same column 4016 for any height, this
// asks for one of three heights; a raw 4144 wide with another number of rows fits no rule.
constexpr PanasonicSizeRule kFZ150Rules[] = {PanasonicSizeRule{.fWidth = 4144, .fHeights = {2264, 2688, 3016}, .fTrim = {K, K, K, 4016}},
                                          PanasonicSizeRule{.fWidth = 3024, .fHeights = {3008}, .fTrim = {K, K, K, 3008}}};
constexpr PanasonicSizeRule kFZ300Rules[] = {Right(4144, 4016)};
// The widths lose 8, 168 and 40 columns in turn. `kCM1Rules` repeats these numbers for the phones'
// family, so a correction that concerns the sensor has to be made in both.
constexpr PanasonicSizeRule kFZ1000Rules[] = {Right(5488, 5480), Right(5040, 4872), Right(3696, 3656)};
constexpr PanasonicSizeRule kCM1Rules[] = {Right(5488, 5480), Right(5040, 4872), Right(3696, 3656)};
constexpr PanasonicSizeRule kFZ2500Rules[] = {Right(5488, 5480)};
constexpr PanasonicSizeRule kGX85Rules[] = {Right(4816, 4620)};
// The same as `kZS60Rules`; `kFZ80Rules` has the same lower bound but ends 16 columns later, at
// 4928.
constexpr PanasonicSizeRule kZS40Rules[] = {RightFrom(5040, 4912)};
constexpr PanasonicSizeRule kZS60Rules[] = {RightFrom(5040, 4912)};
// Begins only at 5264 columns, so a raw between 5040 and 5263 wide, which the ZS40 and ZS60 tables
// accept, fits no rule here.
constexpr PanasonicSizeRule kZS70Rules[] = {RightFrom(5264, 5200)};
// clang-format on

constexpr PanasonicPhase PatternOr(uint32_t fallback) { return {fallback, true}; }

// The upper end of an open ISO range: {12801, kAnyISO, 1} holds for everything above 12800. Both
// ends belong to a range, which is how {80, 80, 2000} can stand for ISO 80 alone.
constexpr uint32_t kAnyISO = UINT32_MAX;

// The pitches of the sensors that several bodies share: Four Thirds, one-inch and 1/2.3-inch ones.
const SensorPitch kPitchFourThirds4000 = {.fMicrometers = Diagonal(17.3, 13, 4000, 3000)};
// 17.3 mm over 4592 columns and 13 mm over 3448 rows both come to about 3.77 micrometres, so the
// pixels are square. That is a quick test for a new entry: the two quotients should nearly agree.
const SensorPitch kPitchFourThirds4592 = {.fMicrometers = Diagonal(17.3, 13, 4592, 3448)};
// About 3.76 micrometres, hardly less than for 4592 columns; what tells the two constants apart is
// the picture size, so choose by that.
const SensorPitch kPitchFourThirds4608 = {.fMicrometers = Diagonal(17.3, 13, 4608, 3456)};
// 13.2 mm over 5472 columns and 8.8 mm over 3648 rows are both 2.41 micrometres. The pitches have
// to stay above `kBodies`, whose rows copy them: objects of one file that are initialised at
// start-up are initialised in the order of their definitions, and a row built earlier would copy a
// pitch of zero.
const SensorPitch kPitchOneInch5472 = {.fMicrometers = Diagonal(13.2, 8.8, 5472, 3648)};
// Roughly 1.5 micrometres: 6.17 mm over 4000 columns is 1.54, and 4.55 mm over 3000 rows is 1.52.
const SensorPitch kPitchSmall4000 = {.fMicrometers = Diagonal(6.17, 4.55, 4000, 3000)};
// The same sensor dimensions as for 4000 columns, divided among 4896, which brings the pitch down
// to about 1.25 micrometres.
const SensorPitch kPitchSmall4896 = {.fMicrometers = Diagonal(6.17, 4.55, 4896, 3672)};
const SensorPitch kPitchSmall5184 = {.fMicrometers = Diagonal(6.17, 4.55, 5184, 3888)};

/// A body of a family: the family's fields, with the body's code, name and the part that every make's row holds.
zv_panasonic_body Member(const zv_panasonic_body& family, uint32_t code, std::string_view model, zv_camera_body body,
                         std::string_view make = "Panasonic") {
  // The qualifier is needed. The plain name would find this function first, and as its last
  // parameter has a default, the four arguments would fit and it would call itself without end.
  // `body` is taken by value and moved on, so it must not be read after this line.
  zv_panasonic_body member = camera::Member(family, code, model, std::move(body));
  // The shared function is not told the make, so it is set here, over whatever the family holds. A
  // Leica row made this way must pass "Leica" as the last argument, or it becomes a Panasonic.
  // Model and make come as views; pass literals, which last as long as the program.
  member.fMake = make;
  return member;
}

/// The fields that the bodies of a family share: the same sensor, or the same make of data.
constexpr zv_panasonic_body kCLUXFamily = {.fPhase = {3},
                                           .fRules = kCLUXRules,
                                           .fLayout = kUserCrop,
                                           .fWhites = {{{80, 80, 2000}}},
                                           .fBaseline = {{{0, 99, -0.5}, {12801, kAnyISO, 1}}},
                                           .fRecordsUserCrop = true};
// For the DIGILUX 2 and the DMC-LC1, which differ only in code, name and make. They admit one
// size, 2568 by 1928, and have no size rules.
constexpr zv_panasonic_body kDIGILUX2Family = {.fOnlySizes = {{{2568, 1928, 1928}}},
                                               .fPhase = {1},
                                               .fLayout = kFixedCrop,
                                               .fOlder = true,
                                               .fFixesBadPixels = false,
                                               .fWhiteFromMaximum = true};
constexpr zv_panasonic_body kDLUX2Family = {.fOnlySizes = {{{3880, 2170, 2170}}},
                                            .fPhase = {1},
                                            .fRules = kDLUX2Rules,
                                            .fOlder = true,
                                            .fFixesBadPixels = false};
// Here 3 is only the fallback phase, while `kGF5Family`, with the same widths and edges, states 3
// outright. That difference keeps the two families apart.
constexpr zv_panasonic_body kLF1Family = {.fPhase = PatternOr(3), .fRules = kLF1Rules};
// For the G1 and the GH1. The GH1 alone asks for hot pixel pairs, which it can do because that
// field lies in the member's own part and not in the family.
constexpr zv_panasonic_body kG1Family = {
    .fPhase = {3}, .fRules = kG1Rules, .fLayout = kListedWidths, .fFlatBlack = true};
// `kG1Family` with white levels added, for the G2 and the G10: 3900 up to and including ISO 800,
// and `kFullWhite` as the white for the rest. The size rules are the same table, so the two
// families change together there.
constexpr zv_panasonic_body kG2Family = {.fPhase = {3},
                                         .fRules = kG1Rules,
                                         .fLayout = kListedWidths,
                                         .fFlatBlack = true,
                                         .fWhites = {{{0, 800, 3900}}},
                                         .fWhite = kFullWhite};
// For the G3 and the GX1. The phase is 0, unlike that of the other families, so a body moved here
// from one of them would have its colours exchanged.
constexpr zv_panasonic_body kG3Family = {.fPhase = {0}, .fRules = kG3Rules};
constexpr zv_panasonic_body kG5Family = {.fPhase = {2}, .fRules = kG5Rules};
// The largest family. What its members do not share goes into their own part: the GF6 has a green
// split of 1.09 where the others have 1.2, and the GF7 and GF8 ask for no hot pixel repair.
constexpr zv_panasonic_body kG7Family = {.fPhase = PatternOr(3), .fRules = kG7Rules};
// Shares a way of reading and not a sensor: the GF5 has the pitch of a Four Thirds sensor, the
// FZ200 that of a 1/2.3-inch one, and each gives it in its own part.
constexpr zv_panasonic_body kGF5Family = {.fPhase = {3}, .fRules = kGF5Rules};
// The ranges of `fWhites` overlap: ISO 100 lies in both, ISO 150 only in the second. The narrower
// one stands first, and its 2800 would have no effect if the later entry won, so keep that order
// when adding a range.
constexpr zv_panasonic_body kGF9Family = {.fPhase = PatternOr(3),
                                          .fRules = kGF9Rules,
                                          .fLayout = kUserCrop,
                                          .fWhites = {{{0, 124, 2800}, {0, 159, 3200}}},
                                          .fRecordsUserCrop = true};
// For the CM1 and the CM10, with a fixed phase of 1; the FZ1000 has the same widths and edges but
// phase 3.
constexpr zv_panasonic_body kCM1Family = {.fPhase = {1}, .fRules = kCM1Rules};

const zv_panasonic_body kBodies[] = {
    Member(kCLUXFamily, kLeicaCLUX, "C-LUX", {.fStandIn = kLeicaDIGILUX2}, "Leica"),
    Member(kDIGILUX2Family, kLeicaDIGILUX2, "DIGILUX 2", {.fColour = CameraColour{Adjusted({}, &kDigilux2)}}, "Leica"),
    Member(kDLUX2Family, kLeicaDLUX2, "D-LUX2",
           {.fColour = CameraColour{Adjusted("Tvq 3.2")}, .fStandIn = kLeicaDIGILUX2}, "Leica"),
    Member(kDIGILUX2Family, kPanasonicDMCLC1, "DMC-LC1", {.fColour = CameraColour{Adjusted({}, &kDigilux2)}}),
    {.fCode = kPanasonicDMCFZ30,
     .fModel = "DMC-FZ30",
     .fBody = {.fColour = CameraColour{Adjusted("Tvq 3.2", &kFZ30)}},
     .fOnlySizes = {{{3304, 1846, 2458}}},
     .fPhase = {1},
     .fRules = kFZ30Rules,
     .fOlder = true,
     .fFixesBadPixels = false},
    {.fCode = kPanasonicDMCFZ50,
     .fModel = "DMC-FZ50",
     .fBody = {.fColour = CameraColour{Adjusted("Tvq 3.5")}, .fStandIn = kPanasonicDMCFZ30},
     .fOnlySizes = {{{3770, 2067, 2799}, {3690, 2067, 2751}}},
     .fPhase = {3},
     .fRules = kFZ50Rules,
     .fOlder = true},
    Member(kDLUX2Family, kPanasonicDMCLX1, "DMC-LX1",
           {.fColour = CameraColour{Adjusted("Tvq 3.2")}, .fStandIn = kPanasonicDMCFZ30}),
    {.fCode = kPanasonicDMCLX2,
     .fModel = "DMC-LX2",
     .fBody = {.fColour = CameraColour{Adjusted("Tvq 3.6")}, .fStandIn = kPanasonicDMCFZ30},
     .fOnlySizes = {{{4330, 2439, 2439}, {4290, 2391, 2391}}},
     .fPhase = {3},
     .fRules = kLX2Rules,
     .fOlder = true},
    {.fCode = kPanasonicDMCL1,
     .fModel = "DMC-L1",
     .fBody = {.fColour = CameraColour{Adjusted("Tvq 3.5")}, .fStandIn = kPanasonicDMCFZ30},
     .fOnlySizes = {{{3213, 1779, 2383}, {3177, 1779, 2367}}},
     .fPhase = {3},
     .fRules = kL1Rules,
     .fOlder = true},
    {.fCode = kPanasonicDMCFZ8,
     .fModel = "DMC-FZ8",
     .fBody = {.fColour = CameraColour{Adjusted("Tvq 4.0")}, .fStandIn = kPanasonicDMCFZ30},
     .fOnlySizes = {{{3170, 1728, 2367}, {3130, 1728, 2319}}},
     .fPhase = {1},
     .fRules = kFZ8Rules,
     .fLayout = kPacked12,
     .fOlder = true},
    {.fCode = kPanasonicDMCFZ18,
     .fModel = "DMC-FZ18",
     .fBody = {.fColour = CameraColour{Adjusted("Tvq 4.2")}, .fStandIn = kPanasonicDMCLX3},
     .fOnlySizes = {{{3370, 1500, 2511}, {3330, 1500, 2479}}},
     .fPhase = {3},
     .fRules = kFZ18Rules,
     .fLayout = kPacked12,
     .fOlder = true},
    {.fCode = kPanasonicDMCL10,
     .fModel = "DMC-L10",
     .fBody = {.fColour = CameraColour{Adjusted("Tvq 4.3")}, .fStandIn = kPanasonicDMCLX3},
     .fPhase = {3},
     .fRules = kL10Rules,
     .fFlatBlack = true},
    {.fCode = kPanasonicDMCFX150,
     .fModel = "DMC-FX150",
     .fBody = {.fColour = CameraColour{Derived("Matrix")}, .fStandIn = kPanasonicDMCLX3},
     .fPhase = {2},
     .fRules = kFX150Rules,
     .fLayout = kListedWidths,
     .fFlatBlack = true},
    {.fCode = kPanasonicDMCFZ28,
     .fModel = "DMC-FZ28",
     .fBody = {.fColour = CameraColour{Derived("Matrix")}, .fStandIn = kPanasonicDMCLX3},
     .fPhase = {2},
     .fRules = kFZ28Rules,
     .fLayout = kListedWidths,
     .fFlatBlack = true},
    {.fCode = kPanasonicDMCLX3,
     .fModel = "DMC-LX3",
     .fBody = {.fColour = CameraColour{Derived("Matrix", &kLX3)}},
     .fPhase = {2},
     .fRules = kLX3Rules,
     .fLayout = kListedWidths,
     .fFlatBlack = true,
     .fLateralColorFromExif = true},
    {.fCode = kPanasonicDMCLX5,
     .fModel = "DMC-LX5",
     .fBody = {.fColour = CameraColour{Forward(2010)}, .fStandIn = kPanasonicDMCLX3, .fGreenSplit = SplitRatio(1.05)},
     .fPhase = {0},
     .fRules = kLX5Rules,
     .fLayout = kAnyBorder},
    {.fCode = kPanasonicDMCLX7,
     .fModel = "DMC-LX7",
     .fBody = {.fColour = CameraColour{Forward(2012)},
               .fStandIn = kPanasonicDMCLX3,
               .fPitch = {.fMicrometers = Diagonal(6.8, 5.1, 3648, 2736)},
               .fGreenSplit = SplitRatio(1.17)},
     .fPhase = {0},
     .fRules = kLX7Rules,
     .fLayout = kAnyBorder},
    {.fCode = kPanasonicDMCLX9,
     .fModel = "DMC-LX9",
     .fBody = {.fColour = CameraColour{Forward(2016)},
               .fStandIn = kPanasonicDMCLX3,
               .fPitch = kPitchOneInch5472,
               .fGreenSplit = SplitRatio(1.05)},
     .fPhase = PatternOr(0),
     .fRules = kLX9Rules,
     .fLayout = kUserCrop,
     .fWhites = {{{0, 99, 2095}, {0, 124, 3400}}},
     .fBaseline = {{{12801, kAnyISO, 1}}},
     .fRecordsUserCrop = true},
    {.fCode = kPanasonicDMCLX100,
     .fModel = "DMC-LX100",
     .fBody = {.fColour = CameraColour{Forward(2014)},
               .fStandIn = kPanasonicDMCLX3,
               .fPitch = kPitchFourThirds4608,
               .fGreenSplit = SplitRatio(1.19)},
     .fPhase = {2},
     .fRules = kLX100Rules,
     .fLayout = kAnyBorder | kUserCrop,
     .fWhites = {{{0, 199, 2095}}},
     .fBaseline = {{{0, 199, -1}}}},
    Member(kLF1Family, kPanasonicDMCLF1, "DMC-LF1",
           {.fColour = CameraColour{Forward(2013)},
            .fStandIn = kPanasonicDMCLX3,
            .fPitch = {.fMicrometers = Diagonal(7.44, 5.58, 4000, 3000)},
            .fGreenSplit = SplitRatio(1.07)}),
    Member(kG1Family, kPanasonicDMCG1, "DMC-G1",
           {.fColour = CameraColour{Derived("Matrix")}, .fStandIn = kPanasonicDMCLX3, .fPitch = kPitchFourThirds4000}),
    Member(kG2Family, kPanasonicDMCG2, "DMC-G2",
           {.fColour = CameraColour{Forward(2010)}, .fStandIn = kPanasonicDMCLX3, .fPitch = kPitchFourThirds4000}),
    Member(kG3Family, kPanasonicDMCG3, "DMC-G3",
           {.fColour = CameraColour{Forward(2011)},
            .fStandIn = kPanasonicDMCLX3,
            .fPitch = kPitchFourThirds4592,
            .fGreenSplit = SplitRatio(1.05),
            .fHotPixels = HotPixelKind::kPairs}),
    Member(kG5Family, kPanasonicDMCG5, "DMC-G5",
           {.fColour = CameraColour{Forward(2012)},
            .fStandIn = kPanasonicDMCLX3,
            .fPitch = kPitchFourThirds4608,
            .fGreenSplit = SplitRatio(1.05),
            .fHotPixels = HotPixelKind::kPairs}),
    Member(kG5Family, kPanasonicDMCG6, "DMC-G6",
           {.fColour = CameraColour{Forward(2013)},
            .fStandIn = kPanasonicDCGH5,
            .fPitch = kPitchFourThirds4608,
            .fGreenSplit = SplitRatio(1.05),
            .fHotPixels = HotPixelKind::kPairs}),
    Member(kG7Family, kPanasonicDMCG7, "DMC-G7",
           {.fColour = CameraColour{Forward(2015)},
            .fStandIn = kPanasonicDCGH5,
            .fPitch = kPitchFourThirds4592,
            .fGreenSplit = SplitRatio(1.2),
            .fHotPixels = HotPixelKind::kPairs}),
    {.fCode = kPanasonicDMCG8,
     .fModel = "DMC-G8",
     .fBody = {.fColour = CameraColour{Forward(2016)},
               .fStandIn = kPanasonicDCGH5,
               .fPitch = kPitchFourThirds4592,
               .fGreenSplit = SplitRatio(1.2),
               .fHotPixels = HotPixelKind::kPairs},
     .fPhase = PatternOr(3),
     .fRules = kG8Rules,
     .fLayout = kUserCrop,
     .fWhites = {{{0, 124, 2600}, {0, 159, 3200}}},
     .fRecordsUserCrop = true},
    {.fCode = kPanasonicDCG9,
     .fModel = "DC-G9",
     .fBody = {.fColour = CameraColour{Forward(2018)},
               .fStandIn = kPanasonicDCGH5,
               .fPitch = kPitchSmall5184,
               .fGreenSplit = SplitRatio(1.2)},
     .fPhase = PatternOr(3),
     .fRules = kG9Rules,
     .fLayout = kUserCrop,
     .fWhites = {{{0, 124, 3300}}},
     .fBaseline = {{{0, 159, -0.15}, {12801, kAnyISO, 1}}},
     .fRecordsUserCrop = true},
    Member(kG2Family, kPanasonicDMCG10, "DMC-G10",
           {.fColour = CameraColour{Forward(2010)}, .fStandIn = kPanasonicDCGH5, .fPitch = kPitchFourThirds4000}),
    Member(kG1Family, kPanasonicDMCGH1, "DMC-GH1",
           {.fColour = CameraColour{Derived("Matrix")},
            .fStandIn = kPanasonicDCGH5,
            .fPitch = kPitchFourThirds4000,
            .fHotPixels = HotPixelKind::kPairs}),
    {.fCode = kPanasonicDMCGH2,
     .fModel = "DMC-GH2",
     .fBody = {.fColour = CameraColour{Forward(2010)},
               .fStandIn = kPanasonicDCGH5,
               .fPitch = kPitchFourThirds4608,
               .fGreenSplit = SplitRatio(1.3),
               .fHotPixels = HotPixelKind::kPairs},
     .fPhase = {2},
     .fRules = kGH2Rules,
     .fWhite = 3800},
    {.fCode = kPanasonicDMCGH3,
     .fModel = "DMC-GH3",
     .fBody = {.fColour = CameraColour{Forward(2012)},
               .fStandIn = kPanasonicDCGH5,
               .fPitch = kPitchFourThirds4608,
               .fGreenSplit = SplitRatio(1.08),
               .fHotPixels = HotPixelKind::kPairs},
     .fPhase = PatternOr(3),
     .fRules = kGH3Rules,
     .fBaselineFromLevels = true},
    {.fCode = kPanasonicDMCGH4,
     .fModel = "DMC-GH4",
     .fBody = {.fColour = CameraColour{Forward(2014)},
               .fStandIn = kPanasonicDCGH5,
               .fPitch = kPitchFourThirds4608,
               .fGreenSplit = SplitRatio(1.11)},
     .fPhase = PatternOr(3),
     .fRules = kGH3Rules},
    {.fCode = kPanasonicDCGH5,
     .fModel = "DC-GH5",
     .fBody = {.fColour = CameraColour{Forward(2017, &kGH5)}, .fGreenSplit = SplitRatio(1.07)},
     .fPhase = PatternOr(3),
     .fRules = kGH5Rules,
     .fLayout = kUserCrop,
     .fBaseline = {{{12801, kAnyISO, 1}}},
     .fRecordsUserCrop = true,
     .fPrefersSecondCrop = true},
    {.fCode = kPanasonicDCGH5S,
     .fModel = "DC-GH5S",
     .fBody = {.fColour = CameraColour{Forward(2018)},
               .fStandIn = kPanasonicDCGH5,
               .fPitch = {.fMicrometers = Diagonal(17.3, 13, 3680, 2760)},
               .fGreenSplit = SplitRatio(1.3)},
     .fPhase = PatternOr(3),
     .fRules = kGH5SRules,
     .fLayout = kUserCrop,
     .fFlatBlack = true,
     .fWhites = {{{80, 80, 6500}, {0, 99, kScaledWhite}}},
     .fWhite = 8000,
     .fBaseline = {{{80, 80, -0.4}, {204800, 204800, -0.1}}},
     .fRecordsUserCrop = true,
     .fPrefersSecondCrop = true},
    {.fCode = kPanasonicDMCFZ35,
     .fModel = "DMC-FZ35",
     .fBody = {.fColour = CameraColour{Derived("Matrix", nullptr, 2009)}, .fStandIn = kPanasonicDCGH5},
     .fPhase = {2},
     .fRules = kFZ35Rules},
    {.fCode = kPanasonicDMCGF1,
     .fModel = "DMC-GF1",
     .fBody = {.fColour = CameraColour{Derived("Matrix", nullptr, 2009)},
               .fStandIn = kPanasonicDCGH5,
               .fPitch = kPitchFourThirds4000},
     .fPhase = {3},
     .fRules = kGF1Rules,
     .fLayout = kListedWidths},
    {.fCode = kPanasonicDMCGF2,
     .fModel = "DMC-GF2",
     .fBody = {.fColour = CameraColour{Derived("Matrix", nullptr, 2010)},
               .fStandIn = kPanasonicDCGH5,
               .fPitch = kPitchFourThirds4000},
     .fPhase = {3},
     .fRules = kGF2Rules},
    {.fCode = kPanasonicDMCGF3,
     .fModel = "DMC-GF3",
     .fBody = {.fColour = CameraColour{Forward(2011)},
               .fStandIn = kPanasonicDCGH5,
               .fPitch = kPitchFourThirds4000,
               .fGreenSplit = SplitRatio(1.05),
               .fHotPixels = HotPixelKind::kPairs},
     .fPhase = {3},
     .fRules = kGF3Rules,
     .fCropTopShift = 4},
    Member(kGF5Family, kPanasonicDMCGF5, "DMC-GF5",
           {.fColour = CameraColour{Forward(2012)},
            .fStandIn = kPanasonicDCGH5,
            .fPitch = kPitchFourThirds4000,
            .fGreenSplit = SplitRatio(1.05),
            .fHotPixels = HotPixelKind::kPairs}),
    Member(kG7Family, kPanasonicDMCGF6, "DMC-GF6",
           {.fColour = CameraColour{Forward(2013)},
            .fStandIn = kPanasonicDCGH5,
            .fPitch = kPitchFourThirds4592,
            .fGreenSplit = SplitRatio(1.09),
            .fHotPixels = HotPixelKind::kPairs}),
    Member(kG7Family, kPanasonicDMCGF7, "DMC-GF7",
           {.fColour = CameraColour{Forward(2015)},
            .fStandIn = kPanasonicDCGH5,
            .fPitch = kPitchFourThirds4592,
            .fGreenSplit = SplitRatio(1.2)}),
    Member(kG7Family, kPanasonicDMCGF8, "DMC-GF8",
           {.fColour = CameraColour{Forward(2016)},
            .fStandIn = kPanasonicDCGH5,
            .fPitch = kPitchFourThirds4592,
            .fGreenSplit = SplitRatio(1.2)}),
    Member(kGF9Family, kPanasonicDCGF9, "DC-GF9",
           {.fColour = CameraColour{Forward(2017)},
            .fStandIn = kPanasonicDCGH5,
            .fPitch = kPitchFourThirds4592,
            .fGreenSplit = SplitRatio(1.2)}),
    Member(kGF9Family, kPanasonicDCGF10, "DC-GF10",
           {.fColour = CameraColour{Forward(2017)},
            .fStandIn = kPanasonicDCGH5,
            .fPitch = kPitchFourThirds4592,
            .fGreenSplit = SplitRatio(1.2)}),
    {.fCode = kPanasonicDMCFZ40,
     .fModel = "DMC-FZ40",
     .fBody = {.fColour = CameraColour{Forward(2010)}, .fStandIn = kPanasonicDCGH5, .fGreenSplit = SplitRatio(1.05)},
     .fPhase = {3},
     .fRules = kFZ40Rules},
    {.fCode = kPanasonicDMCFZ70,
     .fModel = "DMC-FZ70",
     .fBody = {.fColour = CameraColour{Forward(2013)},
               .fStandIn = kPanasonicDCGH5,
               .fPitch = {.fMicrometers = Diagonal(6.17, 4.55, 4608, 3456)},
               .fGreenSplit = SplitRatio(1.5)},
     .fPhase = PatternOr(3),
     .fRules = kFZ70Rules},
    {.fCode = kPanasonicDCFZ80,
     .fModel = "DC-FZ80",
     .fBody = {.fColour = CameraColour{Forward(2017)},
               .fStandIn = kPanasonicDCGH5,
               .fPitch = kPitchSmall4896,
               .fGreenSplit = SplitRatio(1.1)},
     .fPhase = PatternOr(3),
     .fRules = kFZ80Rules,
     .fLayout = kUserCrop,
     .fBaseline = {{{3201, kAnyISO, 1}}},
     .fRecordsUserCrop = true},
    {.fCode = kPanasonicDMCFZ100,
     .fModel = "DMC-FZ100",
     .fBody = {.fColour = CameraColour{Forward(2010)}, .fStandIn = kPanasonicDCGH5, .fGreenSplit = SplitRatio(1.05)},
     .fPhase = {3},
     .fRules = kFZ100Rules},
    {.fCode = kPanasonicDMCFZ150,
     .fModel = "DMC-FZ150",
     .fBody = {.fColour = CameraColour{Forward(2011)}, .fStandIn = kPanasonicDCGH5, .fGreenSplit = SplitRatio(1.05)},
     .fPhase = {3},
     .fRules = kFZ150Rules},
    Member(kGF5Family, kPanasonicDMCFZ200, "DMC-FZ200",
           {.fColour = CameraColour{Forward(2012)},
            .fStandIn = kPanasonicDCGH5,
            .fPitch = kPitchSmall4000,
            .fGreenSplit = SplitRatio(1.05)}),
    {.fCode = kPanasonicDMCFZ300,
     .fModel = "DMC-FZ300",
     .fBody = {.fColour = CameraColour{Forward(2015)},
               .fStandIn = kPanasonicDCGH5,
               .fPitch = kPitchSmall4000,
               .fGreenSplit = SplitRatio(1.05)},
     .fPhase = {3},
     .fRules = kFZ300Rules,
     .fLayout = kUserCrop,
     .fBaseline = {{{3201, kAnyISO, 1}}},
     .fRecordsUserCrop = true},
    {.fCode = kPanasonicDMCFZ1000,
     .fModel = "DMC-FZ1000",
     .fBody = {.fColour = CameraColour{Forward(2014)},
               .fStandIn = kPanasonicDCGH5,
               .fPitch = kPitchOneInch5472,
               .fGreenSplit = SplitRatio(1.05)},
     .fPhase = {3},
     .fRules = kFZ1000Rules},
    {.fCode = kPanasonicDMCFZ2500,
     .fModel = "DMC-FZ2500",
     .fBody = {.fColour = CameraColour{Forward(2016)},
               .fStandIn = kPanasonicDCGH5,
               .fPitch = kPitchOneInch5472,
               .fGreenSplit = SplitRatio(1.05),
               .fHotPixels = HotPixelKind::kPairs},
     .fPhase = {3},
     .fRules = kFZ2500Rules,
     .fLayout = kUserCrop,
     .fWhites = {{{0, 99, 2095}, {0, 124, 3400}}},
     .fRecordsUserCrop = true},
    Member(kG3Family, kPanasonicDMCGX1, "DMC-GX1",
           {.fColour = CameraColour{Forward(2011)},
            .fStandIn = kPanasonicDCGH5,
            .fPitch = kPitchFourThirds4592,
            .fGreenSplit = SplitRatio(1.05),
            .fHotPixels = HotPixelKind::kPairs}),
    Member(kG7Family, kPanasonicDMCGX7, "DMC-GX7",
           {.fColour = CameraColour{Forward(2013)},
            .fStandIn = kPanasonicDCGH5,
            .fPitch = kPitchFourThirds4592,
            .fGreenSplit = SplitRatio(1.2),
            .fHotPixels = HotPixelKind::kPairs}),
    {.fCode = kPanasonicDMCGX8,
     .fModel = "DMC-GX8",
     .fBody = {.fColour = CameraColour{Forward(2015)},
               .fStandIn = kPanasonicDCGH5,
               .fPitch = kPitchFourThirds4592,
               .fGreenSplit = SplitRatio(1.2),
               .fHotPixels = HotPixelKind::kPairs},
     .fPhase = PatternOr(3),
     .fRules = kGH5Rules,
     .fLayout = kUserCrop,
     .fBaseline = {{{12801, kAnyISO, 1}}},
     .fRecordsUserCrop = true},
    {.fCode = kPanasonicDCGX9,
     .fModel = "DC-GX9",
     .fBody = {.fColour = CameraColour{Forward(2018)},
               .fStandIn = kPanasonicDCGH5,
               .fPitch = kPitchFourThirds4592,
               .fGreenSplit = SplitRatio(1.2),
               .fHotPixels = HotPixelKind::kPairs},
     .fPhase = PatternOr(3),
     .fRules = kGH5Rules,
     .fLayout = kUserCrop,
     .fWhites = {{{100, 100, 2800}}},
     .fBaseline = {{{12801, kAnyISO, 1}}},
     .fRecordsUserCrop = true,
     .fPrefersSecondCrop = true},
    {.fCode = kPanasonicDMCGX85,
     .fModel = "DMC-GX85",
     .fBody = {.fColour = CameraColour{Forward(2016)},
               .fStandIn = kPanasonicDCGH5,
               .fPitch = kPitchFourThirds4592,
               .fGreenSplit = SplitRatio(1.2),
               .fHotPixels = HotPixelKind::kPairs},
     .fPhase = PatternOr(3),
     .fRules = kGX85Rules,
     .fLayout = kUserCrop,
     .fWhites = {{{0, 199, 2095}}},
     .fWhite = kFullWhite,
     .fBaseline = {{{0, 199, -1}}},
     .fRecordsUserCrop = true},
    Member(kG7Family, kPanasonicDMCGM1, "DMC-GM1",
           {.fColour = CameraColour{Forward(2013)},
            .fStandIn = kPanasonicDCGH5,
            .fPitch = kPitchFourThirds4592,
            .fGreenSplit = SplitRatio(1.2),
            .fHotPixels = HotPixelKind::kPairs}),
    Member(kG7Family, kPanasonicDMCGM5, "DMC-GM5",
           {.fColour = CameraColour{Forward(2014)},
            .fStandIn = kPanasonicDCGH5,
            .fPitch = kPitchFourThirds4592,
            .fGreenSplit = SplitRatio(1.2),
            .fHotPixels = HotPixelKind::kPairs}),
    {.fCode = kPanasonicDMCZS40,
     .fModel = "DMC-ZS40",
     .fBody = {.fColour = CameraColour{Forward(2014)},
               .fStandIn = kPanasonicDCGH5,
               .fPitch = kPitchSmall4896,
               .fGreenSplit = SplitRatio(1.04)},
     .fPhase = PatternOr(3),
     .fRules = kZS40Rules},
    Member(kLF1Family, kPanasonicDMCZS50, "DMC-ZS50",
           {.fColour = CameraColour{Forward(2015)},
            .fStandIn = kPanasonicDCGH5,
            .fPitch = kPitchSmall4000,
            .fGreenSplit = SplitRatio(1.04)}),
    {.fCode = kPanasonicDMCZS60,
     .fModel = "DMC-ZS60",
     .fBody = {.fColour = CameraColour{Forward(2016)},
               .fStandIn = kPanasonicDCGH5,
               .fPitch = kPitchSmall4896,
               .fGreenSplit = SplitRatio(1.1)},
     .fPhase = PatternOr(3),
     .fRules = kZS60Rules,
     .fLayout = kUserCrop,
     .fBaseline = {{{3201, kAnyISO, 1}}},
     .fRecordsUserCrop = true},
    {.fCode = kPanasonicDCZS70,
     .fModel = "DC-ZS70",
     .fBody = {.fColour = CameraColour{Forward(2017)},
               .fStandIn = kPanasonicDCGH5,
               .fPitch = kPitchSmall5184,
               .fGreenSplit = SplitRatio(1.32)},
     .fPhase = PatternOr(3),
     .fRules = kZS70Rules,
     .fLayout = kUserCrop,
     .fRecordsUserCrop = true},
    {.fCode = kPanasonicDMCZS100,
     .fModel = "DMC-ZS100",
     .fBody = {.fColour = CameraColour{Forward(2016)},
               .fStandIn = kPanasonicDCGH5,
               .fPitch = kPitchOneInch5472,
               .fGreenSplit = SplitRatio(1.05)},
     .fPhase = {3},
     .fRules = kCLUXRules,
     .fLayout = kUserCrop,
     .fWhites = {{{0, 99, 3000}, {0, 124, 3500}}},
     .fBaseline = {{{0, 99, -0.5}, {12801, kAnyISO, 1}}},
     .fRecordsUserCrop = true},
    Member(kCLUXFamily, kPanasonicDCZS200, "DC-ZS200",
           {.fColour = CameraColour{Forward(2018)},
            .fStandIn = kPanasonicDCGH5,
            .fPitch = kPitchOneInch5472,
            .fGreenSplit = SplitRatio(1.05)}),
    Member(kCM1Family, kPanasonicDMCCM1, "DMC-CM1",
           {.fColour = CameraColour{Forward(2014)},
            .fStandIn = kPanasonicDCGH5,
            .fPitch = kPitchOneInch5472,
            .fGreenSplit = SplitRatio(1.05)}),
    Member(kCM1Family, kPanasonicDMCCM10, "DMC-CM10",
           {.fColour = CameraColour{Forward(2016)},
            .fStandIn = kPanasonicDCGH5,
            .fPitch = kPitchOneInch5472,
            .fGreenSplit = SplitRatio(1.05)}),
};

}  // namespace

// Goes through the rows one by one, which needs no sorting by code, so a row may be added
// anywhere. The result points into the constant table: it stays valid while the program runs, and
// the caller must not delete it.
const zv_panasonic_body* FindPanasonicBody(uint32_t code) {
  // The projection compares `code` with the `fCode` of each row. The iterator of a plain array is
  // a pointer, which is what lets the result be declared and returned as one.
  const auto* body = std::ranges::find(kBodies, code, &zv_panasonic_body::fCode);
  // An unknown code ends the search one past the last row, which must not be read; it becomes null
  // here, so callers test for null before they use the row.
  return body == std::end(kBodies) ? nullptr : body;
}

// The view takes its length from the array, so a new row needs no count to be changed. The rows
// come in table order, which is not sorted by code or name.
std::span<const zv_panasonic_body> PanasonicBodies() { return kBodies; }

// Only the models that are known by text. The colours of bodies with a camera code are in the rows
// of `PanasonicBodies`, so a full list of colours needs both.
std::span<const ColourRow> PanasonicColourRows() { return kNamedRows; }
