/*
 * Moves pixels between planes, or the fields of a shared word, and a packed run that has no gaps
 * between rows. `Run` picks a rule by layout and flags, and the rule tests what it cannot handle
 * before its first store, so that a refusal leaves both sides untouched. `MoveChannels` then walks
 * the rectangle once for each channel, while `MoveFields` walks it once for whole pixels. Bytes
 * are swapped next to the plane, so the conversions see values in native order.
 */
#include "color/routines/planes.h"

#include <algorithm>
#include <cstring>

#include "color/routines/samples.h"
#include "foundation/core/scalar.h"

namespace {

enum class Direction { kGather, kScatter };

/// Moves pixels in either direction. Each form states the rule for both, side by side.
class Mover {
 public:
  Mover(Direction direction, const HuxBufferDesc& planes, uint8_t* packed, HuxLayout layout, uint32_t rows,
        uint32_t cols)
      : fDirection(direction),
        fPlanes(planes),
        fPacked(packed),
        fLayout(InfoOfLayout(layout)),
        fRows(rows),
        fCols(cols) {}

  bool Run() const {
    switch (fLayout.fLayout) {
      using enum HuxLayout;
      case kLab8: return MoveLab8();
      case kLab16: return Has(kHuxPacked10) ? MoveLab10() : MoveLab16();
      case kXYZ16: return MoveXYZ();
      case kXYZFloat: return !AnyInverted() && MoveFloats();
      case kRGB16:
      case kThree16: return Has(kHuxPacked555 | kHuxPacked565) ? MoveSharedWord16() : MoveWords();
      default: break;
    }
    if (!IsPlainLayout()) return false;
    return fLayout.fDepth == HuxDepth::k8 ? MoveBytes() : fLayout.fDepth == HuxDepth::k16 ? MoveWords() : MoveFloats();
  }

 private:
  /// The widths of three fields that share a word, from the highest to the lowest.
  using FieldBits = std::array<uint32_t, 3>;

  bool Has(uint32_t flags) const { return (fPlanes.fFlags & flags) != 0; }
  // Does not ask for these flags, only forbids others, so `HasOnly(0)` demands a buffer with no
  // flags at all.
  bool HasOnly(uint32_t flags) const { return !Has(~flags); }

  bool AnyInverted() const {
    return std::ranges::any_of(std::span(fPlanes.fPlaneEntry).first(fLayout.fChannels), &HuxPlaneEntry::fInverted);
  }

  /// One that `HuxLayoutOfDescription` can give; three and four channels never travel as channel sets.
  bool IsPlainLayout() const {
    const uint32_t channels = fLayout.fChannels;
    // The base test already drops tight bytes, inks and records. A set of four channels, or of
    // three 16-bit ones, is its own base and has to be excluded by name.
    const bool isSmallSet =
        (channels == 3 || channels == 4) && fLayout.fLayout == ChannelSetLayout(channels, fLayout.fDepth);
    return channels > 0 && fLayout.fBase == fLayout.fLayout && !isSmallSet;
  }

  template <class External>
  External InPlaneOrder(External sample) const {
    return Has(kHuxByteSwapped) ? ByteSwap(sample) : sample;
  }

  /// Calls `visit(external sample, packed pixel)`. Steps are cut to whole samples.
  template <class External, class Visit>
  void Walk(const HuxPlaneEntry& plane, Visit visit) const {
    // In two's complement -2 clears the lowest bit and -4 the lowest two: 16-bit samples said to
    // be 13 bytes apart are taken as 12 apart.
    constexpr int32_t kWhole = -int32_t{sizeof(External)};
    const ptrdiff_t rowBytes = plane.fRowBytes & kWhole, colBytes = plane.fColBytes & kWhole;
    const size_t pixelBytes = fLayout.Bytes();
    uint8_t* const base = plane.fBase;
    uint8_t* pixel = fPacked;
    for (ptrdiff_t row = 0, rows = fRows, cols = fCols; row < rows; ++row) {
      for (ptrdiff_t col = 0; col < cols; ++col, pixel += pixelBytes)
        visit(base + row * rowBytes + col * colBytes, pixel);
    }
  }

  template <class External, class Packed, class Gather, class Scatter>
  void MoveChannel(uint32_t channel, Gather gather, Scatter scatter) const {
    const size_t offset = (fLayout.fPadding + channel) * sizeof(Packed);
    if (fDirection == Direction::kGather) {
      const bool clearsPadding = channel == 0 && fLayout.fPadding;
      Walk<External>(fPlanes.fPlaneEntry[channel], [=, this](const uint8_t* sample, uint8_t* pixel) {
        if (clearsPadding) StoreLittleEndian(pixel, Packed{});
        StoreLittleEndian(pixel + offset,
                          static_cast<Packed>(gather(InPlaneOrder(LoadLittleEndian<External>(sample)))));
      });
    } else {
      Walk<External>(fPlanes.fPlaneEntry[channel], [=, this](uint8_t* sample, const uint8_t* pixel) {
        StoreLittleEndian(sample,
                          InPlaneOrder(static_cast<External>(scatter(LoadLittleEndian<Packed>(pixel + offset)))));
      });
    }
  }

  /// All channels by one pair of rules, an inverted plane being taken from `one`.
  template <class External, class Packed, class Gather, class Scatter>
  bool MoveChannels(Packed one, Gather gather, Scatter scatter) const {
    for (uint32_t channel = 0; channel < fLayout.fChannels; ++channel) {
      // Inversion happens on the packed side, after gathering and before scattering: with `one` at
      // 32768, 8192 turns into 24576 and back. A value above `one` would wrap around, so a
      // gathering rule has to limit what it returns.
      const auto flip = [one, inverted = fPlanes.fPlaneEntry[channel].fInverted](Packed value) {
        return inverted ? static_cast<Packed>(one - value) : value;
      };
      MoveChannel<External, Packed>(
          channel, [=](External sample) { return flip(static_cast<Packed>(gather(sample))); },
          [=](Packed value) { return scatter(flip(value)); });
    }
    return true;
  }

  /// Three 16-bit channels in the fields of one word; the rules take the channel, the field's largest value and a
  /// value.
  template <class Word, class Gather, class Scatter>
  bool MoveFields(FieldBits bits, Gather gather, Scatter scatter) const {
    // Widths of 5, 6 and 5 give shifts of 11, 5 and 0. Reversal swaps only the outer shifts, which
    // works because the outer fields are equally wide in the forms used here.
    std::array<uint32_t, 3> shifts = {bits[1] + bits[2], bits[2], 0};
    if (Has(kHuxReversedWord)) std::swap(shifts[0], shifts[2]);

    Walk<Word>(fPlanes.fPlaneEntry[0], [&](uint8_t* sample, uint8_t* packed) {
      // Sample 0 is the padding and stays 0. The packed layout must therefore be one of four
      // 16-bit samples.
      std::array<uint16_t, 4> pixel{};
      uint32_t word = 0;
      if (fDirection == Direction::kGather) {
        word = InPlaneOrder(LoadLittleEndian<Word>(sample));
        for (uint32_t c = 0; c < 3; ++c) {
          const uint32_t top = (1u << bits[c]) - 1;
          pixel[c + 1] = static_cast<uint16_t>(gather(c, top, word >> shifts[c] & top));
        }
        StoreLittleEndian(packed, pixel);
      } else {
        pixel = LoadLittleEndian<decltype(pixel)>(packed);
        for (uint32_t c = 0; c < 3; ++c) {
          const uint32_t top = (1u << bits[c]) - 1;
          // Without the limit, a sample above 32768 would spill into the next field: 65535 scales
          // to 62, where five bits hold 31.
          word |= std::min<uint32_t>(scatter(c, top, pixel[c + 1]), top) << shifts[c];
        }
        StoreLittleEndian(sample, InPlaneOrder(static_cast<Word>(word)));
      }
    });
    return true;
  }

  static constexpr auto kSame = [](auto sample) { return sample; };
  // Both directions round to the nearest: field 16 of 31 becomes 16913, which returns to 16.
  static uint32_t FromField(uint32_t top, uint32_t field) { return (field * kHuxOne16 + top / 2) / top; }
  static uint32_t ToField(uint32_t top, uint32_t value) { return (value * top + kHuxOne16 / 2) / kHuxOne16; }

  bool MoveBytes() const { return HasOnly(0) && MoveChannels<uint8_t, uint8_t>(UINT8_MAX, kSame, kSame); }
  bool MoveFloats() const { return HasOnly(0) && MoveChannels<float, float>(1, kSame, kSame); }

  bool MoveWords() const {
    if (!HasOnly(kHuxFullRange16 | kHuxByteSwapped)) return false;
    if (!Has(kHuxFullRange16))
      return MoveChannels<uint16_t, uint16_t>(kHuxOne16, [](uint16_t v) { return Pin15(v); }, kSame);
    // A full-range sample is narrowed before it is inverted and widened after, so inversion works
    // on 0 to 32768 in both branches.
    return MoveChannels<uint16_t, uint16_t>(
        kHuxOne16, [](uint16_t v) { return Full16To15(v); }, [](uint16_t v) { return Widen15ToFull16(v); });
  }

  bool MoveSharedWord16() const {
    // When both flags are set, 565 is chosen, and the test below then refuses the leftover 555
    // flag.
    const uint32_t form = Has(kHuxPacked565) ? kHuxPacked565 : kHuxPacked555;
    return HasOnly(form | kHuxByteSwapped | kHuxReversedWord) && !AnyInverted() &&
           MoveFields<uint16_t>(
               {5, form == kHuxPacked565 ? 6u : 5u, 5},
               [](uint32_t, uint32_t top, uint32_t v) { return FromField(top, v); },
               [](uint32_t, uint32_t top, uint32_t v) { return ToField(top, v); });
  }

  // The two highest bits of such a word are ignored on gathering and stored as 0. Swapped bytes
  // are refused.
  bool IsTenBitWord() const {
    return Has(kHuxPacked10) && HasOnly(kHuxPacked10 | kHuxReversedWord) && fPlanes.fSampleBytes == 4 && !AnyInverted();
  }

  // XYZ samples use all 16 bits, so narrower ones are shifted rather than scaled: ten-bit 1023
  // becomes 65472, and 65535 goes back to 1023. Inverted planes are refused, so the `one` of 0 is
  // never subtracted from.
  bool MoveXYZ() const {
    if (fPlanes.fSampleBytes == 4) {
      return IsTenBitWord() && MoveFields<uint32_t>(
                                   {10, 10, 10}, [](uint32_t, uint32_t, uint32_t v) { return v << 6; },
                                   [](uint32_t, uint32_t, uint32_t v) { return v >> 6; });
    }
    if (AnyInverted()) return false;
    if (fPlanes.fSampleBytes == 2) return HasOnly(kHuxByteSwapped) && MoveChannels<uint16_t, uint16_t>(0, kSame, kSame);
    return HasOnly(0) &&
           MoveChannels<uint8_t, uint16_t>(0, [](uint8_t v) { return v << 8; }, [](uint16_t v) { return v >> 8; });
  }

  bool MoveLab8() const {
    if (!HasOnly(kHuxSignedAB) || AnyInverted()) return false;
    for (uint32_t channel = 0; channel < 3; ++channel) {
      // Flipping the top bit adds or removes the bias of 128 and is its own inverse: a signed 0
      // becomes 128, and -128, which is 0x80, becomes 0. Lightness passes unchanged.
      const auto flip = [bit = channel > 0 && Has(kHuxSignedAB) ? 0x80 : 0](uint8_t v) { return v ^ bit; };
      MoveChannel<uint8_t, uint8_t>(channel, flip, flip);
    }
    return true;
  }

  // Lightness is scaled, so that 1023 becomes 32768, but a and b are shifted, which puts a neutral
  // 512 exactly on 16384. Scaling would give 16400.
  bool MoveLab10() const {
    return IsTenBitWord() &&
           MoveFields<uint32_t>(
               {10, 10, 10}, [](uint32_t c, uint32_t top, uint32_t v) { return c == 0 ? FromField(top, v) : v << 5; },
               [](uint32_t c, uint32_t top, uint32_t v) { return c == 0 ? ToField(top, v) : v >> 5; });
  }

  bool MoveLab16() const {
    // The first form found is the only one permitted, so a mixture is refused. The last form takes
    // either of its flags, both or neither.
    const uint32_t form = Has(kHuxLabL65280)      ? kHuxLabL65280
                          : Has(kHuxLabFullRange) ? kHuxLabFullRange
                                                  : kHuxFullRange16 | kHuxSignedAB;
    if (!HasOnly(form | kHuxByteSwapped) || fPlanes.fSampleBytes != 2 || AnyInverted()) return false;
    MoveLightness16();
    MoveChroma16(1);
    MoveChroma16(2);
    return true;
  }

  void MoveLightness16() const {
    const auto move = [this](auto gather, auto scatter) { MoveChannel<uint16_t, uint16_t>(0, gather, scatter); };
    if (Has(kHuxLabL65280)) {
      // 128 / 255 equals 32768 / 65280, so 65280 becomes 32768, and what lies above is pinned.
      move([](uint32_t v) { return Pin15((128 * v + 64) / 255); }, [](uint32_t v) { return ToField(65280, v); });
    } else if (Has(kHuxFullRange16 | kHuxLabFullRange)) {
      move([](uint16_t v) { return Full16To15(v); }, [](uint16_t v) { return Widen15ToFull16(v); });
    } else {
      move([](uint32_t v) { return Pin15(v); }, kSame);
    }
  }

  void MoveChroma16(uint32_t channel) const {
    const auto move = [=, this](auto gather, auto scatter) {
      MoveChannel<uint16_t, uint16_t>(channel, gather, scatter);
    };
    if (Has(kHuxLabFullRange)) {
      // Turns 257 times an 8-bit value into 128 times that value: the neutral 32896 becomes 16384.
      // On the way back 32768 would give 65792 and is held at 65535.
      move([](uint32_t v) { return 128 * v / 257; },
           [](uint32_t v) { return SaturateTo<uint16_t>((257 * v + 64) / 128); });
    } else if (Has(kHuxLabL65280 | kHuxFullRange16)) {
      const uint32_t sign = Has(kHuxSignedAB) ? 0x8000 : 0;
      // The sign bit is flipped before halving and after doubling: a signed 0 becomes 32768, then
      // 16384. The lowest bit is lost.
      move([=](uint32_t v) { return (v ^ sign) / 2; }, [=](uint32_t v) { return SaturateTo<uint16_t>(2 * v) ^ sign; });
    } else {
      // What lies in the top quarter has wrapped around from below 0.
      constexpr uint16_t kWrapped = 0xC000;
      // A signed -1 is 0xFFFF and wraps to 16383 once 16384 is added. -20000 ends at 61920, in the
      // top quarter, and becomes 0.
      const uint16_t zero = Has(kHuxSignedAB) ? kHuxNeutral16 : 0;
      const auto gather = [=](uint16_t v) {
        const auto shifted = static_cast<uint16_t>(v + zero);
        return shifted >= kWrapped ? uint16_t{0} : Pin15(shifted);
      };
      // A value under neutral goes below 0 here, and the cast to 16 bits makes it two's
      // complement.
      move(gather, [=](uint16_t v) { return v - zero; });
    }
  }

  Direction fDirection;
  const HuxBufferDesc& fPlanes;
  uint8_t* fPacked;
  const HuxLayoutInfo& fLayout;
  uint32_t fRows;
  uint32_t fCols;
};

}  // namespace

bool HuxGatherPlanes(const HuxBufferDesc& planes, void* packed, HuxLayout layout, uint32_t rows, uint32_t cols) {
  return Mover(Direction::kGather, planes, static_cast<uint8_t*>(packed), layout, rows, cols).Run();
}

bool HuxScatterPlanes(const void* packed, HuxLayout layout, const HuxBufferDesc& planes, uint32_t rows, uint32_t cols) {
  // The member is shared with gathering, which writes through it; scattering only reads, so the
  // const_cast changes no pixel.
  return Mover(Direction::kScatter, planes, static_cast<uint8_t*>(const_cast<void*>(packed)), layout, rows, cols).Run();
}
