#pragma once

#include <array>
#include <cstdint>

#include "jpeg/common/format.h"
#include "velmora/jpeg.h"

namespace ZQJPEG::Impl {

class JPEGHuffmanTable {
 public:
  struct Code {
    uint16_t bits = 0;
    uint16_t length = 0;  ///< 0 if the symbol has no code.
  };

  void Count(uint32_t symbol) { ++fFrequencies[symbol]; }

  /// Gives the counted symbols the shortest codes of at most 16 bits (T.81 annex K.2).
  void BuildOptimal();
  /// Whether the shortest codes of the counted symbols are longer than 16 bits before BuildOptimal shortens them.
  bool NeedsLongCodes() const;
  /// Raises eZQJPEGErrorInvalidArgument for a record that is not valid.
  void Load(const HuffmanRecord& record);

  const HuffmanRecord& Record() const { return fRecord; }
  Code CodeOf(uint32_t symbol) const { return fCodes[symbol]; }

  bool fInUse = false;

 private:
  std::array<uint64_t, 256> fFrequencies{};
  HuffmanRecord fRecord;
  std::array<Code, 256> fCodes;
};

/// The slots of an encoder. Only the tables in use are built and written.
struct HuffmanTables {
  using Slots = std::array<JPEGHuffmanTable, kTableSlots>;
  Slots dc;
  Slots ac;

  void BuildOptimal();
  /// Counts once more each symbol that 8-bit samples can produce, so that all of them get a code.
  void CountEverySymbol();
  void LoadBuiltIn(int32_t quality);
  void LoadCallerTables(const ZQJPEGCompressionParams& params);
};

}  // namespace ZQJPEG::Impl
