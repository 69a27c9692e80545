/*
 * Turns lines of 16-bit samples into 8-bit channels and lays them out in the caller's image. The
 * constructor picks one kernel from the component count, colour transform and requested colour
 * space. ConvertLine then cuts a line into short runs, lets the kernel fill separate channel
 * arrays on the stack, and interleaves or scatters them into the target. A conversion does not
 * change after construction, so ConvertLine keeps no state between lines.
 */
#include "jpeg/decode/output_conversion.h"

#include <algorithm>

#include "jpeg/common/error.h"
#include "jpeg/common/frame.h"
#include "jpeg/common/vector.h"

namespace ZQJPEG::Impl {
namespace {

using Channel = OutputConversion::Channel;
using Kernel = OutputConversion::Kernel;

constexpr uint8_t kFillByte = 255;
constexpr uint32_t kVectorGroup = 16;

uint8_t ToByte(auto level) { return uint8_t(std::min<decltype(level)>(std::max<decltype(level)>(level, 0), 255)); }

/// Halves round down.
uint8_t LevelShift(int16_t sample) { return ToByte(int16_t((int16_t(sample + 3) >> 3) + 128)); }

/// Chroma within half a level of neutral is neutral, so that greys stay grey.
int16_t Neutralized(int16_t chroma) { return uint16_t(chroma + 4) <= 8 ? int16_t{0} : chroma; }

/// R, G and B as levels with 19 fraction bits.
std::array<int32_t, 3> ExactRGB(const SampleLines& lines, uint32_t i) {
  constexpr int32_t kGreenBias = 768;
  // Samples are eighths of a level, so 16 more bits make 19; adding 1024 is the shift by 128
  // levels. Sample 0 becomes 128 << 19. With samples between kLowestSample and kHighestSample, the
  // sums below stay within 32 bits.
  const int32_t y = (lines[0][i] + 1024) * 65536;
  const int32_t cb = Neutralized(lines[1][i]);
  const int32_t cr = Neutralized(lines[2][i]);
  // The factors have 16 fraction bits: 91881 is 1.402 and 116130 is 1.772.
  return {y + cr * 91881, y - cr * 46802 - cb * 22554 - kGreenBias, y + cb * 116130};
}

// Adding one less than half a level makes exact halves round down: 1 << 18 gives 0, and one more
// gives 1.
uint8_t RoundExact(int32_t level) { return ToByte((level + (1 << 18) - 1) >> 19); }

// Indices count from the start of the run in both lines and channels, so the vector kernel can use
// this for its tail.
void ConvertExactRun(const SampleLines& lines, uint32_t first, uint32_t end, Channel* channels) {
  for (uint32_t i = first; i < end; ++i) {
    const auto rgb = ExactRGB(lines, i);
    for (size_t k = 0; k < 3; ++k) channels[k][i] = RoundExact(rgb[k]);
  }
}

// Without __restrict a uint8_t store might change `line`, which would hinder vectorising. In
// LevelShift, sample 4 is half a level and gives 128, while 5 gives 129.
void ShiftLine(const int16_t* __restrict line, uint32_t count, uint8_t* __restrict channel) {
  for (uint32_t i = 0; i < count; ++i) channel[i] = LevelShift(line[i]);
}

// Also serves as the RGB kernel when three components are stored without a transform.
template <uint32_t kComponents>
void ConvertNative(const SampleLines& lines, uint32_t count, Channel* channels) {
  for (uint32_t k = 0; k < kComponents; ++k) ShiftLine(lines[k], count, channels[k].data());
}

void ConvertGreyToRGB(const SampleLines& lines, uint32_t count, Channel* channels) {
  ShiftLine(lines[0], count, channels[0].data());
  channels[1] = channels[2] = channels[0];
}

void ConvertYCbCrToRGB(const SampleLines& lines, uint32_t count, Channel* channels) {
  ConvertExactRun(lines, 0, count, channels);
}

/// Whole groups of pixels in 16 bits with 6 fraction bits; at most one level from the exact form. The lanes are
/// spelled out because GCC 12 vectorises the plain loop with unsigned products.
void ConvertYCbCrToRGBVector(const SampleLines& lines, uint32_t count, Channel* channels) {
  const auto loadChroma = [](const int16_t* samples) {
    // The mask clears chroma from -4 to 4, as Neutralized does; times 8 turns eighths into 64ths
    // of a level.
    const auto chroma = Load<SignedWords>(samples);
    return Words(chroma & (chroma > 4 || chroma < -4)) * 8;
  };
  // Levels below 1 become 0: 63 would otherwise round to 1. Halves round up here, so 96 gives 2
  // where the exact form gives 1. Values above 255 are left to the saturating store.
  const auto round = [](Words level) { return Sar(level + 32, 6) & Words(SignedWords(level) >= 64); };

  const auto [luma, blue, red, unused] = lines;
  const uint32_t grouped = count - count % kVectorGroup;
  for (uint32_t i = 0; i < grouped; i += 8) {
    const Words y = Load<Words>(luma + i) * 8 + 8192;
    const Words cb = loadChroma(blue + i);
    const Words cr = loadChroma(red + i);
    // Factors of a half or more do not fit a signed 16-bit multiplier, so whole parts are added
    // separately: 1 + 26345 / 65536 is 1.402, -1 + 18734 / 65536 is -0.714, and 2 - 14942 / 65536
    // is 1.772.
    StoreSaturatedBytes(&channels[0][i], round(y + cr + MulHigh(cr, 26345)));
    StoreSaturatedBytes(&channels[1][i], round(y - cr + MulHigh(cr, 18734) - MulHigh(cb, 22554)));
    StoreSaturatedBytes(&channels[2][i], round(y + cb + cb - MulHigh(cb, 14942)));
  }
  // The rest of the run takes the exact form: of 500 pixels, 496 go through the lanes and 4 come
  // here.
  ConvertExactRun(lines, grouped, count, channels);
}

// A sample of 255 acts as no ink: colour 200 with black 100 gives 200 * 100 / 255 = 78.
void ConvertCMYKToRGB(const SampleLines& lines, uint32_t count, Channel* channels) {
  for (uint32_t i = 0; i < count; ++i) {
    for (size_t k = 0; k < 3; ++k) channels[k][i] = uint8_t(LevelShift(lines[k][i]) * LevelShift(lines[3][i]) / 255);
  }
}

void ConvertYCCKToRGB(const SampleLines& lines, uint32_t count, Channel* channels) {
  constexpr int32_t kOneLevel = 1 << 19;
  for (uint32_t i = 0; i < count; ++i) {
    const auto inks = ExactRGB(lines, i);
    for (size_t k = 0; k < 3; ++k) {
      // Values near the ends snap to them, so 254.2 levels count as 255 and give 0 below, whatever
      // the black sample is.
      const int32_t ink = inks[k] < kOneLevel ? 0 : inks[k] > 254 * kOneLevel ? 255 : RoundExact(inks[k]);
      channels[k][i] = uint8_t((255 - ink) * LevelShift(lines[3][i]) / 255);
    }
  }
}

// The three colours go through RGB and are inverted in place; the black line is only
// level-shifted. Taking the kernel as a template argument makes it a direct call.
template <Kernel kToRGB>
void ConvertYCCKToCMYK(const SampleLines& lines, uint32_t count, Channel* channels) {
  kToRGB(lines, count, channels);
  for (size_t k = 0; k < 3; ++k) {
    for (uint32_t i = 0; i < count; ++i) channels[k][i] = uint8_t(255 - channels[k][i]);
  }
  ShiftLine(lines[3], count, channels[3].data());
}

template <uint32_t kChannels>
void Interleave(const Channel* __restrict channels, uint32_t count, uint8_t* __restrict pixels) {
  for (size_t i = 0; i < count; ++i) {
    for (size_t k = 0; k < kChannels; ++k) pixels[i * kChannels + k] = channels[k][i];
  }
}

// Bytes between the steps are left as they were, since they may belong to other channels.
void Scatter(const Channel& channel, uint32_t count, uint8_t* target, ptrdiff_t step) {
  if (step == 1) {
    std::copy_n(channel.data(), count, target);
  } else {
    for (uint32_t i = 0; i < count; ++i) target[i * step] = channel[i];
  }
}

// The count must be 1 to 4, as it indexes the array directly.
Kernel* NativeKernel(uint32_t componentCount) {
  constexpr std::array kKernels = {ConvertNative<1>, ConvertNative<2>, ConvertNative<3>, ConvertNative<4>};
  return kKernels[componentCount - 1];
}

// One component ignores the transform, and two have no RGB form, so they end in the error.
Kernel* RGBKernel(uint32_t componentCount, bool isTransformed, bool useVector) {
  switch (componentCount) {
    case 1: return ConvertGreyToRGB;
    case 3:
      if (!isTransformed) return ConvertNative<3>;
      return useVector ? Widest<ConvertYCbCrToRGBVector>::Run : ConvertYCbCrToRGB;
    case 4: return isTransformed ? ConvertYCCKToRGB : ConvertCMYKToRGB;
    default: ThrowError(eZQJPEGErrorInvalidArgument);
  }
}

}  // namespace

int32_t OutputConversion::DefaultColorSpace(uint32_t componentCount) {
  constexpr std::array kSpaces = {eZQJPEGColorSpaceGrey, eZQJPEGColorSpaceNative, eZQJPEGColorSpaceRGB,
                                  eZQJPEGColorSpaceCMYK};
  return kSpaces[componentCount - 1];
}

OutputConversion::OutputConversion(uint32_t componentCount, ColorTransform transform, int32_t colorSpace,
                                   bool useVector)
    : fKernel(NativeKernel(componentCount)), fChannelCount(componentCount) {
  const bool isTransformed = transform != ColorTransform::kNone;
  switch (colorSpace == eZQJPEGColorSpaceDefault ? DefaultColorSpace(componentCount) : colorSpace) {
    case eZQJPEGColorSpaceNative: break;
    case eZQJPEGColorSpaceGrey: Require(componentCount == 1, eZQJPEGErrorInvalidArgument); break;
    case eZQJPEGColorSpaceCopy3: Require(componentCount == 3, eZQJPEGErrorInvalidArgument); break;
    // Must be set before falling through, since the RGB case reads it for the channel count.
    case eZQJPEGColorSpaceFillRGB: fHasFill = true; [[fallthrough]];
    case eZQJPEGColorSpaceRGB:
      fKernel = RGBKernel(componentCount, isTransformed, useVector);
      fChannelCount = fHasFill ? 4 : 3;
      break;
    case eZQJPEGColorSpaceCMYK:
      Require(componentCount == 4, eZQJPEGErrorInvalidArgument);
      if (!isTransformed) break;
      fKernel = useVector ? ConvertYCCKToCMYK<ConvertYCbCrToRGBVector> : ConvertYCCKToCMYK<ConvertYCbCrToRGB>;
      break;
    default: ThrowError(eZQJPEGErrorInvalidArgument);
  }
}

void OutputConversion::ConvertLine(const SampleLines& lines, uint32_t width, const ZQJPEGImageContent& target) const {
  alignas(32) Channel channels[kMaxComponents];
  // Filling once is enough for the whole line: the kernel is handed the channels from 1 on, so
  // runs do not overwrite channel 0.
  if (fHasFill) channels[0].fill(kFillByte);
  const bool isPacked = IsPacked(target, fChannelCount);

  // A width of 1300 gives runs of 512, 512 and 276.
  for (uint32_t first = 0; first < width; first += kRunLength) {
    const uint32_t count = std::min(width - first, kRunLength);
    SampleLines run;
    // Lines of absent components are null and must stay so, as adding an offset to null is
    // undefined.
    std::ranges::transform(lines, run.begin(), [&](const int16_t* line) { return line ? line + first : nullptr; });
    fKernel(run, count, &channels[fHasFill ? 1 : 0]);

    const ptrdiff_t offset = ptrdiff_t{target.columnStep} * first;
    // Packed pixels of three or four channels are written together through planes[0]; other
    // layouts go channel by channel.
    if (isPacked && fChannelCount >= 3) {
      (fChannelCount == 3 ? Widest<Interleave<3>>::Run : Interleave<4>)(channels, count, target.planes[0] + offset);
    } else {
      for (uint32_t k = 0; k < fChannelCount; ++k) {
        Scatter(channels[k], count, target.planes[k] + offset, target.columnStep);
      }
    }
  }
}

}  // namespace ZQJPEG::Impl
