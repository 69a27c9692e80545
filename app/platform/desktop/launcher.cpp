/*
 * Starts other programs on the application's behalf. Addresses go to the desktop's own handler,
 * and a mail is a mailto address sent the same way. The page for default applications is found by
 * matching the current desktop against a table of commands.
 */
#include "platform/desktop/launcher.h"

#include <QDesktopServices>
#include <QProcess>

namespace Kiravo {
namespace {

struct SettingsCommand {
  /// As in XDG_CURRENT_DESKTOP.
  const char* desktop;
  const char* commandLine;
};

// Rows are tried from the top: the second GNOME command runs only if the first cannot be started.
constexpr SettingsCommand kDefaultAppsCommands[] = {
    {"Cinnamon", "cinnamon-settings default"},
    {"GNOME", "gnome-control-center default-apps"},
    {"GNOME", "gnome-control-center applications"},
    {"KDE", "systemsettings kcm_componentchooser"},
    {"LXQt", "lxqt-config-file-associations"},
    {"MATE", "mate-default-applications-properties"},
    {"XFCE", "xfce4-mime-settings"},
};

class DesktopLauncher : public Launcher {
 public:
  bool LaunchUri(const QUrl& address) override { return QDesktopServices::openUrl(address); }

  bool LaunchDefaultAppsSettings() override {
    const QString currentDesktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    for (const auto& [desktop, commandLine] : kDefaultAppsCommands) {
      // The variable can hold several names, as in "ubuntu:GNOME", so the name is searched for
      // within it.
      if (!currentDesktop.contains(desktop, Qt::CaseInsensitive)) continue;
      const QStringList words = QProcess::splitCommand(QString(commandLine));
      if (QProcess::startDetached(words.first(), words.mid(1))) return true;
    }
    return false;
  }
};

}  // namespace

std::unique_ptr<Launcher> Launcher::CreateDefault() { return std::make_unique<DesktopLauncher>(); }

bool Launcher::ComposeEmail(const QString& recipient, const QString& subject, const QString& body) {
  // Encoding keeps a `&` in the subject or body from starting a new field: "A & B" becomes
  // "A%20%26%20B".
  return LaunchUri(QUrl::fromEncoded("mailto:" + QUrl::toPercentEncoding(recipient, "@") + "?subject=" +
                                     QUrl::toPercentEncoding(subject) + "&body=" + QUrl::toPercentEncoding(body)));
}

}  // namespace Kiravo
