/*
 * Keeps the undo history as two stacks of whole edit states, each with its constraint index. An
 * entry holds the state from before a change, so it must be added before the edit is made; adding
 * one discards what could be redone. A step saves the live state on the opposite stack, then takes
 * over the newest entry.
 */
#include "api/layer/session.h"

#include <utility>

KvoEditorSession& KvoEditorSession::Instance() {
  static KvoEditorSession& session = *new KvoEditorSession;
  return session;
}

int32_t KvoEditorSession::Load(const KvoEditorCore::Reader& read, bool isSaved, bool clearsFirst) {
  ClearHistory();
  const int32_t result = fCore.Load(read, clearsFirst);
  if (KvoPicture* picture = fCore.Picture(); picture && isSaved) picture->fSaved = picture->fState;
  return result;
}

int32_t KvoEditorSession::Open(const KvoEditorCore::Reader& read) {
  fConstraintIndex = 0;
  return fCore.Open(read);
}

void KvoEditorSession::ClearHistory() {
  fRedo.clear();
  fUndo.clear();
}

bool KvoEditorSession::DropNewest() {
  if (fUndo.empty()) return false;
  fUndo.pop_back();
  return true;
}

void KvoEditorSession::AddUndoEntry() {
  fUndo.push_back({fCore.Picture()->fState, fConstraintIndex});
  fRedo.clear();
}

void KvoEditorSession::Step(History& from, History& to) {
  if (from.empty()) return;
  KvoEditState& live = fCore.Picture()->fState;
  // Saved before it is overwritten below, so the opposite step can return to it. With two undo
  // entries and no redo, one undo leaves one of each.
  to.push_back({live, fConstraintIndex});
  live = std::move(from.back().fEdit);
  fConstraintIndex = from.back().fConstraintIndex;
  from.pop_back();
}
