/*
 * Keeps an IPTC record and the XMP properties that mirror it in agreement, driven by one table. A
 * row pairs a namespace and property name with a form, whose type picks the conversion and, except
 * for urgency, holds the pointer to the record member. SyncIPTC walks the rows and hands each to
 * the sync call for its form, which may change the record, the XMP or both. CheckIPTCLists goes
 * over the same rows but acts on the lists alone and needs no record.
 */
#include <variant>

#include "metadata/records/iptc.h"
#include "metadata/xmp/xmp.h"

namespace {

struct LocalizedText {
  dng_string dng_iptc::* fMember;
};
struct Text {
  dng_string dng_iptc::* fMember;
};
struct List {
  dng_string_list dng_iptc::* fMember;
  dng_xmp_array fForm;
};
struct Date {
  dng_date_time_info dng_iptc::* fMember;
};
struct Urgency {};

struct IPTCField {
  std::string_view fNamespace;
  std::string_view fName;
  // SyncIPTC tests the alternatives in turn and takes whatever is left as Urgency, so a new
  // alternative needs its own branch before the last one.
  std::variant<LocalizedText, Text, List, Date, Urgency> fForm;
};

/// In the order in which the properties are made, which is the order in which a packet lists them.
constexpr IPTCField kFields[] = {
    {kNamespaceDC, "title", LocalizedText{&dng_iptc::fTitle}},
    {kNamespaceMarlette, "Category", Text{&dng_iptc::fCategory}},
    {kNamespaceMarlette, "Urgency", Urgency{}},
    {kNamespaceMarlette, "SupplementalCategories", List{&dng_iptc::fSupplementalCategories, dng_xmp_array::kBag}},
    {kNamespaceMarlette, "Keywords", List{&dng_iptc::fKeywords, dng_xmp_array::kBag}},
    {kNamespaceMarlette, "Instructions", Text{&dng_iptc::fInstructions}},
    {kNamespaceMarlette, "DateCreated", Date{&dng_iptc::fDateTimeCreated}},
    {kNamespaceEXIF, "DateTimeDigitized", Date{&dng_iptc::fDigitalCreationDateTime}},
    {kNamespaceDC, "creator", List{&dng_iptc::fAuthors, dng_xmp_array::kSequence}},
    {kNamespaceMarlette, "AuthorsPosition", Text{&dng_iptc::fAuthorsPosition}},
    {kNamespaceMarlette, "City", Text{&dng_iptc::fCity}},
    {kNamespaceMarlette, "State", Text{&dng_iptc::fState}},
    {kNamespaceMarlette, "Country", Text{&dng_iptc::fCountry}},
    {kNamespaceIPTCCore, "CountryCode", Text{&dng_iptc::fCountryCode}},
    {kNamespaceIPTCCore, "Location", Text{&dng_iptc::fLocation}},
    {kNamespaceMarlette, "TransmissionReference", Text{&dng_iptc::fTransmissionReference}},
    {kNamespaceMarlette, "Headline", Text{&dng_iptc::fHeadline}},
    {kNamespaceMarlette, "Credit", Text{&dng_iptc::fCredit}},
    {kNamespaceMarlette, "Source", Text{&dng_iptc::fSource}},
    {kNamespaceDC, "rights", LocalizedText{&dng_iptc::fCopyrightNotice}},
    {kNamespaceDC, "description", LocalizedText{&dng_iptc::fDescription}},
    {kNamespaceMarlette, "CaptionWriter", Text{&dng_iptc::fDescriptionWriter}},
};

constexpr uint32_t kLeastUrgent = 9;

}  // namespace

void dng_xmp::SyncIPTC(dng_iptc& iptc, dng_sync_options options) {
  for (const IPTCField& field : kFields) {
    const std::string_view ns = field.fNamespace;
    const std::string_view name = field.fName;
    if (const auto* text = std::get_if<LocalizedText>(&field.fForm)) {
      SyncAltLangDefault(ns, name, iptc.*text->fMember, options);
    } else if (const auto* plain = std::get_if<Text>(&field.fForm)) {
      SyncString(ns, name, iptc.*plain->fMember, options);
    } else if (const auto* list = std::get_if<List>(&field.fForm)) {
      SyncStringList(ns, name, iptc.*list->fMember, list->fForm, options);
    } else if (const auto* date = std::get_if<Date>(&field.fForm)) {
      // The date travels as a temporary text. It is parsed back only when SyncString reports that
      // the XMP supplied it, so a date that was merely written out leaves the record untouched.
      dng_string iso = (iptc.*date->fMember).WriteIso8601();
      if (SyncString(ns, name, iso, options)) (iptc.*date->fMember).ReadIso8601(iso);
    } else {
      // A negative urgency means none. The cast turns -1 into 4294967295, which stays above
      // kLeastUrgent if the XMP has nothing, so the record keeps its -1. A 12 read from the XMP is
      // ignored the same way.
      auto urgency = static_cast<uint32_t>(iptc.fUrgency);
      Sync_uint32(ns, name, urgency, iptc.fUrgency < 0, options);
      if (urgency <= kLeastUrgent) iptc.fUrgency = static_cast<int32_t>(urgency);
    }
  }
}

void dng_xmp::CheckIPTCLists() {
  for (const IPTCField& field : kFields) {
    if (std::holds_alternative<List>(field.fForm)) CheckStringList(field.fNamespace, field.fName);
  }
}
