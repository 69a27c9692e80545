#pragma once

#include <cstdint>

/// The numbers are those of an ICC profile's header.
enum class RenderingIntent : int32_t {
  kOfSource = -1,  ///< Whichever the source profile names.
  kPerceptual = 0,
  kRelative = 1,
  kSaturation = 2,
  kAbsolute = 3,
};
