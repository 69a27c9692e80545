/*
 * Gives the engine a metadata object that is made on first need, and turns the toolkit's
 * exceptions into the engine's own. Calls into the toolkit go through one of two guards: one
 * raises a failure to the caller, the other treats it as absence, and running out of memory is
 * raised by both. Readers work on a wrapper without an object and then report nothing, while
 * writers create the object through GetMeta(). The toolkit's one-time start-up must precede the
 * first object and the static helpers, so both paths call it. Text setters clean their text first,
 * but SetProperty() stores what it gets.
 */
#include "metadata/xmp/wrapper.h"

#include "foundation/core/errors.h"
#include "foundation/core/memory.h"
#include "foundation/host/host.h"
#include "foundation/text/ascii.h"
#include "foundation/text/local_string.h"
#include "foundation/text/unicode.h"
#include "metadata/xmp/client.h"

namespace {

/// The payload of a JPEG marker segment, less the signature that marks it as XMP.
constexpr uint32_t kMaxJPEGPacketBytes = 65504;

/// Runs toolkit operations whose failure is the caller's failure.
template <class Operation>
auto OrRaise(const Operation& operation) {
  // Exceptions of other types, such as those the engine itself throws inside the operation, pass
  // through unchanged.
  try {
    return operation();
  } catch (const XMP_Error& error) {
    ThrowProgramError(error.what());
  } catch (const std::bad_alloc&) {
    ThrowDngError(kErrorMemoryFull);
  }
}

/// Runs toolkit operations whose failure counts as absence: nothing, false or 0.
template <class Operation>
auto OrAbsent(const Operation& operation) {
  try {
    return operation();
  } catch (const XMP_Error&) {
    // The operand of decltype is not evaluated, so the operation does not run twice. The result is
    // the empty value of the lambda's return type, which therefore decides what absence looks
    // like.
    return decltype(operation())();
  } catch (const std::bad_alloc&) {
    ThrowDngError(kErrorMemoryFull);
  }
}

std::optional<dng_string> ValueOf(const std::optional<TXMPProperty>& property) {
  // A property that exists without text gives an empty string, so callers can tell it from a
  // missing one.
  if (!property) return std::nullopt;
  return dng_string(property->fValue);
}

bool IsEmptyText(const std::optional<TXMPProperty>& property) {
  // Arrays and structs may have no text of their own, so they are excluded before the text is
  // tested.
  return property && !(property->fOptions & OptCompositeMask) && property->fValue.empty();
}

// Rules out the surrogates 0xD800 to 0xDFFF and the two non-characters; 0xFFFD and 0x10000 pass.
bool XMLCanCarry(char32_t c) { return c < 0xD800 || (c > 0xDFFF && c != 0xFFFE && c != 0xFFFF); }

/// Text from cameras may hold lone surrogates, overlong forms and non-characters.
std::string WellFormed(std::string_view text) {
  if (IsASCII(text)) return std::string(text);
  std::string clean;
  // Only a first guess: U+FFFD takes three bytes, so replacing single bad bytes can make the text
  // longer than it was.
  clean.reserve(text.size());
  while (!text.empty()) {
    const std::optional<char32_t> c = TakeUTF8(text);
    // A sequence that cannot be decoded and a character that XML cannot carry end the same way, as
    // one replacement character, and the rest of the text is kept.
    AppendUTF8(clean, c && XMLCanCarry(*c) ? *c : kReplacementCharacter);
  }
  return clean;
}

std::string SerializePacket(TXMPMeta& meta, const dng_xmp_packet_options& options) {
  const auto serialize = [&](uint32_t flags, uint32_t padding) {
    return meta.SerializeToBuffer(
        {.fOptions = flags | (options.fCompact ? kSerializeCompact : 0), .fPadding = padding, .fIndent = " "});
  };
  // An exact size that the content does not fit is an expected failure, so it yields an empty
  // string and the callers below try another way. Those last attempts are not guarded here, so a
  // real error still surfaces.
  const auto exactly = [&](uint32_t size) { return OrAbsent([&] { return serialize(kSerializeExactSize, size); }); };

  // Without a wrapper there is no padding, so the target size and the JPEG limit are not looked
  // at.
  if (!options.fAsPacket) return serialize(kSerializeNoWrapper, 0);
  std::string packet = options.fTargetBytes != 0 ? exactly(options.fTargetBytes) : std::string();
  if (packet.empty()) packet = serialize(0, options.fPaddingBytes);
  // A target above the limit is the caller's explicit wish and is left alone. Otherwise 64000
  // bytes of packet with 4096 of padding make 68096, over 65504, and the padding is cut to fill
  // the segment exactly. Content that is too long by itself gets minimal padding and still exceeds
  // the limit.
  if (options.fForJPEG && options.fTargetBytes <= kMaxJPEGPacketBytes && packet.size() > kMaxJPEGPacketBytes) {
    packet = exactly(kMaxJPEGPacketBytes);
    // The least padding there is: 0 would ask for the default amount.
    if (packet.empty()) packet = serialize(0, 1);
  }
  return packet;
}

}  // namespace

dng_xmp_wrapper::dng_xmp_wrapper() = default;

dng_xmp_wrapper::dng_xmp_wrapper(const dng_xmp_wrapper& other) {
  // No start-up call is needed, because an existing object proves that it has happened. A wrapper
  // without an object is copied as such.
  if (other.fMeta) fMeta = OrRaise([&] { return std::make_unique<TXMPMeta>(*other.fMeta); });
}

// Defined here and not in the header, where TXMPMeta is incomplete and the unique_ptr could not
// delete it.
dng_xmp_wrapper::~dng_xmp_wrapper() = default;

// The local static makes concurrent first callers wait for one run. Arguments of later calls are
// ignored, so extra namespaces and the software name must arrive before anything makes an object
// or calls a static helper, which start the toolkit without them.
void dng_xmp_wrapper::Initialization(std::span<const dng_xmp_namespace> extraNamespaces, std::string_view software) {
  // If this throws, the next call tries again.
  [[maybe_unused]] static const bool started = OrRaise([&] {
    // The toolkit has to be running before it takes namespaces.
    TXMPMeta::Initialize();
    for (const auto& [uri, prefix] : kEngineNamespaces) TXMPMeta::RegisterNamespace(uri, prefix);
    for (const auto& [uri, prefix] : extraNamespaces) TXMPMeta::RegisterNamespace(uri, prefix);
    if (!software.empty()) SetApplicationName(software);
    return true;
  });
}

std::optional<dng_string> dng_xmp_wrapper::GetNamespacePrefix(std::string_view ns) {
  Initialization();
  // Only a toolkit error gives no value; an unregistered namespace gives an empty string.
  return OrAbsent([&] { return std::optional(dng_string(TXMPMeta::GetNamespacePrefix(ns).value_or(""))); });
}

std::string dng_xmp_wrapper::ComposeArrayItemPath(std::string_view ns, std::string_view array, int32_t index) {
  Initialization();
  return OrRaise([&] { return TXMPMeta::ComposeArrayItemPath(ns, array, index); });
}

std::string dng_xmp_wrapper::ComposeStructFieldPath(std::string_view ns, std::string_view structPath,
                                                    std::string_view fieldNS, std::string_view fieldName) {
  Initialization();
  return OrRaise([&] { return TXMPMeta::ComposeStructFieldPath(ns, structPath, fieldNS, fieldName); });
}

std::string dng_xmp_wrapper::NormalizeText(const dng_string& text) {
  dng_string normal = text;
  // Line ends are unified before control codes are stripped, so a lone CR turns into LF and is not
  // lost: "a\rb" is stored as "a\nb".
  normal.SetLineEndings('\n');
  normal.StripLowASCII();
  return WellFormed(normal);
}

// The reference holds until MakeMeta(), DropMeta() or ParseFromBuffer() replaces the object.
TXMPMeta& dng_xmp_wrapper::GetMeta() {
  if (!fMeta) MakeMeta();
  return *fMeta;
}

void dng_xmp_wrapper::MakeMeta() {
  // The old content goes first, so if start-up or construction throws, the wrapper is left empty.
  DropMeta();
  Initialization();
  fMeta = OrRaise([] { return std::make_unique<TXMPMeta>(); });
}

void dng_xmp_wrapper::DropMeta() { fMeta.reset(); }

void dng_xmp_wrapper::ParseFromBuffer(dng_host& host, std::span<const uint8_t> bytes) {
  MakeMeta();
  try {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // A toolkit error and a result of "nothing found" both arrive in the handler below as
    // dng_exception.
    RequireFormat(OrRaise([&] { return fMeta->ParseFromBuffer(text); }), "No XMP in the packet");
  } catch (const dng_exception& error) {
    // Comes before either throw, so a half-parsed object never remains.
    DropMeta();
    // Errors that the host regards as transient keep their code, since they say nothing about the
    // bytes. The others are reported as bad format, including the program error that OrRaise()
    // makes of a toolkit failure.
    if (host.IsTransientError(error.ErrorCode())) throw;
    ThrowBadFormat(error.what());
  }
}

std::unique_ptr<dng_memory_block> dng_xmp_wrapper::SerializeToBuffer(dng_memory_allocator& allocator,
                                                                     const dng_xmp_packet_options& options) const {
  // No metadata gives a null block, which callers have to check for.
  if (!fMeta) return nullptr;
  const std::string packet = OrRaise([&] { return SerializePacket(*fMeta, options); });
  return allocator.AllocateCopy({reinterpret_cast<const uint8_t*>(packet.data()), packet.size()});
}

dng_xmp_jpeg_packets dng_xmp_wrapper::PackageForJPEG() const {
  if (!fMeta) return {};
  return OrRaise([&] { return fMeta->PackageForJPEG(); });
}

void dng_xmp_wrapper::MergeFromJPEG(const dng_xmp_wrapper& extended) {
  // GetMeta() is reached only when there is something to merge, so an empty `extended` does not
  // create an object here.
  if (extended.fMeta) OrRaise([&] { GetMeta().MergeFromJPEG(*extended.fMeta); });
}

void dng_xmp_wrapper::MergeFrom(const dng_xmp_wrapper& source) {
  if (!source.fMeta) return;
  // Internal properties have to be included, or capture data and the like would be left behind.
  OrRaise([&] { source.fMeta->AppendProperties(GetMeta(), {.fIncludeInternal = true, .fReplace = true}); });
}

void dng_xmp_wrapper::DocOpsOpenXMP(std::string_view mimeType) {
  if (mimeType.empty()) return;
  // A failure here is swallowed, and the format is still set below.
  OrAbsent([&] { TXMPDocOps().OpenXMP(GetMeta(), mimeType, {}); });
  SetProperty(kNamespaceDC, "format", mimeType);
}

void dng_xmp_wrapper::DocOpsPrepareForSave(std::string_view oldMimeType, std::string_view newMimeType, bool newPath) {
  // Only whether the two paths differ is recorded.
  constexpr std::string_view kOldPath = "old path";
  constexpr std::string_view kWholeDocument[] = {"/"};
  OrAbsent([&] {
    // The calls build on each other: the document is opened under its old type and path, its parts
    // are marked, and the save then records them. With `newPath` false both paths are the same
    // text, so no move is seen.
    TXMPDocOps document;
    document.OpenXMP(GetMeta(), oldMimeType, kOldPath);
    document.MarkPartsChanged(kWholeDocument);
    document.RecordSave(newMimeType, newPath ? "new path" : kOldPath);
  });
  // Set outside the guard, so the format is right even if the history could not be written, and a
  // failure to set it does throw.
  SetProperty(kNamespaceDC, "format", newMimeType);
}

bool dng_xmp_wrapper::Exists(std::string_view ns, std::string_view path) const {
  return fMeta && OrAbsent([&] { return fMeta->DoesPropertyExist(ns, path); });
}

bool dng_xmp_wrapper::HasNameSpace(std::string_view ns) const {
  // Walking only the children of the root spares listing the properties.
  return fMeta && OrRaise([&] {
           TXMPIterator schemas(*fMeta, {}, {}, IterChildrenOnly);
           while (const auto schema = schemas.Next()) {
             // An empty namespace asks whether there is any schema at all, so the first one found
             // settles it.
             if (ns.empty() || schema->fSchema == ns) return true;
           }
           return false;
         });
}

std::optional<dng_string> dng_xmp_wrapper::GetProperty(std::string_view ns, std::string_view path) const {
  if (!fMeta) return std::nullopt;
  return OrAbsent([&] { return ValueOf(fMeta->GetProperty(ns, path)); });
}

std::optional<dng_string> dng_xmp_wrapper::GetLocalizedText(std::string_view ns, std::string_view path) const {
  if (!fMeta) return std::nullopt;
  auto text =
      OrAbsent([&] { return ValueOf(fMeta->GetLocalizedText(ns, path, kXMP_DefaultLanguage, kXMP_DefaultLanguage)); });
  if (text) return text;
  // An empty simple property or an empty array counts as an empty text, so that callers can tell
  // "cleared" from "never set".
  if (IsEmptyString(ns, path) || IsEmptyArray(ns, path)) return dng_string();
  return std::nullopt;
}

bool dng_xmp_wrapper::GetLocalString(std::string_view ns, std::string_view path, dng_local_string& text) const {
  const auto defaultText = GetLocalizedText(ns, path);
  if (!defaultText) return false;
  text.SetDefaultText(*defaultText);
  // Items count from 1, and the first is taken as the default text read above. With x-default, fr
  // and de, items 2 and 3 become translations. A property that is no array counts 0 items, and the
  // loop does not run.
  for (int32_t index = 2, count = CountArrayItems(ns, path); index <= count; ++index) {
    const std::string item = ComposeArrayItemPath(ns, path, index);
    const auto language = OrAbsent([&] { return ValueOf(fMeta->GetQualifier(ns, item, kNamespaceXML, "lang")); });
    // A translation needs a language to be filed under, and a further default would compete with
    // the text already set.
    if (!language || language->IsEmpty() || language->Matches(kXMP_DefaultLanguage)) continue;
    if (const auto translation = GetProperty(ns, item)) text.AddTranslation(*language, *translation);
  }
  return true;
}

dng_string_list dng_xmp_wrapper::GetStringList(std::string_view ns, std::string_view path) const {
  dng_string_list list;
  const int32_t count = CountArrayItems(ns, path);
  list.Reserve(count);
  // Without an object the count is 0, so `fMeta` is not touched. An error midway ends the loop but
  // keeps the items read so far.
  OrAbsent([&] {
    for (int32_t index = 1; index <= count; ++index) {
      if (const auto item = fMeta->GetArrayItem(ns, path, index)) list.Append(item->fValue);
    }
  });
  return list;
}

std::optional<dng_string> dng_xmp_wrapper::GetStructField(std::string_view ns, std::string_view structPath,
                                                          std::string_view fieldNS, std::string_view fieldName) const {
  if (!fMeta) return std::nullopt;
  return OrAbsent([&] { return ValueOf(fMeta->GetStructField(ns, structPath, fieldNS, fieldName)); });
}

int32_t dng_xmp_wrapper::CountArrayItems(std::string_view ns, std::string_view path) const {
  return fMeta ? OrAbsent([&] { return fMeta->CountArrayItems(ns, path); }) : 0;
}

bool dng_xmp_wrapper::IsEmptyString(std::string_view ns, std::string_view path) const {
  return fMeta && OrAbsent([&] { return IsEmptyText(fMeta->GetProperty(ns, path)); });
}

bool dng_xmp_wrapper::IsEmptyArray(std::string_view ns, std::string_view path) const {
  return fMeta && OrAbsent([&] {
           const auto array = fMeta->GetProperty(ns, path);
           if (!array || !(array->fOptions & OptArray)) return false;
           const int32_t count = fMeta->CountArrayItems(ns, path);
           // One item that is an empty text counts as nothing; one empty struct does not, nor do
           // two empty texts.
           return count == 0 || (count == 1 && IsEmptyText(fMeta->GetArrayItem(ns, path, 1)));
         });
}

bool dng_xmp_wrapper::IteratePaths(const dng_xmp_path_visitor& visitor, std::string_view ns,
                                   std::string_view path) const {
  // Without an object there is nothing to visit, and true is right because the visitor did not
  // stop the walk.
  return !fMeta || OrRaise([&] {
    TXMPIterator nodes(*fMeta, ns, path);
    while (const auto node = nodes.Next()) {
      if (!visitor(node->fSchema, node->fPath)) return false;
    }
    return true;
  });
}

void dng_xmp_wrapper::SetProperty(std::string_view ns, std::string_view path, std::string_view text) {
  OrRaise([&] {
    try {
      GetMeta().SetProperty(ns, path, text);
    } catch (const XMP_Error&) {
      // The first attempt can fail because the path holds an array or struct. Deleting that makes
      // room for a simple value; if the path itself is wrong, the second attempt fails too and
      // OrRaise() reports it.
      DeleteProperty(ns, path);
      GetMeta().SetProperty(ns, path, text);
    }
  });
}

void dng_xmp_wrapper::SetString(std::string_view ns, std::string_view path, const dng_string& text) {
  SetProperty(ns, path, NormalizeText(text));
}

void dng_xmp_wrapper::SetLocalizedText(std::string_view ns, std::string_view path, const dng_string& text) {
  // Removes the translations as well, so the new text is the only item afterwards.
  // SetLocalString() relies on this for its numbering.
  DeleteProperty(ns, path);
  OrRaise(
      [&] { GetMeta().SetLocalizedText(ns, path, kXMP_DefaultLanguage, kXMP_DefaultLanguage, NormalizeText(text)); });
}

void dng_xmp_wrapper::SetLocalString(std::string_view ns, std::string_view path, const dng_local_string& text) {
  SetLocalizedText(ns, path, text.DefaultText());
  int32_t index = 1;
  for (const auto& translation : text.Translations()) {
    // The default text is item 1, so translations start at 2, and each index is one past the last
    // item, which adds a new one.
    const std::string item = ComposeArrayItemPath(ns, path, ++index);
    OrRaise([&] {
      fMeta->SetProperty(ns, item, WellFormed(translation.text));
      // The item must exist before it can take a qualifier, so the text is set first.
      fMeta->SetQualifier(ns, item, kNamespaceXML, "lang", translation.language.View());
    });
  }
}

void dng_xmp_wrapper::AppendArrayItem(std::string_view ns, std::string_view array, std::optional<std::string_view> text,
                                      dng_xmp_array form) {
  const XMP_Options arrayForm = form == dng_xmp_array::kBag ? OptArray : OptSequence;
  // An empty text is still a text and makes an empty simple item; only a missing one makes a
  // struct.
  OrRaise([&] { GetMeta().AppendArrayItem(ns, array, arrayForm, text, text ? 0 : OptStruct); });
}

void dng_xmp_wrapper::SetStringList(std::string_view ns, std::string_view path, const dng_string_list& list,
                                    dng_xmp_array form) {
  // Clears old items that would otherwise stay in front of the new ones. As the array is then made
  // anew, `form` takes effect.
  DeleteProperty(ns, path);
  for (const dng_string& item : list) AppendArrayItem(ns, path, NormalizeText(item), form);
}

void dng_xmp_wrapper::SetStructField(std::string_view ns, std::string_view structPath, std::string_view fieldNS,
                                     std::string_view fieldName, std::string_view text) {
  // The text goes in as given, so callers with raw text should pass it through NormalizeText()
  // first.
  OrRaise([&] { GetMeta().SetStructField(ns, structPath, fieldNS, fieldName, text); });
}

void dng_xmp_wrapper::DeleteProperty(std::string_view ns, std::string_view path) {
  // Does not create an object, and a failure counts as nothing to delete, so setters can call this
  // without checking first.
  if (fMeta) OrAbsent([&] { fMeta->DeleteProperty(ns, path); });
}

void dng_xmp_wrapper::RemoveProperties(std::string_view ns) {
  // The empty path selects the whole schema. Without the flag, internal properties would survive
  // the removal.
  if (fMeta) OrAbsent([&] { fMeta->RemoveProperties(ns, {}, {.fIncludeInternal = true}); });
}

void dng_xmp_wrapper::CheckStringList(std::string_view ns, std::string_view path) {
  if (!fMeta) return;
  const auto property = OrAbsent([&] { return fMeta->GetProperty(ns, path); });
  // A missing property is left missing. An array of any kind stays, whatever its items are.
  if (property && !(property->fOptions & OptArray)) DeleteProperty(ns, path);
}
