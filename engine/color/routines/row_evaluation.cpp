/*
 * Evaluates pixels in blocks of at most 256: a block is decoded into a row buffer of floats, taken
 * through the steps in place, and encoded into the destination. Decoding and encoding both derive
 * their scale, inversion and limits from a Coding; packed 8-bit sources use lookup tables instead.
 * Packed pixels are staged slot by slot on the stack so that the conversion loops see adjacent
 * samples, while planes are converted straight from memory. RunProgram may shrink a block to one
 * pixel for each run, and has to undo this before encoding because the destination needs its full
 * count.
 */
#include "color/routines/row_evaluation.h"

#include <algorithm>
#include <cstring>

#include "color/core/colorimetry.h"
#include "color/core/result.h"
#include "color/routines/flush_to_zero.h"
#include "color/routines/routine_table.h"
#include "color/routines/samples.h"
#include "foundation/core/scalar.h"

namespace {

constexpr uint32_t kPixels = HuxRowBuffer::kPixels;

/// How the samples of one channel stand for the values in a row buffer.
struct Coding {
  /// The sample that stands for 1.
  float fOne = 1;
  // When set, samples count down from `fOne`: a sample of 0 stands for 1, and `fOne` for 0.
  bool fInverted = false;
  bool fOverRange = false;
};

Coding CodingOf(const HuxLayoutInfo& layout, uint32_t channel, bool overRange) {
  switch (layout.fLayout) {
    using enum HuxLayout;
    case kGrayFloat:
    case kRGBFloat: return {.fOverRange = overRange};
    case kXYZFloat: return {.fOne = kConnectionXYZRange, .fOverRange = overRange};
    case kCMYK16: return {.fOne = kHuxOne16, .fInverted = true};
    // A byte of 128 widened by 257 is 32896, and 32896 / 65792 is exactly 0.5, so neutral a and b
    // decode to the middle of their range. Lightness has no such offset and reaches 1 at 65535.
    case kLabRecord: return {.fOne = channel == 0 ? UINT16_MAX : 257 * 256.0f};
    case kXYZ16:
    case kGrayRecord:
    case kRGBRecord:
    case kThreeRecord:
    case kFourRecord: return {.fOne = UINT16_MAX};
    default: break;
  }
  // What is left must be a 16-bit layout that is its own base; anything else raises instead of
  // being read at a wrong scale.
  HuxRequire(layout.fDepth == HuxDepth::k16 && layout.fBase == layout.fLayout, HuxResult::kUnsupportedLayout);
  return {.fOne = kHuxOne16};
}

/// CMYK planes that are "inverted" hold amounts of ink, as the row buffer does.
Coding CodingOf(const HuxBufferDesc& buffer, uint32_t plane, bool overRange) {
  if (buffer.fSampleBytes == sizeof(float)) return {.fOverRange = overRange};
  // The comparison acts as an exclusive or: a CMYK plane flagged inverted is read as it stands and
  // an unflagged one is flipped, while for grey and RGB the flag itself flips. The scale of 65535
  // relies on the full-range flag that HuxCanEvaluatePlanes demands.
  return {.fOne = UINT16_MAX, .fInverted = buffer.fPlaneEntry[plane].fInverted != (buffer.fSpace == HuxSpace::kCMYK)};
}

template <class In, class Out, class Map>
void MapSamples(const In* __restrict src, Out* __restrict dst, uint32_t count, Map map) {
  for (size_t i = 0; i < count; ++i) dst[i] = map(src[i]);
}

void Decode(const uint16_t* src, float* dst, uint32_t count, Coding coding) {
  const float one = coding.fOne, scale = 1 / one;
  // Samples above `fOne` are held to it, so with 32768 for 1 a sample of 40000 decodes to 1, and
  // the inverted form can't go below 0.
  const auto pinned = [one](uint16_t sample) { return std::min(static_cast<float>(sample), one); };
  if (coding.fInverted)
    return MapSamples(src, dst, count, [=](uint16_t sample) { return (one - pinned(sample)) * scale; });
  MapSamples(src, dst, count, [=](uint16_t sample) { return pinned(sample) * scale; });
}

void Decode(const float* src, float* dst, uint32_t count, Coding coding) {
  const float scale = 1 / coding.fOne;
  if (coding.fOverRange) return MapSamples(src, dst, count, [=](float sample) { return sample * scale; });
  MapSamples(src, dst, count, [=](float sample) { return Clamp01(sample * scale); });
}

void Encode(const float* src, uint16_t* dst, uint32_t count, Coding coding) {
  // For a and b `fOne` is 65792, more than 16 bits hold, so the top is 65535 there. Adding 0.5
  // before truncation rounds to nearest: with 32768 for 1, 0.25 becomes 8192, or 24576 inverted.
  const float one = coding.fOne, top = std::min<float>(one, UINT16_MAX);
  const auto level = [=](float x) { return static_cast<int32_t>(Clamp(x * one, 0, top) + 0.5f); };
  const auto full = static_cast<int32_t>(top);
  if (coding.fInverted)
    return MapSamples(src, dst, count, [=](float x) { return static_cast<uint16_t>(full - level(x)); });
  MapSamples(src, dst, count, [=](float x) { return static_cast<uint16_t>(level(x)); });
}

// Floats are scaled without clamping or inversion, so results outside 0 to 1 survive.
void Encode(const float* src, float* dst, uint32_t count, Coding coding) {
  MapSamples(src, dst, count, [one = coding.fOne](float x) { return x * one; });
}

/// The samples of a row of packed pixels, slot by slot.
template <class Sample>
using Slots = Sample[HuxRowBuffer::kChannels][kPixels];

/// Calls `visit(slot, pixel, index of the packed sample)`. The usual four slots get a loop that vectorises.
template <class Visit>
void ForEachPackedSample(uint32_t slots, uint32_t count, Visit visit) {
  // An integral_constant makes the slot count a constant in the inner loop, so the compiler can
  // unroll it; other counts run the same body with a variable.
  const auto loop = [=](auto slotCount) {
    for (size_t i = 0; i < count; ++i) {
      for (size_t slot = 0; slot < slotCount; ++slot) visit(slot, i, i * slotCount + slot);
    }
  };
  if (slots == 1) return loop(std::integral_constant<size_t, 1>());
  if (slots == 4) return loop(std::integral_constant<size_t, 4>());
  loop(size_t{slots});
}

template <class Sample>
void Unpack(const Sample* src, const HuxLayoutInfo& layout, bool overRange, HuxRowBuffer& row, uint32_t count) {
  Slots<Sample> slots;
  ForEachPackedSample(layout.fSlots, count,
                      [&slots, src](size_t slot, size_t i, size_t at) { slots[slot][i] = src[at]; });
  for (uint32_t channel = 0; channel < layout.fChannels; ++channel) {
    Decode(slots[layout.fPadding + channel], row[channel], count, CodingOf(layout, channel, overRange));
  }
}

void UnpackBytes(const uint8_t* src, const HuxLayoutInfo& layout, std::span<const HuxInputTable> tables,
                 HuxRowBuffer& row, uint32_t count) {
  HuxRequire(layout.fChannels <= tables.size(), HuxResult::kUnsupportedLayout);
  const size_t slots = layout.fSlots;
  for (uint32_t channel = 0; channel < layout.fChannels; ++channel) {
    const uint8_t* samples = src + layout.fPadding + channel;
    for (size_t i = 0; i < count; ++i) row[channel][i] = tables[channel][samples[i * slots]];
  }
}

template <class Sample>
void Pack(const HuxRowBuffer& row, uint32_t count, const HuxLayoutInfo& layout, Sample* dst) {
  Slots<Sample> slots;
  for (uint32_t slot = 0; slot < layout.fSlots; ++slot) {
    // The unsigned subtraction wraps for leading padding: slot 0 with one padding slot gives
    // 4294967295, which fails the test below and is filled with 0, as are slots after the last
    // channel.
    const uint32_t channel = slot - layout.fPadding;
    if (channel < layout.fChannels) {
      Encode(row[channel], slots[slot], count, CodingOf(layout, channel, true));
    } else {
      std::fill_n(slots[slot], count, 0);
    }
  }
  ForEachPackedSample(layout.fSlots, count,
                      [&slots, dst](size_t slot, size_t i, size_t at) { dst[at] = slots[slot][i]; });
}

/// Matrices read three channels whatever the source has, and multiply those that it lacks by 0.
void ClearMissingChannels(HuxRowBuffer& row, uint32_t channels, uint32_t count) {
  for (uint32_t channel = channels; channel < 3; ++channel) std::fill_n(row[channel], count, 0.0f);
}

// Compression looks at the input channels and expansion at the output channels, because the steps
// may change how many are in use. Channels cleared beyond the inputs are 0 throughout the block,
// so they need no compaction. When CompressRuns declines, it returns `count`, and the map is not
// used.
void RunProgram(HuxRowBuffer& row, uint32_t count, uint32_t inputs, uint32_t outputs, const HuxStepProgram& program) {
  const HuxRoutineTable& routines = HuxRoutines();
  HuxRunMap map;
  const uint32_t runs = program.fRunLength ? routines.CompressRuns(row, inputs, count, map) : count;
  HuxRunSteps(row, runs, program.fSteps);
  if (runs < count) routines.ExpandRuns(row, outputs, count, map);
}

/// Calls `visit(samples, plane)` with each plane's samples from a pixel on, as floats or as 16-bit integers.
template <class Visit>
void ForEachPlane(const HuxBufferDesc& buffer, uint32_t row, uint32_t col, Visit visit) {
  for (uint32_t plane = 0; plane < buffer.fChannelCount; ++plane) {
    uint8_t* samples = buffer.fPlaneEntry[plane].Sample(row, col);
    if (buffer.fSampleBytes == sizeof(float)) {
      visit(reinterpret_cast<float*>(samples), plane);
    } else {
      visit(reinterpret_cast<uint16_t*>(samples), plane);
    }
  }
}

}  // namespace

void HuxUnpackRow(const void* src, const HuxSourceDescriptor& source, HuxRowBuffer& row, uint32_t count) {
  const HuxLayoutInfo& layout = InfoOfLayout(source.fLayout);
  switch (layout.fDepth) {
    case HuxDepth::k8: UnpackBytes(static_cast<const uint8_t*>(src), layout, source.fTables, row, count); break;
    case HuxDepth::k16: Unpack(static_cast<const uint16_t*>(src), layout, source.fOverRange, row, count); break;
    case HuxDepth::kFloat: Unpack(static_cast<const float*>(src), layout, source.fOverRange, row, count); break;
  }
  ClearMissingChannels(row, layout.fChannels, count);
}

void HuxPackRow(const HuxRowBuffer& row, uint32_t count, HuxLayout layout, void* dst) {
  const HuxLayoutInfo& info = InfoOfLayout(layout);
  if (info.fDepth == HuxDepth::kFloat) return Pack(row, count, info, static_cast<float*>(dst));
  HuxRequire(info.fDepth == HuxDepth::k16, HuxResult::kUnsupportedLayout);
  Pack(row, count, info, static_cast<uint16_t*>(dst));
}

uint32_t HuxCompressRuns(HuxRowBuffer& row, uint32_t channels, uint32_t count, HuxRunMap& map) {
  // Most rows of a photograph are ruled out by their first channel alone.
  const uint32_t mostRuns = count / 2;
  // The first element is 1 and the rest start at 0. A flag set by one channel stays set for the
  // next, so a pixel starts a run when it differs from its neighbour in at least one channel.
  int32_t startsRun[kPixels] = {1};
  for (uint32_t channel = 0; channel < channels; ++channel) {
    uint32_t runs = 1;
    for (size_t i = 1; i < count; ++i) runs += startsRun[i] |= row[channel][i] != row[channel][i - 1];
    // The count can't fall from one channel to the next, so it is pointless to go on. The row has
    // not been changed yet at this point.
    if (runs > mostRuns) return count;
  }

  uint32_t runs = 0;
  // For values a a b b b c the flags are 1 0 1 0 0 1, which gives 3 runs, just within the limit of
  // 6 / 2, and the map 0 0 1 1 1 2.
  for (size_t i = 0; i < count; ++i) {
    runs += startsRun[i];
    map[i] = static_cast<uint8_t>(runs - 1);
  }
  for (uint32_t channel = 0; channel < channels; ++channel) {
    // `map[i]` is never greater than i, so moving forwards doesn't overwrite a pixel that is still
    // to be read.
    for (size_t i = 0; i < count; ++i) row[channel][map[i]] = row[channel][i];
  }
  return runs;
}

void HuxExpandRuns(HuxRowBuffer& row, uint32_t channels, uint32_t count, const HuxRunMap& map) {
  for (uint32_t channel = 0; channel < channels; ++channel) {
    // Runs backwards because `map[i]` is at most i: with the map 0 0 1 1 1 2, going forwards would
    // overwrite place 1 before pixels 2 to 4 had copied it.
    for (size_t i = count; i-- > 0;) row[channel][i] = row[channel][map[i]];
  }
}

void HuxEvaluateRow(const void* src, void* dst, size_t count, const HuxSourceDescriptor& source,
                    const HuxStepProgram& program, HuxLayout dstLayout) {
  const HuxFlushToZeroScope flushToZero;
  const HuxRoutineTable& routines = HuxRoutines();
  const HuxLayoutInfo& from = InfoOfLayout(source.fLayout);
  const HuxLayoutInfo& to = InfoOfLayout(dstLayout);
  HuxRowBuffer row;
  // 600 pixels are taken as 256, 256 and 88. Each block is read completely before it is written,
  // which is what lets source and destination share memory when their pixels are equally wide.
  for (size_t done = 0; done < count; done += kPixels) {
    const auto pixels = static_cast<uint32_t>(std::min<size_t>(count - done, kPixels));
    routines.UnpackRow(static_cast<const uint8_t*>(src) + done * from.Bytes(), source, row, pixels);
    RunProgram(row, pixels, from.fChannels, to.fChannels, program);
    routines.PackRow(row, pixels, dstLayout, static_cast<uint8_t*>(dst) + done * to.Bytes());
  }
}

bool HuxCanEvaluatePlanes(const HuxBufferDesc& buffer) {
  const bool isLight = buffer.fSpace == HuxSpace::kGray || buffer.fSpace == HuxSpace::kRGB;
  const bool isFloat = isLight && buffer.fSampleBytes == sizeof(float) && buffer.fFlags == 0;
  const bool is16 = (isLight || buffer.fSpace == HuxSpace::kCMYK) && buffer.fSampleBytes == sizeof(uint16_t) &&
                    buffer.fFlags == kHuxFullRange16;
  if (!buffer.IsPlanar() || !(isFloat || is16) || buffer.fChannelCount != ChannelsOfSpace(buffer.fSpace)) return false;

  const auto bytes = static_cast<int32_t>(buffer.fSampleBytes);
  return std::all_of(buffer.fPlaneEntry.data(), &buffer.fPlaneEntry[buffer.fChannelCount], [=](const auto& plane) {
    // Decode and Encode step by one sample, so columns must be adjacent, and row strides must be
    // multiples of the sample size to keep later rows aligned like the first. Inverted float
    // planes are refused because the float conversions ignore inversion.
    return plane.fColBytes == bytes && plane.fRowBytes % bytes == 0 && !(isFloat && plane.fInverted);
  });
}

void HuxEvaluatePlanes(const HuxBufferDesc& src, const HuxBufferDesc& dst, uint32_t rows, uint32_t cols, bool overRange,
                       const HuxStepProgram& program) {
  const HuxFlushToZeroScope flushToZero;
  HuxRowBuffer buffer;
  for (uint32_t row = 0; row < rows; ++row) {
    for (uint32_t col = 0, pixels = 0; col < cols; col += pixels) {
      pixels = std::min(cols - col, kPixels);
      ForEachPlane(src, row, col, [&](const auto* samples, uint32_t plane) {
        Decode(samples, buffer[plane], pixels, CodingOf(src, plane, overRange));
      });
      ClearMissingChannels(buffer, src.fChannelCount, pixels);
      RunProgram(buffer, pixels, src.fChannelCount, dst.fChannelCount, program);
      ForEachPlane(dst, row, col, [&](auto* samples, uint32_t plane) {
        Encode(buffer[plane], samples, pixels, CodingOf(dst, plane, true));
      });
    }
  }
}
