/*
 * Tests the tools that work on an XMPMeta: date parsing and arithmetic, merging and removing whole
 * sets of properties, and the history of saves. Dates go through text both ways, while the set
 * operations start from small packets and are judged by a listing of what remains. The history
 * tests depend on the order of calls: a document is opened, changed parts are marked, and only
 * then does recording a save write events and identifiers. Their instance identifiers are short
 * labels, so the surviving events can be read off directly.
 */
#include <gmock/gmock.h>

#include <cstdlib>

#include "engine/metadata/xmp/packets.h"
#include "metadata/xmp/tools/date_time.h"
#include "metadata/xmp/tools/doc_ops.h"
#include "metadata/xmp/tools/property_sets.h"

namespace {

using test::Listing;

// Returns shared ownership because XMPDocOps::OpenXMP takes its metadata that way, and the test
// can then go on looking at the same object.
std::shared_ptr<XMPMeta> Parsed(std::string_view elements, std::string_view attributes = {}) {
  auto meta = std::make_shared<XMPMeta>();
  meta->ParseFromBuffer(test::Packet(elements, attributes));
  return meta;
}

TEST(XMPDates, ParseAndFormat) {
  // A date alone is kept as written, even 30 February, but with a time it is normalised: 2016 is a
  // leap year, so the day after the 29th is 1 March. Fields out of range are first clamped, so
  // month 13 becomes 12 and hour 25 becomes 23. A time without a date is printed with the date
  // 0000-01-01.
  for (const auto& [text, result] : std::initializer_list<std::pair<const char*, const char*>>{
           {"2017", "2017"},
           {"-44-3", "-0044-03"},
           {"2016-02-30", "2016-02-30"},
           {"2016-02-30T10:00", "2016-03-01T10:00"},
           {"2017-13-45T25:70:70", "2017-12-31T23:59:59"},
           {"2017-05-06T01:08:21.050-02:30", "2017-05-06T01:08:21.05-02:30"},
           {"10:30:00.5Z", "0000-01-01T10:30:00.5Z"}}) {
    EXPECT_EQ(FormatDateTime(ParseDateTime(text)), result);
  }
  // The leading digit of each expected text is the number of the error, and the message shows how
  // far the parser got before it gave up.
  for (const auto& [text, error] : std::initializer_list<std::pair<const char*, const char*>>{
           {"", "5 Empty convert-from string"},
           {"99999999999", "5 Invalid year in date string"},
           {"2017-05-06 10:30", "4 Invalid date string, after day"},
           {"2017-05-06T", "4 Invalid hour in date string"},
           {"T10:30+02", "4 Invalid date string, after time zone hour"},
           {"T10:30+24:00", "4 Time zone hour is out of range"},
           {"T10:30Z1", "4 Invalid date string, extra chars at end"}}) {
    EXPECT_XMP_ERROR(error, ParseDateTime(text));
  }
}

TEST(XMPDates, ZonesConvertAndCompare) {
  XmpDateTime value = ParseDateTime("2017-01-01T01:00+02:00");
  // Two hours back from 01:00 crosses midnight, and here also the month and the year.
  ToUTC(value);
  EXPECT_EQ(FormatDateTime(value), "2016-12-31T23:00Z");
  // 17:30 at five and a half hours behind UTC is 23:00 UTC, so both are the same moment.
  EXPECT_EQ(CompareDateTime(value, ParseDateTime("2016-12-31T17:30-05:30")), 0);
  // The other side has no zone, so the clock times are compared as they stand, and 23:00:00 is one
  // second earlier.
  EXPECT_EQ(CompareDateTime(value, ParseDateTime("2016-12-31T23:00:01")), -1);
  // If one side lacks a time, only the dates are compared.
  EXPECT_EQ(CompareDateTime(value, ParseDateTime("2016-12-31")), 0);
  // Times without a date compare as times of day, whatever day the zone would move one of them to.
  EXPECT_EQ(CompareDateTime(ParseDateTime("01:00+02:00"), ParseDateTime("22:00Z")), 1);
  EXPECT_XMP_ERROR("4 SetTimeZone can only be used on zone-less times", SetLocalTimeZone(value));

  // POSIX writes offsets west of Greenwich as positive, so this zone is -03:30 in winter and
  // -02:30 from March to November. The July date lies before 1970 and so also covers times before
  // the epoch.
  setenv("TZ", "NST3:30NDT,M3.2.0,M11.1.0", 1);
  for (const auto& [text, zone] : {std::pair{"2017-01-15T12:00", "-03:30"}, {"1950-07-15T12:00", "-02:30"}}) {
    value = ParseDateTime(text);
    SetLocalTimeZone(value);
    EXPECT_EQ(FormatDateTime(value), std::string(text) + zone);
  }
  unsetenv("TZ");
  // Makes the C library notice that the variable is gone, so that later tests in this process do
  // not run in this zone.
  tzset();
}

TEST(XMPPropertySets, MergeByTheirOptions) {
  const auto source = Parsed("<dc:l><rdf:Bag><rdf:li>a</rdf:li><rdf:li>b</rdf:li></rdf:Bag></dc:l>",
                             "dc:both='new' dc:blank='' exif:FNumber='8'");
  const auto merged = [&](const auto& merge) {
    // Each merge starts from a fresh target, so the cases do not affect each other.
    const auto target = Parsed("<dc:l><rdf:Bag><rdf:li>b</rdf:li><rdf:li>c</rdf:li></rdf:Bag></dc:l>",
                               "dc:both='old' dc:blank='x' dc:own='1' dc:format='f'");
    merge(*target);
    return Listing(*target, {}, {}, IterLeavesOnly | IterLeafNamesOnly);
  };
  const auto properties = [&](XMPUtils::MergeOptions options) {
    return merged([&](XMPMeta& target) { XMPUtils::MergeProperties(*source, target, options); });
  };
  const auto byTemplate = [&](XMPUtils::TemplateOptions options) {
    return merged([&](XMPMeta& target) { XMPUtils::MergeTemplate(target, *source, options); });
  };
  // By default existing values stay and an array only gains the items it lacks, here "a" at the
  // end. exif:FNumber counts as internal and is not copied.
  EXPECT_EQ(properties({}), "dc:both=old dc:blank=x dc:own=1 dc:format=f [1]=b [2]=c [3]=a");
  // Replacing takes the whole array from the source, and the blank source value deletes its
  // counterpart in the target.
  EXPECT_EQ(properties({.fIncludeInternal = true, .fReplace = true, .fDeleteEmpty = true}),
            "dc:both=new dc:own=1 dc:format=f [1]=a [2]=b exif:FNumber=8");
  // dc:own goes because the template does not name it; dc:format is not named either but is
  // internal and therefore spared.
  EXPECT_EQ(byTemplate({.fClearUnnamed = true}), "dc:both=old dc:blank=x dc:format=f [1]=b [2]=c");
  // Unlike replacement in the merge above, a template adds its missing items to the array and
  // leaves the others in place.
  EXPECT_EQ(byTemplate({.fReplaceAndDeleteEmpty = true, .fAdd = true}),
            "dc:both=new dc:own=1 dc:format=f [1]=b [2]=c [3]=a");
}

TEST(XMPPropertySets, MergeLanguagesOneByOne) {
  const auto target = Parsed("<dc:title><rdf:Alt><rdf:li xml:lang='de'>D</rdf:li></rdf:Alt></dc:title>");
  XMPUtils::MergeProperties(*Parsed("<dc:title>X</dc:title>"), *target, {});
  // The plain title counts as the default language, which is placed ahead of the German text that
  // was there already.
  EXPECT_EQ(Listing(*target, {}, {}, IterLeavesOnly | IterLeafNamesOnly),
            "[1]=X ?xml:lang=x-default [2]=D ?xml:lang=de");
}

TEST(XMPPropertySets, RemovalSparesInternalPropertiesUnlessTold) {
  const auto meta = Parsed("", "dc:a='1' dc:format='f' dc:creator='A' zvs:b='2' xmp:CreatorTool='t'");
  XMPUtils::RemoveProperties(*meta, kNamespaceTIFF, {}, {.fIncludeAliases = true});
  EXPECT_EQ(Listing(*meta), "dc:a=1 dc:format=f dc:creator(seq) zvs:b=2 xmp:CreatorTool=t");
  // Even a removal by name spares an internal property unless told otherwise, so zvs:b is still
  // there at the end.
  XMPUtils::RemoveProperties(*meta, kNamespaceZVS, "b", {});
  // Without a namespace the call covers the whole metadata, but dc:format and zvs:b survive it as
  // internal.
  XMPUtils::RemoveProperties(*meta, {}, {}, {});
  XMPUtils::RemoveProperties(*meta, kNamespaceXMP, {}, {.fIncludeInternal = true});
  EXPECT_EQ(Listing(*meta), "dc:format=f zvs:b=2");
  // Only the nodes of dc and zvs are left, so a namespace that loses its last property loses its
  // node too.
  EXPECT_EQ(meta->Tree().fChildren.size(), 2u);
}

// The views point into string literals in these tests, so they stay valid after the call that
// receives them.
std::vector<std::string_view> Parts(std::initializer_list<std::string_view> parts) { return parts; }

std::string MM(const XMPMeta& meta, std::string_view path) {
  return std::string(meta.GetProperty(kNamespaceXMPMM, path).value_or(XMP_Property{"absent"}).fValue);
}

TEST(XMPDocOps, SavesRenewTheInstanceAndConversionsTheDocument) {
  const auto meta = Parsed("", "xmpMM:History='not an array'");
  XMPDocOps document;
  document.OpenXMP(meta, "image/png", "a");
  // Nothing has been marked as changed, so this save writes nothing and even leaves the History
  // that is no array alone.
  document.RecordSave("image/png", "a");
  EXPECT_EQ(Listing(*meta), "xmpMM:History=not an array");

  // The entry "metadata/" is read as "/metadata" and absorbs the two parts below it. The path with
  // a space is cut back to "/audio".
  document.MarkPartsChanged(Parts({"/metadata/title", "metadata/", "/metadata/x", "/audio/left channel"}));
  document.RecordSave("image/png", "a");
  const std::string first = MM(*meta, "InstanceID");
  // Both prefixes have seven characters, so the document gets the same unique part as its first
  // instance.
  const std::string original = "xmp.did" + first.substr(7);
  EXPECT_THAT(first, testing::MatchesRegex("xmp.iid:[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}"));
  EXPECT_EQ(MM(*meta, "DocumentID"), original);
  // The event is the first item, so the text that stood in History has been replaced by an array.
  EXPECT_EQ(MM(*meta, "History[1]/stEvt:changed"), "/metadata;/audio");
  // Changes to metadata and audio alone do not count as a new modification date; the save below,
  // with changed content, does set it.
  EXPECT_FALSE(meta->DoesPropertyExist(kNamespaceXMP, "ModifyDate"));

  document.MarkPartsChanged(Parts({"/content/pixels"}));
  // Format and location both differ from the last save. This adds a conversion event before the
  // save event and gives the file a new document identifier, with links back to the instance and
  // the document it came from.
  document.RecordSave("image/jpeg", "b");
  EXPECT_EQ(MM(*meta, "History[2]/stEvt:parameters"), "converted from image/png to image/jpeg, saved to new location");
  EXPECT_EQ(MM(*meta, "DerivedFrom/stRef:instanceID"), first);
  EXPECT_EQ(MM(*meta, "OriginalDocumentID"), original);
  EXPECT_NE(MM(*meta, "DocumentID"), original);
  EXPECT_EQ(MM(*meta, "DocumentID").substr(7), MM(*meta, "History[3]/stEvt:instanceID").substr(7));
  // The date and the save event take the same moment, so the two texts must match exactly.
  EXPECT_EQ(meta->GetProperty(kNamespaceXMP, "ModifyDate").value().fValue, MM(*meta, "History[3]/stEvt:when"));
}

std::string Event(std::string_view action, std::string_view id, std::string_view changed = {}) {
  return "<rdf:li stEvt:action='" + std::string(action) + "' stEvt:instanceID='" + std::string(id) +
         "' stEvt:changed='" + std::string(changed) + "'/>";
}

std::shared_ptr<XMPMeta> JPEGWithHistory(const std::string& events) {
  return Parsed("<xmpMM:History><rdf:Seq>" + events + "</rdf:Seq></xmpMM:History>", "dc:format='image/jpeg'");
}

XMPDocOps WithHistory(const std::string& events) {
  XMPDocOps document;
  document.OpenXMP(JPEGWithHistory(events), {}, {});
  return document;
}

/// The instance of each item of the history, "-" for none.
std::string InstancesOf(const XMPDocOps& document) {
  std::string ids;
  for (const auto& event : document.Meta().FindNode(kNamespaceXMPMM, "History")->fChildren) {
    const XMP_Node* id = event->Child("stEvt:instanceID");
    // Items without an identifier still get a mark, so the result shows their place among the
    // events.
    ids += (id ? id->fValue : "-") + ' ';
  }
  return ids;
}

/// Saves that alternate between two texts of the whole document, which only the whole history's compaction joins.
std::string AlternatingSaves(int count) {
  std::string events;
  // "/" and "/a;/" both cover the whole document but differ as text, so neighbouring saves do not
  // count as alike.
  for (int i = 0; i < count; ++i) events += Event("saved", "e" + std::to_string(i), i % 2 ? "/" : "/a;/");
  return events;
}

TEST(XMPHistory, TellsWhatChangedWhen) {
  const std::string events =
      Event("created", "I0") + Event("saved", "I1", "/metadata") + Event("saved", "I2", "/content");
  const XMPDocOps document = WithHistory(events);
  // I2 changed "/content" after I1, and that contains the part asked about.
  EXPECT_EQ(document.PartsChangedSince("I1", Parts({"/content/sky"})), true);
  // A part overlaps what a save changed inside it, as well as what contains it.
  const XMPDocOps inner = WithHistory(Event("created", "I0") + Event("saved", "I1", "/metadata;/content/sky"));
  EXPECT_EQ(inner.PartsChangedSince("I0", Parts({"/content"})), true);
  EXPECT_EQ(inner.PartsChangedSince("I0", Parts({"/content/sea"})), false);
  EXPECT_EQ(inner.LastChangeOfParts(Parts({"/content"})), "I1");
  // The metadata changed in I1 itself, not after it, and "/contents" is a different name and not a
  // part of "/content".
  EXPECT_EQ(document.PartsChangedSince("I1", Parts({"/metadata", "/contents"})), false);
  EXPECT_EQ(document.PartsChangedSince("unknown", Parts({"/audio"})), std::nullopt);
  EXPECT_EQ(document.LastChangeOfParts(Parts({"/metadata"})), "I1");
  // No save touched the audio, so its last change is the creation.
  EXPECT_EQ(document.LastChangeOfParts(Parts({"/audio"})), "I0");

  // A copied event breaks the chain. What happened across it cannot be told, so the first question
  // has no answer, and the content counts as changed in I3, the first instance after the copy.
  const XMPDocOps copied = WithHistory(events + Event("copied", "") + Event("saved", "I3", "/audio"));
  EXPECT_EQ(copied.PartsChangedSince("I2", Parts({"/content"})), std::nullopt);
  EXPECT_EQ(copied.LastChangeOfParts(Parts({"/content"})), "I3");
}

TEST(XMPHistory, RunsOfLikeSavesShrinkToTheirEnds) {
  // Items that are no events: a text, and a struct without an action.
  const std::string others = "<rdf:li>note</rdf:li><rdf:li stEvt:when='2020'/>";
  std::string late;
  for (int i = 0; i < 5; ++i) late += Event("saved", "l" + std::to_string(i), "/content");
  const auto compacted = [&](int earlyCount, bool withOthers = false) {
    const std::string around = withOthers ? others : "";
    // The five late saves are alike and next to each other, so they shrink to the first and the
    // last; the early ones alternate and survive that step.
    XMPDocOps document = WithHistory(around + AlternatingSaves(earlyCount) + late + around);
    document.CompactHistory();
    return InstancesOf(document);
  };
  EXPECT_EQ(compacted(3), "e0 e1 e2 l0 l4 ");
  // The late run leaves 102 events, enough for the whole history to be compacted, so the early
  // saves shrink to their ends as well.
  EXPECT_EQ(compacted(100), "e0 e99 l0 l4 ");
  // The run that ends at the last event shrinks first; the 99 events left are too few for the whole history,
  // whatever else it holds.
  std::string early;
  for (int i = 0; i < 97; ++i) early += "e" + std::to_string(i) + ' ';
  EXPECT_EQ(compacted(3, true), "- - e0 e1 e2 l0 l4 - - ");
  EXPECT_EQ(compacted(97, true), "- - " + early + "l0 l4 - - ");
  // One early save more than in the case before leaves 100 events, which is enough. The four items
  // around them are no events and are not counted.
  EXPECT_EQ(compacted(98, true), "- - e0 e97 l0 l4 - - ");

  // The whole history is compacted once for each object, whatever it opens afterwards.
  XMPDocOps document = WithHistory(AlternatingSaves(100));
  document.CompactHistory();
  document.OpenXMP(JPEGWithHistory(AlternatingSaves(97) + "<rdf:li>note</rdf:li>" + AlternatingSaves(3) + late), {},
                   {});
  // After the late run has shrunk, 102 events remain, which would be enough, but this object has
  // already used its one compaction of the whole history.
  document.CompactHistory();
  EXPECT_EQ(InstancesOf(document), early + "- e0 e1 e2 l0 l4 ");
}

TEST(XMPDocOps, OpeningAgainKeepsWhatWasNotedButNotTheNeedToRecordIt) {
  const auto meta = Parsed("", "dc:format='image/png'");
  XMPDocOps document;
  document.OpenXMP(meta, "image/png", "a");
  document.MarkPartsChanged(Parts({"/content/pixels"}));
  // Opening again clears the pending save but keeps the note about the pixels, so the save that
  // follows records nothing.
  document.OpenXMP(meta, "image/png", "a");
  document.RecordSave("image/png", "a");
  EXPECT_FALSE(meta->DoesPropertyExist(kNamespaceXMPMM, "History"));

  document.MarkPartsChanged(Parts({"/metadata"}));
  document.RecordSave("image/png", "a");
  // The new mark makes a save due again, and its event then lists the earlier part as well.
  EXPECT_EQ(MM(*meta, "History[1]/stEvt:changed"), "/content/pixels;/metadata");
  EXPECT_TRUE(meta->DoesPropertyExist(kNamespaceXMP, "ModifyDate"));
}

}  // namespace
