// From the names that cameras write to the camera codes.
//
// A camera writes its maker's name in the EXIF make, often with "Corporation" and the like, and its model in the EXIF
// model, often with the maker's name in front and sometimes with a regional name of its own. Both are compared as
// keys: upper case, letters, digits and "+" only, so that "E-M1MarkII" is "E-M1 Mark II" and "*ist D" is "ist D",
// and without the words that some makers add in some markets to the names of the same bodies.

#include <algorithm>
#include <array>
#include <cctype>
#include <iterator>
#include <string>
#include <string_view>

#include "metadata/records/exif.h"
#include "negative/tiff/engine_shared.h"
#include "raw/camera_data/camera_codes.h"
#include "raw/camera_data/camera_models.h"
#include "raw/camera_data/sony_bodies.h"

namespace {

using namespace camera;

std::string KeyOf(std::string_view text) {
  std::string key;
  for (const char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '+')
      key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return key;
}

/// The key of a make or model that a file gives; none for a garbled one, which names no camera however many of its
/// letters are a model's.
std::string FileKeyOf(const dng_string& text) { return IsGarbledCameraName(text.View()) ? std::string() : KeyOf(text); }

/// How makers write their own names, to the make of the table. The first whose key begins the EXIF make's wins.
struct MakeSpelling {
  std::string_view fPrefix;
  std::string_view fMake;
};

constexpr MakeSpelling kMakes[] = {
    {"CANON", "Canon"},           {"NIKON", "Nikon"},        {"KYOCERA", "Contax"},        {"CONTAX", "Contax"},
    {"SEIKOEPSON", "Epson"},      {"EPSON", "Epson"},        {"FUJI", "Fujifilm"},         {"LEAF", "Leaf"},
    {"LEICA", "Leica"},           {"EASTMANKODAK", "Kodak"}, {"KODAK", "Kodak"},           {"MAMIYA", "Mamiya"},
    {"KONICAMINOLTA", "Minolta"}, {"MINOLTA", "Minolta"},    {"OLYMPUS", "Olympus"},       {"PANASONIC", "Panasonic"},
    {"PENTAX", "Pentax"},         {"ASAHI", "Pentax"},       {"RICOHIMAGING", "Pentax"},   {"PHASEONE", "Phase One"},
    {"SAMSUNG", "Samsung"},       {"SONY", "Sony"},          {"HASSELBLAD", "Hasselblad"},
};

/// The make under which a model stands in the table; Konica Minolta's models are Minolta's.
std::string_view MakeGroup(std::string_view tableMake) {
  return tableMake == "Konica Minolta" ? std::string_view("Minolta") : tableMake;
}

/// Another name that a model is sold or written under: "EOS Kiss X7i" for Canon's EOS 700D.
struct zv_camera_alias {
  std::string_view fMake;  ///< The make under which the model stands in the tables: "Minolta" for Konica Minolta's.
  std::string_view fModel;
  uint32_t fCode;
};

/// Names that a model is also sold or written under, by make.
constexpr zv_camera_alias kAliases[] = {
    // Canon's names for America and Japan.
    {"Canon", "EOS Kiss Digital", kCanonEOS300D},
    {"Canon", "EOS Digital Rebel", kCanonEOS300D},
    {"Canon", "EOS Digital Rebel XT", kCanonEOS350D},
    {"Canon", "EOS Kiss Digital N", kCanonEOS350D},
    {"Canon", "EOS Digital Rebel XTi", kCanonEOS400D},
    {"Canon", "EOS Kiss Digital X", kCanonEOS400D},
    {"Canon", "EOS Rebel XSi", kCanonEOS450D},
    {"Canon", "EOS Kiss X2", kCanonEOS450D},
    {"Canon", "EOS Rebel XS", kCanonEOS1000D},
    {"Canon", "EOS Kiss F", kCanonEOS1000D},
    {"Canon", "EOS Rebel T1i", kCanonEOS500D},
    {"Canon", "EOS Kiss X3", kCanonEOS500D},
    {"Canon", "EOS Rebel T2i", kCanonEOS550D},
    {"Canon", "EOS Kiss X4", kCanonEOS550D},
    {"Canon", "EOS Rebel T3i", kCanonEOS600D},
    {"Canon", "EOS Kiss X5", kCanonEOS600D},
    {"Canon", "EOS Rebel T3", kCanonEOS1100D},
    {"Canon", "EOS Kiss X50", kCanonEOS1100D},
    {"Canon", "EOS Rebel T4i", kCanonEOS650D},
    {"Canon", "EOS Kiss X6i", kCanonEOS650D},
    {"Canon", "EOS Rebel T5i", kCanonEOS700D},
    {"Canon", "EOS Kiss X7i", kCanonEOS700D},
    {"Canon", "EOS Rebel SL1", kCanonEOS100D},
    {"Canon", "EOS Kiss X7", kCanonEOS100D},
    {"Canon", "EOS Rebel T5", kCanonEOS1200D},
    {"Canon", "EOS Kiss X70", kCanonEOS1200D},
    {"Canon", "EOS Rebel T6i", kCanonEOS750D},
    {"Canon", "EOS Kiss X8i", kCanonEOS750D},
    {"Canon", "EOS Rebel T6s", kCanonEOS760D},
    {"Canon", "EOS 8000D", kCanonEOS760D},
    {"Canon", "EOS Rebel T6", kCanonEOS1300D},
    {"Canon", "EOS Kiss X80", kCanonEOS1300D},
    {"Canon", "EOS Rebel T7i", kCanonEOS800D},
    {"Canon", "EOS Kiss X9i", kCanonEOS800D},
    {"Canon", "EOS 9000D", kCanonEOS77D},
    {"Canon", "EOS Rebel SL2", kCanonEOS200D},
    {"Canon", "EOS Kiss X9", kCanonEOS200D},
    {"Canon", "EOS Rebel T7", kCanonEOS2000D},
    {"Canon", "EOS Kiss X90", kCanonEOS2000D},
    {"Canon", "EOS 1500D", kCanonEOS2000D},
    {"Canon", "EOS Rebel T100", kCanonEOS4000D},
    {"Canon", "EOS 3000D", kCanonEOS4000D},
    {"Canon", "EOS Kiss M", kCanonEOSM50},

    {"Fujifilm", "FinePix S9500", kFujifilmFinePixS9000},
    {"Fujifilm", "FinePix S9600", kFujifilmFinePixS9100},
    {"Fujifilm", "FinePix S9600fd", kFujifilmFinePixS9100},
    {"Fujifilm", "FinePix S5600", kFujifilmFinePixS5200},
    {"Fujifilm", "X10", kFujifilmFinePixX10},
    {"Fujifilm", "FinePix F605EXR", kFujifilmFinePixF600EXR},
    {"Fujifilm", "FinePix F775EXR", kFujifilmFinePixF770EXR},
    {"Fujifilm", "FinePix HS22EXR", kFujifilmFinePixHS20EXR},
    {"Fujifilm", "FinePix HS33EXR", kFujifilmFinePixHS30EXR},
    {"Fujifilm", "FinePix HS35EXR", kFujifilmFinePixHS30EXR},
    {"Fujifilm", "FinePix S205EXR", kFujifilmFinePixS200EXR},

    // Kodak's EOS DCS bodies write a letter after the model; the file version that follows it is dropped.
    {"Kodak", "EOSDCS1B", kKodakEOSDCS1},
    {"Kodak", "EOSDCS3C", kKodakEOSDCS3},

    // The Mamiya backs that Leaf built, and those of Phase One.
    {"Mamiya", "DM22", kLeafAptusII5},
    {"Mamiya", "DM28", kLeafAptusII6},
    {"Mamiya", "DM33", kLeafAptusII7},
    {"Mamiya", "DM40", kLeafAptusII8},
    {"Mamiya", "DM56", kLeafAptusII10},
    {"Mamiya", "M18", kPhaseOneP21Plus},
    {"Mamiya", "M22", kPhaseOneP25Plus},
    {"Mamiya", "M31", kPhaseOneP30Plus},

    {"Minolta", "Dynax 5D", kKonicaMinoltaMaxxum5D},
    {"Minolta", "Alpha-5 Digital", kKonicaMinoltaMaxxum5D},
    {"Minolta", "Alpha Sweet Digital", kKonicaMinoltaMaxxum5D},
    {"Minolta", "Alpha 5D", kKonicaMinoltaMaxxum5D},
    {"Minolta", "Dynax 7D", kKonicaMinoltaMaxxum7D},
    {"Minolta", "Alpha-7 Digital", kKonicaMinoltaMaxxum7D},
    {"Minolta", "Alpha 7D", kKonicaMinoltaMaxxum7D},

    {"Olympus", "C70Z,C7000Z", kOlympusC7000Z},
    {"Olympus", "C70Z", kOlympusC7000Z},
    {"Olympus", "E-20,E-20N,E-20P", kOlympusE20},
    {"Olympus", "E-600", kOlympusE620},
    {"Olympus", "STYLUS1,1s", kOlympusSTYLUS1s},

    // Panasonic's names for other regions.
    {"Panasonic", "DMC-FZ38", kPanasonicDMCFZ35},
    {"Panasonic", "DMC-FZ45", kPanasonicDMCFZ40},
    {"Panasonic", "DMC-FZ72", kPanasonicDMCFZ70},
    {"Panasonic", "DC-FZ82", kPanasonicDCFZ80},
    {"Panasonic", "DC-FZ85", kPanasonicDCFZ80},
    {"Panasonic", "DMC-FZ330", kPanasonicDMCFZ300},
    {"Panasonic", "DMC-FZ2000", kPanasonicDMCFZ2500},
    {"Panasonic", "DMC-FZH1", kPanasonicDMCFZ2500},
    {"Panasonic", "DMC-G80", kPanasonicDMCG8},
    {"Panasonic", "DMC-G81", kPanasonicDMCG8},
    {"Panasonic", "DMC-G85", kPanasonicDMCG8},
    {"Panasonic", "DMC-G70", kPanasonicDMCG7},
    {"Panasonic", "DMC-GM1S", kPanasonicDMCGM1},
    {"Panasonic", "DC-GX800", kPanasonicDCGF9},
    {"Panasonic", "DC-GX850", kPanasonicDCGF9},
    {"Panasonic", "DC-GX880", kPanasonicDCGF10},
    {"Panasonic", "GF90", kPanasonicDCGF10},
    {"Panasonic", "DMC-GX80", kPanasonicDMCGX85},
    {"Panasonic", "DMC-GX7MK2", kPanasonicDMCGX85},
    {"Panasonic", "DC-GX7MK3", kPanasonicDCGX9},
    {"Panasonic", "DMC-LX10", kPanasonicDMCLX9},
    {"Panasonic", "DMC-LX15", kPanasonicDMCLX9},
    {"Panasonic", "DMC-TZ60", kPanasonicDMCZS40},
    {"Panasonic", "DMC-TZ61", kPanasonicDMCZS40},
    {"Panasonic", "DMC-TZ70", kPanasonicDMCZS50},
    {"Panasonic", "DMC-TZ71", kPanasonicDMCZS50},
    {"Panasonic", "DMC-TZ80", kPanasonicDMCZS60},
    {"Panasonic", "DMC-TZ81", kPanasonicDMCZS60},
    {"Panasonic", "DMC-TZ85", kPanasonicDMCZS60},
    {"Panasonic", "DC-TZ90", kPanasonicDCZS70},
    {"Panasonic", "DC-TZ91", kPanasonicDCZS70},
    {"Panasonic", "DC-TZ92", kPanasonicDCZS70},
    {"Panasonic", "DC-TZ93", kPanasonicDCZS70},
    {"Panasonic", "DMC-TZ100", kPanasonicDMCZS100},
    {"Panasonic", "DMC-TZ101", kPanasonicDMCZS100},
    {"Panasonic", "DMC-TX1", kPanasonicDMCZS100},
    {"Panasonic", "DMC-TZ110", kPanasonicDMCZS100},
    {"Panasonic", "DMC-ZS110", kPanasonicDMCZS100},
    {"Panasonic", "DC-TZ200", kPanasonicDCZS200},
    {"Panasonic", "DC-TZ202", kPanasonicDCZS200},
    {"Panasonic", "DC-TX2", kPanasonicDCZS200},
    {"Panasonic", "DC-TZ220", kPanasonicDCZS200},
    {"Panasonic", "DC-ZS220", kPanasonicDCZS200},

    {"Samsung", "NX300M", kSamsungNX300},
    {"Samsung", "TL500", kSamsungEX1},
    {"Samsung", "TL350", kSamsungWB2000},
    {"Samsung", "EK-GN120", kSamsungNXU},

    // The EXIF names of models whose colour tables know them by another.
    {"Nikon", "E5000", kNikonCoolpixE5000},
    {"Nikon", "E5400", kNikonCoolpixE5400},
    {"Nikon", "E5700", kNikonCoolpixE5700},
    {"Nikon", "E8400", kNikonCoolpixE8400},
    {"Nikon", "E8700", kNikonCoolpixE8700},
    {"Nikon", "E8800", kNikonCoolpixE8800},
    {"Canon", "EOS D2000C", kCanonEOSD2000C},
    {"Canon", "EOS D6000C", kCanonEOSD6000C},

    // Hasselblad's models built on Sony's.
    {"Hasselblad", "Lunar", kSonyNEX7},
    {"Hasselblad", "Stellar", kSonyDSCRX100},
    {"Hasselblad", "Stellar2", kSonyDSCRX100M2},
    {"Hasselblad", "Stellar II", kSonyDSCRX100M2},
    {"Hasselblad", "HV", kSonySLTA99V},

    // The names of other markets that the files carry: Canon's EOS 1200D in Korea.
    {"Canon", "EOS Hi", kCanonEOS1200D},

    // The names of other markets that the files carry: the FinePix S6000fd in Europe.
    {"Fujifilm", "FinePix S6500fd", kFujifilmFinePixS6000fd},

    // The names of other markets that the files carry: Sony's camcorders of interchangeable lenses in Europe.
    {"Sony", "NEX-VG20E", kSonyNEXVG20},
    {"Sony", "NEX-VG30E", kSonyNEXVG30},
};

/// Words that some makers add after the model: "KODAK DC50 ZOOM DIGITAL CAMERA", "... DC50 Zoom Camera".
constexpr std::string_view kModelSuffixes[] = {"ZOOMDIGITALCAMERA", "DIGITALCAMERA", "ZOOMCAMERA"};
/// Words that some makers put before it, besides their own name: "Kodak Digital Science DC50 Zoom Camera".
constexpr std::string_view kModelPrefixes[] = {"EASYSHARE", "COOLPIX", "DIGITALSCIENCE"};

std::string_view FindMake(const std::string& makeKey) {
  for (const MakeSpelling& spelling : kMakes) {
    if (makeKey.starts_with(KeyOf(spelling.fPrefix))) return spelling.fMake;
  }
  return {};
}

/// Drops the words that a maker adds to the names of some of its models, in some markets or files, and that never
/// tell two of its bodies apart: Canon's "DIGITAL" ("EOS 300D DIGITAL", "EOS DIGITAL REBEL XSi", "EOS Kiss Digital
/// N"), the "V" of Sony's SLT bodies that have GPS ("SLT-A65V", in every market), and the file version after the
/// model of Kodak's EOS DCS bodies ("EOSDCS3C        FILE VERSION 3").
void DropMakersWords(std::string& key, std::string_view make) {
  constexpr std::string_view kDigital = "DIGITAL";
  constexpr std::string_view kFileVersion = "FILEVERSION";
  if (make == "Canon") {
    for (size_t at = key.find(kDigital); at != std::string::npos && key.size() > kDigital.size();
         at = key.find(kDigital)) {
      key.erase(at, kDigital.size());
    }
  } else if (make == "Sony") {
    if (key.starts_with("SLTA") && key.ends_with('V')) key.pop_back();
  } else if (make == "Kodak") {
    const size_t at = key.rfind(kFileVersion);
    if (at == std::string::npos || at == 0) return;
    const std::string_view version = std::string_view(key).substr(at + kFileVersion.size());
    const auto isDigit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    if (!version.empty() && std::ranges::all_of(version, isDigit)) key.resize(at);
  }
}

/// The EXIF model without the maker's name and the words around the model proper.
std::string ModelKey(std::string key, std::string_view make) {
  const auto strip = [&key](std::string_view word) {
    if (key.starts_with(word) && key.size() > word.size()) key.erase(0, word.size());
  };
  for (const MakeSpelling& spelling : kMakes) {
    if (spelling.fMake == make) strip(KeyOf(spelling.fPrefix));
  }
  strip(KeyOf(make));
  for (const std::string_view suffix : kModelSuffixes) {
    if (key.ends_with(suffix) && key.size() > suffix.size()) key.resize(key.size() - suffix.size());
  }
  for (const std::string_view prefix : kModelPrefixes) strip(prefix);
  DropMakersWords(key, make);
  return key;
}

/// The model's own key in the table, also without the words that ModelKey strips.
std::string TableKey(const zv_camera_model& model) { return ModelKey(KeyOf(model.fModel), MakeGroup(model.fMake)); }

uint32_t FindModel(std::string_view make, const std::string& modelKey) {
  if (modelKey.empty()) return kNoCameraCode;
  for (const zv_camera_alias& alias : kAliases) {
    if (alias.fMake == make && ModelKey(KeyOf(alias.fModel), make) == modelKey) return alias.fCode;
  }
  for (uint32_t code = 0; code < camera::kCodesEnd; ++code) {
    // No camera writes the name of this one; its files are known otherwise.
    if (code == kNikonDL1850) continue;
    const zv_camera_model* model = FindCameraModel(code);
    if (model && MakeGroup(model->fMake) == make && TableKey(*model) == modelKey) return code;
  }
  return kNoCameraCode;
}

}  // namespace

uint32_t NormalizeCameraName(const dng_exif& exif) {
  const std::string_view make = FindMake(FileKeyOf(exif.fMake));
  return make.empty() ? kNoCameraCode : FindModel(make, ModelKey(FileKeyOf(exif.fModel), make));
}

void AssignCameraCode(const dng_exif& exif, dng_shared& shared) {
  auto* record = dynamic_cast<zv_shared*>(&shared);
  if (record && record->fCameraCode == kNoCameraCode) record->fCameraCode = NormalizeCameraName(exif);
}

void AssignCameraCodeOfModelId(const dng_exif& exif, dng_shared& shared) {
  auto* record = dynamic_cast<zv_shared*>(&shared);
  // The id is the camera's own, and decides where the file's names say otherwise. Hasselblad's bodies built on Sony's
  // are known by their names alone, so that those that the tables do not hold stay unknown whatever id they carry.
  if (!record || FindMake(FileKeyOf(exif.fMake)) != "Sony") return;
  if (const uint32_t code = SonyCodeOfModelId(record->fSony.fModelId); code != kNoCameraCode)
    record->fCameraCode = code;
}

bool IsGarbledCameraName(std::string_view text) {
  return std::ranges::any_of(text, [](char c) { return static_cast<uint8_t>(c) >= 0x7F; });
}

std::string CameraNameText(std::string_view text) {
  if (IsGarbledCameraName(text)) return {};
  std::string shown;
  std::ranges::copy_if(text, std::back_inserter(shown), [](char c) { return static_cast<uint8_t>(c) >= ' '; });
  shown.erase(0, shown.find_first_not_of(' '));
  shown.erase(shown.find_last_not_of(' ') + 1);
  return shown;
}

std::string CameraDisplayName(const dng_exif& exif, uint32_t code) {
  if (const std::string unique = UniqueCameraModelName(code); !unique.empty()) return unique;
  const std::string make = CameraNameText(exif.fMake);
  const std::string model = CameraNameText(exif.fModel);
  // Many makers repeat their name in the model, some in a shorter form ("EASTMAN KODAK COMPANY", "KODAK DC50").
  const std::string firstWord = make.substr(0, make.find(' '));
  const std::string_view knownMake = FindMake(KeyOf(make));
  const std::string modelKey = KeyOf(model);
  if (make.empty() || modelKey.starts_with(KeyOf(firstWord)) ||
      (!knownMake.empty() && modelKey.starts_with(KeyOf(knownMake)))) {
    return model;
  }
  return model.empty() ? make : make + " " + model;
}

bool NamesListedModel(const dng_exif& exif) {
  const std::string model = FileKeyOf(exif.fModel);
  return std::ranges::any_of(kMakes, [&](const MakeSpelling& spelling) {
    return FindModel(spelling.fMake, ModelKey(model, spelling.fMake)) != kNoCameraCode;
  });
}

bool ModelNamesListedBodyAndMaker(const dng_exif& exif) {
  const std::string model = FileKeyOf(exif.fModel);
  const std::string_view make = FindMake(model);
  return !make.empty() && FindModel(make, ModelKey(model, make)) != kNoCameraCode;
}

std::string_view CameraMake(const dng_exif& exif) { return FindMake(FileKeyOf(exif.fMake)); }

bool NamesCamera(const dng_exif& exif, std::string_view make, std::string_view model) {
  const std::string key = ModelKey(KeyOf(model), make);
  return !key.empty() && CameraMake(exif) == make && ModelKey(FileKeyOf(exif.fModel), make) == key;
}
