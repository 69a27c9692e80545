#include "metadata/records/tag_values.h"
#include "negative/profiles/camera_profile.h"
#include "negative/profiles/color_spec.h"
#include "raw/camera_data/colour_table.h"
#include "settings/adjust/white_balance.h"

namespace {

constexpr ColourValues kDxoOne = {
    .fA = {1.1176, -0.5275, 0.0152, -0.2570, 1.0612, 0.2263, -0.0201, 0.0998, 0.5767},
    .fD65 = {1.0139, -0.3892, -0.0982, -0.2793, 1.1327, 0.1657, -0.0472, 0.1488, 0.4959},
    .fForwardA = {0.6055, 0.2715, 0.0872, 0.1103, 0.9724, -0.0827, 0.0093, -0.4246, 1.2405},
    .fForwardD65 = {0.5349, 0.4379, -0.0085, 0.1377, 1.0652, -0.2029, 0.0056, -0.2003, 1.0197}};

/// Also that of the Mamiya M22, and the base of the H20.
constexpr ColourValues kPhaseOneP25 = {
    .fA = {0.3405, 0.0247, 0.0004, -0.6350, 1.4889, 0.1496, -0.1566, 0.2970, 0.8108},
    .fD65 = {0.3028, 0.0617, -0.0241, -0.6669, 1.5267, 0.1411, -0.2615, 0.3909, 0.7439}};

/// The ProPhoto RGB primaries (D50), for backs whose colour lies wholly in the forward matrices.
constexpr Matrix3by3Values kProPhotoToXYZ = {0.7978, 0.1352, 0.0313, 0.2880, 0.7119, 0.0001, 0, 0, 0.8251};

/// The diagonal colour matrices only carry the white balance.
constexpr ColourValues kWhiteOnly = {.fA = {0.5233, 0, 0, 0, 1, 0, 0, 0, 1.1869},
                                     .fD65 = {0.3984, 0, 0, 0, 1, 0, 0, 0, 0.7666},
                                     .fForwardA = kProPhotoToXYZ,
                                     .fForwardD65 = kProPhotoToXYZ};

constexpr Matrix3by3Values kIQ3100Forward = {0.8277, 0.0565, 0.0801, 0.3022, 0.8554, -0.1577, 0.0269, -0.4016, 1.1997};
constexpr ColourValues kIQ3100 = {.fA = {0.3101, 0, 0, 0, 1, 0, 0, 0, 0.8063},
                                  .fD65 = {0.2423, 0, 0, 0, 0.9901, 0, 0, 0, 0.7989},
                                  .fForwardA = kIQ3100Forward,
                                  .fForwardD65 = kIQ3100Forward};

constexpr Matrix3by3Values kTrichromaticForward = {0.6643,  0.2226,  0.0774, 0.3227, 0.7014,
                                                   -0.0241, -0.0041, 0.0596, 0.7696};
constexpr ColourValues kIQ3100Trichromatic = {.fA = {0.4138, 0, 0, 0, 1, 0, 0, 0, 0.9769},
                                              .fD65 = {0.5184, 0, 0, 0, 1, 0, 0, 0, 1.1134},
                                              .fForwardA = kTrichromaticForward,
                                              .fForwardD65 = kTrichromaticForward};

/// The matrices of the P25, moved from a white of 5000 K to one of 2950 K.
void ComputePhaseOneH20(dng_camera_profile& profile) {
  const dng_matrix white =
      MapWhiteMatrix(WhiteBalanceXYFromTemperatureTint(5000, 20), WhiteBalanceXYFromTemperatureTint(2950, -44));
  profile.SetCalibrationIlluminant1(kLightStandardA);
  profile.SetCalibrationIlluminant2(kLightD65);
  profile.SetColorMatrix1(MatrixOf(ThreePlanes(kPhaseOneP25.fA)) * white);
  profile.SetColorMatrix2(MatrixOf(ThreePlanes(kPhaseOneP25.fD65)) * white);
  ApplyCalibrationAdjustments(profile, kUsualAdjustment);
  ApplyCalibrationAdjustments(profile, {.fRedHue = 25});
}

constexpr ColourRecipe kMatrixDerived = Derived("Matrix", nullptr, 2009);
/// Its second matrix is for D55.
constexpr ColourRecipe kAptusII12 = {.fShape = ColourShape::kForward, .fName = "Matrix", .fLight2 = kLightD55};

/// Every row fills the main profile only. No key occurs twice, even with case folded, so the order decides nothing.
constexpr ColourRow kRows[] = {
    {"Leaf C-Most|Leaf Valeo 6", Adjusted()},
    {"Leaf Valeo 11|Leaf Valeo 17|Leaf Valeo 22|Leaf Aptus 17|Leaf Aptus 22|Leaf Aptus 54S|Leaf AFi 54S", Adjusted()},
    {"Leaf Aptus 65|Leaf Aptus 75|Leaf Aptus 65S|Leaf Aptus 75S|Leaf AFi 65S|Leaf AFi 75S", Adjusted("Tvq 3.4")},
    {"Phase One P25|Phase One P25+|Phase One P20|Phase One P20+|Phase One H25", Adjusted("Tvq 4.1", &kPhaseOneP25)},
    {"Phase One P21|Phase One P21+", Adjusted("Tvq 4.1")},
    {"Phase One P30|Phase One P30+", Adjusted("Tvq 4.1")},
    {"Phase One P45|Phase One P45+", Adjusted("Tvq 4.1")},

    {"Leaf AFi-II 6|Leaf AFi-II 7|Leaf Aptus-II 6|Leaf Aptus-II 7|Leaf Aptus-II 10", Derived("Tvq 4.6")},
    {.fKeys = "Leaf", .fColour = {Derived("Beta")}, .fCaseKept = true},
    {"Hasselblad H3D-39", kMatrixDerived},
    {"Leaf Aptus-II 5|Mamiya DM22|Mamiya DM28|Mamiya DM33|Mamiya DM56", kMatrixDerived},
    {"Mamiya M22", Derived("Matrix", &kPhaseOneP25, 2009)},
    {"Mamiya M18", kMatrixDerived},
    {"Mamiya M31", kMatrixDerived},
    {"Samsung GX10", ColourRecipe{.fShape = ColourShape::kPairDerived, .fName = "Tvq 4.4"}},

    {"M9 Digital Camera", Forward(2009)},
    {"LEICA X1", Forward(2009)},
    {"LEICA S2|S2", Forward(2010)},
    {"Phase One P40+|Phase One P65+|Phase One IQ140|Phase One IQ160", Forward(2011)},
    {"Phase One IQ180", Forward(2011)},
    {"Leaf Credo 80", Forward(2012)},
    {"Leaf Credo 40", Forward(2012)},
    {"Leaf Credo 60", Forward(2012)},
    {"Leica S3|LEICA S (Typ 006)", Forward(2012)},
    {"LEICA M (Typ 240)", Forward(2013)},
    // The X (Typ 113) has the values of the X VARIO.
    {"LEICA X VARIO (Typ 107)", Forward(2013)},
    {"Phase One IQ280", Forward(2013)},
    {"LEICA X (Typ 113)|LEICA X-U (Typ 113)", Forward(2014)},
    {"Phase One IQ250|Leaf Credo 50", Forward(2014, &kWhiteOnly)},
    {"DXO ONE", Forward(2015, &kDxoOne)},
    {"LEICA Q (Typ 116)", Forward(2015)},
    {"LEICA S (Typ 007)", Forward(2015)},
    {"LEICA SL (Typ 601)", Forward(2015)},
    {"Phase One IQ3 50MP", Forward(2015, &kWhiteOnly)},
    {"Phase One IQ3 60MP", Forward(2015)},
    {"Phase One IQ3 80MP", Forward(2015)},
    {"LEICA M (Typ 262)|LEICA M-D (Typ 262)", Forward(2016)},
    {"LEICA M10", Forward(2016)},
    {"Phase One IQ150", Forward(2016, &kWhiteOnly)},
    {"LEICA TL2", Forward(2017)},
    {"LEICA CL", Forward(2017)},
    {"Phase One IQ260", ColourRecipe{.fShape = ColourShape::kForward, .fName = "Beta", .fRightsYear = 2013}},
    {"Leaf Aptus-II 12|Leaf Aptus-II 12R", kAptusII12},

    {"Phase One H20",
     ColourRecipe{.fShape = ColourShape::kComputed, .fName = "Tvq 4.1", .fCompute = ComputePhaseOneH20}},
    {"Phase One IQ3 100MP", ColourRecipe{.fShape = ColourShape::kForward,
                                         .fValues = &kIQ3100,
                                         .fName = "Matrix",
                                         .fRightsYear = 2017,
                                         .fLight1 = kLightD55,
                                         .fLight2 = kLightD75}},
    {"Phase One IQ3 100MP Trichr|Phase One IQ3 100MP Trichromatic", ColourRecipe{.fShape = ColourShape::kForward,
                                                                                 .fValues = &kIQ3100Trichromatic,
                                                                                 .fName = "Beta",
                                                                                 .fRightsYear = 2018,
                                                                                 .fLight1 = kLightFlash,
                                                                                 .fLight2 = kLightTungsten}},
    {"Samsung Galaxy S9|Samsung Galaxy S9+", Forward(2018)},
};

}  // namespace

std::span<const ColourRow> FurtherColourRows() { return kRows; }
