#include "metadata/records/tag_values.h"
#include "raw/camera_data/colour_table.h"
#include "raw/camera_data/phase_one_bodies.h"

namespace {

constexpr ColourValues kDxoOne = {
    .fA = {1.1176, -0.5275, 0.0152, -0.2570, 1.0612, 0.2263, -0.0201, 0.0998, 0.5767},
    .fD65 = {1.0139, -0.3892, -0.0982, -0.2793, 1.1327, 0.1657, -0.0472, 0.1488, 0.4959},
    .fForwardA = {0.6055, 0.2715, 0.0872, 0.1103, 0.9724, -0.0827, 0.0093, -0.4246, 1.2405},
    .fForwardD65 = {0.5349, 0.4379, -0.0085, 0.1377, 1.0652, -0.2029, 0.0056, -0.2003, 1.0197}};

constexpr ColourRecipe kMatrixDerived = Derived("Matrix", nullptr, 2009);

/// Every row fills the main profile only. No key occurs twice, even with case folded, so the order decides nothing.
constexpr ColourRow kRows[] = {
    {.fKeys = "Leaf", .fColour = {Derived("Beta")}, .fCaseKept = true},
    {"Hasselblad H3D-39", kMatrixDerived},
    // The Mamiya backs built on Leaf's and Phase One's, which are known by their names alone; the M22 has the P25's
    // sensor.
    {"Mamiya DM22|Mamiya DM28|Mamiya DM33|Mamiya DM56", kMatrixDerived},
    {"Mamiya M22", Derived("Matrix", &kP25Values, 2009)},
    {"Mamiya M18", kMatrixDerived},
    {"Mamiya M31", kMatrixDerived},
    {"Samsung GX10", ColourRecipe{.fShape = ColourShape::kPairDerived, .fName = "Tvq 4.4"}},

    {"M9 Digital Camera", Forward(2009)},
    {"LEICA X1", Forward(2009)},
    {"LEICA S2|S2", Forward(2010)},
    {"Leica S3|LEICA S (Typ 006)", Forward(2012)},
    {"LEICA M (Typ 240)", Forward(2013)},
    // The X (Typ 113) has the values of the X VARIO.
    {"LEICA X VARIO (Typ 107)", Forward(2013)},
    {"LEICA X (Typ 113)|LEICA X-U (Typ 113)", Forward(2014)},
    {"DXO ONE", Forward(2015, &kDxoOne)},
    {"LEICA Q (Typ 116)", Forward(2015)},
    {"LEICA S (Typ 007)", Forward(2015)},
    {"LEICA SL (Typ 601)", Forward(2015)},
    {"LEICA M (Typ 262)|LEICA M-D (Typ 262)", Forward(2016)},
    {"LEICA M10", Forward(2016)},
    {"LEICA TL2", Forward(2017)},
    {"LEICA CL", Forward(2017)},

    // The shortened name that some files give the IQ3 100MP Trichromatic, with the colours of its row.
    {"Phase One IQ3 100MP Trichr", ColourRecipe{.fShape = ColourShape::kForward,
                                                .fValues = &kIQ3100TrichromaticValues,
                                                .fName = "Beta",
                                                .fRightsYear = 2018,
                                                .fLight1 = kLightFlash,
                                                .fLight2 = kLightTungsten}},
    {"Samsung Galaxy S9|Samsung Galaxy S9+", Forward(2018)},
};

}  // namespace

std::span<const ColourRow> FurtherColourRows() { return kRows; }
