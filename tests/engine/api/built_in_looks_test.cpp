#include "settings/styles/built_in_looks.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "editor_fixture.h"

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
          const double wave = std::cos(2 * std::numbers::pi * (x / 96.0 - k / 3.0));
          chart.At(x, y, k) = static_cast<uint8_t>((20 + 2.3 * y) * (1 + 0.5 * wave));
        }
      }
    }
    Open(chart);
    engine(&Editor::InitializeLooks);
  }
};

TEST_F(BuiltInLooks, TheOriginalsChangeNothingAndAllOthersDiffer) {
  constexpr double kHardlyVisible = 42;  // Decibels.
  const test::BytePicture original = Rendered();
  std::vector<std::pair<std::string_view, test::BytePicture>> shown = {{"the original", original}};
  for (int32_t index = 0; index < kBuiltInLookCount; ++index) {
    const BuiltInLookEntry& entry = BuiltInLookList()[index];
    ASSERT_TRUE(engine(&Editor::ApplyLook, index)) << entry.fDisplayName;
    const test::BytePicture picture = Rendered();
    if (entry.IsOriginal()) {
      EXPECT_TRUE(picture == original) << entry.fDisplayName;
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
  engine(&Editor::RenderPreviews, kSide, 0, kBuiltInLookCount, LOOKS);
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
    const auto closest =
        std::ranges::max_element(looks, {}, [&](const test::BytePicture& look) { return test::PSNR(thumbnail, look); });
    EXPECT_TRUE(*closest == looks[index]) << BuiltInLookList()[index].fDisplayName;
  }
}

}  // namespace
