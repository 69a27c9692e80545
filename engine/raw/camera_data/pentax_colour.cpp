#include "raw/camera_data/colour_table.h"

namespace {

constexpr ColourValues kIstD = {.fA = {1.0542, -0.2941, -0.0646, -0.6298, 1.3741, 0.2827, -0.0562, 0.0716, 1.0637},
                                .fD65 = {0.9622, -0.2037, -0.1181, -0.7431, 1.5174, 0.2414, -0.1259, 0.1230, 1.0591}};

constexpr ColourValues kIstDS = {.fA = {1.6195, -0.5945, -0.0519, -0.6010, 1.4009, 0.2165, -0.0571, 0.0826, 0.8402},
                                 .fD65 = {1.0328, -0.2299, -0.1198, -0.7261, 1.4915, 0.2529, -0.1041, 0.1017, 1.1181}};

constexpr ColourValues kK10D = {.fA = {1.1035, -0.4356, 0.0057, -0.6099, 1.3804, 0.2517, -0.0438, 0.0588, 0.9539},
                                .fD65 = {0.9566, -0.2863, -0.0803, -0.7170, 1.5172, 0.2112, -0.0818, 0.0803, 0.9705}};

constexpr ColourValues kK10DRendering = {
    .fA = {2.0117, -0.7125, -0.2756, -0.3971, 1.0661, 0.0768, -0.0746, 0.1454, 0.3389},
    .fD65 = {1.1976, -0.2805, -0.0414, -0.6198, 1.3727, 0.2727, -0.0736, 0.0663, 1.0661}};

constexpr ColourValues kK2000Rendering = {
    .fA = {1.2904, -0.6794, 0.0281, -0.4017, 0.9925, 0.4785, 0.0131, -0.0237, 0.9488},
    .fD65 = {1.1057, -0.3604, -0.1155, -0.5152, 1.3046, 0.2329, -0.0282, 0.0375, 0.8104}};

constexpr ColourValues kK2000 = {.fA = {1.0894, -0.4259, -0.0117, -0.5933, 1.3456, 0.2745, -0.0426, 0.0562, 0.8234},
                                 .fD65 = {0.9614, -0.2885, -0.0961, -0.7096, 1.4936, 0.2310, -0.0909, 0.0886, 0.8287}};

constexpr ColourValues kK70 = {
    .fA = {0.9924, -0.4631, 0.0135, -0.4397, 1.2147, 0.2537, -0.0376, 0.0886, 0.6752},
    .fD65 = {0.8766, -0.3149, -0.0747, -0.3976, 1.1943, 0.2292, -0.0517, 0.1259, 0.5552},
    .fForwardA = {0.6442, 0.2435, 0.0766, 0.2152, 0.8585, -0.0737, 0.0325, -0.2763, 1.0689},
    .fForwardD65 = {0.5944, 0.4185, -0.0486, 0.2010, 1.0592, -0.2601, 0.0052, -0.1406, 0.9605}};

/// The main profile of the K10D has no calibration signature and no rights text, although its name is ours.
constexpr ColourRecipe kK10DMain = {
    .fShape = ColourShape::kPair, .fValues = &kK10D, .fName = "Tvq 3.7", .fMakersRendering = true};

constexpr ColourRecipe kK2000Main = {
    .fShape = ColourShape::kPair, .fValues = &kK2000Rendering, .fName = "Pentax 1.0", .fMakersRendering = true};

/// The K-1 Mark II has the matrices of the K-1.
constexpr ColourRow kRows[] = {
    {"Pentax *istD", Adjusted({}, &kIstD)},
    {"Pentax *istDS", Adjusted("Tvq 3.1", &kIstDS), Adjusted("Tvq 2.4", &kIstD)},
    {"Pentax *istDL", Adjusted("Tvq 3.3")},
    {"Pentax *istDS2", Adjusted("Tvq 3.3")},
    {"Pentax *istDL2", Adjusted("Tvq 3.4")},
    {"Pentax K100D|Pentax K100D Super|Pentax K110D", Adjusted("Tvq 3.6")},
    {"Pentax K10D", kK10DMain, Pair(&kK10DRendering, "Pentax 1.00")},
    {"Pentax K20D|SAMSUNG GX20", Derived("Tvq 4.4")},
    {"Pentax K200D", Derived("Tvq 4.4")},
    {"PENTAX K2000|PENTAX K-m", kK2000Main, Derived("Tvq 4.6", &kK2000)},
    {"PENTAX K-7", Derived("Matrix")},
    {"PENTAX K-70", Forward(2016, &kK70)},
    {"PENTAX K-5", Forward(2010)},
    {"PENTAX K-3|PENTAX K-3 II", Forward(2013)},
    {"PENTAX K-5 II|PENTAX K-5 II s", Forward(2012)},
    {"PENTAX K-50|PENTAX K-500", Forward(2013)},
    {"PENTAX K-1", Forward(2016)},
    {"PENTAX K-1 Mark II", Forward(2018)},
    {"PENTAX K-x", Forward(2009)},
    {"PENTAX K-r", Forward(2010)},
    {"PENTAX K-S1", Forward(2014)},
    {"PENTAX K-S2", Forward(2015)},
    {"PENTAX KP", Forward(2017)},
    {"PENTAX 645D", Forward(2010)},
    {"PENTAX 645Z", Forward(2014)},
    {"PENTAX MX-1", Forward(2013)},
    {"PENTAX Q", Forward(2011)},
    {"PENTAX Q7", Forward(2013)},
    {"PENTAX Q10", Forward(2012)},
};

}  // namespace

std::span<const ColourRow> PentaxColourRows() { return kRows; }
