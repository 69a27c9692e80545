/*
 * Holds the process's one colour engine and turns its result codes into the errors that the rest
 * of the program raises. ThrowForHuxResult picks the error code and takes the words from TextOf.
 * OpenProfileForModel goes from a model and optional bytes to an opened profile, using
 * SpaceOfModel to check that the two agree.
 */
#include "color/shared_engine.h"

#include <string_view>

#include "foundation/core/errors.h"
#include "foundation/host/area_task_runner.h"
#include "foundation/platform/machine.h"

HuxGlobals& SharedHuxEngine() {
  // The language runs this initialiser once, even when threads arrive together. The object is on
  // the heap and not deleted, so destructors of other statics can still use it at exit.
  static HuxGlobals& engine = *new HuxGlobals(
      {}, {{HuxOptionTag::kMaxThreads, ProcessorCount(false)}, {HuxOptionTag::kThreads, EngineThreadCount()}});
  return engine;
}

namespace {

/// The result in words, of the profile at hand where it is the profile's fault.
std::string_view TextOf(HuxResult result) {
  switch (result) {
    case HuxResult::kBadProfile: return "The colour profile is damaged";
    case HuxResult::kBadDescription: return "The colour profile's description is damaged";
    case HuxResult::kEndOfStream: return "The colour profile is cut short";
    case HuxResult::kUnsupportedProfile: return "The colour profile is of a kind that is not read";
    case HuxResult::kMemoryFull: return "Not enough memory for the colour engine";
    case HuxResult::kAborted: return "The colour conversion was cancelled";
    default: return "The colour engine failed";
  }
}

}  // namespace

void ThrowForHuxResult(HuxResult result) {
  if (result == HuxResult::kOK) return;
  // Results other than these two, unknown ones included, count as a bad format.
  const dng_error_code code = result == HuxResult::kAborted      ? kErrorCancelled
                              : result == HuxResult::kMemoryFull ? kErrorMemoryFull
                                                                 : kErrorBadFormat;
  ThrowDngError(code, TextOf(result));
}

HuxSpace SpaceOfModel(zv_color_model model) {
  // Indexed by the model's value, so the order must follow zv_color_model: kCMYK is 3 and finds
  // the fourth entry.
  constexpr HuxSpace kSpaces[] = {HuxSpace::kGray, HuxSpace::kRGB, HuxSpace::kLab, HuxSpace::kCMYK, HuxSpace::kXYZ};
  return kSpaces[static_cast<size_t>(model)];
}

HuxProfileRef OpenProfileForModel(zv_color_model model, std::span<const uint8_t> bytes) {
  HuxGlobals& engine = SharedHuxEngine();
  // Grey and CMYK only substitute bytes, which are then opened and checked like a caller's. The
  // other three return a built-in profile at once.
  if (bytes.empty()) {
    switch (model) {
      case zv_color_model::kGray: bytes = dng_space_GrayGamma22::Get().ICCProfile(); break;
      case zv_color_model::kCMYK: bytes = DefaultPressProfile(); break;
      case zv_color_model::kRGB: return ValueOrThrow(HuxGetBuiltinProfile(engine, HuxBuiltin::kSRGB));
      case zv_color_model::kLab: return ValueOrThrow(HuxGetBuiltinProfile(engine, HuxBuiltin::kLab));
      case zv_color_model::kXYZ: return ValueOrThrow(HuxGetBuiltinProfile(engine, HuxBuiltin::kFlatXYZ));
    }
  }
  const HuxProfileRef profile = ValueOrThrow(HuxOpenProfile(engine, bytes));
  RequireFormat(profile->Space() == SpaceOfModel(model), "The profile is for another kind of picture");
  return profile;
}

std::span<const uint8_t> RequiredProfileOf(const dng_color_space& space) {
  Require(!space.ICCProfile().empty(), "The colour space has no profile");
  return space.ICCProfile();
}
