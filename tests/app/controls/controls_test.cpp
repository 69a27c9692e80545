/*
 * Checks what lies over the page: dialogs, toasts shown in the window, campaign cards, the
 * download banner and the desktop's file dialog. The fixture starts the app past its first run,
 * and the tests then act on the real window by clicks and keys. A dialog call returns a task at
 * once; the test answers the dialog and then awaits the task for the result, since awaiting first
 * would leave nobody to answer. Several tests start a second dialog while one is open, to show
 * that they take turns.
 */
#include <QApplication>
#include <QFileDialog>
#include <QStandardPaths>
#include <QTreeView>

#include "controls/dialogs.h"
#include "controls/in_app_message.h"
#include "panels/prompts/prompts.h"
#include "platform/desktop/file_picker.h"
#include "platform/package.h"
#include "shell/shell_test.h"

namespace test {
namespace {

using namespace Kiravo;

class Controls : public ShellTest {
 protected:
  Controls() {
    SkipFirstRun();
    Start();
  }

  /// Waits for the desktop's file dialog.
  static QFileDialog& ShownFileDialog() {
    QFileDialog* dialog = nullptr;
    const bool shown = WaitUntil([&] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* candidate = qobject_cast<QFileDialog*>(widget); candidate && candidate->isVisible())
          dialog = candidate;
      }
      return dialog != nullptr;
    });
    // Throws because a function that returns a reference has nothing to give without a dialog, and
    // the ASSERT macros work just in functions that return void.
    if (!shown) throw std::runtime_error("No file dialog came");
    return *dialog;
  }

  static void LayOverPage(QQuickItem& control) {
    control.setParentItem(Window().contentItem());
    control.setSize(Window().size());
    // The control is the context of this connection, so the connection ends with the control,
    // which is a local of the test and can go before the window does.
    QObject::connect(&Window(), &AppWindow::SizeChanged, &control, [&control] { control.setSize(Window().size()); });
  }
};

TEST_F(Controls, ADialogAnswersToPointerAndKeysAndKeepsThemFromThePage) {
  int keysForPage = 0;
  QObject::connect(&Window(), &AppWindow::KeyDown, [&] { ++keysForPage; });
  const DialogOptions options{.title = "Save your changes?",
                              .text = "<b>lake</b>.jpg has changes that are not saved yet.",
                              .buttons = {"Save", "Don't Save", "Cancel"},
                              .cancelButton = 2};
  // Pairs a way to answer with the index of the button it must give. Return without a Tab takes
  // button 0 and Escape takes cancelButton, here 2. Two Tabs before Return give button 1.
  const std::pair<std::function<void()>, int> answers[] = {
      {[] { Press(Qt::Key_Return); }, 0},
      {[] { Click("Don't Save"); }, 1},
      {[] { Press(Qt::Key_Escape); }, 2},
      {[] { Press(Qt::Key_Tab), Press(Qt::Key_Tab), Press(Qt::Key_Return); }, 1},
  };
  for (const auto& [answer, button] : answers) {
    Task<int> dialog = ShowDialog(options);
    Screenshot("dialog");
    // Tries to reach the page behind the dialog by pointer and by key. The menu must not open, and
    // keysForPage must still be 0 after the four rounds.
    Click("Settings");
    Press(Qt::Key_Right);
    EXPECT_FALSE(Shows("Preferences"));
    answer();
    EXPECT_EQ(Await(std::move(dialog)), button);
  }
  EXPECT_EQ(keysForPage, 0);
  // The same key counts once no dialog is open, which proves that the zero above was not due to a
  // counter that never works.
  Press(Qt::Key_Right);
  EXPECT_EQ(keysForPage, 1);
}

TEST_F(Controls, ATextDialogReplacesItsSuggestionWithWhatIsTyped) {
  const DialogOptions options{.title = "Name your look", .buttons = {"Save", "Cancel"}};
  Task<std::optional<QString>> name = AskForText(options, "Name", "My look");
  Screenshot("text_dialog");
  // Typed without clearing the field first: the result is Dusk 2 and not My lookDusk 2, so the
  // suggestion has to give way to the first key.
  Type("Dusk 2");
  Press(Qt::Key_Return);
  EXPECT_EQ(Await(std::move(name)), "Dusk 2");

  name = AskForText(options, "Name");
  Type("Dawn");
  // Escape gives nullopt even though Dawn has been typed, so a caller can tell a cancelled dialog
  // from an entered name.
  Press(Qt::Key_Escape);
  EXPECT_FALSE(Await(std::move(name)));
}

TEST_F(Controls, DialogsTakeTurnsAndOneThatSaysTheSameIsShownOnce) {
  const DialogOptions failed{.title = "This photo can’t be opened", .text = "The file may be damaged."};
  const DialogOptions name{.title = "Name your look", .buttons = {"Save", "Cancel"}};
  Task<int> first = ShowDialog(failed);
  Task<std::optional<QString>> asked = AskForText(name, "Name");
  // Says the same as the first, which is still open, so it joins that one instead of queueing
  // behind the name dialog. One click on OK then completes both tasks with 0.
  Task<int> again = ShowDialog(failed);
  Settle();
  EXPECT_FALSE(Shows("Name your look"));
  Click("OK");
  EXPECT_EQ(Await(std::move(first)), 0);
  EXPECT_EQ(Await(std::move(again)), 0);

  // The one that asks for a name waited its turn, and has the keyboard now.
  Find("Name your look");
  EXPECT_FALSE(Shows("This photo can’t be opened"));
  Type("Dusk");
  Press(Qt::Key_Return);
  EXPECT_EQ(Await(std::move(asked)), "Dusk");
  // Had the repeated message been queued as well, it would be up by now.
  EXPECT_FALSE(Window().IsDialogShown());
}

TEST_F(Controls, ADialogThatComesUpClosesAnOpenMenu) {
  Click("Settings");
  ASSERT_TRUE(Shows("Preferences"));
  // As when a second start hands in a file that cannot be opened.
  const DialogOptions failure{.title = "This photo can’t be opened"};
  Task<int> failed = ShowDialog(failure);
  Find("This photo can’t be opened");
  Screenshot("dialog_over_menu");
  EXPECT_FALSE(Shows("Preferences"));
  Click("OK");
  EXPECT_EQ(Await(std::move(failed)), 0);
  EXPECT_FALSE(Shows("Preferences"));
  // One click opens the menu again. If the dialog had merely covered it, this click would have
  // found it still open.
  Click("Settings");
  EXPECT_TRUE(Shows("Preferences"));
}

TEST_F(Controls, ADialogOfItsOwnTakesItsTurnAmongTheOthers) {
  const DialogOptions before{.title = "This photo can’t be opened"};
  const DialogOptions after{.title = "No camera found"};
  Task<int> first = ShowDialog(before);
  Completion<bool> closed;
  bool shown = false;
  // The captures of a coroutine lambda live in the lambda object and not in the coroutine's frame,
  // so it is a named local that lasts until the task has been awaited.
  const auto show = [&]() -> Task<bool> {
    shown = true;
    const bool answer = co_await closed;
    co_return answer;
  };
  Task<bool> own = ShowInDialogTurn(show);
  Settle();
  EXPECT_FALSE(shown);
  Click("OK");
  EXPECT_EQ(Await(std::move(first)), 0);
  ASSERT_TRUE(WaitUntil([&] { return shown; }));
  // The turn counts as a shown dialog although show() puts nothing on the screen, so the window's
  // state follows the turn and not what is visible.
  EXPECT_TRUE(Window().IsDialogShown());

  // The next waits until the one of its own has ended.
  Task<int> next = ShowDialog(after);
  Settle();
  EXPECT_FALSE(Shows("No camera found"));
  // Ends the coroutine and with it the turn; until then the next dialog must hold back.
  closed.Complete(true);
  EXPECT_TRUE(Await(std::move(own)));
  Click("OK");
  EXPECT_EQ(Await(std::move(next)), 0);
  EXPECT_FALSE(Window().IsDialogShown());
}

TEST_F(Controls, ADialogWaitsForOneOfTheDesktopToClose) {
  const std::unique_ptr<FilePicker> picker = FilePicker::CreateDefault();
  const FilePickerOptions save{.title = "Save", .typeName = "JPEG"};
  Task<std::optional<QString>> picked = picker->PickFileToSave(save);
  QFileDialog& desktopDialog = ShownFileDialog();
  const DialogOptions failure{.title = "This photo can’t be opened"};
  Task<int> failed = ShowDialog(failure);
  Settle();
  EXPECT_FALSE(Shows("This photo can’t be opened"));
  // Closing the desktop's dialog without a choice gives nullopt and frees the turn for the waiting
  // message.
  desktopDialog.reject();
  EXPECT_FALSE(Await(std::move(picked)));
  Click("OK");
  EXPECT_EQ(Await(std::move(failed)), 0);
}

TEST_F(Controls, AToastThatTheDesktopCannotShowAppearsInTheWindow) {
  const std::unique_ptr<ToastNotifier> real = ToastNotifier::CreateDefault();
  // Joins signal to signal: what the real notifier cannot deliver is passed on as if the app's own
  // notifier service had reported it, and the app answers that by showing the text in its window.
  QObject::connect(real.get(), &ToastNotifier::Undelivered, &Service<ToastNotifier>(), &ToastNotifier::Undelivered);
  real->Show({.text = "Your photo could not be printed."});
  Find("Your photo could not be printed.");
  Screenshot("banner");
}

TEST_F(Controls, CampaignCardsReportAnswersAndTurnWithTheWindow) {
  InAppMessageControl editorCard;
  InAppMessageControlDnm photoCard;
  for (CampaignCard* card : std::initializer_list<CampaignCard*>{&editorCard, &photoCard}) {
    QStringList answers;
    QObject::connect(card, &CampaignCard::YesButtonClicked, [&] { answers << "yes"; });
    QObject::connect(card, &CampaignCard::NoButtonClicked, [&] { answers << "no"; });
    card->SetCampaignHeadline("Go further");
    card->SetCampaignContent("Layers, text and much more are waiting for you in our editor for professionals.");
    LayOverPage(*card);

    // Higher than wide gives the portrait state, wider than high the landscape one; 900 by 1000
    // and 1000 by 900 differ in nothing else.
    Resize(900, 1000);
    EXPECT_EQ(card->VisualState(), "FullScreenPortrait");
    Screenshot("campaign_portrait");
    Resize(1000, 900);
    EXPECT_EQ(card->VisualState(), "FullScreenLandscape");
    Screenshots(card == &editorCard ? "campaign" : "campaign_dnm");

    Press(Qt::Key_Escape);
    Click("Try it");
    Click("No, thanks");
    // Escape counts as a no, so the three inputs give no, yes, no. The card is still up after
    // them: it reports answers but does not close itself.
    EXPECT_EQ(answers, (QStringList{"no", "yes", "no"}));
    EXPECT_EQ(Shows("Close"), card == &editorCard);
    EXPECT_TRUE(Shows("Go further"));
    // Has to go before the next round, whose card has buttons with the same names.
    card->Collapse();
  }
}

TEST_F(Controls, TheDownloadBannerClosesItself) {
  DownloadKvoControl banner;
  banner.setProperty("iconSource", Package::ResourceUrl("pictures/kiravo.svg"));
  LayOverPage(banner);
  Screenshots("download");
  Click("Close");
  EXPECT_FALSE(banner.isVisible());
}

TEST_F(Controls, TheFileDialogsColumnsShowTheirWholeText) {
  QFile file(Package::PicturesFolder() + "/a photo with a rather long name.jpg");
  ASSERT_TRUE(QDir().mkpath(Package::PicturesFolder()) && file.open(QIODevice::WriteOnly));
  file.write(QByteArray(970'000, 'x'));
  file.close();

  const std::unique_ptr<FilePicker> picker = FilePicker::CreateDefault();
  for (const bool saving : {false, true}) {
    SCOPED_TRACE(saving ? "save" : "open");
    const FilePickerOptions options{.title = "Pick", .typeName = "JPEG", .extensions = {".jpg"}};
    Task<std::optional<QString>> picked = saving ? picker->PickFileToSave(options) : picker->PickFileToOpen(options);
    QFileDialog* dialog = &ShownFileDialog();
    const QTreeView* files = nullptr;
    // The view and its rows can come later than the dialog, so this waits until the one picture is
    // listed before the columns are measured.
    ASSERT_TRUE(WaitUntil([&] {
      files = dialog->findChild<QTreeView*>();
      return files && files->model()->rowCount(files->rootIndex()) == 1;
    }));
    Settle();
    if (const QString folder = qEnvironmentVariable("KIRAVO_SCREENSHOTS"); !folder.isEmpty()) {
      dialog->grab().save(folder + (saving ? "/save_dialog.png" : "/open_dialog.png"));
    }
    // The name has an icon before it; every text has a margin on each side.
    for (int column = 0; column < files->model()->columnCount(files->rootIndex()); ++column) {
      const QString text = files->model()->index(0, column, files->rootIndex()).data().toString();
      const int room = files->fontMetrics().horizontalAdvance(text) + (column == 0 ? 28 : 6);
      EXPECT_GE(files->columnWidth(column), room) << text.toStdString();
    }
    // The picker's task ends when the dialog closes, so this must come before the Await.
    dialog->reject();
    EXPECT_FALSE(Await(std::move(picked)));
  }
}

TEST_F(Controls, TheFileDialogStartsInThePictureLibraryElseWhereItIsToldAndThenWhereItWasLastUsed) {
  const QString photos = ScratchPath("trip");
  const QString elsewhere = ScratchPath("elsewhere");
  ASSERT_TRUE(QDir().mkpath(photos) && QDir().mkpath(elsewhere));
  const FilePickerOptions options{
      .title = "Save", .typeName = "JPEG", .extensions = {".jpg"}, .folderWithoutLibrary = photos};
  // Opens the save dialog, notes the folder it starts in, then cancels if the choice is empty or
  // else accepts that path. The folder is read first because selectFile can move the dialog to
  // another one.
  const auto startFolder = [&](FilePicker& picker, const QString& choice) {
    Task<std::optional<QString>> picked = picker.PickFileToSave(options);
    QFileDialog& dialog = ShownFileDialog();
    const QString folder = dialog.directory().absolutePath();
    if (choice.isEmpty()) {
      dialog.reject();
    } else {
      dialog.selectFile(choice);
      // QFileDialog makes accept() protected, while it is public in QDialog, so the call goes
      // through the base class.
      static_cast<QDialog&>(dialog).accept();
    }
    EXPECT_EQ(Await(std::move(picked)).value_or(""), choice);
    return folder;
  };

  // This home has no picture library.
  EXPECT_EQ(startFolder(*FilePicker::CreateDefault(), ""), photos);
  const QString library = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  // Must come after the first check, which needs a home without this folder.
  ASSERT_TRUE(QDir().mkpath(library));
  const std::unique_ptr<FilePicker> picker = FilePicker::CreateDefault();
  // One picker serves both calls. The first starts in the library and saves into elsewhere, so the
  // second starts in elsewhere although the library is still there.
  EXPECT_EQ(startFolder(*picker, elsewhere + "/a.jpg"), library);
  EXPECT_EQ(startFolder(*picker, ""), elsewhere);
}

}  // namespace
}  // namespace test
