/*
 * Holds the colour recipes for Panasonic cameras and the Leica models that share their data, keyed
 * by model name. Each row pairs a key, in which a bar joins models with one recipe, with the
 * result of one of three helpers; four rows also pass a pointer to stored matrices. The values and
 * the table are constexpr, so they are ready before any start-up code runs, and the function at
 * the end lends callers a view of the table without a copy.
 */
#include "raw/camera_data/colour_table.h"

namespace {

// Each set of nine is a matrix from XYZ to the camera's red, green and blue, row by row. For the
// white of D65, about (0.9505, 1, 1.0891), the first row of fD65 gives 1.0782 * 0.9505 - 0.3853 -
// 0.1128 * 1.0891 = 0.517 and the second 1.076, so red needs about twice the gain of green.
constexpr ColourValues kFZ30 = {.fA = {1.2943, -0.6314, 0.0373, -0.4631, 1.1756, 0.3284, -0.0420, 0.1028, 0.8019},
                                .fD65 = {1.0782, -0.3853, -0.1128, -0.6548, 1.4228, 0.2529, -0.1425, 0.1899, 0.8169}};

constexpr ColourValues kDigilux2 = {
    .fA = {1.3234, -0.6277, 0.0209, -0.5239, 1.2753, 0.2787, -0.1274, 0.1894, 0.8325},
    .fD65 = {1.1147, -0.3895, -0.1261, -0.6201, 1.4017, 0.2379, -0.2614, 0.3155, 0.7609}};

// Only the colour matrices are given; the forward ones keep their defaults, and the row hands this
// set to Derived, not Forward.
constexpr ColourValues kLX3 = {.fA = {0.9681, -0.4463, 0.0434, -0.3406, 1.0284, 0.3636, -0.0481, 0.1400, 0.6288},
                               .fD65 = {0.8017, -0.2566, -0.0648, -0.4936, 1.2209, 0.3092, -0.1511, 0.2357, 0.6023}};

constexpr ColourValues kGH5 = {
    .fA = {0.8471, -0.3191, -0.0133, -0.4102, 1.2327, 0.1974, -0.0411, 0.1065, 0.6206},
    .fD65 = {0.7641, -0.2336, -0.0605, -0.3218, 1.1299, 0.2187, -0.0485, 0.1338, 0.5121},
    .fForwardA = {0.6916, 0.1646, 0.1081, 0.2053, 0.8409, -0.0461, 0.0375, -0.3470, 1.1346},
    .fForwardD65 = {0.6434, 0.3650, -0.0441, 0.1881, 1.0818, -0.2699, 0.0067, -0.1751, 0.9936}};

/// Every row without stored forward matrices is adjusted. No key equals another, so the order decides nothing.
constexpr ColourRow kRows[] = {
    {"Panasonic DMC-FZ30", Adjusted("Tvq 3.2", &kFZ30)},
    {"Panasonic DMC-FZ50|Leica V-LUX 1", Adjusted("Tvq 3.5")},
    {"Panasonic DMC-LX2|Leica D-LUX 3", Adjusted("Tvq 3.6")},
    {"Panasonic DMC-L1|Leica DIGILUX 3", Adjusted("Tvq 3.5")},
    {"Panasonic DMC-FZ8", Adjusted("Tvq 4.0")},
    {"Panasonic DMC-L10", Adjusted("Tvq 4.3")},
    {"Panasonic DMC-FZ18", Adjusted("Tvq 4.2")},

    {"Panasonic DMC-LX3|Leica D-LUX 4", Derived("Matrix", &kLX3)},
    {"Panasonic DMC-FZ28", Derived("Matrix")},
    {"Panasonic DMC-FX150", Derived("Matrix")},
    {"Panasonic DMC-G1", Derived("Matrix")},
    {"Panasonic DMC-GH1", Derived("Matrix")},
    {"Panasonic DMC-FZ35", Derived("Matrix", nullptr, 2009)},
    {"Panasonic DMC-GF1", Derived("Matrix", nullptr, 2009)},
    {"Panasonic DMC-GF2", Derived("Matrix", nullptr, 2010)},

    {"Panasonic DMC-LX5|Leica D-LUX 5", Forward(2010)},
    {"Panasonic DMC-LX7|Leica D-LUX 6", Forward(2012)},
    {"Panasonic DMC-LX9|Panasonic DMC-ZS100", Forward(2016)},
    {"Panasonic DMC-LX100|Leica D-LUX (Typ 109)", Forward(2014)},
    {"Panasonic DMC-LF1|Leica C (Typ 112)", Forward(2013)},
    {"Panasonic DMC-G2|Panasonic DMC-G10", Forward(2010)},
    {"Panasonic DMC-G3|Panasonic DMC-GX1", Forward(2011)},
    {"Panasonic DMC-G5", Forward(2012)},
    {"Panasonic DMC-G6", Forward(2013)},
    {"Panasonic DMC-G7|Panasonic DMC-GF7", Forward(2015)},
    {"Panasonic DMC-G8|Panasonic DMC-GF8", Forward(2016)},
    {"Panasonic DC-G9", Forward(2018)},
    {"Panasonic DMC-GH2", Forward(2010)},
    {"Panasonic DMC-GH3", Forward(2012)},
    {"Panasonic DMC-GH4", Forward(2014)},
    {"Panasonic DC-GH5", Forward(2017, &kGH5)},
    {"Panasonic DC-GH5S", Forward(2018)},
    {"Panasonic DMC-FZ40", Forward(2010)},
    {"Panasonic DMC-FZ70", Forward(2013)},
    {"Panasonic DC-FZ80", Forward(2017)},
    {"Panasonic DMC-FZ100|Leica V-LUX 2", Forward(2010)},
    {"Panasonic DMC-FZ150|Leica V-LUX 3", Forward(2011)},
    {"Panasonic DMC-FZ200|Leica V-LUX 4", Forward(2012)},
    {"Panasonic DMC-FZ300", Forward(2015)},
    {"Panasonic DMC-FZ1000|Leica V-LUX (Typ 114)", Forward(2014)},
    {"Panasonic DMC-FZ2500", Forward(2016)},
    {"Panasonic DMC-GF3", Forward(2011)},
    {"Panasonic DMC-GF5", Forward(2012)},
    {"Panasonic DMC-GF6", Forward(2013)},
    {"Panasonic DC-GF9|Panasonic DC-GF10", Forward(2017)},
    {"Panasonic DMC-GM1", Forward(2013)},
    {"Panasonic DMC-GM5", Forward(2014)},
    {"Panasonic DMC-GX7", Forward(2013)},
    {"Panasonic DMC-GX8", Forward(2015)},
    {"Panasonic DC-GX9", Forward(2018)},
    {"Panasonic DMC-GX85", Forward(2016)},
    {"Panasonic DMC-ZS40", Forward(2014)},
    {"Panasonic DMC-ZS50", Forward(2015)},
    {"Panasonic DMC-ZS60", Forward(2016)},
    {"Panasonic DC-ZS70", Forward(2017)},
    // With a model that came after it.
    {"Panasonic DC-ZS200|Panasonic DC-FZ1000M2", Forward(2018)},
    {"Panasonic DMC-CM1", Forward(2014)},
    {"Panasonic DMC-CM10", Forward(2016)},

    {"Leica Digilux 2|Panasonic DMC-LC1", Adjusted({}, &kDigilux2)},
    {"Leica D-Lux2|Panasonic DMC-LX1", Adjusted("Tvq 3.2")},
};

}  // namespace

// The view stays valid for the whole run, since the table has static storage.
std::span<const ColourRow> PanasonicColourRows() { return kRows; }
