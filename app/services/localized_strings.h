#pragma once

#include <QtQml/qqmlregistration.h>
#include <QHash>
#include <QQmlPropertyMap>
#include <QString>

namespace Kiravo {

/// The application's texts in the user's language: every JSON file of `resources/texts/en`, overlaid by those of the
/// language's own folder. "${name}" in a text stands for that deployment setting; while the setting is empty, so is
/// the text.
class ResourceLoader {
 public:
  ResourceLoader();

  /// Empty, with a warning, for an unknown key.
  QString GetString(const QString& key) const;
  const QHash<QString, QString>& Strings() const { return fStrings; }

 private:
  void LoadLanguage(const QString& language);

  QHash<QString, QString> fStrings;
};

/// Safe on any thread.
QString GetResourceString(const QString& key);
/// The text of a resource key, or the key itself if it has none.
QString GetSharedResourceString(const QString& key);

/// The texts as read-only properties named after their keys. Markup knows it as `Strings`.
class AppResources : public QQmlPropertyMap {
  Q_OBJECT

 public:
  AppResources();

 protected:
  QVariant updateValue(const QString& key, const QVariant&) override { return value(key); }
};

class LocalizedStrings : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(Kiravo::AppResources* localizedResources READ LocalizedResources CONSTANT)

 public:
  static AppResources* LocalizedResources();
};

}  // namespace Kiravo
