/*
 * Fits the metadata into the room that a JPEG file offers, and puts it together again on reading.
 * Packaging first serialises everything tightly; only if that exceeds the limit does a splitter
 * clone the metadata and move properties from the clone to a second tree until the rest fits. The
 * extended packet is then hashed, and its digest is stored in the standard one as the link between
 * the two. Merging copies the extended properties back over the full tree and removes that link.
 */
#include "metadata/xmp/packet/jpeg_packets.h"

#include <algorithm>
#include <vector>

#include "foundation/core/fingerprint.h"
#include "metadata/xmp/model/meta.h"
#include "metadata/xmp/model/path.h"
#include "metadata/xmp/namespaces.h"

namespace {

// Carries its prefix because it is also compared with node names, which include theirs.
constexpr std::string_view kMarkerName = "xmpNote:HasExtendedXMP";
// Has 32 characters, just as many as the digest that replaces it, so a size measured with the
// placeholder still holds afterwards.
constexpr std::string_view kDigestPlaceholder = "123456789-123456789-123456789-12";
constexpr uint32_t kTightForm = kSerializeCompact | kSerializeNoFormatting;
constexpr size_t kMaxExtraPadding = 2047;

// Padding of 1 asks for a single byte; 0 would select the writer's default of 2048 characters.
std::string SerializeTightly(XMPMeta& meta) { return meta.SerializeToBuffer({.fOptions = kTightForm, .fPadding = 1}); }

/// Roughly the bytes that the node takes in the compact form.
size_t EstimateSize(const XMP_Node& node) {
  // Reads the parent, so this must not be called on the root of a tree.
  const bool isItem = node.fParent->Has(OptArray);
  // Counted as an attribute, name="value": xmp:Rating="5" gives 1 + 10 + 3 = 14. An array item has
  // no name of its own, and its tags are counted with the array.
  if (node.IsSimple()) return node.fValue.size() + (isItem ? 0 : node.fName.size() + 3);
  // The 5 stands for the brackets and slash in <name></name>.
  size_t size = isItem ? 0 : 2 * node.fName.size() + 5;
  // For an array, 17 bytes for each <rdf:li></rdf:li> pair and 19 for a pair such as
  // <rdf:Bag></rdf:Bag>; for a structure, 25 for the rdf:parseType="Resource" attribute with its
  // leading space.
  size += node.Has(OptArray) ? 17 * node.fChildren.size() + 19 : 25;
  for (const auto& child : node.fChildren) size += EstimateSize(*child);
  return size;
}

// Borrows the node from its tree. Moving a property between trees hands over ownership without
// changing its address, so the pointers survive the moves.
struct SizedProperty {
  size_t fSize;
  XMP_Node* fNode;
};

/// The largest first.
std::vector<SizedProperty> CollectPropertySizes(const XMP_Node& root) {
  std::vector<SizedProperty> properties;
  for (const auto& schema : root.fChildren) {
    for (const auto& property : schema->fChildren) {
      // The marker has to stay in the standard packet, or nothing there would name the extended
      // one.
      if (property->fName != kMarkerName) properties.push_back({EstimateSize(*property), property.get()});
    }
  }
  // Stable, so that properties of equal size keep their order and the same input is split the same
  // way.
  std::ranges::stable_sort(properties, std::greater(), &SizedProperty::fSize);
  return properties;
}

// Works on a clone, so the caller's metadata keep the thumbnails and everything that is moved out.
// Used for a single call of Split().
class PacketSplitter {
 public:
  PacketSplitter(const XMPMeta& source, size_t size) : fSize(size) { source.Clone(fStandard); }

  XMP_JPEGPackets Split() {
    // Thumbnails are dropped rather than moved. If that is enough, there is no extended packet and
    // no marker is set.
    if (XMP_Node* thumbnails = fStandard.FindNode(kNamespaceXMP, "Thumbnails")) {
      DeleteNode(*thumbnails);
      if (Measure()) return {SerializeTightly(fStandard)};
    }
    // Set before the moves so that the measurements below include the marker.
    fStandard.SetProperty(kNamespaceXMPNote, kMarkerName, kDigestPlaceholder, OptReplace);
    // Each step returns false both when it finds nothing to move and when the rest is still too
    // large, so the next one carries on from there.
    if (!MoveDevelopSettings() && !MoveHistory() && !MoveLargestProperties()) {
      ThrowXMP(XMP_ErrorId::kTooLargeForJPEG, "Can't reduce XMP enough for JPEG file");
    }

    XMP_JPEGPackets packets;
    // Without the xpacket wrapper there is no padding either. The digest is taken over exactly
    // these bytes, so they must be stored unchanged.
    packets.fExtended = fExtended.SerializeToBuffer({.fOptions = kTightForm | kSerializeNoWrapper});
    dng_md5_printer digest;
    digest.Process(packets.fExtended);
    packets.fExtendedDigest = digest.Result().ToUtf8HexString();
    fStandard.SetProperty(kNamespaceXMPNote, kMarkerName, packets.fExtendedDigest);
    packets.fStandard = SerializeTightly(fStandard);
    return packets;
  }

 private:
  // All of these tell whether the standard packet now fits.

  bool Measure() {
    fSize = SerializeTightly(fStandard).size();
    return fSize <= kJPEGPacketLimit;
  }

  bool MoveDevelopSettings() {
    XMP_Node* schema = fStandard.Tree().Child(kNamespaceZVS);
    if (!schema) return false;
    // Nothing has been moved before this step, so the schema can be appended whole without meeting
    // one of the same name.
    fExtended.Tree().AppendChild(schema->Detach());
    return Measure();
  }

  bool MoveHistory() {
    XMP_Node* history = fStandard.FindNode(kNamespaceMarlette, "History");
    if (!history) return false;
    Move(*history);
    return Measure();
  }

  bool MoveLargestProperties() {
    // Collected before the first move, since moving changes the lists that are walked here.
    const std::vector<SizedProperty> properties = CollectPropertySizes(fStandard.Tree());
    for (const SizedProperty& property : properties) {
      Move(*property.fNode);
      // The size is an estimate and may exceed what is left, so the subtraction stops at 0 instead
      // of wrapping round. From 70000, a property of 6000 leaves 64000, which is worth measuring;
      // if the true size proves to be 65200, Measure() stores that and the loop goes on from it.
      fSize -= std::min(fSize, property.fSize);
      // Serialising is dear, so it waits until the estimate says that it is worth it.
      if ((fSize <= kJPEGPacketLimit || &property == &properties.back()) && Measure()) return true;
    }
    return false;
  }

  void Move(XMP_Node& property) {
    // Taken before Detach(), because afterwards the property no longer belongs to this schema.
    XMP_Node& schema = *property.fParent;
    EnsureSchemaNode(fExtended.Tree(), schema.fName).AppendChild(property.Detach());
    DropEmptySchema(schema);
  }

  XMPMeta fStandard;
  XMPMeta fExtended;
  size_t fSize;
};

}  // namespace

XMP_JPEGPackets PackageForJPEG(XMPMeta& source) {
  XMP_JPEGPackets packets{SerializeTightly(source)};
  if (const size_t size = packets.fStandard.size(); size > kJPEGPacketLimit) {
    packets = PacketSplitter(source, size).Split();
  }
  std::string& standard = packets.fStandard;
  // The last "<?xpacket" opens the trailer, so the spaces land in the padding before it. The size
  // is within the limit here, so the difference can't wrap: 64000 bytes gain 1000 spaces, 10000
  // gain 2047.
  standard.insert(standard.rfind("<?xpacket"), std::min(kMaxExtraPadding, kJPEGPacketLimit - standard.size()), ' ');
  return packets;
}

// Where both trees have a property, the extended one replaces the other entirely; nothing is
// merged inside it.
void MergeFromJPEG(XMPMeta& full, const XMPMeta& extended) {
  // An exact copy, where a template merge would drop empty values and shift the items after them.
  for (const auto& schema : extended.Tree().fChildren) {
    XMP_Node& target = EnsureSchemaNode(full.Tree(), schema->fName);
    for (const auto& property : schema->fChildren) {
      // The detached node is not kept, so the old value goes before the copy is added and the name
      // stays unique.
      if (XMP_Node* old = target.Child(property->fName)) old->Detach();
      CloneNodeSubtree(*property, target);
    }
  }
  // The tree is whole again, so it must no longer refer to an extended packet.
  full.DeleteProperty(kNamespaceXMPNote, kMarkerName);
}
