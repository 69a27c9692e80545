/*
 * Tests the way from packet text to XMP tree and back, including the split into two packets for
 * JPEG. Small RDF fragments are wrapped by Packet(), parsed, and compared as a flat listing
 * together with the errors reported on the way. The serialisation tests parse their own output
 * again or compare it byte for byte. One large sample with many RDF forms serves both the round
 * trips and the JPEG split.
 */
#include <gmock/gmock.h>

#include "engine/metadata/xmp/packets.h"
#include "foundation/core/fingerprint.h"
#include "metadata/xmp/packet/jpeg_packets.h"

namespace {

using test::Listing;
using test::ListingOfPacket;
using test::Packet;
using testing::HasSubstr;
using testing::Not;

// A fragment of RDF, the listing expected from it and the joined messages of the errors that
// parsing survives. Leaving out the message demands that there are none.
struct Case {
  const char* fElements;
  const char* fListing;
  const char* fComplaint = "";
};

/// Collects the messages of the recoverable errors, too.
void ExpectParses(std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    XMPMeta meta;
    std::string complaints;
    // The answer is true once a message has been added, which tells the parser to carry on after
    // the error.
    meta.SetErrorCallback([&](XMP_Severity, const XMP_Error& error) { return !(complaints += error.what()).empty(); },
                          0);
    EXPECT_TRUE(meta.ParseFromBuffer(Packet(c.fElements)));
    EXPECT_EQ(Listing(meta), c.fListing) << c.fElements;
    EXPECT_EQ(complaints, c.fComplaint) << c.fElements;
  }
}

std::string Repeated(std::string_view text, size_t count) {
  std::string result;
  while (count-- > 0) result += text;
  return result;
}

// Combines forms that are easily lost in a round trip: escaped characters, a URI as value, an
// empty array and an empty structure, a default language that is not first, a namespace URI that
// needs escaping, and an array that has qualifiers itself.
constexpr std::string_view kEveryForm = R"(
  <dc:a>1 &amp; &lt;2&gt; "é"&#xA;	</dc:a> <dc:empty/> <dc:link rdf:resource='urn:a&amp;b'/>
  <dc:title><rdf:Alt>
    <rdf:li xml:lang='de'>Hafen</rdf:li><rdf:li xml:lang='x-default'>Harbour</rdf:li>
  </rdf:Alt></dc:title>
  <dc:none><rdf:Bag/></dc:none> <dc:hollow rdf:parseType='Resource'/>
  <xmp:mixed rdf:parseType='Resource' xmlns:odd='urn:odd?a="1"&amp;b'>
    <odd:f>1</odd:f><dc:list><rdf:Seq><rdf:li odd:g='2'/><rdf:li/></rdf:Seq></dc:list>
  </xmp:mixed>
  <xmp:qualified rdf:parseType='Resource' xml:lang='fr'>
    <rdf:value><rdf:Bag><rdf:li>v</rdf:li></rdf:Bag></rdf:value><exif:q>3</exif:q>
  </xmp:qualified>)";

TEST(XMPParse, ReadsTheFormsOfRDF) {
  // The same attribute can mean different things. With rdf:resource, dc:q is a qualifier of the
  // URI; without it, dc:f becomes a field of a structure. An rdf:value child likewise turns its
  // siblings into qualifiers. The number in rdf:_7 does not place the item, which becomes the
  // first.
  ExpectParses({
      {"<dc:a>x<!-- c --><![CDATA[<y>]]></dc:a><dc:b> </dc:b>", "dc:a=x<y> dc:b= "},
      {"<dc:a rdf:resource='urn:u' dc:q='1'/>", "dc:a=<urn:u> dc:a/?dc:q=1"},
      {"<dc:a dc:f='1' xml:lang='EN'/>", "dc:a(struct) dc:a/?xml:lang=en dc:a/dc:f=1"},
      {"<dc:a><rdf:Description dc:f='1'><dc:g>2</dc:g></rdf:Description></dc:a>",
       "dc:a(struct) dc:a/dc:f=1 dc:a/dc:g=2"},
      {"<dc:a><t:T xmlns:t='urn:t:'/></dc:a>", "dc:a(struct) dc:a/?rdf:type=<urn:t:T>"},
      {"<dc:a rdf:parseType='Resource'><dc:q>1</dc:q><rdf:value xml:lang='en'>v</rdf:value></dc:a>",
       "dc:a=v dc:a/?xml:lang=en dc:a/?dc:q=1"},
      {"<dc:a><rdf:Alt><rdf:_7>x</rdf:_7></rdf:Alt></dc:a><iX:changes><rdf:Bag/></iX:changes>", "dc:a(alt) dc:a[1]=x"},
      {"<old:a xmlns:old='http://purl.org/dc/1.1/'>1</old:a><b xmlns='http://purl.org/dc/elements/1.1/'/>",
       "dc:a=1 dc:b="},
  });
}

TEST(XMPParse, LeavesOutWhatBreaksTheGrammar) {
  // An error costs only the element it concerns. A duplicate loses to the first value, and an
  // array stays even if its only child is refused.
  ExpectParses({
      {"<dc:a>1</dc:a><dc:a>2</dc:a>", "dc:a=1", "Duplicate property or field node"},
      {"<a>1</a>", "", "XML namespace required for all elements and attributes"},
      {"<rdf:li/>", "", "Misplaced rdf:li element"},
      {"<rdf:value/>", "", "Misplaced rdf:value element"},
      {"text<dc:a/>", "dc:a=", "Expected property element node not found"},
      {"<dc:a rdf:parseType='Literal'/>", "", "ParseTypeLiteral property element not allowed"},
      {"<dc:a><rdf:Bag><dc:b/></rdf:Bag></dc:a>", "dc:a(bag)", "Array items cannot have arbitrary child names"},
      {"<dc:a><rdf:Bag/><rdf:Seq/></dc:a>", "dc:a(bag)", "Invalid child of resource property element"},
      {"<dc:a rdf:value='1' rdf:resource='2'/>", "",
       "Empty property element can't have both rdf:value and rdf:resource"},
      {"<dc:a dc:f='1'> </dc:a>", "", "Nested content not allowed with rdf:resource or property attributes"},
  });
}

TEST(XMPParse, NormalisesWhatOtherWritersProduce) {
  ExpectParses({
      {"<dc:title>T</dc:title><dc:subject/>",
       "dc:title(lang) dc:title[1]=T dc:title[1]/?xml:lang=x-default dc:subject(bag)"},
      {"<dc:title><rdf:Seq><rdf:li/><rdf:li>T</rdf:li></rdf:Seq></dc:title>",
       "dc:title(lang) dc:title[1]=T dc:title[1]/?xml:lang=x-repair"},
      {"<tiff:Artist>A</tiff:Artist><tiff:Software>old</tiff:Software><xmp:CreatorTool>new</xmp:CreatorTool>",
       "xmp:CreatorTool=new dc:creator(seq) dc:creator[1]=A"},
      {"<tiff:ImageDescription><rdf:Alt><rdf:li xml:lang='en'>D</rdf:li></rdf:Alt></tiff:ImageDescription>",
       "dc:description(lang) dc:description[1]=D dc:description[1]/?xml:lang=en"},
      {"<tiff:Copyright>R</tiff:Copyright><xmpDM:copyright>D</xmpDM:copyright>",
       "dc:rights(lang) dc:rights[1]=R\n\nD dc:rights[1]/?xml:lang=x-default"},
      {"<exif:GPSTimeStamp>10:20:30Z</exif:GPSTimeStamp><exif:DateTimeDigitized>2019-05-06</exif:DateTimeDigitized>",
       "exif:GPSTimeStamp=2019-05-06T10:20:30Z xmp:CreateDate=2019-05-06"},
  });
  EXPECT_EQ(ListingOfPacket(Packet("", "about='uuid:1'")), "xmpMM:InstanceID=uuid:1");
  // Strict parsing reports the conflict between an alias and its actual property instead of
  // settling it.
  EXPECT_XMP_ERROR("203 Mismatch between alias and base nodes",
                   ListingOfPacket(Packet("", "tiff:Software='a' xmp:CreatorTool='b'"), kParseStrictAliases));
}

TEST(XMPParse, MendsBadBytesWhereverTheBuffersAreCut) {
  // Control characters become spaces, whether written as bytes or as references. Bytes that are
  // not UTF-8 are read as Windows-1252: E9 gives é and 80 gives €, while 81 has no character there
  // and becomes a space.
  const std::string packet = Packet("<dc:a>\x01&#x1;&#x1F;|&#x41;&#xE9;&#x26;&#xA;|\xE9 \x80\x81|é😀</dc:a>");
  const std::string expected = "dc:a=   |Aé&\n|é € |é😀";
  EXPECT_EQ(ListingOfPacket(packet), expected);
  XMPMeta meta;
  // Single bytes put a buffer boundary inside every reference and multi-byte character. The result
  // stays false until the empty last buffer ends the input.
  for (const char& byte : packet) EXPECT_FALSE(meta.ParseFromBuffer({&byte, 1}, kParseMoreToCome));
  EXPECT_TRUE(meta.ParseFromBuffer({}));
  EXPECT_EQ(Listing(meta), expected);
}

TEST(XMPParse, FindsTheRDFAndKeepsWhatPrecedesDamage) {
  const std::string wrapped = Packet("<dc:a>1</dc:a><dc:b>2</dc:b>");
  const size_t start = wrapped.find("<rdf:RDF");
  // Cuts out the rdf:RDF element alone, without the x: element around it.
  const std::string bare = wrapped.substr(start, wrapped.find("</x:") - start);
  EXPECT_EQ(ListingOfPacket(bare), "dc:a=1 dc:b=2");
  EXPECT_EQ(ListingOfPacket(bare, kParseNeedWrapper), "");
  // A wrapped packet is preferred even though bare RDF comes before it.
  EXPECT_EQ(ListingOfPacket("<all>" + bare + Packet("<dc:c/>") + "</all>"), "dc:c=");
  // The text ends inside the second start tag, so only the first property is complete.
  EXPECT_EQ(ListingOfPacket(wrapped.substr(0, wrapped.find("<dc:b") + 3)), "dc:a=1");
  EXPECT_FALSE(XMPMeta().ParseFromBuffer("<html/>"));
}

TEST(XMPParse, TheClientHearsOfErrorsUpToItsLimit) {
  const std::string packet = Packet("<a/><b/><c/>");
  XMPMeta meta;
  int calls = 0;
  // The callback would accept both of its first two calls, so it is the limit of 2 that keeps the
  // third error from it.
  meta.SetErrorCallback([&](XMP_Severity, const XMP_Error&) { return ++calls < 3; }, 2);
  meta.ParseFromBuffer(packet);
  EXPECT_EQ(calls, 2);
  // The earlier parse used up the limit, so it is renewed before the next one.
  meta.ResetErrorCallbackLimit(1);
  EXPECT_XMP_ERROR("201 XML parsing failure", meta.ParseFromBuffer("<a><b></a>"));
}

// The packets are small to write but costly to process in different ways, and each is refused with
// an error that names its limit.
TEST(XMPParse, RefusesPacketsBuiltToExhaustResources) {
  std::string properties, namespaces;
  for (int i = 0; i < 5000; ++i) {
    properties += " dc:p" + std::to_string(i) + "=''";
    // Each element declares a new default namespace, so the loop yields 5000 different URIs.
    namespaces += "<a xmlns='urn:flood:" + std::to_string(i) + "'/>";
  }
  for (const auto& [packet, error] : std::initializer_list<std::pair<std::string, const char*>>{
           {"<!DOCTYPE a [<!ENTITY e SYSTEM '/etc/passwd'>]>" + Packet("<dc:a>&e;</dc:a>"),
            "201 DOCTYPE is not allowed"},
           {Packet(Repeated("<dc:a rdf:parseType='Resource'>", 100000)), "201 XML is nested too deeply"},
           {Packet("", "xmlns:long='" + Repeated("u", 5000) + "'"), "201 Namespace declaration is too long"},
           {Packet(namespaces), "201 Too many namespaces"},
           {Packet("", properties), "203 Too many properties"}}) {
    EXPECT_XMP_ERROR(error, ListingOfPacket(packet));
  }
}

TEST(XMPSerialize, EveryFormAndEncodingReadsBackTheSame) {
  XMPMeta meta;
  // The about value contains a quote, < and &, so the object name also has to survive escaping.
  meta.ParseFromBuffer(Packet(kEveryForm, "rdf:about='\"&lt;&amp;'"));
  const std::string listing = Listing(meta);
  // The default was second in the sample and has been moved to the front by parsing.
  ASSERT_THAT(listing, HasSubstr("dc:title[1]=Harbour dc:title[1]/?xml:lang=x-default dc:title[2]=Hafen"));
  for (const uint32_t form : {0u, kSerializeCompact, kSerializeNestedDescription, kSerializeNoFormatting,
                              kSerializeNoWrapper | kSerializeNoMetaElement, kSerializeRDFHash}) {
    // The UTF-16 variants run with each form, which makes 18 round trips.
    for (const uint32_t encoding : {0u, kSerializeUTF16, kSerializeUTF16 | kSerializeLittleEndian}) {
      XMPMeta copy;
      // Refusing to continue keeps an error in the serialised text from being mended quietly.
      copy.SetErrorCallback([](XMP_Severity, const XMP_Error&) { return false; });
      copy.ParseFromBuffer(meta.SerializeToBuffer({form | encoding}));
      EXPECT_EQ(Listing(copy), listing) << (form | encoding);
      EXPECT_EQ(copy.GetObjectName(), "\"<&");
    }
  }
}

TEST(XMPSerialize, LaysOutTheCompactForm) {
  XMPMeta meta;
  meta.ParseFromBuffer(Packet("<dc:a>1</dc:a><dc:s dc:f='2'/><dc:b><rdf:Bag><rdf:li>3</rdf:li></rdf:Bag></dc:b>"));
  // Simple properties and simple fields become attributes, while the array has to remain an
  // element. Both outer layers are switched off, so the RDF element comes first.
  EXPECT_EQ(meta.SerializeToBuffer({kSerializeCompact | kSerializeNoWrapper | kSerializeNoMetaElement}),
            R"( <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
  <rdf:Description rdf:about=""
    xmlns:dc="http://purl.org/dc/elements/1.1/"
   dc:a="1">
   <dc:s
    dc:f="2"/>
   <dc:b>
    <rdf:Bag>
     <rdf:li>3</rdf:li>
    </rdf:Bag>
   </dc:b>
  </rdf:Description>
 </rdf:RDF>
)");
}

TEST(XMPSerialize, PadsToTheByte) {
  XMPMeta meta;
  // A read-only packet has no padding, so its size is the base for the sums below.
  const size_t bare = meta.SerializeToBuffer({kSerializeReadOnly}).size();
  // The default padding is 20 lines of 100 spaces, 2020 bytes with their line breaks, then 27
  // spaces and a line break: 2048 bytes.
  EXPECT_THAT(meta.SerializeToBuffer(), testing::EndsWith("</x:xmpmeta>\n" + Repeated(Repeated(" ", 100) + "\n", 20) +
                                                          Repeated(" ", 27) + "\n<?xpacket end=\"w\"?>"));
  // Room for a thumbnail adds 10000 bytes to the requested padding of 5.
  EXPECT_EQ(meta.SerializeToBuffer({kSerializeThumbnailRoom, 5}).size(), bare + 10005);
  for (const uint32_t extra : {0, 1, 2, 102, 103, 1000}) {
    // A UTF-32 character takes 4 bytes. The extra 20 characters leave room for the two-character
    // line ends, which make this packet longer than the bare one.
    const uint32_t size = 4 * (bare + 20 + extra);
    EXPECT_EQ(meta.SerializeToBuffer({kSerializeExactSize | kSerializeUTF32, size, "\r\n"}).size(), size);
  }
  // The packet alone is longer than 100 bytes, even without padding.
  EXPECT_XMP_ERROR("107 Can't fit into specified packet size", meta.SerializeToBuffer({kSerializeExactSize, 100}));
  // A UTF-16 unit takes 2 bytes, so an odd size can never be filled exactly.
  EXPECT_XMP_ERROR("103 Exact size must be a multiple of the Unicode element",
                   meta.SerializeToBuffer({kSerializeExactSize | kSerializeUTF16, 4001}));
  EXPECT_XMP_ERROR("103 Outrageously large padding size", meta.SerializeToBuffer({0, 1 << 28}));
}

TEST(XMPForJPEG, LargePacketsSplitAndMergeWithoutLoss) {
  XMPMeta meta;
  meta.ParseFromBuffer(Packet(kEveryForm));
  meta.SetProperty(kNamespaceZVS, "Empty", "");
  for (int i = 0; i < 3000; ++i) {
    // Every hundredth keyword is empty, to check that empty items are neither dropped nor moved by
    // the split.
    meta.AppendArrayItem(kNamespaceDC, "subject", OptArray, i % 100 ? "keyword é " + std::to_string(i) : "");
  }
  meta.SetProperty(kNamespaceXMP, "Label", Repeated("a", 30000));

  const XMP_JPEGPackets packets = PackageForJPEG(meta);
  EXPECT_GT(packets.fStandard.size() + packets.fExtended.size(), 100000u);
  EXPECT_LE(packets.fStandard.size(), kJPEGPacketLimit);
  // The long label stays in the standard packet, although moving it would free the most space in
  // one step among the simple properties.
  EXPECT_THAT(packets.fStandard, testing::AllOf(HasSubstr("xmp:Label"), Not(HasSubstr("zvs:"))));
  // The digest covers the extended packet exactly as it is stored, so any later change to those
  // bytes would break the link.
  EXPECT_EQ(packets.fExtendedDigest, FingerprintOf(test::BytesOf(packets.fExtended)).ToUtf8HexString());

  XMPMeta full, extended;
  full.ParseFromBuffer(packets.fStandard);
  extended.ParseFromBuffer(packets.fExtended);
  // The standard packet names its extension by this digest, which lets a reader match the two.
  EXPECT_EQ(full.GetProperty(kNamespaceXMPNote, "HasExtendedXMP").value().fValue, packets.fExtendedDigest);
  MergeFromJPEG(full, extended);
  // Both sides are sorted because splitting and merging may change the order of the properties.
  // The equality also shows that the merge removes HasExtendedXMP, which the original never had.
  full.Sort();
  meta.Sort();
  // Comparing inside EXPECT_TRUE keeps thousands of items out of the message if the test fails.
  EXPECT_TRUE(Listing(full) == Listing(meta));
}

TEST(XMPForJPEG, GivesUpPaddingAndThumbnailsFirst) {
  XMPMeta meta;
  meta.SetProperty(kNamespaceXMP, "Label", Repeated("a", 64000));
  // The label leaves too little room for the full padding, so the padding is shortened until the
  // packet fills the limit exactly.
  EXPECT_EQ(PackageForJPEG(meta).fStandard.size(), kJPEGPacketLimit);
  meta.SetProperty(kNamespaceXMP, "Thumbnails", Repeated("t", 2000));
  const XMP_JPEGPackets packets = PackageForJPEG(meta);
  // Dropping the thumbnails is enough to fit, so no second packet is made and no link to one is
  // written.
  EXPECT_THAT(packets.fStandard, testing::AllOf(Not(HasSubstr("Thumbnails")), Not(HasSubstr("HasExtendedXMP"))));
  EXPECT_EQ(packets.fExtended + packets.fExtendedDigest, "");
  // The object name is not a property and cannot move to the extended packet. At 66000 bytes it
  // exceeds the limit by itself.
  meta.SetObjectName(Repeated("n", 66000));
  EXPECT_XMP_ERROR("110 Can't reduce XMP enough for JPEG file", PackageForJPEG(meta));
}

}  // namespace
