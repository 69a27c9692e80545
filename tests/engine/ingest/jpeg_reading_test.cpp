/*
 * Feeds whole, damaged, cut and unsupported files to the engine's reader and checks the picture,
 * the metadata or the error code that comes out. Sources are encoded in memory, then altered by
 * adding segments or overwriting bytes of the frame header. The JPEGReader tests cover pixels and
 * metadata segments; the ReadNegative tests cover the choice of format and how a read follows its
 * host.
 */
#include <gtest/gtest.h>

#include "engine/ingest/pictures.h"
#include "foundation/host/abort_sniffer.h"
#include "foundation/host/engine_host.h"
#include "foundation/streams/file_signatures.h"
#include "foundation/streams/stream.h"
#include "ingest/read_negative.h"
#include "metadata/xmp/xmp.h"
#include "support/raises.h"

namespace test {
namespace {

using namespace std::string_view_literals;

// EXIF, XMP and extended XMP all travel under this marker, so the signature at the start of a
// segment tells them apart.
constexpr uint8_t kAPP1 = 0xE1;

// The attributes go into the XML as they are, between single-quoted ones, so a value must not hold
// a single quote. They may use the prefixes xmp and note, which are declared here.
std::string PacketWith(const std::string& attributes) {
  return "<x:xmpmeta xmlns:x='" + std::string(kNamespaceMeta) + "'><rdf:RDF xmlns:rdf='" + std::string(kNamespaceRDF) +
         "'><rdf:Description xmlns:xmp='" + std::string(kNamespaceXMP) + "' xmlns:note='" +
         std::string(kNamespaceXMPNote) + "' " + attributes + "/></rdf:RDF></x:xmpmeta>";
}

// The cases vary the channels, the sampling factors, progressive coding and restart intervals.
TEST(JPEGReader, MatchesLibjpegOnAllThreads) {
  const std::pair<uint32_t, JudgeJPEGOptions> cases[] = {
      {3, {}}, {3, {.h = 1, .v = 1}}, {3, {.progressive = true}}, {3, {.restartInterval = 1}}, {1, {.h = 1, .v = 1}}};
  for (const auto& [channels, options] : cases) {
    const Bytes file = JudgeEncodeJPEG(MakeScene(601, 299, channels), options);
    const auto negative = Open(file);
    EXPECT_EQ(negative->Source(), SourceKind::kJPEG);
    EXPECT_GT(PSNR(ToSRGB(*negative), *JudgeDecodeJPEG(file)), 45);
    // Each level halves the sides and rounds up: 601 goes to 301, 151 and 76, and 299 to 150, 75
    // and 38.
    EXPECT_EQ(negative->GetLevelBounds(3), dng_rect(0, 0, 38, 76));
  }
}

TEST(JPEGReader, TakesUntaggedInksForPrint) {
  const Bytes file = JudgeEncodeJPEG(MakeScene(64, 48, 4), {.h = 1, .v = 1});
  BytePicture inks = *JudgeDecodeJPEG(file);
  // The decoded inks are inverted before the reference print, so 0 becomes 255, while Open gets
  // the file as encoded.
  for (uint8_t& sample : inks.samples) sample = 255 - sample;
  EXPECT_GT(PSNR(ToSRGB(*Open(file)), JudgePrint(inks)), 45);
}

TEST(JPEGReader, KeepsWhatComesBeforeAFaultInTheMetadata) {
  // The orientation, and then a pointer to an EXIF directory far beyond the block.
  const auto exif = "II*\0\x08\0\0\0\2\0\x12\1\3\0\1\0\0\0\x08\0\0\0\x69\x87\4\0\1\0\0\0\0\0\1\0\0\0\0\0"sv;
  // Four segments are damaged, one each for EXIF, XMP, the profile and the resources. The file
  // must still open, and the orientation that precedes the fault in the EXIF must be kept.
  Bytes file = WithSegment(JudgeEncodeJPEG(MakeScene(16, 16)), kAPP1, signature::kExifSegment, AsBytes(exif));
  file = WithSegment(file, kAPP1, signature::kXMPSegment, AsBytes("<x:xmpmeta><unclosed"));
  file = WithSegment(file, 0xE2, signature::kICCSegment, AsBytes("\1\1not a profile"));
  file = WithSegment(file, 0xED, signature::kResourceSegment, AsBytes("8BIM\4\4\0\0\x7F\xFF\xFF\xFF"sv));
  EXPECT_EQ(Open(file)->Orientation(), dng_orientation::kRotate90CCW);
}

TEST(JPEGReader, JoinsOnlyTheExtendedPacketThatTheXMPNames) {
  const auto withExtension = [](Bytes file, char digit, const std::string& label) {
    const std::string packet = PacketWith("xmp:Label='" + label + "'");
    for (const size_t offset : {0, 100}) {
      // An extended packet starts with 40 bytes: a digest of 32 characters, the size of the full
      // packet and the offset of this piece, both big-endian. The packet is cut at 100, so the
      // reader has to join two pieces.
      Bytes payload(40, digit);
      StoreBigEndian(&payload[32], uint32_t(packet.size()));
      StoreBigEndian(&payload[36], uint32_t(offset));
      const std::string piece = offset == 0 ? packet.substr(0, 100) : packet.substr(100);
      payload.insert(payload.end(), piece.begin(), piece.end());
      file = WithSegment(file, kAPP1, signature::kExtendedXMPSegment, payload);
    }
    return file;
  };
  const std::string standard = PacketWith("note:HasExtendedXMP='" + std::string(32, 'A') + "'");
  Bytes file = WithSegment(JudgeEncodeJPEG(MakeScene(16, 16)), kAPP1, signature::kXMPSegment, AsBytes(standard));
  // The standard packet names the digest of 32 letters A, so the label stale, filed under B, must
  // be ignored.
  file = withExtension(withExtension(file, 'A', "named"), 'B', "stale");
  EXPECT_EQ(Open(file)->GetXMP().GetString(kNamespaceXMP, "Label"), "named");
}

TEST(JPEGReader, RefusesTheKindsThatItDoesNotDecodeAsSuch) {
  const Bytes baseline = JudgeEncodeJPEG(MakeScene(16, 16));
  const size_t frame = AsText(baseline).find("\xFF\xC0");
  // From the start of the frame segment, byte 1 is the kind of process and byte 4 the sample
  // precision, after two bytes of length. The rest of the baseline file stays as it was.
  const auto withFrame = [&](uint8_t marker, uint8_t precision) {
    Bytes file = baseline;
    file[frame + 1] = marker;
    file[frame + 4] = precision;
    return file;
  };
  // Samples of 12 bits, the lossless and the hierarchical processes, and arithmetic coding.
  for (const Bytes& file : {withFrame(0xC1, 12), withFrame(0xC3, 8), withFrame(0xC5, 8),
                            JudgeEncodeJPEG(MakeScene(16, 16), {.arithmetic = true})}) {
    EXPECT_RAISES(kErrorUnsupportedCompression, Open(file));
  }
  EXPECT_RAISES(kErrorBadFormat, Open(std::span(baseline).first(baseline.size() / 2)));
}

TEST(ReadNegative, RefusesWhatIsNoWholePicture) {
  const Bytes file = JudgeEncodeJPEG(MakeScene(200, 200));
  // The cuts may fail at different stages, so any engine exception is accepted here; the length is
  // printed to tell which one did not throw.
  for (const size_t length : {size_t{0}, size_t{3}, size_t{100}, file.size() / 2}) {
    EXPECT_THROW(Open(std::span(file).first(length)), dng_exception) << length;
  }
  EXPECT_RAISES(kErrorBadFormat, Open(AsBytes("Dear diary, this is no picture.")));
  // The header of a maker's raw file of a camera that the engine does not read, whole; without the camera's name, or
  // cut short, it is damaged.
  const auto header = AsBytes("FUJIFILMCCD-RAW 0201FF000000");
  Bytes raw(header.begin(), header.end());
  raw.resize(256);
  EXPECT_RAISES(kErrorBadFormat, Open(raw));
  const auto model = AsBytes("FinePix Z9999");
  // The name is written straight after the header text, over zeros from the resize. That alone
  // turns the error from a bad format into an unsupported raw file.
  std::ranges::copy(model, raw.begin() + ptrdiff_t(header.size()));
  EXPECT_RAISES(kErrorUnsupportedRawFormat, Open(raw));
  EXPECT_RAISES(kErrorBadFormat, Open(AsBytes("FUJIFILMCCD-RAW 0201")));

  Bytes huge = file;
  const size_t frame = AsText(huge).find("\xFF\xC0");
  // Height and width follow the precision as two 16-bit numbers, so this sets both to 61440. They
  // fit the format, but the engine refuses the size.
  StoreBigEndian(&huge[frame + 5], 0xF000F000u);
  EXPECT_RAISES(kErrorUnsupportedSize, Open(huge));
}

TEST(ReadNegative, RecognisesHEIFWithoutPixels) {
  // The literal is split because the f of ftyp is a hexadecimal digit and would otherwise join the
  // escape before it. The box length 0x18, or 24, is the whole file.
  const auto negative =
      Open(AsBytes("\0\0\0\x18"
                   "ftypheic\0\0\0\0mif1heic"sv));
  EXPECT_EQ(negative->Source(), SourceKind::kHEIF);
  EXPECT_EQ(negative->FullImage(), nullptr);
}

TEST(ReadNegative, ObeysTheHost) {
  struct ImpatientSniffer : dng_abort_sniffer {
    void Sniff() override {
      // The first two calls pass and the third throws, so the read is cancelled only if it asks at
      // least three times.
      if (++fCalls > 2) ThrowDngError(kErrorCancelled);
    }
    int fCalls = 0;
  } sniffer;
  const Bytes file = JudgeEncodeJPEG(MakeScene(64, 2000));
  dng_stream stream(file);
  zv_host cancelled(nullptr, &sniffer);
  EXPECT_RAISES(kErrorCancelled, ReadNegative(cancelled, stream));

  zv_host reducing;
  reducing.fProxySize = 500;
  // The stream is not rewound after the cancelled read. With the long side limited to 500, the
  // picture of 2000 by 64 becomes 500 by 16, and level 1 is half of that.
  EXPECT_EQ(ReadNegative(reducing, stream)->GetLevelBounds(1), dng_rect(0, 0, 250, 8));

  zv_host host;
  host.SetNeedsImage(false);
  const auto negative = ReadNegative(host, stream);
  // No pixels are read, yet the size of the original must still be known.
  EXPECT_FALSE(negative->HasLevel(0));
  EXPECT_EQ(negative->OriginalFinalSize(), dng_point(2000, 64));
}

}  // namespace
}  // namespace test
