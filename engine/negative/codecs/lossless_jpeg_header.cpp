/*
 * Reads the marker segments of a lossless JPEG up to its coded data and works out how the samples
 * are laid out. Control runs once through the segments in stream order: tables, frame header, more
 * tables, scan header. Huffman tables are collected in slots as they come, and the scan header
 * then picks from them, so it can be read only after them and after the frame header, whose
 * components and precision it is checked against. The layout is chosen last, since it depends on
 * both headers.
 */
#include "negative/codecs/lossless_jpeg_header.h"

#include <algorithm>
#include <optional>

#include "foundation/core/errors.h"
#include "foundation/streams/stream.h"

namespace {

using namespace ZQJPEG;
using Layout = LosslessJPEGHeader::Layout;

constexpr uint32_t kLastStandardPredictor = 7;
constexpr uint32_t kPairPredictor = 8;
/// Of a Huffman table that codes the AC coefficients of DCT blocks.
constexpr uint32_t kCoefficientTableClass = 1;

struct Component {
  uint8_t fID;
  uint8_t fSampling;  ///< Horizontal in the high four bits, vertical in the low.
};

class HeaderParser {
 public:
  explicit HeaderParser(dng_stream& stream) : fStream(stream) {}

  LosslessJPEGHeader Parse() {
    const TempBigEndian bigEndian(fStream);
    RequireFormat(fStream.Get_uint16() == (kMarkerPrefix << 8 | kMarkerSOI), "Not JPEG data");
    // Three kinds of frame pass this step, but the kind is looked at again only if coefficient
    // tables turn up. Without them, an SOF0 or SOF1 frame is read just as an SOF3 frame is.
    const uint8_t frame = ReadTables();
    RequireFormat(frame == kMarkerSOF0 || frame == kMarkerSOF1 || frame == kMarkerSOF3, "Not a lossless JPEG frame");
    ReadFrameHeader();
    RequireFormat(ReadTables() == kMarkerSOS, "A lossless JPEG frame has no scan");
    // Tested only after the second ReadTables, because Huffman tables may stand before or after
    // the frame header.
    if (fHasCoefficientTables) {
      // Sound data of a DCT frame, where a lossless frame holds them only when damaged.
      if (frame != kMarkerSOF3) {
        ThrowDngError(kErrorUnsupportedCompression, "DCT-coded JPEG is not supported in raw data");
      }
      ThrowBadFormat("Not a table for lossless JPEG");
    }
    // Only a DCT frame may leave its height to a segment after its first scan: the coding is told before that.
    RequireFormat(fHeader.fHeight != 0, "The lossless JPEG's frame header is damaged");
    ReadScanHeader();
    fHeader.fLayout = ChooseLayout();
    return fHeader;
  }

 private:
  /// Returns the first marker that opens or ends something.
  uint8_t ReadTables() {
    constexpr uint8_t kMarkerDAC = 0xCC;
    for (;;) {
      const uint8_t marker = ReadNextMarker(fStream);
      // The marker for Huffman tables, 0xC4, lies within this range as well, so the test for
      // kMarkerDHT below has to come before that for isFrame.
      const bool isFrame = marker >= kMarkerSOF0 && marker <= kMarkerSOF15 && marker != kMarkerDAC;
      const bool isBare = marker == kMarkerTEM || (marker >= kMarkerRST0 && marker <= kMarkerRST7);
      if (marker == kMarkerDHT) {
        ReadHuffmanTables();
      } else if (marker == kMarkerDRI) {
        RequireFormat(PayloadLength() == sizeof(uint16_t), "The lossless JPEG's restart interval is damaged");
        fHeader.fRestartInterval = fStream.Get_uint16();
      } else if (isFrame || marker == kMarkerSOI || marker == kMarkerEOI || marker == kMarkerSOS) {
        // Start and end markers are returned too, so that Parse refuses them instead of searching
        // on beyond the image.
        return marker;
      } else if (!isBare && marker != kMarkerDQT) {  // The length of a quantiser segment is not trusted.
        // Bare markers have no length field to read. After a quantiser segment the next call of
        // ReadNextMarker searches through its bytes instead.
        fStream.Skip(PayloadLength());
      }
    }
  }

  uint32_t PayloadLength() {
    const uint32_t length = fStream.Get_uint16();
    RequireFormat(length >= sizeof(uint16_t), "A segment of the lossless JPEG has a damaged length");
    // The field counts its own two bytes, so 17 means that 15 follow; a value of 0 or 1 would wrap
    // around here.
    return length - sizeof(uint16_t);
  }

  void ReadHuffmanTables() {
    const uint64_t length = PayloadLength();
    // One segment may hold several tables, one after another, so reading goes on until the payload
    // is used up.
    for (const uint64_t end = fStream.Position() + length; fStream.Position() < end;) {
      // The high four bits are the class and the low four the slot: 0x01 fills slot 1, while 0x11
      // is a coefficient table, read only to move the stream past it.
      const uint32_t slot = fStream.Get_uint8();
      // Parse decides what a table of AC coefficients means once it knows the frame.
      const bool coefficients = slot >> 4 == kCoefficientTableClass;
      fHasCoefficientTables |= coefficients;
      RequireFormat(coefficients || slot < kTableSlots, "Not a table for lossless JPEG");
      HuffmanRecord passedOver;
      // A later table for the same slot replaces the earlier one.
      HuffmanRecord& record = coefficients ? passedOver : fSlots[slot].emplace();
      fStream.Get(record.counts);
      // Must precede the read below, which would otherwise run past the end of the values.
      RequireFormat(record.CodeCount() <= record.values.size(), "Too many Huffman codes");
      fStream.Get(std::span(record.values).first(record.CodeCount()));
    }
  }

  void ReadFrameHeader() {
    const uint32_t length = PayloadLength();
    fHeader.fPrecision = fStream.Get_uint8();
    fHeader.fHeight = fStream.Get_uint16();
    fHeader.fWidth = fStream.Get_uint16();
    const uint32_t count = fStream.Get_uint8();
    // A height of 0 is let through here, as Parse judges it only after the tables that follow.
    RequireFormat(fHeader.fWidth != 0 && count != 0 && length == 6 + 3 * count,
                  "The lossless JPEG's frame header is damaged");
    RequireFormat(fHeader.fPrecision >= 2 && fHeader.fPrecision <= 16,
                  "The lossless JPEG's precision is not one that JPEG allows");
    for (uint32_t i = 0; i < count; ++i) {
      // Braces guarantee evaluation from left to right, so the ID is read before the sampling
      // factors; the arguments of a plain function call would not.
      fComponents.push_back({fStream.Get_uint8(), fStream.Get_uint8()});
      fStream.Skip(1);  // The quantiser.
    }
  }

  void ReadScanHeader() {
    const uint32_t length = PayloadLength();
    const uint32_t count = fStream.Get_uint8();
    RequireFormat(count >= 1 && count <= kMaxComponents && length == 4 + 2 * count,
                  "The lossless JPEG's scan header is damaged");
    for (uint32_t i = 0; i < count; ++i) {
      RequireFormat(std::ranges::count(fComponents, fStream.Get_uint8(), &Component::fID) != 0,
                    "The lossless JPEG's scan names a component that its frame lacks");
      const uint32_t slot = fStream.Get_uint8() >> 4;
      RequireFormat(slot < kTableSlots && fSlots[slot] && fSlots[slot]->IsValid(),
                    "The lossless JPEG's scan names a Huffman table that it lacks or that is damaged");
      // The table is copied, so two components that name one slot get a copy each. Components()
      // counts these entries and so follows the scan, not the frame.
      fHeader.fTables.push_back(*fSlots[slot]);
    }
    fHeader.fPredictor = fStream.Get_uint8();
    fStream.Skip(1);
    fHeader.fPointTransform = fStream.Get_uint8() % 16;
    // At least one bit has to remain: 14-bit samples allow a transform of 13, which leaves one
    // bit, but not 14.
    RequireFormat(fHeader.fPointTransform < fHeader.fPrecision,
                  "The lossless JPEG's point transform shifts out every bit of its precision");
  }

  Layout ChooseLayout() const {
    const auto isSampled = [&](std::initializer_list<uint8_t> factors) {
      return std::ranges::equal(fComponents, factors, {}, &Component::fSampling);
    };
    const bool evenWidth = fHeader.fWidth % 2 == 0;
    // Subsampling is accepted only in this exact combination. 0x21 means two samples across and
    // one down, and 0x22 two each way, which is why the latter needs an even height too. Anything
    // else falls through to the check that no component is subsampled.
    if (fHeader.fPrecision == 15 && fHeader.fPredictor == 1 && fHeader.Components() == 3 && evenWidth) {
      if (isSampled({0x21, 0x11, 0x11})) return Layout::kYCbCr422;
      if (isSampled({0x22, 0x11, 0x11}) && fHeader.fHeight % 2 == 0) return Layout::kYCbCr420;
    }
    RequireFormat(std::ranges::all_of(fComponents, [](const Component& one) { return one.fSampling == 0x11; }),
                  "The lossless JPEG's components are sampled in a way that no camera writes");
    // With an odd width the pair predictor falls through and is refused below, since 8 is above
    // the last standard predictor.
    if (fHeader.fPredictor == kPairPredictor && evenWidth) return Layout::kPairs;
    RequireFormat(fHeader.fPredictor <= kLastStandardPredictor,
                  "The lossless JPEG's predictor is not one that JPEG names");
    return Layout::kPlain;
  }

  dng_stream& fStream;
  LosslessJPEGHeader fHeader;
  std::vector<Component> fComponents;
  std::array<std::optional<HuffmanRecord>, kTableSlots> fSlots;
  // Once set by any table segment, it stays set.
  bool fHasCoefficientTables = false;
};

}  // namespace

LosslessJPEGHeader LosslessJPEGHeader::Read(dng_stream& stream) { return HeaderParser(stream).Parse(); }

uint8_t ReadNextMarker(dng_stream& stream) {
  for (uint8_t previous = 0;;) {
    const uint8_t byte = stream.Get_uint8();
    // Repeated prefix bytes count as fill, and a prefix followed by 0 is a stuffed data byte: in
    // 12 FF 00 FF FF C4 the marker found is C4.
    if (previous == kMarkerPrefix && byte != kMarkerPrefix && byte != 0) return byte;
    previous = byte;
  }
}
