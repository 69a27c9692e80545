#include "controls/web_view.h"

#include <QFile>
#include <QUrlQuery>

namespace Kiravo {

WebView::WebView() {
  InitializeComponent("controls/web_view.qml", {Store(2, fPage).On("linkActivated", &WebView::OnLinkActivated)});
}

void WebView::Navigate(const QUrl& source) {
  fSource = source;
  const QString path = source.toLocalFile();
  const QString translation = path.section('.', 0, -2) + '.' + QUrlQuery(source).queryItemValue("locale") + ".html";
  QFile page(QFile::exists(translation) ? translation : path);
  if (page.open(QIODevice::ReadOnly)) fPage.SetText(QString::fromUtf8(page.readAll()));
}

void WebView::OnLinkActivated(const QString& link) {
  if (link.section(':', 0, 0) == "notify") emit ScriptNotify(link.section(':', 1));
}

}  // namespace Kiravo
