/*
 * Sends a tap on a list's item to the tool that is open.
 */
#include "edit/connection_ids.h"
#include "edit/edit_page.h"
#include "edit/lists/lists_state.h"

namespace Kiravo {

ConnectionTable EditPage::ListConnections() {
  return {
      Wire<Button>(EditConnection::ListItem).On("chosen", &EditPage::ListItemTapHandler),
  };
}

void EditPage::ListItemTapHandler(ThumbListItemData* chosen) {
  if (!chosen) return;
  ThumbListItemData& item = *chosen;
  if (fViewModel.OpenTool() == EditTool::Frames) return fViewModel.Frames()->Choose(&item);
  if (fViewModel.OpenTool() == EditTool::Adjust) {
    // True means that the user must sign in first; the item is then kept for afterwards instead of
    // being chosen.
    if (!AskForSignInFirst(SignInAction::kAdjustmentEntry)) return fViewModel.Adjust()->Choose(item);
    fViewModel.KeepAdjustmentEntryForSignIn(item);
    return;
  }
  // With any other tool open, the tap counts as choosing a look.
  fViewModel.Looks()->Choose(item);
}

}  // namespace Kiravo
