#pragma once

// Spoilings of a photograph by known tone settings, and the parts of a training photograph that are spoiled.

#include <random>
#include <string>

#include "plan.h"
#include "support/byte_picture.h"

namespace tone_trainer {

using Spoiling = std::array<int32_t, 8>;

/// The settings that spoil one picture, each control's value by the distribution.
Spoiling DrawSpoiling(const SpoilingDistribution& distribution, std::mt19937& random);

/// For the report: the distribution, and every spoiling that the trainer draws.
std::string DescribeDistribution(const SpoilingDistribution& distribution);

std::string DescribeSpoilings();

/// A training photograph seen anew: part of it, perhaps mirrored. The analysis renders fit any part to the same
/// square, so a smaller part is also a picture at a larger scale.
struct Variant {
  bool fMirrored = false;
  double fTop = 0, fLeft = 0, fHeight = 1, fWidth = 1;
};

Variant DrawVariant(std::mt19937& random);

/// The part of the photograph that the variant takes.
test::BytePicture Apply(const Variant& variant, const test::BytePicture& base);

}  // namespace tone_trainer
