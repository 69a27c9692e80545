/*
 * Walks through the chunks of a PNG file up to IEND and gathers the header, palette, transparency,
 * colour description and metadata in one record. Pixel data is skipped; only the position of its
 * first chunk is kept, for the reader that unpacks it. A critical chunk with a wrong checksum or
 * an unknown type ends the parsing with an error, while an ancillary one in such a state is merely
 * left out.
 */
#include "ingest/png/chunks.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "foundation/streams/file_signatures.h"
#include "foundation/streams/stream.h"
#include "ingest/png/inflater.h"
#include "negative/picture_limits.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Limits both the ancillary chunks that are read into memory and the size to which each compressed
// one may unpack.
constexpr size_t kLargestMetadata = 32 << 20;
constexpr uint32_t kLongestKeyword = 80;
/// Files hold fractions as multiples of this.
constexpr double kFractionUnit = 1e-5;

bool IsCritical(uint32_t type) { return (type & FourCC("\x20\0\0\0")) == 0; }

// The type is cast from a byte of the file and may be none of the enumerators, such as 5. It then
// falls through the switch and is refused.
bool IsValidDepth(PNGColorType type, uint32_t depth) {
  const bool isSmall = depth == 1 || depth == 2 || depth == 4;
  switch (type) {
    using enum PNGColorType;
    case kGray: return isSmall || depth == 8 || depth == 16;
    case kPalette: return isSmall || depth == 8;
    case kRGB:
    case kGrayAlpha:
    case kRGBAlpha: return depth == 8 || depth == 16;
  }
  return false;
}

Bytes Rest(dng_stream& chunk) { return chunk.GetBytes(chunk.BytesLeft()); }

// Bytes without the prefix come back unchanged, so EXIF is accepted with or without its segment
// header.
Bytes WithoutPrefix(Bytes bytes, std::string_view prefix) {
  if (AsText(bytes).starts_with(prefix)) bytes.erase(bytes.begin(), bytes.begin() + std::ssize(prefix));
  return bytes;
}

/// The form in which many programs keep the blocks of other formats: lines with a name, a length, and the bytes in
/// hexadecimal digits.
Bytes DecodeRawProfile(const Bytes& text) {
  std::string_view digits = AsText(text);
  // Three line ends are passed: that of an empty first line, of the name and of the length. The
  // length itself is not used; all digits to the end of the text are decoded.
  for (int line = 0; line < 3; ++line) {
    const size_t end = digits.find('\n');
    RequireFormat(end != digits.npos);
    digits.remove_prefix(end + 1);
  }

  Bytes bytes;
  for (size_t i = 0; i + 1 < digits.size();) {
    uint8_t byte = 0;
    // Two characters count only if both are digits; otherwise the loop moves on by one, which
    // steps over line breaks. In "4a\n4b" the pair at 2 fails, and the one at 3 gives 0x4b.
    const bool isByte = std::from_chars(&digits[i], &digits[i] + 2, byte, 16).ptr == &digits[i] + 2;
    if (isByte) bytes.push_back(byte);
    i += isByte ? 2 : 1;
  }
  return bytes;
}

// For a single use: Parse moves the record out. NextChunk both reads a chunk and stores its
// contents, so the loop in Parse only has to look at the types.
class ChunkParser {
 public:
  ChunkParser(dng_host& host, dng_stream& stream) : fHost(host), fStream(stream) {}

  zv_png_info Parse() && {
    fStream.SetReadPosition(signature::kPNG.size());
    RequireFormat(NextChunk() == FourCC("IHDR"), "The PNG header is missing");
    while (NextChunk() != FourCC("IEND")) fHost.SniffForAbort();
    RequireFormat(fInfo.fFirstDataChunk != 0, "The PNG file has no pixels");
    // Checked after the walk, when it is certain that no palette will follow.
    RequireFormat(fInfo.fColorType != PNGColorType::kPalette || !fInfo.fPalette.empty(), "The palette is missing");
    return std::move(fInfo);
  }

 private:
  /// Returns its type.
  uint32_t NextChunk() {
    const uint64_t position = fStream.Position();
    const uint32_t length = fStream.Get_uint32();
    const uint32_t type = fStream.Get_uint32();
    // An ancillary chunk that is too large is passed over unread. A critical one cannot be ignored
    // and is read whatever its length.
    if (type == FourCC("IDAT") || (length > kLargestMetadata && !IsCritical(type))) {
      if (type == FourCC("IDAT") && fInfo.fFirstDataChunk == 0) fInfo.fFirstDataChunk = position;
      // The sum is made in 64 bits, as a length near the 32-bit limit would wrap round once the
      // four bytes of checksum are added.
      fStream.Skip(uint64_t{length} + sizeof(uint32_t));
      return type;
    }

    // The checksum covers the type too.
    fStream.SetReadPosition(position + sizeof length);
    // Goes back to the type and reads it together with the data, so that one call computes the
    // checksum. The data then begins four bytes into the block.
    const Bytes bytes = fStream.GetBytes(uint64_t{length} + sizeof type);
    const bool isIntact = fStream.Get_uint32() == crc32_z(0, bytes.data(), bytes.size());
    dng_stream chunk(bytes.data() + sizeof type, length);
    // The byte order set on the file's stream does not extend to this new one over memory.
    chunk.SetBigEndian();

    if (IsCritical(type)) {
      RequireFormat(isIntact, "Wrong checksum in a PNG chunk");
      ParseCritical(type, chunk);
    } else if (isIntact) {
      TryOptionalStep(fHost, [&] { ParseAncillary(type, chunk); });
    }
    return type;
  }

  void ParseCritical(uint32_t type, dng_stream& chunk) {
    switch (type) {
      case FourCC("IHDR"): return ParseHeader(chunk);
      case FourCC("PLTE"):
        // Three bytes an entry and at most 256 entries. An empty palette passes here, but Parse
        // refuses it if the pixels need one.
        RequireFormat(chunk.Length() % 3 == 0 && chunk.Length() <= 3 * 256, "Bad palette");
        fInfo.fPalette = Rest(chunk);
        return;
      case FourCC("IEND"): return;
      // A critical chunk may change the meaning of the pixels, so an unknown one cannot be passed
      // over.
      default: ThrowBadFormat("Unknown critical PNG chunk");
    }
  }

  void ParseHeader(dng_stream& chunk) {
    // The depth is 0 until a header has been read, and IsValidDepth refuses 0, so any other value
    // means a second header.
    RequireFormat(fInfo.fBitDepth == 0, "Two PNG headers");
    const uint32_t width = chunk.Get_uint32();
    // The width comes first in the file but is the second argument, hence the separate read before
    // the call.
    fInfo.fSize = CheckedPictureSize(chunk.Get_uint32(), width);
    fInfo.fBitDepth = chunk.Get_uint8();
    fInfo.fColorType = static_cast<PNGColorType>(chunk.Get_uint8());
    const uint8_t compression = chunk.Get_uint8();
    const uint8_t filterMethod = chunk.Get_uint8();
    const uint8_t interlace = chunk.Get_uint8();
    RequireFormat(
        IsValidDepth(fInfo.fColorType, fInfo.fBitDepth) && compression == 0 && filterMethod == 0 && interlace <= 1,
        "Bad PNG header");
    fInfo.fInterlaced = interlace == 1;
  }

  void ParseAncillary(uint32_t type, dng_stream& chunk) {
    switch (type) {
      case FourCC("tRNS"): fInfo.fTransparency = Rest(chunk); break;
      case FourCC("sRGB"): fInfo.fIsSRGB = true; break;
      // A stored 45455 becomes 0.45455.
      case FourCC("gAMA"): fInfo.fGamma = chunk.Get_uint32() * kFractionUnit; break;
      case FourCC("cHRM"): ParseChromaticities(chunk); break;
      case FourCC("eXIf"): fInfo.fMetadata.fExif = WithoutPrefix(Rest(chunk), signature::kExifSegment); break;
      case FourCC("iCCP"):
        // The profile's name precedes the compressed data and is dropped.
        chunk.GetCString(kLongestKeyword);
        fInfo.fMetadata.fICCProfile = Inflated(chunk, /*skipMethod=*/true);
        break;
      case FourCC("tEXt"):
      case FourCC("zTXt"):
      case FourCC("iTXt"): ParseText(type, chunk); break;
      default: break;
    }
  }

  void ParseChromaticities(dng_stream& chunk) {
    // Filled completely before it is assigned, so a read that throws leaves the record as it was.
    // A stored 31270 becomes 0.3127.
    std::array<dng_xy_coord, 4> points;
    for (dng_xy_coord& point : points) point = {chunk.Get_uint32() * kFractionUnit, chunk.Get_uint32() * kFractionUnit};
    fInfo.fChromaticities = points;
  }

  // A later chunk with the same kind of metadata replaces the earlier one, and unknown keywords
  // are ignored without unpacking their text.
  void ParseText(uint32_t type, dng_stream& chunk) {
    zv_embedded_metadata& metadata = fInfo.fMetadata;
    const std::string keyword = chunk.GetCString(kLongestKeyword);
    if (keyword == signature::kPNGXMPKeyword) {
      metadata.fXMP = TextOf(type, chunk);
    } else if (keyword == "Raw profile type xmp") {
      metadata.fXMP = DecodeRawProfile(TextOf(type, chunk));
    } else if (keyword == "Raw profile type exif" || keyword == "Raw profile type APP1") {
      metadata.fExif = WithoutPrefix(DecodeRawProfile(TextOf(type, chunk)), signature::kExifSegment);
    } else if (keyword == "Raw profile type iptc") {
      const Bytes block = DecodeRawProfile(TextOf(type, chunk));
      // The IPTC data may be wrapped in an image resource; if none is found, the block is taken as
      // it is.
      const std::span wrapped = FindImageResource(block, kResourceIPTC);
      metadata.fIPTC = wrapped.empty() ? block : Bytes(wrapped.begin(), wrapped.end());
    }
  }

  /// The chunk stands after its keyword.
  Bytes TextOf(uint32_t type, dng_stream& chunk) {
    if (type == FourCC("tEXt")) return Rest(chunk);
    if (type == FourCC("zTXt")) return Inflated(chunk, /*skipMethod=*/true);

    // An iTXt chunk has a flag and a method byte here. The method is skipped even for plain text,
    // which is why Inflated must not skip it again.
    const bool isCompressed = chunk.Get_uint8() != 0;
    chunk.Skip(1);
    // The language, and the keyword in that language.
    for (int field = 0; field < 2; ++field) chunk.GetCString(kLongestKeyword);
    return isCompressed ? Inflated(chunk, /*skipMethod=*/false) : Rest(chunk);
  }

  // The ninth call throws, which costs only the ancillary chunk at hand. Metadata thus unpacks to
  // no more than 8 * 32 = 256 MiB in all.
  Bytes Inflated(dng_stream& chunk, bool skipMethod) {
    if (skipMethod) chunk.Skip(1);
    // However many chunks a file repeats, only a few are unpacked.
    RequireFormat(++fChunksInflated <= 8);
    return InflateAll(Rest(chunk), kLargestMetadata);
  }

  dng_host& fHost;
  dng_stream& fStream;
  zv_png_info fInfo;
  uint32_t fChunksInflated = 0;
};

}  // namespace

uint32_t zv_png_info::StoredChannels() const {
  // A palette index is one channel, whatever the entries hold.
  if (fColorType == PNGColorType::kPalette) return 1;
  return (IsGray() ? 1 : 3) + HasAlphaChannel();
}

zv_png_info ParsePNG(dng_host& host, dng_stream& stream) {
  const TempBigEndian order(stream);
  return ChunkParser(host, stream).Parse();
}
