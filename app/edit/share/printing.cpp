/*
 * Prints the edited picture. PrintOnce lets one print through at a time and leaves the work to
 * PrintPicture, which waits until the page is idle, asks the view model for a picture and hands
 * that to the printer. The view model makes it by writing a temporary file and reading it back in
 * the background. A null QImage stands for a failure of either step and leads to the error dialog,
 * while the printer's own outcome goes to OnPrintTaskCompleted.
 */
#include <QFile>
#include <QImageReader>

#include "controls/dialogs.h"
#include "edit/edit_page_view_model.h"
#include "edit/settings/sign_in_gate.h"
#include "edit/share/share_commands.h"
#include "platform/desktop/printer.h"
#include "platform/failures.h"
#include "platform/package.h"
#include "platform/service_locator.h"
#include "services/analytics.h"
#include "services/app_utility.h"
#include "services/localized_strings.h"

namespace Kiravo {
namespace {

constexpr char kPrintCategory[] = "Print";
/// Enough for 300 dots to the inch on A3, and within what the reader will allocate.
constexpr QSize kLargestPrint(5000, 5000);

// The dialog is detached, so the print that failed ends without waiting for the user to close it.
void ShowPrintError(const char* titleKey) {
  Detach(ShowInfoDialog(GetResourceString(titleKey), GetResourceString("PrintFailureErrorContent")),
         "ShowInfoDialog, for a failed print");
}

/// Reads the picture, upright, and deletes its file.
QImage TakePicture(const QString& path) {
  QImageReader reader(path);
  reader.setAutoTransform(true);
  // Shrinks to fit the limit but never enlarges: 8000 x 6000 is read as 5000 x 3750, while 3000 x
  // 2000 would scale up to 5000 x 3333 and is bounded back to its own size. The limit is square,
  // so a later quarter turn cannot break it.
  reader.setScaledSize(reader.size().scaled(kLargestPrint, Qt::KeepAspectRatio).boundedTo(reader.size()));
  QImage picture = reader.read();
  QFile::remove(path);
  return picture;
}

void OnPrintTaskCompleted(PrintOutcome outcome) {
  switch (outcome) {
    case PrintOutcome::kSubmitted: return TrackAction(kPrintCategory, "PrintingSuccess");
    case PrintOutcome::kCancelled: return TrackAction(kPrintCategory, "PrintingCancelled");
    case PrintOutcome::kFailed:
      TrackAction(kPrintCategory, "PrintingFailed");
      return AppUtility::ShowToastNotification({.text = GetResourceString("PRINT_ERROR")});
  }
}

}  // namespace

Task<QImage> EditPageViewModel::CreatePrintPicture() {
  const QString path = Package::LocalFolder() + "/KvoImage.jpg";
  const auto take = [path] { return TakePicture(path); };
  QImage picture;
  fStatus->SetImageActivityInProgress(true);
  const bool written = co_await fSaving->WriteLocalCopy(path);
  // After a failed write the picture stays null, which the caller takes as the failure.
  if (written) picture = co_await WhileAlive(this, RunInBackground(take));
  fStatus->SetImageActivityInProgress(false);
  co_return picture;
}

Task<> ShareCommands::PrintOnce() {
  if (fSignIn.AskForSignInFirst(SignInAction::kPrint)) co_return;
  if (!Service<Printer>().IsSupported()) {
    ShowPrintError("PrintNotSupportedError");
    co_return;
  }
  // Set only after the checks above, whose early returns would otherwise leave it set.
  // PrintPicture's own early returns all come back here, so the flag is cleared in one place.
  if (std::exchange(fIsPrinting, true)) co_return;
  co_await WhileAlive(this, PrintPicture());
  fIsPrinting = false;
}

Task<> ShareCommands::PrintPicture() {
  co_await WhileAlive(this, fModel.WaitForImageActivityOnPageAsync());
  // Asked after the wait, because the operation that was under way may decide whether there is a
  // picture.
  if (!fModel.HasPicture()) co_return;
  fModel.LeaveOriginalView();
  TrackAction(kPrintCategory, "PrintOptionClicked");
  const QImage picture = co_await WhileAlive(this, fModel.CreatePrintPicture());
  if (picture.isNull()) {
    ShowPrintError("PrintFailureError");
    co_return;
  }
  OnPrintTaskCompleted(
      co_await Service<Printer>().Print(picture, Package::kDisplayName, SuggestedPrintFile(fModel.ImageName())));
}

}  // namespace Kiravo
