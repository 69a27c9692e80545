// Phase One's bodies and Leaf's Credo backs, one row each, by camera code.

#include "raw/camera_data/phase_one_bodies.h"

#include <algorithm>
#include <utility>

#include "metadata/records/tag_values.h"
#include "negative/profiles/camera_profile.h"
#include "negative/profiles/color_spec.h"
#include "raw/camera_data/camera_codes.h"
#include "settings/adjust/white_balance.h"

namespace {

// The rows add up to the D50 white: 0.6643 + 0.2226 + 0.0774 = 0.9643, then 1 and 0.8251. It
// stands ahead of the other matrices because the values that follow outside the unnamed namespace
// use it.
constexpr Matrix3by3Values kTrichromaticForward = {0.6643,  0.2226,  0.0774, 0.3227, 0.7014,
                                                   -0.0241, -0.0041, 0.0596, 0.7696};

}  // namespace

/// Also the base of the H20's.
constexpr ColourValues kP25Values = {
    .fA = {0.3405, 0.0247, 0.0004, -0.6350, 1.4889, 0.1496, -0.1566, 0.2970, 0.8108},
    .fD65 = {0.3028, 0.0617, -0.0241, -0.6669, 1.5267, 0.1411, -0.2615, 0.3909, 0.7439}};

// The colour matrices are diagonal, so they only scale the channels and settle the white; all
// mixing of colours is in the forward matrix. That is the same for both lights, so blending
// between them changes nothing. The row that uses this set names flash and tungsten as its lights.
constexpr ColourValues kIQ3100TrichromaticValues = {.fA = {0.4138, 0, 0, 0, 1, 0, 0, 0, 0.9769},
                                                    .fD65 = {0.5184, 0, 0, 0, 1, 0, 0, 0, 1.1134},
                                                    .fForwardA = kTrichromaticForward,
                                                    .fForwardD65 = kTrichromaticForward};

namespace {

using namespace camera;

// The colours that the tables have measured.

/// The ProPhoto RGB primaries (D50), for backs whose colour lies wholly in the forward matrices.
constexpr Matrix3by3Values kProPhotoToXYZ = {0.7978, 0.1352, 0.0313, 0.2880, 0.7119, 0.0001, 0, 0, 0.8251};

/// The diagonal colour matrices only carry the white balance.
constexpr ColourValues kWhiteOnly = {.fA = {0.5233, 0, 0, 0, 1, 0, 0, 0, 1.1869},
                                     .fD65 = {0.3984, 0, 0, 0, 1, 0, 0, 0, 0.7666},
                                     .fForwardA = kProPhotoToXYZ,
                                     .fForwardD65 = kProPhotoToXYZ};

constexpr Matrix3by3Values kIQ3100Forward = {0.8277, 0.0565, 0.0801, 0.3022, 0.8554, -0.1577, 0.0269, -0.4016, 1.1997};
// The recipe that uses this set names D55 and D75 as its lights, whatever the fields are called.
// Unlike the other diagonal sets, the second scales green too, by 0.9901.
constexpr ColourValues kIQ3100 = {.fA = {0.3101, 0, 0, 0, 1, 0, 0, 0, 0.8063},
                                  .fD65 = {0.2423, 0, 0, 0, 0.9901, 0, 0, 0, 0.7989},
                                  .fForwardA = kIQ3100Forward,
                                  .fForwardD65 = kIQ3100Forward};

/// The matrices of the P25, moved from a white of 5000 K to one of 2950 K.
void ComputeH20(dng_camera_profile& profile) {
  // Maps XYZ colours seen under the first white to the second. Multiplied into the P25's matrices,
  // it makes the H20 answer to a white of 5000 K, tint 20, as the P25 answers to one of 2950 K,
  // tint -44.
  const dng_matrix white =
      MapWhiteMatrix(WhiteBalanceXYFromTemperatureTint(5000, 20), WhiteBalanceXYFromTemperatureTint(2950, -44));
  // The lights and matrices go in pairs: the first light belongs to fA, the second to fD65.
  // Swapping one pair without the other would turn the blend between them around.
  profile.SetCalibrationIlluminant1(kLightStandardA);
  profile.SetCalibrationIlluminant2(kLightD65);
  // The white map stands on the right because a colour matrix takes XYZ in: the colour is moved
  // first and then turned into camera values. On the left it would mix camera channels.
  profile.SetColorMatrix1(MatrixOf(ThreePlanes(kP25Values.fA)) * white);
  profile.SetColorMatrix2(MatrixOf(ThreePlanes(kP25Values.fD65)) * white);
  // Two passes in turn: the usual adjustment, then one that sets the red hue alone and leaves its
  // other fields at their defaults.
  ApplyCalibrationAdjustments(profile, kUsualAdjustment);
  ApplyCalibrationAdjustments(profile, {.fRedHue = 25});
}

const CameraColour kP25Colour = {Adjusted("Tvq 4.1", &kP25Values)};
const CameraColour kEarlyColour = {Adjusted("Tvq 4.1")};

// The sensors' pixel pitches.

const SensorPitch kPitch9 = {.fMicrometers = 9};
const SensorPitch kPitch6_8 = {.fMicrometers = 6.8};
// Binning joins pixels two by two, which doubles the pitch from 6 to 12. The bound of 7000 lies
// between the two picture widths: 7356 - 36 = 7320 in full and 3695 - 36 = 3659 binned.
const SensorPitch kPitch40MP = {.fMicrometers = 6, .fReduced = {{{7000, 12}}}};
const SensorPitch kPitch60MP = {.fMicrometers = 6, .fReduced = {{{8000, 12}}}};
/// Also given to the IQ3 100MP.
const SensorPitch kPitch80MP = {.fMicrometers = 5.2, .fReduced = {{{8000, 10.4}}}};
const SensorPitch kPitch50MP = {.fMicrometers = 5.3};

// The green splits.

constexpr GreenSplitLimits kSplit = SplitRatio(1.08);
/// The prediction holds only with the lenses that report themselves.
constexpr GreenSplitLimits kLargeBackSplit = {.fMinRatio = 0.88,
                                              .fMaxRatio = 1.03,
                                              .fModel = {{-0.0209195, 0.0225463, 0.995833}},
                                              .fMaxRatioForUnknownLens = 1.15};

// The raw data of each sensor, and where its sections meet.

/// The early backs' lines: a border of 4 around the crop, which is 8 smaller than the active area.
constexpr PhaseOneLine EarlyLine(uint32_t width, uint32_t height, PhaseOneArea area, uint32_t phase) {
  return {.fWidth = width,
          .fHeight = height,
          .fActiveArea = area,
          .fPhase = phase,
          .fCropOrigin = 4,
          .fCropAdjustment = -8};
}

// Width comes before height, but the area runs top, left, bottom, right: here 4122 - 26 = 4096
// columns by 4115 - 21 = 4094 rows, and the crop is 4088 by 4086.
constexpr PhaseOneLine kLine20 = EarlyLine(4134, 4128, {21, 26, 4115, 4122}, 3);
constexpr PhaseOneLine kLine25 = EarlyLine(4134, 5488, {20, 26, 5478, 4124}, 3);
constexpr PhaseOneLine kLine21 = EarlyLine(4984, 3728, {20, 40, 3718, 4964}, 0);
constexpr PhaseOneLine kLine30 = EarlyLine(6588, 4954, {22, 40, 4895, 6568}, 0);
constexpr PhaseOneLine kLine45 = EarlyLine(7308, 5494, {22, 40, 5463, 7288}, 0);

// Seams count from the corner of the active area, not of the raw data. The area here is 5490 - 6 =
// 5484 rows high, and the seam lies at its half, 2742. The columns split 7320 into 1820, 1840,
// 1840 and 1820. If an active area moves, its seams keep their numbers; if it changes size, they
// must change too.
constexpr int32_t kRowSeams40MP[] = {2742};
constexpr int32_t kColumnSeams40MP[] = {1820, 3660, 5500};
constexpr int32_t kRowSeams60MP[] = {3366};
constexpr int32_t kColumnSeams60MP[] = {2236, 4492, 6748};
constexpr int32_t kRowSeams80MP[] = {3880};
constexpr int32_t kColumnSeams80MP[] = {2572, 5164, 7756};
// Half the full-size seams, since the binned area is half as large each way: 7760 by 10328 becomes
// 3880 by 5164.
constexpr int32_t kBinnedRowSeams80MP[] = {1940};
constexpr int32_t kBinnedColumnSeams80MP[] = {1286, 2582, 3878};

/// The fields that the bodies of a family share: the same sensor.
const zv_phase_one_body kFamily40MP = {
    .fBody = {.fPitch = kPitch40MP, .fGreenSplit = kSplit},
    .fGroup = PhaseOneGroup::kA,
    .fLine = {.fWidth = 7372,
              .fHeight = 5536,
              .fActiveArea = {6, 36, 5490, 7356},
              .fRowSeams = kRowSeams40MP,
              .fColumnSeams = kColumnSeams40MP},
    .fBinnedLine = PhaseOneLine{.fWidth = 3712, .fHeight = 2792, .fActiveArea = {6, 36, 2746, 3695}}};
// Raw data may be as low as 6760 rows, which still holds the whole active area, as that ends at
// row 6738.
const zv_phase_one_body kFamily60MP = {
    .fBody = {.fPitch = kPitch60MP, .fGreenSplit = kSplit},
    .fGroup = PhaseOneGroup::kA,
    .fLine = {.fWidth = 9036,
              .fHeight = 6784,
              .fLeastHeight = 6760,
              .fActiveArea = {6, 36, 6738, 9020},
              .fRowSeams = kRowSeams60MP,
              .fColumnSeams = kColumnSeams60MP},
    .fBinnedLine = PhaseOneLine{.fWidth = 4544, .fHeight = 3416, .fActiveArea = {6, 36, 3370, 4526}}};
// The only family whose binned data have seams as well. Its scaled colour calibration suits Phase
// One's backs; the Credo 80 has the same sensor and turns it off in its own row.
const zv_phase_one_body kFamily80MP = {.fBody = {.fPitch = kPitch80MP, .fGreenSplit = kLargeBackSplit},
                                       .fGroup = PhaseOneGroup::kB,
                                       .fLine = {.fWidth = 10380,
                                                 .fHeight = 7816,
                                                 .fActiveArea = {8, 36, 7768, 10364},
                                                 .fRowSeams = kRowSeams80MP,
                                                 .fColumnSeams = kColumnSeams80MP},
                                       .fBinnedLine = PhaseOneLine{.fWidth = 5216,
                                                                   .fHeight = 3932,
                                                                   .fActiveArea = {6, 36, 3886, 5200},
                                                                   .fCropAdjustment = -2,
                                                                   .fRowSeams = kBinnedRowSeams80MP,
                                                                   .fColumnSeams = kBinnedColumnSeams80MP},
                                       .fScaledColourCalibration = true};
/// The 50 MP and 100 MP sensors' files give their active area.
const zv_phase_one_body kFamily50MP = {.fBody = {.fPitch = kPitch50MP, .fGreenSplit = kSplit},
                                       .fGroup = PhaseOneGroup::kD,
                                       .fLine = {.fWidth = 8372, .fHeight = 6316}};
// Sets no pitch or green split, so a row that needs them must add them itself, as the IQ3 100MP
// does.
const zv_phase_one_body kFamily100MP = {.fGroup = PhaseOneGroup::kC, .fLine = {.fWidth = 11976, .fHeight = 8852}};

/// A body of a family: the family's fields, with the body's code, name, colours and the body whose measured colours it
/// borrows (`zv_camera_body::fStandIn`).
zv_phase_one_body Member(const zv_phase_one_body& family, uint32_t code, std::string_view model, CameraColour colour,
                         uint32_t standIn = kNoCameraCode, std::string_view make = "Phase One") {
  zv_phase_one_body member = family;
  member.fCode = code;
  member.fMake = make;
  member.fModel = model;
  member.fBody.fColour = std::move(colour);
  member.fBody.fStandIn = standIn;
  return member;
}

// The backs that bin their pixels on request, by the long side below which a picture was binned.
constexpr uint32_t kBinnedBelow5000 = 5000;
// For the 80 MP backs, whose binned picture is 5200 - 36 = 5164 long: a bound of 5000 would take
// it for a full one. The 40 and 60 MP backs bin to 3659 and 4490, so 5000 serves them.
constexpr uint32_t kBinnedBelow6000 = 6000;

/// The row with what the demosaic must know of its sensor: the long side below which a picture was binned, and
/// whether it shows faint single hot pixels.
zv_phase_one_body Binning(zv_phase_one_body row, uint32_t binnedBelow, HotPixelKind hotPixels = HotPixelKind::kUsual) {
  row.fBody.fBinnedBelow = binnedBelow;
  row.fBody.fHotPixels = hotPixels;
  return row;
}

/// One of the early backs, which share everything but their sensor.
zv_phase_one_body Early(uint32_t code, std::string_view model, CameraColour colour, SensorPitch pitch,
                        PhaseOneLine line, uint32_t standIn = kNoCameraCode) {
  // The make, group and binned line are not set and keep the struct's defaults.
  return {.fCode = code,
          .fModel = model,
          .fBody = {.fColour = std::move(colour), .fStandIn = standIn, .fPitch = pitch},
          .fLine = line};
}

const zv_phase_one_body kBodies[] = {
    Early(kPhaseOneH20, "H20",
          {ColourRecipe{.fShape = ColourShape::kComputed, .fName = "Tvq 4.1", .fCompute = ComputeH20}}, kPitch9,
          kLine20),
    Early(kPhaseOneH25, "H25", kP25Colour, kPitch9, kLine25),
    Early(kPhaseOneP20, "P20", kP25Colour, kPitch9, kLine20),
    Early(kPhaseOneP21, "P21", kEarlyColour, kPitch9, kLine21, kPhaseOneP20),
    Early(kPhaseOneP25, "P25", kP25Colour, kPitch9, kLine25),
    Early(kPhaseOneP30, "P30", kEarlyColour, kPitch6_8, kLine30, kPhaseOneP25),
    Early(kPhaseOneP45, "P45", kEarlyColour, kPitch6_8, kLine45, kPhaseOneP20Plus),
    Early(kPhaseOneP20Plus, "P20+", kP25Colour, kPitch9, kLine20),
    Early(kPhaseOneP21Plus, "P21+", kEarlyColour, kPitch9, kLine21, kPhaseOneP20Plus),
    Early(kPhaseOneP25Plus, "P25+", kP25Colour, kPitch9, kLine25),
    Early(kPhaseOneP30Plus, "P30+", kEarlyColour, kPitch6_8, kLine30, kPhaseOneP25Plus),
    Binning(Member(kFamily40MP, kPhaseOneP40Plus, "P40+", {Forward(2011)}, kPhaseOneP25Plus), kBinnedBelow5000),
    Early(kPhaseOneP45Plus, "P45+", kEarlyColour, kPitch6_8, kLine45, kPhaseOneP25Plus),
    Binning(Member(kFamily60MP, kPhaseOneP65Plus, "P65+", {Forward(2011)}, kPhaseOneIQ150), kBinnedBelow5000),
    Binning(Member(kFamily40MP, kPhaseOneIQ140, "IQ140", {Forward(2011)}, kPhaseOneIQ150), kBinnedBelow5000),
    Member(kFamily50MP, kPhaseOneIQ150, "IQ150", {Forward(2016, &kWhiteOnly)}),
    Binning(Member(kFamily60MP, kPhaseOneIQ160, "IQ160", {Forward(2011)}, kPhaseOneIQ150), kBinnedBelow5000),
    Binning(Member(kFamily80MP, kPhaseOneIQ180, "IQ180", {Forward(2011)}, kPhaseOneIQ250), kBinnedBelow6000,
            HotPixelKind::kFaintSingles),
    Member(kFamily50MP, kPhaseOneIQ250, "IQ250", {Forward(2014, &kWhiteOnly)}),
    Binning(
        Member(kFamily60MP, kPhaseOneIQ260, "IQ260",
               {ColourRecipe{.fShape = ColourShape::kForward, .fName = "Beta", .fRightsYear = 2013}}, kPhaseOneIQ250),
        kBinnedBelow5000, HotPixelKind::kFaintSingles),
    Binning(Member(kFamily80MP, kPhaseOneIQ280, "IQ280", {Forward(2013)}, kPhaseOneIQ350MP), kBinnedBelow6000,
            HotPixelKind::kFaintSingles),
    Member(kFamily50MP, kPhaseOneIQ350MP, "IQ3 50MP", {Forward(2015, &kWhiteOnly)}),
    Binning(Member(kFamily60MP, kPhaseOneIQ360MP, "IQ3 60MP", {Forward(2015)}, kPhaseOneIQ350MP), kBinnedBelow5000,
            HotPixelKind::kFaintSingles),
    Binning(Member(kFamily80MP, kPhaseOneIQ380MP, "IQ3 80MP", {Forward(2015)}, kPhaseOneIQ3100MP), kBinnedBelow6000,
            HotPixelKind::kFaintSingles),
    [] {
      // Built in a lambda that runs at once, because the array is const and Member has no
      // parameters for the fields set afterwards.
      zv_phase_one_body row = Member(kFamily100MP, kPhaseOneIQ3100MP, "IQ3 100MP",
                                     {ColourRecipe{.fShape = ColourShape::kForward,
                                                   .fValues = &kIQ3100,
                                                   .fName = "Matrix",
                                                   .fRightsYear = 2017,
                                                   .fLight1 = kLightD55,
                                                   .fLight2 = kLightD75}});
      row.fBody.fPitch = kPitch80MP;
      row.fBody.fGreenSplit = kSplit;
      row.fBody.fBinnedBelow = kBinnedBelow5000;
      return row;
    }(),
    Member(kFamily100MP, kPhaseOneIQ3100MPTrichromatic, "IQ3 100MP Trichromatic",
           {ColourRecipe{.fShape = ColourShape::kForward,
                         .fValues = &kIQ3100TrichromaticValues,
                         .fName = "Beta",
                         .fRightsYear = 2018,
                         .fLight1 = kLightFlash,
                         .fLight2 = kLightTungsten}}),

    Member(kFamily40MP, kLeafCredo40, "Credo 40", {Forward(2012)}, kLeafCredo50, "Leaf"),
    Member(kFamily50MP, kLeafCredo50, "Credo 50", {Forward(2014, &kWhiteOnly)}, kNoCameraCode, "Leaf"),
    Member(kFamily60MP, kLeafCredo60, "Credo 60", {Forward(2012)}, kLeafCredo50, "Leaf"),
    [] {
      // Unlike Phase One's backs of its sensor, it records its colour entry's factors as they are.
      zv_phase_one_body row = Member(kFamily80MP, kLeafCredo80, "Credo 80", {Forward(2012)}, kLeafCredo50, "Leaf");
      row.fScaledColourCalibration = false;
      return row;
    }(),
};

}  // namespace

// Gives the first row with the code, or null when there is none. The row lies in the table for the
// whole run, so the caller must not free it.
const zv_phase_one_body* FindPhaseOneBody(uint32_t code) {
  const auto* body = std::ranges::find(kBodies, code, &zv_phase_one_body::fCode);
  return body == std::end(kBodies) ? nullptr : body;
}

// A view, not a copy. The table may be filled during start-up, so code that runs earlier, in
// another file's static initialisers, must not read it.
std::span<const zv_phase_one_body> PhaseOneBodies() { return kBodies; }
