#include <gmock/gmock.h>

#include <set>
#include <string>

#include "foundation/host/engine_host.h"
#include "metadata/records/exif.h"
#include "negative/engine_negative.h"
#include "negative/tiff/engine_shared.h"
#include "raw/camera_data/camera_codes.h"
#include "raw/camera_data/camera_models.h"
#include "support/raises.h"

namespace {

uint32_t CodeOf(std::string_view make, std::string_view model) {
  dng_exif exif;
  exif.fMake.Set(make);
  exif.fModel.Set(model);
  return NormalizeCameraName(exif, zv_shared());
}

TEST(CameraCodes, EveryCodeNamesOneModelThatItsOwnNameFindsAgain) {
  std::set<std::string> names;
  for (uint32_t code = 0; code < camera::kCodesEnd; ++code) {
    if (code == kNoCameraCode) continue;
    const zv_camera_model* model = FindCameraModel(code);
    ASSERT_NE(model, nullptr) << code;
    EXPECT_FALSE(model->fMake.empty() || model->fModel.empty()) << code;
    EXPECT_TRUE(names.insert(UniqueCameraModelName(code)).second) << UniqueCameraModelName(code);
    // The one model that no camera names.
    if (code != camera::kNikonDL1850) {
      EXPECT_EQ(CodeOf(model->fMake, model->fModel), code) << UniqueCameraModelName(code);
    }
  }
  EXPECT_EQ(FindCameraModel(kNoCameraCode), nullptr);
  EXPECT_EQ(UniqueCameraModelName(kNoCameraCode), "");
}

TEST(CameraCodes, TheMakersOwnSpellingsFindTheirModels) {
  struct Case {
    std::string_view make;
    std::string_view model;
    uint32_t code;
  };
  const Case cases[] = {
      {"Canon", "Canon EOS 350D DIGITAL", camera::kCanonEOS350D},
      {"Canon", "Canon EOS REBEL T5i", camera::kCanonEOS700D},
      {"Canon", "Canon EOS DIGITAL REBEL", camera::kCanonEOS300D},
      {"Canon", "Canon EOS-1D Mark II N", camera::kCanonEOS1DMarkIIN},
      {"Canon", "Canon PowerShot S40", camera::kCanonPowerShotS40},
      {"NIKON CORPORATION", "NIKON D2H", camera::kNikonD2H},
      {"NIKON", "COOLPIX B700", camera::kNikonCoolpixB700},
      {"NIKON", "E5700", camera::kNikonCoolpixE5700},
      {"KYOCERA", "N DIGITAL", camera::kContaxNDigital},
      {"SEIKO EPSON CORP.", "R-D1s", camera::kEpsonRD1s},
      {"FUJIFILM", "FinePix S5Pro", camera::kFujifilmFinePixS5Pro},
      {"FUJIFILM", "X-T1 IR", camera::kFujifilmXT1IR},
      {"OLYMPUS IMAGING CORP.", "E-M1MarkII", camera::kOlympusEM1MarkII},
      {"OLYMPUS CORPORATION", "C70Z,C7000Z", camera::kOlympusC7000Z},
      {"PENTAX Corporation", "PENTAX *ist D", camera::kPentaxIstD},
      {"RICOH IMAGING COMPANY, LTD.", "PENTAX K-1 Mark II", camera::kPentaxK1MarkII},
      {"Panasonic", "DMC-FZ38", camera::kPanasonicDMCFZ35},
      {"LEICA", "DIGILUX 2", camera::kLeicaDIGILUX2},
      {"Leica Camera AG", "M8 Digital Camera", camera::kLeicaM8},
      {"Konica Minolta Camera, Inc.", "DiMAGE A2", camera::kKonicaMinoltaDiMAGEA2},
      {"Minolta Co., Ltd.", "DYNAX 7D", camera::kKonicaMinoltaMaxxum7D},
      {"EASTMAN KODAK COMPANY", "KODAK P850 ZOOM DIGITAL CAMERA", camera::kKodakP850},
      {"EASTMAN KODAK COMPANY", "KODAK EASYSHARE Z1015 IS DIGITAL CAMERA", camera::kKodakZ1015IS},
      {"Mamiya", "DM33", camera::kLeafAptusII7},
      {"SAMSUNG", "NX mini", camera::kSamsungNXMini},
      {"SONY", "ILCE-7M3", camera::kSonyILCE7M3},
      {"Hasselblad", "Stellar", camera::kSonyDSCRX100},
      {"Phase One", "IQ3 100MP Trichromatic", camera::kPhaseOneIQ3100MPTrichromatic},
      // What the engine does not know, and the names of other makers' models.
      {"Canon", "Canon EOS R6", kNoCameraCode},
      {"Apple", "iPhone 12 Pro", kNoCameraCode},
      {"Hasselblad", "X1D", kNoCameraCode},
      {"NIKON", "R-D1", kNoCameraCode},
      {"Canon", "", kNoCameraCode},
      {"", "", kNoCameraCode},
      // A name in bytes that no camera writes names no camera, whatever letters of a model it holds.
      {"FUJIFILM", "FinePix S5100\x7F", kNoCameraCode},
      {"NIKON CORPORATION", "NIKON D70\xC3\x80", kNoCameraCode},
      {"\xC0NIKON", "NIKON D70", kNoCameraCode},
  };
  for (const Case& c : cases) EXPECT_EQ(CodeOf(c.make, c.model), c.code) << c.make << " / " << c.model;
}

TEST(CameraCodes, TheEditorNamesAnUnknownCameraByItsOwnWords) {
  dng_exif exif;
  exif.fMake.Set("Canon");
  exif.fModel.Set("Canon EOS R6");
  EXPECT_EQ(CameraDisplayName(exif, kNoCameraCode), "Canon EOS R6");
  exif.fMake.Set("GoPro");
  exif.fModel.Set("HERO6 Black");
  EXPECT_EQ(CameraDisplayName(exif, kNoCameraCode), "GoPro HERO6 Black");
  EXPECT_EQ(CameraDisplayName(exif, camera::kCanonEOS30D), "Canon EOS 30D");
  EXPECT_EQ(CameraDisplayName(dng_exif(), kNoCameraCode), "");
  // The model may repeat the make in its short form.
  exif.fMake.Set("EASTMAN KODAK COMPANY");
  exif.fModel.Set("KODAK DC5000 ZOOM DIGITAL CAMERA");
  EXPECT_EQ(CameraDisplayName(exif, kNoCameraCode), "KODAK DC5000 ZOOM DIGITAL CAMERA");
  // Without the control characters and blanks around it; a part in bytes that no camera writes is left out.
  exif.fMake.Set("Acme\r ");
  exif.fModel.Set(" Cine\x05 2");
  EXPECT_EQ(CameraDisplayName(exif, kNoCameraCode), "Acme Cine 2");
  exif.fModel.Set("Cine\x7F 2");
  EXPECT_EQ(CameraDisplayName(exif, kNoCameraCode), "Acme");
  exif.fMake.Set(
      "\xC3\x80"
      "cme");
  EXPECT_EQ(CameraDisplayName(exif, kNoCameraCode), "");
}

TEST(CameraCodes, AModelWithoutACodeIsKnownByTheMakersSpellings) {
  const auto names = [](std::string_view make, std::string_view model, std::string_view name) {
    dng_exif exif;
    exif.fMake.Set(make);
    exif.fModel.Set(model);
    return NamesCamera(exif, "Kodak", name);
  };
  EXPECT_TRUE(names("EASTMAN KODAK COMPANY", "KODAK DC50 ZOOM DIGITAL CAMERA", "DC50"));
  EXPECT_TRUE(names("Eastman Kodak Company", "Kodak Digital Science DC50 Zoom Camera", "DC50"));
  EXPECT_TRUE(names("Kodak", "DC120", "DC120"));
  EXPECT_FALSE(names("EASTMAN KODAK COMPANY", "KODAK DC5000 ZOOM DIGITAL CAMERA", "DC50"));
  EXPECT_FALSE(names("Canon", "DC50", "DC50"));
  EXPECT_FALSE(names("Kodak", "", ""));
}

TEST(CameraModels, ARawNegativeGetsItsModelsNameAndKeepsTheNameItIsSoldUnder) {
  zv_host host;
  const auto named = [&](std::string_view make, std::string_view model, uint32_t code) {
    auto negative = zv_negative::Make(host);
    negative->Metadata().GetExif()->fMake.Set(make);
    negative->Metadata().GetExif()->fModel.Set(model);
    negative->SetColorChannels(3);
    ApplyCameraModelInfo(host, *negative, code);
    EXPECT_GT(negative->ProfileCount(), 0u);
    return std::pair(negative->ModelName().Str(), negative->LocalName().Str());
  };
  using Names = std::pair<std::string, std::string>;
  EXPECT_EQ(named("Canon", "Canon EOS REBEL T5i", camera::kCanonEOS700D),
            Names("Canon EOS 700D", "Canon EOS REBEL T5i"));
  EXPECT_EQ(named("NIKON CORPORATION", "NIKON D2H", camera::kNikonD2H), Names("Nikon D2H", ""));
  // A camera whose colours the engine does not know: its file may be sound, but it cannot be developed.
  EXPECT_RAISES(kErrorUnsupportedRawFormat, named("Canon", "Canon EOS R6", kNoCameraCode));
}

TEST(CameraModels, TheNearestShapeIsChosenAndAnotherOneBecomesACentredUserCrop) {
  const dng_point sizes[] = {{2672, 4000}, {3000, 4000}, {2248, 4000}, {2832, 2832}};
  EXPECT_EQ(MatchAspectRatio(6000, 4000, sizes), 0u);
  EXPECT_EQ(MatchAspectRatio(4000, 3000, sizes), 1u);
  EXPECT_EQ(MatchAspectRatio(1920, 1080, sizes), 2u);
  EXPECT_EQ(MatchAspectRatio(100, 100, sizes), 3u);
  EXPECT_RAISES(kErrorProgram, MatchAspectRatio(1, 1, {}));

  zv_host host;
  const auto negative = zv_negative::Make(host);
  const dng_rect area(10, 20, 10 + 3000, 20 + 4000);
  SetDefaultCropForAspectRatio(*negative, area, 4000, 3000, sizes);
  EXPECT_EQ(negative->DefaultCropArea(), area);
  EXPECT_EQ(negative->DefaultUserCropT().As_real64(), 0);

  SetDefaultCropForAspectRatio(*negative, area, 2832, 2832, sizes);
  EXPECT_DOUBLE_EQ(negative->DefaultUserCropL().As_real64(), (4000 - 2832) / 2 / 4000.0);
  EXPECT_DOUBLE_EQ(negative->DefaultUserCropB().As_real64(), ((3000 - 2832) / 2 + 2832) / 3000.0);

  const dng_rect narrow(0, 0, 2000, 4000);
  EXPECT_RAISES(kErrorProgram, SetDefaultCropForAspectRatio(*negative, narrow, 2832, 2832, sizes));
}

}  // namespace
