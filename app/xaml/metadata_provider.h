#pragma once

#include <QMetaType>
#include <QStringList>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace Kiravo {

class XamlMember;
class XamlSystemBaseType;
class XamlTypeInfoProvider;
struct XamlTypeRow;
struct XamlTypeTable;
using IXamlType = XamlSystemBaseType;

/// Answers questions about types; null means unknown.
class IXamlMetadataProvider {
 public:
  virtual const IXamlType* GetXamlType(const QString& fullName) = 0;
  virtual const IXamlType* GetXamlType(QMetaType type) = 0;
  /// No library maps a markup namespace of its own.
  QStringList GetXmlnsDefinitions() const { return {}; }

 protected:
  ~IXamlMetadataProvider() = default;
};

/// The provider of one library, serving its table.
class XamlMetaDataProvider final : public IXamlMetadataProvider {
 public:
  explicit XamlMetaDataProvider(const XamlTypeTable& table);
  ~XamlMetaDataProvider();

  const IXamlType* GetXamlType(const QString& fullName) override;
  const IXamlType* GetXamlType(QMetaType type) override;

 private:
  std::unique_ptr<XamlTypeInfoProvider> fProvider;
};

/// Builds the records of a table on demand and keeps them, so that a type has one record however it is asked for.
class XamlTypeInfoProvider {
 public:
  explicit XamlTypeInfoProvider(const XamlTypeTable& table);
  ~XamlTypeInfoProvider();

  const IXamlType* LookupTypeByName(const QString& fullName);
  const IXamlType* LookupTypeByType(QMetaType type);
  /// The long name is the declaring type's full name, a point and the member's name.
  const XamlMember* LookupMember(const QString& longName);

 private:
  template <class Key>
  const IXamlType* Lookup(const Key& key, Key XamlTypeRow::* column);
  template <class Key>
  const IXamlType* AskOtherProviders(const Key& key);
  const IXamlType* CreateXamlType(const XamlTypeRow& row);
  std::unique_ptr<XamlMember> CreateMember(const QString& longName);
  const std::vector<std::unique_ptr<XamlMetaDataProvider>>& ChainedProviders();
  void AddToCaches(const IXamlType& record);

  const XamlTypeTable& fTable;

  /// Re-entrant, since building a record looks up its base type.
  std::recursive_mutex fTypeMutex;
  std::map<QString, const IXamlType*> fTypesByName;
  std::map<int, const IXamlType*> fTypesById;
  std::vector<std::unique_ptr<IXamlType>> fOwnTypes;
  std::optional<std::vector<std::unique_ptr<XamlMetaDataProvider>>> fChain;

  /// Taken before the type mutex, never after it.
  std::mutex fMemberMutex;
  std::map<QString, std::unique_ptr<XamlMember>> fMembers;
};

}  // namespace Kiravo
