/*
 * Decodes prefix-coded differences into rows of samples. BuildTree makes the code tree from the
 * file's description, or from the built-in table, and gives the predictors' first value.
 * ReadPentaxCompressed then walks the rows from the top; two predictors for each row parity carry
 * over between rows, so rows cannot be decoded alone or out of order.
 */
#include "raw/pentax/compressed.h"

#include <algorithm>
#include <span>
#include <vector>

#include "foundation/core/errors.h"
#include "foundation/core/tile_iterator.h"
#include "foundation/host/host.h"
#include "foundation/image/image.h"
#include "foundation/image/pixel_buffer.h"
#include "foundation/streams/bit_reader.h"
#include "raw/band_writer.h"
#include "raw/kit/differences.h"
#include "raw/kit/prefix_codes.h"

namespace {

constexpr uint32_t kLongestCode = 12;
/// At most 12 code bits and 16 value bits a sample.
constexpr uint64_t kMostBytesPerSample = 4;

/// The counts of codes of each length from 1 to 16, then the symbols in the order of their codes.
constexpr std::array<uint8_t, 16> kBuiltInCounts = {0, 2, 3, 1, 1, 1, 1, 1, 1, 2, 0, 0, 0, 0, 0, 0};
constexpr std::array<uint8_t, 13> kBuiltInSymbols = {3, 4, 2, 5, 1, 6, 0, 7, 8, 9, 10, 11, 12};

using CodeTree = PrefixCodes<kLongestCode>;

bool DescribesCodes(const zv_pentax_values::Huffman& huffman) {
  if ((huffman.fKind != 1 && huffman.fKind != 3) || huffman.fHeader[1] == 0) return false;
  // Kind 3 lists fifteen codes and kind 1 thirteen. A list of nothing but zeros counts as no
  // description and leads to the built-in table.
  const size_t count = huffman.fKind == 3 ? 15 : 13;
  return std::ranges::any_of(std::span(huffman.fCodes).first(count), [](uint16_t c) { return c != 0; }) ||
         std::ranges::any_of(std::span(huffman.fLengths).first(count), [](uint8_t l) { return l != 0; });
}

/// The tree of the description, with the predictors' first value; or the built-in one, starting from 0.
int32_t BuildTree(const zv_pentax_values::Huffman& huffman, CodeTree& tree) {
  if (DescribesCodes(huffman)) {
    const uint32_t count = huffman.fKind == 3 ? 15 : 13;
    for (uint32_t j = 0; j < count; ++j) {
      const uint32_t length = huffman.fLengths[j];
      RequireFormat(length >= 1 && length <= kLongestCode, "Bad Pentax code length");
      // Codes are stored against the top of 12 bits: 0xE00 with length 3 shifts down by 9 to 111.
      // An entry with a bad length refuses the file; it does not fall back to the built-in table.
      tree.Insert(uint32_t{huffman.fCodes[j]} >> (kLongestCode - length), length, uint8_t(j));
    }
    tree.MakeTable();
    return huffman.fHeader[0];
  }
  uint32_t code = 0;
  size_t next = 0;
  for (uint32_t length = 1; length <= kBuiltInCounts.size(); ++length) {
    // Codes count upward within a length and double on the way to the next. Length 2 gets 00 and
    // 01 for symbols 3 and 4, then length 3 starts at 100 for symbol 2.
    for (uint32_t i = 0; i < kBuiltInCounts[length - 1]; ++i) tree.Insert(code++, length, kBuiltInSymbols[next++]);
    code <<= 1;
  }
  tree.MakeTable();
  return 0;
}

}  // namespace

uint64_t PentaxMostCodedBytes(const dng_image& image) {
  return uint64_t{image.Width()} * image.Height() * kMostBytesPerSample;
}

void ReadPentaxCompressed(dng_host& host, std::span<const uint8_t> codes, const zv_pentax_values::Huffman& huffman,
                          dng_image& image, uint32_t bits) {
  RequireFormat(bits >= 1 && bits <= 16, "Bad Pentax sample size");
  CodeTree tree;
  // A first value above the sample range is lowered to the largest sample.
  const int32_t first = std::min<int32_t>(BuildTree(huffman, tree), (1 << bits) - 1);
  const int32_t largest = (1 << bits) - 1;

  const uint32_t width = image.Width();
  BitReader reader(codes);

  std::array<int32_t, 4> vertical = {first, first, first, first};
  const dng_rect& bounds = image.Bounds();
  PutRows(host, image, {.fArea = bounds}, [&](int32_t row, std::span<uint16_t> out) {
    int32_t* rowVertical = &vertical[2 * size_t((row - bounds.t) & 1)];
    std::array<int32_t, 2> horizontal{};
    for (uint32_t column = 0; column < width; ++column) {
      // Must come before the peek: one sample can use 12 bits of code and up to 14 of difference.
      reader.Refill();
      const CodeTree::Entry entry = tree.Find(uint32_t(reader.Peek() >> (64 - kLongestCode)));
      RequireFormat(entry.fLength != 0, "A Pentax code that the tree does not hold");
      reader.Skip(entry.fLength);
      const uint32_t length = entry.fSymbol;
      const int32_t difference = CodedDifference(reader.Take(length), length);
      // The reference writes back into the state. Column 0 of row 2 starts from column 0 of row 0,
      // and the clamped result also seeds this row's horizontal predictor.
      int32_t& predictor = column < 2 ? rowVertical[column] : horizontal[column & 1];
      predictor = std::clamp(predictor + difference, 0, largest);
      if (column < 2) horizontal[column] = predictor;
      out[column] = static_cast<uint16_t>(predictor);
    }
    // Checked once a row, after its samples are decoded, so a short row raises the error before
    // the next one begins.
    if (reader.Overrun()) ThrowDngError(kErrorEndOfFile, "Pentax raw data end too soon");
  });
}
