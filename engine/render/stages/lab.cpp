/*
 * Takes linear ProPhoto samples to Lab and back, and adapts Lab samples to other encodings.
 * Towards Lab, a matrix leads to XYZ, a table applies the lightness curve to each plane, and a
 * last stage forms L, a and b from the sums and differences of the planes; the way back runs the
 * inverse steps in reverse order. When there is a black level, the curved planes and L use the
 * larger offset from LogEncodeOffset, so both directions must be given the same black level. The
 * encoding stage stands apart and changes a and b only.
 */
#include "render/stages/lab.h"

#include "foundation/color/color_space.h"
#include "kernels/buffer/conversion.h"
#include "render/pipe/image_io.h"
#include "render/pipe/pipe.h"
#include "render/stages/matrix.h"
#include "render/stages/table.h"

namespace {

// Between the matrix and the two stages below, the planes hold the lightness curve of X, Y and Z at half scale.

int16_t Saturate16(int32_t x) { return static_cast<int16_t>(Clamp(x, INT16_MIN, INT16_MAX)); }

/// x times a factor that has the given number of fractional bits.
int32_t Scaled(int32_t x, int32_t factor, int32_t bits) { return (x * factor + (1 << (bits - 1))) >> bits; }

// The 16-bit paths of both stages take no account of a black level, so with one above 0 only float
// is offered.
zv_stage_traits LabTraits(double blackLevel) {
  return {.fPlanes = 3,
          .fSupports16 = blackLevel > 0 ? Samples16::kNone : Samples16::kSigned,
          .fSupports32 = true,
          .fRangeMode = RangeMode::kUnitToUnit};
}

class zv_stage_lab_xyz final : public zv_pipe_stage {
 public:
  explicit zv_stage_lab_xyz(double blackLevel) : zv_pipe_stage(LabTraits(blackLevel)), fBlack(blackLevel) {}

  void Process16InPlace(zv_pipe_worker&, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
    MapPixels<3>(buffer.Signed(area), SizeOf(area), [](int16_t& lToX, int16_t& aToY, int16_t& bToZ) {
      // L runs from -32768 to 32767 and y, at half scale, from -32768 to 0: white gives (32767 -
      // 32767) >> 1 = 0, the middle of the signed range. Each output is written only after the
      // last read of the input it replaces, so the order of these lines matters.
      const int32_t y = (lToX - INT16_MAX) >> 1;
      lToX = Saturate16(y + Scaled(aToY, 2433, 13));
      aToY = Saturate16(y);
      bToZ = Saturate16(y - Scaled(bToZ, 3041, 12));
    });
  }

  void Process32InPlace(zv_pipe_worker&, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    const auto decode = fBlack.InputMap();
    const auto encode = fBlack.OutputMap();
    MapPixels<3>(buffer.Samples(area), SizeOf(area), [=](float& lToX, float& aToY, float& bToZ) {
      // The black level applies to L and to the three results, but not to a and b, which are
      // centred on 0.5. With L at white and a and b at 0.5, all three planes come out as 0.5
      // before encoding.
      const float y = decode(lToX) * 0.5f;
      lToX = Clamp01(encode((aToY - 0.5f) * 0.29696f + y));
      aToY = Clamp01(encode(y));
      bToZ = Clamp01(encode(y - (bToZ - 0.5f) * 0.7424f));
    });
  }

 private:
  zv_nonlinear_curve_params fBlack;
};

class zv_stage_xyz_lab final : public zv_pipe_stage {
 public:
  explicit zv_stage_xyz_lab(double blackLevel) : zv_pipe_stage(LabTraits(blackLevel)), fBlack(blackLevel) {}

  void Process16InPlace(zv_pipe_worker&, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
    MapPixels<3>(buffer.Signed(area), SizeOf(area), [](int16_t& xToL, int16_t& yToA, int16_t& zToB) {
      // Y is needed for all three results and its plane is overwritten first, so it is saved here.
      // X is read for a before L replaces it.
      const int32_t y = yToA;
      yToA = Saturate16(Scaled(xToL - y, 6897, 11));
      zToB = Saturate16(Scaled(y - zToB, 2759, 11));
      // Undoes the halving: y = -32768 gives -32768, and y = 0 gives 32768, which saturates to
      // 32767.
      xToL = Saturate16(2 * y - INT16_MIN);
    });
  }

  void Process32InPlace(zv_pipe_worker&, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    const auto decode = fBlack.InputMap();
    const auto encode = fBlack.OutputMap();
    MapPixels<3>(buffer.Samples(area), SizeOf(area), [=](float& xToL, float& yToA, float& zToB) {
      const float y = decode(yToA);
      // The factors here are the reciprocals of those in the opposite stage, as 0.29696 * 3.367457
      // = 1, and must change together with them. The 16-bit factors are fixed-point forms of the
      // same values: 6897 / 2048 is about 3.3677.
      yToA = Clamp01((decode(xToL) - y) * 3.367457f + 0.5f);
      zToB = Clamp01((y - decode(zToB)) * 1.3469827f + 0.5f);
      xToL = Clamp01(encode(2 * y));
    });
  }

 private:
  zv_nonlinear_curve_params fBlack;
};

class zv_stage_fix_lab_encoding final : public zv_pipe_stage {
 public:
  zv_stage_fix_lab_encoding(uint32_t planes, zv_lab_encoding encoding)
      : zv_pipe_stage({.fPlanes = planes, .fSupports16 = Samples16::kSigned}), fEncoding(encoding) {}

  void Process16InPlace(zv_pipe_worker& worker, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
    // Starts at plane 1 and covers two planes, so L and any planes after b stay untouched.
    const StackView<int16_t> chroma = buffer.Signed(area).At(0, 0, 1);
    const AreaSize size = SizeOf(area);
    if (fEncoding.fExpand) {
      // Stretches a scale that ends at 65280 to one that ends at 65535: 65280 * 257 >> 8 = 65535,
      // and the middle, 32768, becomes 32896. Larger inputs would pass 65535 and are saturated.
      MapSamples(chroma, size, 2,
                 [](int16_t x) { return ToSigned16(SaturateTo<uint16_t>(ToUnsigned16(x) * 257 >> 8)); });
    }
    if (!fEncoding.fSignedAB) return;

    // The sink's dither would wrap round between -1 and 0, so the samples are settled on 8-bit values first.
    if (fEncoding.fExpand) {
      const size_t planeSize = area.PixelCount();
      const StackView<uint8_t> bytes{worker.Scratch<uint8_t>(2 * planeSize).data(), size.fCols,
                                     static_cast<ptrdiff_t>(planeSize)};
      gConversionKernels.DitherS16To8(chroma, bytes, size, 2, DitherPatternAt(area));
      // Adding 128 wraps within 8 bits and so moves neutral from 128 to 0: 127 becomes 255 and 200
      // becomes 72.
      MapSamples(bytes, size, 2, [](uint8_t x) { return x + 128; });
      gConversionKernels.Convert8ToS16(bytes, chroma, size, 2);
    } else {
      gConversionKernels.ToggleSigned16(chroma.As<uint16_t>(), size, 2);
    }
  }

 private:
  zv_lab_encoding fEncoding;
};

void AppendCurve(zv_pipe& pipe, const dng_1d_function& curve, double inputBlack, double outputBlack) {
  // The wrapper exists only until this function returns, so the table stage must be done with it
  // once constructed. Without an input black level the bare curve is used and outputBlack is
  // ignored; the callers then pass 0 for both.
  const zv_affine_wrapper_function wrapped(curve, inputBlack, outputBlack, /*clamp=*/true);
  pipe.Append<zv_stage_1d_table>(inputBlack > 0 ? wrapped : curve, 3);
}

}  // namespace

void AppendStage_XYZToLab(zv_pipe& pipe, double blackLevel, const dng_1d_function& encode) {
  // The right-hand matrix applies first: ProPhoto to the connection space, then on to XYZ.
  const dng_matrix toXYZ = dng_space_FlatXYZ::Get().MatrixFromPCS() * dng_space_ProPhoto_Linear::Get().MatrixToPCS();
  AppendStage_Matrix3by3(pipe, toXYZ, {.fBlackLevel = blackLevel});
  // The curve also moves the black level, for example from 0.05 to 0.25, and the next stage has to
  // be told the new one. It must leave white at about half scale, since that stage doubles Y to
  // get L.
  AppendCurve(pipe, encode, blackLevel, LogEncodeOffset(blackLevel));
  pipe.Append<zv_stage_xyz_lab>(LogEncodeOffset(blackLevel));
}

void AppendStage_LabToXYZ(zv_pipe& pipe, double blackLevel, const dng_1d_function& decode) {
  const dng_matrix fromXYZ = dng_space_ProPhoto_Linear::Get().MatrixFromPCS() * dng_space_FlatXYZ::Get().MatrixToPCS();
  pipe.Append<zv_stage_lab_xyz>(LogEncodeOffset(blackLevel));
  // Leads from the offset of the encoded planes back to the caller's black level, which the matrix
  // after it expects.
  AppendCurve(pipe, decode, LogEncodeOffset(blackLevel), blackLevel);
  AppendStage_Matrix3by3(pipe, fromXYZ, {.fBlackLevel = blackLevel});
}

void AppendStage_FixLabEncoding(zv_pipe& pipe, uint32_t planes, zv_lab_encoding encoding) {
  // The plane count is checked even when neither flag is set and no stage is added.
  Require(planes >= 3, "Lab needs three planes");
  if (encoding.fExpand || encoding.fSignedAB) pipe.Append<zv_stage_fix_lab_encoding>(planes, encoding);
}
