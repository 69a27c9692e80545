#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/core/fingerprint.h"

class zv_pipe_buffer_16;
struct dng_point;
struct dng_rect;

/// Corrects one eye within one tile of gamma-encoded sRGB, in place. Called from several threads at once.
using OpenEyeCallback = void (*)(void* context, const dng_rect& tile, zv_pipe_buffer_16& buffer, dng_point imageSize,
                                 int32_t eyeIndex);

/// Eyes for the code that embeds the engine to correct; the engine only calls it back. Never stored.
class zv_openeye_params {
 public:
  static constexpr uint32_t kMaxEyes = 20;

  struct Eye {
    bool fEnabled = false;
    std::string fName;

    bool operator==(const Eye&) const = default;
  };

  const std::vector<Eye>& Eyes() const { return fEyes; }
  /// Raises beyond `kMaxEyes`.
  void AddEye(Eye eye);
  bool AnyEnabled() const;

  void Clear() { *this = {}; }

  dng_fingerprint Fingerprint() const;

  bool operator==(const zv_openeye_params&) const = default;

  OpenEyeCallback fCallback = nullptr;
  void* fCallbackContext = nullptr;

 private:
  std::vector<Eye> fEyes;
};
