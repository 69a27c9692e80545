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
  /// Null for a name that the type has not registered.
  virtual const XamlMember* GetMember(const QString&) const { Refuse(); }
  virtual bool IsConstructible() const { Refuse(); }
  virtual bool IsReturnTypeStub() const { Refuse(); }
  virtual bool IsLocalType() const { Refuse(); }
  virtual std::unique_ptr<QObject> ActivateInstance() const { Refuse(); }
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
  const XamlMember* GetMember(const QString& shortName) const override;
  bool IsConstructible() const override { return static_cast<bool>(fRow.activator); }
  bool IsReturnTypeStub() const override { return fRow.isReturnTypeStub; }
  bool IsLocalType() const override { return fRow.isLocal; }
  std::unique_ptr<QObject> ActivateInstance() const override;
  QVariant CreateFromString(const QString& text) const override;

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
