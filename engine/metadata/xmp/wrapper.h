#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "foundation/text/string.h"
#include "metadata/xmp/namespaces.h"
#include "metadata/xmp/packet/jpeg_packets.h"

class TXMPMeta;
class dng_host;
class dng_local_string;
class dng_memory_allocator;
class dng_memory_block;

enum class dng_xmp_array { kSequence, kBag };

struct dng_xmp_packet_options {
  bool fAsPacket = false;     ///< With the xpacket header, padding and trailer.
  uint32_t fTargetBytes = 0;  ///< When not 0, the exact size of the packet, if the content fits.
  uint32_t fPaddingBytes = 4096;
  bool fForJPEG = false;  ///< Gives up padding to stay within one marker segment.
  bool fCompact = true;   ///< Simple properties as attributes.
};

using dng_xmp_jpeg_packets = XMP_JPEGPackets;

/// Receives a namespace URI and a property path (empty for the namespace itself); false ends the walk.
using dng_xmp_path_visitor = std::function<bool(std::string_view ns, std::string_view path)>;

/// The engine's door to the XMP toolkit. Readers report any failure as absence; writers throw dng_exception.
/// One thread at a time may change an object.
class dng_xmp_wrapper {
 public:
  dng_xmp_wrapper();
  dng_xmp_wrapper(const dng_xmp_wrapper& other);
  dng_xmp_wrapper& operator=(const dng_xmp_wrapper&) = delete;
  ~dng_xmp_wrapper();

  /// Only the first call in a process has an effect; first use of any wrapper makes it if start-up has not.
  /// `software` is recorded as the agent of history events.
  static void Initialization(std::span<const dng_xmp_namespace> extraNamespaces = {}, std::string_view software = {});

  /// The prefix with its colon; empty for a namespace that is not registered.
  static std::optional<dng_string> GetNamespacePrefix(std::string_view ns);
  static std::string ComposeArrayItemPath(std::string_view ns, std::string_view array, int32_t index);
  static std::string ComposeStructFieldPath(std::string_view ns, std::string_view structPath, std::string_view fieldNS,
                                            std::string_view fieldName);
  /// Text as it is stored: LF for every line end, no other control codes, U+FFFD for what XML cannot carry.
  static std::string NormalizeText(const dng_string& text);

  bool HasMeta() const { return fMeta != nullptr; }
  /// Made on demand. Its own operations throw XMP_Error.
  TXMPMeta& GetMeta();
  void MakeMeta();
  void DropMeta();

  /// Replaces the whole content. Bytes that hold no XMP throw the bad-format error and leave the wrapper empty.
  void ParseFromBuffer(dng_host& host, std::span<const uint8_t> bytes);
  std::unique_ptr<dng_memory_block> SerializeToBuffer(dng_memory_allocator& allocator,
                                                      const dng_xmp_packet_options& options) const;
  /// All empty when there is no metadata object.
  dng_xmp_jpeg_packets PackageForJPEG() const;
  void MergeFromJPEG(const dng_xmp_wrapper& extended);
  /// Copies every property of `source`, replacing the values that exist here.
  void MergeFrom(const dng_xmp_wrapper& source);

  void DocOpsOpenXMP(std::string_view mimeType);
  void DocOpsPrepareForSave(std::string_view oldMimeType, std::string_view newMimeType, bool newPath);

  bool Exists(std::string_view ns, std::string_view path) const;
  bool HasNameSpace(std::string_view ns) const;
  std::optional<dng_string> GetProperty(std::string_view ns, std::string_view path) const;
  /// The x-default text of a language alternative.
  std::optional<dng_string> GetLocalizedText(std::string_view ns, std::string_view path) const;
  /// Sets the default text of `text` and adds the translations to those it has.
  bool GetLocalString(std::string_view ns, std::string_view path, dng_local_string& text) const;
  /// Empty when the property is absent or not an array.
  dng_string_list GetStringList(std::string_view ns, std::string_view path) const;
  std::optional<dng_string> GetStructField(std::string_view ns, std::string_view structPath, std::string_view fieldNS,
                                           std::string_view fieldName) const;
  int32_t CountArrayItems(std::string_view ns, std::string_view path) const;
  bool IsEmptyString(std::string_view ns, std::string_view path) const;
  /// True also for an array whose only item is an empty text.
  bool IsEmptyArray(std::string_view ns, std::string_view path) const;
  /// An empty `ns` walks every namespace. The visitor may delete properties. False when the visitor ended the walk.
  bool IteratePaths(const dng_xmp_path_visitor& visitor, std::string_view ns, std::string_view path) const;

  /// Stores the text as it is, in place of whatever the path held.
  void SetProperty(std::string_view ns, std::string_view path, std::string_view text);
  void SetString(std::string_view ns, std::string_view path, const dng_string& text);
  void SetLocalizedText(std::string_view ns, std::string_view path, const dng_string& text);
  void SetLocalString(std::string_view ns, std::string_view path, const dng_local_string& text);
  /// Without a text the new item is an empty struct. `form` applies only when the array has to be made.
  void AppendArrayItem(std::string_view ns, std::string_view array, std::optional<std::string_view> text,
                       dng_xmp_array form);
  /// An empty list deletes the property.
  void SetStringList(std::string_view ns, std::string_view path, const dng_string_list& list, dng_xmp_array form);
  void SetStructField(std::string_view ns, std::string_view structPath, std::string_view fieldNS,
                      std::string_view fieldName, std::string_view text);

  void DeleteProperty(std::string_view ns, std::string_view path);
  void RemoveProperties(std::string_view ns);
  /// Deletes the property unless it is an array.
  void CheckStringList(std::string_view ns, std::string_view path);

 private:
  std::unique_ptr<TXMPMeta> fMeta;
};
