#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "foundation/core/fingerprint.h"
#include "foundation/core/rational.h"
#include "foundation/text/string.h"
#include "metadata/xmp/namespaces.h"
#include "metadata/xmp/wrapper.h"

class dng_exif;
class dng_iptc;
class dng_metadata;
class dng_negative;
class dng_orientation;

/// How a property is reconciled with its source, the same value in an EXIF or IPTC record. Without any of these
/// an absent source is filled from the XMP, and a present one is written to it.
using dng_sync_options = uint32_t;
inline constexpr dng_sync_options kSyncSourceOnly = 1;  ///< The XMP is made to match, and never read.
inline constexpr dng_sync_options kSyncXMPWins = 2;
inline constexpr dng_sync_options kSyncSourceWins = 4;
inline constexpr dng_sync_options kSyncDropXMP = 8;  ///< Afterwards the value lives on in the source alone.

struct dng_sync_exif_options {
  const dng_exif* fOriginalExif = nullptr;  ///< The record as first read; tells deletions from gaps when updating.
  bool fUpdateFromXMP = false;              ///< The XMP was edited: take its texts, but restore the capture data.
  bool fRemoveFromXMP = false;              ///< Leave out of the XMP what EXIF tags can carry.
};

struct dng_xmp_real_format {
  uint32_t fPlaces = 6;
  bool fTrim = true;   ///< Drops trailing zeros, and then a bare point.
  bool fPlus = false;  ///< A plus sign before positive values.
};

/// The XMP metadata of one picture. A property is named by a namespace URI (see namespaces.h) and a path such as
/// "Rating", "subject[2]" or "Flash/exif:Fired". Readers give nothing for a missing property and for a text that is
/// not of the type asked for; writers throw dng_exception.
class dng_xmp {
 public:
  explicit dng_xmp(dng_memory_allocator& allocator) : fAllocator(allocator) {}
  dng_xmp(const dng_xmp&) = default;
  virtual ~dng_xmp() = default;
  virtual std::unique_ptr<dng_xmp> Clone() const;

  // Whole packets.

  bool HasMeta() const { return fWrapper.HasMeta(); }
  TXMPMeta& GetMeta() { return fWrapper.GetMeta(); }
  void Parse(dng_host& host, std::span<const uint8_t> bytes) { fWrapper.ParseFromBuffer(host, bytes); }
  /// Null when nothing was ever parsed or set.
  std::unique_ptr<dng_memory_block> Serialize(const dng_xmp_packet_options& options = {}) const;
  dng_xmp_jpeg_packets PackageForJPEG() const { return fWrapper.PackageForJPEG(); }
  void MergeFromJPEG(const dng_xmp& extended) { fWrapper.MergeFromJPEG(extended.fWrapper); }
  /// Copies every property of `source`, replacing the values that exist here.
  void MergeFrom(const dng_xmp& source) { fWrapper.MergeFrom(source.fWrapper); }
  void DocOpsOpenXMP(std::string_view mimeType) { fWrapper.DocOpsOpenXMP(mimeType); }
  void DocOpsPrepareForSave(std::string_view oldMimeType, std::string_view newMimeType, bool newPath) {
    fWrapper.DocOpsPrepareForSave(oldMimeType, newMimeType, newPath);
  }

  // Structure.

  bool Exists(std::string_view ns, std::string_view path) const { return fWrapper.Exists(ns, path); }
  bool HasNameSpace(std::string_view ns) const { return fWrapper.HasNameSpace(ns); }
  int32_t CountArrayItems(std::string_view ns, std::string_view path) const {
    return fWrapper.CountArrayItems(ns, path);
  }
  bool IteratePaths(const dng_xmp_path_visitor& visitor, std::string_view ns = {}, std::string_view path = {}) const {
    return fWrapper.IteratePaths(visitor, ns, path);
  }
  /// Items count from 1.
  static std::string ComposeArrayItemPath(std::string_view ns, std::string_view array, int32_t index) {
    return dng_xmp_wrapper::ComposeArrayItemPath(ns, array, index);
  }
  static std::string ComposeStructFieldPath(std::string_view ns, std::string_view structPath, std::string_view fieldNS,
                                            std::string_view fieldName) {
    return dng_xmp_wrapper::ComposeStructFieldPath(ns, structPath, fieldNS, fieldName);
  }

  // Reading.

  std::optional<dng_string> GetString(std::string_view ns, std::string_view path) const {
    return fWrapper.GetProperty(ns, path);
  }
  std::optional<dng_string> GetAltLangDefault(std::string_view ns, std::string_view path) const {
    return fWrapper.GetLocalizedText(ns, path);
  }
  bool GetLocalizedString(std::string_view ns, std::string_view path, dng_local_string& text) const {
    return fWrapper.GetLocalString(ns, path, text);
  }
  /// Empty when the property is absent or not an array.
  dng_string_list GetStringList(std::string_view ns, std::string_view path) const {
    return fWrapper.GetStringList(ns, path);
  }
  std::optional<dng_string> GetStructField(std::string_view ns, std::string_view structPath, std::string_view fieldNS,
                                           std::string_view fieldName) const {
    return fWrapper.GetStructField(ns, structPath, fieldNS, fieldName);
  }
  std::optional<bool> GetBoolean(std::string_view ns, std::string_view path) const;
  std::optional<int32_t> Get_int32(std::string_view ns, std::string_view path) const;
  std::optional<uint32_t> Get_uint32(std::string_view ns, std::string_view path) const;
  std::optional<double> GetReal64(std::string_view ns, std::string_view path) const;
  std::optional<dng_urational> Get_urational(std::string_view ns, std::string_view path) const;
  std::optional<dng_srational> Get_srational(std::string_view ns, std::string_view path) const;
  /// Never a null fingerprint.
  std::optional<dng_fingerprint> GetFingerprint(std::string_view ns, std::string_view path) const;
  /// Whether the property holds a date without a time.
  bool IsDateOnlyValue(std::string_view ns, std::string_view path) const;

  // Writing. A dng_string is cleaned of control codes on its way in; a string_view is stored as it is.

  void Set(std::string_view ns, std::string_view path, std::string_view text) { fWrapper.SetProperty(ns, path, text); }
  void SetString(std::string_view ns, std::string_view path, const dng_string& text) {
    fWrapper.SetString(ns, path, text);
  }
  void SetAltLangDefault(std::string_view ns, std::string_view path, const dng_string& text) {
    fWrapper.SetLocalizedText(ns, path, text);
  }
  void SetLocalizedString(std::string_view ns, std::string_view path, const dng_local_string& text) {
    fWrapper.SetLocalString(ns, path, text);
  }
  void SetStringList(std::string_view ns, std::string_view path, const dng_string_list& list,
                     dng_xmp_array form = dng_xmp_array::kSequence) {
    fWrapper.SetStringList(ns, path, list, form);
  }
  /// Without a text the new item is an empty struct.
  void AppendArrayItem(std::string_view ns, std::string_view array, std::optional<std::string_view> text,
                       dng_xmp_array form = dng_xmp_array::kSequence) {
    fWrapper.AppendArrayItem(ns, array, text, form);
  }
  void SetStructField(std::string_view ns, std::string_view structPath, std::string_view fieldNS,
                      std::string_view fieldName, const dng_string& text) {
    SetStructFieldText(ns, structPath, fieldNS, fieldName, dng_xmp_wrapper::NormalizeText(text));
  }
  void SetStructFieldText(std::string_view ns, std::string_view structPath, std::string_view fieldNS,
                          std::string_view fieldName, std::string_view text) {
    fWrapper.SetStructField(ns, structPath, fieldNS, fieldName, text);
  }
  void SetBoolean(std::string_view ns, std::string_view path, bool value);
  void Set_int32(std::string_view ns, std::string_view path, int32_t value, bool usePlus = false);
  void Set_uint32(std::string_view ns, std::string_view path, uint32_t value);
  void Set_real64(std::string_view ns, std::string_view path, double value, const dng_xmp_real_format& format = {});
  void Set_urational(std::string_view ns, std::string_view path, const dng_urational& value);
  void Set_srational(std::string_view ns, std::string_view path, const dng_srational& value);
  /// `version` holds four bytes, the most significant first: 0x01040000 is written 1.4.
  void SetVersion(std::string_view ns, std::string_view path, uint32_t version);
  /// A null fingerprint deletes the property, unless `allowNull` is set.
  void SetFingerprint(std::string_view ns, std::string_view path, const dng_fingerprint& value, bool allowNull = false);
  void SetOrientation(const dng_orientation& orientation);
  void SetIPTCDigest(const dng_fingerprint& digest);

  static dng_string EncodeFingerprint(const dng_fingerprint& value, bool allowNull = false);
  /// Null unless the text has 32 characters; decoding ends at the first that is not a hexadecimal digit.
  static dng_fingerprint DecodeFingerprint(std::string_view text);

  // Removing.

  void Remove(std::string_view ns, std::string_view path) { fWrapper.DeleteProperty(ns, path); }
  void RemoveProperties(std::string_view ns) { fWrapper.RemoveProperties(ns); }
  void RemoveIPTCDigest();
  void RemoveOrientation();
  /// Size, sample format, resolution and colour mode: what a new rendering makes untrue.
  void RemoveImageStructure();
  /// Deletes the empty texts and empty arrays of a namespace.
  bool PruneEmptyValues(std::string_view ns);

  // Keeping single values in step. Where there is a result, it tells that the source was read from the XMP.

  bool SyncString(std::string_view ns, std::string_view path, dng_string& source, dng_sync_options options = 0);
  bool SyncAltLangDefault(std::string_view ns, std::string_view path, dng_string& source, dng_sync_options options = 0);
  void Sync_uint32(std::string_view ns, std::string_view path, uint32_t& source, bool sourceIsAbsent,
                   dng_sync_options options = 0);
  void Sync_urational(std::string_view ns, std::string_view path, dng_urational& source, dng_sync_options options = 0);
  void Sync_srational(std::string_view ns, std::string_view path, dng_srational& source, dng_sync_options options = 0);
  void SyncStringList(std::string_view ns, std::string_view path, dng_string_list& source, dng_xmp_array form,
                      dng_sync_options options = 0);
  /// The first `count` entries of `source` are in use; the rest come back as 0.
  void Sync_uint32_array(std::string_view ns, std::string_view path, std::span<uint32_t> source, uint32_t& count,
                         dng_sync_options options = 0);

  /// Deletes the property unless it is an array.
  void CheckStringList(std::string_view ns, std::string_view path) { fWrapper.CheckStringList(ns, path); }

  // Keeping whole records in step.

  void SyncIPTC(dng_iptc& iptc, dng_sync_options options);
  /// Deletes the creator, keywords and supplemental categories where they are not lists.
  void CheckIPTCLists();
  // With the rest of a picture's metadata: negative/metadata_sync.h.

  virtual void SyncExif(dng_exif& exif, const dng_sync_exif_options& options = {});
  virtual void SyncApproxFocusDistance(dng_exif& exif, dng_sync_options options);
  virtual void SyncLensName(dng_exif& exif);
  /// Names a nameless lens by its focal lengths and apertures.
  virtual void GenerateDefaultLensName(dng_exif& exif);
  void SyncExifDates(dng_exif& exif, bool removeFromXMP);
  /// `flash` is laid out as the EXIF tag, all ones when unknown; `mask` tells which of its bits are known.
  void SyncFlash(uint32_t& flash, uint32_t& mask, dng_sync_options options);

  /// Between EXIF's reference letter with degrees, minutes and seconds, and XMP's "48,51.41N".
  static void ReadGPSCoordinate(const dng_string& text, dng_string& reference, std::span<dng_urational, 3> coordinate);
  static dng_string WriteGPSCoordinate(const dng_string& reference, std::span<const dng_urational, 3> coordinate);
  static dng_string WriteGPSDateTime(const dng_string& dateStamp, std::span<const dng_urational, 3> timeStamp);

 private:
  dng_memory_allocator& fAllocator;
  dng_xmp_wrapper fWrapper;
};
