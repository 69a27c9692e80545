/*
 * Turns markup into objects with a QQmlEngine of the loader's own, and serves the desktop calls
 * that markup makes. CreateControl goes through Create, and that through Load; a component that
 * does not load, or an object that is not made, becomes an XamlError with Qt's error text.
 */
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
#include "xaml/user_control.h"
#include "xaml/xaml_error.h"

// Made by the build from the classes that the module's headers mark for markup.
void qml_register_types_Kiravo();

namespace Kiravo {
namespace {

// The module's markup, beside its qmldir in "qrc:/Kiravo/".
constexpr char kControlsFolder[] = "qrc:/Kiravo/controls/basic/";

// For example, "pages/Home.qml" becomes "qrc:/app/pages/Home.qml", while "/tmp/Home.qml" becomes a
// local file address.
QUrl MarkupUrl(const QString& markup) {
  if (markup.startsWith("qrc:/")) return QUrl(markup);
  return markup.startsWith('/') ? QUrl::fromLocalFile(markup) : QUrl("qrc:/app/" + markup);
}

void RegisterModule() {
  for (const QFileInfo& font : QDir(":/fonts").entryInfoList()) QFontDatabase::addApplicationFont(font.filePath());
  qml_register_types_Kiravo();
}

}  // namespace

MarkupLoader::MarkupLoader() {
  static std::once_flag registered;
  // Fonts and types are registered for the whole process, so this runs once however many loaders
  // are made.
  std::call_once(registered, RegisterModule);

  fEngine = std::make_unique<QQmlEngine>();
  fEngine->addImportPath("qrc:/");
}

// Defined here because the header only declares QQmlEngine, and unique_ptr needs the full type to
// delete it.
MarkupLoader::~MarkupLoader() = default;

std::unique_ptr<QQmlComponent> MarkupLoader::Load(const QString& markup) {
  auto component = std::make_unique<QQmlComponent>(fEngine.get(), MarkupUrl(markup));
  if (!component->isReady()) throw XamlError(XamlError::Kind::kBadMarkup, component->errorString());
  return component;
}

std::unique_ptr<QObject> MarkupLoader::Create(const QString& markup, const QVariantMap& properties) {
  const std::unique_ptr<QQmlComponent> component = Load(markup);
  // Initial values are set before creation completes, so required properties can be given this
  // way.
  std::unique_ptr<QObject> object(component->createWithInitialProperties(properties));
  if (!object) throw XamlError(XamlError::Kind::kBadMarkup, component->errorString());
  return object;
}

std::unique_ptr<QObject> MarkupLoader::CreateControl(const QString& name) {
  // The address starts with "qrc:/", so MarkupUrl takes it as it is.
  return Create(kControlsFolder + name + ".qml");
}

QString MarkupLoader::ControlsFolder() { return kControlsFolder; }

void MarkupDesktop::launch(const QUrl& address) const { Service<Launcher>().LaunchUri(address); }

QUrl MarkupDesktop::resource(const QString& relativePath) const { return Package::ResourceUrl(relativePath); }

bool MarkupDesktop::isConfigured(const QString& setting) const { return IsConfigured(setting); }

}  // namespace Kiravo
