#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "foundation/text/string.h"
#include "metadata/records/date_time.h"

class dng_memory_allocator;
class dng_memory_block;

/// The contents of an IPTC-IIM block, the forerunner of XMP that many archives still rely on.
class dng_iptc {
 public:
  dng_string fTitle;
  int32_t fUrgency = -1;  ///< Negative when absent.
  dng_string fCategory;
  dng_string_list fSupplementalCategories;
  dng_string_list fKeywords;
  dng_string fInstructions;
  dng_date_time_info fDateTimeCreated;
  dng_date_time_info fDigitalCreationDateTime;
  dng_string_list fAuthors;
  dng_string fAuthorsPosition;
  dng_string fCity;
  dng_string fState;
  dng_string fCountry;
  dng_string fCountryCode;
  dng_string fLocation;
  dng_string fTransmissionReference;
  dng_string fHeadline;
  dng_string fCredit;
  dng_string fSource;
  dng_string fCopyrightNotice;
  dng_string fDescription;
  dng_string fDescriptionWriter;

  bool IsEmpty() const;

  /// Fills a new record. A damaged block gives the datasets before the damage.
  void Parse(std::span<const uint8_t> block);

  /// Always in UTF-8, each text cut to the length that its dataset allows. TIFF wants a multiple of four bytes.
  std::unique_ptr<dng_memory_block> Spool(dng_memory_allocator& allocator, bool padForTIFF) const;

  bool operator==(const dng_iptc&) const = default;
};
