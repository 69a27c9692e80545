#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "api/core/editor_core.h"

/// The one editor behind every instance of the runtime class: the core, and the history of its picture.
/// Whoever uses it holds its mutex.
class KvoEditorSession {
 public:
  /// Never destroyed, so that it cannot outlast what it needs while the process ends.
  static KvoEditorSession& Instance();

  /// Starts a new history; returns the load result. With `isSaved`, the picture as loaded counts as saved.
  int32_t Load(const KvoEditorCore::Reader& read, bool isSaved, bool clearsFirst = false);
  /// Keeps the history.
  int32_t Open(const KvoEditorCore::Reader& read);
  void ClearHistory();

  bool CanUndo() const { return !fUndo.empty(); }
  bool CanRedo() const { return !fRedo.empty(); }
  bool DropNewest();

  // These need a picture.
  void AddUndoEntry();
  void Undo() { Step(fUndo, fRedo); }
  void Redo() { Step(fRedo, fUndo); }

  std::mutex fMutex;
  KvoEditorCore fCore;
  int32_t fConstraintIndex = 0;
  std::shared_ptr<Velmora::FQManagerUtils::IManagedAppCallback> fAppCallback;

 private:
  struct HistoryState {
    KvoEditState fEdit;
    int32_t fConstraintIndex;
  };
  /// From the oldest to the newest.
  using History = std::vector<HistoryState>;

  void Step(History& from, History& to);

  History fUndo;
  History fRedo;
};
