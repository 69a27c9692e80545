/*
 * Holds the fixed strip of built-in looks and derives from it the translation strings and the rows
 * that tell which positions show which look. A position is an index into the table, and
 * BuiltInLookGroups returns such indices, so callers resolve them against BuiltInLookList. The
 * data is constant and shared by the functions here; the rows are built anew at each call.
 */
#include "settings/styles/built_in_looks.h"

namespace {

// The order is part of the interface: moving or inserting an entry shifts the positions after it.
// Groups run from 0 to 6 without gaps, and each opens with its "Original" entry, at positions 0,
// 23, 40, 52, 63, 75 and 85. The display names of those entries do not follow the group number:
// group 1 has "Normal7" and group 6 has "Normal6". The key id cannot identify a look, as ten
// entries of group 6 use "KvoBwsc7"; the file name tells them apart. The text fields view string
// literals, so they stay valid for the whole run.
constexpr BuiltInLookEntry kLooks[] = {
    {0, "Original", "Normal1", "Original.xmp"},
    {0, "KvoVibrant", "Vibrant", "KvoVibrant.xmp"},
    {0, "Porter", "Autumn", "Porter.xmp"},
    {0, "Venice", "Spring", "Venice.xmp"},
    {0, "Savin", "Summer", "Savin.xmp"},
    {0, "Spillman", "Winter", "Spillman.xmp"},
    {0, "KvoNegative", "Invert", "KvoNegative.xmp"},
    {0, "Bueno", "Bueno", "Bueno.xmp"},
    {0, "TestPalestSummer", "Pastel", "TestPalestSummer.xmp"},
    {0, "TestSunshine&Rain", "Haze", "TestSunshine&Rain.xmp"},
    {0, "Mason", "Koi", "Mason.xmp"},
    {0, "Austell", "Aquatic", "Austell.xmp"},
    {0, "Carson", "Silvered", "Carson.xmp"},
    {0, "Murphy", "Misty", "Murphy.xmp"},
    {0, "Prospect", "Dappled", "Prospect.xmp"},
    {0, "Atlantic", "Dream", "Atlantic.xmp"},
    {0, "Shelby", "Superpunch", "Shelby.xmp"},
    {0, "Moreland", "Vivid", "Moreland.xmp"},
    {0, "TestGlowMirror", "Glow", "TestGlowMirror.xmp"},
    {0, "TestVintrel05", "Contrastpunch", "TestVintrel05.xmp"},
    {0, "Corona", "B&W", "Corona.xmp"},
    {0, "TestRedux", "Carmine", "TestRedux.xmp"},
    {0, "Willowbrook", "Memory", "Willowbrook.xmp"},

    {1, "Original", "Normal7", "Original"},
    {1, "F2", "Charm1", "F2.xmp"},
    {1, "F3", "Charm2", "F3.xmp"},
    {1, "F4", "Charm3", "F4.xmp"},
    {1, "F12", "Charm4", "F12.xmp"},
    {1, "L2", "Charm5", "L2.xmp"},
    {1, "L3", "Charm6", "L3.xmp"},
    {1, "L4", "Charm7", "L4.xmp"},
    {1, "P3", "Charm8", "P3.xmp"},
    {1, "S1", "Charm9", "S1.xmp"},
    {1, "F8", "Charm10", "F8.xmp"},
    {1, "F9", "Charm11", "F9.xmp"},
    {1, "P1", "Charm12", "P1.xmp"},
    {1, "P2", "Charm13", "P2.xmp"},
    {1, "F1", "Charm14", "F1.xmp"},
    {1, "F10", "Charm15", "F10.xmp"},
    {1, "S4", "Charm16", "S4.xmp"},

    {2, "Original", "Normal2", "Original"},
    {2, "B1", "FadedB&W", "B1.xmp"},
    {2, "Kvo60sTVGrab", "60sTVGrab", "Kvo60sTVGrab.xmp"},
    {2, "KvoHighContrastBW", "HiContrastBW", "KvoHighContrastBW.xmp"},
    {2, "KvoInfrared", "Infrared", "KvoInfrared.xmp"},
    {2, "KvoPinhole", "Pinhole", "KvoPinhole.xmp"},
    {2, "KvoSepia", "SepiaII", "KvoSepia.xmp"},
    {2, "KvoSepia1", "SepiaIII", "KvoSepia1.xmp"},
    {2, "KvoWhiteMist", "WhiteMist", "KvoWhiteMist.xmp"},
    {2, "KvoAntique", "Antique", "KvoAntique.xmp"},
    {2, "SeleniumTone", "Selenium", "SeleniumTone.xmp"},
    {2, "GreenFilter", "GreenFilter", "GreenFilter.xmp"},

    {3, "Original", "Normal3", "Original"},
    {3, "KvoGlow", "VignetteGlow", "KvoGlow.xmp"},
    {3, "KvoOrton", "Orton", "KvoOrton.xmp"},
    {3, "KvoVingetteBlue", "VignetteBlue", "KvoVingetteBlue.xmp"},
    {3, "KvoVintageII", "VintageII", "KvoVintageII.xmp"},
    {3, "KvoWarmVintage", "WarmVintage", "KvoWarmVintage.xmp"},
    {3, "Kvo3D", "3D", "Kvo3D.xmp"},
    {3, "Nostalgic", "Nostalgic", "Nostalgic.xmp"},
    {3, "Soft", "Soft", "Soft.xmp"},
    {3, "Grungify", "Grungify", "Grungify.xmp"},
    {3, "aSAM_4353", "Gleam", "aSAM_4353.xmp"},

    {4, "Original", "Normal4", "Original"},
    {4, "KvoBright", "Bright", "KvoBright.xmp"},
    {4, "KvoCinematic", "Cinematic", "KvoCinematic.xmp"},
    {4, "KvoClassic", "Classic", "KvoClassic.xmp"},
    {4, "KvoColorful", "Colorful", "KvoColorful.xmp"},
    {4, "KvoTwilight", "Twilight", "KvoTwilight.xmp"},
    {4, "KvoTheBlues", "TheBlues", "KvoTheBlues.xmp"},
    {4, "cSAM_4362", "Verve", "cSAM_4362.xmp"},
    {4, "KvoGrain", "Grain", "KvoGrain.xmp"},
    {4, "aSAM_4488", "Fake", "aSAM_4488.xmp"},
    {4, "aSAM_4380", "Vital", "aSAM_4380.xmp"},
    {4, "fakecreampolaroid", "Brew", "fakecreampolaroid.xmp"},

    {5, "Original", "Normal5", "Original"},
    {5, "KvoOrange", "Orange1", "KvoOrange.xmp"},
    {5, "KvoPopAqua", "Aqua", "KvoPopAqua.xmp"},
    {5, "KvoPopBlue", "Blue", "KvoPopBlue.xmp"},
    {5, "KvoPopGreen", "Green1", "KvoPopGreen.xmp"},
    {5, "KvoPopMagenta", "Magenta1", "KvoPopMagenta.xmp"},
    {5, "KvoPopPurple", "Purple1", "KvoPopPurple.xmp"},
    {5, "KvoPopRed", "Red1", "KvoPopRed.xmp"},
    {5, "KvoPopYellow", "Yellow", "KvoPopYellow.xmp"},
    {5, "KvoPopRGB", "RGB", "KvoPopRGB.xmp"},

    {6, "Original", "Normal6", "Original"},
    {6, "deeppurple", "Magenta2", "duo_deeppurple.xmp"},
    {6, "KvoBwsc7", "Green2", "duo_green.xmp"},
    {6, "KvoBwsc7", "Mint", "duo_lime.xmp"},
    {6, "KvoBwsc7", "Orange2", "duo_orange.xmp"},
    {6, "KvoBwsc7", "Purple2", "duo_purple.xmp"},
    {6, "KvoBwsc7", "Red2", "duo_red.xmp"},
    {6, "KvoBwsc7", "Teal", "duo_purpleblue.xmp"},
    {6, "KvoBwsc7", "Gold", "duo_yellow.xmp"},
    {6, "KvoBwsc7", "Salmon", "duo_salmon.xmp"},
    {6, "KvoBwsc7", "Dawn", "duo_skyblue.xmp"},
    {6, "KvoBws1", "Red Tint", "KvoBws1.xmp"},
    {6, "KvoBws2", "Brown Tint", "KvoBws2.xmp"},
    {6, "KvoBws3", "Green Tint", "KvoBws3.xmp"},
    {6, "KvoBws5", "Blue Tint", "KvoBws5.xmp"},
    {6, "KvoBwsc7", "Purple Tint", "KvoBwsc7.xmp"},
};

}  // namespace

// The text after "=" is the entry's own display name, so entries with one key id still give
// different strings. The entry for "SepiaII" gives "$$$/Develop/Looks/Name/KvoSepia=SepiaII",
// while "Mint" and "Teal" share the part before "=".
std::string BuiltInLookEntry::LocalizationString() const {
  return std::string("$$$/Develop/Looks/Name/").append(fKeyID).append("=").append(fDisplayName);
}

// The extent is part of the span's type, so the table must have exactly kBuiltInLookCount entries,
// or this does not compile. Change the constant together with the table. The span refers to static
// data and owns nothing.
std::span<const BuiltInLookEntry, kBuiltInLookCount> BuiltInLookList() { return kLooks; }

// The "Original" entries all show the unchanged picture's look and share one row; each other entry
// gets a row to itself. The 101 positions thus give 95 rows: the first holds seven positions, and
// 94 rows hold one.
std::vector<std::vector<int32_t>> BuiltInLookGroups() {
  // The shared row exists before the loop, so it stays first and the others follow in table order.
  std::vector<std::vector<int32_t>> rows(1);
  // Position 23 opens group 1 and joins the first row, so position 24 lands in row 23: from there
  // on a row's index is no longer its position. The reference to the chosen row is used at once,
  // because a later emplace_back may move the rows.
  for (int32_t position = 0; position < kBuiltInLookCount; ++position) {
    (kLooks[position].IsOriginal() ? rows.front() : rows.emplace_back()).push_back(position);
  }
  return rows;
}
