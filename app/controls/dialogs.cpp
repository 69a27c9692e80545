#include "controls/dialogs.h"

#include "controls/connection_ids.h"
#include "platform/service_locator.h"
#include "services/localized_strings.h"
#include "xaml/app_window.h"
#include "xaml/markup_loader.h"
#include "xaml/user_control.h"

namespace Kiravo {
namespace {

struct Answer {
  int button;
  QString text;
};

/// Belongs to the window, and deletes itself once it is answered.
class Dialog : public Kiravo::UserControl {
 public:
  static Dialog& Create(const DialogOptions& options) {
    return static_cast<Dialog&>(AppWindow::Current().AddOverlay(std::make_unique<Dialog>(options)));
  }

  explicit Dialog(const DialogOptions& options) {
    InitializeComponent("controls/dialog.qml",
                        {Store(DialogConnection::Popup, fPopup).On("answered", &Dialog::OnAnswered),
                         Store(DialogConnection::Field, fField)});
    setParentItem(AppWindow::Current().contentItem());
    fPopup.Set("title", options.title);
    fPopup.Set("text", options.text);
    fPopup.Set("textIsStyled", options.textIsStyled);
    fPopup.Set("defaultButton", options.defaultButton);
    fPopup.Set("cancelButton", options.cancelButton);
    fPopup.Set("buttons", options.buttons.isEmpty() ? QStringList(GetResourceString("OkText")) : options.buttons);
  }

  void AddTextField(const QString& placeholder, const QString& text) {
    fPopup.Set("hasField", true);
    fField.Set("placeholderText", placeholder);
    fField.Set("text", text);
  }

  Completion<Answer> Show() {
    fPopup.Show();
    return fAnswer;
  }

 private:
  void OnAnswered(int button) {
    fPopup.Hide();
    fAnswer.Complete({button, fField.Get("text").toString()});
    deleteLater();
  }

  Flyout fPopup;
  Panel fField;
  Completion<Answer> fAnswer;
};

}  // namespace

Task<int> ShowDialog(const DialogOptions& options) {
  Completion<Answer> answered = Dialog::Create(options).Show();
  const Answer answer = co_await answered;
  co_return answer.button;
}

Task<> ShowInfoDialog(QString title, QString text, QString buttonText) {
  DialogOptions options{.title = title, .text = text};
  if (!buttonText.isEmpty()) options.buttons << buttonText;
  co_await ShowDialog(options);
}

Task<std::optional<QString>> AskForText(const DialogOptions& options, QString placeholder, QString initialText) {
  const int acceptButton = options.defaultButton;
  Dialog& dialog = Dialog::Create(options);
  dialog.AddTextField(placeholder, initialText);
  Completion<Answer> answered = dialog.Show();
  const Answer answer = co_await answered;
  if (answer.button != acceptButton) co_return std::nullopt;
  co_return answer.text;
}

Task<bool> AskToContinueWithoutCameraProfile() {
  const DialogOptions options{.title = GetResourceString("MissingCameraProfile"),
                              .text = GetResourceString("MissingCameraProfileInfoText"),
                              .buttons = {"Continue", "Cancel"}};
  const int button = co_await ShowDialog(options);
  co_return button == 0;
}

void ShowBanner(const QString& text) {
  AppWindow& window = AppWindow::Current();
  QObject& banner = window.AddOverlay(Service<MarkupLoader>().Create(
      "controls/banner.qml", {{"text", text}, {"parent", QVariant::fromValue(window.contentItem())}}));
  QObject::connect(&banner, SIGNAL(faded()), &banner, SLOT(deleteLater()));
}

}  // namespace Kiravo
