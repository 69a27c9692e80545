#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <type_traits>

#include "velmora/editor_layer.h"

namespace driver {

using Editor = Velmora::IKvoWinEditorLayer;
using Clock = std::chrono::steady_clock;

struct Bitmap {
  Velmora::Pixels pixels;
  int32_t width = 0;
  int32_t height = 0;
};

/// All that the engine has delivered since the last Clear.
struct Deliveries {
  Bitmap image;  ///< The latest pass.
  Velmora::Rect area;
  int32_t passes = 0;
  bool isFinal = false;
  Clock::time_point firstPassTime;

  std::map<int32_t, Bitmap> thumbnails;  ///< The latest for each index.
  int32_t thumbnailCount = 0;
};

/// Has the engine run its portable routines alone: neither the kernels, nor the colour engine, nor the JPEG codec
/// runs a vector form. Holds only if called before the first Client starts the engine.
void UsePortableRoutines();

/// Uses the engine through its public interface, as the application does, but waits for its answers. A call that fails
/// raises std::runtime_error.
class Client {
 public:
  Client();
  ~Client();

  /// Calls a method; returns its last argument, if that is a result and was left out.
  template <class... Parameters, class... Arguments>
  auto operator()(Velmora::Result (Editor::*method)(Parameters...) noexcept, Arguments&&... arguments) {
    if constexpr (sizeof...(Parameters) == sizeof...(Arguments)) {
      Check((*fEditor.*method)(std::forward<Arguments>(arguments)...));
    } else {
      std::remove_reference_t<std::tuple_element_t<sizeof...(Arguments), std::tuple<Parameters...>>> result;
      Check((*fEditor.*method)(std::forward<Arguments>(arguments)..., result));
      return result;
    }
  }

  /// Asks for the crop with about so many pixels on its long side.
  void RequestView(int32_t longSide);
  /// Clears, requests, and waits for the final pass.
  Deliveries View(int32_t longSide);
  /// The finished picture; a bound of 0 does not limit.
  Bitmap Render(int32_t longSide = 0);

  void Clear();
  /// Returns, and clears, the deliveries once they satisfy the condition.
  Deliveries Await(const std::function<bool(const Deliveries&)>& condition);

 private:
  class Listener;

  static void Check(Velmora::Result result);

  std::shared_ptr<Listener> fListener;
  std::shared_ptr<Editor> fEditor;
};

}  // namespace driver
