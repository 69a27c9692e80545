/*
 * Converts planes to and from gamma 1.8 by looking up each sample in a table with an entry for
 * every 16-bit value.
 */
#include "stages/detail/gamma18.h"

#include "foundation/color/gamma.h"
#include "foundation/math/table_1d.h"
#include "kernels/color/table.h"

namespace {

struct Levels {
  explicit Levels(const dng_1d_function& function) { dng_1d_table(function).Expand16(fTable); }

  std::array<uint16_t, UINT16_MAX + 1> fTable;
};

}  // namespace

const uint16_t* Gamma18EncodingLevels() {
  // Built at the first call and kept until the program ends, so callers may hold on to the
  // pointer.
  static const Levels kEncoded(dng_function_GammaEncode_1_8::Get());
  return kEncoded.fTable.data();
}

void EncodeGamma18(PlaneView<int16_t> plane, AreaSize size) {
  gTableKernels.MapAreaInPlace16(plane, size, Gamma18EncodingLevels());
}

void DecodeGamma18(PlaneView<int16_t> plane, AreaSize size) {
  static const Levels kDecoded{dng_1d_inverse(dng_function_GammaEncode_1_8::Get())};
  gTableKernels.MapAreaInPlace16(plane, size, kDecoded.fTable.data());
}
