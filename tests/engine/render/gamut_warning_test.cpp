/*
 * Checks the colours that the output stage paints over what a press profile, a second space or
 * both cannot hold. Each case sends one colour through the stage and compares it with fixed 16-bit
 * levels, then sends a grey that must come back nearly unchanged.
 */
#include "render/stages/gamut_warning.h"

#include "color/profiles/built_in.h"
#include "color/services.h"
#include "foundation/color/output_space.h"
#include "support/stages.h"

namespace test {
namespace {

using Color = std::vector<double>;

/// A colour of 16-bit samples on the full range.
Color Levels(double r, double g, double b) { return {r / 65535, g / 65535, b / 65535}; }

zv_output_color_space OutputSpace(std::span<const uint8_t> profile) {
  zv_output_color_space space;
  SetOutputICCProfile(space, profile);
  return space;
}

TEST(GamutWarning, PaintsWhatTheOutputAndTheSecondSpaceCannotHoldEachInItsOwnColor) {
  const zv_output_color_space press = OutputSpace(DefaultPressProfile());
  // Primaries near its white: a space that holds the greys and little else.
  const zv_output_color_space pale =
      OutputSpace(MakeRGBICCProfile({0.3127, 0.329}, {0.36, 0.33}, {0.3, 0.37}, {0.29, 0.3}, 2.2));
  const Color grey = {0.2, 0.2, 0.2}, brown = {0.3, 0.2, 0.15}, blue = {0, 0, 1};

  // A colour that neither space holds shows the larger of the two warning colours in each channel:
  // (39275, 6449, 1104) and (9217, 1842, 56719) give (39275, 6449, 56719). A null second leaves
  // out the second check.
  struct Case {
    ColorSpaceCode working;
    bool checkOutput;
    const zv_output_color_space* second;
    Color color, expected;
  };
  using enum ColorSpaceCode;
  const Case cases[] = {
      {kProPhotoLinear, true, &pale, brown, Levels(9217, 1842, 56719)},
      {kProPhotoLinear, true, &pale, blue, Levels(39275, 6449, 56719)},
      {kProPhotoLinear, true, nullptr, blue, Levels(39275, 6449, 1104)},
      {kProPhotoLinear, false, &pale, blue, Levels(9217, 1842, 56719)},
      {kProPhoto, true, &pale, brown, Levels(22040, 9010, 60481)},
      {kProPhoto, true, &pale, blue, Levels(49311, 18073, 60481)},
      {kProPhoto, true, nullptr, blue, Levels(49311, 18073, 6779)},
  };
  for (const Case& c : cases) {
    // c refers into the array itself, so the difference of the addresses is the index of the case.
    SCOPED_TRACE(&c - cases);
    const auto proof = [&](zv_pipe& pipe) {
      AppendOutputColorStage(pipe, c.working, press, {.fCheckOutput = c.checkOutput, .fSecondSpace = c.second});
    };
    const auto shown = RunOnColor(c.color, proof, BufferType::k16);
    // The tolerance is half a 16-bit level, so a painted colour must match to the level.
    for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(shown[k], c.expected[k], 0.5 / 65535) << k;

    // A grey that both spaces hold comes back from the press as it went.
    const auto kept = RunOnColor(grey, proof, BufferType::k16);
    for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(kept[k], grey[k], 0.01) << k;
  }
}

}  // namespace
}  // namespace test
