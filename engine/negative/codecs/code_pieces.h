#pragma once

// One chain of Huffman codes, cut into pieces for several threads. A walk of the codes begun at an arbitrary bit soon
// falls into step with the true one: once the two reach the same code start, with the same table due there, they are
// the same from then on. So each piece is walked from its first bit, and the walk of the piece before goes on past
// that bit until it reaches a code start of this walk. Counting the codes so gives each piece its first true code and
// the number of codes before it. The walk that finds a piece's end decodes the piece as it goes, and its values are
// kept, so that each code but those of the last piece is walked once to find the pieces and never again.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <numeric>
#include <utility>
#include <vector>

#include "foundation/core/memory.h"
#include "foundation/core/safe_arithmetic.h"
#include "foundation/host/host.h"
#include "foundation/host/parallel_for.h"

/// Values that a walk decodes, in memory that grows as it goes.
class CodeValues {
 public:
  /// Begins with room for `capacity` values at `data`, which `memory` holds.
  void Lend(std::shared_ptr<dng_memory_block> memory, uint16_t* data, uint64_t capacity) {
    fMemory = std::move(memory);
    fData = data;
    fCapacity = capacity;
  }

  /// Room for `count` values from `at` on.
  uint16_t* Room(dng_host& host, uint64_t at, uint64_t count) {
    if (at + count > fCapacity) {
      const uint64_t capacity = std::max(at + count, 2 * fCapacity);
      std::shared_ptr<dng_memory_block> grown = host.Allocate(SafeUnsignedMult64(sizeof(uint16_t), capacity));
      if (fData) std::copy_n(fData, at, grown->Buffer<uint16_t>());
      fMemory = std::move(grown);
      fData = fMemory->Buffer<uint16_t>();
      fCapacity = capacity;
    }
    return fData + at;
  }
  const uint16_t* Data() const { return fData; }

 private:
  std::shared_ptr<dng_memory_block> fMemory;
  uint16_t* fData = nullptr;
  uint64_t fCapacity = 0;
};

/// A piece of the chain, for a thread of its own.
struct CodePiece {
  uint64_t fFirstBit = 0;   ///< Where its first true code begins.
  uint64_t fFirstCode = 0;  ///< The number of codes before it.
  uint64_t fCodeCount = 0;
  /// The values of its codes, from `fFirstValue` on, where the search for the pieces decoded them; empty for the last
  /// piece, which is decoded afterwards.
  CodeValues fValues;
  uint64_t fFirstValue = 0;
};

/// A walk that finds the pieces makes room for so many values at a time.
inline constexpr uint64_t kValuesAtOnce = 256;

/// The chain takes `phases` tables in turn, the first at bit 0. `walk(bit)` makes a walker that decodes from that bit
/// as if the first table were due there: `Next(value)` and `NextTwo(first, second)` take one or two codes, false
/// where none matches, and `Next()` and `NextTwo()` do the same without the values;
/// `Position()` is its bit and `Overrun()` says whether it has read beyond the data. The pieces divide the first
/// `spanBytes` of the `dataBytes`, and hold `codes` codes in all. Empty where the data cannot be cut so, for too few
/// bytes or threads or a walk that went astray: the caller then decodes them in order.
template <class MakeWalker>
std::vector<CodePiece> FindCodePieces(dng_host& host, uint64_t dataBytes, uint64_t spanBytes, uint64_t codes,
                                      uint32_t phases, const MakeWalker& walk) {
  // Of as many code starts from its first bit; the true walk meets it among them.
  constexpr uint32_t kStartsKept = 4096;
  struct Piece {
    uint64_t fFirstBit = 0;
    std::vector<uint64_t> fStarts;
    uint64_t fWalked = 0;   // Codes from its first bit to where its walk met the next piece's.
    uint32_t fMet = 0;      // Which of its starts the walk of the piece before met; 0 for the first.
    bool fMetNext = false;  // Whether its walk met the next piece's.
    CodeValues fValues;     // Of the codes of its walk, from its first bit on.
  };

  const uint64_t span = std::min(spanBytes, dataBytes);
  // Many more pieces than threads, so that a thread that the machine holds back, or a piece that decodes slowly,
  // delays the others less.
  const uint32_t threads = host.PerformAreaTaskThreads();
  const uint64_t wanted =
      threads < 2 || phases == 0 ? 0 : std::min<uint64_t>(uint64_t{threads} * 16, span / host.MinCodePieceBytes());
  if (wanted < 2 || codes == 0) return {};
  std::vector<Piece> pieces(wanted);
  for (uint64_t index = 0; index < wanted; ++index) pieces[index].fFirstBit = span * index / wanted * 8;
  const auto count = static_cast<uint32_t>(wanted);
  ParallelFor(host, count, [&](uint32_t index, uint32_t) {
    Piece& piece = pieces[index];
    const uint64_t end = index + 1 < count ? pieces[index + 1].fFirstBit : dataBytes * 8;
    auto walker = walk(piece.fFirstBit);
    piece.fStarts.reserve(kStartsKept);
    while (piece.fStarts.size() < kStartsKept && walker.Position() < end) {
      piece.fStarts.push_back(walker.Position());
      if (!walker.Next()) break;
    }
  });

  // One block holds the values of all the pieces that are walked to their ends, so that the memory comes in large
  // pages. Pieces of as many bytes may hold very different numbers of codes, so each has room for as many as the
  // codes at its start take bits, and some more, within twice its share of them all; a piece that needs more grows
  // its own.
  const uint64_t even = codes / count + 1;
  std::vector<uint64_t> rooms(count - 1);
  for (uint32_t index = 0; index + 1 < count; ++index) {
    const std::vector<uint64_t>& starts = pieces[index].fStarts;
    const uint64_t bits = pieces[index + 1].fFirstBit - pieces[index].fFirstBit;
    const uint64_t walked = starts.size() > 1 ? starts.back() - starts.front() : 0;
    const uint64_t expected = walked == 0 ? even : std::min(2 * even, bits * (starts.size() - 1) / walked + 1);
    rooms[index] = expected + expected / 8 + 2 * kValuesAtOnce;
  }
  const uint64_t allRooms = std::accumulate(rooms.begin(), rooms.end(), uint64_t{0});
  const std::shared_ptr<dng_memory_block> values = host.Allocate(SafeUnsignedMult64(sizeof(uint16_t), allRooms));
  for (uint64_t index = 0, at = 0; index + 1 < count; at += rooms[index++]) {
    pieces[index].fValues.Lend(values, values->Buffer<uint16_t>() + at, rooms[index]);
  }

  // Room for the values of a walk's next `count` codes.
  const auto room = [&](Piece& piece, uint64_t walked, uint64_t count) {
    return piece.fValues.Room(host, walked, std::max<uint64_t>(count, kValuesAtOnce));
  };
  // Counts the codes of a piece until its walk, `walked` codes from the piece's first bit, meets the next one's.
  const auto meet = [&](uint32_t index, auto& walker, uint64_t walked) {
    Piece& piece = pieces[index];
    Piece& next = pieces[index + 1];
    // Going a code past the next piece's first bit does no harm: a walk that has met another stays with it.
    while (walker.Position() < next.fFirstBit) {
      uint16_t* const values = room(piece, walked, 2);
      if (!walker.NextTwo(values[0], values[1])) return;
      walked += 2;
    }
    for (size_t start = 0; start < next.fStarts.size();) {
      const uint64_t position = walker.Position();
      while (start < next.fStarts.size() && next.fStarts[start] < position) ++start;
      if (start == next.fStarts.size()) return;
      if (next.fStarts[start] == position && start % phases == walked % phases) {
        // The positions only grow, so no code before this one reached past the data.
        if (walker.Overrun()) return;
        piece.fWalked = walked;
        piece.fMetNext = true;
        next.fMet = static_cast<uint32_t>(start);
        return;
      }
      if (!walker.Next(*room(piece, walked, 1))) return;
      ++walked;
    }
  };
  // A walk waits on each code for the one before, so a thread walks two pieces at once, in step, for most of them.
  ParallelFor(host, count / 2, [&](uint32_t pair, uint32_t) {
    const uint32_t first = 2 * pair;
    const bool both = first + 2 < count;
    auto walker = walk(pieces[first].fFirstBit);
    if (!both) return meet(first, walker, 0);
    auto other = walk(pieces[first + 1].fFirstBit);
    const uint64_t end = pieces[first + 1].fFirstBit;
    const uint64_t otherEnd = pieces[first + 2].fFirstBit;
    uint64_t walked = 0;
    bool going = true;
    bool otherGoing = true;
    while (going && otherGoing && walker.Position() < end && other.Position() < otherEnd) {
      // Values for a stretch of pairs at a time, so that the walks stay in registers.
      uint16_t* const values = room(pieces[first], walked, kValuesAtOnce);
      uint16_t* const otherValues = room(pieces[first + 1], walked, kValuesAtOnce);
      for (uint64_t at = 0;
           at < kValuesAtOnce && going && otherGoing && walker.Position() < end && other.Position() < otherEnd;
           at += 2) {
        going = walker.NextTwo(values[at], values[at + 1]);
        otherGoing = other.NextTwo(otherValues[at], otherValues[at + 1]);
        walked += 2;
      }
    }
    if (going) meet(first, walker, walked);
    if (otherGoing) meet(first + 1, other, walked);
  });

  std::vector<CodePiece> placed;
  uint64_t code = 0;
  for (uint32_t index = 0; index < count && code < codes; ++index) {
    Piece& piece = pieces[index];
    const bool last = index + 1 == count;
    if (piece.fMet >= piece.fStarts.size() || (!last && (!piece.fMetNext || piece.fWalked < piece.fMet))) return {};
    const uint64_t held = last ? codes - code : std::min(piece.fWalked - piece.fMet, codes - code);
    placed.push_back({.fFirstBit = piece.fStarts[piece.fMet], .fFirstCode = code, .fCodeCount = held});
    if (!last) {
      placed.back().fValues = std::move(piece.fValues);
      placed.back().fFirstValue = piece.fMet;
    }
    code += held;
  }
  return placed;
}

/// A piece as it is decoded: a band of values at a time, put when the band is full.
template <class Walker>
class PieceCursor {
 public:
  PieceCursor(Walker walker, const CodePiece& piece, uint64_t rowCodes, uint64_t bandCodes, uint16_t* band)
      : fWalker(std::move(walker)),
        fRowCodes(rowCodes),
        fBandCodes(bandCodes),
        fBand(band),
        fSample(piece.fFirstCode),
        fEnd(piece.fFirstCode + piece.fCodeCount) {
    StartBand();
  }

  bool Done() const { return fSample == fEnd; }
  bool RoomForTwo() const { return fAt + 1 < fBandEnd; }

  /// Two more values of the band; false where no code matches.
  bool NextTwo() {
    const bool decoded = fWalker.NextTwo(fBand[fAt - fBandStart], fBand[fAt + 1 - fBandStart]);
    fAt += 2;
    return decoded;
  }

  /// Decodes the rest of the band, puts it and begins the next. False where no code matches, or where the walk read
  /// beyond the data and no zero bits follow them.
  template <class Put>
  bool FinishBand(bool zerosFollow, const Put& put) {
    bool decoded = true;
    while (decoded && RoomForTwo()) decoded = NextTwo();
    if (decoded && fAt < fBandEnd) decoded = fWalker.Next(fBand[fAt++ - fBandStart]);
    // Only the last piece can run out.
    if (!decoded || (fWalker.Overrun() && !zerosFollow)) return false;
    put(fBand + (fSample - fBandStart), fSample, fBandEnd);
    fSample = fBandEnd;
    StartBand();
    return true;
  }

 private:
  void StartBand() {
    fBandStart = fSample / fRowCodes * fRowCodes;
    fBandEnd = std::min(fEnd, fBandStart + fBandCodes);
    fAt = fSample;
  }

  Walker fWalker;
  uint64_t fRowCodes;
  uint64_t fBandCodes;
  uint16_t* fBand;
  uint64_t fSample;
  uint64_t fEnd;
  uint64_t fBandStart = 0;
  uint64_t fBandEnd = 0;
  uint64_t fAt = 0;
};

/// Puts the values of the pieces, on all threads: those that the search for the pieces kept as they are, and those of
/// the last piece decoded in bands of `bandRows` rows of `rowCodes` codes each. `walk(piece)` makes a walker at the
/// piece's first true code, with its table due there, whose `NextTwo` and `Next` give one or two values, false where
/// no code matches. `put(values, from, to)` takes the values `from` to `to`, which lie in one piece, from several
/// threads at once. False where no code matches, or where the last piece reads beyond the data and no zero bits follow
/// them.
template <class MakeWalker, class Put>
bool DecodeCodePieces(dng_host& host, const std::vector<CodePiece>& pieces, uint64_t rowCodes, uint32_t bandRows,
                      bool zerosFollow, const MakeWalker& walk, const Put& put) {
  using Cursor = PieceCursor<decltype(walk(pieces.front()))>;
  const uint64_t bandCodes = rowCodes * bandRows;
  std::vector<std::unique_ptr<dng_memory_block>> bands(std::max(host.PerformAreaTaskThreads(), 1u));
  // A piece to decode takes longer than one to put, so it begins first.
  std::vector<uint32_t> order(pieces.size());
  std::iota(order.begin(), order.end(), 0u);
  std::ranges::stable_partition(order, [&](uint32_t index) { return pieces[index].fValues.Data() == nullptr; });
  std::atomic<bool> whole = true;
  ParallelFor(host, static_cast<uint32_t>(order.size()), [&](uint32_t item, uint32_t thread) {
    const CodePiece& piece = pieces[order[item]];
    if (const uint16_t* const values = piece.fValues.Data()) {
      put(values + piece.fFirstValue, piece.fFirstCode, piece.fFirstCode + piece.fCodeCount);
      return;
    }
    if (!bands[thread]) bands[thread] = host.Allocate(SafeUnsignedMult64(sizeof(uint16_t), bandCodes));
    Cursor cursor(walk(piece), piece, rowCodes, bandCodes, bands[thread]->Buffer<uint16_t>());
    while (!cursor.Done()) {
      if (!cursor.FinishBand(zerosFollow, put)) {
        whole = false;
        return;
      }
    }
  });
  return whole;
}
