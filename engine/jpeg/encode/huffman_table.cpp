/*
 * Produces the Huffman tables of a scan from counted symbols, from built-in records or from the
 * caller's. For counted symbols, the two rarest groups are merged until one is left, which gives
 * each symbol a code length; lengths beyond the limit are then shortened. All three sources end in
 * JPEGHuffmanTable::Load, which checks the record and fills the codes by symbol. Counting has to
 * be complete before BuildOptimal, and slots that are not in use are passed over.
 */
#include "jpeg/encode/huffman_table.h"

#include <algorithm>
#include <span>

#include "jpeg/common/error.h"

namespace ZQJPEG::Impl {
namespace {

/// Takes the code of all ones, which no real symbol may have.
constexpr int kReservedSymbol = 256;
// One entry for each byte value and one for the reserved symbol.
constexpr int kSymbolCount = kReservedSymbol + 1;
constexpr int kNoSymbol = -1;
// Eight-bit baseline samples need at most 11 bits for a DC difference and 10 for an AC
// coefficient.
constexpr uint32_t kLargestDCSize = 11;
constexpr uint32_t kLargestACSize = 10;

using Frequencies = std::array<uint64_t, kSymbolCount>;
using CodeSizes = std::array<uint32_t, kSymbolCount>;

/// Luminance, then chrominance, for the levels 0-2, 3-5, 6-10 and 11-12.
constexpr HuffmanRecord kBuiltInDC[][2] = {
    {{{0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {1, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
     {{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}},
    {{{0, 1, 5, 1, 1, 1, 1, 1, 1}, {3, 0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11}},
     {{0, 1, 5, 1, 1, 1, 1, 1, 1}, {1, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}},
    {{{0, 0, 7, 1, 1, 1, 1, 1}, {4, 5, 3, 2, 6, 1, 0, 7, 8, 9, 10, 11}},
     {{0, 2, 2, 3, 1, 1, 1, 1, 1}, {1, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}},
    {{{0, 0, 6, 2, 3, 1}, {7, 8, 6, 5, 4, 9, 3, 10, 2, 1, 0, 11}},
     {{0, 0, 6, 3, 1, 1, 1}, {6, 5, 4, 3, 7, 2, 8, 1, 9, 0, 10, 11}}},
};

size_t BuiltInGroup(int32_t quality) {
  constexpr std::array<size_t, 13> kGroups = {0, 0, 0, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3};
  // The cast turns negative qualities into large numbers, so one comparison catches both ends.
  // Qualities that are not levels use the group of levels 6-10.
  return uint32_t(quality) < kGroups.size() ? kGroups[quality] : 2;
}

/// Ties go to the larger symbol.
int RarestSymbol(const Frequencies& frequencies, int except) {
  int rarest = kNoSymbol;
  for (int symbol = 0; symbol < kSymbolCount; ++symbol) {
    // A count of 0 marks a symbol that does not occur or has already been merged into another's
    // group.
    if (symbol == except || frequencies[symbol] == 0) continue;
    // With a count of 1 and the largest number, the reserved symbol wins all ties in the first
    // merge, and so ends up among the longest codes.
    if (rarest == kNoSymbol || frequencies[symbol] <= frequencies[rarest]) rarest = symbol;
  }
  return rarest;
}

// Works on a copy, since merging destroys the counts. With counts 5 and 2 for symbols 0 and 1 and
// 1 for the reserved one, the first merge joins 256 and 1, the second adds 0, and the lengths
// become 1 for symbol 0 and 2 for the others.
CodeSizes ComputeCodeSizes(Frequencies frequencies) {
  CodeSizes sizes{};
  std::array<int, kSymbolCount> nextInTree;
  nextInTree.fill(kNoSymbol);
  for (;;) {
    const int first = RarestSymbol(frequencies, kNoSymbol);
    const int second = RarestSymbol(frequencies, first);
    if (second == kNoSymbol) return sizes;
    frequencies[first] += frequencies[second];
    frequencies[second] = 0;

    // Each group is a chain that starts at the symbol holding its count. The second chain is hung
    // on the end of the first, and all members then lie one level deeper.
    int last = first;
    while (nextInTree[last] != kNoSymbol) last = nextInTree[last];
    nextInTree[last] = second;
    for (int symbol = first; symbol != kNoSymbol; symbol = nextInTree[symbol]) ++sizes[symbol];
  }
}

/// How many codes have each length, once the long ones are shortened and the reserved one is gone.
std::array<uint8_t, kMaxCodeLength> AdjustBits(const CodeSizes& sizes) {
  std::array<uint32_t, kSymbolCount> countOfLength{};
  for (const uint32_t size : sizes) ++countOfLength[size];

  // 257 symbols can reach a length of 256 at most, so the walk starts there.
  for (uint32_t length = kSymbolCount - 1; length > kMaxCodeLength; --length) {
    while (countOfLength[length] > 0) {
      // The longest codes come in pairs. One of a pair takes over their common prefix, one bit
      // shorter; the other shares a shorter code that is split in two. With a pair at length 18
      // and the nearest shorter code at 5, this leaves one code at 17 and two at 6 in place of the
      // one at 5. The number of codes and the space they fill stay the same.
      uint32_t shorter = length - 2;
      while (countOfLength[shorter] == 0) --shorter;
      countOfLength[length] -= 2;
      countOfLength[length - 1] += 1;
      countOfLength[shorter + 1] += 2;
      countOfLength[shorter] -= 1;
    }
  }
  // The reserved symbol gives up one of the longest codes, which keeps the code of all ones free.
  uint32_t longest = kMaxCodeLength;
  while (countOfLength[longest] == 0) --longest;
  --countOfLength[longest];

  std::array<uint8_t, kMaxCodeLength> counts;
  std::copy_n(&countOfLength[1], counts.size(), counts.begin());
  return counts;
}

void LoadInUse(HuffmanTables::Slots& slots, auto&& recordForSlot) {
  for (uint32_t slot = 0; slot < kTableSlots; ++slot) {
    // The record is fetched only for slots in use, so a caller need not supply the others.
    if (slots[slot].fInUse) slots[slot].Load(recordForSlot(slot));
  }
}

HuffmanRecord CallerRecord(const ZQJPEGDHTEntry& entry, uint32_t slot) {
  Require(slot < entry.slotCount && entry.selectors[slot] < kTableSlots, eZQJPEGErrorInvalidArgument);
  return {std::to_array(entry.counts[entry.selectors[slot]]), std::to_array(entry.values[entry.selectors[slot]])};
}

/// With the reserved symbol, which takes part so that no code is all ones.
Frequencies WithReservedSymbol(const std::array<uint64_t, 256>& counted) {
  Frequencies frequencies;
  std::ranges::copy(counted, frequencies.begin());
  frequencies[kReservedSymbol] = 1;
  return frequencies;
}

}  // namespace

// Looks at the lengths before AdjustBits shortens them.
bool JPEGHuffmanTable::NeedsLongCodes() const {
  return std::ranges::max(ComputeCodeSizes(WithReservedSymbol(fFrequencies))) > kMaxCodeLength;
}

void JPEGHuffmanTable::BuildOptimal() {
  const CodeSizes sizes = ComputeCodeSizes(WithReservedSymbol(fFrequencies));

  HuffmanRecord record{.counts = AdjustBits(sizes)};
  auto next = record.values.begin();
  // Symbols are listed by their lengths before shortening, which may exceed the limit, so the loop
  // runs to the longest. Only the order counts here: the adjusted counts deal out the final
  // lengths along the list, and frequent symbols keep the short ones.
  for (uint32_t size = 1, longest = std::ranges::max(sizes); size <= longest; ++size) {
    for (int symbol = 0; symbol < kReservedSymbol; ++symbol) {
      if (sizes[symbol] == size) *next++ = uint8_t(symbol);
    }
  }
  Load(record);
}

void JPEGHuffmanTable::Load(const HuffmanRecord& record) {
  // Checked before anything is stored, so that a bad record does not replace the table.
  Require(record.IsValid(), eZQJPEGErrorInvalidArgument);
  fRecord = record;
  record.ForEachCode(
      [&](uint8_t symbol, uint32_t code, uint32_t length) { fCodes[symbol] = {uint16_t(code), uint16_t(length)}; });
}

void HuffmanTables::BuildOptimal() {
  for (Slots* slots : {&dc, &ac}) {
    for (JPEGHuffmanTable& table : *slots) {
      if (table.fInUse) table.BuildOptimal();
    }
  }
}

void HuffmanTables::CountEverySymbol() {
  for (JPEGHuffmanTable& table : dc) {
    for (uint32_t size = 0; size <= kLargestDCSize; ++size) table.Count(size);
  }
  for (JPEGHuffmanTable& table : ac) {
    table.Count(kSymbolEndOfBlock);
    table.Count(kSymbolZeroRun);
    // Sixteen runs with ten sizes make 160 symbols, 162 with the two above. The run fills the
    // upper four bits: run 2 with size 3 is 35.
    for (uint32_t run = 0; run < 16; ++run) {
      for (uint32_t size = 1; size <= kLargestACSize; ++size) table.Count(run * 16 + size);
    }
  }
}

// The level selects only the DC tables, while the AC tables are the standard ones at each level.
// Every slot above 0 gets the chrominance table.
void HuffmanTables::LoadBuiltIn(int32_t quality) {
  LoadInUse(dc, [&](uint32_t slot) { return kBuiltInDC[BuiltInGroup(quality)][slot > 0]; });
  LoadInUse(ac, [](uint32_t slot) { return StandardACRecord(slot > 0); });
}

void HuffmanTables::LoadCallerTables(const ZQJPEGCompressionParams& params) {
  LoadInUse(dc, [&](uint32_t slot) { return CallerRecord(params.dc, slot); });
  LoadInUse(ac, [&](uint32_t slot) { return CallerRecord(params.ac, slot); });
}

}  // namespace ZQJPEG::Impl
