/*
 * Writes an ICC display profile in big-endian order. The Add and Set methods append their values
 * to fData through AddValue, which notes signature, offset and size in fTags. Finish then puts the
 * header and the tag table in front of that data. Offsets count from the start of fData until
 * Finish shifts them, since the table's length is known only once all tags are in.
 */
#include "foundation/color/display_profile_writer.h"

#include "foundation/core/scalar.h"
#include "foundation/math/function_1d.h"

namespace {

constexpr uint32_t kHeaderSize = 128;
// Signature, offset and size, four bytes each.
constexpr uint32_t kTagEntrySize = 12;
constexpr uint32_t kVersion2_1 = 0x02100000;
constexpr uint32_t kVersion4_0 = 0x04000000;
constexpr DisplayProfileWriter::XYZ kIlluminant = {0.9642, 1, 0.8249};

// Fixed, because embedded profiles are recognised by their bytes.
constexpr uint16_t kCreationTime[] = {2026, 1, 1, 0, 0, 0};

enum StandardIlluminant : uint32_t { kIlluminantD50 = 1, kIlluminantD65 = 2 };

/// With 16 fractional bits.
void PutFixed(dng_stream& stream, std::span<const double> values) {
  // 0.9642 is stored as 63190. The integers are signed because some primaries have slightly
  // negative coordinates: -0.00081 becomes -53.
  for (const double value : values) stream.Put_int32(RoundTo<int32_t>(value * 65536));
}

// The stream must be at its start, since the closing padding is worked out from the position: the
// fields take 80 bytes and 48 zeros fill the rest.
void PutHeader(dng_stream& stream, const DisplayProfileWriter::Header& header, uint32_t profileSize) {
  stream.Put_uint32(profileSize);
  stream.Put_uint32(0);  // No preferred colour engine.
  stream.Put_uint32(header.version4 ? kVersion4_0 : kVersion2_1);
  stream.PutText("mntr");
  stream.PutText(header.gray ? "GRAY" : "RGB ");
  stream.PutText("XYZ ");
  for (const uint16_t field : kCreationTime) stream.Put_uint16(field);
  stream.PutText("acsp");
  stream.PutZeros(24);  // Platform, flags, maker, model and attributes.
  // The rendering intent: 1 is relative colorimetric, 0 perceptual.
  stream.Put_uint32(header.colorimetric ? 1 : 0);
  PutFixed(stream, kIlluminant);
  stream.PutZeros(kHeaderSize - stream.Position());
}

}  // namespace

DisplayProfileWriter::DisplayProfileWriter(Header header)
    : fHeader(header), fData(DefaultAllocator(), nullptr, dng_stream::kBlockSize) {
  fData.SetBigEndian();
}

// Writes one value, made of a type, four reserved bytes and the body, and lets all the given tags
// point to it.
template <class Writer>
void DisplayProfileWriter::AddValue(const std::vector<uint32_t>& tags, uint32_t type, Writer writeBody) {
  const auto offset = static_cast<uint32_t>(fData.Position());
  fData.Put_uint32(type);
  fData.Put_uint32(0);
  writeBody();
  const auto size = static_cast<uint32_t>(fData.Position() - offset);
  for (const uint32_t tag : tags) fTags.push_back({tag, offset, size});
  // Padding keeps the next value on a multiple of four but is not part of the recorded size. A
  // text of 25 characters takes 8 + 25 + 1 = 34 bytes and is followed by 2 zeros.
  fData.PutZeros(RoundUpToMultiple(size, 4) - size);
}

void DisplayProfileWriter::AddUnicodeText(uint32_t tag, std::string_view text) {
  AddValue({tag}, FourCC("mluc"), [&] {
    // The text starts after 8 bytes of type and reserve, 8 of counts and the 12 of the record,
    // hence 28.
    constexpr uint32_t kRecordCount = 1, kRecordSize = 12, kTextOffset = 28;
    fData.Put_uint32(kRecordCount);
    fData.Put_uint32(kRecordSize);
    fData.PutText("enUS");
    fData.Put_uint32(2 * text.size());
    fData.Put_uint32(kTextOffset);
    // Each char becomes one UTF-16 unit, so the text must be ASCII.
    for (const char c : text) fData.Put_uint16(c);
  });
}

void DisplayProfileWriter::AddDescription(uint32_t tag, std::string_view text) {
  if (fHeader.version4) return AddUnicodeText(tag, text);
  AddValue({tag}, FourCC("desc"), [&] {
    // The empty Unicode part takes 8 bytes and the empty Macintosh part 70. The extra zero written
    // with them ends the ASCII text and is counted in its length.
    constexpr uint32_t kEmptyTranslationsSize = 78;
    fData.Put_uint32(text.size() + 1);
    fData.PutText(text);
    fData.PutZeros(1 + kEmptyTranslationsSize);
  });
}

void DisplayProfileWriter::AddCopyright(std::string_view text) {
  if (fHeader.version4) return AddUnicodeText(FourCC("cprt"), text);
  AddValue({FourCC("cprt")}, FourCC("text"), [&] {
    fData.PutText(text);
    fData.Put_uint8(0);
  });
}

void DisplayProfileWriter::AddXYZ(uint32_t tag, const XYZ& xyz) {
  AddValue({tag}, FourCC("XYZ "), [&] { PutFixed(fData, xyz); });
}

void DisplayProfileWriter::AddSignature(uint32_t tag, uint32_t signature) {
  AddValue({tag}, FourCC("sig "), [&] { fData.Put_uint32(signature); });
}

void DisplayProfileWriter::AddAdaptation(const std::array<double, 9>& matrix) {
  AddValue({FourCC("chad")}, FourCC("sf32"), [&] { PutFixed(fData, matrix); });
}

void DisplayProfileWriter::AddD50ViewingConditions(const XYZ& illuminant, const XYZ& surround) {
  AddValue({FourCC("view")}, FourCC("view"), [&] {
    PutFixed(fData, illuminant);
    PutFixed(fData, surround);
    fData.Put_uint32(kIlluminantD50);
  });
}

void DisplayProfileWriter::AddD65Measurement(double flare) {
  AddValue({FourCC("meas")}, FourCC("meas"), [&] {
    constexpr uint32_t kObserver1931 = 1;
    fData.Put_uint32(kObserver1931);
    fData.PutZeros(16);  // A black backing and an unknown geometry.
    PutFixed(fData, {&flare, 1});
    fData.Put_uint32(kIlluminantD65);
  });
}

// The three channels of a colour profile share one stored curve.
std::vector<uint32_t> DisplayProfileWriter::CurveTags() const {
  if (fHeader.gray) return {FourCC("kTRC")};
  return {FourCC("rTRC"), FourCC("gTRC"), FourCC("bTRC")};
}

void DisplayProfileWriter::SetPowerCurve(double gamma) {
  AddValue(CurveTags(), FourCC("curv"), [&] {
    fData.Put_uint32(1);  // A lone entry is an exponent with 8 fractional bits.
    // 1.8 becomes 461 and 2.2 becomes 563, so the stored exponent is slightly rounded.
    fData.Put_uint16(RoundTo<uint16_t>(gamma * 256));
  });
}

void DisplayProfileWriter::SetParametricCurve(const std::array<double, 5>& parameters) {
  AddValue(CurveTags(), FourCC("para"), [&] {
    // The five parameters must come as exponent, scale, offset, toe slope and toe end.
    constexpr uint16_t kPowerWithStraightToe = 3;
    fData.Put_uint16(kPowerWithStraightToe);
    fData.Put_uint16(0);
    PutFixed(fData, parameters);
  });
}

void DisplayProfileWriter::SetSampledCurve(const dng_1d_function& curve, uint32_t sampleCount) {
  AddValue(CurveTags(), FourCC("curv"), [&] {
    fData.Put_uint32(sampleCount);
    for (uint32_t i = 0; i < sampleCount; ++i) {
      // Dividing by one less than the count makes the last sample fall on exactly 1. It takes at
      // least two samples, and the curve must stay within 0 to 1 to fit 16 bits.
      fData.Put_uint16(RoundTo<uint16_t>(curve.Evaluate(i / (sampleCount - 1.0)) * UINT16_MAX));
    }
  });
}

std::vector<uint8_t> DisplayProfileWriter::Finish() {
  // Five tags give 128 + 4 + 60 = 192. The sum is a multiple of four for any number of tags, so
  // the alignment of the values survives the shift.
  const uint32_t dataStart = kHeaderSize + sizeof(uint32_t) + kTagEntrySize * fTags.size();
  dng_memory_stream profile(DefaultAllocator(), nullptr, dng_stream::kBlockSize);
  profile.SetBigEndian();
  PutHeader(profile, fHeader, dataStart + fData.Length());
  profile.Put_uint32(fTags.size());
  for (const Tag& tag : fTags) {
    profile.Put_uint32(tag.signature);
    profile.Put_uint32(dataStart + tag.offset);
    profile.Put_uint32(tag.size);
  }
  profile.Put(fData.AsVector());
  return profile.AsVector();
}
