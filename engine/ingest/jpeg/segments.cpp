/*
 * Recovers metadata blocks from the application segments of a JPEG. Segments are picked by marker
 * and signature, and the signature is cut off. EXIF and XMP come from the first match, while IPTC,
 * profiles and extended XMP are joined from several pieces. Pieces stay views into the segments
 * until they are copied into the result, so the segments must outlive the call.
 */
#include "ingest/jpeg/segments.h"

#include <map>

#include "foundation/core/byte_order.h"
#include "foundation/streams/file_signatures.h"

namespace {

using Bytes = std::span<const uint8_t>;
using ZQJPEG::Marker;

/// What follows the signature, in every segment that has it.
std::vector<Bytes> PayloadsOf(zv_jpeg_segments segments, Marker marker, std::string_view signature) {
  std::vector<Bytes> payloads;
  for (const auto& segment : segments) {
    if (segment.marker == marker && AsText(segment.payload).starts_with(signature)) {
      payloads.push_back(segment.payload.subspan(signature.size()));
    }
  }
  return payloads;
}

void Append(std::vector<uint8_t>& whole, Bytes piece) { whole.insert(whole.end(), piece.begin(), piece.end()); }

std::vector<uint8_t> FirstOf(const std::vector<Bytes>& payloads) {
  std::vector<uint8_t> first;
  if (!payloads.empty()) Append(first, payloads.front());
  return first;
}

/// Each piece begins with its number, from 1, and the count of all.
std::vector<uint8_t> CollectProfile(zv_jpeg_segments segments) {
  std::map<uint32_t, Bytes> pieces;
  uint32_t count = 0;
  // The map puts pieces in order of number, wherever they stand in the file. Of two with the same
  // number the first is kept, while the count is taken from the last piece seen.
  for (const Bytes payload : PayloadsOf(segments, ZQJPEG::kMarkerAPP2, signature::kICCSegment)) {
    if (payload.size() < 2) continue;
    pieces.emplace(payload[0], payload.subspan(2));
    count = payload[1];
  }

  std::vector<uint8_t> profile;
  for (uint32_t number = 1; number <= count; ++number) {
    // One gap discards the whole profile. With a count of 3 and only pieces 1 and 3, the result is
    // empty.
    if (!pieces.contains(number)) return {};
    Append(profile, pieces[number]);
  }
  return profile;
}

std::vector<uint8_t> CollectIPTC(zv_jpeg_segments segments) {
  std::vector<uint8_t> resources;
  // A resource may run across a segment boundary, so the payloads are joined before the search.
  for (const Bytes payload : PayloadsOf(segments, ZQJPEG::kMarkerAPP13, signature::kResourceSegment)) {
    Append(resources, payload);
  }
  const Bytes block = FindImageResource(resources, kResourceIPTC);
  // The block points into the local buffer and must be copied before that goes.
  return {block.begin(), block.end()};
}

}  // namespace

zv_embedded_metadata CollectMetadata(zv_jpeg_segments segments) {
  return {.fExif = FirstOf(PayloadsOf(segments, ZQJPEG::kMarkerAPP1, signature::kExifSegment)),
          .fXMP = FirstOf(PayloadsOf(segments, ZQJPEG::kMarkerAPP1, signature::kXMPSegment)),
          .fIPTC = CollectIPTC(segments),
          .fICCProfile = CollectProfile(segments)};
}

std::vector<uint8_t> CollectExtendedXMP(zv_jpeg_segments segments, std::string_view digest) {
  // Each piece begins with the digest, the length of the whole and its own offset.
  constexpr size_t kDigestLength = 32;
  constexpr size_t kHeaderLength = kDigestLength + 2 * sizeof(uint32_t);

  std::map<uint32_t, Bytes> pieces;
  uint32_t length = 0;
  for (const Bytes payload : PayloadsOf(segments, ZQJPEG::kMarkerAPP1, signature::kExtendedXMPSegment)) {
    // The size is tested first, since the digest and both numbers are read without further checks.
    if (payload.size() < kHeaderLength || AsText(payload.first(kDigestLength)) != digest) continue;
    length = LoadBigEndian<uint32_t>(&payload[kDigestLength]);
    pieces.emplace(LoadBigEndian<uint32_t>(&payload[kDigestLength + sizeof length]), payload.subspan(kHeaderLength));
  }

  std::vector<uint8_t> packet;
  for (const auto& [offset, piece] : pieces) {
    // Pieces come in order of offset and must adjoin. Pieces of 100 and 50 bytes at offsets 0 and
    // 100 make 150; a second piece at 90 or 110 voids the packet.
    if (offset != packet.size()) return {};
    Append(packet, piece);
  }
  // Catches a missing last piece, which leaves no gap between the others.
  return packet.size() == length ? packet : std::vector<uint8_t>();
}
