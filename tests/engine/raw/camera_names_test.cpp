/*
 * Checks that the make and model a camera writes lead to the right camera code, and that the code
 * leads back to the right names. The first tests put strings straight into an EXIF record; later
 * ones build small TIFF, CRW and RAF files in memory and parse them, so that the readers must
 * reach the same code as the record does. Two tests open whole built files and compare the names
 * and raw samples with what was coded. The last ones cover display names, makers' spellings, Sony
 * model ids, and the choice of an aspect ratio with its crop.
 */
#include <gmock/gmock.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/host/engine_host.h"
#include "foundation/streams/stream.h"
#include "ingest/read_negative.h"
#include "metadata/records/exif.h"
#include "metadata/records/tag_codes.h"
#include "negative/engine_negative.h"
#include "negative/tiff/engine_shared.h"
#include "raw/camera_data/camera_codes.h"
#include "raw/camera_data/camera_models.h"
#include "raw/camera_data/canon_bodies.h"
#include "raw/camera_data/fujifilm_bodies.h"
#include "raw/file_info.h"
#include "reading.h"
#include "support/canon_files.h"
#include "support/files.h"
#include "support/images.h"
#include "support/raf_files.h"
#include "support/raises.h"
#include "support/tiff_builder.h"

namespace {

// Goes by the two strings alone: the record is otherwise as constructed, so no maker note or file
// can sway the result.
uint32_t CodeOf(std::string_view make, std::string_view model) {
  dng_exif exif;
  exif.fMake.Set(make);
  exif.fModel.Set(model);
  return NormalizeCameraName(exif);
}

// A round trip over the whole code range: code to model, model's make and name back to code. It
// also proves the unique names distinct, which the map from names to codes in
// EveryNameThatRealFilesWriteGivesItsBody relies on.
TEST(CameraCodes, EveryCodeNamesOneModelThatItsOwnNameFindsAgain) {
  std::set<std::string> names;
  for (uint32_t code = 0; code < camera::kCodesEnd; ++code) {
    // This code stands for no camera and has no model, as the checks after the loop state, so it
    // would fail the assertion below.
    if (code == kNoCameraCode) continue;
    const zv_camera_model* model = FindCameraModel(code);
    // An assertion rather than an expectation, because the lines below dereference the pointer.
    ASSERT_NE(model, nullptr) << code;
    EXPECT_FALSE(model->fMake.empty() || model->fModel.empty()) << code;
    // The insertion reports false for a name that is already in the set, so the later of two codes
    // sharing a name is the one reported.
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
  // Several names may lead to one code, as regional names and rebadged bodies do: "DM33" of Mamiya
  // gives a Leaf code and "Stellar" of Hasselblad a Sony one. The make counts as well as the
  // model: "R-D1" under NIKON finds nothing.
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

/// A make and model that real files write, with the unique name of the body that they name.
struct WrittenName {
  int fLine;
  std::string fMake;
  std::string fModel;
  std::string fBody;
};

// Reads tab-separated lines of make, model and body. A list that cannot be opened gives an empty
// vector and no error, so the caller has to check the size.
std::vector<WrittenName> WrittenNames() {
  std::ifstream file(test::SourceFile("tests/engine/raw/camera_names.tsv"));
  std::vector<WrittenName> names;
  std::string line;
  for (int number = 1; std::getline(file, line); ++number) {
    if (number == 1) continue;  // The heading.
    WrittenName name{.fLine = number};
    std::istringstream fields(line);
    std::getline(fields, name.fMake, '\t');
    std::getline(fields, name.fModel, '\t');
    // Without a delimiter this takes the rest of the line, so whatever follows the second tab
    // belongs to the body's name.
    std::getline(fields, name.fBody);
    names.push_back(std::move(name));
  }
  return names;
}

/// The make as the tables know it, of a make as a camera writes it.
std::string_view CameraMakeOf(std::string_view make) {
  dng_exif exif;
  exif.fMake.Set(make);
  return CameraMake(exif);
}

/// The code that the file's description gives, as the readers find it.
uint32_t CodeOfFile(const std::vector<uint8_t>& file) {
  zv_host host;
  dng_stream stream(file);
  zv_info info;
  info.Parse(host, stream);
  // The code is taken from the shared data after both steps, parsing first. Nothing here decodes
  // an image, which is why the files given to it may lack usable pixels.
  info.PostParse(host);
  return test::SharedOf(info).fCameraCode;
}

/// A TIFF file whose first directory gives the make and model, as most raw files do.
std::vector<uint8_t> TIFFNaming(const std::string& make, const std::string& model) {
  test::TiffDirectory first;
  first.SetText(kTagMake, make);
  first.SetText(kTagModel, model);
  // A size without strips is enough, since CodeOfFile parses the directories and reads no samples.
  first.Set(kTagImageWidth, kTypeLong, {8});
  first.Set(kTagImageLength, kTypeLong, {8});
  return test::TiffBuilder().Finish(first);
}

/// A RAF file of a small frame; without the EXIF data in its preview, only its header names the camera.
std::vector<uint8_t> RAFNaming(const std::string& make, const std::string& model, bool exif) {
  std::vector<uint8_t> file = test::WriteRAF({.fModel = model,
                                              .fMake = make,
                                              .fWidth = 16,
                                              .fHeight = 16,
                                              .fSamples = test::MosaicSamples(16, 16, 14),
                                              .fDirectory = true,
                                              .fBits = 14});
  if (!exif) {
    // The header gives the preview's offset, big-endian; its first segment becomes one of no EXIF data.
    constexpr size_t kPreviewField = 0x54;
    // Joins four bytes, the highest first: 00 00 01 20 gives 0x120, or 288. The first three are
    // widened to size_t before the shift, so that a high byte cannot overflow an int.
    const size_t preview = size_t{file[kPreviewField]} << 24 | size_t{file[kPreviewField + 1]} << 16 |
                           size_t{file[kPreviewField + 2]} << 8 | file[kPreviewField + 3];
    // A JPEG starts with FF D8, and the next marker's FF is at offset 2, so offset 3 holds the
    // marker's code. E0 makes it an APP0 segment where EXIF data need APP1; the segment's length
    // and contents stay as they were.
    file.at(preview + 3) = 0xE0;
  }
  return file;
}

/// Every make and model that the list holds opens as its body: the EXIF record's, a TIFF file's first directory's,
/// a CRW file's own record of both, and a RAF file's header and EXIF data.
TEST(CameraCodes, EveryNameThatRealFilesWriteGivesItsBody) {
  std::map<std::string, uint32_t> codeOfBody;
  // Turns the tables round, from unique name to code. Codes with an empty name, such as
  // kNoCameraCode, are left out so that an empty body in the list cannot match one.
  for (uint32_t code = 0; code < camera::kCodesEnd; ++code) {
    if (const std::string name = UniqueCameraModelName(code); !name.empty()) codeOfBody[name] = code;
  }
  const std::vector<WrittenName> names = WrittenNames();
  // An absent or shortened list would otherwise let the loop below pass with little or nothing
  // checked.
  ASSERT_GT(names.size(), 600u) << "the list of names is not where it was";
  for (const WrittenName& name : names) {
    SCOPED_TRACE(testing::Message() << "line " << name.fLine << ": \"" << name.fMake << "\", \"" << name.fModel
                                    << "\", " << name.fBody);
    const auto body = codeOfBody.find(name.fBody);
    // Ends the test at the first unknown body, since the code is read through this iterator next.
    ASSERT_NE(body, codeOfBody.end()) << "no body of the tables has this name";
    const uint32_t code = body->second;
    EXPECT_EQ(CodeOf(name.fMake, name.fModel), code) << "by the EXIF record";
    EXPECT_EQ(CodeOfFile(TIFFNaming(name.fMake, name.fModel)), code) << "in a TIFF file";
    // The make is compared in the tables' form, not as written, so differing spellings of one
    // maker all get the extra file formats.
    if (CameraMakeOf(name.fMake) == "Canon") {
      EXPECT_EQ(
          CodeOfFile(test::WriteCRW({.fModel = name.fModel, .fMake = name.fMake, .fRawWidth = 8, .fRawHeight = 8})),
          code)
          << "in a CRW file";
    }
    if (CameraMakeOf(name.fMake) == "Fujifilm") {
      // The same file twice: first with EXIF data in its preview, then with the header as the sole
      // source of the name. Both paths must agree.
      EXPECT_EQ(CodeOfFile(RAFNaming(name.fMake, name.fModel, true)), code) << "in a RAF file";
      EXPECT_EQ(CodeOfFile(RAFNaming(name.fMake, name.fModel, false)), code) << "in a RAF file's header";
    }
  }
}

/// The file opened as the editor opens it, keeping its raw image.
std::unique_ptr<zv_negative> Open(const std::vector<uint8_t>& file) {
  zv_host host;
  // Set before reading, because the tests that use this function compare the negative's raw image
  // afterwards.
  host.SetSaveDNGVersion(kDNGVersion1_4);
  dng_stream stream(file);
  return ReadNegative(host, stream);
}

// Flattens the image row by row, so that the sample at row r and column c has index r * width + c,
// the order in which the tests' mosaics are built.
std::vector<uint16_t> RawSamples(const zv_negative& negative) {
  const dng_image& image = negative.RawImage();
  const test::Pixels pixels(image);
  std::vector<uint16_t> samples;
  for (int32_t row = 0; row < int32_t(image.Height()); ++row) {
    for (int32_t col = 0; col < int32_t(image.Width()); ++col) samples.push_back(uint16_t(pixels.Level16(row, col)));
  }
  return samples;
}

TEST(CameraCodes, AEuropeanEOS300DsCRWFileOpensAsItsBody) {
  const CanonCRW& crw = *FindCanonBody(camera::kCanonEOS300D)->fCRW;
  // The file below is written with compressed data of this coding. If the table's row changed, the
  // test should stop here and not fail later with wrong samples.
  ASSERT_EQ(crw.fCoding, CRWCoding::kLowBits);
  const auto samples = test::PlaceSamples(crw.fRawWidth, crw.fRawHeight, 12);
  const auto negative =
      Open(test::WriteCRW({.fModel = "Canon EOS 300D DIGITAL",
                           .fRawWidth = crw.fRawWidth,
                           .fRawHeight = crw.fRawHeight,
                           .fImageWidth = crw.fImageWidth,
                           .fImageHeight = crw.fImageHeight,
                           .fRawData = test::CanonCompressedRawData(samples, crw.fRawWidth, 0, true)}));
  ASSERT_TRUE(negative);
  EXPECT_EQ(negative->ModelName().Str(), "Canon EOS 300D");
  // The model name is the tables' own, while the words the file used survive as the local name.
  EXPECT_EQ(negative->LocalName().Str(), "Canon EOS 300D DIGITAL");
  // Compared as a single truth value, so a mismatch is reported without printing the samples.
  EXPECT_TRUE(RawSamples(*negative) == samples);
}

TEST(CameraCodes, AnX10sRAFFileOpensAsItsBody) {
  const zv_fujifilm_body& body = *FindFujifilmBody(camera::kFujifilmFinePixX10);
  ASSERT_EQ(body.fStorage, FujiStorage::kPacked12);
  // The second frame size below is read through this optional value, so it must be present.
  ASSERT_TRUE(body.fModeSizes);
  const auto width = uint32_t(body.fFrame.fSize.h);
  const auto height = uint32_t(body.fFrame.fSize.v);
  const auto samples = test::MosaicSamples(width, height, 12);
  const auto negative = Open(test::WriteRAF({.fModel = "X10",
                                             .fWidth = width,
                                             .fHeight = height,
                                             .fSamples = samples,
                                             .fStorage = test::RafStorage::kPacked12,
                                             .fDirectory = true,
                                             .fBits = 12,
                                             .fSecondWidth = body.fModeSizes->fOther.fWidth,
                                             .fSecondHeight = body.fModeSizes->fOther.fHeight}));
  ASSERT_TRUE(negative);
  EXPECT_EQ(negative->ModelName().Str(), "Fujifilm FinePix X10");
  // The model "X10" does not hold the make, so the local name puts the make before it. The EOS
  // 300D's model already begins with "Canon" and is kept as it is.
  EXPECT_EQ(negative->LocalName().Str(), "FUJIFILM X10");
  EXPECT_TRUE(RawSamples(*negative) == samples);
}

TEST(CameraCodes, TheEditorNamesAnUnknownCameraByItsOwnWords) {
  dng_exif exif;
  exif.fMake.Set("Canon");
  exif.fModel.Set("Canon EOS R6");
  EXPECT_EQ(CameraDisplayName(exif, kNoCameraCode), "Canon EOS R6");
  exif.fMake.Set("GoPro");
  exif.fModel.Set("HERO6 Black");
  EXPECT_EQ(CameraDisplayName(exif, kNoCameraCode), "GoPro HERO6 Black");
  // The record still names the GoPro, so this shows that a known code takes precedence over the
  // record's words.
  EXPECT_EQ(CameraDisplayName(exif, camera::kCanonEOS30D), "Canon EOS 30D");
  EXPECT_EQ(CameraDisplayName(dng_exif(), kNoCameraCode), "");
  // The model may repeat the make in its short form.
  exif.fMake.Set("EASTMAN KODAK COMPANY");
  exif.fModel.Set("KODAK DC5000 ZOOM DIGITAL CAMERA");
  EXPECT_EQ(CameraDisplayName(exif, kNoCameraCode), "KODAK DC5000 ZOOM DIGITAL CAMERA");
  // Without the control characters and blanks around it; a part in bytes that no camera writes is left out.
  exif.fMake.Set("Acme\r ");
  exif.fModel.Set(" Cine\x05 2");
  // The control characters are dropped and the outer blanks trimmed, but the blank inside the
  // model stays: "Cine", 05, " 2" becomes "Cine 2".
  EXPECT_EQ(CameraDisplayName(exif, kNoCameraCode), "Acme Cine 2");
  exif.fModel.Set("Cine\x7F 2");
  EXPECT_EQ(CameraDisplayName(exif, kNoCameraCode), "Acme");
  // The literal is split because a hexadecimal escape takes as many digits as follow it, and the
  // "c" of "cme" would be read as part of \x80.
  exif.fMake.Set(
      "\xC3\x80"
      "cme");
  // The model still holds the 7F byte from above, so both parts are left out and nothing remains.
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
  // "DC5000" begins with "DC50", so a plain prefix or substring search would wrongly match here;
  // the name has to match as a whole word.
  EXPECT_FALSE(names("EASTMAN KODAK COMPANY", "KODAK DC5000 ZOOM DIGITAL CAMERA", "DC50"));
  EXPECT_FALSE(names("Canon", "DC50", "DC50"));
  // An empty name matches no camera, not even one whose model is empty too.
  EXPECT_FALSE(names("Kodak", "", ""));
}

TEST(CameraCodes, TheModelIdOfASonyMakerNoteDecidesForSonysFilesAlone) {
  const auto codeOf = [](std::string_view make, std::string_view model, uint32_t modelId) {
    dng_exif exif;
    exif.fMake.Set(make);
    exif.fModel.Set(model);
    zv_shared shared;
    // The order matters: the name gives a code first, then the model id is stored, and the second
    // call may replace the code by what the id says.
    AssignCameraCode(exif, shared);
    shared.fSony.fModelId = modelId;
    AssignCameraCodeOfModelId(exif, shared);
    return shared.fCameraCode;
  };
  // By its name this would be a NEX-3; the id overrides that for a file of Sony's own make.
  EXPECT_EQ(codeOf("SONY", "NEX-3", 289), camera::kSonyNEX7);
  // Hasselblad's bodies built on Sony's are known by their names, and one that the tables do not hold by none.
  EXPECT_EQ(codeOf("Hasselblad", "Stellar", 308), camera::kSonyDSCRX100);
  EXPECT_EQ(codeOf("Hasselblad", "Lusso", 311), kNoCameraCode);
}

TEST(CameraModels, ARawNegativeGetsItsModelsNameAndKeepsTheNameItIsSoldUnder) {
  zv_host host;
  const auto named = [&](std::string_view make, std::string_view model, uint32_t code) {
    auto negative = zv_negative::Make(host);
    negative->Metadata().GetExif()->fMake.Set(make);
    negative->Metadata().GetExif()->fModel.Set(model);
    // No reader has filled this negative, so the channel count is set by hand before the model's
    // information is applied.
    negative->SetColorChannels(3);
    ApplyCameraModelInfo(host, *negative, code);
    EXPECT_GT(negative->ProfileCount(), 0u);
    return std::pair(negative->ModelName().Str(), negative->LocalName().Str());
  };
  using Names = std::pair<std::string, std::string>;
  EXPECT_EQ(named("Canon", "Canon EOS REBEL T5i", camera::kCanonEOS700D),
            Names("Canon EOS 700D", "Canon EOS REBEL T5i"));
  // "NIKON D2H" differs from the model's name in its capitals alone, so no separate local name is
  // kept.
  EXPECT_EQ(named("NIKON CORPORATION", "NIKON D2H", camera::kNikonD2H), Names("Nikon D2H", ""));
  // A camera whose colours the engine does not know: its file may be sound, but it cannot be developed.
  EXPECT_RAISES(kErrorUnsupportedRawFormat, named("Canon", "Canon EOS R6", kNoCameraCode));
}

TEST(CameraModels, TheNearestShapeIsChosenAndAnotherOneBecomesACentredUserCrop) {
  // Points give the height first: 4000 x 2672 is about 3:2, 4000 x 3000 is 4:3, 4000 x 2248 about
  // 16:9, and the last is square. MatchAspectRatio returns an index into this list.
  const dng_point sizes[] = {{2672, 4000}, {3000, 4000}, {2248, 4000}, {2832, 2832}};
  // 6000 / 4000 is 1.5, and 4000 / 2672 is about 1.497, nearer than 1.333, 1.779 or 1. The ratio
  // decides, not the pixel count.
  EXPECT_EQ(MatchAspectRatio(6000, 4000, sizes), 0u);
  EXPECT_EQ(MatchAspectRatio(4000, 3000, sizes), 1u);
  EXPECT_EQ(MatchAspectRatio(1920, 1080, sizes), 2u);
  EXPECT_EQ(MatchAspectRatio(100, 100, sizes), 3u);
  EXPECT_RAISES(kErrorProgram, MatchAspectRatio(1, 1, {}));

  zv_host host;
  const auto negative = zv_negative::Make(host);
  // Top, left, bottom, right: an area of 3000 rows and 4000 columns, off the origin so that a crop
  // that ignores the offset shows up.
  const dng_rect area(10, 20, 10 + 3000, 20 + 4000);
  SetDefaultCropForAspectRatio(*negative, area, 4000, 3000, sizes);
  EXPECT_EQ(negative->DefaultCropArea(), area);
  EXPECT_EQ(negative->DefaultUserCropT().As_real64(), 0);

  SetDefaultCropForAspectRatio(*negative, area, 2832, 2832, sizes);
  // The square is centred and given as fractions of the area: (4000 - 2832) / 2 is 584 columns on
  // the left, or 0.146 of the width. Below, 84 rows above plus 2832 of the square end at 2916 of
  // 3000, or 0.972.
  EXPECT_DOUBLE_EQ(negative->DefaultUserCropL().As_real64(), (4000 - 2832) / 2 / 4000.0);
  EXPECT_DOUBLE_EQ(negative->DefaultUserCropB().As_real64(), ((3000 - 2832) / 2 + 2832) / 3000.0);

  // With 2000 rows the area cannot hold the chosen square of 2832, which must raise an error and
  // not give a crop beyond the area.
  const dng_rect narrow(0, 0, 2000, 4000);
  EXPECT_RAISES(kErrorProgram, SetDefaultCropForAspectRatio(*negative, narrow, 2832, 2832, sizes));
}

}  // namespace
