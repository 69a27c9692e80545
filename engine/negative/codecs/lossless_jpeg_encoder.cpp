/*
 * Writes a block of interleaved 16-bit samples as a complete lossless JPEG, with one Huffman table
 * for each channel. The pixels are walked twice: the first pass counts how often each category of
 * difference occurs, from which the tables are built, and the second writes the codes. Both passes
 * share a buffer of one row, so a row's differences must be found before they are visited. Headers
 * and tables go straight to the stream, while the scan is gathered in memory and put before the
 * end marker.
 */
#include <array>
#include <bit>
#include <cstdlib>
#include <vector>

#include "foundation/image/pixel_buffer.h"
#include "foundation/streams/stream.h"
#include "jpeg/codec.h"
#include "jpeg/encode/huffman_table.h"
#include "jpeg/encode/output_stream.h"
#include "negative/codecs/lossless_jpeg.h"

namespace {

using namespace ZQJPEG;
using Impl::JPEGHuffmanTable;

/// A difference of 16 bits has a category of 0 to 16.
constexpr uint32_t kCategories = 17;

/// The number of bits in a difference's magnitude.
uint32_t Category(int32_t difference) {
  // Doubling and adding 1 covers zero without a special case: 0 gives bit_width(1) - 1 = 0, 5 and
  // -5 give bit_width(11) - 1 = 3, and -32768 gives bit_width(65537) - 1 = 16.
  return std::bit_width(static_cast<uint32_t>(2 * std::abs(difference) + 1)) - 1;
}

// Holds references to the pixels and the stream, which must outlive it. The pixels must not change
// between the two passes, or a category could turn up that was never counted.
template <uint32_t kChannels>
class lossless_jpeg_encoder {
 public:
  lossless_jpeg_encoder(const dng_pixel_buffer& pixels, uint32_t bitDepth, dng_stream& stream)
      : fPixels(pixels), fBitDepth(bitDepth), fStream(stream), fDifferences(size_t{pixels.fArea.W()} * kChannels) {}

  void Encode() {
    // JPEG stores its 16-bit fields high byte first, so this must come before the first segment.
    const TempBigEndian bigEndian(fStream);
    BuildTables();
    PutMarker(kMarkerSOI);
    PutFrameHeader();
    PutTables();
    PutScanHeader();
    PutScan();
    PutMarker(kMarkerEOI);
  }

 private:
  void FindDifferences(int32_t row) {
    const uint16_t* const samples = fPixels.Pixel<uint16_t>(row, fPixels.fArea.l, fPixels.fPlane);
    for (uint32_t channel = 0; channel < kChannels; ++channel) {
      // A row's first pixel has no left neighbour and is predicted from the pixel above; in the
      // top row half the range stands in, such as 8192 for 14 bits.
      const int32_t above = row == fPixels.fArea.t ? 1 << (fBitDepth - 1) : (samples - fPixels.fRowStep)[channel];
      fDifferences[channel] = static_cast<int16_t>(samples[channel] - above);
    }
    for (size_t i = kChannels; i < fDifferences.size(); ++i) {
      // The cast wraps modulo 65536, so 65535 - 0 becomes -1, and adding -1 to 0 modulo 65536
      // gives 65535 again.
      fDifferences[i] = static_cast<int16_t>(samples[i] - samples[i - kChannels]);
    }
  }

  void ForEachDifference(auto&& visit) const {
    const std::span<const int16_t> differences = fDifferences;
    for (size_t i = 0; i < differences.size(); i += kChannels) {
      for (uint32_t channel = 0; channel < kChannels; ++channel) visit(channel, differences[i + channel]);
    }
  }

  void BuildTables() {
    for (int32_t row = fPixels.fArea.t; row < fPixels.fArea.b; ++row) {
      FindDifferences(row);
      ForEachDifference([&](uint32_t channel, int32_t difference) { fTables[channel].Count(Category(difference)); });
    }
    for (JPEGHuffmanTable& table : fTables) {
      // Where the shortest codes would be longer than a table holds, every category is coded alike.
      if (table.NeedsLongCodes()) {
        // The counts gathered so far must go first, or they would still skew the code lengths.
        table = {};
        for (uint32_t category = 0; category < kCategories; ++category) table.Count(category);
      }
      table.BuildOptimal();
    }
  }

  void PutScan() {
    // A sample takes at most 32 bits, and stuffing may double them.
    constexpr size_t kRoomPerSample = 8;
    Impl::JPEGOutputByteStream scan;
    for (int32_t row = fPixels.fArea.t; row < fPixels.fArea.b; ++row) {
      FindDifferences(row);
      Impl::BitWriter& shared = scan.Reserve(kRoomPerSample * (fDifferences.size() + 1));
      // The row's bits go through a local copy, which must be stored back afterwards so that the
      // next row carries on where this one stopped.
      Impl::BitWriter writer = shared;
      ForEachDifference([&](uint32_t channel, int32_t difference) {
        const uint32_t category = Category(difference);
        const uint32_t valueBits = category % 16;  // The one difference of category 16 needs none.
        // Negative differences are stored less one, cut to their low bits: for -5, of category 3,
        // -6 & 7 gives 010, while 5 gives 101. A leading 0 bit thus marks a negative value.
        const uint32_t value = static_cast<uint32_t>(difference - (difference < 0)) & ((1U << valueBits) - 1);
        const JPEGHuffmanTable::Code code = fTables[channel].CodeOf(category);
        writer.Put(uint32_t{code.bits} << valueBits | value, code.length + valueBits);
      });
      shared = writer;
    }
    // The end marker must start on a byte boundary, so the last byte is filled up before the bytes
    // are taken.
    scan.AlignToByte();
    fStream.Put(scan.Bytes());
  }

  void PutBytes(std::initializer_list<uint32_t> bytes) {
    for (const uint32_t byte : bytes) fStream.Put_uint8(static_cast<uint8_t>(byte));
  }
  void PutMarker(Marker marker) { PutBytes({kMarkerPrefix, marker}); }
  void BeginSegment(Marker marker, uint32_t payloadLength) {
    PutMarker(marker);
    // The length field counts its own two bytes but not the marker: with three channels the frame
    // header has a payload of 6 + 9 = 15, and the field holds 17.
    fStream.Put_uint16(static_cast<uint16_t>(sizeof(uint16_t) + payloadLength));
  }

  void PutFrameHeader() {
    constexpr uint32_t kNotSubsampled = 0x11;
    BeginSegment(kMarkerSOF3, 6 + 3 * kChannels);
    PutBytes({fBitDepth});
    fStream.Put_uint16(SafeCast<uint16_t>(fPixels.fArea.H()));
    fStream.Put_uint16(SafeCast<uint16_t>(fPixels.fArea.W()));
    PutBytes({kChannels});
    for (uint32_t channel = 0; channel < kChannels; ++channel) PutBytes({channel, kNotSubsampled, 0});
  }

  void PutTables() {
    for (uint32_t channel = 0; channel < kChannels; ++channel) {
      const HuffmanRecord& record = fTables[channel].Record();
      BeginSegment(kMarkerDHT, 1 + kMaxCodeLength + record.CodeCount());
      PutBytes({channel});
      fStream.Put(record.counts);
      fStream.Put(std::span(record.values).first(record.CodeCount()));
    }
  }

  void PutScanHeader() {
    constexpr uint32_t kPredictFromLeft = 1;
    BeginSegment(kMarkerSOS, 4 + 2 * kChannels);
    PutBytes({kChannels});
    // The high four bits name the Huffman table, so channel 2 writes 0x20 and matches the slot
    // that PutTables gave it.
    for (uint32_t channel = 0; channel < kChannels; ++channel) PutBytes({channel, channel << 4});
    PutBytes({kPredictFromLeft, 0, 0});
  }

  const dng_pixel_buffer& fPixels;
  uint32_t fBitDepth;
  dng_stream& fStream;
  std::vector<int16_t> fDifferences;  ///< Of one row.
  std::array<JPEGHuffmanTable, kChannels> fTables;
};

}  // namespace

void LosslessJPEGEncode(const dng_pixel_buffer& pixels, uint32_t bitDepth, dng_stream& stream) {
  Require(pixels.fPixelType == PixelType::kUint16 && pixels.fArea.NotEmpty() && bitDepth >= 2 && bitDepth <= 16);
  // The samples of a pixel must lie side by side, because FindDifferences takes the sample
  // kChannels places back as the left neighbour.
  Require(std::cmp_equal(pixels.fColStep, pixels.fPlanes) && (pixels.fPlanes == 1 || pixels.fPlaneStep == 1));
  InitZQJPEGOnce();
  switch (pixels.fPlanes) {
    case 1: return lossless_jpeg_encoder<1>(pixels, bitDepth, stream).Encode();
    case 2: return lossless_jpeg_encoder<2>(pixels, bitDepth, stream).Encode();
    case 3: return lossless_jpeg_encoder<3>(pixels, bitDepth, stream).Encode();
    case 4: return lossless_jpeg_encoder<4>(pixels, bitDepth, stream).Encode();
    default: ThrowProgramError("Too many planes for lossless JPEG");
  }
}
