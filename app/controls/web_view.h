#pragma once

#include <QUrl>

#include "xaml/elements.h"
#include "xaml/user_control.h"

namespace Kiravo {

/// Shows one of the simple pages that ship in `resources/pages`. A page answers through links of the form
/// "notify:<text>"; nothing is fetched and no script runs.
class WebView : public Kiravo::UserControl {
  Q_OBJECT
  Q_PROPERTY(QUrl source READ Source WRITE Navigate)

 public:
  WebView();

  QUrl Source() const { return fSource; }
  /// With "?locale=de_DE", "Page.de_DE.html" is shown in place of "Page.html" if it exists.
  void Navigate(const QUrl& source);

 signals:
  void ScriptNotify(const QString& value);

 private:
  void OnLinkActivated(const QString& link);

  QUrl fSource;
  TextBlock fPage;
};

/// A page from outside the program, drawn by the web engine: `WebEngineView`. The engine is loaded with the first
/// markup that holds one, so only markup that needs it imports it; `PrepareWebEngine` must have run before.
/// Signal: `navigationRequested`, with a `NavigationRequest` that the handler may reject.
struct BrowserView : Element {
  static constexpr const char* kClassName = "QQuickWebEngineView";
  using Element::Element;

  /// Relative addresses of the page resolve against `baseAddress`.
  void ShowHtml(const QString& html, const QUrl& baseAddress) const;
};

/// Where the page of a `BrowserView` is about to go. Valid only while the handler of the signal runs.
struct NavigationRequest : Element {
  static constexpr const char* kClassName = "QWebEngineNavigationRequest";
  using Element::Element;

  QUrl Url() const { return Get("url").toUrl(); }
  /// The page stays where it is and nothing is fetched.
  void Reject() const { Call("reject"); }
};

/// Sets up the web engine of this process before it starts: it fetches nothing of its own, and it runs without its
/// sandbox where that cannot start, under the superuser. Has an effect only before the first `BrowserView`.
void PrepareWebEngine();

struct WebViewByMarkup {
  KIRAVO_MARKUP_CONTROL(WebView);
};

}  // namespace Kiravo
