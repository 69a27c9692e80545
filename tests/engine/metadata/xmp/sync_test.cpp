/*
 * Checks how dng_xmp exchanges values with the Exif and IPTC records, in both directions and under
 * the options that decide which side wins. Most tests fill a record or parse a packet, run one
 * synchronisation and then inspect both sides, since the call may change either. Others fix the
 * order in which properties are created, because that order shows in the packet. The last two
 * cover the text forms that the exchange relies on, for lists of artists and for GPS coordinates.
 */
#include <gmock/gmock.h>

#include <functional>

#include "engine/metadata/xmp/packets.h"
#include "foundation/host/host.h"
#include "metadata/records/exif.h"
#include "metadata/records/iptc.h"
#include "metadata/xmp/sync/artists.h"
#include "metadata/xmp/xmp.h"

namespace {

/// The top-level properties in the order in which a packet lists them.
std::string TopLevelNames(const dng_xmp& xmp) {
  std::string names;
  xmp.IteratePaths([&](std::string_view, std::string_view path) {
    // The walk also reports namespaces, with an empty path, and nested nodes, whose paths contain
    // a bracket or a slash; both are left out.
    if (!path.empty() && path.find_first_of("[/") == std::string_view::npos) names.append(path).append(" ");
    return true;
  });
  return names;
}

class XMPSync : public testing::Test {
 protected:
  void Parse(std::string_view attributes, std::string_view elements = {}) {
    dng_host host;
    // The temporary packet lives until the end of this statement, so the borrowed bytes stay valid
    // throughout the parse.
    fXMP.Parse(host, test::BytesOf(test::Packet(elements, attributes)));
  }
  std::string Text(std::string_view ns, std::string_view path) const {
    return fXMP.GetString(ns, path).value_or("absent").Str();
  }

  std::string PropertyNames() const { return TopLevelNames(fXMP); }

  dng_xmp fXMP{DefaultAllocator()};
  dng_exif fExif;
};

TEST_F(XMPSync, CaptureDataComesBackFromTheXMPAlone) {
  // The bytes after the space encode a surrogate, which is not valid UTF-8; they come back as one
  // replacement character.
  fExif.fMake = "Maker \xED\xA0\x80";
  fExif.SetExposureTime(1 / 200.0);
  fExif.SetFlash(0x19, 0x1F);
  fExif.fMeteringMode = 0;
  // One more than 16 bits can hold, so no LightSource property is written.
  fExif.fLightSource = 0x10000;
  fExif.fLensInfo = {{{24, 1}, {70, 1}, {28, 10}, {28, 10}}};
  fExif.fLensDistortInfo = {{{1, 1}, {-2, 3}, {0, 1}, {4, 5}}};
  fExif.fImageUniqueID = {{1, 2, 0xFE}};
  fExif.fGPSVersionID = 0x02030000;
  // This is -5 stored in an unsigned field. The packet gets the magnitude 5/1 and the reference 1,
  // which stands for below sea level.
  fExif.fGPSAltitude = {0u - 5, 1};
  fExif.fGPSDateStamp = "2019:05:06";
  // The seconds are 3500/1000, or 3.5, and use the thousandths in which the reader gives seconds
  // back. Date and time are two fields here but join in one XMP property.
  fExif.fGPSTimeStamp = {{{10, 1}, {20, 1}, {3500, 1000}}};
  fXMP.SyncExif(fExif);
  EXPECT_EQ(Text(kNamespaceEXIF, "GPSTimeStamp"), "2019-05-06T10:20:03.5Z");
  EXPECT_EQ(std::pair(Text(kNamespaceEXIF, "GPSAltitude"), Text(kNamespaceEXIF, "GPSAltitudeRef")),
            std::pair(std::string("5/1"), std::string("1")));
  EXPECT_EQ(Text(kNamespaceEXIF, "LightSource"), "absent");
  // The test sets no version; the synchronisation supplies this one.
  EXPECT_EQ(Text(kNamespaceEXIF, "ExifVersion"), "0221");

  dng_exif back;
  // A new record has nothing to offer, so its values must come from the packet. The properties are
  // removed only after they have been read, which the last check of this test confirms.
  fXMP.SyncExif(back, {.fRemoveFromXMP = true});
  EXPECT_EQ(back.fMake, "Maker \uFFFD");
  EXPECT_EQ(back.fExposureTime, dng_urational(1, 200));
  EXPECT_EQ(std::pair(back.fFlash, back.fFlashMask), std::pair(0x19u, 0x1Fu));
  EXPECT_EQ(back.fMeteringMode, 0u);
  // The name is not stored in the first record by this test but is built from the lens data: 24 to
  // 70 mm, and 28/10 at both ends gives a single f/2.8.
  EXPECT_EQ(back.fLensName, "24.0-70.0 mm f/2.8");
  EXPECT_EQ(back.fLensInfo, fExif.fLensInfo);
  EXPECT_EQ(back.fLensDistortInfo, fExif.fLensDistortInfo);
  EXPECT_EQ(back.fImageUniqueID, fExif.fImageUniqueID);
  EXPECT_EQ(back.fGPSVersionID, fExif.fGPSVersionID);
  // Compared with literals because the first record was given the wrapped negative number and no
  // reference.
  EXPECT_EQ(std::pair(back.fGPSAltitude, back.fGPSAltitudeRef), std::pair(dng_urational(5, 1), 1u));
  EXPECT_EQ(back.fGPSDateStamp, fExif.fGPSDateStamp);
  EXPECT_EQ(back.fGPSTimeStamp, fExif.fGPSTimeStamp);
  EXPECT_FALSE(fXMP.HasNameSpace(kNamespaceEXIF) || fXMP.HasNameSpace(kNamespaceTIFF));
}

// Fills enough of the record to pin down the order of its properties. A change in the order of
// creation changes the packets written, even when each value stays right.
TEST_F(XMPSync, CapturePropertiesAreMadeInTheRecordsOrder) {
  fExif.fMake = "M";
  fExif.fModel = "M";
  // The time also yields exif:ShutterSpeedValue, just as the f-number below also yields
  // exif:ApertureValue.
  fExif.SetExposureTime(1 / 200.0);
  fExif.SetFNumber(4);
  fExif.fExposureProgram = 2;
  fExif.fISOSpeedRatings = {200};
  fExif.fSensitivityType = 2;
  fExif.fLightSource = 1;
  fExif.SetFlash(0x19, 0x1F);
  fExif.fFocalLength = {50, 1};
  // The count says how many entries of the area are in use, so it has to be set together with
  // them.
  fExif.fSubjectAreaCount = 2;
  fExif.fSubjectArea = {10, 20};
  fExif.fDigitalZoomRatio = {1, 1};
  fExif.fFocalPlaneXResolution = {300, 1};
  fExif.fImageDescription = "x";
  fExif.fArtist = "x";
  fExif.fSoftware = "x";
  fExif.fCopyright = "x";
  fExif.fCameraSerialNumber = "x";
  // Gives two properties, aux:LensInfo and the readable aux:Lens, since no lens name is set.
  fExif.fLensInfo = {{{50, 1}, {50, 1}, {18, 10}, {18, 10}}};
  fExif.fLensSerialNumber = "x";
  fExif.fImageNumber = 7;
  fExif.fUserComment = "x";
  fExif.fApproxFocusDistance = {3, 1};
  fExif.fLensDistortInfo = {{{1, 1}, {-2, 3}, {0, 1}, {4, 5}}};
  fExif.fOwnerName = "x";
  fExif.fFirmware = "x";
  fExif.fImageUniqueID = {{1}};
  fExif.fGPSVersionID = 0x02030000;
  // The letter gets no property of its own but becomes part of the text of exif:GPSLatitude; the
  // longitude and the destination latitude work alike.
  fExif.fGPSLatitudeRef = "N";
  fExif.fGPSLatitude = {{{48, 1}, {51, 1}, {24, 1}}};
  fExif.fGPSLongitudeRef = "E";
  fExif.fGPSLongitude = {{{2, 1}, {17, 1}, {40, 1}}};
  fExif.fGPSAltitudeRef = 0;
  fExif.fGPSAltitude = {35, 1};
  fExif.fGPSTimeStamp = {{{10, 1}, {20, 1}, {30, 1}}};
  fExif.fGPSSatellites = "x";
  fExif.fGPSDOP = {2, 1};
  fExif.fGPSSpeedRef = "K";
  fExif.fGPSSpeed = {3, 1};
  fExif.fGPSMapDatum = "x";
  fExif.fGPSDestLatitudeRef = "S";
  fExif.fGPSDestLatitude = {{{1, 1}, {2, 1}, {3, 1}}};
  fExif.fGPSDestBearingRef = "T";
  fExif.fGPSDestBearing = {90, 1};
  fExif.fGPSProcessingMethod = "x";
  fExif.fGPSDifferential = 1;
  fExif.fGPSHPositioningError = {5, 1};
  // This date is written twice, as exif:DateTimeOriginal and as marlette:DateCreated.
  fExif.fDateTimeOriginal.ReadIso8601("2019-05-06T10:20:30");
  fExif.fTitle = "x";
  fXMP.SyncExif(fExif);
  // Properties are grouped by namespace, and a namespace takes its place when its first property
  // is made. That is why xmp:CreatorTool follows the whole dc group although dc:rights comes from
  // a separate field.
  EXPECT_EQ(PropertyNames(),
            "tiff:Make tiff:Model "
            "exif:ExifVersion exif:ExposureTime exif:ShutterSpeedValue exif:FNumber exif:ApertureValue "
            "exif:ExposureProgram exif:ISOSpeedRatings exif:SensitivityType exif:LightSource exif:Flash "
            "exif:FocalLength exif:SubjectArea exif:DigitalZoomRatio exif:FocalPlaneXResolution exif:UserComment "
            "exif:ImageUniqueID exif:GPSVersionID exif:GPSLatitude exif:GPSLongitude exif:GPSAltitudeRef "
            "exif:GPSAltitude exif:GPSTimeStamp exif:GPSSatellites exif:GPSDOP exif:GPSSpeedRef exif:GPSSpeed "
            "exif:GPSMapDatum exif:GPSDestLatitude exif:GPSDestBearingRef exif:GPSDestBearing "
            "exif:GPSProcessingMethod exif:GPSDifferential exif:GPSHPositioningError exif:DateTimeOriginal "
            "dc:description dc:creator dc:rights dc:title xmp:CreatorTool "
            "aux:SerialNumber aux:LensInfo aux:Lens aux:LensSerialNumber aux:ImageNumber "
            "aux:ApproximateFocusDistance aux:LensDistortInfo "
            "aux:OwnerName aux:Firmware marlette:DateCreated ");
}

TEST_F(XMPSync, TheXMPFillsGapsInOtherUnitsAndPlaces) {
  // A whole minute may go without its seconds.
  Parse("exif:ApertureValue='6/1' exif:GPSTimeStamp='2019-05-06T10:20Z'",
        "<exif:ISOSpeedRatings><rdf:Seq><rdf:li>102400</rdf:li></rdf:Seq></exif:ISOSpeedRatings>"
        "<exifEX:LensSpecification><rdf:Seq><rdf:li>50/1</rdf:li><rdf:li>50/1</rdf:li><rdf:li>0/0</rdf:li>"
        "<rdf:li>0/0</rdf:li></rdf:Seq></exifEX:LensSpecification>");
  // This is the largest value of 16 bits, which a camera stores when the real rating is higher, so
  // the larger rating in the packet replaces it.
  fExif.fISOSpeedRatings = {65535};
  fXMP.SyncExif(fExif);
  // The aperture value is twice the base-2 logarithm of the f-number, so 6 gives 2 to the power 3,
  // which is 8.
  EXPECT_EQ(Text(kNamespaceEXIF, "FNumber"), "8/1");
  EXPECT_EQ(fExif.fISOSpeedRatings[0], 102400u);
  // Equal ends of the focal range give a single length, and the unknown apertures, written 0/0,
  // are left out of the name.
  EXPECT_EQ(fExif.fLensName, "50.0 mm");
  EXPECT_EQ(fExif.fGPSDateStamp, "2019:05:06");
  // The absent seconds read as zero thousandths, and the date part of the same property fills the
  // separate date stamp.
  EXPECT_EQ(fExif.fGPSTimeStamp, (Sexagesimal{{{10, 1}, {20, 1}, {0, 1000}}}));
  fXMP.SyncExif(fExif, {.fRemoveFromXMP = true});
  // Removal spares this rating, which is above the 65535 that a 16-bit Exif field can hold.
  EXPECT_EQ(Text(kNamespaceEXIF, "ISOSpeedRatings[1]"), "102400");
}

TEST_F(XMPSync, UpdatingTakesEditsButRestoresCaptureData) {
  fExif.fMake = "True";
  fExif.fImageDescription = "Old";
  fExif.fArtist = "Ann";
  fExif.fGPSMapDatum = "Stale";
  // The copy has to be taken before the synchronisation, which overwrites the record with edits
  // from the packet.
  const dng_exif original = fExif;
  Parse("tiff:Make='Forged' tiff:Model='Forged' dc:description='New' exif:GPSLatitude='48,51.41n'");
  fXMP.SyncExif(fExif, {.fOriginalExif = &original, .fUpdateFromXMP = true});
  // Capture data follows the original record: the maker is put back, and a model that the original
  // lacks is removed.
  EXPECT_EQ(Text(kNamespaceTIFF, "Make") + ' ' + Text(kNamespaceTIFF, "Model"), "True absent");
  EXPECT_EQ(fExif.fImageDescription, "New");
  // The packet has no creator, which counts as a deletion by the user. An empty entry stays behind
  // in the XMP to mark it.
  EXPECT_EQ(fExif.fArtist, "");
  EXPECT_EQ(Text(kNamespaceDC, "creator[1]"), "");
  // GPS data follows the packet like the descriptive fields, so a value missing there is cleared,
  // and the lower-case letter of the latitude is read as "N".
  EXPECT_EQ(fExif.fGPSMapDatum, "");
  EXPECT_EQ(fExif.fGPSLatitudeRef, "N");
}

TEST_F(XMPSync, ADateInTheXMPWinsUnlessItSaysLess) {
  constexpr const char* kCamera = "2019-05-06T10:20:30Z";
  // Each row gives the date in the XMP and in the Exif record, then what both hold afterwards. In
  // the first row the XMP wins and gains zero seconds; in the second it lacks a time, so the
  // fuller Exif date wins. A year alone is enough to fill an empty record, and a text that is no
  // date leaves both sides as they were.
  for (const auto& [inXMP, inExif, xmpAfter, exifAfter] : std::initializer_list<std::array<const char*, 4>>{
           {"2020-01-02T03:04+01:00", kCamera, "2020-01-02T03:04:00+01:00", "2020-01-02T03:04:00+01:00"},
           {"2020-01-02", kCamera, kCamera, kCamera},
           {"1953", "", "1953", ""},
           {"Tuesday", kCamera, "Tuesday", kCamera},
           // A copy of the same moment adds what it gives finer, and loses nothing that it leaves out.
           {"2019-05-06T10:20", "2019-05-06T10:20:30.25+09:00", "2019-05-06T10:20:30.25+09:00",
            "2019-05-06T10:20:30.25+09:00"},
           {"2019-05-06T10:20:30.257", "2019-05-06T10:20:30.25+09:00", "2019-05-06T10:20:30.257+09:00",
            "2019-05-06T10:20:30.257+09:00"},
           {"2019-05-06T10:20:30+09:00", "2019-05-06T10:20:30", "2019-05-06T10:20:30+09:00",
            "2019-05-06T10:20:30+09:00"},
           // A time edited by its minutes alone or by its hours alone is another moment.
           {"2019-05-06T10:25", "2019-05-06T10:20:30.25+09:00", "2019-05-06T10:25:00", "2019-05-06T10:25:00"},
           {"2019-05-06T11:20", "2019-05-06T10:20:30.25+09:00", "2019-05-06T11:20:00", "2019-05-06T11:20:00"},
           // Another zone is another moment.
           {"2019-05-06T10:20:30+05:00", kCamera, "2019-05-06T10:20:30+05:00", "2019-05-06T10:20:30+05:00"}}) {
    fXMP.Set(kNamespaceXMP, "CreateDate", inXMP);
    // The record is shared by the rows, so reading the empty text has to clear the date left by
    // the row before.
    fExif.fDateTimeDigitized.ReadIso8601(inExif);
    fXMP.SyncExifDates(fExif, /*removeFromXMP=*/false);
    EXPECT_EQ(Text(kNamespaceXMP, "CreateDate"), xmpAfter);
    EXPECT_EQ(fExif.fDateTimeDigitized.WriteIso8601().Str(), exifAfter);
  }
}

TEST_F(XMPSync, IPTCYieldsToTheXMPOrOverridesIt) {
  dng_iptc block;
  block.fTitle = "Block";
  block.fKeywords = {"block"};
  block.fCity = "Ghent";
  block.fUrgency = 3;
  Parse("dc:title='XMP' dc:subject='xmp' marlette:Urgency='12'");
  // The synchronisation changes the record it is given, so the untouched block is kept for the
  // second half.
  dng_iptc yielding = block;
  fXMP.SyncIPTC(yielding, kSyncXMPWins);
  EXPECT_EQ(yielding.fTitle, "XMP");
  EXPECT_TRUE(yielding.fKeywords == dng_string_list{"xmp"});
  // The packet's 12 is not accepted as an urgency, so the block keeps its 3 even though the XMP
  // has priority.
  EXPECT_EQ(yielding.fUrgency, 3);
  // Priority matters only where both sides have a value; a city missing from the packet is still
  // written to it.
  EXPECT_EQ(Text(kNamespaceMarlette, "City"), "Ghent");

  fXMP.SyncIPTC(block, kSyncSourceWins);
  // An empty record filled from the XMP equals the block only if the call before replaced the
  // title, the keywords and the invalid urgency in the packet.
  dng_iptc rebuilt;
  fXMP.SyncIPTC(rebuilt, kSyncXMPWins);
  EXPECT_TRUE(rebuilt == block);
}

TEST_F(XMPSync, IPTCPropertiesAreMadeInTheRecordsOrder) {
  dng_iptc block;
  for (dng_string* text :
       {&block.fTitle, &block.fCategory, &block.fInstructions, &block.fAuthorsPosition, &block.fCity, &block.fState,
        &block.fCountry, &block.fCountryCode, &block.fLocation, &block.fTransmissionReference, &block.fHeadline,
        &block.fCredit, &block.fSource, &block.fCopyrightNotice, &block.fDescription, &block.fDescriptionWriter}) {
    *text = "x";
  }
  block.fUrgency = 2;
  block.fSupplementalCategories = {"x"};
  block.fKeywords = {"x"};
  block.fAuthors = {"x"};
  // The two dates go to different properties, marlette:DateCreated and xmp:CreateDate.
  block.fDateTimeCreated.ReadIso8601("2019-05-06T10:20:30");
  block.fDigitalCreationDateTime.ReadIso8601("2019-05-06T10:20:30");
  fXMP.SyncIPTC(block, kSyncSourceWins);

  // The dc properties come first as a group because the title is made first, although several of
  // them are set by later fields.
  EXPECT_EQ(PropertyNames(),
            "dc:title dc:subject dc:creator dc:rights dc:description marlette:Category marlette:Urgency "
            "marlette:SupplementalCategories marlette:Instructions marlette:DateCreated "
            "marlette:AuthorsPosition marlette:City marlette:State marlette:Country marlette:TransmissionReference "
            "marlette:Headline marlette:Credit marlette:Source marlette:CaptionWriter xmp:CreateDate "
            "Iptc4xmpCore:CountryCode Iptc4xmpCore:Location ");
}

TEST_F(XMPSync, NamespacesComeInTheOrderOfTheRowThatFirstUsesThem) {
  // A packet lists its namespaces in the order in which their first properties were made, so with few properties the
  // order shows rows that fall in namespaces already opened by a full record.
  const auto exifNames = [](const std::function<void(dng_exif&)>& fill) {
    dng_xmp xmp(DefaultAllocator());
    dng_exif exif;
    fill(exif);
    xmp.SyncExif(exif);
    return TopLevelNames(xmp);
  };
  // The full record above lists dc before xmp, because its description opens dc early. With only
  // these two fields the software row comes first, so xmp leads.
  EXPECT_EQ(exifNames([](dng_exif& exif) {
              exif.fSoftware = "x";
              exif.fCopyright = "x";
            }),
            "exif:ExifVersion xmp:CreatorTool dc:rights ");
  // The lens maker is written in two namespaces, and the row for the lens identifier falls between
  // them.
  EXPECT_EQ(exifNames([](dng_exif& exif) {
              exif.fLensID = "x";
              exif.fLensMake = "x";
            }),
            "exif:ExifVersion exif:LensMake aux:LensID exifEX:LensMake ");

  const auto iptcNames = [](const std::function<void(dng_iptc&)>& fill) {
    dng_xmp xmp(DefaultAllocator());
    dng_iptc block;
    fill(block);
    xmp.SyncIPTC(block, kSyncSourceWins);
    return TopLevelNames(xmp);
  };
  EXPECT_EQ(iptcNames([](dng_iptc& block) {
              block.fDateTimeCreated.ReadIso8601("2019-05-06T10:20:30");
              block.fDigitalCreationDateTime.ReadIso8601("2019-05-06T10:20:30");
            }),
            "marlette:DateCreated xmp:CreateDate ");
  // With no title to open dc, the categories come before the keywords; in the full record it is
  // the other way round.
  EXPECT_EQ(iptcNames([](dng_iptc& block) {
              block.fSupplementalCategories = {"x"};
              block.fKeywords = {"x"};
            }),
            "marlette:SupplementalCategories dc:subject ");
}

TEST_F(XMPSync, IPTCUrgencyAndAuthorsKeepTheirForms) {
  // Zero must be written as a real value and not be taken for a missing one; 9 is the highest
  // single digit.
  for (const int32_t urgency : {0, 9}) {
    dng_xmp xmp(DefaultAllocator());
    dng_iptc block;
    block.fUrgency = urgency;
    xmp.SyncIPTC(block, kSyncSourceWins);
    EXPECT_EQ(xmp.GetString(kNamespaceMarlette, "Urgency").value_or("absent").Str(), std::to_string(urgency));
    dng_iptc back;
    xmp.SyncIPTC(back, kSyncXMPWins);
    EXPECT_EQ(back.fUrgency, urgency);
  }

  dng_iptc block;
  block.fAuthors = {"Ann", "Bob"};
  fXMP.SyncIPTC(block, kSyncSourceWins);
  const auto packet = fXMP.Serialize();
  // The buffer is passed with its length, so no terminating zero is needed.
  const std::string text(reinterpret_cast<const char*>(packet->Buffer()), packet->LogicalSize());
  // The authors must form an ordered array, because their order carries meaning. The pattern
  // allows for whatever indentation the serialiser puts between the tags.
  EXPECT_THAT(text, testing::ContainsRegex("<dc:creator>[[:space:]]*<rdf:Seq>"));
}

TEST(XMPArtists, SplitAndJoin) {
  // Names are separated by a semicolon and a space, so "Bob;Cy" is one name, and nothing between
  // two separators is an empty name. A name that contains the separator or starts with a quote is
  // put in quotes, with its inner quotes doubled; a quote in the middle of a name needs none of
  // this.
  for (const auto& [text, creators] :
       std::initializer_list<std::pair<const char*, dng_string_list>>{{"Ann; Bob;Cy", {"Ann", "Bob;Cy"}},
                                                                      {"Ann; ; B\"ob", {"Ann", "", "B\"ob"}},
                                                                      {R"("A; B"; """Q""")", {"A; B", "\"Q\""}}}) {
    EXPECT_TRUE(SplitArtists(text) == creators) << text;
    EXPECT_EQ(JoinArtists(creators).Str(), text);
  }
  // A quote that is never closed, or text right after a closing quote, makes the whole input a
  // single name, so nothing is lost.
  for (const char* malformed : {"Ann; \"Bob", "\"Ann\"x; Bob"}) {
    EXPECT_TRUE(SplitArtists(malformed) == dng_string_list{malformed}) << malformed;
  }
}

TEST(XMPCoordinates, WriteAndRead) {
  const auto write = [](const char* letter, Sexagesimal angle) {
    return dng_xmp::WriteGPSCoordinate(letter, angle).Str();
  };
  // Fractional seconds move into the minutes: 24.6 divided by 60 is 0.41, hence 51.41. Whole
  // seconds keep a part of their own, as in the next case.
  EXPECT_EQ(write("n", {{{48, 1}, {51, 1}, {2460, 100}}}), "48,51.41N");
  EXPECT_EQ(write("W", {{{48, 1}, {51, 1}, {24, 1}}}), "48,51,24W");
  // The 59.99999 minutes round to 60, which has to carry into the degrees instead of being written
  // as "1,60".
  EXPECT_EQ(write("S", {{{1, 1}, {5999999, 100000}, {}}}), "2,0S");
  EXPECT_EQ(write("X", {{{1, 1}, {1, 1}, {1, 1}}}), "");

  // Seconds are read in hundredths and decimal minutes in ten-thousandths, with the seconds then
  // zero. A negative degree or a missing letter makes the text unusable, and nothing is stored.
  for (const auto& [text, expected] :
       std::initializer_list<std::pair<const char*, Sexagesimal>>{{"48°51'24\"N", {{{48, 1}, {51, 1}, {2400, 100}}}},
                                                                  {"2,17.5E", {{{2, 1}, {175000, 10000}, {0, 1}}}},
                                                                  {"-2,17E", {}},
                                                                  {"2,17", {}}}) {
    dng_string letter;
    Sexagesimal angle;
    dng_xmp::ReadGPSCoordinate(text, letter, angle);
    EXPECT_EQ(angle, expected) << text;
    // Letter and angle are set together or not at all.
    EXPECT_EQ(letter.IsEmpty(), !expected[0].IsValid());
  }
}

}  // namespace
