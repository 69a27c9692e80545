/*
 * Converts 8-bit or 16-bit samples into 16-bit linear light, either as one grey plane or as three
 * planes in ProPhoto primaries. Transfer curves are evaluated once per possible sample value when
 * a linearizer is made, so converting pixels takes only table lookups and, for colour, a matrix.
 * The factories at the end choose the class: a space without a matrix gives the grey one. Tables
 * are not changed after construction, and Convert keeps its working data on the stack.
 */
#include "ingest/pixels/linearizer.h"

#include <algorithm>
#include <vector>

#include "foundation/color/color_space.h"
#include "foundation/color/gamma.h"
#include "foundation/core/clones.h"
#include "foundation/core/scalar.h"

namespace {

constexpr float kWhite = UINT16_MAX;

/// Linear light, 0 to kWhite, for every value of a sample.
using DecodeTable = std::shared_ptr<const std::vector<float>>;

DecodeTable MakeDecodeTable(const dng_1d_function& decode, PixelType pixelType) {
  const uint32_t range = PixelRange(pixelType);
  // One entry for each value including the top one, 256 for 8 bits, so that a sample can index the
  // table without a check.
  auto table = std::make_shared<std::vector<float>>(range + 1);
  for (uint32_t value = 0; value <= range; ++value) {
    (*table)[value] = static_cast<float>(Clamp01(decode.Evaluate(double(value) / range)) * kWhite);
  }
  return table;
}

// Clips to 0 to 65535 and rounds to nearest: 1234.6 becomes 1235. Clipping comes first, so white
// plus the half is 65535.5 and still truncates to 65535.
uint16_t ToLevel(float value) {
  return static_cast<uint16_t>(static_cast<int32_t>(std::min(std::max(value, 0.0f), kWhite) + 0.5f));
}

template <class Sample>
class GrayLinearizer final : public zv_linearizer {
 public:
  // Grey needs no mixing, so the rounding is done here, once per table entry, and not for every
  // pixel.
  explicit GrayLinearizer(const std::vector<float>& table) : fTable(table.size()) {
    std::ranges::transform(table, fTable.begin(), ToLevel);
  }

  uint32_t OutputPlanes() const override { return 1; }

  void Convert(const dng_pixel_buffer& src, dng_pixel_buffer& dst) const override {
    const dng_rect area = dst.Area();
    // Source samples may be interleaved: with a step of 3, column 2 is read from in[6]. The output
    // is written to adjacent elements, so the destination's columns must lie next to each other.
    const ptrdiff_t step = src.ColStep();
    for (int32_t row = area.t; row < area.b; ++row) {
      const Sample* in = src.Pixel<Sample>(row, area.l);
      uint16_t* out = dst.Pixel<uint16_t>(row, area.l);
      for (ptrdiff_t col = 0; col < area.r - area.l; ++col) out[col] = fTable[in[col * step]];
    }
  }

 private:
  std::vector<uint16_t> fTable;
};

// Colour is handled in short runs, so the linear values of three planes fit in a small stack
// buffer of 3 x 256 floats.
constexpr int32_t kRunLength = 256;
using LinearRun = std::array<std::array<float, kRunLength>, 3>;
using Matrix = std::array<std::array<float, 3>, 3>;

// Each output is a weighted sum of all three inputs, clipped and rounded by ToLevel. The three
// output runs must not overlap, as the qualifiers promise the compiler.
AVX2_CLONES
void MixRun(const LinearRun& in, Matrix m, uint16_t* __restrict red, uint16_t* __restrict green,
            uint16_t* __restrict blue, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const auto mix = [&](int k) { return ToLevel(m[k][0] * in[0][i] + m[k][1] * in[1][i] + m[k][2] * in[2][i]); };
    red[i] = mix(0);
    green[i] = mix(1);
    blue[i] = mix(2);
  }
}

template <class Sample>
class ColorLinearizer final : public zv_linearizer {
 public:
  ColorLinearizer(std::array<DecodeTable, 3> tables, const dng_matrix& toProPhoto) : fTables(std::move(tables)) {
    for (uint32_t row = 0; row < 3; ++row) {
      for (uint32_t col = 0; col < 3; ++col) fMatrix[row][col] = static_cast<float>(toProPhoto[row][col]);
    }
  }

  uint32_t OutputPlanes() const override { return 3; }

  void Convert(const dng_pixel_buffer& src, dng_pixel_buffer& dst) const override {
    const dng_rect area = dst.Area();
    LinearRun linear;
    for (int32_t row = area.t; row < area.b; ++row) {
      for (int32_t col = area.l; col < area.r; col += kRunLength) {
        // The last run takes what is left: a row of 600 is done as 256, 256 and 88.
        const int32_t count = std::min(kRunLength, area.r - col);
        for (uint32_t plane = 0; plane < 3; ++plane) {
          LookUp(src.Pixel<Sample>(row, col, plane), src.ColStep(), fTables[plane]->data(), linear[plane].data(),
                 count);
        }
        const auto out = [&](uint32_t plane) { return dst.Pixel<uint16_t>(row, col, plane); };
        MixRun(linear, fMatrix, out(0), out(1), out(2), count);
      }
    }
  }

 private:
  static void LookUp(const Sample* in, ptrdiff_t step, const float* table, float* __restrict out, int32_t count) {
#pragma GCC unroll 8
    for (int32_t i = 0; i < count; ++i) out[i] = table[in[i * step]];
  }

  std::array<DecodeTable, 3> fTables;
  Matrix fMatrix;
};

template <class Sample>
std::unique_ptr<zv_linearizer> MakeLinearizerFor(const zv_matrix_space& space, PixelType pixelType) {
  std::array<DecodeTable, 3> tables = {MakeDecodeTable(*space.fDecode[0], pixelType)};
  // Without a matrix only the first curve is used, so the other two may be left null, as
  // MakeDefaultLinearizer does.
  if (space.fToPCS.IsEmpty()) return std::make_unique<GrayLinearizer<Sample>>(*tables[0]);

  for (uint32_t plane = 1; plane < 3; ++plane) {
    // Curves are compared by address. Planes that share one also share its table, which has 65536
    // floats for 16-bit samples.
    const bool isShared = space.fDecode[plane] == space.fDecode[0];
    tables[plane] = isShared ? tables[0] : MakeDecodeTable(*space.fDecode[plane], pixelType);
  }
  // The right-hand matrix acts first: from the source space to the connection space, and from
  // there to ProPhoto.
  return std::make_unique<ColorLinearizer<Sample>>(tables, dng_space_ProPhoto::Get().MatrixFromPCS() * space.fToPCS);
}

}  // namespace

std::unique_ptr<zv_linearizer> MakeLinearizer(const zv_matrix_space& space, PixelType pixelType) {
  // The sample type and the pixel type must agree, because the type decides how long the table is
  // that samples index.
  if (pixelType == PixelType::kUint8) return MakeLinearizerFor<uint8_t>(space, pixelType);
  Require(pixelType == PixelType::kUint16);
  return MakeLinearizerFor<uint16_t>(space, pixelType);
}

std::unique_ptr<zv_linearizer> MakeLinearizer(const dng_color_space& space, PixelType pixelType) {
  // The inverse turns the space's encoding curve into a decoding one. It may be a local, since the
  // linearizer keeps the finished tables and not the curve.
  const dng_1d_inverse decode(space.GammaFunction());
  return MakeLinearizer({{&decode, &decode, &decode}, space.IsMonochrome() ? dng_matrix() : space.MatrixToPCS()},
                        pixelType);
}

std::unique_ptr<zv_linearizer> MakeDefaultLinearizer(uint32_t channels, PixelType pixelType) {
  // Three channels are read as sRGB. Otherwise the sRGB curve is undone on a single plane, and the
  // empty matrix selects the grey linearizer.
  if (channels == 3) return MakeLinearizer(dng_space_sRGB::Get(), pixelType);
  const dng_1d_inverse decode(dng_function_GammaEncode_sRGB::Get());
  return MakeLinearizer({{&decode}, {}}, pixelType);
}
