// Kodak's bodies, one row each, by camera code, and the two that Kodak built for Canon.

#include "raw/camera_data/kodak_bodies.h"

#include <algorithm>
#include <utility>

#include "metadata/records/tag_values.h"
#include "negative/profiles/camera_profile.h"
#include "negative/profiles/color_spec.h"
#include "raw/camera_data/camera_codes.h"
#include "settings/adjust/white_balance.h"

namespace {

using namespace camera;

// The row of the DCS315C hands this to `Single` by address. The other rows that call `Single` pass
// no values.
constexpr ColourValues kDCS315C = {.fA = {1.9125, -0.5268, -0.2739, 0.0825, 0.9327, -0.0149, 0.6672, 0.1800, 0.2456}};

/// Measured under a light of 7000 K and tint 40, held as the camera's integer matrix; the setter scales it down.
void ComputeNC2000(dng_camera_profile& profile) {
  // Whole numbers stand in for fractions here, so the entries matter in proportion to one another;
  // scaling all nine together describes the same camera.
  constexpr Matrix3by3Values kCamera = {16475, -6903, -1218, -851, 10375, 477, 2505, -7, 1020};
  const dng_matrix camera = MatrixOf(kCamera);
  const dng_xy_coord daylight = WhiteBalancePresetXY(WhiteBalanceMode::kDaylight);
  profile.SetCalibrationIlluminant1(kLightUnknown);
  // The product works from the right: a colour seen under the daylight preset's white is first
  // adapted to the white of 7000 K and tint 40, the light of the measurement, and then taken to
  // camera values. Swapping the two whites would adapt the wrong way.
  profile.SetColorMatrix1(camera * MapWhiteMatrix(daylight, WhiteBalanceXYFromTemperatureTint(7000, 40)));
  // Runs last, on a profile that already has its light and its matrix. Red and green are given
  // both a hue and a saturation shift; no blue shift is given.
  ApplyCalibrationAdjustments(profile, {.fRedHue = -15, .fRedSaturation = 10, .fGreenHue = 10, .fGreenSaturation = 10});
}

// Holds the address of the function and not its result, so filling the table computes no colours.
// The recipe brings no measured values of its own: `ComputeNC2000` writes them into the profile it
// is given.
constexpr ColourRecipe kNC2000Main = {.fShape = ColourShape::kComputed, .fName = "Tvq 4.3", .fCompute = ComputeNC2000};

/// The three raw sizes of the professional bodies' sensor.
constexpr KodakRoundCrop kProRoundCrops[] = {
    {4516, 3012, 4500, 3000},
    {3016, 2012, 3000, 2000},
    {2266, 1512, 2250, 1500},
};

/// A body of a family: the family's fields, with the body's code, name and the part that every make's row holds.
zv_kodak_body Member(const zv_kodak_body& family, uint32_t code, std::string_view model, zv_camera_body body,
                     std::string_view make = "Kodak") {
  // The qualification is needed. This function hides the one in `camera`, and since `make` has a
  // default, an unqualified call with these four arguments would call itself without end.
  zv_kodak_body member = camera::Member(family, code, model, std::move(body));
  // Set after the copy, so it replaces the make that came with the family. The rows of the EOS
  // D2000 and EOS D6000 pass "Canon"; the others leave the default.
  member.fMake = make;
  return member;
}

/// The fields that the bodies of a family share: the same sensor, or the same make of file.
constexpr zv_kodak_body kMaskedMonochromeFamily = {.fBits = 8, .fMaskedColumns = true, .fMonochrome = true};
// For the DCS420 and the EOSDCS3, which name no monochrome form. The DCS460 and the EOSDCS1 do
// name one, so their rows are written out and don't demand the thumbnail.
constexpr zv_kodak_body kColourThumbnailFamily = {.fBits = 8, .fMaskedColumns = true, .fNeedsColourThumbnail = true};
// Both values equal the struct's defaults and are spelled out so that the family doesn't depend on
// them. The DCS660M, written out below, gets the same reader and depth from those defaults.
constexpr zv_kodak_body kTwelveBitFamily = {.fReader = KodakReader::kTIFFRaw, .fBits = 12};
// All but the reader is left at the defaults: 12 bits, a crop that starts at column 4 and row 4,
// and a white taken from the brightest sample.
constexpr zv_kodak_body kDCRFamily = {.fReader = KodakReader::kDCR};
/// The full-frame sensor of the DCS Pro 14n, which the bodies built on it share, as the lens profiles measure it.
constexpr LensSensor kPro14nLensSensor = {"35 mm", 4516, 3012};
// The crop's corner centres the round sizes: 4516 columns less 8 at the left and 4500 kept leave 8
// at the right, and 3012 rows less 6 and 3000 leave 6 at the bottom. The two smaller sizes have
// the same margins. The DCS Pro 14n differs in its shot white, so its row repeats these fields; a
// change here has to be made there as well.
constexpr zv_kodak_body kPro14nFamily = {
    .fReader = KodakReader::kDCR, .fWhiteOfTable = true, .fCropLeft = 8, .fCropTop = 6, .fRoundCrops = kProRoundCrops};
// Leaves the white at 4095. The KDC bodies with another white, such as the P712 with 4030, or
// another phase, such as the Z980 with 1, have rows of their own in full.
constexpr zv_kodak_body kCompactFamily = {.fReader = KodakReader::kKDC, .fBayerPhase = 2};

// Each row must set its own `fCode`, for the lookup takes the first match and a row without one
// would answer to `kNoCameraCode`. A body with a monochrome form names that form by code, as the
// DCS460 names the DCS460M, so both rows have to stay. `Member` is no constant expression, so the
// table may be filled only as the program starts: a static initialiser in another source file must
// not rely on it.
const zv_kodak_body kBodies[] = {
    {.fCode = kKodakDCS315C,
     .fModel = "DCS315C",
     .fBody = {.fColour = CameraColour{Single(&kDCS315C)}},
     .fBits = 8,
     .fFixedBlack = 32,
     .fWhite = 1023},
    {.fCode = kKodakDCS330C,
     .fModel = "DCS330C",
     .fBody = {.fColour = CameraColour{Single()}, .fStandIn = kKodakDCS315C},
     .fBits = 8},
    Member(kColourThumbnailFamily, kKodakDCS420, "DCS420",
           {.fColour = CameraColour{Pair()}, .fStandIn = kKodakDCS315C}),
    {.fCode = kKodakDCS460,
     .fModel = "DCS460",
     .fBody = {.fColour = CameraColour{Pair()}, .fStandIn = kKodakDCS315C},
     .fBits = 8,
     .fMaskedColumns = true,
     .fMonochromeForm = kKodakDCS460M},
    Member(kMaskedMonochromeFamily, kKodakDCS460M, "DCS460M", {.fStandIn = kKodakDCS315C}),
    {.fCode = kKodakEOSDCS1,
     .fModel = "EOSDCS1",
     .fBody = {.fColour = CameraColour{Pair()}, .fStandIn = kKodakNC2000},
     .fBits = 8,
     .fMaskedColumns = true,
     .fMonochromeForm = kKodakEOSDCS1M},
    Member(kMaskedMonochromeFamily, kKodakEOSDCS1M, "EOSDCS1M", {.fStandIn = kKodakNC2000}),
    Member(kColourThumbnailFamily, kKodakEOSDCS3, "EOSDCS3",
           {.fColour = CameraColour{Pair()}, .fStandIn = kKodakNC2000}),
    {.fCode = kKodakNC2000,
     .fModel = "NC2000",
     .fBody = {.fColour = CameraColour{kNC2000Main}},
     .fBits = 8,
     .fMaskedColumns = true},
    Member(kTwelveBitFamily, kKodakDCS520C, "DCS520C", {.fColour = CameraColour{Single()}, .fStandIn = kKodakNC2000}),
    Member(kTwelveBitFamily, kKodakDCS560C, "DCS560C", {.fColour = CameraColour{Single()}, .fStandIn = kKodakNC2000}),
    Member(kTwelveBitFamily, kKodakDCS620C, "DCS620C", {.fColour = CameraColour{Single()}, .fStandIn = kKodakNC2000}),
    Member(kTwelveBitFamily, kKodakDCS620X, "DCS620X", {.fColour = CameraColour{Single()}, .fStandIn = kKodakNC2000}),
    Member(kTwelveBitFamily, kKodakDCS660C, "DCS660C", {.fColour = CameraColour{Single()}, .fStandIn = kKodakNC2000}),
    {.fCode = kKodakDCS660M, .fModel = "DCS660M", .fBody = {.fStandIn = kKodakNC2000}, .fMonochrome = true},
    Member(kDCRFamily, kKodakDCS720X, "DCS720X", {.fColour = CameraColour{Adjusted()}, .fStandIn = kKodakNC2000}),
    Member(kDCRFamily, kKodakDCS760C, "DCS760C", {.fColour = CameraColour{Adjusted()}, .fStandIn = kKodakNC2000}),
    {.fCode = kKodakDCS760M,
     .fModel = "DCS760M",
     .fBody = {.fStandIn = kKodakNC2000},
     .fReader = KodakReader::kDCR,
     .fMonochrome = true,
     .fShotWhite = KodakShotWhite::kNone,
     .fReducedPreviews = false},
    Member(kDCRFamily, kKodakProBack, "ProBack", {.fColour = CameraColour{Single()}, .fStandIn = kKodakNC2000}),
    Member(kDCRFamily, kKodakProBack645, "ProBack645", {.fColour = CameraColour{Adjusted()}, .fStandIn = kKodakNC2000}),
    {.fCode = kKodakDCSPro14n,
     .fModel = "DCS Pro 14n",
     .fBody = {.fColour = CameraColour{Adjusted()}, .fStandIn = kKodakNC2000, .fLensSensor = kPro14nLensSensor},
     .fReader = KodakReader::kDCR,
     .fWhiteOfTable = true,
     .fCropLeft = 8,
     .fCropTop = 6,
     .fRoundCrops = kProRoundCrops,
     .fShotWhite = KodakShotWhite::kTemperatureEvenFluorescent},
    Member(kPro14nFamily, kKodakDCSPro14nx, "DCS Pro 14nx",
           {.fColour = CameraColour{Adjusted()}, .fStandIn = kKodakNC2000, .fLensSensor = kPro14nLensSensor}),
    Member(kPro14nFamily, kKodakDCSProSLRN, "DCS Pro SLR/n",
           {.fColour = CameraColour{Adjusted()}, .fStandIn = kKodakNC2000, .fLensSensor = kPro14nLensSensor}),
    Member(kPro14nFamily, kKodakDCSProSLRC, "DCS Pro SLR/c",
           {.fColour = CameraColour{Adjusted()}, .fStandIn = kKodakNC2000, .fLensSensor = kPro14nLensSensor}),
    Member(kCompactFamily, kKodakP850, "P850",
           {.fColour = CameraColour{Adjusted("Tvq 3.3")}, .fStandIn = kKodakNC2000}),
    Member(kCompactFamily, kKodakP880, "P880",
           {.fColour = CameraColour{Adjusted("Tvq 3.3")}, .fStandIn = kKodakNC2000}),
    {.fCode = kKodakP712,
     .fModel = "P712",
     .fBody = {.fColour = CameraColour{Adjusted("Tvq 3.5")}, .fStandIn = kKodakNC2000},
     .fReader = KodakReader::kKDC,
     .fWhite = 4030,
     .fBayerPhase = 2},
    Member(kCompactFamily, kKodakZ1015IS, "Z1015 IS",
           {.fColour = CameraColour{Derived("Tvq 4.6")}, .fStandIn = kKodakNC2000}),
    {.fCode = kKodakZ980,
     .fModel = "Z980",
     .fBody = {.fColour = CameraColour{Derived("Matrix", nullptr, 2009)}, .fStandIn = kKodakNC2000},
     .fReader = KodakReader::kKDC,
     .fBayerPhase = 1},
    {.fCode = kKodakZ981,
     .fModel = "Z981",
     .fBody = {.fColour = CameraColour{Forward(2010)}, .fStandIn = kKodakNC2000},
     .fReader = KodakReader::kKDC,
     .fBayerPhase = 0},
    {.fCode = kKodakZ990,
     .fModel = "Z990",
     .fBody = {.fColour = CameraColour{Forward(2011)}, .fStandIn = kKodakNC2000},
     .fReader = KodakReader::kKDC,
     .fWhite = 4000,
     .fBayerPhase = 2},
    Member(kTwelveBitFamily, kCanonEOSD2000C, "EOS D2000",
           {.fColour = CameraColour{Single()}, .fStandIn = kCanonEOS40D}, "Canon"),
    Member(kTwelveBitFamily, kCanonEOSD6000C, "EOS D6000",
           {.fColour = CameraColour{Single()}, .fStandIn = kCanonEOS40D}, "Canon"),
};

}  // namespace

// Walks the table from the top, so the order of the rows doesn't matter as long as the codes
// differ. The row found lives as long as the program and belongs to the table, not to the caller.
const zv_kodak_body* FindKodakBody(uint32_t code) {
  const auto* body = std::ranges::find(kBodies, code, &zv_kodak_body::fCode);
  // A miss comes back as the end of the array, one past the last row; null lets the caller test
  // for it.
  return body == std::end(kBodies) ? nullptr : body;
}

// Includes the two Canon rows, so a caller that lists these bodies has to take the make from
// `fMake` and not assume Kodak.
std::span<const zv_kodak_body> KodakBodies() { return kBodies; }
