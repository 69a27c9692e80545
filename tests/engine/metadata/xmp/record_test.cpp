/*
 * Exercises dng_xmp as a store of typed values, using mostly one scratch property that is set as
 * text and read back through a typed reader, or the reverse. Further tests take the whole record
 * through cloning, serialising, parsing, pruning, save history and synchronisation with an outside
 * value. The fixture gives each test a fresh record, but steps inside one test share it, so a
 * later expectation often depends on what an earlier step left there.
 */
#include <gmock/gmock.h>

#include "engine/metadata/xmp/packets.h"
#include "foundation/host/host.h"
#include "foundation/text/local_string.h"
#include "metadata/xmp/xmp.h"
#include "support/raises.h"

namespace {

constexpr std::string_view kNS = kNamespaceZVS;

class XMPRecord : public testing::Test {
 protected:
  // A missing property reads as "absent", which keeps it apart from a property that exists with an
  // empty value.
  std::string Text(std::string_view ns = kNS, std::string_view path = "v") const {
    return fXMP.GetString(ns, path).value_or("absent").Str();
  }
  // Returns the record so that setting the text and reading it typed fit in one expression; the
  // value from the previous call is overwritten.
  dng_xmp& With(std::string_view text) {
    fXMP.Set(kNS, "v", text);
    return fXMP;
  }

  dng_host fHost;
  dng_xmp fXMP{DefaultAllocator()};
};

TEST_F(XMPRecord, TypedReadersRefuseWhatDoesNotFit) {
  EXPECT_EQ(With("TRUE").GetBoolean(kNS, "v"), true);
  // Only words count as booleans here, so a digit gives no value rather than true.
  EXPECT_EQ(With("1").GetBoolean(kNS, "v"), std::nullopt);
  // Reading stops at the first character that does not belong to the number, and the rest is
  // ignored.
  EXPECT_EQ(With("+25 degrees").Get_int32(kNS, "v"), 25);
  EXPECT_EQ(With("").Get_int32(kNS, "v"), std::nullopt);
  EXPECT_EQ(With("-1.5e1").GetReal64(kNS, "v"), -15);
  // Decimal only, and no wrapping of a negative count.
  EXPECT_EQ(With("0x10").GetReal64(kNS, "v"), 0);
  EXPECT_EQ(With("-1").Get_uint32(kNS, "v"), std::nullopt);
  EXPECT_EQ(With("-1/3").Get_srational(kNS, "v"), dng_srational(-1, 3));
  EXPECT_EQ(With("1/0").Get_urational(kNS, "v"), std::nullopt);
  // The text has the full 32 digits, but reading stops at "zz": the bytes AB and 01 are kept and
  // the rest stay zero, although valid digits follow.
  EXPECT_EQ(With("aB01zz" + std::string(26, 'F')).GetFingerprint(kNS, "v"), (dng_fingerprint{{0xAB, 1}}));
  EXPECT_EQ(With(std::string(32, '0')).GetFingerprint(kNS, "v"), std::nullopt);
  // Reading from an unregistered namespace gives no value, even with a malformed path, whereas
  // writing to one raises a program error.
  EXPECT_EQ(fXMP.GetString("urn:unregistered", "v/["), std::nullopt);
  EXPECT_RAISES(kErrorProgram, fXMP.Set("urn:unregistered", "v", "x"));
}

TEST_F(XMPRecord, TypedWritersReplaceWhateverWasThere) {
  fXMP.SetStringList(kNS, "v", {"a", "b"});
  // The property holds an array at this point, so the writer has to replace the whole node and not
  // just its text.
  fXMP.Set_int32(kNS, "v", 5, /*usePlus=*/true);
  EXPECT_EQ(Text(), "+5");
  for (const auto& [value, text] :
       {std::pair{0.25, "+0.250"}, {0.0004, "+0.000"}, {0.0, "0.000"}, {-0.25, "-0.250"}, {-0.0004, "-0.000"}}) {
    // The sign comes from the value before rounding: 0.0004 rounds to "+0.000" and -0.0004 to
    // "-0.000", while zero itself gets no plus. Without trimming, the three places are always
    // written.
    fXMP.Set_real64(kNS, "v", value, {.fPlaces = 3, .fTrim = false, .fPlus = true});
    EXPECT_EQ(Text(), text) << value;
  }
  for (const auto& [version, text] : {std::pair{0x01040000, "1.4"}, {0x01040200, "1.4.2"}, {0x0B040001, "11.4.0.1"}}) {
    fXMP.SetVersion(kNS, "v", version);
    EXPECT_EQ(Text(), text);
  }
  // Both kinds of carriage return become a line feed and the tab is dropped. The encoded
  // surrogate, the noncharacter and the cut-off sequence at the end become one replacement
  // character each.
  fXMP.SetString(kNS, "v", "a\r\nb\rc\td \xED\xA0\x80\uFFFF\xC3");
  EXPECT_EQ(Text(), "a\nb\ncd \uFFFD\uFFFD\uFFFD");
  // An empty fingerprint removes the property, and with its last property gone the namespace no
  // longer counts as present.
  fXMP.SetFingerprint(kNS, "v", {});
  EXPECT_FALSE(fXMP.HasNameSpace(kNS));
}

TEST_F(XMPRecord, ACopySurvivesSerialisingWithItsOnlyTranslation) {
  dng_local_string name("Harbour");
  name.AddTranslation("de-DE", "Hafen");
  fXMP.SetLocalizedString(kNamespaceZVSS, "Name", name);
  const auto copy = fXMP.Clone();
  // Emptying the source after cloning shows that the copy has its own data, and that what is read
  // below can only come from the packet.
  fXMP.RemoveProperties(kNamespaceZVSS);

  fXMP.Parse(fHost, copy->Serialize()->Span());
  dng_local_string read;
  EXPECT_TRUE(fXMP.GetLocalizedString(kNamespaceZVSS, "Name", read));
  EXPECT_TRUE(read == name);
}

TEST_F(XMPRecord, BytesWithoutXMPAreABadFormat) {
  for (const std::string& bytes : {std::string(), std::string("\xFF\xD8\xFF"), "<!DOCTYPE a>" + test::Packet("")}) {
    // The record gets a property before each attempt, so the checks below prove that a failed
    // parse also discards the old contents.
    EXPECT_RAISES(kErrorBadFormat, With("x").Parse(fHost, test::BytesOf(bytes)));
    EXPECT_FALSE(fXMP.HasMeta());
    EXPECT_FALSE(fXMP.Serialize());
  }
}

TEST_F(XMPRecord, PacketsMeetTheirTargetSizeWhenTheyCan) {
  const auto size = [&](size_t textLength, dng_xmp_packet_options options) {
    options.fAsPacket = true;
    return With(std::string(textLength, 'a')).Serialize(options)->LogicalSize();
  };
  // A short text is padded up to the target exactly. One that already fills the target is not cut:
  // its packet has the size it would have without a target.
  EXPECT_EQ(size(10, {.fTargetBytes = 3000}), 3000u);
  EXPECT_EQ(size(3000, {.fTargetBytes = 3000}), size(3000, {}));
  EXPECT_EQ(size(64000, {.fForJPEG = true}), 65504u);
  // A text too long for the 65504 bytes reached above falls back to a packet with a single byte of
  // padding.
  EXPECT_EQ(size(66000, {.fForJPEG = true}), size(66000, {.fPaddingBytes = 1}));
}

TEST_F(XMPRecord, PruningRemovesEveryEmptyValue) {
  // Only "sea" has a value, so it moves from the third place to the first.
  fXMP.SetStringList(kNamespaceDC, "subject", {"", "", "sea", ""});
  fXMP.SetAltLangDefault(kNamespaceDC, "title", "");
  fXMP.Set(kNamespaceDC, "source", "");
  With("").PruneEmptyValues(kNamespaceDC);
  std::string paths;
  // The appended space keeps the text from being empty, so the callback returns true and the walk
  // goes on to the end.
  fXMP.IteratePaths([&](std::string_view, std::string_view path) { return !paths.append(path).append(" ").empty(); });
  // The extra spaces come from the empty paths that the walk reports for the two namespaces. The
  // empty zvs:v stays because only the other namespace was pruned.
  EXPECT_EQ(paths, " dc:subject dc:subject[1]  zvs:v ");
  EXPECT_EQ(Text(kNamespaceDC, "subject[1]"), "sea");
}

TEST_F(XMPRecord, SavingToAnotherFormatIsRecorded) {
  fXMP.DocOpsOpenXMP("image/png");
  // The conversion is recorded as an event of its own, ahead of the save, which names the whole
  // document as changed.
  fXMP.DocOpsPrepareForSave("image/png", "image/jpeg", /*newPath=*/false);
  EXPECT_EQ(Text(kNamespaceDC, "format"), "image/jpeg");
  EXPECT_EQ(Text(kNamespaceXMPMM, "History[1]/stEvt:parameters"), "converted from image/png to image/jpeg");
  EXPECT_EQ(Text(kNamespaceXMPMM, "History[2]/stEvt:changed"), "/");
}

TEST_F(XMPRecord, SynchronisationFollowsItsOptions) {
  struct Case {
    dng_sync_options fOptions;
    const char* fSource;
    const char* fSourceAfter;
    const char* fXMPAfter;
  };
  // Without options the source wins if it has a value and is filled from the XMP if not. Under
  // kSyncSourceOnly an empty source removes the property instead of being filled. Adding
  // kSyncDropXMP removes the property once the source has its final value.
  for (const Case& c : std::initializer_list<Case>{{0, "source", "source", "source"},
                                                   {0, "", "xmp", "xmp"},
                                                   {kSyncXMPWins, "source", "xmp", "xmp"},
                                                   {kSyncSourceWins, "source", "source", "source"},
                                                   {kSyncSourceWins | kSyncDropXMP, "", "xmp", "absent"},
                                                   {kSyncSourceOnly, "", "", "absent"},
                                                   {kSyncSourceOnly | kSyncDropXMP, "source", "source", "absent"}}) {
    dng_string source = c.fSource;
    // The call returns true just when the source ends up with the text from the XMP.
    EXPECT_EQ(With("xmp").SyncString(kNS, "v", source, c.fOptions), std::string_view(c.fSourceAfter) == "xmp");
    EXPECT_EQ(source.Str() + ' ' + Text(), c.fSourceAfter + std::string(" ") + c.fXMPAfter) << c.fOptions;
  }

  // The nines show which elements are written: "x" is skipped without leaving a gap, and the place
  // beyond the count is set to zero.
  std::array<uint32_t, 3> numbers = {9, 9, 9};
  uint32_t count = 0;
  fXMP.SetStringList(kNS, "v", {"2", "x", "5"});
  fXMP.Sync_uint32_array(kNS, "v", numbers, count);
  EXPECT_EQ(count, 2u);
  EXPECT_THAT(numbers, testing::ElementsAre(2, 5, 0));
}

}  // namespace
