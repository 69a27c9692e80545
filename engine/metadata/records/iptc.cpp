/*
 * Turns the bytes of an IPTC-IIM block into the fields of dng_iptc and back. The table kMappings
 * ties dataset numbers to members and kinds, and three visitors use it to read, to write and to
 * test for emptiness, so a new row takes part in all three. Parse splits the block, settles the
 * encoding from all the datasets together, and then decodes those in the table. Spool writes a
 * character set and a version dataset, followed by the fields in table order.
 */
#include "metadata/records/iptc.h"

#include <algorithm>
#include <variant>
#include <vector>

#include "foundation/streams/memory_stream.h"
#include "foundation/text/ascii.h"
#include "foundation/text/numbers.h"
#include "foundation/text/unicode.h"

namespace {

constexpr uint8_t kMarker = 0x1C;
// Marker, record and dataset number take a byte each and the length takes two: 1 + 1 + 1 + 2 = 5.
constexpr size_t kHeaderSize = 5;
constexpr uint8_t kEnvelopeRecord = 1;
constexpr uint8_t kApplicationRecord = 2;
constexpr uint8_t kCharacterSetDataset = 90;
constexpr uint8_t kVersionDataset = 0;
constexpr std::string_view kUTF8Escape = "\x1B%G";
// The length is explicit because the text begins with a zero byte, where a conversion from a plain
// C string would stop.
constexpr std::string_view kVersion4 = {"\0\4", 2};

// The kinds of dataset. Limits are in bytes.
struct Text {
  dng_string dng_iptc::* fField;
  // Applies to writing; a longer text is read whole.
  uint32_t fLimit;
};
struct TextList {
  dng_string_list dng_iptc::* fField;
  uint32_t fLimit;
};
struct Digit {
  int32_t dng_iptc::* fField;
};
struct Date {
  dng_date_time_info dng_iptc::* fField;
};
struct Time {
  dng_date_time_info dng_iptc::* fField;
};

struct Mapping {
  uint8_t fNumber;
  std::variant<Text, TextList, Digit, Date, Time> fKind;
};

/// The datasets of the application record, in the order in which they are written.
constexpr Mapping kMappings[] = {
    {5, Text{&dng_iptc::fTitle, 64}},
    {10, Digit{&dng_iptc::fUrgency}},
    {15, Text{&dng_iptc::fCategory, 3}},
    {20, TextList{&dng_iptc::fSupplementalCategories, 32}},
    {25, TextList{&dng_iptc::fKeywords, 64}},
    {40, Text{&dng_iptc::fInstructions, 255}},
    {55, Date{&dng_iptc::fDateTimeCreated}},
    {60, Time{&dng_iptc::fDateTimeCreated}},
    {62, Date{&dng_iptc::fDigitalCreationDateTime}},
    {63, Time{&dng_iptc::fDigitalCreationDateTime}},
    {80, TextList{&dng_iptc::fAuthors, 32}},
    {85, Text{&dng_iptc::fAuthorsPosition, 32}},
    {90, Text{&dng_iptc::fCity, 32}},
    {92, Text{&dng_iptc::fLocation, 32}},
    {95, Text{&dng_iptc::fState, 32}},
    {100, Text{&dng_iptc::fCountryCode, 3}},
    {101, Text{&dng_iptc::fCountry, 64}},
    {103, Text{&dng_iptc::fTransmissionReference, 32}},
    {105, Text{&dng_iptc::fHeadline, 255}},
    {110, Text{&dng_iptc::fCredit, 32}},
    {115, Text{&dng_iptc::fSource, 32}},
    {116, Text{&dng_iptc::fCopyrightNotice, 128}},
    {120, Text{&dng_iptc::fDescription, 2000}},
    {122, Text{&dng_iptc::fDescriptionWriter, 32}},
};

// fData is a view into the block given to Parse, so it must not outlive those bytes.
struct Dataset {
  uint8_t fRecord;
  uint8_t fNumber;
  std::string_view fData;
};

std::vector<Dataset> SplitDatasets(std::span<const uint8_t> block) {
  std::vector<Dataset> datasets;
  while (block.size() > kHeaderSize && block[0] == kMarker) {
    const size_t size = LoadBigEndian<uint16_t>(&block[3]);
    // A length beyond the remaining bytes ends the split but keeps what was found: with 20 bytes
    // left, 15 can be data, so a length of 16 stops here.
    if (size > block.size() - kHeaderSize) break;
    datasets.push_back({block[1], block[2], AsText(block.subspan(kHeaderSize, size))});
    block = block.subspan(kHeaderSize + size);
  }
  return datasets;
}

/// Many programs write UTF-8 without saying so, and older text is rarely valid UTF-8 by chance.
bool IsUTF8(const std::vector<Dataset>& datasets) {
  bool declared = false;
  bool allValid = true;
  for (const Dataset& dataset : datasets) {
    if (dataset.fRecord == kEnvelopeRecord && dataset.fNumber == kCharacterSetDataset) {
      // The escape settles the matter at once. Any other declared set makes the answer false, even
      // if all texts are valid UTF-8, unless the escape follows later.
      if (dataset.fData == kUTF8Escape) return true;
      declared = true;
    }
    if (dataset.fRecord == kApplicationRecord && !IsValidUTF8(dataset.fData)) allValid = false;
  }
  return !declared && allValid;
}

struct DatasetReader {
  dng_iptc& fRecord;
  std::string_view fData;
  bool fUTF8;

  void operator()(Text kind) const { fRecord.*kind.fField = Decode(); }
  // Repeated datasets add up in a list, whereas for a single text the last one wins.
  void operator()(TextList kind) const {
    if (const dng_string text = Decode(); text.NotEmpty()) (fRecord.*kind.fField).Append(text);
  }
  void operator()(Digit kind) const {
    // Anything but one digit leaves the field as it was, which is -1 in a new record.
    if (fData.size() == 1 && IsDigit(fData[0])) fRecord.*kind.fField = fData[0] - '0';
  }
  void operator()(Date kind) const { (fRecord.*kind.fField).ReadIptcDate(fData); }
  void operator()(Time kind) const { (fRecord.*kind.fField).ReadIptcTime(fData.substr(0, fData.find('\0'))); }

  dng_string Decode() const {
    dng_string text;
    fUTF8 ? text.SetUTF8(fData) : text.SetSystemEncoding(fData);
    text.SetLineEndings('\n');
    text.StripLowASCII();
    text.TrimTrailingBlanks();
    return text;
  }
};

void PutDataset(dng_stream& stream, const Dataset& dataset) {
  // An empty value gets no header either, so absent texts leave no trace in the block.
  if (dataset.fData.empty()) return;
  stream.Put_uint8(kMarker);
  stream.Put_uint8(dataset.fRecord);
  stream.Put_uint8(dataset.fNumber);
  stream.Put_uint16(static_cast<uint16_t>(dataset.fData.size()));
  stream.PutText(dataset.fData);
}

struct DatasetWriter {
  const dng_iptc& fRecord;
  dng_stream& fStream;
  uint8_t fNumber;

  void operator()(Text kind) const { PutText(fRecord.*kind.fField, kind.fLimit); }
  void operator()(TextList kind) const {
    for (const dng_string& text : fRecord.*kind.fField) PutText(text, kind.fLimit);
  }
  void operator()(Digit kind) const {
    // Zero counts as present. Of several digits the first is kept, so 12 is written as 1.
    if (const int32_t value = fRecord.*kind.fField; value >= 0) Put(FormatInteger(value).substr(0, 1));
  }
  void operator()(Date kind) const { Put((fRecord.*kind.fField).WriteIptcDate()); }
  void operator()(Time kind) const { Put((fRecord.*kind.fField).WriteIptcTime()); }

  // Works on a copy, so that the record keeps its own line endings and full length. The cut comes
  // last and thus measures the text as it is written.
  void PutText(dng_string text, uint32_t limit) const {
    text.SetLineEndings('\r');
    text.Truncate(limit);
    Put(text);
  }
  void Put(std::string_view data) const { PutDataset(fStream, {kApplicationRecord, fNumber, data}); }
};

struct DatasetIsEmpty {
  const dng_iptc& fRecord;

  bool operator()(Text kind) const { return (fRecord.*kind.fField).IsEmpty(); }
  bool operator()(TextList kind) const { return (fRecord.*kind.fField).IsEmpty(); }
  bool operator()(Digit kind) const { return fRecord.*kind.fField < 0; }
  // Serves Date and Time; for the other kinds the overloads above are preferred, as they are not
  // templates.
  bool operator()(auto dateOrTime) const { return !(fRecord.*dateOrTime.fField).IsValid(); }
};

}  // namespace

bool dng_iptc::IsEmpty() const {
  return std::ranges::all_of(kMappings, [&](const Mapping& m) { return std::visit(DatasetIsEmpty{*this}, m.fKind); });
}

void dng_iptc::Parse(std::span<const uint8_t> block) {
  const std::vector<Dataset> datasets = SplitDatasets(block);
  // Must see the whole block before any text is decoded: without a declaration, a single invalid
  // text changes how all of them are read.
  const bool utf8 = IsUTF8(datasets);
  for (const Dataset& dataset : datasets) {
    if (dataset.fRecord != kApplicationRecord) continue;
    const Mapping* mapping = std::ranges::find(kMappings, dataset.fNumber, &Mapping::fNumber);
    if (mapping != std::end(kMappings)) std::visit(DatasetReader{*this, dataset.fData, utf8}, mapping->fKind);
  }
}

// Padding adds zeros up to the next multiple of four, so 41 bytes become 44. A zero is not a
// marker, so SplitDatasets stops there when the block is read back.
std::unique_ptr<dng_memory_block> dng_iptc::Spool(dng_memory_allocator& allocator, bool padForTIFF) const {
  constexpr uint32_t kPageSize = 2048;
  dng_memory_stream stream(allocator, nullptr, kPageSize);
  stream.SetBigEndian();

  PutDataset(stream, {kEnvelopeRecord, kCharacterSetDataset, kUTF8Escape});
  PutDataset(stream, {kApplicationRecord, kVersionDataset, kVersion4});
  for (const Mapping& mapping : kMappings) std::visit(DatasetWriter{*this, stream, mapping.fNumber}, mapping.fKind);
  while (padForTIFF && stream.Position() % 4 != 0) stream.Put_uint8(0);

  stream.Flush();
  return stream.AsMemoryBlock(allocator);
}
