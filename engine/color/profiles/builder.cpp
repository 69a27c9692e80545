#include "color/profiles/builder.h"

#include <cmath>
#include <ctime>
#include <limits>

#include "foundation/host/config.h"

namespace {

HuxDateTime CurrentDate() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  HuxRequire(gmtime_r(&now, &utc), HuxResult::kBadParameter);
  const auto field = [](int value) { return static_cast<uint16_t>(value); };
  return {field(utc.tm_year + 1900), field(utc.tm_mon + 1), field(utc.tm_mday),
          field(utc.tm_hour),        field(utc.tm_min),     field(utc.tm_sec)};
}

void WriteText(HuxWriteStream& stream, std::string_view text) {
  stream.WriteBytes(AsBytes(text));
  stream.WriteZeros(1);
}

}  // namespace

CProfileTag CXYZTag(uint32_t signature, const HuxTriple& xyz) {
  CProfileTag tag({signature}, FourCC("XYZ "));
  for (const double component : xyz) tag.fData.WriteFixed(component);
  return tag;
}

CProfileTag CCopyrightTag(std::string_view text) {
  CProfileTag tag({FourCC("cprt")}, FourCC("text"));
  WriteText(tag.fData, text);
  return tag;
}

CProfileTag CDescriptionTag(std::string_view ascii, std::u16string_view unicode) {
  constexpr size_t kScriptPartSize = 70;
  constexpr uint32_t kNoLanguage = 0;
  CProfileTag tag({FourCC("desc")}, FourCC("desc"));
  tag.fData.Write(static_cast<uint32_t>(ascii.size() + 1));
  WriteText(tag.fData, ascii);
  tag.fData.Write(kNoLanguage, static_cast<uint32_t>(unicode.empty() ? 0 : unicode.size() + 1));
  for (const char16_t unit : unicode) tag.fData.Write(unit);
  if (!unicode.empty()) tag.fData.Write(u'\0');
  tag.fData.WriteZeros(kScriptPartSize);
  return tag;
}

CProfileTag CTRCTag(std::vector<uint32_t> signatures, double gamma, double black) {
  constexpr uint32_t kSamples = 256;
  CProfileTag tag(std::move(signatures), FourCC("curv"));
  if (black == 0) {
    tag.fData.Write(uint32_t{1}, RoundTo<uint16_t>(gamma * 256));
    return tag;
  }
  tag.fData.Write(kSamples);
  for (uint32_t i = 0; i < kSamples; ++i) {
    tag.fData.Write(RoundTo<uint16_t>(Lerp(black, 1, std::pow(i / (kSamples - 1.0), gamma)) * UINT16_MAX));
  }
  return tag;
}

template <class Sample>
CProfileTag CLegacyLutTag(std::vector<uint32_t> signatures, uint8_t inputs, uint8_t outputs, uint8_t points,
                          const std::vector<Sample>& grid, const HuxTriple& xyzGains) {
  constexpr bool kIsWide = sizeof(Sample) == 2;
  constexpr uint16_t kEntries = kIsWide ? 2 : 256;
  CProfileTag tag(std::move(signatures), kIsWide ? FourCC("mft2") : FourCC("mft1"));
  const auto writeIdentities = [&](uint32_t channels) {
    for (uint32_t i = 0; i < channels * kEntries; ++i) {
      tag.fData.Write(static_cast<Sample>(i % kEntries * std::numeric_limits<Sample>::max() / (kEntries - 1)));
    }
  };

  tag.fData.Write(inputs, outputs, points, uint8_t{0});
  for (size_t i = 0; i < 9; ++i) tag.fData.WriteFixed(i / 3 == i % 3 ? xyzGains[i / 3] : 0);
  if (kIsWide) tag.fData.Write(kEntries, kEntries);
  writeIdentities(inputs);
  for (const Sample sample : grid) tag.fData.Write(sample);
  writeIdentities(outputs);
  return tag;
}

template CProfileTag CLegacyLutTag(std::vector<uint32_t>, uint8_t, uint8_t, uint8_t, const std::vector<uint8_t>&,
                                   const HuxTriple&);
template CProfileTag CLegacyLutTag(std::vector<uint32_t>, uint8_t, uint8_t, uint8_t, const std::vector<uint16_t>&,
                                   const HuxTriple&);

void HuxProfileBuilder::AddTag(CProfileTag tag) {
  constexpr size_t kMaxTags = 32;
  HuxRequire(fTags.size() < kMaxTags, HuxResult::kBadParameter);
  fTags.push_back(std::move(tag));
}

std::vector<uint8_t> HuxProfileBuilder::Write() const {
  uint32_t count = 0;
  for (const CProfileTag& tag : fTags) count += tag.fSignatures.size();
  const uint32_t dataStart = HuxProfileHeader::kSize + sizeof count + count * HuxProfileHeader::kTagEntrySize;

  HuxWriteStream directory, data;
  directory.Write(count);
  for (const CProfileTag& tag : fTags) {
    for (const uint32_t signature : tag.fSignatures) {
      directory.Write(signature, static_cast<uint32_t>(dataStart + data.Bytes().size()),
                      static_cast<uint32_t>(tag.fData.Bytes().size()));
    }
    data.WriteBytes(tag.fData.Bytes());
    data.PadToMultipleOf4();
  }

  HuxProfileHeader header = fHeader;
  header.fSize = dataStart + data.Bytes().size();
  HuxWriteStream profile;
  header.Write(profile);
  profile.WriteBytes(directory.Bytes());
  profile.WriteBytes(data.Bytes());
  return profile.Bytes();
}

HuxProfileHeader MakeProfileHeader(HuxDeviceClass deviceClass, HuxSpace space, HuxSpace connection,
                                   RenderingIntent intent, const std::optional<HuxDateTime>& date) {
  constexpr uint32_t kOwnSignature = FourCC("QMRT");
  return {.fCMM = kOwnSignature,
          .fClass = deviceClass,
          .fSpace = space,
          .fConnection = connection,
          .fDate = date ? *date : CurrentDate(),
          .fPlatform = FourCC("APPL"),
          .fManufacturer = FourCC("none"),
          .fIntent = intent,
          .fCreator = kOwnSignature};
}

std::string CopyrightText(const HuxProfileHeader& header) {
  const dng_string& maker = EngineConfigOrDefaults().fAppName;
  return "Copyright " + std::to_string(header.fDate[0]) + " " + (maker.IsEmpty() ? "Velmora" : maker.Get());
}

HuxProfileBuilder StartBuiltinProfile(HuxDeviceClass deviceClass, HuxSpace space, HuxSpace connection,
                                      RenderingIntent intent, std::string_view description) {
  const HuxProfileHeader header = MakeProfileHeader(deviceClass, space, connection, intent, HuxDateTime{2026, 1, 1});
  HuxProfileBuilder builder(header);
  builder.AddTag(CDescriptionTag(description));
  builder.AddTag(CCopyrightTag(CopyrightText(header)));
  builder.AddTag(CXYZTag(kWhitePointTag, FromFixed(kFixedD50)));
  return builder;
}
