#pragma once

#include <QHash>

#include <functional>

#include "platform/async.h"
#include "xaml/user_control.h"

namespace Kiravo {

/// A field of text that the user edits.
struct TextBox : Element {
  static constexpr const char* kClassName = "QQuickTextInput";
  using Element::Element;

  QString Text() const { return Get("text").toString(); }
  void SetText(const QString& text) const { Set("text", text); }
};

/// The panel on which the user confirms a share of the edited picture to Facebook, with a caption. The share itself
/// waits in the task queue.
class FBDialog : public Kiravo::UserControl {
  Q_OBJECT

 public:
  static constexpr char kCaptionPlaceholder[] = "Add Caption";

  FBDialog();

  /// Shows the panel for the share whose renditions are written: "SHARE_ID" and "SHARE_RESOURCE".
  Task<> Show(std::function<void()> closeCallback, QHash<QString, QString> shareParameters);

  QString Caption() const { return fCaptionBox.Text(); }

 private:
  ConnectionTable Connections();
  Task<> SignInToFacebook();
  void OnSignedIn(const QString& token);
  void ShowSignedIn(bool signedIn);
  void EmptyTextTapped();
  void EmptyTextFocused(bool focused);
  void CancelButton_Click(Element sender);
  void ShareButton_Click();
  void OnLoggedOut();

  std::function<void()> fCloseCallback;
  QHash<QString, QString> fShareParameters;
  Panel fLayout;
  Panel fButtons;
  TextBlock fMessageText;
  TextBox fCaptionBox;
  Button fCancelButton;
  Button fShareButton;
  QMetaObject::Connection fLoggedIn;
  QMetaObject::Connection fLoggedOut;
  /// Taps and focus gains of the caption box since the last close, in every dialog.
  static inline int sCaptionTouches = 0;
};

struct FBDialogByMarkup {
  KIRAVO_MARKUP_CONTROL(FBDialog);
};

}  // namespace Kiravo
