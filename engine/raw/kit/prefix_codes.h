#pragma once

// The prefix codes that a file or a table gives code by code, rather than by how many there are of each length as
// lossless JPEG's are (those are the JPEG decoder's HuffmanDecodeTable).

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "foundation/core/errors.h"

/// Codes of at most `kLongest` bits, as a tree in a pool of nodes as small as the longest description needs, and the
/// table that the tree makes for looking up the next kLongest bits at once.
template <uint32_t kLongest>
class PrefixCodes {
 public:
  PrefixCodes() { fNodes.push_back({}); }

  /// The code's bits, most significant first: 0 goes to the first branch.
  void Insert(uint32_t code, uint32_t length, uint8_t symbol) {
    RequireFormat(length >= 1 && length <= kLongest, "Bad length of a prefix code");
    int32_t node = 0;
    for (uint32_t i = length; i-- > 0;) {
      RequireFormat(fNodes[size_t(node)].fSymbol < 0, "The codes are not a prefix code");
      const uint32_t bit = (code >> i) & 1;
      int32_t next = fNodes[size_t(node)].fChild[bit];
      if (next == 0) {
        RequireFormat(fNodes.size() < kPool, "Too many prefix codes");
        next = static_cast<int32_t>(fNodes.size());
        fNodes.push_back({});
        fNodes[size_t(node)].fChild[bit] = next;
      }
      node = next;
    }
    Node& leaf = fNodes[size_t(node)];
    RequireFormat(leaf.fSymbol < 0 && leaf.fChild[0] == 0 && leaf.fChild[1] == 0, "The codes are not a prefix code");
    leaf.fSymbol = symbol;
  }

  /// For each value of the next kLongest bits, the symbol and the length of its code, or a length of 0 where the bits
  /// lead to no symbol.
  void MakeTable() {
    fTable.assign(size_t{1} << kLongest, Entry{});
    Fill(0, 0, 0);
  }

  struct Entry {
    uint8_t fSymbol = 0;
    uint8_t fLength = 0;
  };
  Entry Find(uint32_t next) const { return fTable[next]; }

 private:
  static constexpr size_t kPool = 32;
  struct Node {
    std::array<int32_t, 2> fChild{};  ///< 0 for none: the root is no one's child.
    int32_t fSymbol = -1;
  };

  void Fill(int32_t node, uint32_t code, uint32_t length) {
    const Node& n = fNodes[size_t(node)];
    if (n.fSymbol >= 0) {
      const uint32_t first = code << (kLongest - length);
      const uint32_t count = 1u << (kLongest - length);
      std::fill_n(fTable.begin() + first, count, Entry{uint8_t(n.fSymbol), uint8_t(length)});
      return;
    }
    for (uint32_t bit = 0; bit < 2; ++bit) {
      if (n.fChild[bit] != 0) Fill(n.fChild[bit], code << 1 | bit, length + 1);
    }
  }

  std::vector<Node> fNodes;
  std::vector<Entry> fTable;
};
