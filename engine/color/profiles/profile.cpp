/*
 * Opens ICC profiles, keeps their bytes in a scratch store and answers questions about their tags,
 * class, colour model and identity. Open trims the bytes to the size in the header and looks for a
 * live profile that holds the same ones before it constructs another. The constructor checks and
 * sorts the directory, and FindTag relies on that order. Tag data is then read through
 * HuxTagDataLock, which maps or copies a range of the store. The checksum and the digest are
 * computed on first use and kept in fMemos.
 */
#include "color/profiles/profile.h"

#include <algorithm>
#include <map>

#include "color/core/checksum.h"
#include "color/core/globals.h"
#include "color/profiles/text.h"

namespace {

// The count comes from the profile and sizes a vector before an entry is read, so this bounds the
// allocation.
constexpr uint32_t kMaxTags = 4096;

// Signatures compare as signed numbers, so one with the top bit set sorts before the ASCII ones.
// FindTag has to search with this same key.
int32_t SortKey(const HuxTagEntry& tag) { return static_cast<int32_t>(tag.fSignature); }

std::vector<HuxTagEntry> ReadDirectory(HuxStream& stream, uint64_t profileSize) {
  const auto count = stream.Read<uint32_t>();
  RequireProfile(count >= 1 && count <= kMaxTags);
  // Tag data may not begin inside the directory: at position 132 with two entries of 12 bytes, the
  // lowest offset is 156.
  const uint64_t dataStart = stream.Position() + count * HuxProfileHeader::kTagEntrySize;

  std::vector<HuxTagEntry> tags(count);
  for (HuxTagEntry& tag : tags) {
    // Braces evaluate their reads from left to right, which gives signature, offset and size in
    // file order.
    tag = {stream.Read<uint32_t>(), stream.Read<uint32_t>(), stream.Read<uint32_t>()};
    // The sum is taken in 64 bits, because 0xFFFFFFF0 + 0x20 would wrap to 0x10 in 32 and pass.
    RequireProfile(tag.fOffset >= dataStart && uint64_t{tag.fOffset} + tag.fSize <= profileSize);
  }
  // Stability keeps duplicates of a signature in file order, so that FindTag finds the first of
  // them.
  std::ranges::stable_sort(tags, {}, SortKey);
  return tags;
}

bool IsTextType(uint32_t type) { return type == FourCC("desc") || type == FourCC("mluc") || type == FourCC("text"); }

/// The value of a tag that has exactly this type and size.
template <class Value>
std::optional<Value> ReadExactTag(const HuxProfile& profile, uint32_t signature, uint32_t type) {
  // A missing tag has type 0 and leaves here, before the lock could raise for it.
  if (profile.TagType(signature) != type) return std::nullopt;
  const HuxTagDataLock tag(profile, signature);
  if (tag.Bytes().size() != kTagHeaderSize + sizeof(Value)) return std::nullopt;
  return LoadLittleEndian<Value>(&tag.Bytes()[kTagHeaderSize]);
}

}  // namespace

HuxProfileRef HuxProfile::Open(HuxGlobals& globals, std::span<const uint8_t> bytes, Storage storage) {
  HuxStream stream(bytes, HuxResult::kBadProfile);
  const HuxProfileHeader header = HuxProfileHeader::Read(stream);
  RequireProfile(header.fMagic == HuxProfileHeader::kMagic && header.fSize <= bytes.size());
  // Trailing bytes must go before the search, since Holds compares sizes and the constructor takes
  // the span's size for the profile's.
  bytes = bytes.first(header.fSize);

  for (const HuxProfileRef& open : globals.fProfiles.Live()) {
    if (open->Holds(bytes)) return open;
  }
  // make_shared could not reach the private constructor. A damaged directory raises here, before
  // the pool learns of the profile.
  const HuxProfileRef profile(new HuxProfile(globals, bytes, storage));
  globals.fProfiles.Add(profile);
  return profile;
}

HuxProfile::HuxProfile(HuxGlobals& globals, std::span<const uint8_t> bytes, Storage storage) : HuxPooled(globals) {
  HuxStream stream(bytes, HuxResult::kBadProfile);
  fHeader = HuxProfileHeader::Read(stream);
  fTags = ReadDirectory(stream, bytes.size());
  if (storage == Storage::kStatic) {
    fStore = HuxNewROMScratch(bytes);
  } else {
    fStore = HuxNewScratch(globals, bytes.size(), 1);
    HuxWriteScratch(*fStore, 0, bytes);
  }
}

bool HuxProfile::Holds(std::span<const uint8_t> bytes) const {
  // Comparing sizes first spares locking a profile of another length. The temporary lock lives
  // until the comparison has ended.
  return fHeader.fSize == bytes.size() && std::ranges::equal(HuxTagDataLock(*this, 0, fHeader.fSize).Bytes(), bytes);
}

std::vector<uint8_t> HuxProfile::Bytes() const {
  std::vector<uint8_t> bytes(fHeader.fSize);
  HuxReadScratch(*fStore, 0, bytes);
  return bytes;
}

uint32_t HuxProfile::ChannelCount() const {
  const uint32_t channels = ChannelsOfSpace(Space());
  RequireProfile(channels > 0);
  return channels;
}

const HuxTagEntry* HuxProfile::FindTag(uint32_t signature) const {
  const auto tag = std::ranges::lower_bound(fTags, static_cast<int32_t>(signature), {}, SortKey);
  // The search gives the first entry not below the key, which may have another signature, hence
  // the equality test. The pointer leads into fTags and is good for the profile's lifetime.
  return tag != fTags.end() && tag->fSignature == signature ? &*tag : nullptr;
}

bool HuxProfile::HasAllTags(std::span<const uint32_t> signatures) const {
  return std::ranges::all_of(signatures, [this](uint32_t signature) { return HasTag(signature); });
}

bool HuxProfile::HasAnyTag(std::span<const uint32_t> signatures) const {
  return std::ranges::any_of(signatures, [this](uint32_t signature) { return HasTag(signature); });
}

uint32_t HuxProfile::TagType(uint32_t signature) const {
  const HuxTagEntry* tag = FindTag(signature);
  if (!tag || tag->fSize < sizeof(uint32_t)) return 0;
  return HuxTagDataLock(*this, tag->fOffset, sizeof(uint32_t)).Stream().Read<uint32_t>();
}

std::optional<HuxFixedXYZ> HuxProfile::ReadXYZTag(uint32_t signature) const {
  // An absent tag is an ordinary answer, whereas one of fewer than 20 bytes raises: 8 for the tag
  // header and 12 for the three numbers.
  if (!HasTag(signature)) return std::nullopt;
  const HuxTagDataLock tag(*this, signature);
  HuxStream stream = tag.Stream();
  stream.Skip(kTagHeaderSize);
  return HuxFixedXYZ{stream.Read<int32_t>(), stream.Read<int32_t>(), stream.Read<int32_t>()};
}

HuxMatrix34 HuxProfile::ReadColorantMatrix() const {
  // This check is what allows the optional to be dereferenced for each column.
  RequireProfile(HasAllTags(kColorantTags));
  const auto column = [this](size_t k) { return ToConnectionXYZ(*ReadXYZTag(kColorantTags[k])); };
  return Matrix34OfColumns({column(0), column(1), column(2)});
}

bool HuxProfile::HasMatrixAndCurves() const {
  return ChannelsOfSpace(Space()) == 3 && fHeader.fConnection == HuxSpace::kXYZ && HasAllTags(kColorantTags) &&
         HasAllTags(kCurveTags);
}

bool HuxProfile::IsDeviceProfile() const {
  using enum HuxDeviceClass;
  return Class() == kInput || Class() == kDisplay || Class() == kOutput || Class() == kColorSpace;
}

// A table from the connection space is enough. Without one, gray needs its curve, and RGB needs
// all curves and colorants whose matrix can be inverted.
bool HuxProfile::IsOutputCapable() const {
  if (!IsDeviceProfile()) return false;
  if (HasAnyTag(kFromConnectionTags)) return true;
  if (Space() == HuxSpace::kGray) return HasTag(kGrayCurveTag);
  try {
    return Space() == HuxSpace::kRGB && HasMatrixAndCurves() && InvertMatrix34(ReadColorantMatrix());
  } catch (const HuxException&) {
    // A damaged colorant tag means no, but a failure that this call passes on must not be taken
    // for that answer.
    RethrowResourceFailure();
    return false;
  }
}

uint32_t HuxProfile::IdentityChecksum() const {
  return Memoized(fMemos.fIdentityChecksum, [this] {
    HuxChecksum identity;
    identity.UpdateValues(fHeader.fVersion, fHeader.fClass, fHeader.fSpace, fHeader.fConnection, fHeader.fIlluminant);
    // Several tags may point to the same data, as three equal curves can. Keyed by offset and
    // size, it is checksummed once.
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> sharedData;
    for (const HuxTagEntry& entry : fTags) {
      if (IsTextType(TagType(entry.fSignature))) continue;
      // Looked up again so that a duplicate signature contributes the data of its first entry, the
      // one that other readers get.
      const HuxTagEntry& tag = *FindTag(entry.fSignature);
      uint32_t& checksum = sharedData[{tag.fOffset, tag.fSize}];
      // Zero marks a fresh slot of the map; data whose checksum really is 0 is merely computed
      // again.
      if (checksum == 0) checksum = HuxChecksum().Update(HuxTagDataLock(*this, tag.fSignature).Bytes()).Result();
      // The signature counts but the offset does not: moving data within the file changes nothing,
      // while exchanging the data of two tags does.
      identity.UpdateValues(tag.fSignature, checksum);
    }
    return identity.Result();
  });
}

std::optional<dng_fingerprint> HuxProfile::StoredDigest() const {
  if (const auto digest = ReadExactTag<dng_fingerprint>(*this, FourCC("AS01"), FourCC("data"))) return digest;
  // Before version 4 the header's bytes were merely reserved.
  if (fHeader.MajorVersion() > 2 && fHeader.fID.IsValid()) return fHeader.fID;
  return std::nullopt;
}

dng_fingerprint HuxProfile::Digest() const {
  return Memoized(fMemos.fDigest, [this] {
    const auto stored = StoredDigest();
    return stored ? *stored : HuxComputeProfileID(HuxTagDataLock(*this, 0, fHeader.fSize).Bytes());
  });
}

HuxTagDataLock::HuxTagDataLock(const HuxProfile& profile, uint32_t signature) {
  const HuxTagEntry* tag = profile.FindTag(signature);
  RequireProfile(tag);
  // The range needs no check here, since ReadDirectory has held it against the profile's size.
  Lock(*profile.fStore, tag->fOffset, tag->fSize);
}

HuxTagDataLock::HuxTagDataLock(const HuxProfile& profile, uint32_t offset, uint32_t size) {
  RequireProfile(uint64_t{offset} + size <= profile.fStore->Size());
  Lock(*profile.fStore, offset, size);
}

void HuxTagDataLock::Lock(HuxScratch& store, uint32_t offset, uint32_t size) {
  // An empty range is not mapped but leaves fCopy empty, so Bytes returns an empty span.
  if (size > 0 && store.InOneBlock(offset, size)) {
    fMapping.emplace(store, offset, size, HuxAccess::kRead);
  } else {
    fCopy.resize(size);
    HuxReadScratch(store, offset, fCopy);
  }
}

bool ProfilesIdentical(const HuxProfile& a, const HuxProfile& b) {
  return &a == &b || (a.Space() == b.Space() && a.IdentityChecksum() == b.IdentityChecksum());
}

bool IsSceneReferred(const HuxProfile& profile) {
  if (profile.Space() != HuxSpace::kRGB) return false;
  // When this tag has the right type and size it decides alone, even if its name is none of the
  // three.
  if (const auto state = ReadExactTag<std::array<char, 4>>(profile, FourCC("ciis"), FourCC("sig "))) {
    const std::string_view name(state->data(), state->size());
    return name == "scoe" || name == "sape" || name == "fpce";
  }
  if (profile.MediaWhitePoint()[1] > kFixedOne) return true;
  // This raises for a profile without a usable description, so callers must expect an exception
  // when the earlier tests settle nothing.
  const std::string name = ReadDescription(profile).EightBitText();
  return name.starts_with("HDTV (Rec. 709)") || name.starts_with("SDTV NTSC") || name.starts_with("SDTV PAL");
}
