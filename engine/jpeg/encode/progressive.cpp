// Progressive scans, as T.81 annex G.1.2 codes them.

#include "jpeg/encode/progressive.h"

#include <bit>
#include <span>

#include "jpeg/encode/markers.h"
#include "jpeg/encode/symbol_sink.h"

namespace ZQJPEG::Impl {
namespace {

// A run is coded as a power of two plus extra bits. Size 14 reaches 16384 + 16383 = 32767; size 15
// would need symbol 0xF0, which already means a run of 16 zeros.
constexpr uint32_t kLongestEndOfBandRun = 32767;

/// A DC step is one scan of all components; an AC step is a scan for each.
struct ScriptStep {
  ScanBand band;
  uint8_t luminanceSlot;
  uint8_t chrominanceSlot;

  // A fourth component, index 3, shares the tables of the first.
  uint8_t SlotOf(uint32_t component) const {
    return component == 1 || component == 2 ? chrominanceSlot : luminanceSlot;
  }
};

// {{1, 5}, 0, 2} sends zigzag positions 1 to 5 with slot 0 for luminance and slot 2 for
// chrominance. Steps that name the same slot pool their symbol counts in one table.
constexpr ScriptStep kTwoBands[] = {{{0, 0}, 0, 1}, {{1, 5}, 0, 2}, {{6, 63}, 1, 3}};
constexpr ScriptStep kFourBands[] = {{{0, 0}, 0, 1}, {{1, 2}, 0, 2}, {{3, 5}, 0, 2}, {{6, 14}, 1, 3}, {{15, 63}, 1, 3}};
// The first AC scans hold back bit 0, and the last step adds it for the whole band 1 to 63. DC is
// complete after its first scan.
constexpr ScriptStep kRefinedOnce[] = {
    {{0, 0}, 0, 1}, {{1, 5, 0, 1}, 0, 3}, {{6, 63, 0, 1}, 1, 3}, {{1, 63, 1, 0}, 2, 2}};
// AC holds back two bits, which follow in separate refinements, bit 1 before bit 0. In a refining
// step, previousBit must equal the `bit` of the scan before it for the same coefficients.
constexpr ScriptStep kRefinedTwice[] = {{{0, 0, 0, 1}, 0, 1},  {{1, 5, 0, 2}, 0, 3}, {{6, 63, 0, 2}, 1, 3},
                                        {{1, 63, 2, 1}, 2, 2}, {{0, 0, 1, 0}, 0, 1}, {{1, 63, 1, 0}, 2, 2}};

std::span<const ScriptStep> ScriptOf(int32_t scanMode) {
  switch (scanMode) {
    case eZQJPEGScanProgressiveFourBands: return kFourBands;
    case eZQJPEGScanProgressiveRefinedOnce: return kRefinedOnce;
    case eZQJPEGScanProgressiveRefinedTwice: return kRefinedTwice;
    default: return kTwoBands;
  }
}

/// Holds the bits that refine old coefficients until the symbol that they follow has been written.
class CorrectionBitBuffer {
 public:
  void Append(uint32_t bit) { fBits.push_back(uint8_t(bit)); }

  void MoveTo(CorrectionBitBuffer& other) {
    for (const uint8_t bit : fBits) other.Append(bit);
    fBits.clear();
  }

  void Emit(auto& sink) {
    for (const uint8_t bit : fBits) sink.PutBits(bit, 1);
    fBits.clear();
  }

 private:
  Buffer<uint8_t> fBits;
};

/// Codes the blocks of one AC scan in turn.
template <class Sink>
class ACBandCoder {
 public:
  ACBandCoder(Sink& sink, JPEGHuffmanTable& table, ScanBand band) : fSink(sink), fTable(table), fBand(band) {}

  void Encode(const Block& block) { fBand.previousBit ? EncodeACRefineBlock(block) : EncodeACFirstBlock(block); }

  // Writes the pending run as one symbol, then the correction bits of its blocks. A run of 5 has
  // size 2, so it becomes symbol 0x20 with the extra bits 01; a run of 1 is symbol 0 without extra
  // bits. It must come before any later symbol and before the scan ends.
  void FlushEndOfBandRun() {
    if (fEndOfBandRun == 0) return;
    const auto size = uint32_t(std::bit_width(fEndOfBandRun) - 1);
    fSink.Put(fTable, size * 16, {size, fEndOfBandRun - (1u << size)});
    fRunCorrections.Emit(fSink);
    fEndOfBandRun = 0;
  }

 private:
  /// Without the bits below the scan's; the point transform rounds toward 0.
  int32_t Coefficient(const Block& block, uint32_t position) const {
    const int32_t value = block[kZigzag[position]];
    // For bit 1, -5 becomes -2, where a plain shift would give -3.
    return value < 0 ? -(-value >> fBand.bit) : value >> fBand.bit;
  }

  void ExtendEndOfBandRun() {
    if (++fEndOfBandRun == kLongestEndOfBandRun) FlushEndOfBandRun();
  }

  void EncodeACFirstBlock(const Block& block) {
    // The position after the last nonzero coefficient. In band 1 to 5, values at 1 and 4 give the
    // runs 0 and 2, and the zero at 5 puts the block into the end-of-band run.
    uint32_t runStart = fBand.first;
    for (uint32_t position = fBand.first; position <= fBand.last; ++position) {
      const int32_t value = Coefficient(block, position);
      if (value == 0) continue;
      FlushEndOfBandRun();
      PutAC(fSink, fTable, position - runStart, value);
      runStart = position + 1;
    }
    if (runStart <= fBand.last) ExtendEndOfBandRun();
  }

  // Coefficients above 1 in magnitude were nonzero in an earlier scan and get just a correction
  // bit; those of exactly 1 are new and get a symbol with their sign. Zeros add to the run, while
  // old coefficients are passed over without resetting it.
  void EncodeACRefineBlock(const Block& block) {
    // Ends at first - 1 if the block has no new coefficient. An AC band starts at 1 or later, so
    // this does not wrap.
    uint32_t lastNew = fBand.last;
    while (lastNew >= fBand.first && std::abs(Coefficient(block, lastNew)) != 1) --lastNew;

    uint32_t run = 0;
    for (uint32_t position = fBand.first; position <= fBand.last; ++position) {
      const int32_t value = Coefficient(block, position);
      if (value == 0) {
        ++run;
        continue;
      }
      // Zeros after the last new coefficient are left to the end-of-band run.
      for (; run >= 16 && position <= lastNew; run -= 16) PutRefinement(kSymbolZeroRun, {});
      if (std::abs(value) > 1) {
        // Two's complement gives a negative value the same lowest bit as its magnitude: -3 & 1 is
        // 1.
        fBlockCorrections.Append(value & 1);
      } else {
        // The run is below 16 here, since the loop above has taken out the longer stretches. A run
        // of 3 gives symbol 0x31.
        PutRefinement(run * 16 + 1, SizedValue::Of(value));
        run = 0;
      }
    }
    // If the band ends in a new coefficient, its symbol has already carried out the correction
    // bits and nothing is left to code.
    if (lastNew == fBand.last) return;
    // Has to precede the extension, which may flush the run at its limit and must then include
    // this block's bits.
    fBlockCorrections.MoveTo(fRunCorrections);
    ExtendEndOfBandRun();
  }

  void PutRefinement(uint32_t symbol, SizedValue sign) {
    // The run belongs to earlier blocks, so it goes out before this block's symbol. Its correction
    // bits are kept apart from the block's, as the two sets follow different symbols.
    FlushEndOfBandRun();
    fSink.Put(fTable, symbol, sign);
    fBlockCorrections.Emit(fSink);
  }

  Sink& fSink;
  JPEGHuffmanTable& fTable;
  ScanBand fBand;
  uint32_t fEndOfBandRun = 0;
  CorrectionBitBuffer fRunCorrections;
  CorrectionBitBuffer fBlockCorrections;
};

// The sink of the first pass: it takes the same calls as ScanWriter but starts no scan and writes
// nothing.
struct ScanCounter : SymbolCounter {
  void BeginScan(std::span<const ScanComponent>, ScanBand) {}
  void EndScan() {}
};

/// A run of correction bits has no bound, so this writer makes room at every step.
struct ScanWriter {
  JPEGOutputStream& stream;
  JPEGOutputByteStream bytes;

  void BeginScan(std::span<const ScanComponent> components, ScanBand band) { WriteSOS(stream, components, band); }
  void EndScan() {
    // Without the padding, the last bits would stay in the BitWriter and turn up in the next scan.
    bytes.AlignToByte();
    bytes.DrainTo(stream);
  }
  void PutBits(uint32_t value, uint32_t count) { bytes.Reserve().Put(value, count); }
  void Put(const JPEGHuffmanTable& table, uint32_t symbol, SizedValue extra = {}) {
    PutBits(table.CodeOf(symbol).bits, table.CodeOf(symbol).length);
    PutBits(extra.bits, extra.size);
  }
};

struct ProgressiveEncoder {
  const Frame& frame;
  const BlockStore& store;
  HuffmanTables tables;

  void EncodeDCScan(const ScriptStep& step, auto& sink) {
    std::array<ScanComponent, kMaxComponents> components;
    for (uint32_t c = 0; c < frame.componentCount; ++c) {
      components[c] = {.id = static_cast<uint8_t>(c), .dcSlot = step.SlotOf(c)};
      tables.dc[step.SlotOf(c)].fInUse = true;
    }
    sink.BeginScan(std::span(components).first(frame.componentCount), step.band);
    std::array<int16_t, kMaxComponents> predictors{};
    for (uint32_t row = 0; row < frame.mcuRows; ++row) {
      ForEachBlock(frame, store, row, {0, frame.mcuColumns}, 1, [&](const Block& block, uint32_t c) {
        // The DC shift rounds down, unlike the AC one: -5 becomes -3 for bit 1. Refinement then
        // sends the next lower bit as it is, with no Huffman symbol.
        const auto value = int16_t(block[0] >> step.band.bit);
        step.band.previousBit ? sink.PutBits(value & 1, 1)
                              : PutDC(sink, tables.dc[step.SlotOf(c)], value, predictors[c]);
      });
    }
    sink.EndScan();
  }

  void EncodeACBand(const ScriptStep& step, const Component& component, auto& sink) {
    const ScanComponent member = {.id = component.id, .acSlot = step.SlotOf(component.id)};
    tables.ac[member.acSlot].fInUse = true;
    sink.BeginScan({&member, 1}, step.band);
    ACBandCoder coder(sink, tables.ac[member.acSlot], step.band);
    for (uint32_t row = 0; row < component.BlockRows(); ++row) {
      for (const Block& block : std::span(store.Row(component.id, row), component.BlockColumns())) coder.Encode(block);
    }
    // A run may span rows of blocks but not scans.
    coder.FlushEndOfBandRun();
    sink.EndScan();
  }

  void RunScanScript(std::span<const ScriptStep> script, auto&& sink) {
    for (const ScriptStep& step : script) {
      if (step.band.first == 0) {
        EncodeDCScan(step, sink);
      } else {
        for (const Component& component : frame.Components()) EncodeACBand(step, component, sink);
      }
    }
  }
};

}  // namespace

// Runs the script twice over the same blocks, first to count symbols and then to write them. Both
// passes must produce the same symbols, as one that was not counted has no code. One DHT segment
// before the first scan serves the whole script.
void EncodeProgressive(const Frame& frame, const BlockStore& store, int32_t scanMode, JPEGOutputStream& stream) {
  ProgressiveEncoder encoder{frame, store};
  encoder.RunScanScript(ScriptOf(scanMode), ScanCounter{});
  encoder.tables.BuildOptimal();
  WriteDHT(stream, encoder.tables);
  encoder.RunScanScript(ScriptOf(scanMode), ScanWriter{stream});
}

}  // namespace ZQJPEG::Impl
