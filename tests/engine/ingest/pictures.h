#pragma once

#include <memory>
#include <span>

#include "negative/engine_negative.h"
#include "support/byte_picture.h"

namespace test {

std::unique_ptr<zv_negative> Open(std::span<const uint8_t> file);

/// The full image of a finished picture as 8-bit sRGB, or grey, over white; worked out without the render.
BytePicture ToSRGB(const zv_negative& negative);

/// Amounts of four inks on the default press, in sRGB, according to Little CMS.
BytePicture JudgePrint(const BytePicture& inks);

/// 256 for different shapes.
int LargestDifference(const BytePicture& a, const BytePicture& b);

/// With a segment inserted after the start of the image.
Bytes WithSegment(Bytes jpeg, uint8_t marker, std::string_view signature, std::span<const uint8_t> payload);

}  // namespace test
