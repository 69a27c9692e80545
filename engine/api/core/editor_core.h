#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "api/core/look_list.h"
#include "api/core/picture.h"
#include "api/view/bitmap.h"
#include "api/view/outlet.h"
#include "api/view/preview_cache.h"
#include "api/view/render_view.h"

/// Opens one picture at a time and keeps it on the screen. For one thread at a time, except for CancelRender.
class KvoEditorCore {
 public:
  using PreviewType = Velmora::FQManagerUtils::KVOPREVIEWTYPE;
  using Reader = std::function<std::unique_ptr<zv_negative>(zv_host&)>;

  /// These return a load result. Open leaves a picture that can be asked about; Load, one that can be edited.
  /// `clearsFirst` drops the open picture, and logs that it did, before the file is read, as a load of a picture
  /// that the application hands over in bytes does.
  int32_t Open(const Reader& read);
  int32_t Load(const Reader& read, bool clearsFirst = false);
  void ClearForLoad();

  /// Each is null while there is no such thing.
  const zv_negative* Negative() const { return fNegative.get(); }
  KvoPicture* Picture() { return fPicture ? &*fPicture : nullptr; }
  fq_preview_cache* Previews(PreviewType type);

  /// Of the last file opened: its camera, also when the file could not be opened.
  const std::string& ModelName() const { return fModelName; }
  /// Why the engine refused the last file that it was given, as a sentence for the person who chose it: the kind,
  /// coding or camera that it does not read, and the camera's name where the file gives one. Empty unless refused so.
  const std::string& Refusal() const { return fRefusal; }
  /// The message of the error that the last read raised, without its code; empty after a read that succeeded. For
  /// the engine's own tools: a person is told only the refusal.
  const std::string& Failure() const { return fFailure; }
  KvoLookList& Looks() { return fLooks; }
  KvoOutlet& Outlet() { return fOutlet; }

  // These four need a picture.
  void RenderImage(float scale, bool cropOnly);
  KvoBitmap RenderToBuffer(dng_point bounds);
  void InitializePreviews(PreviewType type);
  void RenderPreviews(int32_t size, int32_t start, int32_t count, PreviewType type);

  /// Stops the running load or render pass.
  void CancelRender();

 private:
  int32_t Read(const Reader& read);
  void SetRenderTask(std::shared_ptr<fotokern::render_t> task);
  std::vector<fq_preview_cache::Item> PreviewItems(PreviewType type) const;

  KvoOutlet fOutlet;
  KvoLookList fLooks;
  std::string fModelName;
  std::string fCameraOfFailedRead;
  std::string fRefusal;
  std::string fFailure;
  std::shared_ptr<const zv_negative> fNegative;
  std::optional<KvoPicture> fPicture;
  std::array<std::optional<fq_preview_cache>, 3> fPreviews;  ///< By type.

  std::atomic<bool> fAbort = false;
  std::mutex fRenderTaskMutex;  ///< Lets CancelRender reach the task while another thread replaces it.
  std::shared_ptr<fotokern::render_t> fRenderTask;
};
