#include "api/core/editor_core.h"

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "api/client/sniffer.h"
#include "api/core/catalogue.h"
#include "api/core/step_log.h"
#include "api/view/still_render.h"
#include "foundation/image/image.h"
#include "foundation/scratch/scratch.h"
#include "foundation/text/unicode.h"
#include "negative/engine_negative.h"
#include "raw/camera_data/camera_models.h"
#include "settings/lists/external_profiles.h"

using namespace Velmora;
using namespace Velmora::FQManagerUtils;

namespace {

void LogLoadStep(const char* step) { LogEditorStep(kLoadSteps, step); }

/// The kinds that open in the engine, without pixels, but not in the editor; what to tell the person of each.
std::optional<std::string_view> RefusalOfKind(SourceKind kind) {
  switch (kind) {
    case SourceKind::kPSD: return "PSD files are not supported";
    case SourceKind::kHEIF: return "HEIF pictures are not supported";
    default: return std::nullopt;
  }
}

/// Failures that say the file is sound, only of a kind, a coding or a camera that the engine does not read; with what
/// to tell the person where the failure itself says nothing.
std::optional<std::string_view> RefusalOf(dng_error_code code) {
  switch (code) {
    case kErrorUnsupportedRawFormat: return "Raw files of this camera are not supported";
    case kErrorUnsupportedCompression: return "Its compression is not supported";
    case kErrorUnsupportedBitDepth: return "Its bit depth is not supported";
    case kErrorUnsupportedColorMode: return "Its colour mode is not supported";
    case kErrorUnsupportedDNG: return "It needs a newer DNG reader";
    default: return std::nullopt;
  }
}

/// What a failure whose exception gives no text is told by.
std::string_view UntoldFailure(dng_error_code code) {
  switch (code) {
    // Raised by the streams, for data that a file's header or directories place past its end.
    case kErrorEndOfFile: return "The file is cut short";
    case kErrorBadFormat: return "The file is damaged";
    case kErrorMemoryFull: return "There is not enough memory to open the file";
    case kErrorCancelled: return "The opening was cancelled";
    default: return "The file could not be read";
  }
}

/// Within a catch block, the text of the exception being handled without the code that it begins with.
std::string CurrentErrorText() {
  try {
    throw;
  } catch (const dng_exception& error) {
    const std::string_view text = error.what();
    const size_t gap = text.find(' ');
    return gap == std::string_view::npos ? std::string() : std::string(text.substr(gap + 1));
  } catch (...) {
    return {};
  }
}

/// Whether a character can be shown: no control character (C0, DEL and C1), and no half of a UTF-16 pair, which
/// some firmware writes alone.
bool IsShown(char32_t character) {
  constexpr char32_t kFirstSurrogate = 0xD800;
  constexpr char32_t kLastSurrogate = 0xDFFF;
  return character >= ' ' && (character < 0x7F || character > 0x9F) &&
         (character < kFirstSurrogate || character > kLastSurrogate);
}

/// A message, or a text that the file gave, as the window shows it: printable characters only, without the control
/// characters and the bytes that are no UTF-8 that a camera or a damaged file may have left in it. A camera's name,
/// besides, is shown only in plain ASCII (CameraNameText).
std::string ForTheWindow(std::string_view text) {
  std::string shown;
  while (!text.empty()) {
    std::string_view rest = text;
    const std::optional<char32_t> character = TakeUTF8(rest);
    // A malformed sequence loses only its first byte, so that the characters after it stay.
    text.remove_prefix(character ? text.size() - rest.size() : 1);
    if (character && IsShown(*character)) AppendUTF8(shown, *character);
  }
  return shown;
}

/// "VC-5 compression is not supported (GoPro HERO6 Black)."
std::string RefusalSentence(std::string_view failure, std::string_view fallback, std::string_view camera) {
  std::string sentence(failure.empty() ? fallback : failure);
  if (!camera.empty()) sentence.append(" (").append(camera).append(")");
  return ForTheWindow(sentence.append("."));
}

}  // namespace

int32_t KvoEditorCore::Read(const Reader& read) {
  fAbort = false;
  ClearForLoad();
  fq_sniffer sniffer(&fAbort);
  const auto readKeepingName = [&](zv_host& host) {
    try {
      fNegative = read(host);
    } catch (...) {
      // The camera is worth telling even when its file cannot be opened.
      fCameraOfFailedRead = host.fCameraName;
      fFailure = ForTheWindow(CurrentErrorText());
      throw;
    }
  };
  fCameraOfFailedRead.clear();
  fRefusal.clear();
  fFailure.clear();
  if (!sniffer.Run(readKeepingName)) {
    const dng_error_code code = sniffer.ErrorCode();
    const auto refusal = RefusalOf(code);
    // A photo of a kind, a coding or a camera that the engine does not read is not a damaged file.
    if (refusal) fRefusal = RefusalSentence(fFailure, *refusal, fCameraOfFailedRead);
    if (fFailure.empty()) fFailure = UntoldFailure(code);
    if (refusal) return kLoadKindRefused;
    // A picture larger than the engine opens is as much too large for the computer as one that exhausts its memory.
    return code == kErrorMemoryFull || code == kErrorUnsupportedSize ? kLoadOutOfMemory : kLoadFailed;
  }
  const auto refusal = RefusalOfKind(fNegative->Source());
  if (!refusal) return kLoadSucceeded;
  fRefusal = RefusalSentence({}, *refusal, {});
  return kLoadKindRefused;
}

int32_t KvoEditorCore::Open(const Reader& read) {
  const int32_t result = Read(read);
  fModelName = CameraNameText(result == kLoadSucceeded ? fNegative->ModelName().Str() : fCameraOfFailedRead);
  return result;
}

int32_t KvoEditorCore::Load(const Reader& read, bool clearsFirst) {
  LogLoadStep("Beginning to load file");
  if (clearsFirst) {
    ClearForLoad();
    LogLoadStep("ClearForload");
  }
  const int32_t result = Read([&](zv_host& host) {
    RefreshExternalProfiles(/*full=*/false);
    return read(host);
  });
  LogLoadStep("File opened.");
  if (result != kLoadSucceeded) return result;

  fPicture.emplace(fNegative);
  SetRenderTask(std::make_shared<fotokern::render_t>(fNegative, fOutlet));
  fLooks.ResetAmounts();
  LogLoadStep("Params applied. Load done.");
  return result;
}

void KvoEditorCore::ClearForLoad() {
  for (auto& previews : fPreviews) previews.reset();
  SetRenderTask(nullptr);
  fPicture.reset();
  fNegative.reset();
  zv_scratch::PurgeToPercent(zv_scratch::Settings().forcedPercent);
}

void KvoEditorCore::SetRenderTask(std::shared_ptr<fotokern::render_t> task) {
  if (fRenderTask) fRenderTask->Close();
  const std::lock_guard lock(fRenderTaskMutex);
  fRenderTask.swap(task);
}

void KvoEditorCore::CancelRender() {
  fAbort = true;
  const std::lock_guard lock(fRenderTaskMutex);
  if (fRenderTask) fRenderTask->Abort();
}

void KvoEditorCore::RenderImage(float scale, bool cropOnly) {
  zv_params& params = fPicture->Params();
  if (!params.fCrop.IsValid()) params.fCrop.Reset();
  auto request = std::make_unique<fotokern::render_t::Request>(params, scale, cropOnly);
  request->fParams.fView.fOrientation = fPicture->fState.fOrientation;
  fRenderTask->RenderAsync(std::move(request));
}

KvoBitmap KvoEditorCore::RenderToBuffer(dng_point bounds) {
  KvoBitmap bitmap;
  fq_sniffer().Run([&](zv_host& host) {
    bitmap = MakeBitmap(host,
                        *RenderImageAtSize(host, *fNegative, fPicture->Params(), fPicture->TotalOrientation(), bounds));
  });
  return bitmap;
}

fq_preview_cache* KvoEditorCore::Previews(PreviewType type) {
  return size_t(type) < fPreviews.size() && fPreviews[type] ? &*fPreviews[type] : nullptr;
}

std::vector<fq_preview_cache::Item> KvoEditorCore::PreviewItems(PreviewType type) const {
  const fq_preview_cache::Item plain = {[](zv_params&) {}, {0}};
  const zv_negative& negative = *fNegative;  // A job keeps it alive for as long as it calls these.
  std::vector<fq_preview_cache::Item> items;
  if (type == ADJUST) {
    for (int32_t index = 0; const KvoAdjustmentEntry& entry : kAdjustmentCatalogue) {
      items.push_back(
          {[&](zv_params& params) { KvoSliders(negative).PushForPreview(params.fAdjust, entry); }, {index++}});
    }
    return items;
  }

  // The first item is the first look, the plain picture when its file is missing, and every look without a style,
  // such as the first of each later group, shows it.
  items.push_back(plain);
  for (int32_t index = 0; type == LOOKS && index < std::ssize(fLooks.Entries()); ++index) {
    const zv_style& style = fLooks.Entries()[index].fStyle;
    if (style.IsLook()) {
      const auto apply = [&negative, style](zv_params& params) { params.ApplyPreset(style, &negative); };
      if (index == 0) {
        items.front().fApply = apply;
      } else {
        items.push_back({apply, {index}});
      }
    } else if (index > 0) {
      items.front().fIndices.push_back(index);
    }
  }
  return items;
}

void KvoEditorCore::InitializePreviews(PreviewType type) {
  if (!fPreviews[type]) fPreviews[type].emplace(type, fOutlet);
  fPreviews[type]->SetItems(PreviewItems(type));
}

void KvoEditorCore::RenderPreviews(int32_t size, int32_t start, int32_t count, PreviewType type) {
  fq_preview_cache* previews = Previews(type);
  if (!previews) return;
  zv_params base = fPicture->Params();
  base.fAdjust.fFrames.Reset();
  if (type == LOOKS) ApplyLook(base, *fNegative, {});
  if (type == BORDER) std::tie(start, count) = std::pair(0, 1);
  previews->RenderPreviews({fNegative, std::move(base), fPicture->TotalOrientation(), size}, start, count);
}
