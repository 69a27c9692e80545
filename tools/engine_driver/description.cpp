#include "engine_driver/description.h"

#include <algorithm>
#include <charconv>
#include <memory>

#include "foundation/core/errors.h"
#include "foundation/host/engine_host.h"
#include "foundation/platform/file_system.h"
#include "foundation/streams/stream.h"
#include "ingest/read_negative.h"
#include "negative/engine_negative.h"
#include "negative/profiles/camera_profile.h"
#include "negative/profiles/camera_profile_id.h"

namespace driver {
namespace {

std::string Fixed3(double value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof(text), value, std::chars_format::fixed, 3).ptr;
  return std::string(text, end);
}

/// The multipliers are the neutral's inverse: red and blue over green, or for four colours each colour's over the
/// brightest's.
std::string AsShot(const dng_vector& neutral) {
  const bool usable = (neutral.Count() == 3 || neutral.Count() == 4) &&
                      std::ranges::all_of(neutral, [](double level) { return level > 0; });
  if (!usable) return "as shot -";
  if (neutral.Count() == 3) return "as shot " + Fixed3(neutral[1] / neutral[0]) + " " + Fixed3(neutral[1] / neutral[2]);
  const double largest = std::ranges::max(neutral);
  std::string text = "as shot";
  for (const double level : neutral) text += " " + Fixed3(largest / level);
  return text;
}

/// Only a camera's picture has a camera profile; a finished picture's stands in for its colour space.
std::string Profile(const zv_negative* negative) {
  const bool hasCamera = negative && negative->IsRawOrHEIF();
  const dng_camera_profile* profile = hasCamera ? negative->ProfileByID(dng_camera_profile_id()) : nullptr;
  if (!profile) return "profile -";
  return "profile \"" + profile->Name().Str() + "\", " + (profile->WasBuiltinMatrix() ? "borrowed" : "measured");
}

}  // namespace

std::string DescribeRawFile(const std::string& path) {
  zv_host host;
  host.SetNeedsImage(false);
  std::unique_ptr<zv_negative> negative;
  try {
    // As the engine opens it, which does not wait for the writer of a named pipe.
    negative = ReadNegative(host, *zv_file(path).Open());
  } catch (const dng_exception&) {
    // A refused file may still have given its white balance, which the host keeps.
  }
  return AsShot(host.fAsShotNeutral) + "\t" + Profile(negative.get());
}

}  // namespace driver
