/*
 * Holds the colour rows of the Olympus models as one constant table and hands it out as a
 * read-only view. A row is keyed by make and model as text, and a key may name several models,
 * split by a bar, that share the row. The builder chosen for a row, Pair, Adjusted, Derived or
 * Forward, fixes its shape and takes a label, a year or measured values where the row has them.
 * Four rows are given the address of measured matrices defined above the table; the others are
 * built without any.
 */
#include "raw/camera_data/colour_table.h"

namespace {

// Nine numbers are a 3 by 3 matrix written row by row: `fA` for standard light A, `fD65` for
// daylight.
constexpr ColourValues kE10 = {.fA = {1.4879, -0.6714, -0.0028, -0.5522, 1.3850, 0.1787, -0.0935, 0.1350, 0.7230},
                               .fD65 = {1.2745, -0.4500, -0.1416, -0.6062, 1.4542, 0.1580, -0.1934, 0.2256, 0.6603}};

constexpr ColourValues kE500 = {.fA = {1.0597, -0.4661, 0.1148, -0.3183, 1.1314, 0.2128, -0.0911, 0.2706, 0.6980},
                                .fD65 = {0.8095, -0.1930, -0.0298, -0.4241, 1.2596, 0.1810, -0.2137, 0.3859, 0.6560}};

// One row takes these values for two models, since its key is "Olympus E-P1|Olympus E-P2"; a
// change here moves both.
constexpr ColourValues kEP1 = {.fA = {0.8771, -0.2634, -0.0568, -0.5233, 1.3040, 0.2431, -0.0844, 0.1575, 0.7954},
                               .fD65 = {0.8292, -0.2007, -0.1013, -0.6325, 1.4420, 0.2035, -0.1560, 0.2182, 0.8157}};

// The only Olympus values with forward matrices, and so the only ones given to a Forward row. Each
// row of a forward matrix sums to the D50 white, which gives a check after an edit: 0.5884 +
// 0.2873 + 0.0885 = 0.9642, then 1.0000, then 0.8251.
constexpr ColourValues kEM1 = {
    .fA = {1.1528, -0.5742, 0.0118, -0.2453, 1.0205, 0.2619, -0.0751, 0.1890, 0.6539},
    .fD65 = {0.7687, -0.1984, -0.0606, -0.4327, 1.1928, 0.2721, -0.1381, 0.2339, 0.6452},
    .fForwardA = {0.5884, 0.2873, 0.0885, 0.0967, 1.0182, -0.1149, 0.1058, -0.6493, 1.3686},
    .fForwardD65 = {0.7027, 0.3104, -0.0488, 0.2460, 1.0781, -0.3241, 0.0415, -0.2353, 1.0189}};

/// Rows grouped by shape; no key equals another, so their order decides nothing.
constexpr ColourRow kRows[] = {
    {"Olympus C-5050Z", Pair()},
    {"Olympus E-10", Pair(&kE10)},
    {"Olympus E-20", Pair()},

    {"Olympus C-5060WZ", Adjusted()},
    {"Olympus C-7000Z", Adjusted()},
    {"Olympus C-8080WZ", Adjusted()},
    {"Olympus E-1", Adjusted()},
    {"Olympus E-300", Adjusted()},

    {"Olympus C-7070WZ", Adjusted("Tvq 3.1")},
    {"Olympus E-500", Adjusted("Tvq 3.3", &kE500)},
    {"Olympus SP-310", Adjusted("Tvq 3.3")},
    {"Olympus SP-320", Adjusted("Tvq 3.4")},
    {"Olympus SP-350", Adjusted("Tvq 3.3")},
    {"Olympus SP-500UZ", Adjusted("Tvq 3.3")},
    {"Olympus SP-510UZ", Adjusted("Tvq 3.6")},
    {"Olympus SP-550UZ", Adjusted("Tvq 4.1")},
    {"Olympus SP-560UZ", Adjusted("Tvq 4.3")},
    {"Olympus E-330", Adjusted("Tvq 3.4")},
    {"Olympus E-400", Adjusted("Tvq 3.6")},
    {"Olympus E-410", Adjusted("Tvq 4.1")},
    {"Olympus E-510", Adjusted("Tvq 4.2")},
    {"Olympus E-3", Adjusted("Tvq 4.3")},

    {"Olympus SP-565UZ", Derived("Tvq 4.6")},
    {"Olympus SP-570UZ", Derived("Tvq 4.4")},
    {"Olympus E-420", Derived("Tvq 4.5")},
    {"Olympus E-450", Derived("Matrix", nullptr, 2009)},
    {"Olympus E-520", Derived("Tvq 4.5")},
    {"Olympus E-30", Derived("Matrix", nullptr, 2008)},
    {"Olympus E-620", Derived("Matrix", nullptr, 2009)},
    {"Olympus E-P1|Olympus E-P2", Derived("Matrix", &kEP1, 2009)},

    {"Olympus E-PL1", Forward(2010)},
    {"Olympus E-PL1s", Forward(2010)},
    {"Olympus E-PL2", Forward(2011)},
    {"Olympus E-P3|Olympus E-PL3|Olympus E-PM1", Forward(2011)},
    {"Olympus E-M5|Olympus E-PL5|Olympus E-PM2", Forward(2012)},
    {"Olympus E-M5 Mark II", Forward(2015)},
    {"Olympus E-M10|Olympus E-M10 Mark II", Forward(2014)},
    {"Olympus E-M10 Mark III", Forward(2017)},
    {"Olympus E-P5|Olympus E-PL6", Forward(2013)},
    {"Olympus E-PL7", Forward(2014)},
    {"Olympus E-PL8", Forward(2016)},
    {"Olympus E-PL9", Forward(2018)},
    {"Olympus E-M1", Forward(2013, &kEM1)},
    {"Olympus E-M1 Mark II", Forward(2016)},
    {"Olympus E-5", Forward(2010)},
    {"Olympus STYLUS 1|Olympus STYLUS 1s", Forward(2013)},
    {"Olympus SH-2", Forward(2015)},
    {"Olympus SH-3", Forward(2016)},
    {"Olympus TG-4", Forward(2015)},
    {"Olympus TG-5", Forward(2017)},
    {"Olympus XZ-1", Forward(2011)},
    {"Olympus XZ-2", Forward(2012)},
    {"Olympus XZ-10", Forward(2013)},
    {"Olympus AIR A01", Forward(2015)},
    {"Olympus PEN-F", Forward(2016)},
};

}  // namespace

std::span<const ColourRow> OlympusColourRows() { return kRows; }
