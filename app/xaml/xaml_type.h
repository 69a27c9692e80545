#pragma once

#include <QHash>
#include <QMetaType>
#include <QVariant>

#include <memory>

#include "xaml/type_table.h"

namespace Kiravo {

class XamlMember;
class XamlTypeInfoProvider;

/// The record of a platform type: a name and a type object. Every other question fails as unsupported.
/// Records are built once and belong to their provider.
class XamlSystemBaseType {
 public:
  explicit XamlSystemBaseType(const XamlTypeRow& row) : fRow(row) {}
  virtual ~XamlSystemBaseType() = default;

  const QString& FullName() const { return fRow.fullName; }
  QMetaType UnderlyingType() const { return fRow.type; }

  virtual const XamlSystemBaseType* BaseType() const { Refuse(); }
  virtual const XamlMember* ContentProperty() const { Refuse(); }
  /// Null for a name that the type has not registered.
  virtual const XamlMember* GetMember(const QString&) const { Refuse(); }
  virtual bool IsArray() const { Refuse(); }
  virtual bool IsCollection() const { Refuse(); }
  virtual bool IsConstructible() const { Refuse(); }
  virtual bool IsDictionary() const { Refuse(); }
  virtual bool IsMarkupExtension() const { Refuse(); }
  virtual bool IsBindable() const { Refuse(); }
  virtual bool IsReturnTypeStub() const { Refuse(); }
  virtual bool IsLocalType() const { Refuse(); }
  virtual const XamlSystemBaseType* ItemType() const { Refuse(); }
  virtual const XamlSystemBaseType* KeyType() const { Refuse(); }
  virtual std::unique_ptr<QObject> ActivateInstance() const { Refuse(); }
  virtual void AddToMap(QObject&, const QVariant&, const QVariant&) const { Refuse(); }
  virtual void AddToVector(QObject&, const QVariant&) const { Refuse(); }
  virtual void RunInitializer() const { Refuse(); }
  /// Reads a value of an enumeration: names in any letter case or numbers, joined by commas and or-ed together.
  /// A piece that is neither counts as 0.
  virtual QVariant CreateFromString(const QString&) const { Refuse(); }

 protected:
  const XamlTypeRow& fRow;

 private:
  [[noreturn]] void Refuse() const;
};

using IXamlType = XamlSystemBaseType;

/// The record of a type whose construction and members its library knows.
class XamlUserType : public XamlSystemBaseType {
 public:
  XamlUserType(XamlTypeInfoProvider& provider, const XamlTypeRow& row, const IXamlType* baseType);

  const IXamlType* BaseType() const override { return fBaseType; }
  // Markup here never fills a type as a list or a map, nor through a content property, so no table gives one.
  const XamlMember* ContentProperty() const override { return nullptr; }
  const XamlMember* GetMember(const QString& shortName) const override;
  bool IsArray() const override { return false; }
  bool IsCollection() const override { return false; }
  bool IsConstructible() const override { return static_cast<bool>(fRow.activator); }
  bool IsDictionary() const override { return false; }
  bool IsMarkupExtension() const override { return false; }
  bool IsBindable() const override { return false; }
  bool IsReturnTypeStub() const override { return fRow.isReturnTypeStub; }
  bool IsLocalType() const override { return fRow.isLocal; }
  const IXamlType* ItemType() const override { return nullptr; }
  const IXamlType* KeyType() const override { return nullptr; }
  std::unique_ptr<QObject> ActivateInstance() const override;
  /// Both throw, since no type is a map or a list.
  void AddToMap(QObject& instance, const QVariant& key, const QVariant& item) const override;
  void AddToVector(QObject& instance, const QVariant& item) const override;
  /// Runs the class's set-up, if it has one. It may run again, to no further effect.
  void RunInitializer() const override;
  QVariant CreateFromString(const QString& text) const override;
  /// No value is made by another type and then wrapped.
  const IXamlType* BoxedType() const { return nullptr; }

 private:
  void RegisterMemberName(const QString& shortName);
  int ParseEnumPiece(const QString& piece) const;

  XamlTypeInfoProvider& fProvider;
  const IXamlType* fBaseType;
  /// Long names by short name.
  QHash<QString, QString> fMemberNames;
};

/// The record of one property of a user type.
class XamlMember {
 public:
  XamlMember(XamlTypeInfoProvider& provider, const XamlTypeRow& declaringType, const XamlMemberRow& row)
      : fProvider(provider), fDeclaringType(declaringType), fRow(row) {}

  const QString& Name() const { return fRow.name; }
  const IXamlType* Type() const;
  /// No member attaches to elements of other types.
  const IXamlType* TargetType() const { return nullptr; }
  bool IsAttachable() const { return false; }
  bool IsDependencyProperty() const { return fRow.kind == MemberKind::kDependencyProperty; }
  bool IsReadOnly() const { return fRow.kind == MemberKind::kReadOnly; }

  /// Both throw `XamlError` for an instance, or a value, of another type.
  QVariant GetValue(QObject& instance) const;
  void SetValue(QObject& instance, const QVariant& value) const;

 private:
  Element Cast(QObject& instance) const;
  QByteArray PropertyName() const;

  XamlTypeInfoProvider& fProvider;
  const XamlTypeRow& fDeclaringType;
  const XamlMemberRow& fRow;
};

}  // namespace Kiravo
