/*
 * Converts runs of pixels between packed layouts. HuxConvertLayout copies equal layouts, uses a
 * direct link where the table from MakeLinks has one, and otherwise goes through the base layout
 * of one side, calling itself for both halves on chunks in a stack buffer. The direct conversions
 * are instances of a few templates that differ in sample types and in the rule for each channel.
 * The context is passed along to all steps; its noise source is optional and moves on with the
 * draws taken from it.
 */
#include "color/routines/layout_conversion.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "color/core/result.h"
#include "color/routines/samples.h"
#include "foundation/core/scalar.h"

namespace {

// Refers to the layout records and the context without owning them, so it must not outlive the
// call that fills it.
struct Job {
  const uint8_t* src;
  uint8_t* dst;
  size_t count;
  const HuxLayoutInfo& from;
  const HuxLayoutInfo& to;
  const HuxConvertContext& context;
};

/// The arrangement of three channels after a padding sample, known to the compiler.
struct PaddedShape {
  // The names match those of HuxLayoutInfo, so MapPixels takes either; constants let the compiler
  // unroll the channel loops.
  static constexpr size_t fChannels = 3, fPadding = 1, fSlots = 4;
};

/// The same without the padding.
struct TightShape {
  static constexpr size_t fChannels = 3, fPadding = 0, fSlots = 3;
};

/// What a padded destination gets in its padding: 0, or with `kClearedInBytes`, 0 where it is a byte and nothing
/// where it is wider, so that the padding of 16-bit and float pixels stays as it was.
enum class Padding { kClearedInBytes, kCleared };

template <class In, class Out, class Rule>
void MapPixels(const Job& job, const auto from, const auto to, Padding padding, Rule rule) {
  const bool clearsPadding = to.fPadding && (sizeof(Out) == 1 || padding == Padding::kCleared);
  const uint8_t* src = job.src;
  uint8_t* dst = job.dst;
  for (size_t i = 0, count = job.count; i < count; ++i) {
    // The whole pixel is read before any of it is stored, so this loop can work in place when a
    // destination pixel is no larger than a source pixel.
    Out pixel[kHuxMaxChannels];
    for (size_t channel = 0; channel < to.fChannels; ++channel) {
      // A source of one channel supplies the same sample to all destination channels.
      const size_t slot = from.fPadding + (from.fChannels == 1 ? 0 : channel);
      pixel[channel] =
          static_cast<Out>(rule(LoadLittleEndian<In>(src + (i * from.fSlots + slot) * sizeof(In)), channel));
    }
    uint8_t* out = dst + i * to.fSlots * sizeof(Out);
    // Padding is the first slot of a pixel, ahead of the channels.
    if (clearsPadding) StoreLittleEndian(out, Out{});
    for (size_t channel = 0; channel < to.fChannels; ++channel) {
      StoreLittleEndian(out + (to.fPadding + channel) * sizeof(Out), pixel[channel]);
    }
  }
}

/// Sets each channel to `rule(sample, channel)`, channel by channel and pixel by pixel. Grey fills all channels.
template <class In, class Out, class Rule>
void MapChannels(const Job& job, Rule rule, Padding padding = Padding::kClearedInBytes) {
  const auto map = [&](const auto from, const auto to) { MapPixels<In, Out>(job, from, to, padding, rule); };
  // The fixed shapes stand in for the layout records here, so a padded layout must have three
  // channels after one padding sample.
  if (job.from.fPadding && job.to.fPadding) return map(PaddedShape(), PaddedShape());
  if constexpr (sizeof(In) == 1 && sizeof(Out) == 1) {
    if (job.from.fSlots == 3 && job.to.fPadding) return map(TightShape(), PaddedShape());
    if (job.from.fPadding && job.to.fSlots == 3) return map(PaddedShape(), TightShape());
  }
  map(job.from, job.to);
}

/// One rule for L and another for a and b; or one for all channels.
template <class In, class Out, auto kFirst, auto kOthers = kFirst, Padding kPadding = Padding::kClearedInBytes>
void Map(const Job& job) {
  // The functions are template arguments, so each conversion is a loop of its own with the sample
  // rule built in.
  MapChannels<In, Out>(
      job, [](In sample, size_t channel) { return channel == 0 ? kFirst(sample) : kOthers(sample); }, kPadding);
}

template <auto kFirst, auto kOthers = kFirst>
constexpr auto Map16 = Map<uint16_t, uint16_t, kFirst, kOthers>;

constexpr auto kSame = [](auto sample) { return sample; };
constexpr auto kComplement = [](uint8_t sample) { return 255 - sample; };

// Clamps first, so that floats outside 0..1 end at 0 or kHuxOne16. FloatToXYZ has no such clamp,
// because XYZ values may exceed 1.
uint16_t FloatTo15(float x) { return RoundTo<uint16_t>(double{Clamp01(x)} * kHuxOne16); }
uint8_t FloatTo8(float x) { return RoundTo<uint8_t>(double{x} * 255); }
uint16_t FloatToXYZ(float x) { return RoundTo<uint16_t>(double{x} * kHuxOne16); }
float FloatFrom8(uint8_t sample) { return sample / 255.0f; }
float FloatFromXYZ(uint16_t sample) { return sample * (1.0f / kHuxOne16); }
float FloatFrom15(uint16_t sample) { return FloatFromXYZ(Pin15(sample)); }

// Full-range RGB truncates where the records round.
uint16_t TruncateTo15(uint16_t sample) { return static_cast<uint16_t>(sample * 32768u / 65535); }
// A sample of 32768 gives 65535, and 16384 gives 32767, as the half left over is dropped.
uint16_t TruncateFrom15(uint16_t sample) { return static_cast<uint16_t>(Pin15(sample) * 65535u >> 15); }

uint16_t FromInk(uint16_t sample) { return kHuxOne16 - Full16To15(sample); }
// Ink is the complement of light, so no light becomes full ink. Pinning first keeps the difference
// from going below 0.
uint16_t ToInk(uint16_t sample) { return Widen15ToFull16(kHuxOne16 - Pin15(sample)); }

// Neutral survives the round trip: 128 * 257 = 32896 becomes 32897 * 128 / 257 = 16384, and
// ChromaTo257 takes 16384 back to 32896.
uint16_t ChromaFrom257(uint16_t sample) { return static_cast<uint16_t>((sample + 1u) * 128 / 257); }
// The top of the 16-bit range can pass 65535 here, so it saturates: 32768 would give 65792.
uint16_t ChromaTo257(uint16_t sample) { return SaturateTo<uint16_t>((sample * 257u + 64) >> 7); }
// White is 255 * 256 = 65280 and becomes 32768; anything above it is pinned there. LightnessTo256
// returns 65280 for 32768.
uint16_t LightnessFrom256(uint16_t sample) { return Pin15((sample * 128u + 127) / 255); }
uint16_t LightnessTo256(uint16_t sample) { return static_cast<uint16_t>((Pin15(sample) * 255u + 64) >> 7); }
uint16_t ChromaFrom256(uint16_t sample) { return sample >> 1; }
// Doubling undoes the halving except for the lowest bit, and saturates from 32768 up.
uint16_t ChromaTo256(uint16_t sample) { return SaturateTo<uint16_t>(sample * 2u); }

/// The channels of a pixel share one draw, so that the noise has no colour.
template <class In, auto kTo15, auto kRound>
void Narrow(const Job& job) {
  if (!job.context.fNoise) return Map<In, uint8_t, kRound>(job);
  uint32_t noise = 0;
  MapChannels<In, uint8_t>(job, [&](In sample, size_t channel) {
    // This relies on MapChannels finishing a pixel before the next and visiting channel 0 first;
    // in another order a channel would use the draw of the pixel before.
    if (channel == 0) noise = job.context.fNoise->Next();
    return Dither15To8(kTo15(sample), noise);
  });
}

void NarrowLab(const Job& job) {
  MapChannels<uint16_t, uint8_t>(job, [noise = job.context.fNoise](uint16_t sample, size_t channel) {
    if (!noise) return channel == 0 ? Narrow15To8(sample) : NarrowChroma(sample);
    // Here each channel gets its own draw. One 8-bit step of chroma is 128 units, so the remainder
    // keeps its noise below one step.
    return channel == 0 ? Dither15To8(sample, noise->Next()) : NarrowChroma(sample, noise->Next() % 128);
  });
}

constexpr auto Copy8 = Map<uint8_t, uint8_t, kSame>;
constexpr auto Copy16 = Map16<kSame>;
/// Three tight 16-bit samples set the padding of the pixel they go into.
constexpr auto Pad16 = Map<uint16_t, uint16_t, kSame, kSame, Padding::kCleared>;
constexpr auto Complement = Map<uint8_t, uint8_t, kComplement>;
constexpr auto Widen = Map<uint8_t, uint16_t, Widen8To15>;
constexpr auto Narrow16 = Narrow<uint16_t, kSame, Narrow15To8>;
constexpr auto NarrowFloat = Narrow<float, FloatTo15, FloatTo8>;
constexpr auto BytesToFloat = Map<uint8_t, float, FloatFrom8>;
constexpr auto WordsToFloat = Map<uint16_t, float, FloatFrom15>;
constexpr auto FloatToWords = Map<float, uint16_t, FloatTo15>;

using Conversion = void (*)(const Job&);

/// Two layouts that convert without a third: from the first to the second, and perhaps back.
struct Link {
  // A null `back` marks a link that runs one way.
  HuxLayout first;
  HuxLayout second;
  Conversion there;
  Conversion back = nullptr;
};

// The first link that matches a pair decides. Rules come in opposite pairs, such as FromInk and
// ToInk, so a change to one has to be matched in the other. Layouts without a link here can still
// convert through their base.
std::vector<Link> MakeLinks() {
  using enum HuxLayout;
  constexpr auto bytes = [](uint32_t channels) { return ChannelSetLayout(channels, HuxDepth::k8); };
  constexpr auto words = [](uint32_t channels) { return ChannelSetLayout(channels, HuxDepth::k16); };
  // Named for their direction: out of a record's full 16-bit range, and into it.
  constexpr auto kFromRecord = Map16<Full16To15>, kToRecord = Map16<Widen15ToFull16>;

  std::vector<Link> links = {
      {kRGB16, kRGB8, Narrow16, Widen},
      {kRGBFloat, kRGB8, NarrowFloat, BytesToFloat},
      {kRGBFloat, kRGB16, FloatToWords, WordsToFloat},
      {kRGBFloat, kThree8, NarrowFloat},
      {kRGBFloat, kThree16, FloatToWords},
      {kRGBFull16, kRGB16, Map16<TruncateTo15>, Map16<TruncateFrom15>},
      {kRGBFull16, kThree16, Map16<TruncateTo15>},
      {kRGB8Tight, kRGB8, Copy8, Copy8},

      {kGray16, kGray8, Narrow16, Widen},
      {kGrayFloat, kGray8, NarrowFloat, BytesToFloat},
      {kGrayFloat, kGray16, FloatToWords, WordsToFloat},
      {kGray8, kGray8Inverted, Complement, Complement},
      {kGray8, kRGB8, Copy8},
      {kGray8, kRGB16, Widen},
      {kGray16, kRGB8, Narrow16},
      {kGray16, kRGB16, Copy16},

      {kLab16, kLab8, NarrowLab, Map<uint8_t, uint16_t, Widen8To15, WidenChroma>},
      {kLab8Tight, kLab8, Copy8, Copy8},
      {kXYZFloat, kXYZ16, Map<float, uint16_t, FloatToXYZ>, Map<uint16_t, float, FloatFromXYZ>},
      {kCMYK16, kCMYK8, Narrow16, Widen},
      {kCMYK8, kInk8, Complement, Complement},

      {words(2), bytes(2), Narrow16},
      {kThree16, kThree8, Narrow16, Widen},
      {kThree8Tight, kThree8, Copy8, Copy8},
      {bytes(3), kThree8, Copy8, Copy8},
      {words(3), kThree16, Pad16, Copy16},
      {words(3), kRGB16, Pad16},
      {kFour16, kFour8, Narrow16, Widen},
      {kFour16, bytes(4), Narrow16},
      {kFour16, words(4), Copy16, Copy16},
      {words(4), kCMYK16, Copy16},

      {kGrayRecord, kGray16, kFromRecord, kToRecord},
      {kRGBRecord, kRGB16, kFromRecord, kToRecord},
      {kThreeRecord, kThree16, kFromRecord, kToRecord},
      {kFourRecord, kFour16, kFromRecord, kToRecord},
      {kInkRecord, kCMYK16, Map16<FromInk>, Map16<ToInk>},
      {kLabRecord, kLab16, Map16<Full16To15, ChromaFrom257>, Map16<Widen15ToFull16, ChromaTo257>},
      {kLegacyLabRecord, kLab16, Map16<LightnessFrom256, ChromaFrom256>, Map16<LightnessTo256, ChromaTo256>},
      {kXYZRecord, kXYZ16, Copy16, Copy16},
  };
  // From five channels on there are no named layouts. The record form links to bytes by a plain
  // copy, so 16-bit samples reach it through the 8-bit layout.
  for (uint32_t channels = 5; channels <= kHuxMaxChannels; ++channels) {
    links.push_back({words(channels), bytes(channels), Narrow16, Widen});
    links.push_back({RecordLayout(channels), bytes(channels), Copy8, Copy8});
  }
  return links;
}

Conversion FindDirectConversion(HuxLayout from, HuxLayout to) {
  // Built on first use, which C++ makes safe between threads, and not destroyed, so conversions
  // still work while the program shuts down.
  static const auto& kLinks = *new auto(MakeLinks());
  for (const Link& link : kLinks) {
    if (link.first == from && link.second == to) return link.there;
    // A one-way link met from its far end returns null and stops the search, so the opposite
    // direction belongs in that same link and not in a later one.
    if (link.second == from && link.first == to) return link.back;
  }
  return nullptr;
}

// Kept out of line so that the large buffer enters the stack after ConvertVia has checked the
// space, and not with the caller's frame.
[[gnu::noinline]] bool ConvertThrough(const Job& job, HuxLayout middle) {
  HuxStackBuffer buffer;
  // Whole pixels of the middle layout that fit the buffer; the last chunk may be shorter.
  const size_t chunk = kHuxStackBufferBytes / HuxBytesPerPixel(middle);
  for (size_t done = 0; done < job.count; done += chunk) {
    const size_t count = std::min(job.count - done, chunk);
    // Source and destination advance by their own pixel sizes. Whether a route exists depends on
    // the layouts alone, so a missing one already shows at the first chunk.
    if (!HuxConvertLayout(job.src + done * job.from.Bytes(), buffer.fBytes, count, job.from.fLayout, middle,
                          job.context) ||
        !HuxConvertLayout(buffer.fBytes, job.dst + done * job.to.Bytes(), count, middle, job.to.fLayout, job.context)) {
      return false;
    }
  }
  return true;
}

bool ConvertVia(const Job& job, HuxLayout middle) {
  CheckStackSpace(job.context.fStack);
  return ConvertThrough(job, middle);
}

}  // namespace

bool HuxConvertLayout(const void* src, void* dst, size_t count, HuxLayout srcLayout, HuxLayout dstLayout,
                      const HuxConvertContext& context) {
  const Job job = {static_cast<const uint8_t*>(src), static_cast<uint8_t*>(dst), count,
                   InfoOfLayout(srcLayout),          InfoOfLayout(dstLayout),    context};
  // Null is accepted for a side that takes no bytes, whether the count is 0 or the layout has no
  // size.
  HuxRequire((src || count * job.from.Bytes() == 0) && (dst || count * job.to.Bytes() == 0), HuxResult::kBadParameter);
  if (srcLayout == dstLayout) {
    // std::memcpy must not be given overlapping memory, nor null pointers, so both cases are left
    // out.
    if (src != dst && count * job.from.Bytes() > 0) std::memcpy(dst, src, count * job.from.Bytes());
    return true;
  }
  if (const Conversion convert = FindDirectConversion(srcLayout, dstLayout)) {
    convert(job);
    return true;
  }
  // Leaves the source's layout for its base first, then moves from the destination's base to the
  // destination. Each layout needs a direct link with its base: without one, the nested call finds
  // its middle equal to one of its ends and returns false, which also keeps the recursion finite.
  const HuxLayout middle = job.from.fBase != srcLayout ? job.from.fBase : job.to.fBase;
  return middle != srcLayout && middle != dstLayout && ConvertVia(job, middle);
}
