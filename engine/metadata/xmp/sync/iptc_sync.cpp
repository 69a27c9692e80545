#include "metadata/records/iptc.h"
#include "metadata/xmp/xmp.h"

namespace {

template <class Value>
struct IPTCField {
  std::string_view fNamespace;
  std::string_view fName;
  Value dng_iptc::* fMember;
};

constexpr IPTCField<dng_string> kLocalizedTexts[] = {
    {kNamespaceDC, "title", &dng_iptc::fTitle},
    {kNamespaceDC, "rights", &dng_iptc::fCopyrightNotice},
    {kNamespaceDC, "description", &dng_iptc::fDescription},
};

constexpr IPTCField<dng_string> kTexts[] = {
    {kNamespaceMarlette, "Category", &dng_iptc::fCategory},
    {kNamespaceMarlette, "Instructions", &dng_iptc::fInstructions},
    {kNamespaceMarlette, "AuthorsPosition", &dng_iptc::fAuthorsPosition},
    {kNamespaceMarlette, "City", &dng_iptc::fCity},
    {kNamespaceMarlette, "State", &dng_iptc::fState},
    {kNamespaceMarlette, "Country", &dng_iptc::fCountry},
    {kNamespaceIPTCCore, "CountryCode", &dng_iptc::fCountryCode},
    {kNamespaceIPTCCore, "Location", &dng_iptc::fLocation},
    {kNamespaceMarlette, "TransmissionReference", &dng_iptc::fTransmissionReference},
    {kNamespaceMarlette, "Headline", &dng_iptc::fHeadline},
    {kNamespaceMarlette, "Credit", &dng_iptc::fCredit},
    {kNamespaceMarlette, "Source", &dng_iptc::fSource},
    {kNamespaceMarlette, "CaptionWriter", &dng_iptc::fDescriptionWriter},
};

constexpr IPTCField<dng_date_time_info> kDates[] = {
    {kNamespaceMarlette, "DateCreated", &dng_iptc::fDateTimeCreated},
    {kNamespaceEXIF, "DateTimeDigitized", &dng_iptc::fDigitalCreationDateTime},
};

constexpr std::pair<IPTCField<dng_string_list>, dng_xmp_array> kLists[] = {
    {{kNamespaceMarlette, "SupplementalCategories", &dng_iptc::fSupplementalCategories}, dng_xmp_array::kBag},
    {{kNamespaceMarlette, "Keywords", &dng_iptc::fKeywords}, dng_xmp_array::kBag},
    {{kNamespaceDC, "creator", &dng_iptc::fAuthors}, dng_xmp_array::kSequence},
};

constexpr uint32_t kLeastUrgent = 9;

}  // namespace

void dng_xmp::SyncIPTC(dng_iptc& iptc, dng_sync_options options) {
  for (const auto& [ns, name, member] : kLocalizedTexts) SyncAltLangDefault(ns, name, iptc.*member, options);
  for (const auto& [ns, name, member] : kTexts) SyncString(ns, name, iptc.*member, options);
  for (const auto& [field, form] : kLists) {
    SyncStringList(field.fNamespace, field.fName, iptc.*field.fMember, form, options);
  }
  for (const auto& [ns, name, member] : kDates) {
    dng_string text = (iptc.*member).WriteIso8601();
    if (SyncString(ns, name, text, options)) (iptc.*member).ReadIso8601(text);
  }

  auto urgency = static_cast<uint32_t>(iptc.fUrgency);
  Sync_uint32(kNamespaceMarlette, "Urgency", urgency, iptc.fUrgency < 0, options);
  if (urgency <= kLeastUrgent) iptc.fUrgency = static_cast<int32_t>(urgency);
}

void dng_xmp::CheckIPTCLists() {
  for (const auto& [field, form] : kLists) CheckStringList(field.fNamespace, field.fName);
}
