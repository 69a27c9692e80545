/*
 * Chooses the pipe stages for a conversion between two colour spaces. If the matrix changes next
 * to nothing, at most one curve stage is needed; otherwise samples are decoded, go through the
 * matrix and are encoded again. Encoding uses a table that is built once for each space and shared
 * by all pipes.
 */
#include "render/stages/color_space.h"

#include <map>
#include <memory>
#include <mutex>

#include "foundation/color/color_space.h"
#include "render/stages/gray.h"
#include "render/stages/matrix.h"
#include "render/stages/table.h"

namespace {

constexpr double kNegligible = 1e-4;
constexpr uint32_t kCurveProbes = 32;

const dng_1d_function& Curve(const dng_color_space& space, GammaState state) {
  // Linear samples get the one shared identity, so two linear states compare equal by address.
  return state == GammaState::kEncoded ? space.GammaFunction() : dng_1d_identity::Get();
}

/// Sampling a gamma function takes longer than all the rest of a render's build. The built-in spaces live as long as
/// the program, so each keeps the table of its own.
std::shared_ptr<const dng_1d_table> EncodingTable(const dng_color_space& space) {
  // Workers may outlive static objects.
  static auto& mutex = *new std::mutex;
  static auto& tables = *new std::map<const dng_color_space*, std::shared_ptr<const dng_1d_table>>;
  const std::lock_guard lock(mutex);
  // A new space gets a null entry, which is filled under the same lock, so two threads cannot both
  // build its table.
  auto& table = tables[&space];
  if (!table) table = std::make_shared<const dng_1d_table>(space.GammaFunction());
  return table;
}

void AppendEncoding(zv_pipe& pipe, const dng_color_space& space, const dng_1d_function& curve, uint32_t planes) {
  if (!curve.IsIdentity()) AppendStage_1dTable(pipe, EncodingTable(space), planes);
}

void AppendLinearConversion(zv_pipe& pipe, const dng_matrix& matrix) {
  // Rows are the planes of the destination and columns those of the source.
  if (matrix.Rows() == 1 && matrix.Cols() == 3) return AppendStage_RGBGray(pipe, matrix);
  Require(matrix.Rows() == 3 && (matrix.Cols() == 3 || matrix.Cols() == 1));
  if (matrix.Cols() == 3) return AppendStage_Matrix3by3(pipe, matrix);

  // Grey is first copied to three planes, then each is scaled by its entry of the single column.
  // That scaling is left out if all three are about 1.
  AppendStage_GrayRGB(pipe);
  const dng_matrix_3by3 tint(matrix[0][0], matrix[1][0], matrix[2][0]);
  if (!IsMatrixNearIdentity(tint, kNegligible)) AppendStage_Matrix3by3(pipe, tint);
}

}  // namespace

void AppendStage_ConvertColorSpace(zv_pipe& pipe, const dng_color_space& src, const dng_color_space& dst,
                                   GammaState srcState, GammaState dstState) {
  const dng_1d_function& srcCurve = Curve(src, srcState);
  const dng_1d_function& dstCurve = Curve(dst, dstState);
  const dng_matrix matrix = dst.MatrixFromPCS() * src.MatrixToPCS();

  if (&src == &dst || IsMatrixNearIdentity(matrix, kNegligible)) {
    const dng_1d_inverse decode(srcCurve);
    const dng_1d_concatenate both(decode, dstCurve);
    // Decoding and encoding with the same curve cancel out, and so do two curves that nearly
    // match.
    if (&srcCurve == &dstCurve || Is1DNearIdentity(both, kNegligible, kCurveProbes)) return;
    // With nothing to decode, the shared table can be used instead of sampling the combined curve.
    if (srcCurve.IsIdentity()) return AppendEncoding(pipe, dst, dstCurve, matrix.Cols());
    return AppendStage_1dFunction(pipe, both, matrix.Cols());
  }
  // The matrix can change the number of planes, so decoding counts its columns and encoding its
  // rows. RGB to grey decodes 3 planes and encodes 1.
  AppendStage_InverseFunction(pipe, srcCurve, matrix.Cols());
  AppendLinearConversion(pipe, matrix);
  AppendEncoding(pipe, dst, dstCurve, matrix.Rows());
}
