/*
 * Tests the XMP tree and the parts it rests on: encodings, namespaces, paths, aliases, localized
 * texts and iteration, then the TXMPMeta client on top. A typical test changes an XMPMeta through
 * its setters and compares a flat listing of the nodes, in which the path, form and value of a
 * node can be read at once. Failures are matched by error number and message, often followed by a
 * check that the tree is unchanged. The namespace and alias tests work on tables of their own,
 * while the last test registers prefixes in the shared registry.
 */
#include <gmock/gmock.h>

#include <array>
#include <thread>

#include "engine/metadata/xmp/packets.h"
#include "metadata/xmp/client.h"
#include "metadata/xmp/model/aliases.h"
#include "metadata/xmp/model/names.h"
#include "metadata/xmp/model/path.h"
#include "metadata/xmp/model/unicode.h"

namespace {

using test::Listing;
constexpr std::string_view kDC = kNamespaceDC;
constexpr std::string_view kXMP = kNamespaceXMP;

/// The languages and texts of dc:title.
std::string Titles(const XMPMeta& meta) {
  std::string text;
  // Neither the node nor the language is checked, so the title has to exist and its items need an
  // xml:lang.
  for (const auto& item : meta.FindNode(kDC, "title")->fChildren) {
    text.append(*item->Language()).append("=").append(item->fValue).append(" ");
  }
  return text;
}

TEST(XMPUnicode, ConvertsBetweenEncodingsAndStopsAtWholeCodePoints) {
  using Big16 = Utf16<std::endian::big>;
  using Little32 = Utf32<std::endian::little>;
  // The four characters take 1, 2, 3 and 4 bytes in UTF-8, 10 in total. In UTF-16 they take 5
  // units, because the last one needs a surrogate pair.
  const std::string_view text = "Aé€😀";
  // The length is given because the text contains zero bytes, which would otherwise end the string
  // early.
  EXPECT_EQ(Utf8ToUtf16String(text, std::endian::big), std::string("\0A\0\xE9\x20\xAC\xD8\x3D\xDE\0", 10));
  EXPECT_EQ(Utf8ToUtf32String("😀", std::endian::little), std::string("\0\xF6\x01\0", 4));

  std::array<uint16_t, 5> units;
  std::array<uint32_t, 4> codePoints;
  std::string back(text.size(), ' ');
  // Four units hold the first three characters, read from 6 bytes and written as 3 units. The
  // fourth character needs two units and one is left, so it is not started.
  EXPECT_EQ((ConvertUnicode<Utf8, Big16>(text, std::span(units).first(4))), (ConvertedUnits{6, 3}));
  ConvertUnicode<Utf8, Big16>(text, units);
  // The fourth unit is a high surrogate whose partner lies beyond the span. It is left unread
  // instead of being reported as an error, so a caller can continue with more input.
  EXPECT_EQ((ConvertUnicode<Big16, Little32>(std::span(units).first(4), codePoints)), (ConvertedUnits{3, 3}));
  ConvertUnicode<Big16, Little32>(units, codePoints);
  ConvertUnicode<Little32, Utf8>(codePoints, back);
  EXPECT_EQ(back, text);
}

TEST(XMPUnicode, RefusesIllFormedText) {
  // In turn: an encoded surrogate U+D800, U+110000 just above the Unicode range, a lead byte for
  // five bytes, a lead byte followed by a letter, and a three-byte character cut after two. The
  // last one has its own error number because the text merely ends too soon.
  for (const auto& [bytes, error] : std::initializer_list<std::pair<const char*, const char*>>{
           {"\xED\xA0\x80", "4 Bad UTF-8 - surrogate code point"},
           {"\xF4\x90\x80\x80", "4 Bad UTF-8 - out of range"},
           {"\xF8\x88\x80\x80\x80", "4 Invalid UTF-8 sequence length"},
           {"\xC3\x41", "4 Invalid UTF-8 data byte"},
           {"a\xE2\x82", "205 Incomplete Unicode at end of string"}}) {
    EXPECT_XMP_ERROR(error, Utf8ToUtf16String(bytes, std::endian::little));
  }
  using Native16 = Utf16<std::endian::native>;
  EXPECT_XMP_ERROR("4 Bad UTF-16 - leading low surrogate", Native16::Decode(std::array<uint16_t, 1>{0xDC00}));
  EXPECT_XMP_ERROR("4 Bad UTF-16 - missing low surrogate", Native16::Decode(std::array<uint16_t, 2>{0xD800, 'A'}));
}

TEST(XMPNamespaces, EachURIKeepsOnePrefix) {
  // Works on a copy, so that the registrations below stay out of the shared table.
  XMP_NamespaceTable table(RegisteredNamespaces());
  EXPECT_TRUE(table.Register("urn:a", "ns:").fIsSuggested);
  // A URI that is already known keeps its first prefix, whatever is suggested later.
  EXPECT_EQ(table.Register("urn:a", "other").fPrefix, "ns:");
  EXPECT_EQ(table.Register("urn:b", "ns_1_").fPrefix, "ns_1_:");
  // The prefix ns belongs to urn:a and the first substitute, ns_1_, was just taken by urn:b, so
  // the search goes on to ns_2_.
  EXPECT_EQ(table.Register("urn:c", "ns").fPrefix, "ns_2_:");
  EXPECT_EQ(table.URIForPrefix("ns_2_"), "urn:c");
  EXPECT_EQ(table.URIForPrefix("dc:"), kDC);
  EXPECT_FALSE(RegisteredNamespaces().PrefixForURI("urn:a"));
  EXPECT_XMP_ERROR("102 Bad XML name", table.Register("urn:d", "1st"));
}

TEST(XMPPaths, MalformedPathsAreNamed) {
  // The paths are parsed without a tree, so these errors come from syntax and registered prefixes
  // alone. A doubled quote stands for a quote inside the value, which is why 'c'' has no end.
  for (const auto& [path, error] : std::initializer_list<std::pair<const char*, const char*>>{
           {"/a", "102 Empty initial XPath step"},
           {"a/", "102 Empty XPath step"},
           {"?a", "102 Top level name must not be a qualifier"},
           {"xmp:a", "101 Schema namespace URI and prefix mismatch"},
           {"a/b", "102 Ill-formed qualified name"},
           {"a/nobody:b", "102 Unknown namespace prefix for qualified name"},
           {"a/*b", "102 Missing '[' after '*'"},
           {"a[1", "102 Missing ']' for integer array index"},
           {"a[", "102 Missing ']' or '=' for array index"},
           {"a[x]", "102 Invalid non-numeric array index"},
           {"a[dc:b=", "102 Invalid quote in array selector"},
           {"a[dc:b='c'']", "102 No terminating quote for array selector"},
           {"a[dc:b='c'", "102 Missing ']' for array index"},
           {"a/@rdf:type", "102 Only xml:lang allowed with '@'"}}) {
    EXPECT_XMP_ERROR(error, ParseXPath(kDC, path)) << path;
  }
}

TEST(XMPPaths, EveryKindOfStepFindsItsNode) {
  XMPMeta meta;
  // Only the second item has the value 2, so a path that picks the wrong item is noticed.
  meta.ParseFromBuffer(
      test::Packet("<dc:a><rdf:Seq><rdf:li dc:k='one' dc:v='1'/><rdf:li xml:lang='en-GB' dc:k=\"it's\" "
                   "dc:v='2'/></rdf:Seq></dc:a>"));
  // The steps select by position, by last(), by the value of a field and by language. In the field
  // selector 'it''s' means it's, and the language matches although its case differs.
  for (const char* path : {"a[2]/dc:v", "dc:a/*[2]dc:v", "a[last()]/dc:v", "a[dc:k='it''s']/dc:v",
                           "a[?xml:lang='EN-gb']/dc:v", "a[@xml:lang=\"en-GB\"]/dc:v"}) {
    EXPECT_EQ(meta.GetProperty(kDC, path).value().fValue, "2") << path;
  }
  EXPECT_EQ(meta.GetProperty(kDC, "a[2]/@xml:lang").value().fValue, "en-GB");
  // An index past the end means that the property is absent, while index 0 is an error.
  EXPECT_FALSE(meta.GetProperty(kDC, "a[3]"));
  EXPECT_XMP_ERROR("102 Array index must be larger than zero", meta.GetProperty(kDC, "a[0]"));
  // This is 2^32 + 1, which would wrap to 1 in 32 bits and silently find the first item.
  EXPECT_XMP_ERROR("102 Array index overflow", meta.GetProperty(kDC, "a[4294967297]"));
  EXPECT_XMP_ERROR("102 Indexing applied to non-array", meta.GetProperty(kDC, "a[1][1]"));
}

TEST(XMPMeta, SettersMakeWhatIsMissingAndFailuresLeaveNothing) {
  XMPMeta meta;
  // The path fails at its last step, after a and dc:b would have been created. Nothing of them may
  // remain.
  EXPECT_XMP_ERROR("102 Indexing applied to non-array", meta.SetProperty(kDC, "a/dc:b[1]", "x"));
  EXPECT_TRUE(meta.Tree().fChildren.empty());

  // The missing parents are created as structures. The bell character is not allowed in XML and
  // becomes a space, while the tab stays.
  meta.SetProperty(kDC, "a/dc:b/dc:c", "bell\a\t");
  meta.SetQualifier(kDC, "a", kNamespaceRDF, "type", "t");
  // The language is set after the type but is listed before it, with its case normalised to en-US.
  meta.SetQualifier(kDC, "a", kNamespaceXML, "lang", "EN-us");
  const std::string listing =
      "dc:a(struct) dc:a/?xml:lang=en-US dc:a/?rdf:type=t dc:a/dc:b(struct) dc:a/dc:b/dc:c=bell \t";
  EXPECT_EQ(Listing(meta), listing);
  EXPECT_XMP_ERROR("102 Composite nodes can't have values", meta.SetProperty(kDC, "a", "x"));
  EXPECT_XMP_ERROR("102 Requested and existing composite form mismatch", meta.SetProperty(kDC, "a", {}, OptArray));
  EXPECT_XMP_ERROR("103 Structs and arrays can't have string values", meta.SetProperty(kDC, "z", "x", OptOrdered));
  EXPECT_XMP_ERROR("205 U+FFFE and U+FFFF are not allowed in XML", meta.SetProperty(kDC, "a/dc:b/dc:c", "\uFFFF"));
  // None of the four refused calls may have changed the tree.
  EXPECT_EQ(Listing(meta), listing);

  meta.DeleteQualifier(kDC, "a", kNamespaceXML, "lang");
  // The type qualifier is still there, so only the language flag is cleared.
  EXPECT_EQ(meta.GetProperty(kDC, "a")->fOptions, OptStruct | OptHasQualifiers | OptHasType);
  // Replacing drops the fields and qualifiers of the structure. Without this option the same kind
  // of call was refused above.
  meta.SetProperty(kDC, "a", "plain", OptReplace);
  EXPECT_EQ(Listing(meta), "dc:a=plain");
  meta.DeleteProperty(kDC, "a");
  // The schema node goes with its last property.
  EXPECT_TRUE(meta.Tree().fChildren.empty());
}

TEST(XMPMeta, ArrayItemsGoWhereTheyAreTold) {
  XMPMeta meta;
  // An array is created only if the caller says which form it should have.
  EXPECT_XMP_ERROR("103 Explicit arrayOptions required to create new array", meta.AppendArrayItem(kDC, "a", 0, "x"));
  meta.AppendArrayItem(kDC, "a", OptOrdered, "old");
  // The list grows from 3 to 1, 3 by inserting after position 0, then to 1, 2, 3 by inserting
  // before position 2. Setting position 4, one past the end, appends, and so does the path a[5];
  // the deletion then removes that fifth item.
  meta.SetArrayItem(kDC, "a", kXMP_LastItem, "3");
  meta.SetArrayItem(kDC, "a", 0, "1", OptItemAfter);
  meta.SetArrayItem(kDC, "a", 2, "2", OptItemBefore);
  meta.SetArrayItem(kDC, "a", 4, "4");
  meta.SetProperty(kDC, "a[5]", "gone");
  meta.DeleteArrayItem(kDC, "a", kXMP_LastItem);
  // With four items left, position 5 would append but 6 would leave a gap.
  EXPECT_XMP_ERROR("104 Array index out of bounds", meta.SetArrayItem(kDC, "a", 6, "x"));
  EXPECT_EQ(Listing(meta), "dc:a(seq) dc:a[1]=1 dc:a[2]=2 dc:a[3]=3 dc:a[4]=4");
}

TEST(XMPAliases, ReadAndWriteTheActualProperty) {
  XMPMeta meta;
  // The three aliases differ in kind: Artist stands for an item of an ordered array, Caption for
  // the default text of a language alternative, and Keywords for a whole array.
  meta.SetProperty(kNamespaceTIFF, "Artist", "Ann");
  meta.SetProperty(kNamespaceMarlette, "Caption", "Quay");
  meta.AppendArrayItem(kNamespaceMarlette, "Keywords", OptArray, "sea");
  EXPECT_EQ(Listing(meta, kDC, {}, IterNoQualifiers),
            "dc:creator(seq) dc:creator[1]=Ann dc:description(lang) dc:description[1]=Quay "
            "dc:subject(bag) dc:subject[1]=sea");
  // A second alias of dc:description reads what was written through the first.
  EXPECT_EQ(meta.GetProperty(kNamespaceTIFF, "ImageDescription").value().fValue, "Quay");
}

TEST(XMPAliases, ChainsAreShortenedAndConflictsRefused) {
  XMP_AliasTable table;
  table.DefineAlias(kXMP, "first", kXMP, "list", OptOrdered);
  // The target of first becomes an alias itself, so first has to be redirected to dc:actual. The
  // alias again, defined through first, then gets the final name and also its array form.
  table.DefineAlias(kXMP, "list", kDC, "actual", 0);
  table.DefineAlias(kXMP, "again", kXMP, "first", 0);
  EXPECT_EQ(table.Find("xmp:again")->fName, "dc:actual");
  EXPECT_EQ(table.Find("xmp:again")->fArrayForm, OptSequence);
  EXPECT_XMP_ERROR("4 Mismatch with existing alias array form", table.DefineAlias(kXMP, "first", kDC, "actual", 0));
  // The alias first already stands for an array item, and an item cannot itself contain the item
  // that inner asks for.
  EXPECT_XMP_ERROR("4 Can't alias an array item to an array item",
                   table.DefineAlias(kXMP, "inner", kXMP, "first", OptOrdered));
}

TEST(XMPLocalizedText, TheDefaultFollowsTheTextThatItRepeats) {
  XMPMeta meta;
  // The first text also creates a default with the same value, placed before it.
  meta.SetLocalizedText(kDC, "title", "", "en-us", "A");
  meta.SetLocalizedText(kDC, "title", "", "de-DE", "B");
  EXPECT_EQ(Titles(meta), "x-default=A en-US=A de-DE=B ");
  // The English text equals the old default, so it changes along with it. The German one differs
  // and stays.
  meta.SetLocalizedText(kDC, "title", "", "x-default", "C");
  EXPECT_EQ(Titles(meta), "x-default=C en-US=C de-DE=B ");
  // There is no en-GB item, so the generic language en selects en-US. The default had the same
  // text and follows.
  meta.SetLocalizedText(kDC, "title", "en", "en-GB", "D");
  EXPECT_EQ(Titles(meta), "x-default=D en-US=D de-DE=B ");
  // A lone default is the text of the language that joins it.
  XMPMeta lone;
  lone.SetLocalizedText(kDC, "title", "", "x-default", "A");
  lone.SetLocalizedText(kDC, "title", "", "fr-FR", "B");
  EXPECT_EQ(Titles(lone), "x-default=B fr-FR=B ");

  EXPECT_EQ(meta.GetLocalizedText(kDC, "title", "de", "de-CH")->fLanguage, "de-DE");
  // The generic language has to match a whole subtag: d does not match de-DE, so the default is
  // returned.
  EXPECT_EQ(meta.GetLocalizedText(kDC, "title", "d", "d-X")->fLanguage, "x-default");
  // Deletion needs the exact language. Unlike the lookup above, it does not fall back to de-DE, so
  // this call removes nothing.
  meta.DeleteLocalizedText(kDC, "title", "de", "de-CH");
  // The default stands first and repeats the English text, so it is removed too.
  meta.DeleteLocalizedText(kDC, "title", "", "en-US");
  EXPECT_EQ(Titles(meta), "de-DE=B ");
  // With no default left, the first item is the fallback.
  EXPECT_EQ(meta.GetLocalizedText(kDC, "title", "", "fr")->fValue, "B");

  meta.SetProperty(kDC, "plain", "x");
  EXPECT_XMP_ERROR("102 Localized text array is not alt-text", meta.GetLocalizedText(kDC, "plain", "", "en"));

  // A translation takes the default text along only where that stands first, as other programs need not put it.
  const auto deleting = [](std::initializer_list<std::pair<const char*, const char*>> items, const char* language) {
    XMPMeta titles;
    for (const auto& [itemLanguage, text] : items) {
      // Appending the items one by one keeps the given order, which SetLocalizedText could change
      // by placing the default first. An item has to exist before last() can address it for its
      // language.
      titles.AppendArrayItem(kDC, "title", OptLanguageAlternative, text);
      titles.SetQualifier(kDC, "title[last()]", kNamespaceXML, "lang", itemLanguage);
    }
    titles.DeleteLocalizedText(kDC, "title", "", language);
    return Titles(titles);
  };
  EXPECT_EQ(deleting({{"x-default", "A"}, {"en-US", "A"}, {"fr-FR", "A"}}, "fr-FR"), "en-US=A ");
  // Deleting the default takes along only one translation with the same text, the first.
  EXPECT_EQ(deleting({{"x-default", "A"}, {"en-US", "A"}, {"fr-FR", "A"}}, "x-default"), "fr-FR=A ");
  EXPECT_EQ(deleting({{"en-US", "A"}, {"x-default", "A"}}, "en-US"), "x-default=A ");
  EXPECT_EQ(deleting({{"de-DE", "A"}, {"en-US", "A"}, {"x-default", "A"}}, "en-US"), "de-DE=A x-default=A ");
  EXPECT_EQ(deleting({{"x-default", "A"}, {"en-US", "B"}}, "en-US"), "x-default=A ");
}

TEST(XMPIterator, HonoursItsOptionsAndSurvivesDeletions) {
  XMPMeta meta;
  meta.SetLocalizedText(kDC, "title", "", "en", "T");
  meta.SetProperty(kXMP, "Rating", "5");
  // Qualifiers are leaves too, so the languages appear beside the texts.
  EXPECT_EQ(Listing(meta, {}, {}, IterLeavesOnly | IterLeafNamesOnly),
            "[1]=T ?xml:lang=x-default [2]=T ?xml:lang=en xmp:Rating=5");
  EXPECT_EQ(Listing(meta, kDC, "title", IterChildrenOnly), "dc:title[1]=T dc:title[2]=T");
  EXPECT_EQ(Listing(meta, kDC, "absent") + Listing(meta, kNamespaceEXIF, {}, IterChildrenOnly), "");

  XMPIterator nodes(meta);
  EXPECT_EQ(nodes.Next()->fSchema, kDC);
  nodes.Next();
  EXPECT_EQ(nodes.Next()->fPath, "dc:title[1]");
  // The copy keeps a position of its own, so skipping in it does not move the original.
  XMPIterator skipping = nodes;
  skipping.Skip(XMP_Skip::kRemainingSiblings);
  EXPECT_EQ(skipping.Next()->fSchema, kXMP);
  // The subtree of the first item is its language. With that skipped, the second item would be
  // next, and deleting it checks that the iterator does not hold on to a removed node.
  nodes.Skip(XMP_Skip::kThisSubtree);
  meta.DeleteArrayItem(kDC, "title", 2);
  EXPECT_EQ(nodes.Next()->fSchema, kXMP);

  // A schema is read when it is reached: one emptied before is passed over, one filled before shows what it holds.
  meta.SetProperty(kNamespaceTIFF, "Make", "M");
  // The schemas are visited in the order dc, xmp, tiff. The changes below are made while the
  // iterator still stands on dc.
  XMPIterator changing(meta);
  EXPECT_EQ(changing.Next()->fSchema, kDC);
  meta.DeleteProperty(kXMP, "Rating");
  meta.SetProperty(kNamespaceTIFF, "Model", "N");
  std::string rest;
  while (const auto node = changing.Next()) rest += (node->fPath.empty() ? node->fSchema : node->fPath) + " ";
  EXPECT_EQ(rest,
            "dc:title dc:title[1] dc:title[1]/?xml:lang " + std::string(kNamespaceTIFF) + " tiff:Make tiff:Model ");
}

TEST(XMPMeta, SortsWhatHasNoOrderAndDumpsTheTree) {
  XMPMeta meta;
  meta.SetProperty(kXMP, "Label", "é\r");
  for (const char* text : {"b", "a"}) {
    meta.AppendArrayItem(kDC, "subject", OptArray, text);
    meta.AppendArrayItem(kDC, "creator", OptOrdered, text);
  }
  // Sorting orders the schemas, the properties and the unordered array, but the items of the
  // sequence keep their order b, a.
  meta.Sort();
  // The flag is set without adding a language, to make the dump report the mismatch.
  meta.FindNode(kXMP, "Label")->fOptions |= OptHasLanguage;
  std::string dump;
  // The callback has to return true to go on, and the collected text is never empty after an
  // append.
  meta.DumpObject([&](std::string_view text) { return !(dump += text).empty(); });
  EXPECT_EQ(dump, "Dumping XMPMeta object \"\"  (0x0)\n\n   dc:  " + std::string(kDC) + R"(  (0x80000000 : schema)
      dc:creator  (0x600 : isOrdered isArray)
         [1] = "b"
         [2] = "a"
      dc:subject  (0x200 : isArray)
         [1] = "a"
         [2] = "b"

   xmp:  )" + std::string(kXMP) +
                      R"(  (0x80000000 : schema)
      xmp:Label = "<C3 A9 0D>"  (0x40 : hasLang)  ** bad lang flag **
)");
}

TEST(XMPClient, ChecksItsArguments) {
  TXMPMeta meta;
  EXPECT_XMP_ERROR("101 Empty schema namespace URI", meta.GetProperty("", ""));
  EXPECT_XMP_ERROR("102 Empty field name", meta.SetStructField(kDC, "a", kDC, "", "x"));
  EXPECT_XMP_ERROR("4 Empty specific language", meta.GetLocalizedText(kDC, "title", "", ""));
  EXPECT_XMP_ERROR("4 Source and destination XMP must differ", meta.AppendProperties(meta, {}));
  EXPECT_XMP_ERROR("3 Must call NewXMP or OpenXMP first", TXMPDocOps().RecordSave("", ""));
}

TEST(XMPClient, ThreadsShareObjects) {
  constexpr int kRounds = 100;
  std::array<TXMPMeta, 2> metas;
  {
    // The inner scope makes the vector join its threads before the counts are read.
    std::vector<std::jthread> threads;
    for (int t = 0; t < 4; ++t) {
      // Two threads share each object, and the two pairs append in opposite directions. Locking
      // the two objects one after the other in argument order could therefore deadlock.
      threads.emplace_back([&mine = metas[t % 2], &other = metas[1 - t % 2], t] {
        for (int i = 0; i < kRounds; ++i) {
          mine.AppendArrayItem(kNamespaceZVS, "List", OptOrdered, "item");
          mine.SetLocalizedText(kDC, "title", "", "en", "text");
          // The URIs differ, for example 105 for t = 1 and i = 5, but the suggested prefix is the
          // same, so the threads compete for free prefixes in the shared registry.
          TXMPMeta::RegisterNamespace("urn:thread:" + std::to_string(t * kRounds + i), "thread");
          mine.AppendProperties(other, {});
          TXMPMeta().ParseFromBuffer(mine.SerializeToBuffer());
        }
      });
    }
  }
  // Two threads add 100 items each. Both lists already exist when the properties are appended, so
  // nothing from the other object may be added.
  for (const TXMPMeta& meta : metas) EXPECT_EQ(meta.CountArrayItems(kNamespaceZVS, "List"), 2 * kRounds);
}

}  // namespace
