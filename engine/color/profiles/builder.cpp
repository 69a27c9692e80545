#include "color/profiles/builder.h"

#include <cmath>
#include <ctime>
#include <limits>

#include "color/profiles/display_model.h"
#include "foundation/host/config.h"

namespace {

HuxDateTime CurrentDate() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  HuxRequire(gmtime_r(&now, &utc), HuxResult::kBadParameter);
  const auto field = [](int value) { return static_cast<uint16_t>(value); };
  // `tm` counts years from 1900 and months from 0, while ICC wants the full year and months from
  // 1.
  return {field(utc.tm_year + 1900), field(utc.tm_mon + 1), field(utc.tm_mday),
          field(utc.tm_hour),        field(utc.tm_min),     field(utc.tm_sec)};
}

// Ends the text with a zero byte, which lengths written beside it must count.
void WriteText(HuxWriteStream& stream, std::string_view text) {
  stream.WriteBytes(AsBytes(text));
  stream.WriteZeros(1);
}

// Writes the 3 x 3 part row by row and leaves out the offsets, which only `LutMatrix` adds
// afterwards.
void WriteCoefficients(HuxWriteStream& stream, const HuxMatrix34& matrix) {
  for (size_t i = 0; i < 9; ++i) stream.WriteFixed(matrix[i / 3][i % 3]);
}

CProfileTag SignatureTag(uint32_t signature, uint32_t value) {
  CProfileTag tag({signature}, FourCC("sig "));
  tag.fData.Write(value);
  return tag;
}

CProfileTag CMLUCTag(uint32_t signature, std::u16string_view text) {
  // The text starts after 8 bytes of type header, 4 of count, 4 of record size and the single
  // record of 12, which makes 28.
  constexpr uint32_t kRecords = 1, kRecordSize = 12, kTextOffset = 28;
  // The length in bytes and the end of the text must both fit in 32 bits.
  RequireProfile(text.size() < (UINT32_MAX - kTextOffset) / 2);
  CProfileTag tag({signature}, FourCC("mluc"));
  // The length is in bytes, two for each UTF-16 unit, and no terminator follows.
  tag.fData.Write(kRecords, kRecordSize, FourCC("enUS"), static_cast<uint32_t>(2 * text.size()), kTextOffset);
  for (const char16_t unit : text) tag.fData.Write(unit);
  return tag;
}

template <class Samples>
CProfileTag CurveOfSamples(std::vector<uint32_t> signatures, const Samples& samples, double unit, double black) {
  // Keeps the whole tag, with its header, its count and two bytes per sample, within 32 bits.
  HuxRequire(samples.size() < (UINT32_MAX - kTagHeaderSize - sizeof(uint32_t)) / 2, HuxResult::kBadParameter);
  CProfileTag tag(std::move(signatures), FourCC("curv"));
  tag.fData.Write(static_cast<uint32_t>(samples.size()));
  // Scales a sample to 0..1 and then lifts it so that 0 becomes `black` while 1 stays. With a
  // black of 0.1, sample 128 of 255 becomes 0.5518 and is written as 36160.
  for (const double sample : samples) tag.fData.Write(RoundTo<uint16_t>(Lerp(black, 1, sample / unit) * UINT16_MAX));
  return tag;
}

template <class Function>
CProfileTag SampledCurve(std::vector<uint32_t> signatures, Function function) {
  std::array<double, 256> samples;
  // Dividing by 255 makes the first sample fall on 0 and the last on 1. `function` has to bring
  // its own black, as none is added here.
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = function(i / (samples.size() - 1.0));
  return CurveOfSamples(std::move(signatures), samples, 1, 0);
}

// Curves inside a lut tag follow one another without a directory, so each is written with its own
// type header and padded to 4 bytes. Their signatures are not used.
HuxWriteStream CurveSet(const std::vector<CProfileTag>& curves) {
  HuxWriteStream part;
  for (const CProfileTag& curve : curves) {
    part.WriteBytes(curve.fData.Bytes());
    part.PadToMultipleOf4();
  }
  return part;
}

HuxWriteStream LutMatrix(const std::optional<HuxMatrix34>& matrix) {
  HuxWriteStream part;
  // An empty part makes `CLutTag` write an offset of 0, which means that the element is absent.
  if (!matrix) return part;
  WriteCoefficients(part, *matrix);
  for (const auto& row : *matrix) part.WriteFixed(row[kOffsetColumn]);
  return part;
}

HuxWriteStream LutGrid(const CLutElements& elements) {
  HuxWriteStream part;
  const auto write = [&]<class Sample>(const std::vector<Sample>* samples) {
    if (!samples) return;
    part.WriteBytes(elements.fGridPoints);
    part.Write(uint8_t{sizeof(Sample)});
    part.PadToMultipleOf4();
    for (const Sample sample : *samples) part.Write(sample);
    part.PadToMultipleOf4();
  };
  // `get_if` gives null for the type that the grid does not hold, so at most one of these calls
  // writes.
  write(std::get_if<std::vector<uint8_t>>(&elements.fGrid));
  write(std::get_if<std::vector<uint16_t>>(&elements.fGrid));
  return part;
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
  // The size of an empty ScriptCode part, which this ICC type keeps at full length: 2 bytes of
  // code, 1 of count and 67 of text.
  constexpr size_t kScriptPartSize = 70;
  constexpr uint32_t kNoLanguage = 0;
  CProfileTag tag({FourCC("desc")}, FourCC("desc"));
  // Both counts include the terminating zero, except that an absent Unicode text counts 0 and has
  // no terminator.
  tag.fData.Write(static_cast<uint32_t>(ascii.size() + 1));
  WriteText(tag.fData, ascii);
  tag.fData.Write(kNoLanguage, static_cast<uint32_t>(unicode.empty() ? 0 : unicode.size() + 1));
  for (const char16_t unit : unicode) tag.fData.Write(unit);
  if (!unicode.empty()) tag.fData.Write(u'\0');
  tag.fData.WriteZeros(kScriptPartSize);
  return tag;
}

CProfileTag CDescriptionMLUCTag(std::u16string_view text) { return CMLUCTag(FourCC("desc"), text); }

CProfileTag CCopyrightMLUCTag(std::string_view text) {
  const auto bytes = AsBytes(text);
  // Each byte becomes one UTF-16 unit, so the text has to be ASCII or Latin-1.
  return CMLUCTag(FourCC("cprt"), std::u16string(bytes.begin(), bytes.end()));
}

CProfileTag CChromaticAdaptationTag(const HuxMatrix34& matrix) {
  CProfileTag tag({FourCC("chad")}, FourCC("sf32"));
  WriteCoefficients(tag.fData, matrix);
  return tag;
}

CProfileTag CTechnologyTag(uint32_t technology) { return SignatureTag(FourCC("tech"), technology); }
CProfileTag CImageStateTag(uint32_t state) { return SignatureTag(FourCC("ciis"), state); }

CProfileTag CParametricCurveTag(std::vector<uint32_t> signatures, uint16_t function,
                                std::span<const double> parameters) {
  // The number of parameters for functions 0 to 4; function 0 has just a gamma, and function 4
  // takes seven.
  constexpr std::array<size_t, 5> kCounts = {1, 3, 4, 5, 7};
  HuxRequire(parameters.size() == (function < kCounts.size() ? kCounts[function] : 0), HuxResult::kBadParameter);
  CProfileTag tag(std::move(signatures), FourCC("para"));
  tag.fData.Write(function, uint16_t{0});
  for (const double parameter : parameters) tag.fData.WriteFixed(parameter);
  return tag;
}

CProfileTag CTRCTag(std::vector<uint32_t> signatures, double gamma, double black) {
  // A single gamma cannot express a raised black, so such a curve is sampled instead.
  if (black != 0)
    return SampledCurve(std::move(signatures), [=](double x) { return Lerp(black, 1, std::pow(x, gamma)); });
  CProfileTag tag(std::move(signatures), FourCC("curv"));
  // A curve with one entry is read as a gamma in 8.8 fixed point: 2.2 is stored as 563.
  tag.fData.Write(uint32_t{1}, RoundTo<uint16_t>(gamma * 256));
  return tag;
}

CProfileTag CTRCTag(std::vector<uint32_t> signatures, std::span<const uint8_t> samples, double black) {
  return CurveOfSamples(std::move(signatures), samples, UINT8_MAX, black);
}

CProfileTag CTRCTag(std::vector<uint32_t> signatures, std::span<const uint16_t> samples, double black) {
  return CurveOfSamples(std::move(signatures), samples, UINT16_MAX, black);
}

CProfileTag CTRCTag(std::vector<uint32_t> signatures, const HuxFunction1D& function, double scale) {
  // Takes over the table alone and leaves the other fields at their defaults, so the function is
  // evaluated over 0..1. `scale` must not be 0.
  const HuxFunction1D overUnit = {.fTable = function.fTable};
  return SampledCurve(std::move(signatures), [&](double x) { return overUnit.Evaluate(x) / scale; });
}

CProfileTag CTRCTag(std::vector<uint32_t> signatures, const HuxDisplayModel& model) {
  // Component 1 is Y. A white that is not positive would spoil the division, so 1 takes its place.
  const double white = model.fWhiteY > 0 ? model.fWhiteY : 1;
  return SampledCurve(std::move(signatures), [&](double x) { return model.Evaluate({x})[1] / white; });
}

CProfileTag CLutTag(std::vector<uint32_t> signatures, uint32_t type, const CLutElements& elements) {
  // The order of the five offsets in the ICC type: B curves, matrix, M curves, grid, A curves.
  const HuxWriteStream parts[] = {CurveSet(elements.fB), LutMatrix(elements.fMatrix), CurveSet(elements.fM),
                                  LutGrid(elements), CurveSet(elements.fA)};
  CProfileTag tag(std::move(signatures), type);
  tag.fData.Write(elements.fInputs, elements.fOutputs, uint16_t{0});
  // Offsets count from the start of the tag. The 12 bytes so far and five offsets of 4 put the
  // first part at 32. The parts are already padded, so they can follow each other without gaps.
  size_t offset = tag.fData.Bytes().size() + std::size(parts) * sizeof(uint32_t);
  for (const HuxWriteStream& part : parts) {
    tag.fData.Write(static_cast<uint32_t>(part.Bytes().empty() ? 0 : offset));
    offset += part.Bytes().size();
  }
  for (const HuxWriteStream& part : parts) tag.fData.WriteBytes(part.Bytes());
  return tag;
}

template <class Sample>
CProfileTag CLegacyLutTag(std::vector<uint32_t> signatures, uint8_t inputs, uint8_t outputs, uint8_t points,
                          const std::vector<Sample>& grid, const HuxTriple& xyzGains) {
  constexpr bool kIsWide = sizeof(Sample) == 2;
  // The 16-bit type states its curve lengths, so two entries suffice for a straight line. The
  // 8-bit type has a fixed 256.
  constexpr uint16_t kEntries = kIsWide ? 2 : 256;
  CProfileTag tag(std::move(signatures), kIsWide ? FourCC("mft2") : FourCC("mft1"));
  const auto writeIdentities = [&](uint32_t channels) {
    for (uint32_t i = 0; i < channels * kEntries; ++i) {
      // Wide curves come out as 0 and 65535, and byte curves as 0, 1, 2 and so on to 255.
      tag.fData.Write(static_cast<Sample>(i % kEntries * std::numeric_limits<Sample>::max() / (kEntries - 1)));
    }
  };

  tag.fData.Write(inputs, outputs, points, uint8_t{0});
  // A diagonal matrix with one gain per component.
  for (size_t i = 0; i < 9; ++i) tag.fData.WriteFixed(i / 3 == i % 3 ? xyzGains[i / 3] : 0);
  if (kIsWide) tag.fData.Write(kEntries, kEntries);
  writeIdentities(inputs);
  // Callers must bring `points` to the power of `inputs`, times `outputs`, samples.
  for (const Sample sample : grid) tag.fData.Write(sample);
  writeIdentities(outputs);
  return tag;
}

// The template is defined in a source file, so other files can link only to the sample types
// instantiated here.
template CProfileTag CLegacyLutTag(std::vector<uint32_t>, uint8_t, uint8_t, uint8_t, const std::vector<uint8_t>&,
                                   const HuxTriple&);
template CProfileTag CLegacyLutTag(std::vector<uint32_t>, uint8_t, uint8_t, uint8_t, const std::vector<uint16_t>&,
                                   const HuxTriple&);

void HuxProfileBuilder::AddTag(CProfileTag tag) {
  constexpr size_t kMaxTags = 32;
  // Counts tags and not signatures, of which one tag may have several.
  HuxRequire(fTags.size() < kMaxTags, HuxResult::kBadParameter);
  fTags.push_back(std::move(tag));
}

std::vector<uint8_t> HuxProfileBuilder::Write() const {
  uint32_t count = 0;
  // The directory has an entry per signature, and its length must be known before any data offset
  // can be.
  for (const CProfileTag& tag : fTags) count += tag.fSignatures.size();
  const uint32_t dataStart = HuxProfileHeader::kSize + sizeof count + count * HuxProfileHeader::kTagEntrySize;

  HuxWriteStream directory, data;
  directory.Write(count);
  for (const CProfileTag& tag : fTags) {
    for (const uint32_t signature : tag.fSignatures) {
      // The data written so far ends where this tag begins, so the entries have to be made before
      // the tag's bytes are added. Signatures that share a tag get the same offset, and the size
      // leaves out the padding.
      directory.Write(signature, static_cast<uint32_t>(dataStart + data.Bytes().size()),
                      static_cast<uint32_t>(tag.fData.Bytes().size()));
    }
    data.WriteBytes(tag.fData.Bytes());
    data.PadToMultipleOf4();
  }

  HuxProfileHeader header = fHeader;
  // Set on a copy, so the builder stays unchanged and can take more tags and be written again.
  header.fSize = dataStart + data.Bytes().size();
  HuxWriteStream profile;
  header.Write(profile);
  profile.WriteBytes(directory.Bytes());
  profile.WriteBytes(data.Bytes());
  return profile.Bytes();
}

// Without a date the current one is used, so the bytes then differ from one call to the next.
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
