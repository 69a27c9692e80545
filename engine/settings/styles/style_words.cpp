/*
 * Builds the tables that pair standard style words with their translation keys. Each public
 * function passes compact sections of words to MakeTable on its first call, keeps the result in a
 * static reference and returns a span over it. MakeTable joins the section's path, an id and a
 * default text into a key, and takes the id from IDOf where the word brings none.
 */
#include "settings/styles/style_words.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "foundation/text/string.h"

namespace {

/// The id follows from the word, and the word is its own default text, unless they are given.
struct Word {
  // Not explicit, so that a bare string in the tables below turns into a Word. A null id before a
  // text keeps the derived id and changes only the text.
  Word(const char* word, const char* id = nullptr, const char* text = nullptr) : fWord(word), fID(id), fText(text) {}

  // The finished table keeps a view of this word and not a copy, so it must point to a string
  // literal or something else that lasts as long.
  const char* fWord;
  const char* fID;
  const char* fText;
};

struct Section {
  const char* fPath;
  // The list does not own its words, which live only for the call to MakeTable; a Section must not
  // be kept beyond it.
  std::initializer_list<Word> fWords;
  bool fPrivate = false;  ///< Trade names, which are not for translators.
};

// "Turquoise & Red" becomes "TurquoiseAndRed", while "B&W Look", whose ampersand has no spaces
// around it, becomes "BWLook". The replacement has to come first, as the erasing below would drop
// the ampersand. Brackets, plus signs and slashes stay, so words with those bring their own id.
std::string IDOf(std::string_view word) {
  dng_string text(word);
  text.Replace(" & ", "And");
  std::string id = text.Str();
  std::erase_if(id, [](char c) { return c == ' ' || c == '&' || c == '-' || c == '.'; });
  return id;
}

const std::vector<zv_style_word>& MakeTable(std::initializer_list<Section> sections) {
  // Never freed, so the spans that the public functions return stay valid until the program ends.
  auto& table = *new std::vector<zv_style_word>;
  for (const Section& section : sections) {
    const std::string path =
        std::string(section.fPrivate ? "$$$/private" : "$$$") + "/Tesv/Style/" + section.fPath + "/";
    for (const auto& [word, id, text] : section.fWords) {
      // "Darker Skin Tone" under "Profile/Postfix" gets the key
      // "$$$/Tesv/Style/Profile/Postfix/DarkerSkinTone=Darker Skin Tone".
      table.push_back({word, path + (id ? id : IDOf(word)) + "=" + (text ? text : word)});
    }
  }
  return table;
}

}  // namespace

std::span<const zv_style_word> ProfileNameWords() {
  static const auto& table = MakeTable({{"Profile", {"Embedded", "Beta", "Matrix"}}});
  return table;
}

// clang-format off
std::span<const zv_style_word> ProfilePostfixWords() {
  // Both sections share a path, but the second is private, so its keys begin with
  // "$$$/private/Tesv".
  static const auto& table = MakeTable({
      {"Profile/Postfix",
       {"Bold", "Color", "Flat", "Landscape", "Portrait", "Standard", "Vivid", "Monochrome", "Clear",
        "Darker Skin Tone", "Deep", "Default", "Faithful", "L Monochrome", "Light", "Lighter Skin Tone", "Monotone",
        "Muted", "Natural", "Neutral", "Positive Film", "Scenery", "Vibrant", "Vivid Blue", "Vivid Green", "Vivid Red"}},
      {"Profile/Postfix",
       {"ACROS", "ASTIA", "Cinelike D", "Cinelike V", {"CLASSIC CHROME", "ClassicChrome"},
        {"D2X Mode 1", nullptr, "DX2 Mode 1"}, {"D2X Mode 2", nullptr, "DX2 Mode 2"},
        {"D2X Mode 3", nullptr, "DX2 Mode 3"}, {"Pro Neg. Hi", nullptr, "Pro Neg Hi"},
        {"Pro Neg. Std", nullptr, "Pro Neg Std"}, "PROVIA", "Velvia"},
       true},
  });
  return table;
}

std::span<const zv_style_word> ProfilePostPostfixWords() {
  // Each word here brings its id: a derived one would keep the brackets or the plus sign, and
  // "/SOFT" would add a further slash to the path.
  static const auto& table = MakeTable({
      {"Profile/PostPostfix",
       {{" (Green Filter)", "ParenthesesGreenFilter"},
        {" (Orange Filter)", "ParenthesesOrangeFilter"},
        {" (Red Filter)", "ParenthesesRedFilter"},
        {" (Yellow Filter)", "ParenthesesYellowFilter"},
        {"+G FILTER", "Plus_G_Filter", "+G Filter"},
        {"+R FILTER", "Plus_R_Filter", "+R Filter"},
        {"+Ye FILTER", "Plus_Ye_Filter", "+Ye Filter"},
        {"/SOFT", "SlashSoft", "/Soft"},
        {"/STANDARD", "SlashStandard", "/Standard"},
        {"/VIVID", "SlashVivid", "/Vivid"}}},
  });
  return table;
}

std::span<const zv_style_word> ProfileShortPostPostfixWords() {
  // The same words in the same order as in the spelt-out table. A path of their own lets the short
  // forms be translated separately; "/VIVID" has the same text in both tables and shares the key
  // of the long form.
  static const auto& table = MakeTable({
      {"Profile/ShortPostPostfix",
       {{" (Green Filter)", "ParenthesesGreenFilter", " (G)"},
        {" (Orange Filter)", "ParenthesesOrangeFilter", " (O)"},
        {" (Red Filter)", "ParenthesesRedFilter", " (R)"},
        {" (Yellow Filter)", "ParenthesesYellowFilter", " (Y)"},
        {"+G FILTER", "Plus_G_Filter", "+G"},
        {"+R FILTER", "Plus_R_Filter", "+R"},
        {"+Ye FILTER", "Plus_Ye_Filter", "+Ye"},
        {"/SOFT", "SlashSoft", "/Soft"},
        {"/STANDARD", "SlashStandard", "/Std"}}},
      {"Profile/PostPostfix", {{"/VIVID", "SlashVivid", "/Vivid"}}},
  });
  return table;
}

std::span<const zv_style_word> StyleWords() {
  // Sections repeat a path where the order of words switches between paths. "Vivid", "Landscape",
  // "Flat" and "Portrait" take the path of the profile postfixes and so share their keys. "Split
  // Tone" occurs under both "Preset" and "Classic", so the word alone does not identify a row.
  // Some ids are given because the derived one would differ: "B&W" would become "BW", and
  // "VideoBWHigh Contrast" would lose its space.
  static const auto& table = MakeTable({
      {"ShortName",
       {"None", "Light", "Medium", "Heavy", "Low", "High", "Weak", "Strong", {"(Low)", "LowInsideParens"},
        {"(Med)", "MedInsideParens"}, {"(High)", "HighInsideParens"}}},
      {"ShortName/ToneMap", {"TM"}},
      {"Group",
       {"Artistic", {"B&W", "B&W"}, "Modern", "Vintage", "Curve", "Grain", "Sharpening", "Noise Reduction",
        "Vignetting", "Color", "Creative", "Tone Map", "B&W Filter", "B&W Presets", "B&W Toned", "Color Presets",
        "Effects", "General", "Video", "Detail"}},
      {"PresetGroup", {"Classic", "Legacy"}},
      {"Look",
       {"Blue Filter", "Red Filter", "Green Filter", "Orange Filter", "Yellow Filter", "Infrared",
        "Blue Hi-Contrast Filter", "Red Hi-Contrast Filter"}},
      {"Preset", {"Natural", "Bright", "High Contrast", "High Contrast & Detail"}},
      {"Profile/Postfix", {"Vivid"}},
      {"Preset",
       {"Matte", "Desaturated Contrast", "Cool Light", "Turquoise & Red", "Soft Mist", "Vintage Instant",
        "Warm Contrast", "Flat & Green", "Red Lift Matte", "Warm Shadows", "Aged Photo"}},
      {"Profile/Postfix", {"Landscape"}},
      {"Preset", {"Punch", "Low Contrast"}},
      {"Profile/Postfix", {"Flat"}},
      {"Preset",
       {"Soft", "Selenium Tone", "Sepia Tone", "Split Tone", "Cross Process", "Lift Shadows", "Strong S Curve",
        "B&W Film", "Contrast", "Contrast High", "Contrast Low", "Blur Vignette"}},
      {"Profile/Postfix", {"Portrait"}},
      {"Preset", {"Cool", "Warm", "Devibe", "Dynamic", "Detailed", "Sharpen", "Faces", "Scenic", "Clarity"}},
      {"Classic",
       {"B&W Look", "Antique", "Antique Light", "Creamtone", "Cyanotype", "Split Tone", "Bleach Bypass", "Cold Tone",
        "Direct Positive", "Old Polar", "Yesteryear", "Rounded Corners Black", "Rounded Corners White", "Vignette",
        "Auto Settings", "Medium Contrast Curve", "Zeroed", "Video B&W Classic",
        {"Video B&W High Contrast", "VideoBWHigh Contrast"}, "Video Color Pop", "Video Cool Tone",
        "Video Cross Process"}},
      {"Preset", {"Samsung"}, true},
      {"Preset/Samsung", {"Light & Faded", "Warm Vintage", "Cool Cyan", "Clean B&W", "Faded B&W", "Bright & Punchy"}},
  });
  return table;
}
// clang-format on
