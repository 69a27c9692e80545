/*
 * Checks the built-in looks on one test picture: what each does to it, which thumbnail it gets,
 * and which name and file stand at its place. The fixture opens a color chart and initializes the
 * looks before each test, so that looks can be told apart by what they do to many hues. Renderings
 * are compared by PSNR, with one another or with thumbnails, which arrive later and are gathered
 * through Await. One test points the application at a resource folder of its own and has to set
 * the folders back when it ends.
 */
#include "settings/styles/built_in_looks.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <thread>

#include "api/core/look_list.h"
#include "editor_fixture.h"
#include "foundation/platform/folders.h"

namespace {

using namespace Velmora::FQManagerUtils;

class BuiltInLooks : public test::EditorFixture {
 protected:
  /// Every hue from left to right, from dark and dull at the top to light and vivid at the bottom.
  BuiltInLooks() {
    test::BytePicture chart(96, 64, 3);
    for (uint32_t y = 0; y < chart.height; ++y) {
      for (uint32_t x = 0; x < chart.width; ++x) {
        for (uint32_t k = 0; k < 3; ++k) {
          // One full turn of hue over the 96 columns, with the channels a third of a turn apart.
          // At x = 0 the wave is 1 for the first channel and -0.5 for the other two, so their
          // factors below are 1.5 and 0.75.
          const double wave = std::cos(2 * std::numbers::pi * (x / 96.0 - k / 3.0));
          // The largest value is (20 + 2.3 * 63) * 1.5, about 247, and the smallest 20 * 0.5 = 10,
          // so the cast to a byte never overflows.
          chart.At(x, y, k) = static_cast<uint8_t>((20 + 2.3 * y) * (1 + 0.5 * wave));
        }
      }
    }
    Open(chart);
    engine(&Editor::InitializeLooks);
  }
};

TEST_F(BuiltInLooks, TheOriginalsChangeNothingAndAllOthersDiffer) {
  // A higher PSNR means more alike, so two looks count as different only when they stay below
  // this.
  constexpr double kHardlyVisible = 42;  // Decibels.
  const test::BytePicture original = Rendered();
  // Grows with each look, so that a new one is compared with the untouched picture and with each
  // look before it.
  std::vector<std::pair<std::string_view, test::BytePicture>> shown = {{"the original", original}};
  for (int32_t index = 0; index < kBuiltInLookCount; ++index) {
    const BuiltInLookEntry& entry = BuiltInLookList()[index];
    ASSERT_TRUE(engine(&Editor::ApplyLook, index)) << entry.fDisplayName;
    const test::BytePicture picture = Rendered();
    if (entry.IsOriginal()) {
      EXPECT_TRUE(picture == original) << entry.fDisplayName;
      // Not added to the list: it equals the first picture there, and the next original is held to
      // exact equality anyway.
      continue;
    }
    for (const auto& [name, other] : shown) {
      EXPECT_LT(test::PSNR(picture, other), kHardlyVisible) << entry.fDisplayName << " against " << name;
    }
    shown.emplace_back(entry.fDisplayName, picture);
  }
}

TEST_F(BuiltInLooks, EachThumbnailShowsTheLookAtItsPlace) {
  constexpr int32_t kSide = 32;
  // A square crop, which the thumbnails show whole.
  engine(&Editor::SetCropValues, 0, 16 / 96.0, 1, 80 / 96.0, 0);
  // The crop runs from column 16 to 80 of 96 over the full height of 64, which is 64 by 64 pixels.
  engine(&Editor::RenderPreviews, kSide, 0, kBuiltInLookCount, LOOKS);
  // Waits for two deliveries per place. The number of places alone could be reached while some
  // still hold their placeholder.
  const auto received = engine.Await([](const driver::Deliveries& received) {
    return received.thumbnails.size() == kBuiltInLookCount && received.thumbnailCount == 2 * kBuiltInLookCount;
  });

  std::vector<test::BytePicture> looks;
  for (int32_t index = 0; index < kBuiltInLookCount; ++index) {
    engine(&Editor::ApplyLook, index);
    looks.push_back(Rendered(kSide));
  }
  for (int32_t index = 0; index < kBuiltInLookCount; ++index) {
    const test::BytePicture thumbnail = test::ToPicture(received.thumbnails.at(index));
    // The thumbnail need not equal its look, only be nearer to it than to the others. The pictures
    // are compared below, not their positions: places 23 and 40 both take the look off, so for 40
    // max_element returns an earlier place with the same picture.
    const auto closest =
        std::ranges::max_element(looks, {}, [&](const test::BytePicture& look) { return test::PSNR(thumbnail, look); });
    EXPECT_TRUE(*closest == looks[index]) << BuiltInLookList()[index].fDisplayName;
  }
}

TEST_F(BuiltInLooks, WithoutTheFirstLooksFileItsPlaceShowsThePlainPictureOnce) {
  // The installed resources, but for the first look's file.
  namespace fs = std::filesystem;
  const fs::path installed = ApplicationFolders().resources.Str();
  const fs::path resources = folder / "resources";
  fs::create_directory(resources);
  for (const fs::directory_entry& entry : fs::directory_iterator(installed)) {
    // Settings is left out here and copied below, because a file is removed from it: through a
    // link, the removal would reach the installed folder.
    if (entry.path().filename() != "Settings") fs::create_symlink(entry.path(), resources / entry.path().filename());
  }
  fs::copy(installed / "Settings", resources / "Settings", fs::copy_options::recursive);
  ASSERT_TRUE(fs::remove(resources / "Settings" / BuiltInLookList()[0].fFileName));
  SetApplicationFolders({.resources = resources.c_str()});
  // Declared after the path, so it is destroyed first and the folders are reset while the path's
  // text still exists. It also runs when an exception ends the test early.
  struct Restore {
    ~Restore() { SetApplicationFolders({}); }
  } restore;

  // The fixture initialized the looks from the installed folder, so this has to be done again
  // after the switch.
  engine(&Editor::InitializeLooks);
  engine(&Editor::RenderPreviews, 16, 0, kBuiltInLookCount, LOOKS);
  // Each place once as a placeholder and once as its look, and nothing after that.
  const auto received = engine.Await([](const driver::Deliveries& received) {
    return received.thumbnails.size() == kBuiltInLookCount && received.thumbnailCount >= 2 * kBuiltInLookCount;
  });
  // The wait accepts more than this number, so that a surplus thumbnail shows up here as a wrong
  // count.
  EXPECT_EQ(received.thumbnailCount, 2 * kBuiltInLookCount);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  // The predicate holds at once, so this takes whatever came in during the second since the last
  // Await.
  EXPECT_EQ(engine.Await([](const driver::Deliveries&) { return true; }).thumbnailCount, 0);
}

TEST_F(BuiltInLooks, EachPlaceHasItsNameAndTheLookOfItsFile) {
  // The first place of each group but the first names no look: it takes the look off.
  constexpr std::pair<std::string_view, std::string_view> kPlaces[] = {
      {"Normal1", "Original.xmp"},
      {"Vibrant", "KvoVibrant.xmp"},
      {"Autumn", "Porter.xmp"},
      {"Spring", "Venice.xmp"},
      {"Summer", "Savin.xmp"},
      {"Winter", "Spillman.xmp"},
      {"Invert", "KvoNegative.xmp"},
      {"Bueno", "Bueno.xmp"},
      {"Pastel", "TestPalestSummer.xmp"},
      {"Haze", "TestSunshine&Rain.xmp"},
      {"Koi", "Mason.xmp"},
      {"Aquatic", "Austell.xmp"},
      {"Silvered", "Carson.xmp"},
      {"Misty", "Murphy.xmp"},
      {"Dappled", "Prospect.xmp"},
      {"Dream", "Atlantic.xmp"},
      {"Superpunch", "Shelby.xmp"},
      {"Vivid", "Moreland.xmp"},
      {"Glow", "TestGlowMirror.xmp"},
      {"Contrastpunch", "TestVintrel05.xmp"},
      {"B&W", "Corona.xmp"},
      {"Carmine", "TestRedux.xmp"},
      {"Memory", "Willowbrook.xmp"},
      {"Normal7", "Original"},
      {"Charm1", "F2.xmp"},
      {"Charm2", "F3.xmp"},
      {"Charm3", "F4.xmp"},
      {"Charm4", "F12.xmp"},
      {"Charm5", "L2.xmp"},
      {"Charm6", "L3.xmp"},
      {"Charm7", "L4.xmp"},
      {"Charm8", "P3.xmp"},
      {"Charm9", "S1.xmp"},
      {"Charm10", "F8.xmp"},
      {"Charm11", "F9.xmp"},
      {"Charm12", "P1.xmp"},
      {"Charm13", "P2.xmp"},
      {"Charm14", "F1.xmp"},
      {"Charm15", "F10.xmp"},
      {"Charm16", "S4.xmp"},
      {"Normal2", "Original"},
      {"FadedB&W", "B1.xmp"},
      {"60sTVGrab", "Kvo60sTVGrab.xmp"},
      {"HiContrastBW", "KvoHighContrastBW.xmp"},
      {"Infrared", "KvoInfrared.xmp"},
      {"Pinhole", "KvoPinhole.xmp"},
      {"SepiaII", "KvoSepia.xmp"},
      {"SepiaIII", "KvoSepia1.xmp"},
      {"WhiteMist", "KvoWhiteMist.xmp"},
      {"Antique", "KvoAntique.xmp"},
      {"Selenium", "SeleniumTone.xmp"},
      {"GreenFilter", "GreenFilter.xmp"},
      {"Normal3", "Original"},
      {"VignetteGlow", "KvoGlow.xmp"},
      {"Orton", "KvoOrton.xmp"},
      {"VignetteBlue", "KvoVingetteBlue.xmp"},
      {"VintageII", "KvoVintageII.xmp"},
      {"WarmVintage", "KvoWarmVintage.xmp"},
      {"3D", "Kvo3D.xmp"},
      {"Nostalgic", "Nostalgic.xmp"},
      {"Soft", "Soft.xmp"},
      {"Grungify", "Grungify.xmp"},
      {"Gleam", "aSAM_4353.xmp"},
      {"Normal4", "Original"},
      {"Bright", "KvoBright.xmp"},
      {"Cinematic", "KvoCinematic.xmp"},
      {"Classic", "KvoClassic.xmp"},
      {"Colorful", "KvoColorful.xmp"},
      {"Twilight", "KvoTwilight.xmp"},
      {"TheBlues", "KvoTheBlues.xmp"},
      {"Verve", "cSAM_4362.xmp"},
      {"Grain", "KvoGrain.xmp"},
      {"Fake", "aSAM_4488.xmp"},
      {"Vital", "aSAM_4380.xmp"},
      {"Brew", "fakecreampolaroid.xmp"},
      {"Normal5", "Original"},
      {"Orange1", "KvoOrange.xmp"},
      {"Aqua", "KvoPopAqua.xmp"},
      {"Blue", "KvoPopBlue.xmp"},
      {"Green1", "KvoPopGreen.xmp"},
      {"Magenta1", "KvoPopMagenta.xmp"},
      {"Purple1", "KvoPopPurple.xmp"},
      {"Red1", "KvoPopRed.xmp"},
      {"Yellow", "KvoPopYellow.xmp"},
      {"RGB", "KvoPopRGB.xmp"},
      {"Normal6", "Original"},
      {"Magenta2", "duo_deeppurple.xmp"},
      {"Green2", "duo_green.xmp"},
      {"Mint", "duo_lime.xmp"},
      {"Orange2", "duo_orange.xmp"},
      {"Purple2", "duo_purple.xmp"},
      {"Red2", "duo_red.xmp"},
      {"Teal", "duo_purpleblue.xmp"},
      {"Gold", "duo_yellow.xmp"},
      {"Salmon", "duo_salmon.xmp"},
      {"Dawn", "duo_skyblue.xmp"},
      {"Red Tint", "KvoBws1.xmp"},
      {"Brown Tint", "KvoBws2.xmp"},
      {"Green Tint", "KvoBws3.xmp"},
      {"Blue Tint", "KvoBws5.xmp"},
      {"Purple Tint", "KvoBwsc7.xmp"},
  };
  KvoLookList list;
  list.Initialize();
  for (int32_t index = 0; const auto& [name, file] : kPlaces) {
    EXPECT_EQ(engine(&Editor::GetItemName, index, LOOKS), name);
    // The index moves on here, after the name above was asked for with it. An index past the
    // list's end makes at() throw.
    const zv_style& style = list.Entries().at(index++).fStyle;
    // A place without a look reads as "Original", which is not the "Original.xmp" of the first
    // place: that one has to be a look with a file.
    EXPECT_EQ(style.IsLook() ? style.Name().Str() : "Original", file) << name;
  }
}

}  // namespace
