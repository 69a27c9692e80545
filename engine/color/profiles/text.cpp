/*
 * Decodes the text tags of a profile into a HuxString, which holds Unicode texts by language and
 * country and one eight-bit form. ReadDescription chooses between the plain and the translated
 * description, and DecodeDescription turns a failed or empty result into kBadDescription.
 * HuxDecodeTextTag picks the decoder by the type in the tag. For a "desc" tag the Unicode or
 * Macintosh part is tried first, and its plain text is the fallback.
 */
#include "color/profiles/text.h"

#include <algorithm>
#include <optional>

#include "color/core/globals.h"
#include "color/profiles/code_tables.h"
#include "color/profiles/profile.h"

namespace {

/// Records may share a text, so a small tag could stand for any amount of it.
constexpr uint64_t kMaxLocalizedBytes = 1 << 20;

bool IsPrintable(std::string_view text) {
  // Bytes above 0x7F fail whether char is signed or not, being either negative or greater than
  // '~'.
  return std::ranges::all_of(text, [](char c) { return c >= ' ' && c <= '~'; });
}

template <class Text>
Text UpToZero(const Text& text) {
  // Without a zero, find returns npos and the whole text is kept.
  return text.substr(0, text.find(typename Text::value_type{}));
}

std::u16string ReadUTF16(HuxStream& stream, uint64_t count) {
  const auto units = stream.ReadArray<char16_t>(count);
  return {units.begin(), units.end()};
}

HuxString FromPlatformText(std::string_view text, uint32_t platform) {
  return HuxString(platform == FourCC("MSFT") ? DecodeWindowsText(text) : DecodeMacRoman(text));
}

/// Some writers fill the Unicode part by widening bytes of unknown meaning.
bool IsMerelyWidened(std::u16string_view unicode, std::string_view bytes) {
  const auto same = [](char16_t unit, int8_t byte) {
    // Widening may or may not have extended the sign: the byte 0xE9 turns into 0xFFE9 or 0x00E9,
    // and both count.
    return unit == static_cast<char16_t>(byte) || unit == static_cast<uint8_t>(byte);
  };
  // Plain ASCII means the same when widened, so the text is suspect only if some unit lies above
  // 0x7F.
  return std::ranges::equal(unicode, bytes, same) && std::ranges::any_of(unicode, [](char16_t u) { return u > 0x7F; });
}

std::optional<std::u16string> CleanUnicode(std::u16string text) {
  if (text.ends_with(u'\0')) text.pop_back();
  // The mark is swapped along with the text, and the next line then removes it: FFFE 4100 becomes
  // FEFF 0041 and finally "A".
  if (text.starts_with(u'\xFFFE')) std::ranges::transform(text, text.begin(), ByteSwap<char16_t>);
  if (text.starts_with(u'\xFEFF')) text.erase(0, 1);
  // One closing zero was dropped above; a zero that is still there makes the whole text unusable.
  if (text.empty() || text.find(u'\0') != text.npos) return std::nullopt;
  return text;
}

/// The Unicode or Macintosh part of a "desc" tag, if its counts add up and it has one worth having.
std::optional<HuxString> ReadRicherDescription(std::span<const uint8_t> tag) {
  // The 90 bytes are all but the two texts of variable length: 8 for type and reserved bytes, 4
  // for each of the two counts and the language, 2 for the script, 1 for its count and 67 for its
  // text.
  constexpr uint32_t kScriptBytes = 67, kFixedBytes = 90;
  constexpr uint16_t kRomanScript = 0;
  HuxStream stream(tag);
  // Read as one number, the type fills the upper half, and the comparison also demands that the
  // reserved bytes are zero.
  if (tag.size() < kFixedBytes || stream.Read<uint64_t>() != uint64_t{FourCC("desc")} << 32) return std::nullopt;

  const uint64_t asciiCount = stream.Read<uint32_t>();
  // The count includes the closing zero, so 2 means one character. The size was checked above,
  // which keeps the subtraction from wrapping.
  if (asciiCount < 2 || asciiCount > tag.size() - kFixedBytes) return std::nullopt;
  const std::string_view ascii = UpToZero(AsText(stream.ReadBytes(asciiCount)));
  stream.Skip(sizeof(uint32_t));  // The language.
  const uint64_t unicodeCount = stream.Read<uint32_t>();
  // The first zero must be the last counted byte, and the parts must fill the tag exactly. For
  // "sRGB" without Unicode the count is 5 and the tag has 5 + 0 + 90 = 95 bytes.
  if (ascii.size() != asciiCount - 1 || tag.size() != asciiCount + 2 * unicodeCount + kFixedBytes) return std::nullopt;

  const auto unicode = CleanUnicode(ReadUTF16(stream, unicodeCount));
  const auto script = stream.Read<uint16_t>();
  const auto scriptCount = stream.Read<uint8_t>();
  const std::string_view scriptText = UpToZero(AsText(stream.ReadBytes(kScriptBytes)));
  if (scriptCount > kScriptBytes) return std::nullopt;
  if (unicode && !IsMerelyWidened(*unicode, ascii)) return HuxString(*unicode, ascii);
  // Unicode that is present but was rejected also rules out the Macintosh part, and the caller
  // falls back to the plain text.
  if (unicodeCount > 0 || scriptCount == 0 || scriptText.empty() || script != kRomanScript) return std::nullopt;
  return HuxString(DecodeMacRoman(scriptText), ascii);
}

HuxString DecodeTextDescription(std::span<const uint8_t> tag, uint32_t platform) {
  constexpr size_t kTextOffset = 12;
  if (auto richer = ReadRicherDescription(tag)) return *richer;
  // The zero is sought from the second character on. Finding it proves that the tag reaches past
  // offset 12, so substr cannot throw.
  RequireProfile(AsText(tag).find('\0', kTextOffset + 1) != std::string_view::npos);
  return FromPlatformText(UpToZero(AsText(tag).substr(kTextOffset)), platform);
}

HuxString DecodeMultiLocalized(std::span<const uint8_t> tag) {
  constexpr uint32_t kMinRecordSize = 12;
  HuxStream stream(tag, HuxResult::kBadProfile);
  stream.Skip(kTagHeaderSize);
  // Both are widened to 64 bits, so the product of two 32-bit numbers below cannot overflow.
  const uint64_t count = stream.Read<uint32_t>(), recordSize = stream.Read<uint32_t>();
  RequireProfile(count > 0 && recordSize >= kMinRecordSize);
  // Reading the records before the vector is made ties the number of entries to the bytes that the
  // tag really has.
  const std::span<const uint8_t> records = stream.ReadBytes(count * recordSize);
  const uint64_t textStart = stream.Position();

  std::vector<HuxLocalizedEntry> entries(count);
  uint64_t total = 0;
  for (uint64_t i = 0; i < count; ++i) {
    // Records are stepped by their stated size, so fields beyond the 12 known bytes are passed
    // over.
    HuxStream record(records.subspan(i * recordSize));
    entries[i].fLanguage = record.Read<uint16_t>();
    entries[i].fCountry = record.Read<uint16_t>();
    const auto length = record.Read<uint32_t>(), offset = record.Read<uint32_t>();
    total += length;
    // Lengths are in bytes, and a UTF-16 unit takes two. Offsets count from the start of the tag:
    // with two records of 12 bytes, text cannot begin before 16 + 24 = 40.
    RequireProfile(length % 2 == 0 && offset >= textStart && total <= kMaxLocalizedBytes);
    stream.Seek(offset);
    entries[i].fText = UpToZero(ReadUTF16(stream, length / 2));
  }
  return HuxString(std::move(entries));
}

HuxString DecodeDescription(const HuxProfile& profile, uint32_t signature) {
  HuxString text;
  try {
    text = HuxDecodeTextTag(HuxTagDataLock(profile, signature).Bytes(), profile.Header().fPlatform);
  } catch (const HuxException&) {
    // If this returns, the text is still empty and the requirement below raises kBadDescription
    // instead of the decoder's own error.
    RethrowResourceFailure();
  }
  const HuxOptions& options = profile.Globals().Options();
  const std::u16string* local = text.Find(options.fLanguage, options.fCountry);
  // The order matters: a string without entries has no eight-bit text either, so the test ends
  // before DefaultUnicode, null in that case, is dereferenced. An empty text in the user's own
  // language is refused as well.
  HuxRequire(!text.EightBitText().empty() && !text.DefaultUnicode()->empty() && !(local && local->empty()),
             HuxResult::kBadDescription);
  return text;
}

}  // namespace

HuxString::HuxString(std::vector<HuxLocalizedEntry> entries, std::string_view ascii) : fEntries(std::move(entries)) {
  // The profile's own ASCII is used only if it is all printable; otherwise the eight-bit form is
  // made from the default Unicode text.
  if (!ascii.empty() && IsPrintable(ascii)) {
    fEightBit = ascii;
  } else if (const std::u16string* text = DefaultUnicode()) {
    fEightBit = TransliterateToASCII(*text);
  }
}

const std::u16string* HuxString::Find(uint32_t language, uint32_t country) const {
  const std::u16string* ofLanguage = nullptr;
  for (const HuxLocalizedEntry& entry : fEntries) {
    if (entry.fLanguage != language) continue;
    if (entry.fCountry == country) return &entry.fText;
    // The first entry of the language is remembered, but the search goes on for the exact country.
    // Asked for de-DE among de-AT and de-CH, it returns de-AT.
    if (!ofLanguage) ofLanguage = &entry.fText;
  }
  return ofLanguage;
}

const std::u16string* HuxString::DefaultUnicode() const {
  const std::u16string* english = Find(TwoCC("en"), TwoCC("US"));
  // Falls from US English to other English to the first entry, and is null only when there are no
  // entries.
  return english || fEntries.empty() ? english : &fEntries.front().fText;
}

HuxString HuxDecodeTextTag(std::span<const uint8_t> tag, uint32_t platform) {
  switch (HuxStream(tag, HuxResult::kBadProfile).Read<uint32_t>()) {
    case FourCC("mluc"): return DecodeMultiLocalized(tag);
    case FourCC("text"):
      RequireProfile(tag.size() > kTagHeaderSize);
      return FromPlatformText(UpToZero(AsText(tag).substr(kTagHeaderSize)), platform);
    default: return DecodeTextDescription(tag, platform);
  }
}

HuxString ReadDescription(const HuxProfile& profile) {
  constexpr uint32_t kPlain = FourCC("desc"), kTranslated = FourCC("dscm");
  const auto has = [&](uint32_t signature) {
    // An empty tag counts as missing, so the other one gets its chance.
    return profile.HasTag(signature) && profile.FindTag(signature)->fSize > 0;
  };
  RequireProfile(has(kPlain) || has(kTranslated));
  HuxString description = DecodeDescription(profile, has(kPlain) ? kPlain : kTranslated);
  // The translations are considered only when both tags have their proper types; a missing tag has
  // type 0 and ends here too.
  if (profile.TagType(kPlain) != FourCC("desc") || profile.TagType(kTranslated) != FourCC("mluc")) return description;

  // Programs that rename a profile often leave its translations behind.
  try {
    const HuxString translated = DecodeDescription(profile, kTranslated);
    // Equal default texts show that the translations belong to the current name. Neither pointer
    // is null, as DecodeDescription has checked both.
    if (*translated.DefaultUnicode() == *description.DefaultUnicode()) return translated;
  } catch (const HuxException&) {
    RethrowResourceFailure();
  }
  return description;
}
