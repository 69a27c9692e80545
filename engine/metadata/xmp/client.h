/*
 * Wraps the XMPMeta, XMPIterator and XMPDocOps classes for use from several threads. A TXMPMeta
 * holds its XMPMeta through a shared pointer; the iterator and document classes are its friends so
 * that they can reach that pointer. An iterator takes a share of it and so walks the live object,
 * not a snapshot. TXMPIterator and TXMPDocOps have a mutex of their own, since their calls share a
 * member that lives on between them.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "metadata/xmp/model/iterator.h"
#include "metadata/xmp/model/meta.h"
#include "metadata/xmp/packet/jpeg_packets.h"
#include "metadata/xmp/tools/doc_ops.h"
#include "metadata/xmp/tools/property_sets.h"

// The toolkit as its clients see it. Each operation takes the locks it needs and checks its arguments, its results are
// copies, and whatever goes wrong inside it comes out as an XMP_Error.

struct TXMPProperty {
  std::string fValue;
  XMP_Options fOptions = 0;
  std::string fLanguage;  ///< Only for localised text.
};

/// See XMPMeta for what the operations do. Any number of threads may use one object.
class TXMPMeta {
 public:
  TXMPMeta();
  /// A deep copy.
  TXMPMeta(const TXMPMeta& other);
  // Declaring the copy constructor also suppresses the implicit move, so std::move on an existing
  // object still makes a deep copy.
  TXMPMeta& operator=(const TXMPMeta&) = delete;

  static void Initialize();
  /// Returns the prefix in force, with its colon.
  static std::string RegisterNamespace(std::string_view uri, std::string_view suggestedPrefix);
  static std::optional<std::string> GetNamespacePrefix(std::string_view uri);
  // Path steps count items from 1, so the first item is [1].
  static std::string ComposeArrayItemPath(std::string_view schema, std::string_view array, int32_t index);
  static std::string ComposeStructFieldPath(std::string_view schema, std::string_view structPath,
                                            std::string_view fieldSchema, std::string_view fieldName);

  // The optional lets a missing property be told from one whose value is an empty string.
  std::optional<TXMPProperty> GetProperty(std::string_view schema, std::string_view path) const;
  std::optional<TXMPProperty> GetArrayItem(std::string_view schema, std::string_view array, int32_t index) const;
  std::optional<TXMPProperty> GetStructField(std::string_view schema, std::string_view structPath,
                                             std::string_view fieldSchema, std::string_view fieldName) const;
  std::optional<TXMPProperty> GetQualifier(std::string_view schema, std::string_view path,
                                           std::string_view qualifierSchema, std::string_view qualifierName) const;
  std::optional<TXMPProperty> GetLocalizedText(std::string_view schema, std::string_view array,
                                               std::string_view generic, std::string_view specific) const;
  bool DoesPropertyExist(std::string_view schema, std::string_view path) const;
  int32_t CountArrayItems(std::string_view schema, std::string_view array) const;

  void SetProperty(std::string_view schema, std::string_view path, XMP_Value value, XMP_Options options = 0);
  void AppendArrayItem(std::string_view schema, std::string_view array, XMP_Options arrayForm, XMP_Value value,
                       XMP_Options options = 0);
  void SetStructField(std::string_view schema, std::string_view structPath, std::string_view fieldSchema,
                      std::string_view fieldName, XMP_Value value, XMP_Options options = 0);
  void SetQualifier(std::string_view schema, std::string_view path, std::string_view qualifierSchema,
                    std::string_view qualifierName, XMP_Value value, XMP_Options options = 0);
  void SetLocalizedText(std::string_view schema, std::string_view array, std::string_view generic,
                        std::string_view specific, std::string_view value);
  void DeleteProperty(std::string_view schema, std::string_view path);
  void RemoveProperties(std::string_view schema, std::string_view path, const XMPUtils::RemoveOptions& options);

  bool ParseFromBuffer(std::string_view bytes, uint32_t options = 0);
  std::string SerializeToBuffer(const XMP_SerializeFormat& format = {});
  XMP_JPEGPackets PackageForJPEG();
  void MergeFromJPEG(const TXMPMeta& extended);
  // Const because the changes go to the destination, while this object is only the source.
  void AppendProperties(TXMPMeta& destination, const XMPUtils::MergeOptions& options) const;

 private:
  friend class TXMPIterator;
  friend class TXMPDocOps;

  // Shared with iterators, which is why it is not a unique pointer; a deep copy has an XMPMeta of
  // its own.
  std::shared_ptr<XMPMeta> fMeta;
};

/// Keeps the object that it walks alive; that may be changed between two steps.
class TXMPIterator {
 public:
  explicit TXMPIterator(const TXMPMeta& meta, std::string_view schema = {}, std::string_view path = {},
                        uint32_t options = 0);

  // An empty result ends the walk for good, as the stack of XMPIterator is then empty and stays
  // so.
  std::optional<XMP_IteratedNode> Next();

 private:
  std::mutex fMutex;
  // Must stay declared before fIterator, which holds a bare reference to this XMPMeta: members are
  // built in this order and destroyed in reverse.
  std::shared_ptr<const XMPMeta> fMeta;
  XMPIterator fIterator;
};

// MarkPartsChanged and RecordSave name no TXMPMeta, so the object they concern has to come from an
// earlier OpenXMP.
class TXMPDocOps {
 public:
  void OpenXMP(TXMPMeta& meta, std::string_view format, std::string_view filePath);
  void MarkPartsChanged(XMP_Parts parts);
  void RecordSave(std::string_view format, std::string_view filePath);

 private:
  template <class Operation>
  void WithAttached(const Operation& operation);

  std::mutex fMutex;
  XMPDocOps fDocOps;
};
