/*
 * Loads `deployment.json` into a map of strings, from which settings are looked up by name.
 */
#include "platform/deployment.h"

#include "platform/files.h"
#include "platform/package.h"
#include "platform/service_locator.h"

namespace Kiravo {

Deployment::Deployment() {
  const QJsonObject settings = ReadJsonFile(Package::ResourcePath("deployment.json"));
  // A value that is not a JSON string is stored empty.
  for (const QString& name : settings.keys()) fValues.insert(name, settings[name].toString());
}

QString DeploymentSetting(const QString& name) { return Service<Deployment>().Value(name); }

}  // namespace Kiravo
