#pragma once

#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "color/core/pooled.h"
#include "color/core/scratch.h"
#include "color/core/stream.h"
#include "color/profiles/header.h"

class HuxProfile;
using HuxProfileRef = std::shared_ptr<HuxProfile>;

struct HuxTagEntry {
  uint32_t fSignature;
  uint32_t fOffset;
  uint32_t fSize;
};

struct HuxColorantAnalysis {
  HuxColorants fColorants;
  /// The profile is nothing but these primaries and plain powers.
  bool fIsExact = false;
};

/// What has been found out about a profile, by the functions of the same names. Its bytes never change.
struct HuxProfileMemos {
  using BlackPoint = std::optional<std::pair<RenderingIntent, uint16_t>>;

  std::optional<uint32_t> fIdentityChecksum;
  std::optional<dng_fingerprint> fDigest;
  std::optional<bool> fIsInvertedGray;
  std::optional<bool> fIsColorMatchLike;
  std::optional<bool> fIsSRGBLike;
  BlackPoint fSourceBlackPoint;
  BlackPoint fDestinationBlackPoint;
  std::optional<HuxColorantAnalysis> fColorants;
  /// For the last few profiles that this one was compared with, latest first: their identity checksum and the answer.
  std::vector<std::pair<uint32_t, bool>> fEquivalence;
};

template <class T, class Compute>
const T& Memoized(std::optional<T>& memo, Compute compute) {
  if (!memo) memo = compute();
  return *memo;
}

/// An ICC profile whose header and directory have been checked. Tags are checked when they are read.
class HuxProfile final : public HuxPooled {
 public:
  enum class Storage { kCopy, kStatic };

  /// The open profile with these bytes if there is one. Bytes beyond the size in the header are ignored.
  static HuxProfileRef Open(HuxGlobals& globals, std::span<const uint8_t> bytes, Storage storage = Storage::kCopy);

  const HuxProfileHeader& Header() const { return fHeader; }
  HuxSpace Space() const { return fHeader.fSpace; }
  HuxDeviceClass Class() const { return fHeader.fClass; }
  std::vector<uint8_t> Bytes() const;

  /// Raises "bPro" for a space that the engine does not know.
  uint32_t ChannelCount() const;

  /// Sorted by signature.
  std::span<const HuxTagEntry> Tags() const { return fTags; }
  /// Null when the profile has none.
  const HuxTagEntry* FindTag(uint32_t signature) const;
  bool HasTag(uint32_t signature) const { return FindTag(signature); }
  bool HasAllTags(std::span<const uint32_t> signatures) const;
  bool HasAnyTag(std::span<const uint32_t> signatures) const;

  /// 0 for a tag that is missing or too short to have one.
  uint32_t TagType(uint32_t signature) const;

  /// These raise "bPro" for a tag that is too short.
  std::optional<HuxFixedXYZ> ReadXYZTag(uint32_t signature) const;
  HuxFixedXYZ MediaWhitePoint() const { return ReadXYZTag(kWhitePointTag).value_or(fHeader.fIlluminant); }
  /// The three colorants as columns, in connection XYZ; also raises "bPro" when one is missing.
  HuxMatrix34 ReadColorantMatrix() const;

  bool HasTables() const { return HasAnyTag(kToConnectionTags) || HasAnyTag(kFromConnectionTags); }
  bool HasMatrixAndCurves() const;
  bool IsNChannel() const { return IsMulticolorSpace(Space()); }
  bool IsMatrixRGB() const { return Space() == HuxSpace::kRGB && !HasTables(); }
  bool IsMatrixGray() const { return Space() == HuxSpace::kGray && !HasTables(); }
  bool IsDeviceProfile() const;
  /// Can be a destination.
  bool IsOutputCapable() const;

  /// Over all that bears on colour: profiles that differ in texts, dates or the order of their tags agree in it.
  uint32_t IdentityChecksum() const;
  /// The ID that the profile carries, or else the one computed from its bytes.
  dng_fingerprint Digest() const;

  HuxProfileMemos& Memos() const { return fMemos; }

 private:
  friend class HuxTagDataLock;

  HuxProfile(HuxGlobals& globals, std::span<const uint8_t> bytes, Storage storage);
  bool Holds(std::span<const uint8_t> bytes) const;
  std::optional<dng_fingerprint> StoredDigest() const;

  HuxProfileHeader fHeader;
  std::vector<HuxTagEntry> fTags;
  std::unique_ptr<HuxScratch> fStore;
  mutable HuxProfileMemos fMemos;
};

/// Bytes of a profile, for a scope. They are copied only where they straddle two blocks of a host's store.
class HuxTagDataLock : dng_uncopyable {
 public:
  /// Raises "bPro" when the profile has no such tag.
  HuxTagDataLock(const HuxProfile& profile, uint32_t signature);
  HuxTagDataLock(const HuxProfile& profile, uint32_t offset, uint32_t size);

  std::span<const uint8_t> Bytes() const { return fMapping ? fMapping->Bytes() : std::span<const uint8_t>(fCopy); }

  /// Starts at the type signature, and raises "bPro" at the end of the tag.
  HuxStream Stream() const { return HuxStream(Bytes(), HuxResult::kBadProfile); }

 private:
  void Lock(HuxScratch& store, uint32_t offset, uint32_t size);

  std::optional<HuxScratchMapping> fMapping;
  std::vector<uint8_t> fCopy;
};

/// Every tag begins with its type and four reserved bytes.
constexpr uint32_t kTagHeaderSize = 8;

/// The same profile but for texts and dates.
bool ProfilesIdentical(const HuxProfile& a, const HuxProfile& b);

/// An RGB profile of video or of a scene, not of a display.
bool IsSceneReferred(const HuxProfile& profile);

/// Colorants that miss the illuminant by no more than this share are taken to mean it.
constexpr double kColorantTolerance = 0.02;
