#include "xaml/markup_loader.h"

#include <QDir>
#include <QFontDatabase>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>

#include "platform/deployment.h"
#include "platform/desktop/launcher.h"
#include "platform/package.h"
#include "platform/service_locator.h"
#include "services/localized_strings.h"
#include "xaml/app_window.h"
#include "xaml/user_control.h"
#include "xaml/xaml_error.h"

namespace Kiravo {
namespace {

constexpr char kControlsFolder[] = "controls/basic/";

QUrl MarkupUrl(const QString& markup) {
  return markup.startsWith('/') ? QUrl::fromLocalFile(markup) : QUrl("qrc:/app/" + markup);
}

void RegisterModule() {
  for (const QFileInfo& font : QDir(":/fonts").entryInfoList()) QFontDatabase::addApplicationFont(font.filePath());
  qmlRegisterUncreatableType<Markup>(kMarkupModule, 1, 0, "Markup", "Markup is only attached to elements");
  for (const QMetaObject* ids : MarkupNames::All()) {
    const QString name = QString(ids->className()).section("::", -1);
    qmlRegisterUncreatableMetaObject(*ids, kMarkupModule, 1, 0, qPrintable(name), "Connection ids are only read");
  }
  for (const auto& registerType : MarkupNames::Types()) registerType();
  qmlRegisterSingletonType(MarkupUrl("controls/theme.qml"), kMarkupModule, 1, 0, "Theme");
  for (const QFileInfo& control : QDir(QString(":/app/") + kControlsFolder).entryInfoList()) {
    qmlRegisterType(MarkupUrl(kControlsFolder + control.fileName()), kMarkupModule, 1, 0,
                    qPrintable(control.baseName()));
  }
}

}  // namespace

MarkupLoader::MarkupLoader() {
  static std::once_flag registered;
  std::call_once(registered, RegisterModule);

  fEngine = std::make_unique<QQmlEngine>();
  fEngine->rootContext()->setContextProperties({
      {"Strings", QVariant::fromValue(LocalizedStrings::LocalizedResources())},
      {"appWindow", QVariant::fromValue(&AppWindow::Current())},
      {"desktop", QVariant::fromValue(new MarkupDesktop(fEngine.get()))},
  });
}

MarkupLoader::~MarkupLoader() = default;

std::unique_ptr<QQmlComponent> MarkupLoader::Load(const QString& markup) {
  auto component = std::make_unique<QQmlComponent>(fEngine.get(), MarkupUrl(markup));
  if (!component->isReady()) throw XamlError(XamlError::Kind::kBadMarkup, component->errorString());
  return component;
}

std::unique_ptr<QObject> MarkupLoader::Create(const QString& markup, const QVariantMap& properties) {
  const std::unique_ptr<QQmlComponent> component = Load(markup);
  std::unique_ptr<QObject> object(component->createWithInitialProperties(properties));
  if (!object) throw XamlError(XamlError::Kind::kBadMarkup, component->errorString());
  return object;
}

std::unique_ptr<QObject> MarkupLoader::CreateControl(const QString& name) {
  return Create(kControlsFolder + name + ".qml");
}

void MarkupDesktop::launch(const QUrl& address) const { Service<Launcher>().LaunchUri(address); }

QUrl MarkupDesktop::resource(const QString& relativePath) const { return Package::ResourceUrl(relativePath); }

bool MarkupDesktop::isConfigured(const QString& setting) const { return IsConfigured(setting); }

}  // namespace Kiravo
