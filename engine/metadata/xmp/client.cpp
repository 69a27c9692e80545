/*
 * Puts argument checks, locking and uniform errors in front of XMPMeta and its utilities. Where
 * names are required, empty ones are rejected before any lock is taken. The work then runs as a
 * lambda through Reading, Writing or Transferring, which hold the locks while Call turns foreign
 * exceptions into XMP errors. Functions that need no XMPMeta object use Call directly. Iterators
 * and document operations also have a mutex of their own, which they take before the object's
 * lock.
 */
#include "metadata/xmp/client.h"

#include "metadata/xmp/model/names.h"
#include "metadata/xmp/model/path.h"

namespace {

// Must be called from inside a catch block, because a bare throw with no exception in flight ends
// the program. It throws the current exception again in order to sort it by type.
[[noreturn]] void RethrowAsXMPError() {
  try {
    throw;
  } catch (const XMP_Error&) {
    // Comes first so that an XMP error keeps its own id and message. This also lets nested Calls,
    // as in Transferring, pass an inner error on unchanged.
    throw;
  } catch (const std::exception& error) {
    ThrowXMP(XMP_ErrorId::kStandardException, error.what());
  } catch (...) {
    ThrowXMP(XMP_ErrorId::kUnknownException, "Caught unknown exception");
  }
}

// Returns by value, since plain auto drops references. A view inside the result would still point
// at the original text, so operations must copy such text themselves.
template <class Operation>
auto Call(const Operation& operation) {
  try {
    return operation();
  } catch (...) {
    RethrowAsXMPError();
  }
}

template <class Operation>
auto Reading(const XMPMeta& meta, const Operation& operation) {
  // The guard outlives the return statement, so the result is complete before the lock is
  // released, and an exception releases it as well.
  const XMP_LockGuard guard(meta.Lock(), XMP_Access::kRead);
  return Call(operation);
}

template <class Operation>
auto Writing(const XMPMeta& meta, const Operation& operation) {
  const XMP_LockGuard guard(meta.Lock(), XMP_Access::kWrite);
  return Call(operation);
}

/// Locks in the order of the addresses, so that two transfers in opposite directions cannot block each other.
template <class Operation>
void Transferring(const XMPMeta& source, const XMPMeta& destination, const char* sameObject,
                  const Operation& operation) {
  // One object as both source and destination would be locked for reading and again for writing by
  // the same thread.
  if (&source == &destination) ThrowXMP(XMP_ErrorId::kBadParameter, sameObject);
  // If A has the lower address, a transfer from A to B locks A for reading and then B for writing,
  // while one from B to A locks A for writing and then B for reading. Both start with A, so
  // neither holds what the other waits for. std::less gives pointers to unrelated objects a
  // consistent order, which the plain operator does not promise.
  if (std::less()(&source, &destination)) {
    Reading(source, [&] { Writing(destination, operation); });
  } else {
    Writing(destination, [&] { Reading(source, operation); });
  }
}

void RequireText(std::string_view text, XMP_ErrorId id, const char* complaint) {
  if (text.empty()) ThrowXMP(id, complaint);
}

/// What an argument pair of namespace and name is called when either is missing.
struct Role {
  const char* fNoNamespace;
  const char* fNoName;
};
constexpr const char* kNoSchema = "Empty schema namespace URI";
constexpr Role kProperty = {kNoSchema, "Empty property name"};
constexpr Role kArray = {kNoSchema, "Empty array name"};
constexpr Role kStruct = {kNoSchema, "Empty struct name"};
constexpr Role kField = {"Empty field namespace URI", "Empty field name"};
constexpr Role kQualifier = {"Empty qualifier namespace URI", "Empty qualifier name"};

void Check(const Role& role, std::string_view ns, std::string_view name) {
  // The namespace is checked first, so when both are missing the error is kBadSchema and not
  // kBadPath.
  RequireText(ns, XMP_ErrorId::kBadSchema, role.fNoNamespace);
  RequireText(name, XMP_ErrorId::kBadPath, role.fNoName);
}

void CheckLanguage(std::string_view tag) { RequireText(tag, XMP_ErrorId::kBadParameter, "Empty specific language"); }
void CheckURI(std::string_view uri) { RequireText(uri, XMP_ErrorId::kBadSchema, "Empty namespace URI"); }

// Gives the caller a string of its own. It has to be called within the locked operation, while the
// property it reads from cannot be changed by a writer.
std::optional<TXMPProperty> Copied(const std::optional<XMP_Property>& property) {
  if (!property) return std::nullopt;
  return TXMPProperty{std::string(property->fValue), property->fOptions};
}

}  // namespace

// Allocation runs inside Call, so running out of memory is reported as an XMP error too.
TXMPMeta::TXMPMeta() : fMeta(Call([] { return std::make_shared<XMPMeta>(); })) {}

// Makes a new object first and clones into it, so the two do not share later changes. Locking the
// source is enough, because no other thread can know the new object yet.
TXMPMeta::TXMPMeta(const TXMPMeta& other) : TXMPMeta() {
  Reading(*other.fMeta, [&] { other.fMeta->Clone(*fMeta); });
}

void TXMPMeta::Initialize() { Call(XMPMeta::Initialize); }

std::string TXMPMeta::RegisterNamespace(std::string_view uri, std::string_view suggestedPrefix) {
  CheckURI(uri);
  RequireText(suggestedPrefix, XMP_ErrorId::kBadSchema, "Empty suggested prefix");
  // Returns the prefix held by the registry, which callers should use instead of assuming that
  // their suggestion was taken.
  return Call([&] { return std::string(RegisteredNamespaces().Register(uri, suggestedPrefix).fPrefix); });
}

std::optional<std::string> TXMPMeta::GetNamespacePrefix(std::string_view uri) {
  CheckURI(uri);
  return Call([&] { return std::optional<std::string>(RegisteredNamespaces().PrefixForURI(uri)); });
}

std::string TXMPMeta::ComposeArrayItemPath(std::string_view schema, std::string_view array, int32_t index) {
  Check(kArray, schema, array);
  // The leading colons select the free function; without them the name would mean this member,
  // which would call itself.
  return Call([&] { return ::ComposeArrayItemPath(schema, array, index); });
}

std::string TXMPMeta::ComposeStructFieldPath(std::string_view schema, std::string_view structPath,
                                             std::string_view fieldSchema, std::string_view fieldName) {
  Check(kStruct, schema, structPath);
  Check(kField, fieldSchema, fieldName);
  return Call([&] { return ::ComposeStructFieldPath(schema, structPath, fieldSchema, fieldName); });
}

std::optional<TXMPProperty> TXMPMeta::GetProperty(std::string_view schema, std::string_view path) const {
  Check(kProperty, schema, path);
  // Copied runs inside the lambda and therefore under the read lock; a missing property stays
  // nullopt.
  return Reading(*fMeta, [&] { return Copied(fMeta->GetProperty(schema, path)); });
}

std::optional<TXMPProperty> TXMPMeta::GetArrayItem(std::string_view schema, std::string_view array,
                                                   int32_t index) const {
  Check(kArray, schema, array);
  return Reading(*fMeta, [&] { return Copied(fMeta->GetArrayItem(schema, array, index)); });
}

std::optional<TXMPProperty> TXMPMeta::GetStructField(std::string_view schema, std::string_view structPath,
                                                     std::string_view fieldSchema, std::string_view fieldName) const {
  Check(kStruct, schema, structPath);
  Check(kField, fieldSchema, fieldName);
  return Reading(*fMeta, [&] { return Copied(fMeta->GetStructField(schema, structPath, fieldSchema, fieldName)); });
}

std::optional<TXMPProperty> TXMPMeta::GetQualifier(std::string_view schema, std::string_view path,
                                                   std::string_view qualifierSchema,
                                                   std::string_view qualifierName) const {
  Check(kProperty, schema, path);
  Check(kQualifier, qualifierSchema, qualifierName);
  return Reading(*fMeta, [&] { return Copied(fMeta->GetQualifier(schema, path, qualifierSchema, qualifierName)); });
}

std::optional<TXMPProperty> TXMPMeta::GetLocalizedText(std::string_view schema, std::string_view array,
                                                       std::string_view generic, std::string_view specific) const {
  Check(kArray, schema, array);
  // The specific language is mandatory, while an empty generic one is passed on.
  CheckLanguage(specific);
  // Does not use Copied because the language found has to be returned as well. The return type is
  // spelled out since the two return statements have different types.
  return Reading(*fMeta, [&]() -> std::optional<TXMPProperty> {
    const auto text = fMeta->GetLocalizedText(schema, array, generic, specific);
    if (!text) return std::nullopt;
    return TXMPProperty{std::string(text->fValue), text->fOptions, std::string(text->fLanguage)};
  });
}

bool TXMPMeta::DoesPropertyExist(std::string_view schema, std::string_view path) const {
  Check(kProperty, schema, path);
  return Reading(*fMeta, [&] { return fMeta->DoesPropertyExist(schema, path); });
}

int32_t TXMPMeta::CountArrayItems(std::string_view schema, std::string_view array) const {
  Check(kArray, schema, array);
  return Reading(*fMeta, [&] { return fMeta->CountArrayItems(schema, array); });
}

void TXMPMeta::SetProperty(std::string_view schema, std::string_view path, XMP_Value value, XMP_Options options) {
  Check(kProperty, schema, path);
  Writing(*fMeta, [&] { fMeta->SetProperty(schema, path, value, options); });
}

void TXMPMeta::AppendArrayItem(std::string_view schema, std::string_view array, XMP_Options arrayForm, XMP_Value value,
                               XMP_Options options) {
  Check(kArray, schema, array);
  Writing(*fMeta, [&] { fMeta->AppendArrayItem(schema, array, arrayForm, value, options); });
}

void TXMPMeta::SetStructField(std::string_view schema, std::string_view structPath, std::string_view fieldSchema,
                              std::string_view fieldName, XMP_Value value, XMP_Options options) {
  Check(kStruct, schema, structPath);
  Check(kField, fieldSchema, fieldName);
  Writing(*fMeta, [&] { fMeta->SetStructField(schema, structPath, fieldSchema, fieldName, value, options); });
}

void TXMPMeta::SetQualifier(std::string_view schema, std::string_view path, std::string_view qualifierSchema,
                            std::string_view qualifierName, XMP_Value value, XMP_Options options) {
  Check(kProperty, schema, path);
  Check(kQualifier, qualifierSchema, qualifierName);
  Writing(*fMeta, [&] { fMeta->SetQualifier(schema, path, qualifierSchema, qualifierName, value, options); });
}

void TXMPMeta::SetLocalizedText(std::string_view schema, std::string_view array, std::string_view generic,
                                std::string_view specific, std::string_view value) {
  Check(kArray, schema, array);
  CheckLanguage(specific);
  Writing(*fMeta, [&] { fMeta->SetLocalizedText(schema, array, generic, specific, value); });
}

void TXMPMeta::DeleteProperty(std::string_view schema, std::string_view path) {
  Check(kProperty, schema, path);
  Writing(*fMeta, [&] { fMeta->DeleteProperty(schema, path); });
}

void TXMPMeta::RemoveProperties(std::string_view schema, std::string_view path,
                                const XMPUtils::RemoveOptions& options) {
  // Schema and path are not checked here, so empty ones reach XMPUtils, which decides together
  // with the options what they select.
  Writing(*fMeta, [&] { XMPUtils::RemoveProperties(*fMeta, schema, path, options); });
}

bool TXMPMeta::ParseFromBuffer(std::string_view bytes, uint32_t options) {
  return Writing(*fMeta, [&] { return fMeta->ParseFromBuffer(bytes, options); });
}

std::string TXMPMeta::SerializeToBuffer(const XMP_SerializeFormat& format) {
  // Takes the write lock although the result is a text, as does PackageForJPEG; a caller that
  // holds a read lock on the same object must not rely on these being mere reads.
  return Writing(*fMeta, [&] { return fMeta->SerializeToBuffer(format); });
}

XMP_JPEGPackets TXMPMeta::PackageForJPEG() {
  return Writing(*fMeta, [&] { return ::PackageForJPEG(*fMeta); });
}

void TXMPMeta::MergeFromJPEG(const TXMPMeta& extended) {
  // The extended object is the source and this one the destination, although the function called
  // below names the destination first.
  Transferring(*extended.fMeta, *fMeta, "Full and extended XMP pointers match",
               [&] { ::MergeFromJPEG(*fMeta, *extended.fMeta); });
}

void TXMPMeta::AppendProperties(TXMPMeta& destination, const XMPUtils::MergeOptions& options) const {
  // Here this object is the source, which is why the method can be const while the destination
  // changes.
  Transferring(*fMeta, *destination.fMeta, "Source and destination XMP must differ",
               [&] { XMPUtils::MergeProperties(*fMeta, *destination.fMeta, options); });
}

// Shares ownership of the XMPMeta, so the iterator stays usable after the TXMPMeta it came from is
// gone. The second initializer already uses fMeta, so that member must stay declared before
// fIterator.
TXMPIterator::TXMPIterator(const TXMPMeta& meta, std::string_view schema, std::string_view path, uint32_t options)
    : fMeta(meta.fMeta), fIterator(Reading(*fMeta, [&] { return XMPIterator(*fMeta, schema, path, options); })) {}

std::optional<XMP_IteratedNode> TXMPIterator::Next() {
  // The mutex protects the iterator's own position and the read lock protects the object it walks.
  // Threads that share an iterator therefore advance it one at a time.
  const std::lock_guard lock(fMutex);
  return Reading(*fMeta, [&] { return fIterator.Next(); });
}

void TXMPDocOps::OpenXMP(TXMPMeta& meta, std::string_view format, std::string_view filePath) {
  const std::lock_guard lock(fMutex);
  // Hands over the shared pointer itself and not just a reference to the object, under the same
  // two locks as the later calls.
  Writing(*meta.fMeta, [&] { fDocOps.OpenXMP(meta.fMeta, format, filePath); });
}

// The mutex comes before the call to Meta, so that a concurrent OpenXMP cannot attach another
// object between finding the current one and working on it. The order, first the mutex and then
// the object's lock, is the same as in OpenXMP and has to stay so to avoid a deadlock.
template <class Operation>
void TXMPDocOps::WithAttached(const Operation& operation) {
  const std::lock_guard lock(fMutex);
  Writing(fDocOps.Meta(), operation);
}

void TXMPDocOps::MarkPartsChanged(XMP_Parts parts) {
  WithAttached([&] { fDocOps.MarkPartsChanged(parts); });
}

void TXMPDocOps::RecordSave(std::string_view format, std::string_view filePath) {
  WithAttached([&] { fDocOps.RecordSave(format, filePath); });
}
