/*
 * Drives the engine and turns its callbacks into results that a caller can wait for. The
 * constructor activates an editor and registers the listener, which gathers passes and thumbnails
 * under a mutex and signals each arrival. View empties that shared store, requests a render and
 * blocks in Await until the final pass is there. Render bypasses the listener and takes its pixels
 * straight from the call.
 */
#include "engine_driver/client.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

namespace driver {

using namespace Velmora;
using namespace Velmora::FQManagerUtils;

class Client::Listener final : public IImageViewCallBackInterface {
 public:
  void imageLoadError(int32_t) override {}
  void imageLoaded() override {}

  void setImage(Pixels pixels, int32_t width, int32_t height, Rect area, FQLayerType, FQStatusType status) override {
    const std::lock_guard lock(mutex);
    // Stamped for the first pass after a reset only; later passes replace the image but keep this
    // time.
    if (received.passes++ == 0) received.firstPassTime = Clock::now();
    received.image = {std::move(pixels), width, height};
    received.area = area;
    received.isFinal = status & FQStatusTypeRenderComplete;
    changed.notify_all();
  }

  void setThumbImage(Pixels pixels, int32_t width, int32_t height, int32_t index, KVOPREVIEWTYPE) override {
    const std::lock_guard lock(mutex);
    received.thumbnails[index] = {std::move(pixels), width, height};
    ++received.thumbnailCount;
    changed.notify_all();
  }

  std::mutex mutex;
  std::condition_variable changed;
  Deliveries received;
};

void UsePortableRoutines() {
  const char* given = std::getenv(kEngineOptionsVariable);
  const std::string options = std::string(given ? given : "") + " -DuseVector=0 -DjpegUseSIMD=0";
  setenv(kEngineOptionsVariable, options.c_str(), 1);
}

Client::Client() : fListener(std::make_shared<Listener>()) {
  std::shared_ptr<IActivationFactory> factory;
  Check(DllGetActivationFactory(kEditorLayerClassName, factory));
  Check(factory->ActivateInstance(fEditor));
  Check(fEditor->SetImageViewCallback(fListener));
}

Client::~Client() { fEditor->SetImageViewCallback(nullptr); }

void Client::Check(Result result) {
  if (result != Result::kOk) throw std::runtime_error("the engine failed with result " + std::to_string(int(result)));
}

void Client::RequestView(int32_t longSide) {
  // The engine takes a scale, not a length: at a size of 6000 x 4000, a long side of 1500 gives
  // 0.25. The floor of 1 keeps an empty size from dividing by zero.
  const Size size = (*this)(&Editor::GetImageSize);
  Check(fEditor->RenderImage(float(longSide) / std::max({size.Width, size.Height, 1.0f}), 1, {}, {}, true));
}

Deliveries Client::View(int32_t longSide) {
  // A final pass left from an earlier render would otherwise end the wait at once.
  Clear();
  RequestView(longSide);
  return Await([](const Deliveries& received) { return received.isFinal; });
}

Bitmap Client::Render(int32_t longSide) {
  Bitmap bitmap;
  Check(fEditor->RenderToBuffer(bitmap.pixels, longSide, longSide, bitmap.width, bitmap.height));
  if (bitmap.pixels.empty()) throw std::runtime_error("nothing was rendered");
  return bitmap;
}

void Client::Clear() {
  Await([](const Deliveries&) { return true; });
}

Deliveries Client::Await(const std::function<bool(const Deliveries&)>& condition) {
  // A render that fails delivers nothing, so only the clock can tell.
  constexpr std::chrono::minutes kPatience(2);
  std::unique_lock lock(fListener->mutex);
  // The condition is tested before the first sleep, so deliveries that came before this call count
  // too.
  if (!fListener->changed.wait_for(lock, kPatience, [&] { return condition(fListener->received); })) {
    throw std::runtime_error("nothing was delivered");
  }
  // The lock is still held, so no delivery can fall between taking the store and resetting it.
  return std::exchange(fListener->received, {});
}

}  // namespace driver
