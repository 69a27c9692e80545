/*
 * Ties Nikon camera names to the recipes that supply their colour matrices, and hands the table
 * out as a span. A key is one full name, or several joined by a bar where models share a recipe.
 * Small factory calls choose the recipe's shape and, where it needs one, a text or a year. Rows
 * with measured matrices also point at one of the constants below; the other rows pass no values.
 * Recipes hold addresses, not copies, so those constants must live as long as the table does.
 */
#include "raw/camera_data/colour_table.h"

namespace {

// Four planes take twelve numbers to a matrix, three for each plane, where the other constants
// here have nine and leave fPlanes alone. The plane count and the array lengths must change
// together.
constexpr ColourValues kCoolpix5700 = {
    .fA = {-0.4549, 1.1364, 0.3663, 0.8083, -0.1950, 0.4505, -0.4095, 0.9854, 0.7550, 0.2807, 0.8012, 0.1288},
    .fD65 = {-0.6503, 1.3904, 0.2869, 0.6708, -0.0137, 0.3813, -0.6020, 1.2140, 0.7004, 0.0943, 1.0936, 0.0255},
    .fPlanes = 4};

// The D1X row reaches these through FirstVersion; the D100 has the same shape and text but passes
// no values.
constexpr ColourValues kD1X = {.fA = {0.8624, -0.3160, -0.0363, -0.6611, 1.4577, 0.2179, -0.1157, 0.1721, 0.8981},
                               .fD65 = {0.7620, -0.2173, -0.0966, -0.7604, 1.5843, 0.1805, -0.2356, 0.2811, 0.8439}};

// kD2HRecipe points here directly instead of going through a factory, because it states its own
// adjustment beside the values.
constexpr ColourValues kD2H = {.fA = {0.6509, -0.1742, -0.0311, -0.5653, 1.3525, 0.2335, -0.1408, 0.2491, 0.7568},
                               .fD65 = {0.5746, -0.0927, -0.0626, -0.6554, 1.4681, 0.1987, -0.2655, 0.3692, 0.6975}};

/// Also that of the D5000.
constexpr ColourValues kD90 = {.fA = {0.8347, -0.2493, 0.0132, -0.5685, 1.2984, 0.3028, -0.0990, 0.1624, 0.8223},
                               .fD65 = {0.7305, -0.1401, -0.0517, -0.7064, 1.4708, 0.2550, -0.2132, 0.2599, 0.7986}};

// The one constant here with forward matrices. Their rows sum to the D50 white in XYZ, so that a
// balanced grey stays neutral: 0.6641 + 0.1812 + 0.1190 = 0.9643, then 1.0001 and 0.8251. Edited
// numbers must keep these sums.
constexpr ColourValues kD850 = {
    .fA = {1.1284, -0.4911, -0.0608, -0.6062, 1.4228, 0.1960, -0.0877, 0.1605, 0.8117},
    .fD65 = {1.0405, -0.3755, -0.1270, -0.5461, 1.3787, 0.1793, -0.1040, 0.2015, 0.6785},
    .fForwardA = {0.6641, 0.1812, 0.1190, 0.2767, 0.7522, -0.0288, 0.0585, -0.3189, 1.0855},
    .fForwardD65 = {0.5620, 0.3525, 0.0498, 0.2220, 0.9201, -0.1421, 0.0129, -0.1576, 0.9698}};

/// The one row whose red hue moves by 20.
constexpr ColourRecipe kD2HRecipe = {
    .fShape = ColourShape::kAdjusted, .fValues = &kD2H, .fAdjustment = {.fRedHue = 20, .fRedSaturation = -10}};

/// Rows grouped by shape; no key equals another, so their order decides nothing.
constexpr ColourRow kRows[] = {
    {"Nikon D1", Pair()},
    {"Nikon D1H", Pair()},

    {"Nikon Coolpix 5400", Adjusted()},
    {"Nikon Coolpix 8400", Adjusted()},
    {"Nikon Coolpix 8700", Adjusted()},
    {"Nikon Coolpix 8800", Adjusted()},
    {"Nikon D2H|Nikon D2Hs", kD2HRecipe},
    {"Nikon D70|Nikon D50|Nikon D70s", Adjusted()},

    {"Nikon D2X|Nikon D2Xs", Adjusted("Tvq 3.1")},
    {"Nikon D200", Adjusted("Tvq 3.3")},
    {"Nikon D80", Adjusted("Tvq 3.6")},
    {"Nikon D40", Adjusted("Tvq 3.7")},
    {"Nikon D40X", Adjusted("Tvq 4.1")},
    {"Nikon D3", Adjusted("Tvq 4.3")},
    {"Nikon D300", Adjusted("Tvq 4.3")},

    {"Nikon Coolpix P6000", Derived("Tvq 4.6")},
    {"Nikon D3X", Derived("Matrix", nullptr, 2008)},
    {"Nikon D60", Derived("Tvq 4.4")},
    {"Nikon D700", Derived("Tvq 4.6")},
    {"Nikon D90", Derived("Tvq 4.6", &kD90)},
    {"Nikon D5000", Derived("Matrix", &kD90)},
    {"Nikon D3000", Derived("Matrix", nullptr, 2009)},
    {"Nikon D300S", Derived("Matrix", nullptr, 2009)},

    {"Nikon Coolpix P7000", Forward(2010)},
    {"Nikon Coolpix P7100", Forward(2011)},
    {"Nikon Coolpix P7700", Forward(2012)},
    {"Nikon Coolpix P7800|Nikon Coolpix P330", Forward(2013)},
    {"Nikon Coolpix P340", Forward(2014)},
    {"Nikon Coolpix B700", Forward(2016)},
    {"Nikon D3S", Forward(2009)},
    {"Nikon D4", Forward(2012)},
    {"Nikon D4S", Forward(2014)},
    {"Nikon D5", Forward(2016)},
    {"Nikon Df", Forward(2013)},
    {"Nikon D800|Nikon D800E", Forward(2012)},
    {"Nikon D810", Forward(2014)},
    {"Nikon D810A", Forward(2015)},
    {"Nikon D850", Forward(2017, &kD850)},
    {"Nikon D500|Nikon DL18-50", Forward(2016)},
    {"Nikon D600", Forward(2012)},
    {"Nikon D610", Forward(2013)},
    {"Nikon D750", Forward(2014)},
    {"Nikon D3100", Forward(2010)},
    {"Nikon D3200", Forward(2012)},
    {"Nikon D3300", Forward(2014)},
    {"Nikon D3400", Forward(2016)},
    {"Nikon D5100", Forward(2011)},
    {"Nikon D5200", Forward(2012)},
    {"Nikon D5300", Forward(2013)},
    {"Nikon D5500", Forward(2015)},
    {"Nikon D5600", Forward(2016)},
    {"Nikon D7000", Forward(2010)},
    {"Nikon D7100", Forward(2013)},
    {"Nikon D7200", Forward(2015)},
    {"Nikon D7500", Forward(2017)},
    {"Nikon 1 J1|Nikon 1 V1", Forward(2011)},
    {"Nikon 1 V2", Forward(2012)},
    {"Nikon 1 J2", Forward(2012)},
    {"Nikon 1 S1", Forward(2013)},
    {"Nikon 1 J3|Nikon 1 AW1", Forward(2013)},
    {"Nikon 1 V3|Nikon 1 J4", Forward(2014)},
    {"Nikon 1 J5", Forward(2015)},
    {"Nikon 1 S2", Forward(2014)},
    {"Nikon Coolpix A", Forward(2013)},

    // Four colours.
    {"Nikon Coolpix 5000", Pair()},
    {"Nikon Coolpix 5700", Pair(&kCoolpix5700)},

    {"Nikon D1X", FirstVersion("Tvq 3.0", &kD1X)},
    {"Nikon D100", FirstVersion("Tvq 3.0")},
};

}  // namespace

// The span looks into the static table, so it stays valid for the whole run and its length follows
// the rows.
std::span<const ColourRow> NikonColourRows() { return kRows; }
