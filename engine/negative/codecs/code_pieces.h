#pragma once

// One chain of Huffman codes, cut into pieces for several threads. A walk of the codes begun at an arbitrary bit soon
// falls into step with the true one: once the two reach the same code start, with the same table due there, they are
// the same from then on. So each piece is walked from its first bit, and the walk of the piece before goes on past
// that bit until it reaches a code start of this walk. Counting the codes so gives each piece its first true code and
// the number of codes before it.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/core/memory.h"
#include "foundation/core/safe_arithmetic.h"
#include "foundation/host/host.h"
#include "foundation/host/parallel_for.h"

/// A piece of the chain, for a thread of its own.
struct CodePiece {
  uint64_t fFirstBit = 0;   ///< Where its first true code begins.
  uint64_t fFirstCode = 0;  ///< The number of codes before it.
  uint64_t fCodeCount = 0;
};

/// Pieces of at least this many bytes are worth a thread of their own.
inline constexpr uint64_t kMinCodePieceBytes = uint64_t{1} << 16;

/// The chain takes `phases` tables in turn, the first at bit 0. `walk(bit)` makes a walker that decodes from that bit
/// as if the first table were due there: `Next()` and `NextTwo()` take one or two codes, false where none matches;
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
  };

  const uint64_t span = std::min(spanBytes, dataBytes);
  // Many more pieces than threads, so that a thread that the machine holds back, or a piece that decodes slowly,
  // delays the others less.
  const uint32_t threads = host.PerformAreaTaskThreads();
  const uint64_t wanted =
      threads < 2 || phases == 0 ? 0 : std::min<uint64_t>(uint64_t{threads} * 16, span / kMinCodePieceBytes);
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

  // Counts the codes of a piece until its walk, `walked` codes from the piece's first bit, meets the next one's.
  const auto meet = [&](uint32_t index, auto& walker, uint64_t walked) {
    Piece& piece = pieces[index];
    Piece& next = pieces[index + 1];
    // Going a code past the next piece's first bit does no harm: a walk that has met another stays with it.
    while (walker.Position() < next.fFirstBit) {
      if (!walker.NextTwo()) return;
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
      if (!walker.Next()) return;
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
      going = walker.NextTwo();
      otherGoing = other.NextTwo();
      walked += 2;
    }
    if (going) meet(first, walker, walked);
    if (otherGoing) meet(first + 1, other, walked);
  });

  std::vector<CodePiece> placed;
  uint64_t code = 0;
  for (uint32_t index = 0; index < count && code < codes; ++index) {
    const Piece& piece = pieces[index];
    const bool last = index + 1 == count;
    if (piece.fMet >= piece.fStarts.size() || (!last && (!piece.fMetNext || piece.fWalked < piece.fMet))) return {};
    const uint64_t held = last ? codes - code : std::min(piece.fWalked - piece.fMet, codes - code);
    placed.push_back({.fFirstBit = piece.fStarts[piece.fMet], .fFirstCode = code, .fCodeCount = held});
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

  /// Pairs of values that the band has room for.
  uint64_t PairsLeft() const { return fAt < fBandEnd ? (fBandEnd - fAt) / 2 : 0; }

  /// `pairs` pairs of values of each of two cursors, in step; false where no code matches in either. The walkers are
  /// copied out of the cursors, so that they stay in registers.
  static bool NextPairs(PieceCursor& one, PieceCursor& other, uint64_t pairs) {
    Walker first = one.fWalker;
    Walker second = other.fWalker;
    uint16_t* const firstValues = one.fBand + (one.fAt - one.fBandStart);
    uint16_t* const secondValues = other.fBand + (other.fAt - other.fBandStart);
    bool decoded = true;
    uint64_t pair = 0;
    for (; decoded && pair < pairs; ++pair) {
      decoded = first.NextTwo(firstValues[2 * pair], firstValues[2 * pair + 1]) &
                second.NextTwo(secondValues[2 * pair], secondValues[2 * pair + 1]);
    }
    one.fWalker = first;
    other.fWalker = second;
    one.fAt += 2 * pair;
    other.fAt += 2 * pair;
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
    put(fBand, fBandStart, fSample, fBandEnd);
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

/// Decodes the pieces into bands of `bandRows` rows of `rowCodes` codes each, on all threads. `walk(piece)` makes a
/// walker at the piece's first true code, with its table due there, whose `NextTwo` and `Next` give one or two
/// values, false where no code matches. `put(band, bandStart, from, to)` takes the values `from` to `to` of a band
/// whose first row begins at value `bandStart`, from several threads at once. False where no code matches, or where
/// the last piece reads beyond the data and no zero bits follow them.
template <class MakeWalker, class Put>
bool DecodeCodePieces(dng_host& host, const std::vector<CodePiece>& pieces, uint64_t rowCodes, uint32_t bandRows,
                      bool zerosFollow, const MakeWalker& walk, const Put& put) {
  using Cursor = PieceCursor<decltype(walk(pieces.front()))>;
  const uint64_t bandCodes = rowCodes * bandRows;
  // Two bands a thread, one for each of the pieces that it decodes at once.
  std::vector<std::unique_ptr<dng_memory_block>> bands(2 * std::max(host.PerformAreaTaskThreads(), 1u));
  const auto band = [&](uint32_t index) {
    if (!bands[index]) bands[index] = host.Allocate(SafeUnsignedMult64(sizeof(uint16_t), bandCodes));
    return bands[index]->Buffer<uint16_t>();
  };
  std::atomic<bool> whole = true;
  // A walk waits on each code for the one before, so a thread decodes two pieces at once, in step, while both have
  // room in their bands.
  const auto pairs = static_cast<uint32_t>((pieces.size() + 1) / 2);
  ParallelFor(host, pairs, [&](uint32_t pair, uint32_t thread) {
    const auto decode = [&](Cursor& cursor) {
      while (!cursor.Done()) {
        if (!cursor.FinishBand(zerosFollow, put)) return false;
      }
      return true;
    };
    Cursor first(walk(pieces[2 * pair]), pieces[2 * pair], rowCodes, bandCodes, band(2 * thread));
    if (2 * pair + 1 == pieces.size()) {
      if (!decode(first)) whole = false;
      return;
    }
    Cursor second(walk(pieces[2 * pair + 1]), pieces[2 * pair + 1], rowCodes, bandCodes, band(2 * thread + 1));
    while (!first.Done() && !second.Done()) {
      const bool decoded = Cursor::NextPairs(first, second, std::min(first.PairsLeft(), second.PairsLeft()));
      const bool ended = !decoded || (!first.RoomForTwo() && !first.FinishBand(zerosFollow, put)) ||
                         (!second.RoomForTwo() && !second.FinishBand(zerosFollow, put));
      if (ended) {
        whole = false;
        return;
      }
    }
    if (!decode(first) || !decode(second)) whole = false;
  });
  return whole;
}
