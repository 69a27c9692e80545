#include "jpeg/encode/color_converter.h"

#include <algorithm>

#include "jpeg/common/vector.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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
  ColorConverter::Pass pass;

  bool IsRGBBand() const { return colorSpace == eZQJPEGColorSpaceRGB && pass == ColorConverter::Pass::kBand; }

  /// Whether the columns right of the picture repeat its last block, or its last column alone. They differ only where
  /// the picture's last block is the left one of an MCU two blocks wide.
  bool RepeatsLastBlock() const { return !IsRGBBand() && frame.componentCount >= 3; }

  /// Fills the end of a run of `count` pixels of which the first `inside` lie in the picture, from the pixel
  /// `firstColumn` on.
  void FillBeyond(uint32_t firstColumn, uint32_t inside, uint32_t count, Run& run) const {
    for (uint32_t k = 0; k < frame.componentCount; ++k) {
      if (!RepeatsLastBlock()) {
        std::fill(run[k].begin() + inside, run[k].begin() + count, run[k][inside - 1]);
        continue;
      }
      const uint32_t lastBlock = (frame.width - 1) / kBlockSide * kBlockSide;
      const uint32_t lastBlockWidth = frame.width - lastBlock;
      for (uint32_t i = inside; i < count; ++i) {
        run[k][i] = run[k][lastBlock + std::min((firstColumn + i) % kBlockSide, lastBlockWidth - 1) - firstColumn];
      }
    }
  }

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
    }
    FillBeyond(firstColumn, inside, count, run);
  }

  void Halve(const Run& upper, const Run& lower, uint32_t count, Run& __restrict halved) const {
    const bool truncates = colorSpace == eZQJPEGColorSpaceCMYK ||
                           (colorSpace == eZQJPEGColorSpaceRGB && pass == ColorConverter::Pass::kSampled);
    const int rounding = truncates ? 0 : 2;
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

#if defined(__x86_64__)
// The AVX2 routines, which run only where the processor has AVX2.
namespace wide {

/// Term in 16-bit lanes: the whole multiple of the sample, and a fraction of 16 bits whose product rounds as its upper
/// half and the top bit of its lower half. The fraction is chosen so that every sample gives what Term gives.
template <int kTenThousandths>
struct WideTerm {
  static constexpr auto kFactor = uint32_t(kTenThousandths * double(kSampleScale) / 10000 * (1 << 20) + 0.5);
  static constexpr uint16_t kWhole = kFactor >> 20;

  static constexpr uint32_t Of(uint32_t sample, uint32_t fraction) {
    const uint32_t product = sample * fraction;
    return kWhole * sample + (product >> 16) + ((product & 0xFFFF) >> 15);
  }

  static constexpr uint16_t kFraction = [] {
    const uint32_t nearest = ((kFactor & ((1 << 20) - 1)) + 8) >> 4;
    for (const uint32_t fraction : {nearest, nearest - 1, nearest + 1, nearest - 2, nearest + 2}) {
      bool matches = fraction < (1 << 16);
      for (uint32_t sample = 0; sample < 256; ++sample) {
        matches = matches && Of(sample, fraction) == uint32_t((sample * kFactor + (1 << 19)) >> 20);
      }
      if (matches) return uint16_t(fraction);
    }
    return uint16_t{0};
  }();
  static_assert(kFraction != 0);

  [[gnu::target("avx2")]] static __m256i For(__m256i samples) {
    const __m256i fraction = _mm256_set1_epi16(int16_t(kFraction));
    const __m256i rounded = _mm256_add_epi16(_mm256_mulhi_epu16(samples, fraction),
                                             _mm256_srli_epi16(_mm256_mullo_epi16(samples, fraction), 15));
    return _mm256_add_epi16(_mm256_mullo_epi16(samples, _mm256_set1_epi16(kWhole)), rounded);
  }
};

/// Channel k of sixteen packed RGB pixels, from their three sixteen bytes, widened to 16 bits.
template <int kChannel>
[[gnu::target("avx2")]] __m256i WideChannel(__m128i first, __m128i second, __m128i third) {
  constexpr auto kMasks = [] {
    std::array<std::array<int8_t, 16>, 3> masks{};
    for (int part = 0; part < 3; ++part) {
      for (int pixel = 0; pixel < 16; ++pixel) {
        const int at = 3 * pixel + kChannel - 16 * part;
        masks[part][pixel] = int8_t(at >= 0 && at < 16 ? at : 0x80);
      }
    }
    return masks;
  }();
  const __m128i picked = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(first, Load<__m128i>(&kMasks[0])),
                                                   _mm_shuffle_epi8(second, Load<__m128i>(&kMasks[1]))),
                                      _mm_shuffle_epi8(third, Load<__m128i>(&kMasks[2])));
  return _mm256_cvtepu8_epi16(picked);
}

/// Sixteen pixels as three channels of 16-bit lanes, and their YCbCr.
struct WidePixels {
  __m256i r, g, b;

  [[gnu::target("avx2")]] static WidePixels Of(const uint8_t* packed) {
    const auto first = Load<__m128i>(packed), second = Load<__m128i>(packed + 16), third = Load<__m128i>(packed + 32);
    return {WideChannel<0>(first, second, third), WideChannel<1>(first, second, third),
            WideChannel<2>(first, second, third)};
  }

  [[gnu::target("avx2")]] __m256i Luminance() const {
    const __m256i sum =
        _mm256_add_epi16(_mm256_add_epi16(WideTerm<2990>::For(r), WideTerm<5870>::For(g)), WideTerm<1140>::For(b));
    return _mm256_sub_epi16(sum, _mm256_set1_epi16(kSampleCentre * kSampleScale));
  }
  // kSampleScale / 2 times the chrominance's own channel is a shift by 3.
  [[gnu::target("avx2")]] __m256i BlueDifference() const {
    static_assert(kSampleScale / 2 == 1 << 3);
    return _mm256_sub_epi16(_mm256_sub_epi16(_mm256_slli_epi16(b, 3), WideTerm<1687>::For(r)), WideTerm<3313>::For(g));
  }
  [[gnu::target("avx2")]] __m256i RedDifference() const {
    return _mm256_sub_epi16(_mm256_sub_epi16(_mm256_slli_epi16(r, 3), WideTerm<4187>::For(g)), WideTerm<813>::For(b));
  }
};

/// How far ahead of the pixels being converted a line is fetched, in bytes.
constexpr ptrdiff_t kPrefetchDistance = 1024;

/// Packed RGB at full resolution throughout, the form of most saves: two MCUs of a line at a time go straight from
/// the caller's bytes to the lines of their blocks, in lanes of 16 bits. Gives the MCUs that it has filled, which lie
/// wholly inside the picture.
[[gnu::target("avx2"), gnu::flatten]] McuRange ConvertPackedRGB(const BandConversion& band, McuRange columns) {
  const Frame& frame = band.frame;
  const uint32_t end = columns.first + RoundDownToMultiple(std::min(columns.end, frame.width / kBlockSide) -
                                                               std::min(columns.first, frame.width / kBlockSide),
                                                           2);
  const uint32_t lastLine = frame.height - 1 - band.mcuRow * frame.McuHeight();
  Block* rows[3];
  for (uint32_t c = 0; c < 3; ++c) rows[c] = band.store.Row(c, band.mcuRow);
  for (uint32_t line = 0; line < kBlockSide; ++line) {
    const uint8_t* pixels = band.content.planes[0] + ptrdiff_t{band.content.rowStep} * std::min(line, lastLine);
    for (uint32_t column = columns.first; column < end; column += 2) {
      const uint8_t* at = pixels + 3 * kBlockSide * column;
      // The caller's lines lie far apart, and the stretch of each that a pass reads is too short for the processor
      // to foresee the next one.
      __builtin_prefetch(at + kPrefetchDistance);
      const WidePixels pixels16 = WidePixels::Of(at);
      const __m256i y = pixels16.Luminance(), cb = pixels16.BlueDifference(), cr = pixels16.RedDifference();
      for (const auto& [c, samples] : {std::pair{0, y}, std::pair{1, cb}, std::pair{2, cr}}) {
        Store(&rows[c][column][line * kBlockSide], _mm256_castsi256_si128(samples));
        Store(&rows[c][column + 1][line * kBlockSide], _mm256_extracti128_si256(samples, 1));
      }
    }
  }
  return {columns.first, end};
}

/// The averages of the cells of two by two that two lines of sixteen samples make, as Halve rounds them, in the
/// lower half of the result.
[[gnu::target("avx2")]] __m256i HalvedCells(__m256i upper, __m256i lower) {
  const __m256i pairs = _mm256_madd_epi16(_mm256_add_epi16(upper, lower), _mm256_set1_epi16(1));
  const __m256i cells = _mm256_srli_epi32(_mm256_add_epi32(pairs, _mm256_set1_epi32(2)), 2);
  return _mm256_permute4x64_epi64(_mm256_packs_epi32(cells, cells), 0b1000);
}

/// The same with chrominance halved both ways: an MCU of sixteen by sixteen pixels at a time, two lines at once, whose
/// RGB is averaged in cells of two by two as Halve does before its chrominance is converted.
[[gnu::target("avx2"), gnu::flatten]] McuRange ConvertPackedRGBHalved(const BandConversion& band, McuRange columns) {
  const Frame& frame = band.frame;
  constexpr uint32_t kMcuSide = 2 * kBlockSide;
  const uint32_t end = std::max(columns.first, std::min(columns.end, frame.width / kMcuSide));
  const uint32_t lastLine = frame.height - 1 - band.mcuRow * frame.McuHeight();
  for (uint32_t cellLine = 0; cellLine < kBlockSide; ++cellLine) {
    const uint32_t upperLine = 2 * cellLine, lowerLine = upperLine + 1;
    const uint8_t* upperPixels =
        band.content.planes[0] + ptrdiff_t{band.content.rowStep} * std::min(upperLine, lastLine);
    const uint8_t* lowerPixels =
        band.content.planes[0] + ptrdiff_t{band.content.rowStep} * std::min(lowerLine, lastLine);
    for (uint32_t column = columns.first; column < end; ++column) {
      const uint8_t* upperAt = upperPixels + 3 * kMcuSide * column;
      const uint8_t* lowerAt = lowerPixels + 3 * kMcuSide * column;
      __builtin_prefetch(upperAt + kPrefetchDistance);
      __builtin_prefetch(lowerAt + kPrefetchDistance);
      const WidePixels upper = WidePixels::Of(upperAt), lower = WidePixels::Of(lowerAt);
      for (const auto& [line, pixels] : {std::pair{upperLine, upper}, std::pair{lowerLine, lower}}) {
        Block* blocks = band.store.Row(0, band.mcuRow * 2 + line / kBlockSide) + 2 * column;
        const __m256i y = pixels.Luminance();
        Store(&blocks[0][line % kBlockSide * kBlockSide], _mm256_castsi256_si128(y));
        Store(&blocks[1][line % kBlockSide * kBlockSide], _mm256_extracti128_si256(y, 1));
      }
      const WidePixels cell = {HalvedCells(upper.r, lower.r), HalvedCells(upper.g, lower.g),
                               HalvedCells(upper.b, lower.b)};
      Store(&band.store.Row(1, band.mcuRow)[column][cellLine * kBlockSide],
            _mm256_castsi256_si128(cell.BlueDifference()));
      Store(&band.store.Row(2, band.mcuRow)[column][cellLine * kBlockSide],
            _mm256_castsi256_si128(cell.RedDifference()));
    }
  }
  return {columns.first, end};
}

}  // namespace wide
#endif

}  // namespace

void ColorConverter::ConvertBand(const ZQJPEGImageContent& content, uint32_t mcuRow, McuRange columns,
                                 BlockStore& store, Pass pass) const {
  const BandConversion band{fFrame, fColorSpace, content, mcuRow, store, pass};
#if defined(__x86_64__)
  // The frame has one of the two layouts that the class allows. The wide forms round halved chrominance up.
  const bool isPackedRGB = band.IsRGBBand() && fFrame.componentCount == 3 && IsPacked(content, 3);
  if (isPackedRGB && CanRunWide()) {
    columns.first =
        (fFrame.maxV == 1 ? wide::ConvertPackedRGB(band, columns) : wide::ConvertPackedRGBHalved(band, columns)).end;
  }
#endif
  if (columns.first < columns.end) Widest<Convert>::Run(band, columns);
}

}  // namespace ZQJPEG::Impl
