/*
 * Gives the colour tables of the Fujifilm bodies, found by model name. A row joins a key, which
 * may list several full names parted by bars, to a recipe built by `Pair`, `Adjusted`, `Derived`
 * or `Forward`; some recipes also point to one of the matrix sets at the top. Those sets are
 * shared, so an edit to one reaches each row that points to it. A key split over two source lines
 * is joined by the language into one string, and needs its bar at the break.
 */
#include "raw/camera_data/colour_table.h"

namespace {

// Each matrix is nine numbers, row by row, for standard light A and for D65. The forward matrices
// are not set here and keep their defaults; the two sets that rows hand to `Forward`, `kXPro2` and
// `kXA5`, do fill them.
constexpr ColourValues kS2Pro = {.fA = {1.4035, -0.6692, -0.0010, -0.5688, 1.3590, 0.2296, -0.0741, 0.1387, 0.7818},
                                 .fD65 = {1.2492, -0.4690, -0.1402, -0.7033, 1.5423, 0.1647, -0.1507, 0.2111, 0.7697}};

// One row uses this for three models, so their matrices can't differ without a row and a set of
// their own.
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

// Each row of a forward matrix sums to one coordinate of the D50 white, so that balanced neutral
// stays neutral: in `fForwardA`, 0.5471 + 0.3997 + 0.0175 = 0.9643 for X, then 1.0000 for Y and
// 0.8251 for Z. New numbers must keep these sums.
constexpr ColourValues kXA5 = {
    .fA = {1.4259, -0.8049, 0.1087, -0.2249, 0.9662, 0.3037, 0.0053, 0.0427, 0.6328},
    .fD65 = {1.1673, -0.4760, -0.1041, -0.3988, 1.2058, 0.2166, -0.0771, 0.1417, 0.5569},
    .fForwardA = {0.5471, 0.3997, 0.0175, 0.0974, 1.0330, -0.1304, -0.0185, -0.2372, 1.0808},
    .fForwardD65 = {0.5407, 0.4701, -0.0465, 0.1781, 1.0632, -0.2413, 0.0194, -0.1463, 0.9519}};

/// In the order of the tests; no key equals another, so the order decides nothing.
constexpr ColourRow kRows[] = {
    {"Fujifilm FinePix S2Pro", Pair(&kS2Pro)},
    {"Fujifilm FinePix F700|Fujifilm FinePix S20Pro|Fujifilm FinePix F710", Adjusted({}, &kF700)},
    {"Fujifilm FinePix S5000", Adjusted()},
    {"Fujifilm FinePix S5100|Fujifilm FinePix S5500", Adjusted()},
    {"Fujifilm FinePix S5200", Adjusted("Tvq 3.3")},
    {"Fujifilm FinePix S7000", Adjusted()},
    {"Fujifilm FinePix S9000", Adjusted("Tvq 3.3")},
    {"Fujifilm FinePix S9100", Adjusted("Tvq 3.6")},
    {"Fujifilm IS-1", Adjusted("Tvq 4.2")},
    {"Fujifilm FinePix E550|Fujifilm FinePix F810", Adjusted()},
    {"Fujifilm FinePix S3Pro", Adjusted()},
    {"Fujifilm FinePix E900", Adjusted("Tvq 3.3")},
    {"Fujifilm FinePix S6000fd", Adjusted("Tvq 3.6")},
    {"Fujifilm FinePix S5Pro", Adjusted("Tvq 4.1", &kS5Pro)},
    {"Fujifilm IS Pro", Derived("Tvq 4.6", &kS5Pro)},
    {"Fujifilm FinePix S100FS", Derived("Tvq 4.4")},
    {"Fujifilm FinePix HS10 HS11", Forward(2010)},
    {"Fujifilm FinePix HS20EXR|Fujifilm FinePix HS30EXR|Fujifilm FinePix F550EXR|Fujifilm FinePix F600EXR|"
     "Fujifilm FinePix F770EXR",
     Forward(2011)},
    {"Fujifilm FinePix F800EXR", Forward(2012)},
    {"Fujifilm FinePix F900EXR|Fujifilm FinePix HS50EXR", Forward(2013)},
    {"Fujifilm FinePix SL1000", Forward(2013)},
    {"Fujifilm FinePix X100", Forward(2011)},
    {"Fujifilm FinePix X10", Forward(2011)},
    {"Fujifilm X-Pro1|Fujifilm X-E1", Forward(2012)},
    {"Fujifilm X-Pro2|Fujifilm X-T2", Forward(2016, &kXPro2)},
    {"Fujifilm X-H1", Forward(2018, &kXPro2)},
    {"Fujifilm X-E3|Fujifilm X100F|Fujifilm X-T20", Forward(2017, &kXPro2)},
    {"Fujifilm X-E2", Forward(2013)},
    {"Fujifilm X-E2S", Forward(2016)},
    {"Fujifilm X-M1", Forward(2013)},
    {"Fujifilm X-A1", Forward(2013)},
    {"Fujifilm X-A2", Forward(2015)},
    {"Fujifilm X-A3", Forward(2016)},
    {"Fujifilm X-A5", Forward(2017, &kXA5)},
    {"Fujifilm X-A10|Fujifilm X-A20", Forward(2017)},
    {"Fujifilm X100S|Fujifilm X100T", Forward(2013)},
    {"Fujifilm X20", Forward(2013)},
    {"Fujifilm X30", Forward(2014)},
    {"Fujifilm X70", Forward(2016)},
    {"Fujifilm XF1|Fujifilm X-S1", Forward(2012)},
    {"Fujifilm XQ1", Forward(2013)},
    {"Fujifilm XQ2", Forward(2015)},
    {"Fujifilm X-T1", Forward(2014)},
    {"Fujifilm X-T1 IR|Fujifilm X-T10", Forward(2015)},
    // Two models that came after the X-A5, with its matrices.
    {"Fujifilm X-T100|Fujifilm XF10", Forward(2018, &kXA5)},
    {"Fujifilm FinePix S200EXR", Forward(2010)},
    {"Fujifilm FinePix S1", Forward(2014)},
    {"Fujifilm GFX 50S", Forward(2017)},
};

}  // namespace

// The span takes its length from the array, so a new row needs no count changed. The rows and the
// sets they point to have static storage, so the span stays valid while the program runs.
std::span<const ColourRow> FujifilmColourRows() { return kRows; }
