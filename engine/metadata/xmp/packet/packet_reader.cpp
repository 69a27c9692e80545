/*
 * Turns the raw bytes of a packet, given whole or in pieces, into the property tree. The reader
 * settles once whether the bytes are UTF-8; if so it repairs them on the way to the XML parser,
 * otherwise it passes them on untouched. Bytes that can't be judged yet are staged and put before
 * the next piece. After the last piece the RDF element is sought, converted to properties and
 * normalised. Between calls the unfinished reader is kept in the metadata object.
 */
#include "metadata/xmp/packet/packet_reader.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "foundation/text/ascii.h"
#include "foundation/text/string.h"
#include "metadata/xmp/model/meta.h"
#include "metadata/xmp/model/names.h"
#include "metadata/xmp/model/unicode.h"
#include "metadata/xmp/packet/normalize.h"
#include "metadata/xmp/packet/rdf_parser.h"

namespace {

/// Every other encoding starts with a byte-order mark or has a zero among its first two bytes.
bool IsUTF8Packet(std::string_view start) {
  // Fewer than two bytes can't show another encoding, and 0xEF starts the UTF-8 byte-order mark.
  if (start.size() < 2 || start[0] == '\xEF') return true;
  // The marks of UTF-16, FE FF and FF FE, fail the ASCII test; without a mark, '<' in UTF-16 has a
  // zero beside it.
  return start[0] != 0 && start[1] != 0 && IsASCII(start.substr(0, 1));
}

// Other bytes aren't necessarily wrong. A tab or a valid accented letter merely goes to Examine
// for a closer look.
constexpr bool IsPlainByte(uint8_t byte) { return (byte >= 0x20 && byte < 0x7F && byte != '&') || byte == '\n'; }

/// Whole blocks are tested without a branch per byte, which the compiler turns into vector code.
size_t SkipPlainBytes(std::string_view bytes, size_t position) {
  constexpr size_t kBlock = 32;
  for (; position + kBlock <= bytes.size(); position += kBlock) {
    uint8_t others = 0;
    for (size_t i = 0; i < kBlock; ++i) others |= !IsPlainByte(bytes[position + i]);
    // The block holds something to examine; the byte loop below finds where, and also handles a
    // tail shorter than a block.
    if (others) break;
  }
  while (position < bytes.size() && IsPlainByte(bytes[position])) ++position;
  return position;
}

/// What stands at a byte that is not plain.
struct Item {
  // The number of input bytes covered, which are skipped or replaced as a unit.
  size_t fLength = 1;
  bool fNeedsRepair = false;
  bool fMayContinue = false;  ///< The data end before the matter is settled.
};

// Looks for short hexadecimal references to control codes. Anything else counts as harmless with
// length 1, so just the '&' is passed and scanning resumes behind it.
Item ExamineReference(std::string_view text) {
  constexpr size_t kLongest = sizeof "&#x1F;" - 1;
  const Item harmless{.fMayContinue = text.size() < kLongest};
  const size_t end = text.substr(0, kLongest).find(';');
  // An end of 3 means "&#x;", which has no digits.
  if (!text.starts_with("&#x") || end == text.npos || end == 3) return harmless;
  uint32_t value = 0;
  for (const char c : text.substr(3, end - 3)) {
    const auto digit = HexDigitValue(c);
    if (!digit) return harmless;
    value = value * 16 + *digit;
  }
  // For "&#x1F;" the semicolon is at 5, so the length is 6 and the value 31, a control code. At
  // most two digits fit before it, so the value can't overflow.
  return {end + 1, IsControlCode(value)};
}

// Needs at least one byte, which FilterUTF8Run ensures by calling it only before the end.
Item Examine(std::string_view text) {
  const auto lead = static_cast<uint8_t>(text.front());
  if (lead == '&') return ExamineReference(text);
  if (lead < 0x80) return {1, IsControlCode(lead)};
  // The leading one bits of a UTF-8 lead byte give the length of the sequence: 0xE2 is 11100010,
  // so 3. A single one marks a continuation byte, which can't come first.
  const size_t length = std::countl_one(lead);
  if (length == 1 || length > 4 || text.size() < length) return {1, true, text.size() < length};
  const bool wellFormed = std::ranges::all_of(text.substr(1, length - 1), [](char c) { return (c & 0xC0) == 0x80; });
  // Only the first byte of a malformed sequence is replaced; those after it are examined afresh,
  // as they may be valid.
  return wellFormed ? Item{length} : Item{1, true};
}

// Control codes and references to them become a space, as do the five bytes that Windows-1252
// leaves undefined. Another high byte becomes its character there: 0x93 turns into an opening
// curly quote.
dng_string Replacement(char first) {
  constexpr std::string_view kUndefinedInWindows1252 = "\x81\x8D\x8F\x90\x9D";
  dng_string text = " ";
  if ((first & 0x80) && kUndefinedInWindows1252.find(first) == std::string_view::npos) {
    text.SetSystemEncoding({&first, 1});
  }
  return text;
}

bool IsWrapper(const XML_Node& node) {
  return node.fQualifiedName == "x:xmpmeta" || node.fQualifiedName == "x:xapmeta";
}
bool IsRDF(const XML_Node& node) { return node.fQualifiedName == "rdf:RDF"; }

// Points into the parser's tree, so it is of use only while that tree exists and is not changed.
struct RootCandidate {
  XML_Node* fNode = nullptr;
  // True only if the wrapper is the direct parent.
  bool fIsWrapped = false;
};

void CollectCandidates(XML_Node& parent, std::vector<RootCandidate>& found) {
  for (XML_Node& child : parent.fChildren) {
    if (IsRDF(child) || child.fQualifiedName == "txmp:XMP_Packet") found.push_back({&child, IsWrapper(parent)});
    CollectCandidates(child, found);
  }
}

/// Among several rdf:RDF elements, prefers the first that is wrapped, then the shallowest.
RootCandidate ChooseCandidate(XML_Node& parent, bool needWrapper) {
  std::vector<XML_Node>& children = parent.fChildren;
  // A wrapper among the children settles the search: only its contents are tried, and if they hold
  // no rdf:RDF the result is empty.
  if (const auto wrapper = std::ranges::find_if(children, IsWrapper); wrapper != children.end()) {
    return ChooseCandidate(*wrapper, false);
  }
  if (const auto rdf = std::ranges::find_if(children, IsRDF); !needWrapper && rdf != children.end()) {
    return {&*rdf, IsWrapper(parent)};
  }
  for (XML_Node& child : children) {
    if (const RootCandidate found = ChooseCandidate(child, needWrapper); found.fNode) return found;
  }
  return {};
}

}  // namespace

XMP_PacketReader::XMP_PacketReader(GenericErrorCallback& errors) : fParser(RegisteredNamespaces(), errors) {}

void XMP_PacketReader::FeedPacketBytes(std::string_view bytes, bool isLast) {
  std::string joined = std::exchange(fStaged, {});
  // From here the view refers to the joined string, which lives until the end of this call.
  if (!joined.empty()) bytes = joined.append(bytes);
  // Decided once and kept for the whole packet. It waits for two bytes unless no more will come.
  if (!fIsUTF8 && (bytes.size() >= 2 || isLast)) fIsUTF8 = IsUTF8Packet(bytes);

  if (!fIsUTF8) {
    fStaged = bytes;
  } else if (*fIsUTF8) {
    // What the filter did not consume, such as the first byte of an accented letter cut off at the
    // end, waits for the next piece.
    fStaged = bytes.substr(FilterUTF8Run(bytes, isLast));
  } else {
    fParser.ParseChunk(bytes, isLast);
  }
}

size_t XMP_PacketReader::FilterUTF8Run(std::string_view bytes, bool isLast) {
  // Expat rescans an unfinished token at every call, so it gets one piece; a copy is made only for repairs.
  std::string repaired;
  // Input before this point has already gone into the repaired text or been replaced.
  size_t copied = 0;
  size_t position = 0;
  while ((position = SkipPlainBytes(bytes, position)) < bytes.size()) {
    const Item item = Examine(bytes.substr(position));
    // Stops in front of the unfinished item, so it is staged whole. In the last piece nothing can
    // complete it, so it is judged as it stands.
    if (item.fMayContinue && !isLast) break;
    if (item.fNeedsRepair) {
      repaired.append(bytes.substr(copied, position - copied)).append(Replacement(bytes[position]).View());
      copied = position + item.fLength;
    }
    position += item.fLength;
  }
  const std::string_view rest = bytes.substr(copied, position - copied);
  // For 'a', 0x01, 'b' the repaired text is "a " when the loop ends, and the rest "b" completes it
  // to "a b".
  fParser.ParseChunk(repaired.empty() ? rest : repaired.append(rest), isLast);
  return position;
}

// A sole candidate is taken however deep it lies. Choosing matters only when there are several,
// and a required wrapper is checked in either case.
XML_Node* XMP_PacketReader::FindRDFRoot(bool needWrapper) {
  std::vector<RootCandidate> candidates;
  CollectCandidates(fParser.Tree(), candidates);
  const RootCandidate root = candidates.size() == 1 ? candidates[0] : ChooseCandidate(fParser.Tree(), needWrapper);
  return needWrapper && !root.fIsWrapped ? nullptr : root.fNode;
}

bool XMPMeta::ParseFromBuffer(std::string_view bytes, uint32_t options) {
  const bool isLast = !(options & kParseMoreToCome);
  // Held here meanwhile, so that an exception also ends the packet.
  std::unique_ptr<XMP_PacketReader> reader = std::move(fPendingReader);
  // Only the first piece clears the old metadata. An empty last piece is a failure here, but after
  // other pieces it is the usual way to end the packet.
  if (!reader) {
    Erase();
    if (bytes.empty() && isLast) return false;
    reader = std::make_unique<XMP_PacketReader>(fErrorCallback);
  }
  reader->FeedPacketBytes(bytes, isLast);
  if (!isLast) {
    fPendingReader = std::move(reader);
    return false;
  }

  // The element belongs to the reader's parser, so the reader must live until the tree has been
  // built.
  XML_Node* rdf = reader->FindRDFRoot(options & kParseNeedWrapper);
  if (!rdf) return false;
  ParseRDFRoot(*rdf, fTree, fErrorCallback);
  NormalizeParsedTree(*this, options & kParseStrictAliases, fErrorCallback);
  return true;
}
