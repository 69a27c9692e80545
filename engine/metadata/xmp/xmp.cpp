/*
 * Converts typed values to and from the texts in which XMP keeps them. Nearly every typed getter
 * fetches its text with GetString and parses it, so a missing property and an unreadable one both
 * come back as nullopt. The setters format their value and hand it to Set, which stores it through
 * the wrapper. Fingerprints have their own encoder and decoder, and an empty encoding means that
 * the property is to be deleted. The removers at the end drop fixed groups of properties, or
 * whatever a walk over a namespace finds empty.
 */
#include "metadata/xmp/xmp.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "foundation/core/memory.h"
#include "foundation/core/orientation.h"
#include "foundation/host/host.h"
#include "metadata/xmp/number_text.h"

namespace {

constexpr size_t kFingerprintDigits = 32;

// The properties that RemoveImageStructure deletes; one that is added here goes with them.
constexpr std::pair<std::string_view, std::string_view> kImageStructure[] = {
    {kNamespaceTIFF, "ImageWidth"},
    {kNamespaceTIFF, "ImageLength"},
    {kNamespaceEXIF, "PixelXDimension"},
    {kNamespaceEXIF, "PixelYDimension"},
    {kNamespaceTIFF, "BitsPerSample"},
    {kNamespaceTIFF, "Compression"},
    {kNamespaceTIFF, "PhotometricInterpretation"},
    {kNamespaceTIFF, "SamplesPerPixel"},
    {kNamespaceTIFF, "PlanarConfiguration"},
    {kNamespaceTIFF, "XResolution"},
    {kNamespaceTIFF, "YResolution"},
    {kNamespaceTIFF, "ResolutionUnit"},
    {kNamespaceMarlette, "ColorMode"},
    {kNamespaceMarlette, "ICCProfile"},
};

template <class Number>
std::optional<Number> AsNumber(const std::optional<dng_string>& text) {
  return text ? LeadingNumber<Number>(*text) : std::nullopt;
}

template <class Int>
std::optional<dng_rational<Int>> AsRational(const std::optional<dng_string>& text) {
  // An absent text is scanned as an empty one. The view points into `text`, which the caller's
  // full expression keeps alive, and nothing checks what follows the rational.
  std::string_view rest = text ? text->View() : std::string_view();
  const auto value = ScanRational<Int>(rest);
  return value && value->IsValid() ? value : std::nullopt;
}

}  // namespace

// The new object keeps a reference to the host's allocator, so the allocator must outlive it and
// its clones.
std::unique_ptr<dng_xmp> dng_host::Make_dng_xmp() { return std::make_unique<dng_xmp>(Allocator()); }

// Copies only the dng_xmp part, so a derived class has to override this to keep its own type.
std::unique_ptr<dng_xmp> dng_xmp::Clone() const { return std::make_unique<dng_xmp>(*this); }

std::unique_ptr<dng_memory_block> dng_xmp::Serialize(const dng_xmp_packet_options& options) const {
  return fWrapper.SerializeToBuffer(fAllocator, options);
}

std::optional<bool> dng_xmp::GetBoolean(std::string_view ns, std::string_view path) const {
  const auto text = GetString(ns, path);
  // Any other text, "1" for example, gives nothing instead of counting as false.
  if (!text || !(text->Matches("True") || text->Matches("False"))) return std::nullopt;
  return text->Matches("True");
}

std::optional<int32_t> dng_xmp::Get_int32(std::string_view ns, std::string_view path) const {
  return AsNumber<int32_t>(GetString(ns, path));
}

std::optional<uint32_t> dng_xmp::Get_uint32(std::string_view ns, std::string_view path) const {
  return AsNumber<uint32_t>(GetString(ns, path));
}

std::optional<double> dng_xmp::GetReal64(std::string_view ns, std::string_view path) const {
  return AsNumber<double>(GetString(ns, path));
}

std::optional<dng_urational> dng_xmp::Get_urational(std::string_view ns, std::string_view path) const {
  return AsRational<uint32_t>(GetString(ns, path));
}

std::optional<dng_srational> dng_xmp::Get_srational(std::string_view ns, std::string_view path) const {
  return AsRational<int32_t>(GetString(ns, path));
}

std::optional<dng_fingerprint> dng_xmp::GetFingerprint(std::string_view ns, std::string_view path) const {
  // A missing property takes the same way as a text of the wrong length: both decode to the null
  // fingerprint, which becomes nullopt below.
  const dng_fingerprint value = DecodeFingerprint(GetString(ns, path).value_or(dng_string()));
  return value.IsNull() ? std::nullopt : std::optional(value);
}

bool dng_xmp::IsDateOnlyValue(std::string_view ns, std::string_view path) const {
  const auto text = GetString(ns, path);
  // ISO 8601 puts a "T" between date and time, so "2024-05-01" passes and "2024-05-01T10:30" does
  // not.
  return text && text->NotEmpty() && !text->Contains("T", true);
}

void dng_xmp::SetBoolean(std::string_view ns, std::string_view path, bool value) {
  Set(ns, path, value ? "True" : "False");
}

void dng_xmp::Set_int32(std::string_view ns, std::string_view path, int32_t value, bool usePlus) {
  // Zero never gets the plus: with `usePlus`, 5 is written "+5", but 0 stays "0".
  Set(ns, path, (usePlus && value > 0 ? "+" : "") + FormatInteger(value));
}

void dng_xmp::Set_uint32(std::string_view ns, std::string_view path, uint32_t value) {
  Set(ns, path, FormatInteger(value));
}

void dng_xmp::Set_real64(std::string_view ns, std::string_view path, double value, const dng_xmp_real_format& format) {
  // Only the magnitude is formatted, and the sign is put in front afterwards. A negative zero
  // fails both tests below and so is written without one.
  std::string text = FormatFixed(std::abs(value), format.fPlaces, {.trimZeros = format.fTrim});
  // A value keeps its sign even where it prints as zeros: "-0.00", and "+0.00" where positive ones are marked.
  if (value < 0) {
    text.insert(0, 1, '-');
  } else if (format.fPlus && value > 0) {
    text.insert(0, 1, '+');
  }
  Set(ns, path, text);
}

void dng_xmp::Set_urational(std::string_view ns, std::string_view path, const dng_urational& value) {
  Set(ns, path, FormatRational(value));
}

void dng_xmp::Set_srational(std::string_view ns, std::string_view path, const dng_srational& value) {
  Set(ns, path, FormatRational(value));
}

void dng_xmp::SetVersion(std::string_view ns, std::string_view path, uint32_t version) {
  // Trailing zero bytes are dropped, but at least two numbers stay: 0x01000000 gives 1.0,
  // 0x01040200 gives 1.4.2, and 0x01000001 needs all four, 1.0.0.1.
  Set(ns, path, FormatDottedBytes(version, version & 0xFF ? 4 : version & 0xFF00 ? 3 : 2));
}

void dng_xmp::SetFingerprint(std::string_view ns, std::string_view path, const dng_fingerprint& value, bool allowNull) {
  const dng_string text = EncodeFingerprint(value, allowNull);
  // Deleting here also clears a value stored earlier, which would otherwise outlive its
  // replacement by a null one.
  text.IsEmpty() ? Remove(ns, path) : Set(ns, path, text);
}

void dng_xmp::SetOrientation(const dng_orientation& orientation) {
  Set_uint32(kNamespaceTIFF, "Orientation", orientation.GetTIFF());
}

void dng_xmp::SetIPTCDigest(const dng_fingerprint& digest) {
  // `allowNull` keeps its default of false, and RemoveIPTCDigest depends on that.
  SetFingerprint(kNamespaceMarlette, "LegacyIPTCDigest", digest);
}

dng_string dng_xmp::EncodeFingerprint(const dng_fingerprint& value, bool allowNull) {
  return value.IsValid() || allowNull ? dng_string(value.ToUtf8HexString()) : dng_string();
}

dng_fingerprint dng_xmp::DecodeFingerprint(std::string_view text) {
  dng_fingerprint value;
  // With the length settled, the loop can read two digits for each of the 16 bytes without a
  // further bounds check.
  if (text.size() != kFingerprintDigits) return value;
  for (size_t i = 0; i < value.data.size(); ++i) {
    const auto high = HexDigitValue(text[2 * i]);
    const auto low = HexDigitValue(text[2 * i + 1]);
    // The bytes decoded so far are kept, so a bad digit late in the text still gives a partly
    // filled value.
    if (!high || !low) break;
    value.data[i] = *high << 4 | *low;
  }
  return value;
}

void dng_xmp::RemoveIPTCDigest() { SetIPTCDigest({}); }

void dng_xmp::RemoveOrientation() { Remove(kNamespaceTIFF, "Orientation"); }

void dng_xmp::RemoveImageStructure() {
  for (const auto& [ns, name] : kImageStructure) Remove(ns, name);
}

// Works in two steps, first listing and then deleting, so that the walk never runs over a tree
// that is changing. If items 2 and 3 of an array are empty, item 3 goes first and "[2]" still
// names the right one.
bool dng_xmp::PruneEmptyValues(std::string_view ns) {
  std::vector<std::pair<std::string, std::string>> empties;
  const bool finished = IteratePaths(
      [&](std::string_view schema, std::string_view path) {
        // A language alternative cannot be written once an item has lost its language.
        const bool mayGo = !path.empty() && !path.ends_with("?xml:lang");
        if (mayGo && (fWrapper.IsEmptyString(schema, path) || fWrapper.IsEmptyArray(schema, path))) {
          // The pair holds strings of its own, since the views are only certain to last for this
          // call.
          empties.emplace_back(schema, path);
        }
        return true;
      },
      ns);
  // From the back, so that the items still to go keep their numbers.
  std::for_each(empties.rbegin(), empties.rend(), [this](const auto& empty) { Remove(empty.first, empty.second); });
  // Tells how the walk ended, not whether anything was deleted.
  return finished;
}
