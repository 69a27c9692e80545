/*
 * Tests how the colour engine opens, compares, describes and converts through ICC profiles, and
 * how it treats options and a host's scratch storage. Most tests build a small grey profile in
 * memory from hand-made tags, vary or damage its bytes, and check the result code or the object
 * that comes back. Sharing is tested by comparing references that one HuxGlobals hands out. The
 * last test plugs in a host whose scratch callbacks count their calls, which shows when a
 * transform's tables have left memory and come back.
 */
#include <cmath>
#include <tuple>

#include "color/core/checksum.h"
#include "color/profiles/builder.h"
#include "color/profiles/text.h"
#include "color/services.h"
#include "colors.h"

namespace test {
namespace {

using enum HuxResult;

/// A grey display profile that has these tags, and a curve unless it is among them.
Bytes GrayProfile(std::vector<CProfileTag> tags, HuxDeviceClass deviceClass = HuxDeviceClass::kDisplay) {
  HuxProfileBuilder builder({.fClass = deviceClass, .fSpace = HuxSpace::kGray});
  // Goes in last, so that a kTRC tag from the caller comes first; this counts on the builder
  // keeping the first tag of a signature.
  tags.push_back(CTRCTag({kGrayCurveTag}, 2.2));
  for (const CProfileTag& tag : tags) builder.AddTag(tag);
  return builder.Write();
}

// Each value is written at the width of its argument type: uint16_t{1} takes two bytes, a plain 0
// takes four. Changing a literal's type therefore shifts the fields after it.
template <class... T>
CProfileTag Tag(const char (&signature)[5], const char (&type)[5], T... values) {
  CProfileTag tag({FourCC(signature)}, FourCC(type));
  tag.fData.Write(values...);
  return tag;
}

// Takes the bytes by value, so the caller's profile stays whole for the next patch. There is no
// bounds check: offset + 4 must lie within the profile.
Bytes Patched(Bytes bytes, size_t offset, uint32_t value) {
  StoreBigEndian(&bytes[offset], value);
  return bytes;
}

// The tag directory follows the 128-byte ICC header: a count, then entries of 12 bytes holding
// signature, offset and size, the first of them at 132.
constexpr size_t kTagCount = 128, kFirstOffset = 136, kFirstSize = 140;

TEST(Profile, RefusesADamagedHeaderOrDirectory) {
  HuxGlobals engine;
  const Bytes good = GrayProfile({});
  const uint32_t size = good.size();
  // In order: one byte short of a header; a stated size above the real one, then below a header's;
  // a wrong file signature; no tags; more entries than there are; tag data starting inside the
  // directory, which reaches at least to 144; a tag size too large by little, and one that would
  // wrap a 32-bit sum of offset and size.
  const Bytes damaged[] = {
      Bytes(good.begin(), good.begin() + 127), Patched(good, 0, size + 1),    Patched(good, 0, 127),
      Patched(good, 36, FourCC("ACSP")),       Patched(good, kTagCount, 0),   Patched(good, kTagCount, 3),
      Patched(good, kFirstOffset, 140),        Patched(good, kFirstSize, 17), Patched(good, kFirstSize, UINT32_MAX)};
  for (const Bytes& bytes : damaged) EXPECT_EQ(HuxOpenProfile(engine, bytes).fResult, kBadProfile) << &bytes - damaged;
  // A tag too short for its own four-byte type does not spoil the profile. It opens, and the type
  // reads as 0.
  EXPECT_EQ(Value(HuxOpenProfile(engine, Patched(good, kFirstSize, 3)))->TagType(kGrayCurveTag), 0u);
}

// These profiles have a sound header and directory, so they open. The contents of a tag are judged
// when a transform is made, and that is the result compared here.
TEST(Profile, RefusesToConvertWithDamagedTags) {
  HuxGlobals engine;
  const HuxProfileRef sRGB = Value(HuxGetBuiltinProfile(engine, HuxBuiltin::kSRGB));
  const auto resultOf = [&](const Bytes& bytes) {
    return HuxMakeTransform(engine, Value(HuxOpenProfile(engine, bytes)), sRGB, RenderingIntent::kRelative).fResult;
  };
  // In order: nine samples announced and one present; a gamma of 0; a parametric function type
  // past the last defined one, 4; a type that is no curve; a grid of one point; 255 grid points
  // with samples for one; and a table with one output where the connection space needs three.
  const CProfileTag tags[] = {Tag("kTRC", "curv", uint32_t{9}, uint16_t{1}),
                              Tag("kTRC", "curv", uint32_t{1}, uint16_t{0}),
                              Tag("kTRC", "para", uint16_t{5}, uint16_t{0}, 65536),
                              Tag("kTRC", "XYZ ", 0, 0, 0),
                              CLegacyLutTag<uint8_t>({FourCC("A2B0")}, 1, 3, 1, {0, 0, 0}),
                              CLegacyLutTag<uint8_t>({FourCC("A2B0")}, 1, 3, 255, {0, 0, 0}),
                              CLegacyLutTag<uint8_t>({FourCC("A2B0")}, 1, 1, 2, {0, 255})};
  for (const CProfileTag& tag : tags) EXPECT_EQ(resultOf(GrayProfile({tag})), kBadProfile) << &tag - tags;
  // Offset 8 holds the profile version. A major version of 5 is told apart from damage by a result
  // of its own.
  EXPECT_EQ(resultOf(Patched(GrayProfile({}), 8, 0x05000000)), kUnsupportedProfile);
}

TEST(Profile, IsSharedOnlyBetweenEqualBytes) {
  HuxGlobals engine;
  const Bytes bytes = GrayProfile({Tag("priv", "data", uint64_t{0})});
  Bytes longer = bytes;
  // The size in the header still gives the old length, so the extra byte is no part of the profile
  // and the open one is found again.
  longer.push_back(0);
  const HuxProfileRef profile = Value(HuxOpenProfile(engine, bytes));
  EXPECT_EQ(Value(HuxOpenProfile(engine, longer)), profile);

  // Adding the checksum's own polynomial leaves it as it was.
  const Bytes forged = GrayProfile({Tag("priv", "data", uint64_t{0x410671DB01})});
  // Without a real collision the next check would prove nothing, so the test stops here if the
  // checksums differ.
  ASSERT_EQ(HuxChecksum().Update(forged).Result(), HuxChecksum().Update(bytes).Result());
  // The first profile is still held. A lookup that trusted the checksum alone would return it,
  // with zeros in place of the forged data.
  EXPECT_EQ(Value(HuxGetProfileData(engine, Value(HuxOpenProfile(engine, forged)))), forged);

  HuxGlobals other;
  // A profile belongs to the engine that opened it. Another engine refuses it with a different
  // result than it gives for a null reference.
  EXPECT_EQ(HuxGetProfileSpace(other, profile).fResult, kGeneral);
  EXPECT_EQ(HuxGetProfileSpace(engine, nullptr).fResult, kBadParameter);
}

TEST(Profile, IdentityIgnoresTextsAndOrder) {
  HuxGlobals engine;
  const CProfileTag white = CXYZTag(kWhitePointTag, {1, 1, 1});
  const auto open = [&](std::vector<CProfileTag> tags) { return Value(HuxOpenProfile(engine, GrayProfile(tags))); };
  const HuxProfileRef one = open({CDescriptionTag("One"), white}), two = open({white, CDescriptionTag("Two")});
  EXPECT_TRUE(Value(HuxProfilesIdentical(engine, one, two)));
  EXPECT_FALSE(Value(HuxProfilesIdentical(engine, one, open({CXYZTag(kWhitePointTag, {1, 1, 0.9})}))));

  // Nor do texts keep a live transform from being shared.
  const HuxProfileRef sRGB = Value(HuxGetBuiltinProfile(engine, HuxBuiltin::kSRGB));
  const auto make = [&](const HuxProfileRef& src, uint32_t overRange) {
    return Value(
        HuxMakeTransform(engine, src, sRGB, RenderingIntent::kRelative, {{HuxOptionTag::kOverRange, overRange}}));
  };
  // Held in a variable so that it is still live when the next two are asked for. A differing
  // option must yield a separate transform even though the profiles match.
  const HuxTransformRef transform = make(one, 0);
  EXPECT_EQ(make(two, 0), transform);
  EXPECT_NE(make(two, 1), transform);
}

TEST(Profile, AnOldPrinterGrayThatCountsInkIsTurnedRound) {
  HuxGlobals engine;
  // The curve is 1 - x, so 0.25 becomes 0.75. For an output profile the value counts ink and is
  // turned round once more, to 0.25; a display profile is taken as it stands. The same holds on
  // the way back.
  const CProfileTag falling = Tag("kTRC", "curv", uint32_t{2}, uint16_t{65535}, uint16_t{0});
  const HuxProfileRef linear = Value(HuxOpenProfile(engine, dng_space_Gray_Linear::Get().ICCProfile()));
  for (const auto& [deviceClass, expected] :
       {std::pair(HuxDeviceClass::kOutput, 0.25), {HuxDeviceClass::kDisplay, 0.75}}) {
    const HuxProfileRef gray = Value(HuxOpenProfile(engine, GrayProfile({falling}, deviceClass)));
    EXPECT_NEAR(Convert(engine, Value(HuxMakeTransform(engine, gray, linear, RenderingIntent::kRelative)), {0.25})[0],
                expected, 1e-3);
    EXPECT_NEAR(Convert(engine, Value(HuxMakeTransform(engine, linear, gray, RenderingIntent::kRelative)), {0.25})[0],
                expected, 1e-3);
  }
}

CProfileTag Localized(const char (&signature)[5], const std::vector<HuxLocalizedEntry>& entries) {
  CProfileTag tag = Tag(signature, "mluc", uint32_t(entries.size()), 12);
  // Text offsets count from the start of the tag: 8 bytes of header, 4 of count, 4 of record size,
  // then the records. For "Grau" and "Grey" the texts start at 40 and 48. Both loops must go
  // through the entries in the same order, or the offsets point at the wrong text.
  uint32_t offset = 16 + 12 * entries.size();
  for (const auto& entry : entries) {
    tag.fData.Write(entry.fLanguage, entry.fCountry, uint32_t(2 * entry.fText.size()), offset);
    offset += 2 * entry.fText.size();
  }
  for (const auto& entry : entries) {
    for (const char16_t unit : entry.fText) tag.fData.Write(unit);
  }
  return tag;
}

TEST(Description, IsReadFromEveryKindOfTag) {
  // Announces 99 characters but holds five bytes, so reading must stop at the terminator. Byte 8E
  // is é in Mac Roman.
  CProfileTag miscounted = Tag("desc", "desc", 99);
  miscounted.fData.WriteBytes(AsBytes(std::string_view("Caf\x8E\0", 5)));
  // Beyond the plain cases: byte-swapped Unicode is put right, Mac Roman codes in the Unicode
  // field are read as such, English wins over an earlier German entry, and "desc" wins over
  // "dscm", which serves when alone. A text of 256 characters, an empty one or none at all gives
  // an empty string.
  const std::pair<std::vector<CProfileTag>, const char*> cases[] = {
      {{CDescriptionTag("Plain")}, "Plain"},
      {{CDescriptionTag("Cafe", u"Café")}, "Café"},
      {{CDescriptionTag("x", u"\xFFFE\x4100")}, "A"},
      {{CDescriptionTag("Caf\x8E", u"Caf\x8E")}, "Café"},
      {{miscounted}, "Café"},
      {{Localized("desc", {{u"Grau", TwoCC("de")}, {u"Grey", TwoCC("en"), TwoCC("GB")}})}, "Grey"},
      {{CDescriptionTag("Renamed"), Localized("dscm", {{u"Stale"}})}, "Renamed"},
      {{Localized("dscm", {{u"Alone"}})}, "Alone"},
      {{CDescriptionTag(std::string(256, 'x'))}, ""},
      {{Localized("desc", {{u""}})}, ""},
      {{}, ""},
  };
  for (const auto& [tags, expected] : cases) EXPECT_STREQ(GetICCProfileDescription(GrayProfile(tags)).Get(), expected);
  // An accent is dropped, the trade mark sign is spelled out, and what has no plain spelling
  // becomes its hexadecimal code in brackets.
  EXPECT_EQ(HuxString(u"é™Ж\u0085").EightBitText(), "eTM[416][85]");
}

TEST(Description, OfADisplayProfileKeepsItsUnicodeTextOnlyWhereThatSaysMoreThanItsASCIIText) {
  HuxGlobals engine;
  // Whether the Unicode text is written beside the ASCII one.
  const std::tuple<std::u16string, bool> cases[] = {
      {u"Studio", false},       {u"Studio monitor", false}, {u"", false},     {u"Stud", true},
      {u"Studio\u00E9", false}, {u"St\u00FCdio", true},     {u"studio", true}};
  // One rule yields the expectations: a Unicode text that is empty or begins with the ASCII text
  // is left out. "Stud" and "studio" do not begin with "Studio", so they are kept.
  for (const auto& entry : cases) {
    SCOPED_TRACE(&entry - cases);
    const auto& [unicode, isKept] = entry;
    const HuxString text(unicode, "Studio");
    const HuxProfileRef profile =
        Value(HuxMakeGrayDisplayProfile(engine, {2.2, {0.9642, 1, 0.8249}}, {.fDescription = &text}));
    const HuxString written = ReadDescription(*profile);
    EXPECT_EQ(written.EightBitText(), "Studio");
    // Without a Unicode text of its own, a description is read as its ASCII text.
    const std::u16string* writtenUnicode = written.DefaultUnicode();
    EXPECT_EQ(writtenUnicode ? *writtenUnicode : u"Studio", isKept ? unicode : u"Studio");
  }
}

// A tag of 88,016 bytes would decode to 4000 * 40,000 = 160 million bytes of text, as each record
// points at the same stretch. Such a tag must be refused.
TEST(Description, CannotGrowBeyondBoundsBySharingOneText) {
  constexpr uint32_t kRecords = 4000, kLength = 40000;
  CProfileTag tag = Tag("desc", "mluc", kRecords, 12);
  // The first 0 is an int and fills the language and country fields together, which keeps the
  // record at 12 bytes.
  for (uint32_t i = 0; i < kRecords; ++i) tag.fData.Write(0, kLength, 16 + 12 * kRecords);
  tag.fData.WriteBytes(Bytes(kLength, 'x'));
  EXPECT_EQ(HuxResultOf([&] { HuxDecodeTextTag(tag.fData.Bytes(), 0); }), kBadProfile);
}

TEST(Options, RefusedValuesChangeNothing) {
  using enum HuxOptionTag;
  HuxGlobals engine;
  EXPECT_EQ(HuxSetOption(engine, {kLanguage, TwoCC("de")}), kOK);
  for (const HuxOption option : {HuxOption{kLanguage, TwoCC("De")}, {kOptimizationLevel, 50}, {kMinVersion, 1}}) {
    EXPECT_EQ(HuxSetOption(engine, option), kBadParameter);
  }
  EXPECT_EQ(engine.Options().Get(kLanguage), TwoCC("de"));
  EXPECT_EQ(HuxSetOption(engine, {kMaxThreads, 2}), kUnknownOption);
  // The thread limit is taken at start-up only, and 0 becomes one worker. HuxInit passes over the
  // tag 1, yet still fails on a bad value for kCountry.
  EXPECT_EQ(Value(HuxInit({}, {{HuxOptionTag{1}, 0}, {kMaxThreads, 0}}))->WorkerLimit(), 1u);
  EXPECT_EQ(HuxInit({}, {{kCountry, 0}}).fResult, kBadParameter);
}

/// A host that keeps stores in blocks of 100 bytes.
struct ScratchHost {
  // The callbacks capture this, so the host must outlive any engine made from the configuration.
  HuxConfig Config() {
    const auto create = [this](void*& handle, uint64_t size, uint64_t, uint64_t& blockSize) {
      handle = new Bytes(size);
      blockSize = 100;
      ++stores;
      return kOK;
    };
    const auto dispose = [this](void* handle) {
      delete static_cast<Bytes*>(handle);
      --stores;
    };
    const auto map = [this](void* handle, uint64_t offset, uint64_t length, HuxAccess, uint8_t*& bytes) {
      // No mapping may cross a block: offset 250 with length 50 just fits, with 51 it does not.
      EXPECT_LE(offset % 100 + length, 100u);
      bytes = &static_cast<Bytes*>(handle)->at(offset);
      ++maps;
      return mapResult;
    };
    return {.fScratch = {create, dispose, map}};
  }

  int stores = 0;
  int maps = 0;
  // What each mapping reports; a test sets it to make the restoring of tables fail.
  HuxResult mapResult = kOK;
};

TEST(Scratch, IdleTransformsGiveUpTheirTablesOldestFirst) {
  ScratchHost host;
  {
    HuxGlobals engine(host.Config());
    const auto make = [&](double gamma) {
      return Value(HuxMakeTransform(engine, Value(HuxOpenProfile(engine, MakeGrayICCProfile(gamma))),
                                    Value(HuxOpenProfile(engine, MakeGrayICCProfile(1))), RenderingIntent::kRelative));
    };
    const HuxTransformRef transforms[] = {make(1.5), make(2), make(2.5)};
    // Room for two of the three transforms, which are taken to be of equal size.
    ASSERT_EQ(HuxSetOption(engine, {HuxOptionTag::kIdleBudget, uint32_t(2 * transforms[0]->PurgeableSize())}), kOK);
    // A conversion that maps no store has found its tables in memory. The value is checked as
    // well, so restored tables must be the right ones.
    const auto wasRestored = [&](size_t i) {
      host.maps = 0;
      EXPECT_NEAR(Convert(engine, transforms[i], {0.5})[0], std::pow(0.5, 1.5 + 0.5 * i), 1e-3);
      return host.maps > 0;
    };
    for (const size_t i : {0, 1, 2}) wasRestored(i);
    // After the run 0, 1, 2 the oldest, 0, has given up its tables. Using 1 makes 2 the oldest, so
    // bringing back 0 drives out 2 and leaves 1 in place.
    EXPECT_FALSE(wasRestored(1));
    EXPECT_TRUE(wasRestored(0));
    EXPECT_FALSE(wasRestored(1));

    // Transform 2 now has to be restored. The host's failure comes back as the result of the
    // conversion, and the transform must work again once mapping does.
    host.mapResult = kAborted;
    uint16_t pixel = 0;
    const HuxBufferDesc buffer = HuxBufferDesc::Packed(HuxLayout::kGray16, &pixel);
    EXPECT_EQ(HuxApplyTransform(engine, transforms[2], buffer, buffer, 1, 1), kAborted);
    host.mapResult = kOK;
    EXPECT_TRUE(wasRestored(2));
  }
  // The inner scope has ended the transforms and then the engine, so each store must have been
  // disposed of.
  EXPECT_EQ(host.stores, 0);
}

}  // namespace
}  // namespace test
