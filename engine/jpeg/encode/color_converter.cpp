#include "jpeg/encode/color_converter.h"

#include <algorithm>

#include "jpeg/common/vector.h"

namespace ZQJPEG::Impl {
namespace {

/// Pixels converted at a time; a whole number of MCUs of either layout.
constexpr uint32_t kRunLength = 256;

/// A run of pixels of one line, channel by channel.
using Run = std::array<std::array<uint8_t, kRunLength>, kMaxComponents>;

/// Samples go to the transform centred on 0 and scaled by 16, which leaves room for the colour terms' fractions.
constexpr int32_t kSampleCentre = 128;
constexpr int32_t kSampleScale = 16;

/// kSampleScale times a JFIF coefficient times a sample, rounded. 20 fraction bits make that exact for all 256
/// samples.
template <int kTenThousandths>
int32_t Term(uint8_t sample) {
  constexpr auto kFactor = uint32_t(kTenThousandths * double(kSampleScale) / 10000 * (1 << 20) + 0.5);
  return int32_t((sample * kFactor + (1 << 19)) >> 20);
}

template <uint32_t kChannels>
void Deinterleave(const uint8_t* __restrict pixels, uint32_t count, Run& __restrict run) {
  for (size_t i = 0; i < count; ++i) {
    for (size_t k = 0; k < kChannels; ++k) run[k][i] = pixels[i * kChannels + k];
  }
}

/// One MCU row's conversion.
struct BandConversion {
  const Frame& frame;
  int32_t colorSpace;
  const ZQJPEGImageContent& content;
  uint32_t mcuRow;
  BlockStore& store;

  void Gather(uint32_t line, uint32_t firstColumn, uint32_t count, Run& run) const {
    const uint32_t lastLine = frame.height - 1 - mcuRow * frame.McuHeight();
    const ptrdiff_t step = content.columnStep;
    const ptrdiff_t offset = ptrdiff_t{content.rowStep} * std::min(line, lastLine) + step * firstColumn;
    const uint32_t inside = std::min(count, frame.width - firstColumn);
    const bool isPackedRGB = frame.componentCount == 3 && IsPacked(content, 3);
    if (isPackedRGB) Deinterleave<3>(content.planes[0] + offset, inside, run);
    for (uint32_t k = 0; k < frame.componentCount; ++k) {
      const uint8_t* samples = content.planes[k] + offset;
      if (step == 1) {
        std::copy_n(samples, inside, run[k].begin());
      } else if (!isPackedRGB) {
        for (uint32_t i = 0; i < inside; ++i) run[k][i] = samples[i * step];
      }
      std::fill(run[k].begin() + inside, run[k].begin() + count, run[k][inside - 1]);
    }
  }

  void Halve(const Run& upper, const Run& lower, uint32_t count, Run& __restrict halved) const {
    const int rounding = colorSpace == eZQJPEGColorSpaceCMYK ? 0 : 2;
    for (uint32_t k = 0; k < std::min(frame.componentCount, 3u); ++k) {
      for (size_t i = 0; i < count / 2; ++i) {
        halved[k][i] =
            uint8_t((upper[k][2 * i] + upper[k][2 * i + 1] + lower[k][2 * i] + lower[k][2 * i + 1] + rounding) >> 2);
      }
    }
  }

  void ConvertComponent(const Run& run, uint32_t count, uint32_t component, int16_t* __restrict samples) const {
    const uint8_t inversion = colorSpace == eZQJPEGColorSpaceCMYK ? 255 : 0;
    const auto fromRGB = [&](auto formula) {
      for (uint32_t i = 0; i < count; ++i) {
        samples[i] = int16_t(formula(run[0][i] ^ inversion, run[1][i] ^ inversion, run[2][i] ^ inversion));
      }
    };
    if (component == 3 || (colorSpace != eZQJPEGColorSpaceRGB && colorSpace != eZQJPEGColorSpaceCMYK)) {
      for (uint32_t i = 0; i < count; ++i) samples[i] = int16_t((run[component][i] - kSampleCentre) * kSampleScale);
    } else if (component == 0) {
      fromRGB([](uint8_t r, uint8_t g, uint8_t b) {
        return Term<2990>(r) + Term<5870>(g) + Term<1140>(b) - kSampleCentre * kSampleScale;
      });
    } else if (component == 1) {
      fromRGB([](uint8_t r, uint8_t g, uint8_t b) { return kSampleScale / 2 * b - Term<1687>(r) - Term<3313>(g); });
    } else {
      fromRGB([](uint8_t r, uint8_t g, uint8_t b) { return kSampleScale / 2 * r - Term<4187>(g) - Term<813>(b); });
    }
  }

  /// Writes one line, counted within the MCU row, of a component's blocks.
  void PutLine(const Run& run, uint32_t count, uint32_t component, uint32_t line, uint32_t firstMcu) const {
    alignas(32) int16_t samples[kRunLength];
    ConvertComponent(run, count, component, samples);
    const Component& layout = frame.components[component];
    Block* block = store.Row(component, mcuRow * layout.v + line / kBlockSide) + firstMcu * layout.h;
    for (uint32_t i = 0; i < count; i += kBlockSide, ++block) {
      Store(&(*block)[line % kBlockSide * kBlockSide], Load<Words>(samples + i));
    }
  }

  void ConvertMcus(McuRange columns) const {
    const uint32_t mcuWidth = frame.maxH * kBlockSide;
    const uint32_t count = (columns.end - columns.first) * mcuWidth;
    alignas(32) Run runs[2];
    alignas(32) Run halved;
    for (uint32_t line = 0; line < frame.McuHeight(); ++line) {
      Run& run = runs[line % 2];
      Gather(line, columns.first * mcuWidth, count, run);
      const bool endsCell = frame.maxV == 2 && line % 2 == 1;
      if (endsCell) Halve(runs[0], runs[1], count, halved);
      for (uint32_t c = 0; c < frame.componentCount; ++c) {
        if (frame.components[c].v == frame.maxV) {
          PutLine(run, count, c, line, columns.first);
        } else if (endsCell) {
          PutLine(halved, count / 2, c, line / 2, columns.first);
        }
      }
    }
  }
};

void Convert(const BandConversion& band, McuRange columns) {
  const uint32_t mcusPerRun = kRunLength / (band.frame.maxH * kBlockSide);
  for (uint32_t first = columns.first; first < columns.end; first += mcusPerRun) {
    band.ConvertMcus({first, std::min(first + mcusPerRun, columns.end)});
  }
}

}  // namespace

void ColorConverter::ConvertBand(const ZQJPEGImageContent& content, uint32_t mcuRow, McuRange columns,
                                 BlockStore& store) const {
  Widest<Convert>::Run({fFrame, fColorSpace, content, mcuRow, store}, columns);
}

}  // namespace ZQJPEG::Impl
