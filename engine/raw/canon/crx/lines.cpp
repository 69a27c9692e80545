/*
 * Decodes the bit stream of one subband, line by line, into signed values. Symbols are Golomb-Rice
 * codes whose parameter adapts as they are read, and flat stretches are coded as runs. DecodeLine
 * keeps the last two lines in one buffer and picks a routine by line number, by whether values are
 * predicted from the line above, and by rounding. The code parameter and run state carry over from
 * line to line, so lines must be read in order, with ReadQuantiserChange just before the line it
 * applies to.
 */
#include "raw/canon/crx/lines.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

namespace xlase {
namespace {

// The run-length table of JPEG-LS and its powers of two.
constexpr uint8_t kJ[32] = {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,  2,  3,  3,  3,  3,
                            4, 4, 5, 5, 6, 6, 7, 7, 8, 9, 10, 11, 12, 13, 14, 15};
// This many zeros or more announce a value stored in plain bits, whatever the current parameter
// is.
constexpr uint32_t kEscapeZeros = 41;
constexpr uint32_t kEscapeBits = 21;
constexpr uint32_t kQuantiserEscapeZeros = 23;
constexpr uint32_t kQuantiserEscapeBits = 8;
constexpr int32_t kMaxK = 15;
constexpr int32_t kMaxQK = 7;
// One octave of steps; QuantiserStep doubles them for each further six of the quantiser.
constexpr int64_t kSteps[6] = {40, 45, 51, 57, 64, 72};

/// 0, -1, 1, -2, 2, ... for codes 0, 1, 2, 3, 4, ...
int32_t Zigzag(uint32_t code) { return static_cast<int32_t>((code >> 1) ^ (0u - (code & 1))); }

/// Sums wrap, as a hostile stream may make them overflow.
int32_t Add(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
int32_t Sub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }

/// The median edge detector of JPEG-LS: a left, b above, c above left.
int32_t Predict(int32_t a, int32_t b, int32_t c) {
  // With a = 10 and b = 20, a corner of 25 predicts 10, a corner of 5 predicts 20, and one of 12
  // predicts 10 + 20 - 12 = 18.
  if (c >= std::max(a, b)) return std::min(a, b);
  if (c <= std::min(a, b)) return std::max(a, b);
  return Sub(Add(a, b), c);
}

uint32_t AbsDiff(int32_t a, int32_t b) {
  // The difference of two 32-bit values can need 33 bits with its sign, hence the wider type.
  const int64_t d = int64_t{a} - b;
  return static_cast<uint32_t>(d < 0 ? -d : d);
}

}  // namespace

// A quantiser of 4 gives 64 >> 6 = 1, 40 gives 64 and 46 gives 128. Small quantisers lose the
// fraction in the shift.
int64_t QuantiserStep(uint32_t q) {
  const uint32_t octave = q / 6;
  const int64_t base = kSteps[q % 6];
  if (octave < 6) return base >> (6 - octave);
  // Valid streams stay far below this; larger shifts saturate at the top of the range.
  return octave - 6 >= 32 ? int64_t{1} << 32 : base << (octave - 6);
}

// The buffer holds two lines with one spare slot on each side, so the column before the first can
// be addressed as index -1.
XlaseBandDecoder::XlaseBandDecoder(std::span<const uint8_t> data, int32_t width, int32_t height,
                                   uint32_t roundedBitsMask, bool lineAbove)
    : fReader(data),
      fWidth(width),
      fHeight(height),
      fMask(static_cast<int32_t>(roundedBitsMask)),
      fLineAbove(lineAbove),
      fLines(2 * (static_cast<size_t>(width) + 2), 0) {
  if (!lineAbove) fColumnK.assign(static_cast<size_t>(width), 0);
}

uint32_t XlaseBandDecoder::Bits(uint32_t count) {
  const uint32_t value = fReader.Get(count);
  if (fReader.Overrun()) throw Corrupt{};
  return value;
}

// Counts the zeros before the next 1 bit and consumes that bit too. At most 56 bits are taken per
// pass, so 60 zeros are counted as 56 + 4. The overrun check also ends the loop when the data runs
// out.
uint32_t XlaseBandDecoder::CountZeros() {
  uint32_t zeros = 0;
  for (;;) {
    fReader.Refill();
    const uint64_t bits = fReader.Peek();
    const auto leading = static_cast<uint32_t>(std::countl_zero(bits));
    if (leading < 56) {
      fReader.Skip(leading + 1);
      if (fReader.Overrun()) throw Corrupt{};
      return zeros + leading;
    }
    fReader.Skip(56);
    zeros += 56;
    if (fReader.Overrun()) throw Corrupt{};
  }
}

uint32_t XlaseBandDecoder::Symbol() {
  const uint32_t zeros = CountZeros();
  if (zeros >= kEscapeZeros) return Bits(kEscapeBits);
  if (fK == 0) return zeros;
  // The zeros are the high part and fK plain bits the low part: with fK = 2, the bits 00111 give 2
  // << 2 | 3 = 11.
  return zeros << fK | Bits(static_cast<uint32_t>(fK));
}

void XlaseBandDecoder::Adapt(uint32_t x) { fK = std::min(NextK(fK, x), kMaxK); }

// Starts at 1 for the bit that RunOrNone has read. Each further 1 adds a block whose size grows
// with fS, and a 0 ends the run with a remainder. From fS = 0, the bits 110 give 1 + 1 + 1 = 3 and
// leave fS at 1.
int32_t XlaseBandDecoder::Run(int32_t left) {
  int32_t run = 1;
  for (;;) {
    if (Bit() != 0) {
      run += int32_t{1} << kJ[fS];
      // A block may reach past the line's end and is cut there, whereas a remainder that does so
      // is corrupt data.
      if (run > left) return left;
      if (fS < 31) ++fS;
      if (run == left) return run;
    } else {
      if (kJ[fS] > 0) run += static_cast<int32_t>(Bits(kJ[fS]));
      if (fS > 0) --fS;
      break;
    }
  }
  if (run > left) throw Corrupt{};
  return run;
}

int32_t XlaseBandDecoder::RunOrNone(int32_t left) { return Bit() != 0 ? Run(left) : 0; }

void XlaseBandDecoder::FinishLine(int32_t* c) const { c[fWidth] = Add(c[fWidth - 1], 1); }

// Steps by twice the mask, with 1 added for negative codes: with mask 2 and base 10, code 1 gives
// 7 and code 2 gives 14.
int32_t XlaseBandDecoder::Rounded(int32_t base, uint32_t code) const {
  const int32_t s = Zigzag(code);
  return Add(Add(base, static_cast<int32_t>(static_cast<uint32_t>(2 * fMask) * static_cast<uint32_t>(s))), s < 0);
}

// Divides by twice the mask, and ties go downward: with mask 2, a gradient of 2 gives 0 and one of
// -2 gives -1.
int32_t XlaseBandDecoder::RoundedGradient(int64_t g) const {
  if (g > 0) return static_cast<int32_t>((g + fMask - 1) >> fRoundedBits);
  return static_cast<int32_t>(-((-g + fMask) >> fRoundedBits));
}

template <bool kRounded>
int32_t XlaseBandDecoder::Value(int32_t base, uint32_t code) const {
  if constexpr (kRounded) {
    return Rounded(base, code);
  } else {
    return Add(base, Zigzag(code));
  }
}

template <bool kRounded>
void XlaseBandDecoder::FirstLine(int32_t* c) {
  // The value left of the line counts as 0, so the first column begins with a run bit when the
  // line is wider than 1.
  c[-1] = 0;
  int32_t j = 0;
  int32_t m = fWidth;
  const auto coded = [&](int32_t base) {
    const uint32_t code = Symbol();
    c[j] = Value<kRounded>(base, code);
    Adapt(code);
  };
  // A value that the rounding leaves at 0 starts a run.
  const auto runs = [&](int32_t left) {
    if constexpr (kRounded) {
      return std::abs(int64_t{left}) <= fMask;
    } else {
      return left == 0;
    }
  };
  while (m > 1) {
    if (!runs(c[j - 1])) {
      coded(c[j - 1]);
    } else {
      const int32_t run = RunOrNone(m);
      std::fill(c + j, c + j + run, c[j - 1]);
      j += run;
      m -= run;
      if (m == 0) break;
      // The value that ends a run is coded from 0, not from the run's value.
      coded(0);
    }
    ++j;
    --m;
  }
  // The last column, when a run has not covered it, is coded without a run bit.
  if (m == 1) coded(c[j - 1]);
  FinishLine(c);
}

void XlaseBandDecoder::FirstLineColumns(int32_t* c) {
  c[-1] = 0;
  int32_t* k = fColumnK.data();
  int32_t j = 0;
  int32_t m = fWidth;
  while (m > 1) {
    uint32_t code = 0;
    if (c[j - 1] != 0) {
      code = Symbol();
      c[j] = Zigzag(code);
    } else {
      const int32_t run = RunOrNone(m);
      std::fill(c + j, c + j + run, 0);
      std::fill(k + j, k + j + run, 0);
      j += run;
      m -= run;
      if (m == 0) break;
      code = Symbol();
      // A 0 would have continued the run, so codes shift by one and code 0 means -1. Adaptation
      // still uses the code as read.
      c[j] = Zigzag(code + 1);
    }
    Adapt(code);
    k[j] = fK;
    ++j;
    --m;
  }
  if (m == 1) {
    const uint32_t code = Symbol();
    c[j] = Zigzag(code);
    Adapt(code);
    k[j] = fK;
  }
  c[fWidth] = 0;
}

template <bool kRounded>
void XlaseBandDecoder::LaterLine(int32_t* c, int32_t* p) {
  if constexpr (kRounded) p[-1] = p[0];
  // The first column uses the value above as its left neighbour.
  c[-1] = p[0];
  const auto mask = static_cast<uint32_t>(fMask);
  // Whether the rounded coding's gradient above was steep at the last column that it looked at.
  bool steep = false;
  int32_t j = 0;
  int32_t m = fWidth;
  const auto gradientCode = [&](uint32_t code) {
    if constexpr (kRounded) {
      const int32_t g = RoundedGradient(int64_t{p[j + 1]} - p[j]);
      return (code >> 1) + static_cast<uint32_t>(std::abs(int64_t{g}));
    } else {
      // Averages the code with twice the gradient above, so a busy area raises the parameter
      // early: code 6 and a difference of 3 give (6 + 6) >> 1 = 6.
      return static_cast<uint32_t>((uint64_t{code} + 2 * uint64_t{AbsDiff(p[j + 1], p[j])}) >> 1);
    }
  };
  const auto predicted = [&](bool gradient) {
    const uint32_t code = Symbol();
    c[j] = Value<kRounded>(Predict(c[j - 1], p[j], p[j - 1]), code);
    Adapt(gradient ? gradientCode(code) : code);
  };
  // Whether the neighbours call for a predicted value rather than a run.
  const auto predicts = [&] {
    if constexpr (kRounded) {
      const bool wasSteep = steep;
      steep = AbsDiff(p[j + 1], p[j]) > mask;
      return steep || wasSteep || AbsDiff(p[j - 1], c[j - 1]) > mask;
    } else {
      return p[j] != c[j - 1] || c[j - 1] != p[j + 1];
    }
  };
  while (m > 1) {
    if (predicts()) {
      predicted(true);
    } else {
      const int32_t run = RunOrNone(m);
      std::fill(c + j, c + j + run, c[j - 1]);
      j += run;
      m -= run;
      if (m == 0) return FinishLine(c);
      const uint32_t code = Symbol();
      c[j] = Value<kRounded>(p[j], code);
      if (m == 1) {
        Adapt(code);
        return FinishLine(c);
      }
      Adapt(gradientCode(code));
      // The run has moved past the column that `steep` described, so it is set anew for the next
      // test.
      if constexpr (kRounded) steep = AbsDiff(p[j + 1], p[j]) > mask;
    }
    ++j;
    --m;
  }
  if (m == 1) predicted(false);
  FinishLine(c);
}

void XlaseBandDecoder::LaterLineColumns(int32_t* c, const int32_t* p) {
  c[-1] = 0;
  int32_t* k = fColumnK.data();
  const int32_t last = fWidth - 1;
  int32_t j = 0;
  for (; j < last; ++j) {
    uint32_t code = 0;
    if (p[j + 1] != 0 || c[j - 1] != 0 || p[j] != 0) {
      code = Symbol();
      c[j] = Zigzag(code);
    } else {
      const int32_t run = RunOrNone(fWidth - j);
      std::fill(c + j, c + j + run, 0);
      std::fill(k + j, k + j + run, 0);
      j += run;
      if (j > last) return;
      code = Symbol();
      c[j] = Zigzag(code + 1);
      if (j == last) {
        Adapt(code);
        k[j] = fK;
        return;
      }
    }
    const int32_t n = NextK(fK, code);
    // k[j + 1] still holds the value from the line above. If it exceeds n + 1, the parameter rises
    // by one in anticipation: n = 2 with 5 above gives 3, with 3 above stays 2.
    fK = k[j + 1] > n + 1 ? n + 1 : std::min(n, kMaxK);
    k[j] = fK;
  }
  if (j == last) {
    const uint32_t code = Symbol();
    c[j] = Zigzag(code);
    Adapt(code);
    k[j] = fK;
  }
}

Status XlaseBandDecoder::DecodeLine(std::span<int32_t> dst) {
  if (fLineNumber >= fHeight) return kStatusPastHeight;
  const size_t stride = static_cast<size_t>(fWidth) + 2;
  const bool odd = (fLineNumber & 1) != 0;
  // The halves swap roles by parity, so the line just decoded becomes the previous one without a
  // copy.
  int32_t* previous = fLines.data() + (odd ? stride : 0) + 1;
  int32_t* current = fLines.data() + (odd ? 0 : stride) + 1;
  try {
    if (fLineNumber == 0) {
      fS = 0;
      fK = 0;
      if (!fLineAbove) {
        FirstLineColumns(current);
      } else if (fMask > 0) {
        fRoundedBits = std::bit_width(static_cast<uint32_t>(fMask));
        FirstLine<true>(current);
      } else {
        FirstLine<false>(current);
      }
    } else if (!fLineAbove) {
      LaterLineColumns(current, previous);
    } else if (fMask > 0) {
      LaterLine<true>(current, previous);
    } else {
      LaterLine<false>(current, previous);
    }
  } catch (const Corrupt&) {
    return kStatusCorrupt;
  } catch (...) {
    return kStatusLineFailure;
  }
  // The caller gets a copy, so scaling it does not disturb the values that the next line is
  // predicted from.
  std::copy_n(current, std::min<size_t>(dst.size(), static_cast<size_t>(fWidth)), dst.begin());
  ++fLineNumber;
  return kStatusOk;
}

Status XlaseBandDecoder::ReadQuantiserChange(uint32_t& q, int32_t& qK) {
  try {
    const uint32_t zeros = CountZeros();
    uint32_t x = zeros;
    if (zeros >= kQuantiserEscapeZeros) {
      x = Bits(kQuantiserEscapeBits);
    } else if (qK > 0) {
      x = zeros << qK | Bits(static_cast<uint32_t>(qK));
    }
    // A negative change works through unsigned wrapping: 4 with code 1 becomes 3.
    q += static_cast<uint32_t>(Zigzag(x));
    qK = NextK(qK, x);
    if (qK > kMaxQK) return kStatusCorrupt;
  } catch (const Corrupt&) {
    return kStatusCorrupt;
  } catch (...) {
    return kStatusLineFailure;
  }
  return kStatusOk;
}

}  // namespace xlase
