#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "foundation/text/string.h"
#include "negative/engine_negative.h"
#include "negative/sensor/fuji_models.h"
#include "negative/tiff/engine_shared.h"
#include "raw/camera_data/camera_body.h"
#include "raw/camera_data/camera_codes.h"
#include "raw/camera_data/camera_models.h"
#include "raw/camera_data/canon_bodies.h"
#include "raw/camera_data/colour_table.h"
#include "raw/camera_data/contax_bodies.h"
#include "raw/camera_data/epson_bodies.h"
#include "raw/camera_data/fujifilm_bodies.h"
#include "raw/camera_data/hasselblad_bodies.h"
#include "raw/camera_data/kodak_bodies.h"
#include "raw/camera_data/leaf_bodies.h"
#include "raw/camera_data/leica_bodies.h"
#include "raw/camera_data/mamiya_bodies.h"
#include "raw/camera_data/minolta_bodies.h"
#include "raw/camera_data/nikon_bodies.h"
#include "raw/camera_data/olympus_bodies.h"
#include "raw/camera_data/panasonic_bodies.h"
#include "raw/camera_data/pentax_bodies.h"
#include "raw/camera_data/phase_one_bodies.h"
#include "raw/camera_data/samsung_bodies.h"
#include "raw/camera_data/sony_bodies.h"
#include "stages/demosaic/sensor_flaws.h"
#include "stages/noise/noise_table.h"

namespace {

/// A make's table holds one row for each of its bodies, and none for a code of another make: a second row of a code
/// would never be read.
TEST(CameraBodies, EachBodyOfAMakeHasOneRowInItsTable) {
  const auto codesOf = [](const auto& bodies) {
    std::vector<uint32_t> codes;
    for (const auto& body : bodies) codes.push_back(body.fCode);
    return codes;
  };
  const struct {
    std::string make;
    std::vector<uint32_t> codes;
    std::set<std::string> makes;  ///< Of the bodies that the make's reader reads.
  } tables[] = {
      {"Canon", codesOf(CanonBodies()), {"Canon"}},
      {"Contax", codesOf(ContaxBodies()), {"Contax"}},
      {"Epson", codesOf(EpsonBodies()), {"Epson"}},
      {"Fujifilm", codesOf(FujifilmBodies()), {"Fujifilm"}},
      // Canon's EOS D2000 and EOS D6000 are Kodak's bodies under Canon's name.
      {"Kodak", codesOf(KodakBodies()), {"Kodak", "Canon"}},
      {"Leaf", codesOf(LeafBodies()), {"Leaf"}},
      // The Leica bodies that Panasonic makes are Panasonic's rows.
      {"Leica", codesOf(LeicaBodies()), {"Leica"}},
      {"Mamiya", codesOf(MamiyaBodies()), {"Mamiya"}},
      // Konica Minolta's bodies are Minolta's.
      {"Minolta", codesOf(MinoltaBodies()), {"Minolta", "Konica Minolta"}},
      {"Nikon", codesOf(NikonBodies()), {"Nikon"}},
      {"Olympus", codesOf(OlympusBodies()), {"Olympus"}},
      // Three of Leica's bodies are Panasonic's under Leica's name.
      {"Panasonic", codesOf(PanasonicBodies()), {"Panasonic", "Leica"}},
      // The GX-1S and GX-1L are Pentax's bodies under Samsung's name.
      // Leaf's Credo backs write Phase One's files.
      {"Phase One", codesOf(PhaseOneBodies()), {"Phase One", "Leaf"}},
      {"Pentax", codesOf(PentaxBodies()), {"Pentax", "Samsung"}},
      {"Samsung", codesOf(SamsungBodies()), {"Samsung"}},
      {"Sony", codesOf(SonyBodies()), {"Sony"}},
  };
  // A body under another make's name is a row of the table of the reader that reads it.
  std::map<uint32_t, int> rows;
  for (const auto& table : tables) {
    for (const uint32_t code : table.codes) {
      ++rows[code];
      const zv_camera_model* model = FindCameraModel(code);
      ASSERT_NE(model, nullptr) << table.make << " " << code;
      EXPECT_TRUE(table.makes.contains(std::string(model->fMake))) << code;
    }
  }
  // Every code but that of no camera is the code of one row. A code without a row names no model, so the message
  // gives its number.
  for (uint32_t code = 0; code < camera::kCodesEnd; ++code) {
    if (code == kNoCameraCode) continue;
    const std::string name = UniqueCameraModelName(code);
    const std::string camera = "camera code " + std::to_string(code) + (name.empty() ? "" : " (" + name + ")");
    EXPECT_EQ(rows[code], 1) << camera;
    EXPECT_NE(FindCameraBody(code), nullptr) << camera;
  }
}

/// A picture that names its camera only by text, as a DNG does, reaches the body's row whatever the case of the name.
TEST(CameraBodies, AModelNameFindsItsBodyWithCaseFolded) {
  const zv_camera_body* body = FindCameraBody(camera::kNikonD850);
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(FindCameraBodyOfModel("Nikon D850"), body);
  EXPECT_EQ(FindCameraBodyOfModel("NIKON D850"), body);
  EXPECT_EQ(FindCameraBodyOfModel("Nikon D850 "), nullptr);
  EXPECT_EQ(FindCameraBodyOfModel("D850"), nullptr);
}

/// A Hasselblad sensor's row is found by its number and by the names that the reader gives its pictures.
TEST(CameraBodies, AHasselbladSensorIsFoundByItsNumberAndByTheNamesThatTheReaderGives) {
  std::set<uint32_t> numbers;
  for (const zv_hasselblad_sensor& sensor : HasselbladSensors()) {
    const std::string name(sensor.fName);
    EXPECT_TRUE(numbers.insert(sensor.fSensor).second) << name;
    EXPECT_EQ(FindHasselbladSensor(sensor.fSensor), &sensor) << name;
    EXPECT_EQ(FindCameraBodyOfModel(name + "-Coated"), &sensor.fBody) << name;
    EXPECT_EQ(FindCameraBodyOfModel(name + "-Uncoated"), &sensor.fBody) << name;
    EXPECT_EQ(FindCameraBodyOfModel(name), nullptr) << name;
    EXPECT_EQ(FindCameraBodyOfModel(name + "-Coated5"), nullptr) << name;
  }
  EXPECT_EQ(FindHasselbladSensor(0), nullptr);
  ASSERT_NE(FindHasselbladSensor(9), nullptr);
  EXPECT_EQ(FindCameraBodyOfModel("HASSELBLAD 39-UNCOATED"), &FindHasselbladSensor(9)->fBody);
}

/// A Leica body's DNG files name it otherwise than its unique name, and the colour tables find its row by those names.
TEST(CameraBodies, TheNamesOfALeicaBodysDngFilesFindItsRow) {
  const zv_camera_body* body = FindCameraBody(camera::kLeicaM8);
  ASSERT_NE(body, nullptr);
  for (const char* name : {"Leica M8", "M8 Digital Camera", "leica m8 digital", "LEICA M8 DIGITAL CAMERA"}) {
    EXPECT_EQ(FindCameraBodyOfModel(name), body) << name;
    EXPECT_EQ(FindCameraColour(name, kNoCameraCode), &*body->fColour) << name;
  }
  EXPECT_EQ(FindCameraBodyOfModel("M8"), nullptr);
  EXPECT_EQ(FindCameraBodyOfModel("M8 Digital"), nullptr);
}

/// The demosaic tells the X-Trans and EXR sensors by the model's whole name, which may leave out "FinePix ".
TEST(CameraBodies, AFujifilmSensorIsToldByTheWholeNameOfItsModel) {
  const auto kind = [](const char* model) {
    const dng_string name(model);
    return IsFujiXTransModel(name) ? "X-Trans" : IsFujiEXRModel(name) ? "EXR" : "other";
  };
  EXPECT_STREQ(kind("Fujifilm X-T1"), "X-Trans");
  EXPECT_STREQ(kind("fujifilm x-t2"), "X-Trans");
  EXPECT_STREQ(kind("Fujifilm X-T1 IR"), "X-Trans");
  EXPECT_STREQ(kind("Fujifilm X-T20"), "X-Trans");
  EXPECT_STREQ(kind("Fujifilm X-T20 "), "other");
  EXPECT_STREQ(kind("Fujifilm X-T200"), "other");
  EXPECT_STREQ(kind("X-T1"), "other");
  EXPECT_STREQ(kind("Fujifilm FinePix X10"), "EXR");
  EXPECT_STREQ(kind("Fujifilm X10"), "EXR");
  EXPECT_STREQ(kind("Fujifilm FinePix S200EXR"), "EXR");
  EXPECT_STREQ(kind("Fujifilm X-A1"), "other");
  EXPECT_STREQ(kind("Nikon D850"), "other");
}

TEST(CameraBodies, ABodysSensorFlawsAreToldByTheUniqueNameOfItsModel) {
  const auto kind = [](const char* model) { return SensorFlawsOf(dng_string(model)).fHotPixels; };
  EXPECT_EQ(kind("Panasonic DMC-GH1"), HotPixelKind::kPairs);
  EXPECT_EQ(kind("sony slt-a77"), HotPixelKind::kPairs);
  EXPECT_EQ(kind("Sony NEX-7"), HotPixelKind::kUsual);  // The sensor of the SLT-A65, without its hot pairs.
  EXPECT_EQ(kind("Sony ILCE-9"), HotPixelKind::kLongExposures);
  EXPECT_EQ(kind("Sony ILCE-9 "), HotPixelKind::kUsual);
  EXPECT_EQ(kind("Leica M (Typ 240)"), HotPixelKind::kUsual);
  EXPECT_EQ(kind("phase one IQ3 80MP"), HotPixelKind::kFaintSingles);
  EXPECT_EQ(kind("Phase One IQ160"), HotPixelKind::kUsual);

  // The backs of one sensor do not all bin alike.
  const auto binnedBelow = [](const char* model) { return SensorFlawsOf(dng_string(model)).fBinnedBelow; };
  EXPECT_EQ(binnedBelow("Phase One IQ280"), 6000u);
  EXPECT_EQ(binnedBelow("Phase One IQ3 100MP"), 5000u);
  EXPECT_EQ(binnedBelow("Phase One IQ3 100MP Trichromatic"), 0u);
  EXPECT_EQ(binnedBelow("Leaf Credo 80"), 0u);

  EXPECT_TRUE(SensorFlawsOf(dng_string("Konica Minolta DiMAGE A2")).fStripes);
  EXPECT_FALSE(SensorFlawsOf(dng_string("Konica Minolta DiMAGE A200")).fStripes);
  EXPECT_FALSE(SensorFlawsOf(dng_string("Panasonic DMC-GH1")).fStripes);
}

TEST(CameraBodies, ABodysMeasuredNoiseIsFoundByTheUniqueNameOfItsModelBesideTheStandIns) {
  const auto noiseAt200 = [](std::string_view model) { return MakeBuiltinNoiseProfile(model, {}, 200); };
  const dng_noise_profile g1 = noiseAt200("canon powershot G1");
  ASSERT_EQ(g1.NumFunctions(), 1u);
  // Its one row: the variance at ISO 200 is 24 * level + 83000, in 16-bit levels.
  EXPECT_DOUBLE_EQ(g1.NoiseFunction(0).Scale(), 24.0 / 65535);
  EXPECT_DOUBLE_EQ(g1.NoiseFunction(0).Offset(), 83000.0 / (65535.0 * 65535.0));
  EXPECT_EQ(noiseAt200("Canon PowerShot G2").NumFunctions(), 0u);
  EXPECT_EQ(noiseAt200(kTypicalCameraModel).NumFunctions(), 1u);
  EXPECT_EQ(noiseAt200(kTypicalPhoneModel).NumFunctions(), 1u);
}

TEST(CameraBodies, ASuperCCDsMergeAndFirstEngineAreToldByTheUniqueNameOfItsModel) {
  struct Case {
    const char* fModel;
    FujiSetsMerge fMerge;
    uint32_t fFirstEngine;
  };
  for (const Case& c :
       {Case{"Fujifilm FinePix F700", FujiSetsMerge::kSR, 0}, Case{"fujifilm finepix s20pro", FujiSetsMerge::kSR, 0},
        Case{"Fujifilm FinePix S3Pro", FujiSetsMerge::kS3Pro, 0},
        Case{"Fujifilm FinePix S5Pro", FujiSetsMerge::kS5Pro, 0x04010000},
        Case{"Fujifilm IS Pro", FujiSetsMerge::kS5Pro, 0x04060000}, Case{"Fujifilm S5Pro", FujiSetsMerge::kNone, 0},
        Case{"Fujifilm FinePix S5000", FujiSetsMerge::kNone, 0}}) {
    const zv_fuji_sensor sensor = FujiSensorOf(dng_string(c.fModel));
    EXPECT_EQ(sensor.fMerge, c.fMerge) << c.fModel;
    EXPECT_EQ(sensor.fFirstEngineToDemosaic, c.fFirstEngine) << c.fModel;
  }
}

}  // namespace
