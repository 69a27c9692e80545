/*
 * Walks the marker segments of a JPEG stream and stops at each scan header with a Scan that is
 * ready to decode. ReadNextScan drives the work: it loads a segment into one shared buffer, and
 * the parse functions take it apart through Payload, which fails on a read past the end. Tables,
 * frame and restart interval stay in the parser between calls, so a scan sees what earlier
 * segments defined. A frame header has to come before the first scan, and the Scan points into the
 * parser's own Huffman slots.
 */
#include "jpeg/decode/marker_parser.h"

#include <algorithm>
#include <span>
#include <tuple>
#include <utility>

#include "jpeg/common/error.h"
#include "jpeg/decode/stream_reader.h"

namespace ZQJPEG::Impl {
namespace {

/// A scan of a few bytes can make us visit every block, and real pictures have some tens at most.
constexpr uint32_t kMaxScans = 500;
// The scan decoders shift values left by up to this many bits; a 3 becomes 24576, which still fits
// in int16_t.
constexpr uint32_t kMaxPointTransform = 13;

void RequireWellFormed(bool condition) { Require(condition, eZQJPEGErrorBadFormat); }

// These markers have no length field, so reading one would swallow two bytes of what follows.
bool HasNoPayload(uint8_t marker) { return marker == kMarkerTEM || (marker >= kMarkerRST0 && marker <= kMarkerRST7); }

/// Frames cut from a video leave out their tables, and mean the standard ones.
const HuffmanDecodeTable* TableIn(auto& slots, uint32_t slot, const HuffmanRecord& (*standardRecord)(bool)) {
  // Slots from 2 on have no standard record, so the stream must have defined them.
  RequireWellFormed(slot < kTableSlots && (slots[slot] || slot < 2));
  if (!slots[slot]) slots[slot].emplace(standardRecord(slot == 1));
  // The pointer goes into the parser's array: a later DHT segment for this slot changes the table
  // behind it.
  return &*slots[slot];
}

}  // namespace

/// The bytes of one segment, read with checks.
class MarkerParser::Payload {
 public:
  explicit Payload(std::span<const uint8_t> bytes) : fBytes(bytes) {}

  bool IsEmpty() const { return fBytes.empty(); }

  std::span<const uint8_t> Bytes(size_t count) {
    RequireWellFormed(count <= fBytes.size());
    // The old view is handed back, cut to `count`, while the rest becomes fBytes. Neither subspan
    // nor first reports a count that is too large, hence the check above.
    return std::exchange(fBytes, fBytes.subspan(count)).first(count);
  }
  uint8_t Byte() { return Bytes(1)[0]; }
  uint16_t Word() {
    const auto bytes = Bytes(2);
    // The high byte comes first: 0x01 0x2C gives 300.
    return uint16_t(bytes[0] << 8 | bytes[1]);
  }
  std::pair<uint8_t, uint8_t> Nibbles() {
    const uint8_t byte = Byte();
    return {byte / 16, byte % 16};
  }

 private:
  // The bytes belong to the parser's shared buffer, which the next ReadPayload overwrites.
  std::span<const uint8_t> fBytes;
};

MarkerParser::MarkerParser(JPEGStreamReader& source) : fSource(source) {}

std::optional<Scan> MarkerParser::ReadNextScan() {
  // The start marker is expected once; later calls carry on behind the previous scan.
  if (!std::exchange(fHasStarted, true)) RequireWellFormed(fSource.ReadWord() == (kMarkerPrefix << 8 | kMarkerSOI));

  for (;;) {
    const uint8_t marker = fSource.ReadMarker();
    switch (marker) {
      case kMarkerSOS: return ParseScan(ReadPayload());
      case kMarkerEOI: return std::nullopt;
      case kMarkerSOF0:
      case kMarkerSOF1:
      case kMarkerSOF2: ParseFrame(ReadPayload(), marker == kMarkerSOF2); break;
      case kMarkerDQT: ParseQuantTables(ReadPayload()); break;
      case kMarkerDHT: ParseHuffmanTables(ReadPayload()); break;
      case kMarkerDRI: fRestartInterval = ReadPayload().Word(); break;
      default:
        // The other SOF markers announce coding processes that have no decoder here. DHT lies in
        // the same range but has its own case above.
        Require((marker < kMarkerSOF0 || marker > kMarkerSOF15) && marker != kMarkerDHP, eZQJPEGErrorUnsupported);
        if (HasNoPayload(marker)) break;
        // Reserved markers below SOI and a second SOI fail here, before a length is read for them.
        RequireWellFormed(marker > kMarkerSOI);
        ReadMetaData(marker);
    }
  }
}

uint32_t MarkerParser::ReadPayloadLength() {
  const uint32_t length = fSource.ReadWord();
  RequireWellFormed(length >= sizeof(uint16_t));
  // The length counts its own two bytes, so 67 means 65 bytes of payload. A length below 2 would
  // wrap around here.
  return length - sizeof(uint16_t);
}

MarkerParser::Payload MarkerParser::ReadPayload() {
  fPayload.resize(ReadPayloadLength());
  fSource.ReadBytes(fPayload);
  return Payload(fPayload);
}

void MarkerParser::ReadMetaData(uint8_t marker) {
  const bool isMetaData = (marker >= kMarkerAPP0 && marker <= kMarkerAPP15) || marker == kMarkerCOM;
  // Once a scan has been counted, metadata is skipped, so the list and the transform byte no
  // longer change after the first scan.
  if (!isMetaData || fScanCount > 0) return fSource.SkipBytes(ReadPayloadLength());

  Buffer<uint8_t> payload(ReadPayloadLength());
  fSource.ReadBytes(payload);
  // The size test comes first, as it covers the read at kColorTransformOffset. The byte must also
  // be taken before the payload is moved into the list.
  if (marker == kMarkerAPP14 && payload.size() > kColorTransformOffset &&
      std::equal(kColorTransformIdentifier.begin(), kColorTransformIdentifier.end(), payload.begin())) {
    fTransformByte = payload[kColorTransformOffset];
  }
  fMetaData.push_back({marker, std::move(payload)});
}

// Four components are transformed only if the APP14 byte is there and not 0. For other counts the
// byte decides if present; without it, the picture counts as YCbCr unless its component ids spell
// "RGB".
ColorTransform MarkerParser::GetColorTransform() const {
  if (fFrame.componentCount == 4) return fTransformByte.value_or(0) ? ColorTransform::kYCCK : ColorTransform::kNone;
  const bool isNamedRGB = std::ranges::equal(fFrame.Components(), std::string_view("RGB"), {}, &Component::id);
  return fTransformByte.value_or(!isNamedRGB) ? ColorTransform::kYCbCr : ColorTransform::kNone;
}

void MarkerParser::ParseFrame(Payload payload, bool isProgressive) {
  // A second frame header fails. fFrame is assigned at the very end, so a header that fails
  // halfway leaves it empty.
  RequireWellFormed(fFrame.componentCount == 0);
  const uint8_t precision = payload.Byte();
  Frame frame;
  frame.height = payload.Word();
  frame.width = payload.Word();
  frame.componentCount = payload.Byte();
  RequireWellFormed(frame.width > 0 && frame.componentCount > 0);
  // A height of 0 is legal in the format, which lets a later segment supply it, so it counts as
  // unsupported and not as malformed. The limit on components also keeps the loop below inside the
  // array.
  Require(precision == 8 && frame.height > 0 && frame.componentCount <= kMaxComponents, eZQJPEGErrorUnsupported);

  for (Component& component : std::span(frame.components).first(frame.componentCount)) {
    component.id = payload.Byte();
    std::tie(component.h, component.v) = payload.Nibbles();
    component.quantTable = payload.Byte();
    RequireWellFormed(component.h >= 1 && component.h <= kMaxSamplingFactor && component.v >= 1 &&
                      component.v <= kMaxSamplingFactor && component.quantTable < kTableSlots);
  }
  frame.DeriveGeometry();
  fFrame = frame;
  fIsProgressive = isProgressive;
}

void MarkerParser::ParseQuantTables(Payload payload) {
  while (!payload.IsEmpty()) {
    const auto [isWide, slot] = payload.Nibbles();
    RequireWellFormed(isWide <= 1 && slot < kTableSlots);
    QuantValues& values = fQuantSlots[slot].emplace();
    // Values arrive in zigzag order and are stored at their place in the block. Components that
    // were already scanned keep the copy that NoteScanned made.
    for (const uint8_t place : kZigzag) values[place] = isWide ? payload.Word() : payload.Byte();
  }
}

void MarkerParser::ParseHuffmanTables(Payload payload) {
  while (!payload.IsEmpty()) {
    const auto [isAC, slot] = payload.Nibbles();
    HuffmanRecord record;
    std::ranges::copy(payload.Bytes(record.counts.size()), record.counts.begin());
    // The counts are checked before CodeCount() sets how many bytes are copied into `values`.
    RequireWellFormed(isAC <= 1 && slot < kTableSlots && record.IsValid());
    std::ranges::copy(payload.Bytes(record.CodeCount()), record.values.begin());
    (isAC ? fACSlots : fDCSlots)[slot].emplace(record);
  }
}

Scan MarkerParser::ParseScan(Payload payload) {
  Scan scan{.memberCount = payload.Byte(), .restartInterval = fRestartInterval};
  // A scan ahead of the frame header fails too, as componentCount is still 0 then.
  RequireWellFormed(scan.memberCount >= 1 && scan.memberCount <= fFrame.componentCount && ++fScanCount <= kMaxScans);
  // The member bytes are split off because the progression bytes behind them must be read first:
  // they decide which tables each member needs.
  Payload members(payload.Bytes(2 * scan.memberCount));
  if (fIsProgressive) {
    const uint8_t first = payload.Byte();
    const uint8_t last = payload.Byte();
    const auto [previousBit, bit] = payload.Nibbles();
    SetProgression(scan, first, last, previousBit, bit);
  }

  std::array<bool, kMaxComponents> isTaken{};
  for (Scan::Member& member : std::span(scan.members).first(scan.memberCount)) {
    // Some writers give every component the same id, and mean them in order.
    const uint8_t id = members.Byte();
    while (isTaken[member.component] || fFrame.components[member.component].id != id) {
      // The check comes before the next look at the array, so an unknown id ends the search at the
      // last component.
      RequireWellFormed(++member.component < fFrame.componentCount);
    }
    isTaken[member.component] = true;

    const auto [dcSlot, acSlot] = members.Nibbles();
    // DC refinement reads plain bits and needs no table; asking for one could reject a stream over
    // a slot that the scan does not use.
    if (scan.firstPosition == 0 && scan.kind != Scan::Kind::kDCRefine) {
      member.dc = TableIn(fDCSlots, dcSlot, StandardDCRecord);
    }
    if (scan.lastPosition > 0) member.ac = TableIn(fACSlots, acSlot, StandardACRecord);
  }
  SetGeometry(scan);
  NoteScanned(scan);
  return scan;
}

void MarkerParser::SetProgression(Scan& scan, uint32_t first, uint32_t last, uint32_t previousBit, uint32_t bit) const {
  using enum Scan::Kind;
  const bool isDC = first == 0;
  const bool refines = previousBit != 0;
  // A DC scan may hold several components, but an AC band belongs to one, as the decoder keeps a
  // single end-of-band run.
  RequireWellFormed(isDC ? last == 0 : first <= last && last < kBlockSize && scan.memberCount == 1);
  // Refinement adds one bit at a time: a scan that follows bit 2 must deliver bit 1. A previous
  // bit of 0 marks a first pass.
  RequireWellFormed(bit <= kMaxPointTransform && (!refines || bit + 1 == previousBit));
  scan.kind = isDC ? (refines ? kDCRefine : kDCFirst) : (refines ? kACRefine : kACFirst);
  scan.firstPosition = first;
  scan.lastPosition = last;
  scan.pointTransform = bit;
}

void MarkerParser::SetGeometry(Scan& scan) const {
  // A scan of one component is not interleaved: its MCU is one block, whatever the sampling
  // factors, and the grid is the component's own.
  if (scan.memberCount == 1) {
    const Component& component = fFrame.components[scan.members[0].component];
    scan.mcuColumns = component.BlockColumns();
    scan.mcuRows = component.BlockRows();
    return;
  }
  uint32_t blockCount = 0;
  for (Scan::Member& member : std::span(scan.members).first(scan.memberCount)) {
    member.h = fFrame.components[member.component].h;
    member.v = fFrame.components[member.component].v;
    blockCount += member.h * member.v;
  }
  // DecodeMcus keeps one cursor for each block in an array of this size. Factors 2 x 2, 1 x 1 and
  // 1 x 1 give 6 blocks.
  RequireWellFormed(blockCount <= kMaxBlocksInMcu);
  scan.mcuColumns = fFrame.mcuColumns;
  scan.mcuRows = fFrame.mcuRows;
}

// Copies the quantiser table at the first scan that sets a component's blocks, so that a later DQT
// segment for the same slot leaves the component alone. A refinement or AC scan that comes before
// it finds no table and fails.
void MarkerParser::NoteScanned(const Scan& scan) {
  const bool setsBlocks = scan.kind == Scan::Kind::kSequential || scan.kind == Scan::Kind::kDCFirst;
  for (const Scan::Member& member : std::span(scan.members).first(scan.memberCount)) {
    std::optional<QuantValues>& values = fComponentQuant[member.component];
    if (setsBlocks && !values) values = fQuantSlots[fFrame.components[member.component].quantTable];
    RequireWellFormed(values.has_value());
  }
}

}  // namespace ZQJPEG::Impl
