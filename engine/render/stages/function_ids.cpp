/*
 * Gives numbers to known curves and works out the number of an inverse or of two curves in a row
 * without evaluating them. A registry, guarded by a mutex, maps the addresses of function objects
 * to IDs. Curves and their inverses have numbers that differ only in the lowest bit, and the
 * arithmetic here depends on that.
 */
#include "render/stages/function_ids.h"

#include <map>
#include <mutex>

#include "foundation/color/color_space.h"
#include "foundation/color/gamma.h"
#include "foundation/core/errors.h"
#include "render/stages/functions.h"

namespace {

using enum FunctionID;

struct Registry {
  std::mutex fMutex;
  // The key is the address, so an equal curve in another object is not found.
  std::map<const dng_1d_function*, FunctionID> fIDs = {
      {&dng_function_GammaEncode_sRGB::Get(), kEncodeSRGB},
      {&dng_function_GammaEncode_1_8::Get(), kEncodeGamma18},
      {&dng_function_GammaEncode_2_2::Get(), kEncodeGamma22},
      {&dng_space_DCIP3::Get().GammaFunction(), kEncodeDCIP3},
      {&dng_function_GammaEncode_Rec2020::Get(), kEncodeRec2020},
      {&zv_encode_lab_gamma::Get(), kEncodeLab},
      {&zv_decode_lab_gamma::Get(), kDecodeLab},
      {&zv_ramp32K_function::Get(), kRamp32K},
  };
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

constexpr uint32_t Number(FunctionID id) { return static_cast<uint32_t>(id); }
constexpr bool IsValid(FunctionID id) { return id >= kNone && id <= kLast; }
constexpr bool IsGamma(FunctionID id) { return id >= kEncodeSRGB && id < kFirstGammaChange; }
// Holds for the gammas, where encoding has the even number and decoding the odd one.
constexpr bool IsDecode(FunctionID id) { return Number(id) % 2 == 1; }
constexpr uint32_t GammaIndex(FunctionID id) { return (Number(id) - Number(kEncodeSRGB)) / 2; }

/// The pairs of gammas are numbered in the order (0, 1), (0, 2) ... (3, 4).
FunctionID GammaChange(uint32_t from, uint32_t to) {
  // Only upward pairs are numbered directly; a downward change is the inverse of its opposite. The
  // two indices must differ.
  if (from > to) return InverseFunctionID(GammaChange(to, from));
  // The number of pairs that start with a lower gamma. For (1, 3) this gives 4 + 3 - 1 - 1 = 5,
  // the sixth pair, and two IDs for each pair make the offset 10.
  constexpr uint32_t kPairsBefore[] = {0, 4, 7, 9};
  return FunctionID{Number(kFirstGammaChange) + 2 * (kPairsBefore[from] + to - from - 1)};
}

}  // namespace

void RegisterFunctionID(const dng_1d_function& function, FunctionID id) {
  Registry& registry = TheRegistry();
  const std::lock_guard lock(registry.fMutex);
  // Replaces any earlier ID. Only the address is kept, so the function should live as long as
  // lookups can happen.
  registry.fIDs[&function] = id;
}

FunctionID FunctionIDForEncode(const dng_1d_function& function) {
  if (function.IsIdentity()) return kIdentity;
  Registry& registry = TheRegistry();
  const std::lock_guard lock(registry.fMutex);
  const auto found = registry.fIDs.find(&function);
  return found == registry.fIDs.end() ? kUnknown : found->second;
}

FunctionID FunctionIDForDecode(const dng_1d_function& function) {
  return InverseFunctionID(FunctionIDForEncode(function));
}

FunctionID InverseFunctionID(FunctionID id) {
  Require(IsValid(id), "invalid fnId");
  // Covers kNone as well, which has no inverse of its own.
  if (id <= kUnknown) return kUnknown;
  return id == kIdentity ? id : FunctionID{Number(id) ^ 1};
}

FunctionID CombineFunctionIDs(FunctionID first, FunctionID second) {
  Require(IsValid(first), "invalid fnId1");
  Require(IsValid(second), "invalid fnId2");
  // Tested before the identity, so that an unknown curve stays unknown even next to one.
  if (first <= kUnknown || second <= kUnknown) return kUnknown;
  if (first == kIdentity) return second;
  if (second == kIdentity) return first;
  // Must come before the gamma case, since GammaChange needs two different gammas.
  if (first == InverseFunctionID(second)) return kIdentity;
  // Decoding one gamma and then encoding another is a single change of gamma. The opposite order
  // has no ID and ends as kUnknown.
  if (IsGamma(first) && IsDecode(first) && IsGamma(second) && !IsDecode(second)) {
    return GammaChange(GammaIndex(first), GammaIndex(second));
  }
  return kUnknown;
}
