#include "controls/dialogs.h"

#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <deque>
#include <functional>
#include <vector>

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

struct TextFieldOptions {
  QString placeholder;
  QString text;
};

/// Belongs to the window, and deletes itself once it is answered.
class Dialog : public Kiravo::UserControl {
 public:
  using Answered = std::function<void(const Answer&)>;

  static void Show(const DialogOptions& options, const std::optional<TextFieldOptions>& field, Answered answered) {
    auto& dialog = static_cast<Dialog&>(
        AppWindow::Current().AddOverlay(std::make_unique<Dialog>(options, field, std::move(answered))));
    dialog.fPopup.Show();
  }

  Dialog(const DialogOptions& options, const std::optional<TextFieldOptions>& field, Answered answered)
      : fAnswered(std::move(answered)) {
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
    if (field) {
      fPopup.Set("hasField", true);
      fField.Set("placeholderText", field->placeholder);
      fField.Set("text", field->text);
    }
  }

 private:
  void OnAnswered(int button) {
    fPopup.Hide();
    fAnswered({button, fField.Get("text").toString()});
    deleteLater();
  }

  Flyout fPopup;
  Panel fField;
  Answered fAnswered;
};

/// Shows one dialog at a time, so that they never pile up over each other. The others wait their turn in the order in
/// which they were asked for; one that says just what the dialog shown or a waiting one says is not shown again, and
/// its caller gets the same answer. Belongs to the window, like the dialogs, which takes the state of being shown back
/// when it is cleared.
class DialogTurns : public QObject {
 public:
  static DialogTurns& Current() {
    if (!Existing())
      Existing() = &static_cast<DialogTurns&>(AppWindow::Current().AddOverlay(std::make_unique<DialogTurns>()));
    return *Existing();
  }

  /// Null once the window has been cleared, with the dialogs and their turns.
  static QPointer<DialogTurns>& Existing() {
    static QPointer<DialogTurns> current;
    return current;
  }

  Completion<Answer> Ask(const DialogOptions& options, std::optional<TextFieldOptions> field = {}) {
    Completion<Answer> answer;
    const auto same = [&](const Request& request) {
      return !request.ownTurn && !field && !request.field && request.options == options;
    };
    if (const auto merged = std::ranges::find_if(fRequests, same); merged != fRequests.end()) {
      merged->callers.push_back(answer);
      return answer;
    }
    Queue({.options = options, .field = std::move(field), .callers = {answer}});
    return answer;
  }

  /// Yields the turn's number once it has come.
  Completion<int> AskForOwnTurn() {
    Completion<int> turn;
    Queue({.ownTurn = OwnTurn{++fLastTurn, turn}});
    return turn;
  }

  void EndOwnTurn(int number) {
    const auto isTurn = [number](const Request& request) {
      return request.ownTurn && request.ownTurn->number == number;
    };
    const auto turn = std::ranges::find_if(fRequests, isTurn);
    if (turn == fRequests.end()) return;
    if (turn != fRequests.begin() || !fFirstShown) {
      fRequests.erase(turn);
      return;
    }
    OnAnswered({kDialogDismissed, {}});
  }

 private:
  struct OwnTurn {
    int number;
    Completion<int> started;
  };
  struct Request {
    DialogOptions options;
    std::optional<TextFieldOptions> field;
    std::vector<Completion<Answer>> callers;
    // A dialog of its own markup, which its caller shows and ends.
    std::optional<OwnTurn> ownTurn;
    // Asked for by an entry of a flyout, which stays open under it.
    bool fromFlyout = false;
  };

  void Queue(Request request) {
    request.fromFlyout = AppWindow::Current().IsHandlingFlyoutInput();
    fRequests.push_back(std::move(request));
    if (fRequests.size() == 1) ShowFirst();
  }

  void ShowFirst() {
    // A dialog of the desktop, such as that of printing, is up: the next waits for it to close.
    if (QWindow* desktopDialog = QGuiApplication::modalWindow()) {
      const auto retry = [this] { QTimer::singleShot(0, this, [this] { ShowFirstUnlessShown(); }); };
      connect(desktopDialog, &QWindow::visibleChanged, this, retry, Qt::SingleShotConnection);
      connect(desktopDialog, &QObject::destroyed, this, retry, Qt::SingleShotConnection);
      return;
    }
    fFirstShown = true;
    AppWindow& window = AppWindow::Current();
    // A menu that was open would stay under the dialog, out of use, until the dialog had been answered; unless the
    // dialog is one of its entries' own, as that which asks whether to sign out.
    const Request& first = fRequests.front();
    if (!first.fromFlyout) window.CloseFlyouts();
    window.SetDialogShown(true);
    if (first.ownTurn) {
      first.ownTurn->started.Complete(first.ownTurn->number);
      return;
    }
    Dialog::Show(first.options, first.field, [turns = QPointer(this)](const Answer& answer) {
      if (turns) turns->OnAnswered(answer);
    });
  }

  void ShowFirstUnlessShown() {
    if (!fFirstShown && !fRequests.empty()) ShowFirst();
  }

  void OnAnswered(const Answer& answer) {
    for (const Completion<Answer>& caller : fRequests.front().callers) caller.Complete(answer);
    fRequests.pop_front();
    fFirstShown = false;
    if (fRequests.empty()) {
      AppWindow::Current().SetDialogShown(false);
    } else {
      ShowFirst();
    }
  }

  // The first is shown, or waits for a dialog of the desktop.
  std::deque<Request> fRequests;
  bool fFirstShown = false;
  int fLastTurn = 0;
};

}  // namespace

Task<int> ShowDialog(const DialogOptions& options) {
  Completion<Answer> answered = DialogTurns::Current().Ask(options);
  const Answer answer = co_await answered;
  co_return answer.button;
}

namespace detail {

Task<int> WaitForDialogTurn() {
  Completion<int> turn = DialogTurns::Current().AskForOwnTurn();
  const int number = co_await turn;
  co_return number;
}

void EndDialogTurn(int turn) {
  // Called as the turn's holder unwinds: showing the next dialog waits for the event loop, where a failure to show it
  // is reported like any other.
  if (DialogTurns* turns = DialogTurns::Existing())
    QMetaObject::invokeMethod(turns, [turns, turn] { turns->EndOwnTurn(turn); }, Qt::QueuedConnection);
}

}  // namespace detail

Task<> ShowInfoDialog(QString title, QString text, QString buttonText) {
  DialogOptions options{.title = title, .text = text};
  if (!buttonText.isEmpty()) options.buttons << buttonText;
  co_await ShowDialog(options);
}

Task<std::optional<QString>> AskForText(const DialogOptions& options, QString placeholder, QString initialText) {
  const int acceptButton = options.defaultButton;
  Completion<Answer> answered = DialogTurns::Current().Ask(options, TextFieldOptions{placeholder, initialText});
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
