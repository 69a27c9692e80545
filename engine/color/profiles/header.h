#pragma once

#include <array>
#include <cstdint>

#include "color/core/colorimetry.h"
#include "color/core/spaces.h"
#include "color/rendering_intent.h"
#include "foundation/core/fingerprint.h"

class HuxStream;
class HuxWriteStream;

enum class HuxDeviceClass : uint32_t {
  kInput = FourCC("scnr"),
  kDisplay = FourCC("mntr"),
  kOutput = FourCC("prtr"),
  kColorSpace = FourCC("spac"),
  kLink = FourCC("link"),
  kAbstract = FourCC("abst"),
};

/// Year, month, day, hour, minute and second, in UTC.
using HuxDateTime = std::array<uint16_t, 6>;

/// The start of every ICC profile, field by field.
struct HuxProfileHeader {
  static constexpr uint32_t kSize = 128;
  static constexpr uint32_t kMagic = FourCC("acsp");
  /// The directory follows: a count, then so many bytes for each tag.
  static constexpr uint32_t kTagEntrySize = 12;

  uint32_t fSize = 0;
  uint32_t fCMM = 0;
  uint32_t fVersion = 0x02100000;
  HuxDeviceClass fClass = HuxDeviceClass::kDisplay;
  HuxSpace fSpace = HuxSpace::kRGB;
  /// For a device link, its output space.
  HuxSpace fConnection = HuxSpace::kXYZ;
  HuxDateTime fDate{};
  uint32_t fMagic = kMagic;
  uint32_t fPlatform = 0;
  uint32_t fFlags = 0;
  uint32_t fManufacturer = 0;
  uint32_t fModel = 0;
  uint64_t fAttributes = 0;
  RenderingIntent fIntent = RenderingIntent::kPerceptual;
  HuxFixedXYZ fIlluminant = kFixedD50;
  uint32_t fCreator = 0;
  dng_fingerprint fID = {};
  std::array<uint8_t, 28> fReserved{};

  uint32_t MajorVersion() const { return fVersion >> 24; }

  static HuxProfileHeader Read(HuxStream& stream);
  void Write(HuxWriteStream& stream) const;
};

/// The MD5 digest by which a whole profile names itself: its flags, intent and own ID count as 0.
dng_fingerprint HuxComputeProfileID(std::span<const uint8_t> profile);

inline constexpr std::array kColorantTags = {FourCC("rXYZ"), FourCC("gXYZ"), FourCC("bXYZ")};
inline constexpr std::array kCurveTags = {FourCC("rTRC"), FourCC("gTRC"), FourCC("bTRC")};
constexpr uint32_t kGrayCurveTag = FourCC("kTRC");
constexpr uint32_t kWhitePointTag = FourCC("wtpt");

// By rendering intent.
inline constexpr std::array kToConnectionTags = {FourCC("A2B0"), FourCC("A2B1"), FourCC("A2B2")};
inline constexpr std::array kFromConnectionTags = {FourCC("B2A0"), FourCC("B2A1"), FourCC("B2A2")};
inline constexpr std::array kFloatToConnectionTags = {FourCC("D2B0"), FourCC("D2B1"), FourCC("D2B2"), FourCC("D2B3")};
inline constexpr std::array kFloatFromConnectionTags = {FourCC("B2D0"), FourCC("B2D1"), FourCC("B2D2"), FourCC("B2D3")};
