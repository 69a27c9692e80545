// Pentax's bodies, one row each, by camera code.

#include "raw/camera_data/pentax_bodies.h"

#include <algorithm>
#include <utility>

#include "raw/camera_data/camera_codes.h"

namespace {

using namespace camera;

// Serves two rows: the *istD's only recipe and the second recipe of the *istDS. A change here
// alters both.
constexpr ColourValues kIstD = {.fA = {1.0542, -0.2941, -0.0646, -0.6298, 1.3741, 0.2827, -0.0562, 0.0716, 1.0637},
                                .fD65 = {0.9622, -0.2037, -0.1181, -0.7431, 1.5174, 0.2414, -0.1259, 0.1230, 1.0591}};

constexpr ColourValues kIstDS = {.fA = {1.6195, -0.5945, -0.0519, -0.6010, 1.4009, 0.2165, -0.0571, 0.0826, 0.8402},
                                 .fD65 = {1.0328, -0.2299, -0.1198, -0.7261, 1.4915, 0.2529, -0.1041, 0.1017, 1.1181}};

constexpr ColourValues kK10D = {.fA = {1.1035, -0.4356, 0.0057, -0.6099, 1.3804, 0.2517, -0.0438, 0.0588, 0.9539},
                                .fD65 = {0.9566, -0.2863, -0.0803, -0.7170, 1.5172, 0.2112, -0.0818, 0.0803, 0.9705}};

constexpr ColourValues kK10DRendering = {
    .fA = {2.0117, -0.7125, -0.2756, -0.3971, 1.0661, 0.0768, -0.0746, 0.1454, 0.3389},
    .fD65 = {1.1976, -0.2805, -0.0414, -0.6198, 1.3727, 0.2727, -0.0736, 0.0663, 1.0661}};

// The first recipe of both the K2000 and the K-m, by way of kK2000Main; kK2000 below is their
// second.
constexpr ColourValues kK2000Rendering = {
    .fA = {1.2904, -0.6794, 0.0281, -0.4017, 0.9925, 0.4785, 0.0131, -0.0237, 0.9488},
    .fD65 = {1.1057, -0.3604, -0.1155, -0.5152, 1.3046, 0.2329, -0.0282, 0.0375, 0.8104}};

constexpr ColourValues kK2000 = {.fA = {1.0894, -0.4259, -0.0117, -0.5933, 1.3456, 0.2745, -0.0426, 0.0562, 0.8234},
                                 .fD65 = {0.9614, -0.2885, -0.0961, -0.7096, 1.4936, 0.2310, -0.0909, 0.0886, 0.8287}};

// The only values here with forward matrices. Each of their rows adds up to the D50 white, as
// 0.6442 + 0.2435 + 0.0766 = 0.9643 does for X; an edit that breaks a sum tints the greys.
constexpr ColourValues kK70 = {
    .fA = {0.9924, -0.4631, 0.0135, -0.4397, 1.2147, 0.2537, -0.0376, 0.0886, 0.6752},
    .fD65 = {0.8766, -0.3149, -0.0747, -0.3976, 1.1943, 0.2292, -0.0517, 0.1259, 0.5552},
    .fForwardA = {0.6442, 0.2435, 0.0766, 0.2152, 0.8585, -0.0737, 0.0325, -0.2763, 1.0689},
    .fForwardD65 = {0.5944, 0.4185, -0.0486, 0.2010, 1.0592, -0.2601, 0.0052, -0.1406, 0.9605}};

/// The main profile of the K10D has no calibration signature and no rights text, although its name is ours.
constexpr ColourRecipe kK10DMain = {
    .fShape = ColourShape::kPair, .fValues = &kK10D, .fName = "Tvq 3.7", .fMakersRendering = true};

// Here the maker's rendering comes first in the row and the other set second, the reverse of the
// K10D, whose "Pentax 1.00" set is its second recipe.
constexpr ColourRecipe kK2000Main = {
    .fShape = ColourShape::kPair, .fValues = &kK2000Rendering, .fName = "Pentax 1.0", .fMakersRendering = true};

// Given by position: the least ratio, the greatest ratio, then the three numbers of the model.
// Both 645 bodies share it.
constexpr GreenSplitLimits k645Limits = {0.8, 1.02, {{-0.0418228, 0.00553183, 1.01275}}};

/// A body of a family: the family's fields, with the body's code, name and the part that every make's row holds.
zv_pentax_body Member(const zv_pentax_body& family, uint32_t code, std::string_view model, zv_camera_body body,
                      std::string_view make = "Pentax") {
  // The qualified name is needed: a plain Member would find this function again and not the shared
  // helper.
  zv_pentax_body member = camera::Member(family, code, model, std::move(body));
  member.fMake = make;
  return member;
}

/// The fields that the bodies of a family share: the same sensor, or the same make of data.
constexpr zv_pentax_body kIstDLFamily = {.fWhite = PentaxWhite::kEstimated, .fIgnoresCompressionTag = true};
// The area's width is left at 0, so it fits raw data of any width, and top and left stay 0: the
// picture is the first 3896 columns of the first 2616 rows.
constexpr zv_pentax_body kK200DFamily = {.fActive = {{{.fBottom = 2616, .fRight = 3896}}}, .fDynamicRangeStop = true};
// The order matters in both lists, since the first match applies. Raw data 7392 wide take the
// first area, 7382 - 6 = 7376 by 4950 - 18 = 4932; other widths fall to the second, 4800 by 3200,
// whose 0 would catch everything if it stood first. Likewise the higher speed leads: ISO 204800
// gets -1, ISO 102400 gets -0.5, and ISO 51200 reaches neither step.
constexpr zv_pentax_body kK1Family = {.fActive = {{{7392, 18, 6, 4950, 7382}, {0, 28, 14, 3228, 4814}}},
                                      .fBits = 14,
                                      .fDynamicRangeStop = true,
                                      .fHighISO = {{{204800, -1}, {102400, -0.5}}},
                                      .fWhite = PentaxWhite::kRecordedBelow16315};
// The picture is 6038 - 10 = 6028 by 4028 - 4 = 4024. A recorded white of 16000 is used as it is,
// while 16383, the greatest 14-bit value, gives way to 16315.
constexpr zv_pentax_body kK3Family = {.fActive = {{{0, 4, 10, 4028, 6038}}},
                                      .fBits = 14,
                                      .fDynamicRangeStop = true,
                                      .fGreyNeutralIsBalanced = true,
                                      .fWhite = PentaxWhite::kRecordedBelow16315,
                                      .fUncompressedIn16Bits = true};
// The K-5 has these same fields except the left edge of 10, so it has a row of its own. As 10 is
// even, the mosaic begins alike in both, and both have phase 2.
constexpr zv_pentax_body kK5IIFamily = {.fActive = {{{.fLeft = 10, .fRight = 4960}}},
                                        .fBits = 14,
                                        .fPhase = 2,
                                        .fDynamicRangeStop = true,
                                        .fGreyNeutralIsBalanced = true,
                                        .fWhite = PentaxWhite::kRecordedBelow16315,
                                        .fUncompressedIn16Bits = true};
// These keep the default of 12 bits, which is why the recorded white is held against 4095 and not
// 16315: 4000 is used, 4095 or more gives 4095.
constexpr zv_pentax_body kKS1Family = {.fActive = {{{.fRight = 5491}}},
                                       .fDynamicRangeStop = true,
                                       .fWhite = PentaxWhite::kRecordedBelow4095,
                                       .fPacked12 = true};

const zv_pentax_body kBodies[] = {
    {.fCode = kPentaxIstD,
     .fModel = "*istD",
     .fBody = {.fColour = CameraColour{Adjusted({}, &kIstD)}},
     .fSamplesIn16Bits = true},
    {.fCode = kPentaxIstDS,
     .fModel = "*istDS",
     .fBody = {.fColour = CameraColour{Adjusted("Tvq 3.1", &kIstDS), Adjusted("Tvq 2.4", &kIstD)}},
     .fBottomMargin = 2,
     .fWhite = PentaxWhite::kEstimated,
     .fIgnoresCompressionTag = true},
    Member(kIstDLFamily, kPentaxIstDL, "*istDL",
           {.fColour = CameraColour{Adjusted("Tvq 3.3")}, .fStandIn = kPentaxIstDS}),
    Member(kIstDLFamily, kPentaxIstDS2, "*istDS2",
           {.fColour = CameraColour{Adjusted("Tvq 3.3")}, .fStandIn = kPentaxIstDS}),
    Member(kIstDLFamily, kPentaxIstDL2, "*istDL2",
           {.fColour = CameraColour{Adjusted("Tvq 3.4")}, .fStandIn = kPentaxIstDS}),
    Member(kIstDLFamily, kPentaxK100D, "K100D",
           {.fColour = CameraColour{Adjusted("Tvq 3.6")}, .fStandIn = kPentaxK10D}),
    Member(kIstDLFamily, kPentaxK100DSuper, "K100D Super",
           {.fColour = CameraColour{Adjusted("Tvq 3.6")}, .fStandIn = kPentaxK10D}),
    Member(kIstDLFamily, kPentaxK110D, "K110D",
           {.fColour = CameraColour{Adjusted("Tvq 3.6")}, .fStandIn = kPentaxK10D}),
    {.fCode = kPentaxK10D,
     .fModel = "K10D",
     .fBody = {.fColour = CameraColour{kK10DMain, Pair(&kK10DRendering, "Pentax 1.00")}},
     .fActive = {{{.fBottom = 2608, .fRight = 3888}}}},
    {.fCode = kPentaxK20D,
     .fModel = "K20D",
     .fBody = {.fColour = CameraColour{Derived("Tvq 4.4")}, .fStandIn = kPentaxK10D},
     .fActive = {{{.fBottom = 3124, .fRight = 4688}}},
     .fPhase = 2,
     .fDynamicRangeStop = true},
    Member(kK200DFamily, kPentaxK200D, "K200D",
           {.fColour = CameraColour{Derived("Tvq 4.4")}, .fStandIn = kPentaxK2000}),
    Member(kK200DFamily, kPentaxK2000, "K2000", {.fColour = CameraColour{kK2000Main, Derived("Tvq 4.6", &kK2000)}}),
    Member(kK200DFamily, kPentaxKM, "K-m", {.fColour = CameraColour{kK2000Main, Derived("Tvq 4.6", &kK2000)}}),
    Member(kK1Family, kPentaxK1, "K-1",
           {.fColour = CameraColour{Forward(2016)},
            .fStandIn = kPentaxKM,
            .fPitch = {.fMicrometers = Diagonal(35.9, 24, 7360, 4912)},
            .fGreenSplit = SplitRatio(1.03)}),
    Member(kK1Family, kPentaxK1MarkII, "K-1 Mark II",
           {.fColour = CameraColour{Forward(2018)},
            .fStandIn = kPentaxKM,
            .fPitch = {.fMicrometers = Diagonal(35.9, 24, 7360, 4912)},
            .fGreenSplit = SplitRatio(1.03)}),
    Member(kK3Family, kPentaxK3, "K-3",
           {.fColour = CameraColour{Forward(2013)},
            .fStandIn = kPentaxKM,
            .fPitch = {.fMicrometers = Diagonal(23.5, 15.6, 6016, 4000)},
            .fGreenSplit = SplitRatio(1.05)}),
    Member(kK3Family, kPentaxK3II, "K-3 II",
           {.fColour = CameraColour{Forward(2013)},
            .fStandIn = kPentaxKM,
            .fPitch = {.fMicrometers = Diagonal(23.5, 15.6, 6016, 4000)},
            .fGreenSplit = SplitRatio(1.05)}),
    {.fCode = kPentaxK5,
     .fModel = "K-5",
     .fBody = {.fColour = CameraColour{Forward(2010)}, .fStandIn = kPentaxK70, .fGreenSplit = SplitRatio(1.19)},
     .fActive = {{{.fRight = 4960}}},
     .fBits = 14,
     .fPhase = 2,
     .fDynamicRangeStop = true,
     .fGreyNeutralIsBalanced = true,
     .fWhite = PentaxWhite::kRecordedBelow16315,
     .fUncompressedIn16Bits = true},
    Member(kK5IIFamily, kPentaxK5II, "K-5 II",
           {.fColour = CameraColour{Forward(2012)},
            .fStandIn = kPentaxK70,
            .fPitch = {.fMicrometers = Diagonal(23.7, 15.7, 4928, 3264)},
            .fGreenSplit = SplitRatio(1.19)}),
    Member(kK5IIFamily, kPentaxK5IIS, "K-5 II s",
           {.fColour = CameraColour{Forward(2012)},
            .fStandIn = kPentaxK70,
            .fPitch = {.fMicrometers = Diagonal(23.7, 15.7, 4928, 3264)},
            .fGreenSplit = SplitRatio(1.19)}),
    {.fCode = kPentaxK7,
     .fModel = "K-7",
     .fBody = {.fColour = CameraColour{Derived("Matrix")}, .fStandIn = kPentaxK70},
     .fActive = {{{.fTop = 2, .fBottom = 3124, .fRight = 4684}}},
     .fPhase = 2,
     .fDynamicRangeStop = true},
    {.fCode = kPentaxK70,
     .fModel = "K-70",
     .fBody = {.fColour = CameraColour{Forward(2016, &kK70)},
               .fPitch = {.fMicrometers = Diagonal(23.5, 15.6, 6000, 4000)},
               .fGreenSplit = SplitRatio(1.06)},
     .fActive = {{{0, 28, 58, 4052, 6080}}},
     .fBits = 14,
     .fDynamicRangeStop = true,
     .fWhite = PentaxWhite::kRecordedBelow16315},
    {.fCode = kPentaxKX,
     .fModel = "K-x",
     .fBody = {.fColour = CameraColour{Forward(2009)}, .fStandIn = kPentaxK70},
     .fActive = {{{.fRight = 4309}}},
     .fPhase = 2,
     .fDynamicRangeStop = true},
    {.fCode = kPentaxKR,
     .fModel = "K-r",
     .fBody = {.fColour = CameraColour{Forward(2010)}, .fStandIn = kPentaxK70},
     .fActive = {{{.fRight = 4309}}},
     .fPhase = 2,
     .fDynamicRangeStop = true,
     .fWhite = PentaxWhite::kRecordedBelow4095},
    Member(kKS1Family, kPentaxKS1, "K-S1",
           {.fColour = CameraColour{Forward(2014)},
            .fStandIn = kPentaxK70,
            .fPitch = {.fMicrometers = Diagonal(23.5, 15.6, 5472, 3648)}}),
    Member(kKS1Family, kPentaxKS2, "K-S2",
           {.fColour = CameraColour{Forward(2015)},
            .fStandIn = kPentaxK70,
            .fPitch = {.fMicrometers = Diagonal(23.5, 15.6, 5472, 3648)}}),
    {.fCode = kPentaxKP,
     .fModel = "KP",
     .fBody = {.fColour = CameraColour{Forward(2017)},
               .fStandIn = kPentaxK70,
               .fPitch = {.fMicrometers = Diagonal(23.5, 15.6, 6016, 4000)},
               .fGreenSplit = SplitRatio(1.03)},
     .fActive = {{{0, 28, 54, 4060, 6082}}},
     .fBits = 14,
     .fDynamicRangeStop = true,
     .fHighISO = {{{25601, -1}, {3201, -0.33}}},
     .fWhite = PentaxWhite::kRecordedOr16383},
    {.fCode = kPentax645D,
     .fModel = "645D",
     .fBody = {.fColour = CameraColour{Forward(2010)}, .fStandIn = kPentaxK70, .fGreenSplit = k645Limits},
     .fActive = {{{0, 29, 48, 5531, 7376}}},
     .fBits = 14,
     .fPhase = 0,
     .fDynamicRangeStop = true,
     .fWhite = PentaxWhite::kRecordedOr16383,
     .fUncompressedIn16Bits = true},
    {.fCode = kPentax645Z,
     .fModel = "645Z",
     .fBody = {.fColour = CameraColour{Forward(2014)},
               .fStandIn = kPentaxK70,
               .fPitch = {.fMicrometers = Diagonal(43.8, 32.8, 8256, 6192)},
               .fGreenSplit = k645Limits},
     .fActive = {{{0, 8, 58, 6200, 8314}}},
     .fBits = 14,
     .fDynamicRangeStop = true,
     .fWhite = PentaxWhite::kRecordedOr16383,
     .fUncompressedIn16Bits = true},
    Member(kIstDLFamily, kSamsungGX1S, "GX-1S",
           {.fColour = CameraColour{Adjusted("Tvq 3.6")}, .fStandIn = kPentaxIstDS}, "Samsung"),
    Member(kIstDLFamily, kSamsungGX1L, "GX-1L",
           {.fColour = CameraColour{Adjusted("Tvq 3.6")}, .fStandIn = kPentaxIstDS}, "Samsung"),
};

}  // namespace

// Walks the table from the top and compares codes only, so with two rows of one code the second
// could not be found. The row belongs to the table: callers keep the pointer as long as they like
// and never free it.
const zv_pentax_body* FindPentaxBody(uint32_t code) {
  const auto* body = std::ranges::find(kBodies, code, &zv_pentax_body::fCode);
  return body == std::end(kBodies) ? nullptr : body;
}

// The rows are made by functions, possibly during start-up, so a static initialiser in another
// file must not count on finding them filled.
std::span<const zv_pentax_body> PentaxBodies() { return kBodies; }
