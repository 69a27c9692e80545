#include "services/localized_strings.h"

#include <QDir>

#include "platform/deployment.h"
#include "platform/device_info.h"
#include "platform/files.h"
#include "platform/package.h"
#include "platform/service_locator.h"

namespace Kiravo {
namespace {

constexpr char kDefaultLanguage[] = "en";

QString WithDeploymentSetting(QString text) {
  const qsizetype start = text.indexOf("${");
  const qsizetype end = text.indexOf('}', start);
  if (start < 0 || end < 0) return text;
  const QString value = DeploymentSetting(text.sliced(start + 2, end - start - 2));
  return value.isEmpty() ? value : text.replace(start, end - start + 1, value);
}

}  // namespace

ResourceLoader::ResourceLoader() {
  LoadLanguage(kDefaultLanguage);
  const QString language = DeviceInfo::CultureName().section('-', 0, 0);
  if (language != kDefaultLanguage) LoadLanguage(language);
}

void ResourceLoader::LoadLanguage(const QString& language) {
  for (const QFileInfo& file : QDir(Package::ResourcePath("texts/" + language), "*.json").entryInfoList()) {
    const QJsonObject texts = ReadJsonFile(file.filePath());
    for (auto text = texts.begin(); text != texts.end(); ++text) {
      fStrings.insert(text.key(), WithDeploymentSetting(text->toString()));
    }
  }
}

QString ResourceLoader::GetString(const QString& key) const {
  if (!fStrings.contains(key)) qWarning("There is no text for the key %s", qPrintable(key));
  return fStrings.value(key);
}

QString GetResourceString(const QString& key) { return Service<ResourceLoader>().GetString(key); }

QString GetSharedResourceString(const QString& key) {
  const QString text = Service<ResourceLoader>().Strings().value(key);
  return text.isEmpty() ? key : text;
}

AppResources::AppResources() : QQmlPropertyMap(this, nullptr) {
  QVariantHash properties;
  for (const auto& [key, text] : Service<ResourceLoader>().Strings().asKeyValueRange()) properties.insert(key, text);
  properties.insert("PRINT", properties.value("Print"));
  insert(properties);
  freeze();
}

AppResources* LocalizedStrings::LocalizedResources() { return &Service<AppResources>(); }

}  // namespace Kiravo
