#pragma once

// The entropy-coded lines of one subband of a CRX tile plane: an adaptive Golomb-Rice code with an escape, runs
// coded as in JPEG-LS, and two ways of modelling a line: from the line above (the low-pass band of a plane that
// predicts) or from a context kept per column (every other band).

#include <cstdint>
#include <span>
#include <vector>

#include "foundation/streams/bit_reader.h"

namespace xlase {

/// The codec's own statuses; XlaseStatusToResult turns them into results.
enum Status : uint32_t {
  kStatusOk = 0,
  kStatusNotSet = 0xc0000001,
  kStatusNoMemory = 0xc0000008,
  kStatusNullPointer = 0xc0000009,
  kStatusHeaderShort = 0xc000001e,
  kStatusBadParameter = 0xc0000057,
  kStatusLineFailure = 0xc00000fd,
  kStatusTooLarge = 0xc00000fe,
  kStatusCorrupt = 0xc0000109,
  kStatusPastHeight = 0xc0000202,
};

/// Decodes the lines of one band, one at a time.
class XlaseBandDecoder {
 public:
  XlaseBandDecoder(std::span<const uint8_t> data, int32_t width, int32_t height, uint32_t roundedBitsMask,
                   bool lineAbove);

  /// The next line's `width` values into `dst`.
  Status DecodeLine(std::span<int32_t> dst);

  /// The change of the quantisation parameter that opens a line of a band that has one per line; `qK` is the band's
  /// adaptive parameter, carried from line to line.
  Status ReadQuantiserChange(uint32_t& q, int32_t& qK);

  int32_t Width() const { return fWidth; }

 private:
  struct Corrupt {};

  uint32_t Bits(uint32_t count);
  uint32_t Bit() { return Bits(1); }
  uint32_t CountZeros();
  uint32_t Symbol();
  int32_t Run(int32_t left);
  int32_t RunOrNone(int32_t left);
  void FinishLine(int32_t* c) const;
  int32_t Rounded(int32_t base, uint32_t code) const;
  int32_t RoundedGradient(int64_t g) const;
  void Adapt(uint32_t x);

  /// A code's value over its base: its difference, or with the low bits rounded (a mask above 0).
  template <bool kRounded>
  int32_t Value(int32_t base, uint32_t code) const;

  /// The lines from the line above, without or with the rounding, and from the context of each column.
  template <bool kRounded>
  void FirstLine(int32_t* c);
  template <bool kRounded>
  void LaterLine(int32_t* c, int32_t* p);
  void FirstLineColumns(int32_t* c);
  void LaterLineColumns(int32_t* c, const int32_t* p);

  BitReader fReader;
  int32_t fWidth;
  int32_t fHeight;
  int32_t fMask;
  int32_t fRoundedBits = 0;
  int32_t fLineNumber = 0;
  int32_t fS = 0;
  int32_t fK = 0;
  bool fLineAbove;
  std::vector<int32_t> fLines;  ///< Two lines of width + 2: the value left of column 0, the columns, one to the right.
  std::vector<int32_t> fColumnK;  ///< Per column, in the column-context mode.
};

/// NextK of the symbol code: how the Rice parameter follows the size of the codes.
constexpr int32_t NextK(int32_t k, uint32_t x) {
  const uint32_t half = (1u << k) / 2;
  return k - int32_t{x < half} + int32_t{(x >> k) >= 3} + int32_t{(x >> k) >= 6};
}

/// The quantiser step of parameter q.
int64_t QuantiserStep(uint32_t q);

}  // namespace xlase
