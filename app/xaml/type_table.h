#pragma once

// The tables that say which classes a library offers to markup and to navigation. Each stands beside its classes:
//
//   Creatable<MainTileView>("Tavrik.Controls.MainTileView", kUserControlType).Local().Member("TileTitle", kStringType)

#include <QtQml/qqml.h>
#include <QMetaType>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "platform/service_locator.h"
#include "xaml/markup_loader.h"
#include "xaml/user_control.h"

namespace Kiravo {

class Page;

inline constexpr char kObjectType[] = "Object";
inline constexpr char kStringType[] = "String";
inline constexpr char kBooleanType[] = "Boolean";
inline constexpr char kInt32Type[] = "Int32";
inline constexpr char kDoubleType[] = "Double";
inline constexpr char kUserControlType[] = "Windows.UI.Xaml.Controls.UserControl";
inline constexpr char kPageType[] = "Windows.UI.Xaml.Controls.Page";

/// The type object of `T`. That of a QObject class is the type of its pointer, which carries its meta-object.
template <class T>
QMetaType TypeOf() {
  return QMetaType::fromType<std::conditional_t<std::is_base_of_v<QObject, T>, T*, T>>();
}

enum class MemberKind { kDependencyProperty, kPlain, kReadOnly };

/// A property of a class. QML reserves capitals for types, so "TileTitle" is the property `tileTitle`.
struct XamlMemberRow {
  QString name;
  QString typeName;
  MemberKind kind;
};

struct XamlTypeRow {
  QString fullName;
  QMetaType type;
  /// Empty for a system type, of which only name and type are known.
  QString baseTypeName;
  /// What an instance must be for its members to be read or written.
  const char* className = nullptr;
  std::function<std::unique_ptr<QObject>()> activator;
  /// What the class prepares before its first instance, such as the services that it registers.
  void (*initializer)() = nullptr;
  std::vector<XamlMemberRow> members;
  std::vector<std::pair<QString, int>> enumValues;
  bool isLocal = false;
  bool isReturnTypeStub = false;

  /// The type belongs to the library of this table.
  XamlTypeRow&& Local() && {
    isLocal = true;
    return std::move(*this);
  }
  /// The library meets the type only as that of a member; another provider may know it better.
  XamlTypeRow&& ReturnTypeStub() && {
    isReturnTypeStub = true;
    return std::move(*this);
  }
  XamlTypeRow&& Member(const QString& name, const QString& typeName,
                       MemberKind kind = MemberKind::kDependencyProperty) && {
    members.push_back({name, typeName, kind});
    return std::move(*this);
  }
  XamlTypeRow&& Initializer(void (*prepare)()) && {
    initializer = prepare;
    return std::move(*this);
  }
  XamlTypeRow&& EnumValue(const QString& name, int value) && {
    enumValues.emplace_back(name, value);
    return std::move(*this);
  }
};

struct XamlTypeTable {
  std::vector<XamlTypeRow> types;
  /// The tables that are asked, in this order, about what this one does not know.
  std::vector<const XamlTypeTable& (*)()> chain;
};

template <class T>
XamlTypeRow SystemType(const QString& fullName) {
  return {.fullName = fullName, .type = TypeOf<T>()};
}

/// A type that markup cannot create.
template <class T>
XamlTypeRow UserType(const QString& fullName, const QString& baseTypeName) {
  XamlTypeRow row{.fullName = fullName, .type = TypeOf<T>(), .baseTypeName = baseTypeName};
  if constexpr (std::is_base_of_v<QObject, T> || std::is_base_of_v<Element, T>) row.className = ElementClassName<T>();
  return row;
}

/// A QObject class, or the handle of a basic control. Markup knows a class that it creates by the last part of its
/// name, through the class's own registration in the module (`QML_ELEMENT`, `KIRAVO_MARKUP_CONTROL`).
template <class T>
XamlTypeRow Creatable(const QString& fullName, const QString& baseTypeName) {
  XamlTypeRow row = UserType<T>(fullName, baseTypeName);
  if constexpr (std::is_base_of_v<Element, T>) {
    row.activator = [] { return Service<MarkupLoader>().CreateControl(T::kClassName); };
  } else {
    row.activator = [] { return std::make_unique<T>(); };
  }
  return row;
}

}  // namespace Kiravo
