/*
 * Shows local pages in a text block and turns their notify links into a signal; for pages drawn by
 * the web engine, it hands over the markup and prepares the engine's flags.
 */
#include "controls/web_view.h"

#include "controls/connection_ids.h"

#include <QFile>
#include <QUrlQuery>

#include <unistd.h>

namespace Kiravo {

WebView::WebView() {
  InitializeComponent("controls/web_view.qml",
                      {Store(WebViewConnection::Page, fPage).On("linkActivated", &WebView::OnLinkActivated)});
}

void WebView::Navigate(const QUrl& source) {
  fSource = source;
  const QString path = source.toLocalFile();
  // Only the last extension is cut off: "Page.html" with the locale "de_DE" becomes
  // "Page.de_DE.html". Without a locale the name is "Page..html", and if no such file exists the
  // plain path is used.
  const QString translation = path.section('.', 0, -2) + '.' + QUrlQuery(source).queryItemValue("locale") + ".html";
  QFile page(QFile::exists(translation) ? translation : path);
  if (page.open(QIODevice::ReadOnly)) fPage.SetText(QString::fromUtf8(page.readAll()));
}

void WebView::OnLinkActivated(const QString& link) {
  // Only the first colon separates: "notify:a:b" emits "a:b".
  if (link.section(':', 0, 0) == "notify") emit ScriptNotify(link.section(':', 1));
}

void BrowserView::ShowHtml(const QString& html, const QUrl& baseAddress) const {
  QMetaObject::invokeMethod(Object(), "loadHtml", Q_ARG(QString, html), Q_ARG(QUrl, baseAddress));
}

void PrepareWebEngine() {
  constexpr char kFlagsVariable[] = "QTWEBENGINE_CHROMIUM_FLAGS";
  QByteArrayList flags = qgetenv(kFlagsVariable).split(' ');
  QByteArrayList wanted = {"--disable-background-networking", "--disable-component-update", "--disable-sync",
                           "--no-first-run"};
  if (geteuid() == 0) wanted << "--no-sandbox";
  for (const QByteArray& flag : wanted) {
    if (!flags.contains(flag)) flags << flag;
  }
  // Splitting an unset variable yields one empty entry, which is dropped before joining.
  flags.removeAll({});
  qputenv(kFlagsVariable, flags.join(' '));
}

}  // namespace Kiravo
