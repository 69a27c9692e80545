#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "metadata/xmp/model/access_lock.h"
#include "metadata/xmp/model/error.h"
#include "metadata/xmp/model/node.h"

class XMP_PacketReader;

// Options for parsing.
inline constexpr uint32_t kParseNeedWrapper = 0x1;    ///< Accept rdf:RDF only inside x:xmpmeta.
inline constexpr uint32_t kParseMoreToCome = 0x2;     ///< Further buffers of the same packet follow.
inline constexpr uint32_t kParseStrictAliases = 0x4;  ///< An alias must equal its actual property if both are there.

// Options for serialising. The encoding is UTF-8 unless another is chosen.
inline constexpr uint32_t kSerializeLittleEndian = 0x1;
inline constexpr uint32_t kSerializeUTF16 = 0x2;
inline constexpr uint32_t kSerializeUTF32 = 0x4;
inline constexpr uint32_t kSerializeNoWrapper = 0x10;  ///< No xpacket header, padding or trailer.
inline constexpr uint32_t kSerializeReadOnly = 0x20;
inline constexpr uint32_t kSerializeCompact = 0x40;            ///< Simple properties as attributes.
inline constexpr uint32_t kSerializeNestedDescription = 0x80;  ///< rdf:Description in place of rdf:parseType.
inline constexpr uint32_t kSerializeThumbnailRoom = 0x100;
inline constexpr uint32_t kSerializeExactSize = 0x200;  ///< The padding is the size of the whole packet.
inline constexpr uint32_t kSerializeNoFormatting = 0x800;
inline constexpr uint32_t kSerializeNoMetaElement = 0x1000;
inline constexpr uint32_t kSerializeRDFHash = 0x2000;

struct XMP_SerializeFormat {
  uint32_t fOptions = 0;
  uint32_t fPadding = 0;      ///< In bytes; 0 means 2048 characters.
  std::string_view fNewline;  ///< Empty means a line feed.
  std::string_view fIndent;   ///< Empty means one space in the compact form, else three.
  uint32_t fBaseIndent = 0;
};

/// Texts refer to the tree and last until it is changed.
struct XMP_Property {
  std::string_view fValue;
  XMP_Options fOptions = 0;
};

struct XMP_LocalizedText {
  std::string_view fLanguage;
  std::string_view fValue;
  XMP_Options fOptions = 0;
};

/// One XMP packet as a tree of properties. Failures throw XMP_Error; a property that is absent is not a failure.
/// Nothing here locks: whoever shares an object holds its Lock(), as TXMPMeta does.
class XMPMeta {
 public:
  XMPMeta();
  ~XMPMeta();

  /// Builds the registries of namespaces and aliases now, rather than at their first use.
  static void Initialize();

  XMP_AccessLock& Lock() const { return fLock; }
  XMP_Node& Tree() { return fTree; }
  const XMP_Node& Tree() const { return fTree; }

  std::optional<XMP_Property> GetProperty(std::string_view schema, std::string_view path) const;
  std::optional<XMP_Property> GetArrayItem(std::string_view schema, std::string_view array, int32_t index) const;
  std::optional<XMP_Property> GetStructField(std::string_view schema, std::string_view structPath,
                                             std::string_view fieldSchema, std::string_view fieldName) const;
  std::optional<XMP_Property> GetQualifier(std::string_view schema, std::string_view path,
                                           std::string_view qualifierSchema, std::string_view qualifierName) const;
  bool DoesPropertyExist(std::string_view schema, std::string_view path) const;
  int32_t CountArrayItems(std::string_view schema, std::string_view array) const;
  XMP_Node* FindNode(std::string_view schema, std::string_view path) const;

  void SetProperty(std::string_view schema, std::string_view path, XMP_Value value, XMP_Options options = 0);
  /// Replaces the item, or with OptItemBefore or OptItemAfter inserts one; one past the last appends.
  void SetArrayItem(std::string_view schema, std::string_view array, int32_t index, XMP_Value value,
                    XMP_Options options = 0);
  /// `arrayForm` applies only when the array has to be made.
  void AppendArrayItem(std::string_view schema, std::string_view array, XMP_Options arrayForm, XMP_Value value,
                       XMP_Options options = 0);
  void SetStructField(std::string_view schema, std::string_view structPath, std::string_view fieldSchema,
                      std::string_view fieldName, XMP_Value value, XMP_Options options = 0);
  void SetQualifier(std::string_view schema, std::string_view path, std::string_view qualifierSchema,
                    std::string_view qualifierName, XMP_Value value, XMP_Options options = 0);

  void DeleteProperty(std::string_view schema, std::string_view path);
  void DeleteArrayItem(std::string_view schema, std::string_view array, int32_t index);
  void DeleteStructField(std::string_view schema, std::string_view structPath, std::string_view fieldSchema,
                         std::string_view fieldName);
  void DeleteQualifier(std::string_view schema, std::string_view path, std::string_view qualifierSchema,
                       std::string_view qualifierName);

  /// The text in the specific language ("en-GB"), else in the generic one ("en"), else the default, else the first.
  std::optional<XMP_LocalizedText> GetLocalizedText(std::string_view schema, std::string_view array,
                                                    std::string_view generic, std::string_view specific) const;
  /// A default text that equals the text it replaces changes with it.
  void SetLocalizedText(std::string_view schema, std::string_view array, std::string_view generic,
                        std::string_view specific, std::string_view value);
  void DeleteLocalizedText(std::string_view schema, std::string_view array, std::string_view generic,
                           std::string_view specific);

  /// The packet's rdf:about.
  const std::string& GetObjectName() const { return fTree.fName; }
  void SetObjectName(std::string_view name);

  /// Puts everything whose order has no meaning into a canonical order.
  void Sort();
  void Erase();
  void Clone(XMPMeta& destination) const;

  /// Replaces the content. Faults in the text are passed over unless the error callback objects, so this may read
  /// only the start of a damaged packet. Returns whether the packet is complete and had an rdf:RDF element.
  bool ParseFromBuffer(std::string_view bytes, uint32_t options = 0);
  /// Not const, because it brings default texts to the front.
  std::string SerializeToBuffer(const XMP_SerializeFormat& format = {});

  /// Writes a picture of the tree that points out broken invariants; `output` returns false to stop it.
  void DumpObject(const std::function<bool(std::string_view)>& output) const;

  void SetErrorCallback(GenericErrorCallback::Client client, uint32_t limit = 1);
  void ResetErrorCallbackLimit(uint32_t limit) { fErrorCallback.ResetLimit(limit); }

 private:
  mutable XMP_AccessLock fLock;
  XMP_Node fTree;
  GenericErrorCallback fErrorCallback;
  std::unique_ptr<XMP_PacketReader> fPendingReader;  ///< Between the buffers of one packet.
};
