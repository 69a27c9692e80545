/*
 * Writes the metadata as a complete XMP packet. The writer checks the options and fills in the
 * defaults when it is made, then builds the head with the RDF, the padding and the trailer as
 * UTF-8 text and encodes each part separately. This lets it work out the padding from encoded
 * sizes, either as a requested amount or as what remains of an exact total. Options that
 * contradict each other or can't be met end in an exception, not in a packet of another shape.
 */
#include <bit>

#include "foundation/core/fingerprint.h"
#include "metadata/xmp/model/meta.h"
#include "metadata/xmp/model/unicode.h"
#include "metadata/xmp/namespaces.h"
#include "metadata/xmp/packet/rdf_writer.h"

namespace {

// The begin attribute holds a byte-order mark in UTF-8. It is encoded along with the rest, so in
// UTF-16 or UTF-32 it takes the form of that encoding.
constexpr std::string_view kPacketHeader = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>";
// The "w" tells other programs that they may rewrite the packet in place, using up its padding;
// the "r" below forbids it.
constexpr std::string_view kWritableTrailer = "<?xpacket end=\"w\"?>";
constexpr std::string_view kReadOnlyTrailer = "<?xpacket end=\"r\"?>";
constexpr std::string_view kToolkitName = "Velmora Metadata 1.0";

// In characters.
constexpr size_t kDefaultPadding = 2048;
// Added to the ordinary padding, so that a thumbnail can be inserted later without moving the
// packet.
constexpr size_t kThumbnailPadding = 10000;
constexpr size_t kPaddingLineLength = 100;

// Applies to padding that the caller asks for, before any thumbnail room is added.
constexpr size_t kMaxPaddingBytes = 0x0FFFFFFF;

/// Puts the RDF into its wrappers, encodes and pads it.
class PacketWriter {
 public:
  explicit PacketWriter(const XMP_SerializeFormat& format) : fFormat(format) {
    Refuse(Has(kSerializeUTF16) && Has(kSerializeUTF32), "Can't use both _XMP_UTF16_Bit and _XMP_UTF32_Bit");
    // Byte order has a meaning only for units of 2 or 4 bytes.
    Refuse(Has(kSerializeLittleEndian) && UnitSize() == 1, "Can't use _XMP_LittleEndian_Bit by itself");
    if (fFormat.fNewline.empty()) fFormat.fNewline = "\n";
    if (fFormat.fIndent.empty()) fFormat.fIndent = Has(kSerializeCompact) ? " " : "   ";
    if (Has(kSerializeNoFormatting)) {
      // A space and not nothing, because the line break may be all that keeps two parts of the
      // text apart.
      fFormat.fNewline = " ";
      fFormat.fIndent = {};
    }
  }

  std::string Write(XMPMeta& meta) const {
    // Checked before the RDF is written, so contradictory options fail early.
    size_t padding = CheckedPadding(meta);
    std::string packet = Encode(Head(WriteRDF(meta.Tree(), fFormat)));
    const std::string tail = Encode(Tail());
    if (Has(kSerializeExactSize)) {
      // With an exact size, `padding` still holds the total for the whole packet. Of 4096 bytes, a
      // head of 3000 and a tail of 19 leave 1077 to fill.
      if (packet.size() + tail.size() > padding) {
        ThrowXMP(XMP_ErrorId::kBadSerialize, "Can't fit into specified packet size");
      }
      padding -= packet.size() + tail.size();
    }
    packet.append(Encode(Padding(padding))).append(tail);
    return packet;
  }

 private:
  static void Refuse(bool condition, const char* message) {
    if (condition) ThrowXMP(XMP_ErrorId::kBadOptions, message);
  }

  // True if at least one of the given bits is set, so several options can be tested together.
  bool Has(uint32_t options) const { return (fFormat.fOptions & options) != 0; }
  size_t UnitSize() const { return Has(kSerializeUTF32) ? 4 : Has(kSerializeUTF16) ? 2 : 1; }

  // Returns bytes, whatever the encoding. With an exact size it is the length of the packet, not
  // yet that of the padding.
  size_t CheckedPadding(const XMPMeta& meta) const {
    const bool shapesPadding = Has(kSerializeNoWrapper | kSerializeThumbnailRoom);
    if (Has(kSerializeExactSize)) {
      Refuse(shapesPadding, "Inconsistent options for exact size serialize");
      // A total that is not a whole number of units could never be filled exactly.
      Refuse(fFormat.fPadding % UnitSize() != 0, "Exact size must be a multiple of the Unicode element");
      return fFormat.fPadding;
    }
    if (Has(kSerializeReadOnly)) {
      Refuse(shapesPadding, "Inconsistent options for read-only packet");
      // A packet that may not be edited in place needs no room to grow.
      return 0;
    }
    if (Has(kSerializeNoWrapper)) {
      Refuse(Has(kSerializeThumbnailRoom), "Inconsistent options for non-packet serialize");
      return 0;
    }
    if (Has(kSerializeNoMetaElement)) {
      Refuse(Has(kSerializeRDFHash), "Inconsistent options for x:xmpmeta serialize");
      return 0;
    }
    Refuse(fFormat.fPadding > kMaxPaddingBytes, "Outrageously large padding size");
    // Existing thumbnails already take up their space, so no more is reserved for them.
    const bool needsRoom = Has(kSerializeThumbnailRoom) && !meta.DoesPropertyExist(kNamespaceXMP, "Thumbnails");
    // The caller's figure is in bytes, while the defaults are in characters and are scaled: 2048
    // become 4096 bytes in UTF-16.
    return (fFormat.fPadding ? fFormat.fPadding : kDefaultPadding * UnitSize()) +
           (needsRoom ? kThumbnailPadding * UnitSize() : 0);
  }

  std::string Margin() const {
    std::string margin;
    for (uint32_t i = 0; i < fFormat.fBaseIndent; ++i) margin += fFormat.fIndent;
    return margin;
  }

  std::string MetaStartTag(std::string_view rdf) const {
    std::string tag = "<x:xmpmeta xmlns:x=\"";
    tag.append(kNamespaceMeta).append("\" x:xmptk=\"").append(kToolkitName);
    if (Has(kSerializeRDFHash)) {
      dng_md5_printer digest;
      // Hashes the RDF as UTF-8 text before encoding, so the digest doesn't depend on the encoding
      // of the packet.
      digest.Process(rdf);
      // Each piece starts by closing the quote of the attribute before it; the return below closes
      // the last.
      tag.append("\" rdfhash=\"").append(digest.Result().ToUtf8HexString()).append("\" merged=\"0");
    }
    return tag + "\">";
  }

  std::string Head(std::string_view rdf) const {
    constexpr size_t kRoomForWrappers = 512;
    std::string head;
    // Saves regrowing the string while it is put together; a longer head still works.
    head.reserve(rdf.size() + kDefaultPadding + kRoomForWrappers);
    const std::string margin = Margin();
    if (!Has(kSerializeNoWrapper)) head.append(margin).append(kPacketHeader).append(fFormat.fNewline);
    if (!Has(kSerializeNoMetaElement)) head.append(margin).append(MetaStartTag(rdf)).append(fFormat.fNewline);
    // The RDF stands one level deeper than the wrappers, hence the extra indent.
    head.append(margin).append(fFormat.fIndent).append(rdf).append(fFormat.fNewline);
    if (!Has(kSerializeNoMetaElement)) head.append(margin).append("</x:xmpmeta>").append(fFormat.fNewline);
    return head;
  }

  std::string Tail() const {
    // Nothing follows the trailer, not even a line break, so the packet ends with its last
    // character.
    if (Has(kSerializeNoWrapper)) return {};
    return Margin().append(Has(kSerializeReadOnly) ? kReadOnlyTrailer : kWritableTrailer);
  }

  /// Lines of spaces that take up `bytes` once encoded.
  std::string Padding(size_t bytes) const {
    // Counted in units, since a line break may take more than one, as "\r\n" does.
    const size_t newline = Encode(std::string(fFormat.fNewline)).size() / UnitSize();
    size_t left = bytes / UnitSize();
    // Too little even for a line break, so the room is filled with spaces to keep the size exact.
    if (left < newline) return std::string(left, ' ');
    std::string padding;
    // The final line break is set aside first. Of 250 bytes in UTF-8 with "\n", 249 remain; two
    // lines of 101 leave 47, written as 47 spaces and that break, which makes 250 again.
    for (left -= newline; left >= kPaddingLineLength + newline; left -= kPaddingLineLength + newline) {
      padding.append(kPaddingLineLength, ' ').append(fFormat.fNewline);
    }
    padding.append(left, ' ').append(fFormat.fNewline);
    return padding;
  }

  std::string Encode(std::string utf8) const {
    const std::endian order = Has(kSerializeLittleEndian) ? std::endian::little : std::endian::big;
    if (Has(kSerializeUTF16)) return Utf8ToUtf16String(utf8, order);
    if (Has(kSerializeUTF32)) return Utf8ToUtf32String(utf8, order);
    return utf8;
  }

  // A copy, because the constructor replaces empty settings with their defaults.
  XMP_SerializeFormat fFormat;
};

}  // namespace

std::string XMPMeta::SerializeToBuffer(const XMP_SerializeFormat& format) { return PacketWriter(format).Write(*this); }
