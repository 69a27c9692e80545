/*
 * Decides, for one property at a time, whether the XMP or the caller's value prevails, and then
 * updates the other side. The typed methods differ in how they tell that the source is present and
 * in which getter and setter they pass; SyncValue applies the options for them. Lists add a check
 * of the stored property beforehand, and integer arrays are converted to lists of text and back.
 */
#include <algorithm>
#include <utility>

#include "foundation/text/numbers.h"
#include "metadata/xmp/xmp.h"

namespace {

/// The rule that all kinds of value share. `read` gives an optional value; `write` stores the source.
/// Returns whether the source was read from the XMP.
template <class Value, class Read, class Write>
bool SyncValue(dng_xmp& xmp, std::string_view ns, std::string_view path, Value& source, bool isPresent,
               dng_sync_options options, Read read, Write write) {
  // With kSyncSourceOnly the source decides even when absent, and the property is then removed
  // below. A present source with no flags set is not compared with the XMP but simply written over
  // it.
  const bool sourceDecides = (options & kSyncSourceOnly) || (isPresent && (options & kSyncSourceWins));
  bool wasRead = false;
  // Reading comes before removal, so with kSyncDropXMP a value can still be taken from the XMP
  // before the property goes.
  if (!sourceDecides && (!isPresent || (options & kSyncXMPWins))) {
    if (auto value = std::invoke(read, xmp, ns, path)) {
      source = std::move(*value);
      wasRead = true;
    }
  }
  if ((options & kSyncDropXMP) || (sourceDecides && !isPresent)) {
    // `isPresent` describes the source before the read. A value just read is therefore not written
    // back, while a source that was to yield to the XMP is written if the XMP had nothing.
    xmp.Remove(ns, path);
  } else if (isPresent && !wasRead) {
    std::invoke(write, xmp, ns, path, source);
  }
  return wasRead;
}

}  // namespace

bool dng_xmp::SyncString(std::string_view ns, std::string_view path, dng_string& source, dng_sync_options options) {
  return SyncValue(*this, ns, path, source, source.NotEmpty(), options, &dng_xmp::GetString, &dng_xmp::SetString);
}

bool dng_xmp::SyncAltLangDefault(std::string_view ns, std::string_view path, dng_string& source,
                                 dng_sync_options options) {
  // The drop flag is masked out, so the property survives it; kSyncSourceOnly with an empty source
  // still removes it.
  return SyncValue(*this, ns, path, source, source.NotEmpty(), options & ~kSyncDropXMP, &dng_xmp::GetAltLangDefault,
                   &dng_xmp::SetAltLangDefault);
}

void dng_xmp::Sync_uint32(std::string_view ns, std::string_view path, uint32_t& source, bool sourceIsAbsent,
                          dng_sync_options options) {
  SyncValue(*this, ns, path, source, !sourceIsAbsent, options, &dng_xmp::Get_uint32, &dng_xmp::Set_uint32);
}

void dng_xmp::Sync_urational(std::string_view ns, std::string_view path, dng_urational& source,
                             dng_sync_options options) {
  SyncValue(*this, ns, path, source, source.IsValid(), options, &dng_xmp::Get_urational, &dng_xmp::Set_urational);
}

void dng_xmp::Sync_srational(std::string_view ns, std::string_view path, dng_srational& source,
                             dng_sync_options options) {
  SyncValue(*this, ns, path, source, source.IsValid(), options, &dng_xmp::Get_srational, &dng_xmp::Set_srational);
}

void dng_xmp::SyncStringList(std::string_view ns, std::string_view path, dng_string_list& source, dng_xmp_array form,
                             dng_sync_options options) {
  const auto read = [&](auto&&...) {
    dng_string_list list = GetStringList(ns, path);
    // An empty list counts as no value, so it cannot replace a source that has items.
    return list.IsEmpty() ? std::nullopt : std::optional(std::move(list));
  };
  const auto write = [&](auto&&...) { SetStringList(ns, path, source, form); };
  CheckStringList(ns, path);
  SyncValue(*this, ns, path, source, !source.IsEmpty(), options & ~kSyncDropXMP, read, write);
}

void dng_xmp::Sync_uint32_array(std::string_view ns, std::string_view path, std::span<uint32_t> source, uint32_t& count,
                                dng_sync_options options) {
  dng_string_list list;
  for (const uint32_t value : source.first(std::min<size_t>(count, source.size()))) list.Append(FormatInteger(value));
  SyncStringList(ns, path, list, dng_xmp_array::kSequence, options);

  // The array is rebuilt from the list even if nothing was read. Items without a number are
  // skipped and those beyond the span are dropped: with room for 3, the items "100", "x", "200",
  // "400", "800" give 100, 200, 400 and a count of 3.
  std::ranges::fill(source, 0);
  count = 0;
  for (const dng_string& item : list) {
    const auto value = LeadingNumber<uint32_t>(item);
    if (value && count < source.size()) source[count++] = *value;
  }
}
