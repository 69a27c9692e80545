/*
 * Implements what a type's record can do beyond giving its name: create instances, parse
 * enumeration values and hand out members. Members are fetched through the provider, which builds
 * them on first use, and they read and write properties of an instance after checking its class.
 */
#include "xaml/xaml_type.h"

#include "xaml/metadata_provider.h"
#include "xaml/xaml_error.h"

namespace Kiravo {

using enum XamlError::Kind;

void XamlSystemBaseType::Refuse() const { throw XamlError(kUnsupported, FullName() + " is a system type"); }

XamlUserType::XamlUserType(XamlTypeInfoProvider& provider, const XamlTypeRow& row, const IXamlType* baseType)
    : XamlSystemBaseType(row), fProvider(provider), fBaseType(baseType) {
  for (const XamlMemberRow& member : row.members) RegisterMemberName(member.name);
}

void XamlUserType::RegisterMemberName(const QString& shortName) {
  if (fMemberNames.contains(shortName)) throw XamlError(kDuplicateKey, shortName);
  // The long name must keep this form, since the provider splits it at the last point to find the
  // row again.
  fMemberNames.insert(shortName, FullName() + '.' + shortName);
}

const XamlMember* XamlUserType::GetMember(const QString& shortName) const {
  // An unregistered name gives an empty long name, for which the provider answers null.
  return fProvider.LookupMember(fMemberNames.value(shortName));
}

std::unique_ptr<QObject> XamlUserType::ActivateInstance() const {
  if (!IsConstructible()) throw XamlError(kInvalidOperation, FullName() + " cannot be constructed");
  return fRow.activator();
}

void XamlUserType::AddToMap(QObject&, const QVariant&, const QVariant&) const {
  throw XamlError(kInvalidOperation, FullName() + " is not a map");
}

void XamlUserType::AddToVector(QObject&, const QVariant&) const {
  throw XamlError(kInvalidOperation, FullName() + " is not a list");
}

void XamlUserType::RunInitializer() const {
  if (fRow.initializer) fRow.initializer();
}

QVariant XamlUserType::CreateFromString(const QString& text) const {
  if (fRow.enumValues.empty()) throw XamlError(kInvalidArgument, QString("%1 (%2)").arg(text, FullName()));
  int value = 0;
  // Names worth 1 and 4, joined by a comma, give 5. The result is a plain integer, which
  // `SetValue` accepts for an enumeration.
  for (const QString& piece : text.split(',')) value |= ParseEnumPiece(piece.trimmed());
  return value;
}

int XamlUserType::ParseEnumPiece(const QString& piece) const {
  // The exact pass covers the whole list first, so where two names differ only in case, the one
  // spelt as in the text wins whatever their order.
  for (const Qt::CaseSensitivity sensitivity : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
    for (const auto& [name, value] : fRow.enumValues) {
      if (name.compare(piece, sensitivity) == 0) return value;
    }
  }
  return piece.toInt();
}

// Looked up when asked for, not on construction, so types whose members name each other can be
// built in any order.
const IXamlType* XamlMember::Type() const { return fProvider.LookupTypeByName(fRow.typeName); }

QVariant XamlMember::GetValue(QObject& instance) const {
  QVariant value = Cast(instance).Get(PropertyName());
  value.convert(Type()->UnderlyingType());
  return value;
}

void XamlMember::SetValue(QObject& instance, const QVariant& value) const {
  if (IsReadOnly()) throw XamlError(kInvalidOperation, "SetValue");
  const QMetaType type = Type()->UnderlyingType();
  // Parsing an enumeration gives a plain integer.
  const bool isParsedEnum = type.flags().testFlag(QMetaType::IsEnumeration) && value.typeId() == QMetaType::Int;
  // Nothing is converted on writing: an int for a member of type double throws, whereas `GetValue`
  // converts what it reads.
  if (value.metaType() != type && !isParsedEnum) throw XamlError(kInvalidCast, fRow.name + " takes a " + fRow.typeName);
  Cast(instance).Set(PropertyName(), value);
}

Element XamlMember::Cast(QObject& instance) const {
  if (!IsOfClass(instance, fDeclaringType.className)) throw XamlError(kInvalidCast, "Not a " + fDeclaringType.fullName);
  return &instance;
}

// "TileTitle" becomes "tileTitle". The name must not be empty, as its first letter is taken
// unchecked.
QByteArray XamlMember::PropertyName() const { return (fRow.name.first(1).toLower() + fRow.name.sliced(1)).toLatin1(); }

}  // namespace Kiravo
