/*
 * Runs LibRaw over a file held in memory and hands back either its sensor samples as stored or the
 * colour of each site, so that tests can set the engine's own reading beside them. Both functions
 * tell of a refusal by an empty result, not by an exception.
 */
#include "raw_judge.h"

#include <libraw/libraw.h>

#include <algorithm>
#include <memory>

namespace test {

JudgedRaw LibRawSamples(std::span<const uint8_t> file) {
  auto raw = std::make_unique<LibRaw>();
  JudgedRaw judged;
  if (raw->open_buffer(const_cast<uint8_t*>(file.data()), file.size()) != LIBRAW_SUCCESS) return judged;
  // LibRaw leaves raw_image null for data that is not one sample a site, which counts as a refusal
  // here.
  if (raw->unpack() != LIBRAW_SUCCESS || raw->imgdata.rawdata.raw_image == nullptr) return judged;
  const auto& sizes = raw->imgdata.sizes;
  judged.fWidth = sizes.raw_width;
  judged.fHeight = sizes.raw_height;
  std::copy_n(raw->imgdata.color.cam_mul, judged.fCameraMultipliers.size(), judged.fCameraMultipliers.begin());
  // The pitch is in bytes and may exceed the width, so rows are stepped by the pitch and copied by
  // the width.
  const uint32_t pitch = sizes.raw_pitch / sizeof(uint16_t);
  for (uint32_t row = 0; row < judged.fHeight; ++row) {
    const uint16_t* samples = raw->imgdata.rawdata.raw_image + size_t{row} * pitch;
    judged.fSamples.insert(judged.fSamples.end(), samples, samples + judged.fWidth);
  }
  return judged;
}

std::vector<uint8_t> LibRawColours(std::span<const uint8_t> file, uint32_t top, uint32_t left, uint32_t rows,
                                   uint32_t columns) {
  auto raw = std::make_unique<LibRaw>();
  std::vector<uint8_t> colours;
  if (raw->open_buffer(const_cast<uint8_t*>(file.data()), file.size()) != LIBRAW_SUCCESS) return colours;
  // LibRaw counts its sites from the corner of the part of the sensor that it shows.
  const auto& sizes = raw->imgdata.sizes;
  for (uint32_t row = top; row < top + rows; ++row) {
    for (uint32_t col = left; col < left + columns; ++col) {
      // Its fourth colour is the second green.
      const int colour = raw->COLOR(int(row) - sizes.top_margin, int(col) - sizes.left_margin);
      colours.push_back(uint8_t(colour == 3 ? 1 : colour));
    }
  }
  return colours;
}

}  // namespace test
