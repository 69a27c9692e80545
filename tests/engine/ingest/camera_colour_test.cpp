#include <gmock/gmock.h>

#include <map>
#include <ranges>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/color/chromaticity.h"
#include "foundation/host/engine_host.h"
#include "foundation/text/ascii.h"
#include "metadata/records/tag_values.h"
#include "negative/engine_negative.h"
#include "negative/profiles/calibration_adjustment.h"
#include "raw/camera_data/built_in_profiles.h"
#include "raw/camera_data/camera_body.h"
#include "raw/camera_data/camera_codes.h"
#include "raw/camera_data/camera_models.h"
#include "raw/camera_data/canon_bodies.h"
#include "raw/camera_data/colour_table.h"
#include "raw/camera_data/leica_bodies.h"
#include "raw/camera_data/nikon_bodies.h"
#include "raw/camera_data/pentax_bodies.h"
#include "raw/camera_data/profile_rows.h"
#include "raw/camera_data/sony_bodies.h"
#include "support/temporary_folder.h"

namespace {

using testing::ElementsAre;
using Values = std::vector<double>;

/// The tables of rows keyed by name; the bodies that are rows of their own are asked by code.
std::span<const ColourRow> (*const kTables[])() = {CanonColourRows, PanasonicColourRows, PentaxColourRows,
                                                   FurtherColourRows};

/// A name of each row: its first key, or the unique name of the body whose row it is.
std::vector<std::pair<std::string, const CameraColour*>> NamedRows() {
  std::vector<std::pair<std::string, const CameraColour*>> rows;
  for (const auto table : kTables) {
    for (const ColourRow& row : table()) rows.emplace_back(row.fKeys.substr(0, row.fKeys.find('|')), &row.fColour);
  }
  for (uint32_t code = 0; code < camera::kCodesEnd; ++code) {
    const zv_camera_body* body = FindCameraBody(code);
    if (body && body->fColour) rows.emplace_back(UniqueCameraModelName(code), &*body->fColour);
  }
  return rows;
}

/// What the colour-matrix setters store: scaled so that the D50 white gives at most 1 in a plane.
dng_matrix Stored(dng_matrix m) {
  const dng_vector_3 white = PCStoXYZ();
  double largest = 0;
  for (uint32_t r = 0; r < m.Rows(); ++r) {
    largest = std::max(largest, m[r][0] * white[0] + m[r][1] * white[1] + m[r][2] * white[2]);
  }
  if (largest > 0 && (largest < 0.99 || largest > 1.01)) m.Scale(1 / largest);
  return m;
}

void ExpectMatrix(const dng_matrix& got, const dng_matrix& want, double tolerance, const std::string& what) {
  ASSERT_EQ(got.Rows(), want.Rows()) << what;
  ASSERT_EQ(got.Cols(), want.Cols()) << what;
  for (uint32_t r = 0; r < want.Rows(); ++r) {
    for (uint32_t c = 0; c < want.Cols(); ++c) EXPECT_NEAR(got[r][c], want[r][c], tolerance) << what << " " << r << c;
  }
}

zv_built_in_profiles ProfilesOf(std::string_view model, uint32_t code = kNoCameraCode, uint32_t channels = 3) {
  zv_host host;
  const auto negative = zv_negative::Make(host);
  negative->SetModelName(model);
  negative->SetColorChannels(channels);
  zv_built_in_profiles profiles;
  AddBuiltInProfilesForModel(*negative, code, profiles);
  return profiles;
}

/// The usual calibration adjustment taken out again, up to the setters' scale.
dng_matrix Unadjusted(const dng_matrix& adjusted) {
  return Stored(adjusted * Invert(MakeCalibrationAdjustmentMatrixNormalized(kUsualAdjustment)));
}

// The measured values of a few rows of every make and shape, copied out by hand, so that a change to a table shows.
const Values k40DA = {0.7042, -0.1941, -0.0205, -0.4833, 1.2181, 0.3005, -0.0812, 0.1477, 0.7341};
const Values k40DD65 = {0.6104, -0.0782, -0.0852, -0.6291, 1.4109, 0.2372, -0.1749, 0.2345, 0.7244};
const Values k5DIIIA = {0.7234, -0.1413, -0.0600, -0.3631, 1.1150, 0.2850, -0.0382, 0.1335, 0.6437};
const Values k5DIIIForwardD65 = {0.7637, 0.0805, 0.1201, 0.2649, 0.9179, -0.1828, 0.0137, -0.2456, 1.0570};
const Values kG1D65 = {-0.7183, 1.4232, 0.3266, 0.7130,  -0.1716, 0.6531,
                       -0.7736, 1.4895, 0.9136, -0.2355, 1.6613,  0.0838};
const Values k1DA = {0.6957, -0.0271, -0.1083, -0.6018, 1.4293, 0.1830, -0.1587, 0.2727, 0.8350};
const Values kS2ProA = {1.4035, -0.6692, -0.0010, -0.5688, 1.3590, 0.2296, -0.0741, 0.1387, 0.7818};
const Values kXPro2ForwardA = {0.5756, 0.3170, 0.0717, 0.1691, 0.8993, -0.0683, 0.0404, -0.3250, 1.1097};
const Values kXA5D65 = {1.1673, -0.4760, -0.1041, -0.3988, 1.2058, 0.2166, -0.0771, 0.1417, 0.5569};
const Values kS5ProD65 = {1.2025, -0.4859, -0.1287, -0.7615, 1.5753, 0.1927, -0.1672, 0.2247, 0.8023};
const Values kD90A = {0.8347, -0.2493, 0.0132, -0.5685, 1.2984, 0.3028, -0.0990, 0.1624, 0.8223};
const Values kD850ForwardA = {0.6641, 0.1812, 0.1190, 0.2767, 0.7522, -0.0288, 0.0585, -0.3189, 1.0855};
const Values k5700A = {-0.4549, 1.1364, 0.3663, 0.8083, -0.1950, 0.4505,
                       -0.4095, 0.9854, 0.7550, 0.2807, 0.8012,  0.1288};
const Values kE10D65 = {1.2745, -0.4500, -0.1416, -0.6062, 1.4542, 0.1580, -0.1934, 0.2256, 0.6603};
const Values kEP1A = {0.8771, -0.2634, -0.0568, -0.5233, 1.3040, 0.2431, -0.0844, 0.1575, 0.7954};
const Values kEM1ForwardD65 = {0.7027, 0.3104, -0.0488, 0.2460, 1.0781, -0.3241, 0.0415, -0.2353, 1.0189};
const Values kDigilux2A = {1.3234, -0.6277, 0.0209, -0.5239, 1.2753, 0.2787, -0.1274, 0.1894, 0.8325};
const Values kGH5A = {0.8471, -0.3191, -0.0133, -0.4102, 1.2327, 0.1974, -0.0411, 0.1065, 0.6206};
const Values kIstDD65 = {0.9622, -0.2037, -0.1181, -0.7431, 1.5174, 0.2414, -0.1259, 0.1230, 1.0591};
const Values kK10DRenderingA = {2.0117, -0.7125, -0.2756, -0.3971, 1.0661, 0.0768, -0.0746, 0.1454, 0.3389};
const Values kK70ForwardA = {0.6442, 0.2435, 0.0766, 0.2152, 0.8585, -0.0737, 0.0325, -0.2763, 1.0689};
const Values kF828A = {1.6576,  -0.5791, -0.0234, -0.9199, 2.2147, 0.7188,
                       -0.1294, 0.2760,  1.2619,  -0.7501, 1.4971, 0.8609};
const Values kA100D65 = {0.9335, -0.2719, -0.0767, -0.6977, 1.4896, 0.2220, -0.0599, 0.0542, 0.7117};
const Values kA65A = {0.5470, -0.1365, -0.0109, -0.4194, 1.0904, 0.3806, -0.0447, 0.1061, 0.7574};
const Values kContaxA = {0.7641, 0.1039, -0.1121, -0.5689, 1.2389, 0.3753, -0.1608, 0.3578, 0.7371};
const Values kDCS315C = {1.9125, -0.5268, -0.2739, 0.0825, 0.9327, -0.0149, 0.6672, 0.1800, 0.2456};
const Values kP25D65 = {0.3028, 0.0617, -0.0241, -0.6669, 1.5267, 0.1411, -0.2615, 0.3909, 0.7439};
const Values kDxoForwardA = {0.6055, 0.2715, 0.0872, 0.1103, 0.9724, -0.0827, 0.0093, -0.4246, 1.2405};
const Values kIQ250A = {0.5233, 0, 0, 0, 1, 0, 0, 0, 1.1869};

enum Matrix { kColour1, kColour2, kForward1, kForward2 };

struct RowCase {
  const char* model;
  uint32_t code;
  const char* name;
  Matrix matrix;
  const Values* values;
  bool adjusted = false;
  uint32_t planes = 3;
};

TEST(CameraColours, AModelWithARowGetsItsMatrices) {
  const test::TemporaryHome home;
  const RowCase cases[] = {
      {"CANON EOS 40D", kNoCameraCode, "Tvq 4.2", kColour1, &k40DA, true},
      {"Canon EOS 40D", 537, "Tvq 4.2", kColour2, &k40DD65, true},  // Canon is asked before Sony's codes.
      {"canon eos 5d mark iii", kNoCameraCode, "Matrix", kColour1, &k5DIIIA},
      {"Canon EOS 5D Mark III", kNoCameraCode, "Matrix", kForward2, &k5DIIIForwardD65},
      {"Canon PowerShot G1", kNoCameraCode, "Tvq 2.4", kColour2, &kG1D65, false, 4},
      {"Canon EOS-1D", kNoCameraCode, "Tvq 3.0", kColour1, &k1DA, true},
      {"Fujifilm FinePix S2Pro", kNoCameraCode, "Tvq 2.4", kColour1, &kS2ProA},
      {"Fujifilm X-T2", kNoCameraCode, "Matrix", kForward1, &kXPro2ForwardA},
      {"Fujifilm X-H1", kNoCameraCode, "Matrix", kForward1, &kXPro2ForwardA},
      {"Fujifilm X-T100", kNoCameraCode, "Matrix", kColour2, &kXA5D65},
      {"Fujifilm IS Pro", kNoCameraCode, "Tvq 4.6", kColour2, &kS5ProD65, true},
      {"Nikon D5000", kNoCameraCode, "Matrix", kColour1, &kD90A, true},
      {"nikon d850", kNoCameraCode, "Matrix", kForward1, &kD850ForwardA},
      {"Nikon Coolpix 5700", kNoCameraCode, "Tvq 2.4", kColour1, &k5700A, false, 4},
      {"Olympus E-10", kNoCameraCode, "Tvq 2.4", kColour2, &kE10D65},
      {"Olympus E-P2", kNoCameraCode, "Matrix", kColour1, &kEP1A, true},
      {"OLYMPUS E-M1", kNoCameraCode, "Matrix", kForward2, &kEM1ForwardD65},
      {"Panasonic DMC-LC1", kNoCameraCode, "Tvq 2.4", kColour1, &kDigilux2A, true},
      {"Panasonic DC-GH5", kNoCameraCode, "Matrix", kColour1, &kGH5A},
      {"PENTAX *ISTD", kNoCameraCode, "Tvq 2.4", kColour2, &kIstDD65, true},
      {"PENTAX K-70", kNoCameraCode, "Matrix", kForward1, &kK70ForwardA},
      {"Sony DSC-F828", kNoCameraCode, "Tvq 2.4", kColour1, &kF828A, true, 4},
      {"Sony NEX-7", 537, "Tvq 3.5", kColour2, &kA100D65, true},  // The code is tested before the name.
      {"Sony NEX-7", kNoCameraCode, "Matrix", kColour1, &kA65A},
      {"Some camera", 593, "Matrix", kColour1, &kA65A},
      {"Contax N Digital", kNoCameraCode, "Tvq 2.4", kColour1, &kContaxA, true},
      {"Kodak DCS315C", kNoCameraCode, "Tvq 2.4", kColour1, &kDCS315C},
      {"Mamiya M22", kNoCameraCode, "Matrix", kColour2, &kP25D65, true},
      {"DXO ONE", kNoCameraCode, "Matrix", kForward1, &kDxoForwardA},
      {"Leaf Credo 50", kNoCameraCode, "Matrix", kColour1, &kIQ250A},
  };
  for (const RowCase& c : cases) {
    const dng_camera_profile main = ProfilesOf(c.model, c.code, c.planes).fMain;
    const std::string what = std::string(c.model) + " matrix " + std::to_string(c.matrix);
    EXPECT_EQ(main.Name().Str(), c.name) << what;
    const dng_matrix& got = c.matrix == kColour1    ? main.ColorMatrix1()
                            : c.matrix == kColour2  ? main.ColorMatrix2()
                            : c.matrix == kForward1 ? main.ForwardMatrix1()
                                                    : main.ForwardMatrix2();
    const dng_matrix want = MatrixOf(*c.values);
    if (c.matrix == kForward1 || c.matrix == kForward2) {
      ExpectMatrix(got, want, 1e-12, what);
    } else if (c.adjusted) {
      ExpectMatrix(Unadjusted(got), Stored(want), 1e-3, what);
    } else {
      ExpectMatrix(got, Stored(want), 5.01e-5, what);
    }
  }
}

/// Every profile that a row installs, the derived ones included, takes white camera values to the D50 white.
TEST(CameraColours, EveryForwardMatrixMapsWhiteToD50) {
  const test::TemporaryHome home;
  const dng_vector_3 white = PCStoXYZ();
  uint32_t checked = 0;
  for (const auto& [model, row] : NamedRows()) {
    if (!row->IsMeasured()) continue;
    zv_host host;
    const auto negative = zv_negative::Make(host);
    negative->SetModelName(model);
    negative->SetColorChannels(row->Planes());
    AddBuiltInCameraProfiles(*negative, kNoCameraCode);
    ASSERT_GT(negative->ProfileCount(), 0u) << model;
    for (uint32_t i = 0; i < negative->ProfileCount(); ++i) {
      const dng_camera_profile& profile = negative->ProfileByIndex(i);
      for (const dng_matrix* forward : {&profile.ForwardMatrix1(), &profile.ForwardMatrix2()}) {
        if (forward->IsEmpty()) continue;
        ++checked;
        for (uint32_t r = 0; r < 3; ++r) {
          double sum = 0;
          for (uint32_t c = 0; c < forward->Cols(); ++c) sum += (*forward)[r][c];
          EXPECT_NEAR(sum, white[r], 3e-4) << model << " " << profile.Name().Str() << " row " << r;
        }
      }
    }
  }
  EXPECT_GT(checked, 80u);
}

/// A key that named a body whose row has colours would never be asked.
TEST(CameraColours, NoKeyIsTwiceInTheTablesWithCaseFolded) {
  std::map<std::string, std::string> folded;
  const auto add = [&](std::string_view key) {
    std::string lower(key);
    for (char& c : lower) c = ToLower(c);
    const auto [at, isNew] = folded.emplace(lower, std::string(key));
    EXPECT_TRUE(isNew) << at->second;
  };
  for (const auto table : kTables) {
    for (const ColourRow& row : table()) {
      for (const auto key : row.fKeys | std::views::split('|')) add(std::string_view(key.begin(), key.end()));
    }
  }
  for (uint32_t code = 0; code < camera::kCodesEnd; ++code) {
    const zv_camera_body* body = FindCameraBody(code);
    if (body && body->fColour) add(UniqueCameraModelName(code));
  }
  for (const zv_leica_body& body : LeicaBodies()) {
    for (const auto name : body.fOtherNames | std::views::split('|')) add(std::string_view(name.begin(), name.end()));
  }
  // As many as there were when each body got its own row; a new body adds one.
  EXPECT_GE(folded.size(), 655u);
}

TEST(CameraColours, KeysAreWholeNamesAndCodesFollowTheirNames) {
  const auto found = [](std::span<const ColourRow> rows, std::string_view model, uint32_t code = kNoCameraCode) {
    const ColourRow* row = FindColourRow(rows, model, code);
    return row ? std::string(row->fKeys) : std::string();
  };
  EXPECT_EQ(found(CanonColourRows(), "CANON EOS 3000D"), "Canon EOS 1500D|Canon EOS 3000D");
  EXPECT_EQ(found(CanonColourRows(), "Canon EOS 1500D "), "");
  EXPECT_EQ(found(CanonColourRows(), "EOS 1500D"), "");
  EXPECT_EQ(found(FurtherColourRows(), "MAMIYA DM33"), "Mamiya DM22|Mamiya DM28|Mamiya DM33|Mamiya DM56");
  EXPECT_EQ(found(FurtherColourRows(), "Leaf"), "Leaf");
  EXPECT_EQ(found(FurtherColourRows(), "leaf"), "");
  EXPECT_EQ(found(FurtherColourRows(), "Phase One IQ3 100MP Trichr"), "Phase One IQ3 100MP Trichr");
  EXPECT_EQ(found(FurtherColourRows(), "Phase One IQ3 100MP"), "");
  // A Sony body's colours go to a picture of another model's name only where its row says that its code selects them.
  const auto colourOf = [](uint32_t code) { return &*FindCameraBody(code)->fColour; };
  EXPECT_EQ(FindCameraColour("Sony DSLR-A700", camera::kSonyDSLRA700), colourOf(camera::kSonyDSLRA700));
  EXPECT_EQ(FindCameraColour("Some camera", camera::kSonyDSLRA700), nullptr);
  EXPECT_EQ(FindCameraColour("Some camera", camera::kSonySLTA77), colourOf(camera::kSonySLTA77));
  // A code selects its body before a later body's name is tried.
  EXPECT_EQ(FindCameraColour("Sony NEX-F3", camera::kSonySLTA77), colourOf(camera::kSonySLTA77));
}

TEST(CameraColours, RowsOfTwoProfiles) {
  const zv_built_in_profiles first = ProfilesOf("Canon EOS-1D");
  EXPECT_EQ(first.fSecond.Name().Str(), "Tvq 2.4");
  ExpectMatrix(first.fSecond.ColorMatrix1(), Stored(MatrixOf(k1DA)), 5.01e-5, "unadjusted copy");
  EXPECT_EQ(first.fSecond.CalibrationIlluminant2(), kLightD65);

  const zv_built_in_profiles pentax = ProfilesOf("Pentax K10D");
  EXPECT_EQ(pentax.fMain.Name().Str(), "Tvq 3.7");
  EXPECT_TRUE(pentax.fMain.ProfileCalibrationSignature().IsEmpty());
  EXPECT_TRUE(pentax.fMain.Copyright().IsEmpty());
  EXPECT_EQ(pentax.fSecond.Name().Str(), "Pentax 1.00");
  EXPECT_FALSE(pentax.fSecond.ProfileCalibrationSignature().IsEmpty());
  ExpectMatrix(pentax.fSecond.ColorMatrix1(), Stored(MatrixOf(kK10DRenderingA)), 5.01e-5, "rendering");

  const zv_built_in_profiles sony = ProfilesOf("sony dsc-v3");
  EXPECT_EQ(sony.fMain.Name().Str(), "Tvq 3.1");
  EXPECT_EQ(sony.fSecond.Name().Str(), "Tvq 2.4");
  EXPECT_TRUE(ProfilesOf("Nikon D850").fSecond.ColorMatrix1().IsEmpty());
}

TEST(CameraColours, RowsWithTheirOwnLights) {
  const auto lights = [](std::string_view model) {
    const dng_camera_profile main = ProfilesOf(model).fMain;
    return std::tuple(main.Name().Str(), main.CalibrationIlluminant1(), main.CalibrationIlluminant2());
  };
  EXPECT_EQ(lights("Phase One IQ3 100MP"), std::tuple("Matrix", kLightD55, kLightD75));
  EXPECT_EQ(lights("Phase One IQ3 100MP Trichr"), std::tuple("Beta", kLightFlash, kLightTungsten));
  EXPECT_EQ(lights("Kodak DCS315C"), std::tuple("Tvq 2.4", kLightUnknown, kLightUnknown));
  EXPECT_EQ(lights("Kodak NC2000"), std::tuple("Tvq 4.3", kLightUnknown, kLightUnknown));
  EXPECT_EQ(lights("Phase One H20"), std::tuple("Tvq 4.1", kLightStandardA, kLightD65));

  // The H20 has the P25's matrices, adjusted further in red and moved to another white.
  const dng_camera_profile p25 = ProfilesOf("Phase One P25").fMain;
  const dng_camera_profile h20 = ProfilesOf("Phase One H20").fMain;
  EXPECT_GT(std::abs(h20.ColorMatrix2()[0][0] - p25.ColorMatrix2()[0][0]), 0.01);
  EXPECT_TRUE(ProfilesOf("Kodak NC2000").fMain.ColorMatrix2().IsEmpty());
}

/// A body without measured matrices borrows those of the body that its row names, whatever their codes' numbers.
TEST(StandInProfiles, ComeFromTheBodyThatTheRowNames) {
  const struct {
    const char* model;
    uint32_t code;
    uint32_t planes;
    const char* source;   ///< Or null where there is none.
    uint32_t light2 = 0;  ///< The second light that the body's own row sets, or 0 for the source's.
  } cases[] = {
      {"Canon EOS 20D", camera::kCanonEOS20D, 3, "Canon EOS 40D"},      // A row of the colour tables without matrices.
      {"canon eos 20d", kNoCameraCode, 3, "Canon EOS 40D"},             // Known by its name alone.
      {"Canon EOS 2000D", camera::kCanonEOS2000D, 3, "Canon EOS 40D"},  // No row of the colour tables at all.
      {"Canon PowerShot A5", camera::kCanonPowerShotA5, 4, "Canon PowerShot G1"},
      // Its stand-in has four planes, as its own pictures do.
      {"Canon PowerShot A5", camera::kCanonPowerShotA5, 3, nullptr},
      {"Epson R-D1", camera::kEpsonRD1, 3, "Contax N Digital"},  // Of another make, where its own has none measured.
      // Of a mosaic body like theirs: the Pentax twin, or their make's other bodies' stand-in, never the trichromatic
      // back's filters.
      {"Samsung GX-1S", camera::kSamsungGX1S, 3, "Pentax *istDS"},
      {"Samsung NX10", camera::kSamsungNX10, 3, "Sony DSC-V3"},
      {"Leaf Aptus-II 12", camera::kLeafAptusII12, 3, "Leaf Credo 50", kLightD55},  // Its row's second light holds.
      {"Some camera", kNoCameraCode, 3, nullptr},
  };
  for (const auto& c : cases) {
    const dng_camera_profile standIn = ProfilesOf(c.model, c.code, c.planes).fMain;
    if (!c.source) {
      EXPECT_TRUE(standIn.ColorMatrix1().IsEmpty()) << c.model;
      continue;
    }
    dng_camera_profile source = ProfilesOf(c.source, kNoCameraCode, c.planes).fMain;
    EnsureForwardMatrices(source);
    EXPECT_EQ(standIn.Name().Str(), "Matrix") << c.model;
    EXPECT_EQ(standIn.ColorMatrix1(), source.ColorMatrix1()) << c.model;
    EXPECT_EQ(standIn.ColorMatrix2(), source.ColorMatrix2()) << c.model;
    EXPECT_EQ(standIn.ForwardMatrix1(), source.ForwardMatrix1()) << c.model;
    EXPECT_EQ(standIn.CalibrationIlluminant1(), source.CalibrationIlluminant1()) << c.model;
    EXPECT_EQ(standIn.CalibrationIlluminant2(), c.light2 != 0 ? c.light2 : source.CalibrationIlluminant2()) << c.model;
    EXPECT_EQ(standIn.Copyright(), ProfilesOf(c.model).fSecond.Copyright()) << c.model;
  }

  // Every Samsung body: one that the Pentax reader reads as its Pentax twin borrows what the twin's pictures get, the
  // others the DSC-V3's.
  const std::map<uint32_t, uint32_t> pentaxTwins = {{camera::kSamsungGX1S, camera::kPentaxIstDS},
                                                    {camera::kSamsungGX1L, camera::kPentaxIstDL}};
  uint32_t samsungBodies = 0;
  for (uint32_t code = 0; code < camera::kCodesEnd; ++code) {
    const zv_camera_model* model = FindCameraModel(code);
    if (!model || model->fMake != "Samsung") continue;
    const std::string name = UniqueCameraModelName(code);
    ASSERT_NE(FindCameraBody(code), nullptr) << name;
    ++samsungBodies;
    const auto twin = pentaxTwins.find(code);
    EXPECT_EQ(FindPentaxBody(code) != nullptr, twin != pentaxTwins.end()) << name;
    uint32_t expected = camera::kSonyDSCV3;
    if (twin != pentaxTwins.end()) {
      const uint32_t twinsStandIn = FindCameraBody(twin->second)->fStandIn;
      expected = twinsStandIn != kNoCameraCode ? twinsStandIn : twin->second;
    }
    EXPECT_EQ(UniqueCameraModelName(FindCameraBody(code)->fStandIn), UniqueCameraModelName(expected)) << name;
  }
  EXPECT_GT(samsungBodies, pentaxTwins.size());
}

TEST(StandInProfiles, ServeOnlyAPictureWithoutAProfileOfItsOwn) {
  const test::TemporaryHome home;
  const auto names = [](SourceKind source, bool hasOwn) {
    zv_host host;
    const auto negative = zv_negative::Make(host);
    negative->SetModelName("Canon EOS 20D");
    negative->SetColorChannels(3);
    negative->SetSource(source);
    if (hasOwn) {
      auto own = std::make_unique<dng_camera_profile>();
      own->SetName("From the file");
      SetUnknownIlluminantColorMatrix(*own, {0.47, 0.06, -0.08, -0.78, 1.55, 0.25, -0.15, 0.19, 0.67});
      negative->AddProfile(std::move(own));
    }
    AddBuiltInCameraProfiles(*negative, camera::kCanonEOS20D);
    std::vector<std::string> installed;
    for (uint32_t i = 0; i < negative->ProfileCount(); ++i) {
      installed.push_back(negative->ProfileByIndex(i).Name().Str());
      if (installed.back() == "Matrix") {
        EXPECT_TRUE(negative->ProfileByIndex(i).WasBuiltinMatrix());
      }
    }
    return installed;
  };
  EXPECT_THAT(names(SourceKind::kCameraRaw, false), ElementsAre("Matrix"));
  EXPECT_THAT(names(SourceKind::kDNG, true), ElementsAre("From the file"));
}

/// The colour planes of a body's raw pictures, as its reader takes them from its make's row: four for a sensor of cyan,
/// magenta, yellow and green, or of red, green, blue and emerald.
uint32_t PlanesOfItsPictures(uint32_t code) {
  constexpr uint32_t kRGB = 3, kCMYG = 4;
  if (const zv_canon_body* canon = FindCanonBody(code); canon && canon->fCRW && canon->fCRW->fQuadMosaic != 0) {
    return kCMYG;
  }
  if (const zv_nikon_body* nikon = FindNikonBody(code); nikon && nikon->fFourColour) return kCMYG;
  if (const zv_sony_body* sony = FindSonyBody(code)) return sony->fColourPlanes;
  return kRGB;
}

/// Every body's pictures get a profile: one of measured matrices, or the "Matrix" of the measured body that its row
/// names, with as many planes as its own pictures have. A row that names a body without measured matrices, itself, or
/// a body of other planes would leave its pictures without one.
TEST(StandInProfiles, EveryBodyOfTheTablesHasAProfile) {
  uint32_t standIns = 0;
  for (uint32_t code = 0; code < camera::kCodesEnd; ++code) {
    const zv_camera_body* body = FindCameraBody(code);
    if (!body) continue;
    const std::string model = UniqueCameraModelName(code);
    const uint32_t planes = PlanesOfItsPictures(code);
    const CameraColour* row = FindCameraColour(model, code);
    const bool isMeasured = row && row->IsMeasured();
    if (isMeasured) {
      EXPECT_EQ(body->fStandIn, kNoCameraCode) << model << " has matrices of its own";
      EXPECT_EQ(row->Planes(), planes) << model;
      EXPECT_TRUE(ProfilesOf(model, code, planes).fMain.IsValid(planes)) << model;
      continue;
    }
    ASSERT_NE(body->fStandIn, kNoCameraCode) << model;
    // Its filters are like no other sensor's, and its colour matrices carry only a white balance.
    EXPECT_NE(body->fStandIn, camera::kPhaseOneIQ3100MPTrichromatic) << model;
    const CameraColour* standIn = FindCameraColour(UniqueCameraModelName(body->fStandIn), body->fStandIn);
    ASSERT_TRUE(standIn && standIn->IsMeasured()) << model << " borrows from " << body->fStandIn;
    EXPECT_EQ(standIn->Planes(), planes) << model << " borrows from " << UniqueCameraModelName(body->fStandIn);
    const dng_camera_profile main = ProfilesOf(model, code, planes).fMain;
    EXPECT_TRUE(main.IsValid(planes)) << model << " borrows from " << UniqueCameraModelName(body->fStandIn);
    EXPECT_EQ(main.Name().Str(), "Matrix") << model;
    ++standIns;
  }
  EXPECT_GT(standIns, 0u);
}

/// Models whose measured rows the tables key under their own spelling: the name a reader gives them must be that one.
TEST(StandInProfiles, MeasuredModelsAreKnownByTheirTablesNames) {
  for (const uint32_t code :
       {camera::kPentaxIstD, camera::kPentaxIstDS, camera::kNikonCoolpixE5700, camera::kPhaseOneIQ3100MPTrichromatic}) {
    const std::string model = UniqueCameraModelName(code);
    const uint32_t planes = code == camera::kNikonCoolpixE5700 ? 4 : 3;
    EXPECT_NE(ProfilesOf(model, code, planes).fMain.Name().Str(), "Matrix") << model;
  }
}

}  // namespace
