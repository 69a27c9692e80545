// A small gray picture of the input's bytes, analysed for its perspective. Whatever the pixels, every loop of the
// solver must end and the result must be seven transforms.

#include <cstdint>
#include <cstdlib>

#include "geometry/perspective/analysis.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int32_t width = 8 + data[0] % 120, height = 8 + data[1] % 120;
  trla::GrayImage image{width, height, std::vector<float>(size_t(width) * height, 0)};
  for (size_t i = 0; i < image.pixels.size() && i + 2 < size; ++i) image.pixels[i] = data[i + 2] / 255.0f;
  zv_truline_params part;
  zv_truline_knowledge known;
  known.fAspect = double(width) / height;
  // One thread, as the other targets have: threads that bump the same coverage counters slow each other down.
  SolveTruline(image, known, part, nullptr, 1);
  if (part.fTransforms.size() != kTrulineModeCount) std::abort();
  return 0;
}
