/*
 * Draws the random tone settings that spoil a picture and the random parts of a photograph that
 * they are applied to, and describes the drawing in words for the report. All randomness comes
 * from the caller's generator, and the number of draws depends on earlier outcomes, so adding,
 * dropping or reordering a draw changes everything drawn after it from the same seed.
 */
#include "spoiling.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace tone_trainer {

Spoiling DrawSpoiling(const SpoilingDistribution& distribution, std::mt19937& random) {
  std::uniform_real_distribution<double> unit(0, 1);
  std::array<bool, 8> moved{};
  bool any = false;
  for (size_t i = 0; i < moved.size(); ++i) {
    moved[i] = unit(random) < distribution.fChance[i];
    any = any || moved[i];
  }
  // Keeps a spoiling from leaving all controls untouched. A distribution that gives some control a
  // chance of 1, as kCheckDistribution does for the exposure, does not get here.
  if (!any) moved[std::uniform_int_distribution<size_t>(0, moved.size() - 1)(random)] = true;
  Spoiling spoiling{};
  for (size_t i = 0; i < spoiling.size(); ++i) {
    if (!moved[i]) continue;
    const auto [least, most] = distribution.fReach[i];
    // For a reach of 30 to 150, a draw of 0.25 gives 60; the next draw decides between -60 and 60.
    const double reach = least + (most - least) * unit(random);
    spoiling[i] = int32_t(std::lround(unit(random) < 0.5 ? -reach : reach));
  }
  return spoiling;
}

// One entry reads as name, chance and reach, for example "contrast 0.3 20-50".
std::string DescribeDistribution(const SpoilingDistribution& distribution) {
  std::ostringstream text;
  for (size_t k = 0; k < distribution.fReach.size(); ++k)
    text << (k ? ", " : "") << kControlNames[k] << " " << distribution.fChance[k] << " " << distribution.fReach[k][0]
         << "-" << distribution.fReach[k][1];
  return text.str();
}

// That training uses the same distribution is fixed text: it holds as long as the candidates point
// to kCheckDistribution.
std::string DescribeSpoilings() {
  std::ostringstream text;
  text << "spoilings: each control moved with a chance of its own, at least one (drawn evenly when none is), the "
          "others untouched; a moved one by a distance drawn evenly within a range, either way; cross-validation "
          "and held aside: "
       << DescribeDistribution(kCheckDistribution) << "; training: the same; " << kTrainSpoilings
       << " a training photograph, each of a part of it, perhaps mirrored; " << kCheckSpoilings
       << " a measured one, whole; pictures of long side " << kPictureSide;
  return text.str();
}

Variant DrawVariant(std::mt19937& random) {
  std::uniform_real_distribution<double> unit(0, 1);
  Variant variant;
  variant.fMirrored = unit(random) < 0.5;
  // A quarter of the variants keep the whole photograph, though these too may be mirrored, since
  // that was drawn first.
  if (unit(random) < 0.25) return variant;
  variant.fHeight = 0.55 + 0.45 * unit(random);
  variant.fWidth = 0.55 + 0.45 * unit(random);
  // The offset is a share of what the part leaves over: a height of 0.8 and a draw of 0.5 put the
  // top at 0.1.
  variant.fTop = (1 - variant.fHeight) * unit(random);
  variant.fLeft = (1 - variant.fWidth) * unit(random);
  return variant;
}

test::BytePicture Apply(const Variant& variant, const test::BytePicture& base) {
  const auto at = [](uint32_t side, double share) { return uint32_t(std::lround(side * share)); };
  const uint32_t top = at(base.height, variant.fTop), left = at(base.width, variant.fLeft);
  const uint32_t height = std::max(1u, at(base.height, variant.fHeight));
  const uint32_t width = std::max(1u, at(base.width, variant.fWidth));
  test::BytePicture picture(width, height, base.channels);
  // Mirroring happens within the part, not the whole photograph: in a part 200 wide, column 0
  // reads column left + 199.
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x)
      for (uint32_t c = 0; c < base.channels; ++c)
        picture.At(x, y, c) = base.At(left + (variant.fMirrored ? width - 1 - x : x), top + y, c);
  return picture;
}

}  // namespace tone_trainer
