#include "support/sensor_mosaics.h"

#include <algorithm>
#include <vector>

namespace test {

Mosaic SensorMosaic(uint32_t width, uint32_t height, uint32_t maximum) {
  Mosaic mosaic{width, height, std::vector<uint16_t>(size_t{width} * height)};
  for (uint32_t row = 0; row < height; ++row) {
    for (uint32_t column = 0; column < width; ++column) {
      const uint32_t noise = (row * 2654435761u ^ column * 2246822519u) >> 26;
      uint64_t level = uint64_t{maximum} * (row + column) / (width + height) + noise;
      if (column > width / 5 * 4 && row < height / 3) level = maximum;
      if (column < width / 10 && row > height / 5 * 4) level = 0;
      mosaic.fSamples[size_t{row} * width + column] = static_cast<uint16_t>(std::min<uint64_t>(level, maximum));
    }
  }
  return mosaic;
}

Bytes EncodePacked12Blocks(const Mosaic& mosaic) {
  constexpr uint32_t kGroupSamples = 10;
  Bytes packed;
  for (uint32_t row = 0; row < mosaic.fHeight; ++row) {
    const uint32_t groups = (mosaic.fWidth + kGroupSamples - 1) / kGroupSamples;
    for (uint32_t column = 0; column < groups * kGroupSamples; column += 2) {
      const auto at = [&](uint32_t c) { return c < mosaic.fWidth ? uint32_t{mosaic.At(row, c)} : 0u; };
      const uint32_t a = at(column);
      const uint32_t b = at(column + 1);
      packed.insert(packed.end(), {uint8_t(a), uint8_t(a >> 8 | (b & 15) << 4), uint8_t(b >> 4)});
      if (column % kGroupSamples == kGroupSamples - 2) packed.push_back(0);
    }
  }
  return packed;
}

}  // namespace test
