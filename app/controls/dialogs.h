#pragma once

#include <QString>
#include <QStringList>

#include <type_traits>

#include "platform/async.h"

namespace Kiravo {

/// The answer of a dialog that was closed without a button.
inline constexpr int kDialogDismissed = -1;

struct DialogOptions {
  QString title;
  QString text;
  /// The text is styled markup with links, and must hold nothing from outside the program unescaped.
  bool textIsStyled = false;
  /// The main action first. None gives a single "OK".
  QStringList buttons;
  /// The button that is highlighted, and that Enter presses.
  int defaultButton = 0;
  /// The answer that Escape gives.
  int cancelButton = kDialogDismissed;

  bool operator==(const DialogOptions&) const = default;
};

/// Shows a modal dialog over the window, once no other is shown. Yields the position of the chosen button in `buttons`.
/// A dialog that says just what one shown or waiting says is shown only once, and its callers share the answer.
Task<int> ShowDialog(const DialogOptions& options);
void ShowDialog(DialogOptions&&) = delete;

/// A dialog that only informs. An empty `buttonText` stands for "OK".
Task<> ShowInfoDialog(QString title, QString text, QString buttonText = {});

/// A dialog with a text field, which takes its turn like the others but is never shared. Yields its text when the
/// default button was chosen, else nothing.
Task<std::optional<QString>> AskForText(const DialogOptions& options, QString placeholder, QString initialText = {});
void AskForText(DialogOptions&&, QString, QString = {}) = delete;

namespace detail {
Task<int> WaitForDialogTurn();
void EndDialogTurn(int turn);
}  // namespace detail

/// Shows a dialog of its own markup, such as the viewfinder, in its turn among the others: `show` is called once no
/// other dialog is shown or waiting before it, and the next waits until the task that it returned has ended.
template <class Show, class Shown = std::invoke_result_t<Show&>>
Shown ShowInDialogTurn(Show show) {
  const int turn = co_await detail::WaitForDialogTurn();
  struct TurnEnd {
    int turn;
    ~TurnEnd() { detail::EndDialogTurn(turn); }
  } const end{turn};
  Shown shown = show();
  if constexpr (std::is_void_v<typename Shown::value_type>) {
    co_await shown;
  } else {
    co_return co_await shown;
  }
}

/// Asks whether to open a raw picture without its camera profile.
Task<bool> AskToContinueWithoutCameraProfile();

/// Shows a line of text at the foot of the window for a few seconds.
void ShowBanner(const QString& text);

}  // namespace Kiravo
