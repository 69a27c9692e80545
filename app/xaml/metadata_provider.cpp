/*
 * Finds the record of a type by name or type object, and that of a member by its long name. A type
 * lookup goes from the cache to the library's own table, then to the chained providers if the
 * table has no row or only a placeholder; what it finds is cached under both name and type id.
 * Records refer to rows of the table, which must therefore outlive the provider unchanged.
 * Building a member takes the type mutex while the member mutex is held.
 */
#include "xaml/metadata_provider.h"

#include "xaml/xaml_error.h"
#include "xaml/xaml_type.h"

namespace Kiravo {
namespace {

// The cast comes first because a system type's record throws when asked whether it is
// constructible.
bool IsConstructibleUserType(const IXamlType& record) {
  return dynamic_cast<const XamlUserType*>(&record) && record.IsConstructible();
}

/// A stub for a type of another library, which that library's own record should replace.
bool IsPlaceholder(const IXamlType& record) {
  return dynamic_cast<const XamlUserType*>(&record) && record.IsReturnTypeStub() && !record.IsLocalType();
}

}  // namespace

XamlMetaDataProvider::XamlMetaDataProvider(const XamlTypeTable& table)
    : fProvider(std::make_unique<XamlTypeInfoProvider>(table)) {}

XamlMetaDataProvider::~XamlMetaDataProvider() = default;

const IXamlType* XamlMetaDataProvider::GetXamlType(const QString& fullName) {
  return fProvider->LookupTypeByName(fullName);
}

const IXamlType* XamlMetaDataProvider::GetXamlType(QMetaType type) { return fProvider->LookupTypeByType(type); }

XamlTypeInfoProvider::XamlTypeInfoProvider(const XamlTypeTable& table) : fTable(table) {}

XamlTypeInfoProvider::~XamlTypeInfoProvider() = default;

const IXamlType* XamlTypeInfoProvider::LookupTypeByName(const QString& fullName) {
  if (fullName.isEmpty()) return nullptr;
  const std::lock_guard lock(fTypeMutex);
  const auto cached = fTypesByName.find(fullName);
  // An unknown name is not cached, so asking again repeats the whole search.
  return cached != fTypesByName.end() ? cached->second : Lookup(fullName, &XamlTypeRow::fullName);
}

const IXamlType* XamlTypeInfoProvider::LookupTypeByType(QMetaType type) {
  if (!type.isValid()) throw XamlError(XamlError::Kind::kInvalidArgument, "No type object");
  const std::lock_guard lock(fTypeMutex);
  const auto cached = fTypesById.find(type.id());
  return cached != fTypesById.end() ? cached->second : Lookup(type, &XamlTypeRow::type);
}

// The caller holds the type mutex. A placeholder gives way only to a constructible user type; if
// the others offer a system record or another stub, it stays in use.
template <class Key>
const IXamlType* XamlTypeInfoProvider::Lookup(const Key& key, Key XamlTypeRow::* column) {
  const auto row = std::ranges::find(fTable.types, key, column);
  const IXamlType* record = row != fTable.types.end() ? CreateXamlType(*row) : nullptr;
  if (!record || IsPlaceholder(*record)) {
    const IXamlType* other = AskOtherProviders(key);
    if (other && (!record || IsConstructibleUserType(*other))) record = other;
  }
  if (record) AddToCaches(*record);
  return record;
}

template <class Key>
const IXamlType* XamlTypeInfoProvider::AskOtherProviders(const Key& key) {
  const IXamlType* latest = nullptr;
  // The first constructible user type ends the search; failing that, the last record found wins.
  // If the first provider gives a stub, the second null and the third a system record, the third's
  // is returned.
  for (const auto& provider : ChainedProviders()) {
    const IXamlType* record = provider->GetXamlType(key);
    if (!record) continue;
    if (IsConstructibleUserType(*record)) return record;
    latest = record;
  }
  return latest;
}

const IXamlType* XamlTypeInfoProvider::CreateXamlType(const XamlTypeRow& row) {
  if (row.baseTypeName.isEmpty()) return fOwnTypes.emplace_back(std::make_unique<XamlSystemBaseType>(row)).get();
  // This re-enters the type mutex and caches the base before the derived record exists.
  const IXamlType* baseType = LookupTypeByName(row.baseTypeName);
  return fOwnTypes.emplace_back(std::make_unique<XamlUserType>(*this, row, baseType)).get();
}

void XamlTypeInfoProvider::AddToCaches(const IXamlType& record) {
  // Two rows with one type object collide here: once the first is cached, asking for the second by
  // name misses the cache, builds a record and throws on the type id.
  if (!fTypesByName.emplace(record.FullName(), &record).second ||
      !fTypesById.emplace(record.UnderlyingType().id(), &record).second) {
    throw XamlError(XamlError::Kind::kDuplicateKey, record.FullName());
  }
}

const std::vector<std::unique_ptr<XamlMetaDataProvider>>& XamlTypeInfoProvider::ChainedProviders() {
  if (!fChain) {
    std::vector<std::unique_ptr<XamlMetaDataProvider>> chain;
    chain.reserve(fTable.chain.size());
    for (const auto table : fTable.chain) chain.push_back(std::make_unique<XamlMetaDataProvider>(table()));
    fChain = std::move(chain);
  }
  return *fChain;
}

const XamlMember* XamlTypeInfoProvider::LookupMember(const QString& longName) {
  if (longName.isEmpty()) return nullptr;
  const std::lock_guard lock(fMemberMutex);
  if (const auto cached = fMembers.find(longName); cached != fMembers.end()) return cached->second.get();
  std::unique_ptr<XamlMember> member = CreateMember(longName);
  return member ? fMembers.emplace(longName, std::move(member)).first->second.get() : nullptr;
}

std::unique_ptr<XamlMember> XamlTypeInfoProvider::CreateMember(const QString& longName) {
  // "Tavrik.Controls.MainTileView.TileTitle" splits at its last point into the type
  // "Tavrik.Controls.MainTileView" and the member "TileTitle".
  const QString typeName = longName.section('.', 0, -2);
  const auto type = std::ranges::find(fTable.types, typeName, &XamlTypeRow::fullName);
  if (type == fTable.types.end()) return nullptr;
  const auto member = std::ranges::find(type->members, longName.section('.', -1), &XamlMemberRow::name);
  if (member == type->members.end()) return nullptr;
  // The declaring type's record comes first, so that the member's is never the only one built.
  if (!dynamic_cast<const XamlUserType*>(LookupTypeByName(typeName))) {
    throw XamlError(XamlError::Kind::kInvalidCast, typeName + " has no members");
  }
  return std::make_unique<XamlMember>(*this, *type, *member);
}

}  // namespace Kiravo
